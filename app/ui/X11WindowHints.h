#pragma once

class QWindow;

// Window-manager hints Qt has no API for, set through the X connection.
// Nothing happens when the program does not run on X11. Main thread only.
namespace X11WindowHints {

// Marks a window to show on every workspace (_NET_WM_DESKTOP 0xFFFFFFFF and
// _NET_WM_STATE_STICKY) and in no taskbar or pager (_NET_WM_STATE_SKIP_*).
// Call it after the native window exists and before each time it is shown:
// a window manager drops _NET_WM_STATE when a window is hidden, and reads
// it when the window is mapped. Qt merges its own states (above others)
// into the ones found then.
void showOnAllWorkspacesWithoutTaskbarEntry(QWindow &window);

// Whether a compositing manager runs (it owns _NET_WM_CM_S0): only then
// does a translucent window show what lies beneath it. True off X11, where
// the display server composes itself.
bool hasCompositingManager();

} // namespace X11WindowHints
