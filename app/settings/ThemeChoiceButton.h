#pragma once

#include "model/TodoTheme.h"
#include "ui/ThemePalette.h"

#include <QAbstractButton>

// One theme of the settings' "색 테마": a 24 × 24 circle in the theme's
// accent colour above its label ("핑크", "파랑", "나이트") in 10-point
// semibold rounded type. The chosen theme's circle has a ring around it.
class ThemeChoiceButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ThemeChoiceButton(TodoTheme theme, QWidget *parent = nullptr);

    TodoTheme theme() const { return m_theme; }
    // The colours of the window around it (label, focus ring).
    void setPalette(const ThemePalette &palette);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TodoTheme m_theme;
    ThemePalette m_palette = ThemePalette::of(TodoTheme::blossom);
};
