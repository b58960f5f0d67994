#pragma once

#include "TodoItem.h"
#include "ui/ThemePalette.h"
#include "week/TrayWeekDotTone.h"

#include <QAbstractButton>
#include <QStaticText>
#include <QVariantAnimation>

#include <functional>

// One todo in a day column of the week popover: a dot in its tone and the
// title on one line (struck through when completed), followed by a small
// bell when it reminds and a loop when it repeats. The whole row is the
// edit button (click, Space or Return); an "xmark" that deletes it fades in
// (ease-out, 0.14 s) while the pointer is over the row or either button has
// the keyboard focus. A coming occurrence of a repeating todo (on a later
// day of its series) is drawn faintly and has no "xmark"; its click edits
// the todo. Main thread only.
class TrayWeekItemRow : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr double minimumHeight = 30;
    static constexpr std::chrono::milliseconds fadeDuration{140};

    struct Callbacks {
        std::function<void(const TodoItem &)> onEdit;
        std::function<void(const TodoItem &)> onDelete;
    };

    TrayWeekItemRow(Callbacks callbacks, QWidget *parent = nullptr);

    void setItem(const TodoItem &item, TrayWeekDotTone tone, bool isComing = false);
    void setPalette(const ThemePalette &palette);

    const TodoItem &item() const { return m_item; }
    TrayWeekDotTone tone() const { return m_tone; }
    bool isComing() const { return m_isComing; }
    // The marks drawn after the title: whether it reminds and repeats.
    bool showsBell() const { return m_showsBell; }
    bool showsRepeat() const { return m_showsRepeat; }
    QAbstractButton &deleteButton() const { return *m_delete; }
    // Hovered, or the row or its delete button has the keyboard focus.
    bool showsDeleteButton() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QFont titleFont() const;
    // The title cut to `width` with "…", laid out.
    const QStaticText &titleText(double width);
    void updateDeleteButton();
    void setDeleteOpacity(double opacity);

    Callbacks m_callbacks;
    TodoItem m_item;
    TrayWeekDotTone m_tone = TrayWeekDotTone::sky;
    bool m_isComing = false;
    bool m_showsBell = false;
    bool m_showsRepeat = false;
    ThemePalette m_palette = ThemePalette::of(TodoTheme::blossom);
    bool m_hovering = false;
    QAbstractButton *m_delete = nullptr;
    QVariantAnimation m_fade;
    double m_deleteOpacity = 0;
    QStaticText m_titleText;
    QString m_titleSource;
    double m_titleWidth = -1;
};
