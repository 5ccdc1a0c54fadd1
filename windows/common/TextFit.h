// Sizes a control from its text in its own font: a label, check box or
// radio button gets the least size its text needs, as the font it shows
// measures it (on GTK a control not yet on the screen is measured by the
// toolkit in the desktop's font, not in the font set on it).
#pragma once

#include <wx/string.h>

class wxDC;
class wxWindow;

namespace tw {

// Room of a check box's or radio button's mark beside its text, and of a
// label's own edges.
constexpr int kMarkWidth = 30;
constexpr int kMarkHeight = 6;
constexpr int kTextEdge = 2;

// Gives one label, check box or radio button the room `text` needs in its
// own font (its own label when `text` is empty), never less than it had;
// other windows are left as they are. A label that shows texts of its
// caller's making is given its widest.
void FitLabel(wxWindow* child, wxDC& dc, const wxString& text = wxString());
// The same, measured on the screen.
void FitLabel(wxWindow* child, const wxString& text = wxString());

} // namespace tw
