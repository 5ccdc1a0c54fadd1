// Where a top-level window is as the X server and the window manager see it:
// its outer frame (the manager's title bar and borders included) on the root
// window, read over a connection of its own, not from what the toolkit
// believes. For tests run under a real window manager
// (support/run-with-window-manager).
#pragma once

#include <string>

#include "support/HangGuard.h"

class wxWindow;

namespace tw::test {

struct DesktopFrame {
    bool viewable = false;   // mapped, and so are its ancestors
    bool framed = false;     // the manager has told its frame's extents
    int x = 0, y = 0;        // outer frame's top left corner on the root window
    int width = 0, height = 0;   // outer frame's size
    int left = 0, right = 0, top = 0, bottom = 0;   // the frame's extents
    int clientWidth = 0, clientHeight = 0;

    bool operator==(const DesktopFrame& o) const
    {
        return viewable == o.viewable && framed == o.framed && x == o.x && y == o.y && width == o.width &&
               height == o.height && left == o.left && right == o.right && top == o.top && bottom == o.bottom;
    }
    bool operator!=(const DesktopFrame& o) const { return !(*this == o); }
};

// The name of the window manager the test program runs under (set by
// run-with-window-manager), empty without one.
std::string WindowManagerName();

// Why a test that needs the window manager cannot run: empty when one runs
// on the display.
std::string NoWindowManager();
// Whether the tests run under CI, where a test that cannot run fails.
bool UnderCi();

// Ends a test that needs a window manager when none runs: skipped, or
// failed under CI.
#define REQUIRE_WINDOW_MANAGER()                                         \
    do {                                                                 \
        const std::string noManager_ = tw::test::NoWindowManager();      \
        if (!noManager_.empty()) {                                       \
            if (tw::test::UnderCi())                                     \
                FAIL() << noManager_;                                    \
            GTEST_SKIP() << noManager_;                                  \
        }                                                                \
    } while (0)

// The shown top-level window `window` as the desktop has it now.
DesktopFrame FrameOnDesktop(const wxWindow* window);

// "<x>,<y> <width>x<height>" of the outer frame.
std::string Describe(const DesktopFrame& frame);

// The work area the desktop gives windows (_NET_WORKAREA of the current
// desktop; the whole screen without one).
struct ScreenArea {
    int x = 0, y = 0, width = 0, height = 0;
};
ScreenArea DesktopWorkArea();

// Runs the toolkit's events until the desktop has `window` viewable and
// framed and has not moved or resized it across a few round trips to the X
// server and the window manager; returns the frame then (viewable false when
// that did not happen within the guard).
DesktopFrame SettledFrameOnDesktop(const wxWindow* window, int guardMs = kHangGuardMs);

// Asks the window manager to close `window`, as its close box does
// (_NET_CLOSE_WINDOW: the manager sends the program WM_DELETE_WINDOW).
void AskDesktopToClose(const wxWindow* window);

// Asks the window manager to resize `window` so that its outer frame is
// `width` x `height`, as a pager or the user's resize through the manager
// does (_NET_MOVERESIZE_WINDOW); the frame's top left corner stays.
void AskDesktopToResize(const wxWindow* window, int width, int height);

// Real pointer input through the XTest extension (xdotool), at positions on
// the root window: a left click; a left-button drag in a few steps. False
// when xdotool is not installed or fails. The program sees the events once
// its event loop runs.
bool PointerClick(int x, int y);
bool PointerDrag(int fromX, int fromY, int toX, int toY);

// Saves a picture of the whole screen (the manager's frames included) as
// PNG, through ImageMagick's `import`; false when that is not installed or
// fails.
bool ScreenshotOfScreen(const std::string& path);

} // namespace tw::test
