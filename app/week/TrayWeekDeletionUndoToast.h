#pragma once

#include "ui/ThemePalette.h"

#include <QVariantAnimation>
#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QPushButton;

// The notice of a pending deletion at the bottom of the week popover: a
// capsule saying "‘제목’ 삭제됨" with a "되돌리기" button. It slides in from
// the bottom edge while fading in, and leaves the same way (ease-out,
// 0.16 s). Placed by its parent through `restingFrame`. Main thread only.
class TrayWeekDeletionUndoToast : public QWidget
{
    Q_OBJECT

public:
    static constexpr double bottomInset = 9;
    static constexpr std::chrono::milliseconds slideDuration{160};

    explicit TrayWeekDeletionUndoToast(std::function<void()> onUndo, QWidget *parent = nullptr);

    void setPalette(const ThemePalette &palette);
    // Slides in showing the title, or out.
    void present(const QString &title);
    void dismiss();
    // Shown or on its way in.
    bool isPresented() const { return m_presented; }
    QString text() const;
    QPushButton &undoButton() const { return *m_undo; }
    // Where it rests inside its parent's `area`, centred above the bottom.
    QRect restingFrame(const QRect &area) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setProgress(double progress);
    void animateTo(double progress);

    ThemePalette m_palette = ThemePalette::of(TodoTheme::blossom);
    QLabel *m_text = nullptr;
    QPushButton *m_undo = nullptr;
    QGraphicsOpacityEffect *m_opacity = nullptr;
    QVariantAnimation m_slide;
    double m_progress = 0;
    bool m_presented = false;
};
