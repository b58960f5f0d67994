#pragma once

#include <QPointF>
#include <QWidget>

#include <optional>

// The planner panel's window: frameless, translucent, above other windows,
// on every workspace and in no taskbar, yet able to take keyboard focus
// for typing. It hosts one content view filling it and can be moved by
// dragging its background. Hidden, never destroyed, between showings.
// Main thread only.
class TodoPanelWindow : public QWidget
{
    Q_OBJECT

public:
    // Takes `content` as its child.
    explicit TodoPanelWindow(QWidget *content, QWidget *parent = nullptr);

    QWidget &content() const { return *m_content; }

    // Shows the window in front of others and gives it the keyboard focus.
    void present();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QWidget *m_content;
    // Where the pointer grabbed the background, from the window's corner.
    std::optional<QPointF> m_grab;
};
