#pragma once

#include "ui/ThemePalette.h"

#include <QAbstractButton>

// An on/off switch: a rounded track, filled in the accent colour while on,
// with a round knob at its end. Space toggles it while it has focus (a ring
// shows it); the accessible name is the caller's Korean label.
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ToggleSwitch(const QString &accessibleName, QWidget *parent = nullptr);

    void setPalette(const ThemePalette &palette);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ThemePalette m_palette = ThemePalette::of(TodoTheme::blossom);
};
