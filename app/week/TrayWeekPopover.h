#pragma once

#include <QRect>
#include <QWidget>

#include <optional>

class TrayWeekView;

// The tray's popover: a frameless pop-up window holding the week view. Like
// any pop-up it closes on a click outside it; Escape closes it too. A
// click on the tray icon that closes it is not handed on to the icon, so
// that click does not open it again. Hidden, never destroyed, between
// showings. Main thread only.
class TrayWeekPopover : public QWidget
{
    Q_OBJECT

public:
    // Points between the fallback corner and the screen's edges.
    static constexpr int cornerInset = 12;
    // Points between the tray icon and the popover.
    static constexpr int anchorGap = 4;

    // Takes `view` as its child.
    explicit TrayWeekPopover(TrayWeekView *view, QWidget *parent = nullptr);

    TrayWeekView &view() const { return *m_view; }

    // Where a popover of `size` goes: below the anchor (the tray icon),
    // centred on it, or above it when the tray sits at the bottom of the
    // screen; without an anchor, in the top-right corner of `available`,
    // 12 points in. Always inside `available` where it fits.
    static QRect frame(const std::optional<QRect> &anchor, QSize size, const QRect &available);

    // Resizes, places and shows it; `anchor` is the tray icon's geometry.
    void present(QSize size, const std::optional<QRect> &anchor, const QRect &available);

Q_SIGNALS:
    // Hidden, whichever way.
    void didClose();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    TrayWeekView *m_view;
    std::optional<QRect> m_anchor;
};
