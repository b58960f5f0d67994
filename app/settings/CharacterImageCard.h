#pragma once

#include "model/TodoAppearanceStore.h"
#include "model/TodoCharacterState.h"
#include "ui/PlannerStyle.h"

#include <QWidget>

class QLabel;
class QPushButton;

// One pose of the settings' "캐릭터 이미지" on a rounded card: the pose's
// current picture (the user's, else the built-in one) fitted into 96 × 96
// keeping its aspect ratio, the pose's label, "이미지 선택" and "기본" (only
// enabled while the pose has a picture of the user's). While a picture is
// being imported the card says so and both buttons wait.
class CharacterImageCard : public QWidget
{
    Q_OBJECT

public:
    static constexpr double pictureSide = 96;
    static constexpr double cornerRadius = 14;

    CharacterImageCard(TodoCharacterState state, const TodoAppearanceStore &appearance, QWidget *parent = nullptr);

    TodoCharacterState state() const { return m_state; }
    void setPlannerStyle(const PlannerStyle &style);
    // Takes the pose's picture and the "기본" button's state from the store.
    void refresh();
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

    QPushButton &selectButton() const { return *m_select; }
    QPushButton &resetButton() const { return *m_reset; }

Q_SIGNALS:
    void selectRequested(TodoCharacterState state);
    void resetRequested(TodoCharacterState state);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRectF pictureRect() const;

    TodoCharacterState m_state;
    const TodoAppearanceStore &m_appearance;
    PlannerStyle m_style;
    QLabel *m_label;
    QPushButton *m_select;
    QPushButton *m_reset;
    bool m_busy = false;
};
