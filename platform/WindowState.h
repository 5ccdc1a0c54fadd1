// What the desktop has done with a top-level window.
#pragma once

class wxPoint;
class wxRect;
class wxWindow;

namespace tw {

// Whether the desktop shows the top-level window `window` now: it has been
// mapped on the screen (with a window manager, once the manager has framed
// and placed it), not only asked to be shown. A move or resize asked for
// from then on is one the window manager carries out, where one asked for
// before may be overruled by its own placement.
bool ShownByDesktop(const wxWindow* window);

// Asks the desktop to move the shown top-level window `window` so that its
// frame's top left corner (the window manager's title bar and borders
// included) is at `at`, also when the toolkit still believes it is there:
// the toolkit learns where a window manager placed a new window only some
// time after the window is shown.
void MoveOnScreen(wxWindow* window, const wxPoint& at);

// The outer rectangle of the shown top-level window `window` as the X server
// has it now: position on the screen and size of its frame, the window
// manager's title bar and borders included. False while the desktop does
// not show it, or while a window manager that tells the size of its frames
// has not yet told this window's: until then the toolkit, too, can only
// guess the outer size (from another window's frame).
bool FrameOnDesktop(const wxWindow* window, wxRect& frame);

// Whether the toolkit has laid the shown top-level window `window` out at
// the size the X server gives it now (the last resize of the desktop's has
// reached the window's controls).
bool LaidOutAtDesktopSize(const wxWindow* window);

} // namespace tw
