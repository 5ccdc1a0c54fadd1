// Whether every text a window shows has the room its font needs: each
// label, check box, radio button, button, choice and group box measured
// afresh in the font it shows now (not the size the toolkit remembered when
// the window was laid out) against the size it was given, and against its
// parent's client area (all of it a scrolled parent can show). And whether
// every control can be brought into sight: inside the windows that hold it
// and the screen, scrolled to where it is.
#pragma once

#include <string>
#include <vector>

class wxWindow;

namespace tw::test {

// One control as measured: its rectangle in its parent's client area, the
// size its text needs, and the size of the parent's client area.
struct ControlFit {
    std::string what;   // class and text, for the failure message
    int x = 0, y = 0, width = 0, height = 0;
    int bestWidth = 0, bestHeight = 0;
    int parentWidth = 0, parentHeight = 0;
};

// The controls that show less than their whole text: narrower or lower than
// they need, or reaching past their parent's edges. One line each, naming
// the control and what is missing; empty when all fit.
std::vector<std::string> Clipped(const std::vector<ControlFit>& controls);

// Every shown text control under `root` (group boxes looked into), measured.
std::vector<ControlFit> MeasureTextControls(wxWindow* root);

// Clipped(MeasureTextControls(root)), joined into one text for a failure
// message; empty when all fit.
std::string ClippedText(wxWindow* root);

// The shown controls under `root` that a user cannot see whole however the
// windows holding them are scrolled: each scrolling window between a control
// and its top-level window is scrolled towards the control (as far as it
// goes), and the control must then lie inside the client areas of all the
// windows holding it and inside the screen's work area. One line each,
// joined into one text; empty when every control can be seen. Leaves the
// windows scrolled back to their start.
std::string UnreachableText(wxWindow* root);

// The shown windows under `root` (every child window, recursively) that a
// user does not see whole as the windows stand, without scrolling: each must
// lie inside the client areas of all the windows holding it and inside the
// screen's work area. Also names every scrolling window from `root` down that
// is scrolled away from its start or holds more than its client area shows
// (a scroll bar needed, sideways or down). One line each, joined into one
// text; empty when everything is in sight.
std::string OutOfSightText(wxWindow* root);

// The shown one-line text fields under `root` whose text the toolkit cannot
// draw whole at once (it scrolls the part that does not fit out of sight):
// the text as laid out in the field's font against the area the field draws
// text in. One line each, naming the field, its text and both widths, joined
// into one text; empty when every field shows its whole text.
std::string HiddenFieldText(wxWindow* root);

// The same for the text fields of the shown editable drop-down boxes under
// `root` (a box's field shares its width with the drop-down button).
std::string HiddenComboText(wxWindow* root);

// Whether the toolkit has given every shown one-line text field under `root`
// its place on screen. A page just shown gets it at the toolkit's next
// layout pass, which a busy machine may hold back for a while; until then
// a field has no text area and HiddenFieldText would name it.
bool FieldsLaidOut(wxWindow* root);

} // namespace tw::test
