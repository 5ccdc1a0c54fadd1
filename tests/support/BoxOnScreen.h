// A message box the desktop's toolkit draws for the program (the real box,
// not the tests' scripted one), as a user has it on screen: its frame as the
// X server and the window manager have it, its buttons, where its text's
// last line is drawn and how much of the text is in sight. Input goes
// through the X server as a user's does (XTest, through xdotool). For tests
// run under a real window manager (support/run-with-window-manager); main
// thread, while the box runs its own loop.
#pragma once

#include <string>
#include <vector>

#include "support/DesktopFrame.h"

class wxDialog;

namespace tw::test {

// A rectangle on the root window.
struct RootRect {
    int x = 0, y = 0, width = 0, height = 0;

    bool Empty() const { return width <= 0 || height <= 0; }
    bool Contains(const RootRect& r) const
    {
        return !r.Empty() && r.x >= x && r.y >= y && r.x + r.width <= x + width && r.y + r.height <= y + height;
    }
};
std::string Describe(const RootRect& r);
// The work area as a rectangle.
RootRect AreaRect(const ScreenArea& area);

struct BoxButton {
    std::string label;   // as shown, without its mnemonic mark
    RootRect where;
    bool isDefault = false;
};

struct BoxOnScreen {
    bool found = false;        // the box has its window on the display
    DesktopFrame frame;        // the outer frame, the manager's title bar included
    bool active = false;       // it has the keyboard focus
    std::vector<BoxButton> buttons;   // in the order they stand
    std::string text;          // the box's texts (not its buttons'), joined by new lines
    RootRect lastLine;         // the text's last line where it is drawn now
    RootRect textInSight;      // the part of the text's area a user sees now
    bool textScrolls = false;  // the text sits in a scrolling pane
    int scrolledBy = 0;        // how far down it is scrolled, in pixels
    bool scrolledToTheEnd = true;   // it cannot be scrolled further down
};

// The box `box` (its window shown) as it stands now.
BoxOnScreen ReadBox(const wxDialog* box);

// The pointer moved over the middle of the box's text and the wheel rolled
// down by `notches`, as a user's mouse does; false when xdotool fails.
bool RollWheelOverText(const wxDialog* box, int notches);

// A key (xdotool's name: "Return", "Escape", "Page_Down") typed on the
// window that has the keyboard focus; false when xdotool fails.
bool TypeKey(const std::string& key);

} // namespace tw::test
