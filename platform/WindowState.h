// What the desktop has done with a top-level window.
#pragma once

class wxPoint;
class wxWindow;

namespace tw {

// Whether the desktop shows the top-level window `window` now: it has been
// mapped on the screen (with a window manager, once the manager has framed
// and placed it), not only asked to be shown. A move or resize asked for
// from then on is one the window manager carries out, where one asked for
// before may be overruled by its own placement.
bool ShownByDesktop(const wxWindow* window);

// Asks the desktop to move the shown top-level window `window` so that its
// frame's top left corner is at `at`, also when the toolkit still believes
// it is there: the toolkit learns where a window manager placed a new window
// only some time after the window is shown.
void MoveOnScreen(wxWindow* window, const wxPoint& at);

} // namespace tw
