#pragma once

#include "ui/ThemePalette.h"
#include "week/MenuBarDotTone.h"
#include "week/MenuBarWeekEditorPresentation.h"

#include <QWidget>

#include <functional>

class MenuBarAuroraButton;
class QAbstractButton;
class QButtonGroup;
class QLabel;
class QLineEdit;

// The small sheet of the week popover: the title and the dot colour of one
// todo, nothing else. Its buttons: "삭제" (existing todos only), "취소" and
// "저장" (also Return; off while the trimmed title is empty); Escape cancels.
// Save hands over a copy of the item with the title trimmed and limited to
// 300 UTF-16 units, and the chosen tone stored in "menuBarDotTone" even when
// it was the derived one; no other field changes. The store is not watched:
// a reload never touches what is being typed. Keyboard focus stays inside
// the sheet. Main thread only.
class MenuBarWeekEditorView : public QWidget
{
    Q_OBJECT

public:
    static constexpr double sheetWidth = 330;

    struct Callbacks {
        std::function<void(const TodoItem &)> onSave;
        std::function<void()> onDelete;
        std::function<void()> onCancel;
    };

    MenuBarWeekEditorView(MenuBarWeekEditorPresentation presentation, const ThemePalette &palette,
                          Callbacks callbacks, QWidget *parent = nullptr);

    const MenuBarWeekEditorPresentation &presentation() const { return m_presentation; }
    MenuBarDotTone tone() const { return m_tone; }
    void setTone(MenuBarDotTone tone);
    // The item save() would hand over; none while the title is blank.
    std::optional<TodoItem> result() const;

    void save();

    QLineEdit &titleField() const { return *m_title; }
    MenuBarAuroraButton *deleteButton() const { return m_delete; }
    MenuBarAuroraButton &cancelButton() const { return *m_cancel; }
    MenuBarAuroraButton &saveButton() const { return *m_save; }
    QAbstractButton &toneButton(MenuBarDotTone tone) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void build();
    void applyPalette();
    void updateToneButtons();

    MenuBarWeekEditorPresentation m_presentation;
    ThemePalette m_palette;
    Callbacks m_callbacks;
    MenuBarDotTone m_tone;
    bool m_finished = false;

    QLabel *m_heading = nullptr;
    QLabel *m_date = nullptr;
    QLineEdit *m_title = nullptr;
    QLabel *m_toneLabel = nullptr;
    QButtonGroup *m_tones = nullptr;
    MenuBarAuroraButton *m_delete = nullptr;
    MenuBarAuroraButton *m_cancel = nullptr;
    MenuBarAuroraButton *m_save = nullptr;
};
