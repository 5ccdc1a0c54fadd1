#include "windows/common/TextFit.h"

#include <algorithm>

#include <wx/checkbox.h>
#include <wx/control.h>
#include <wx/dcscreen.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>

namespace tw {

void FitLabel(wxWindow* child, wxDC& dc, const wxString& text)
{
    const bool plain = dynamic_cast<wxStaticText*>(child) != nullptr;
    const bool mark = dynamic_cast<wxCheckBox*>(child) != nullptr || dynamic_cast<wxRadioButton*>(child) != nullptr;
    if (!plain && !mark)
        return;
    const wxString label = wxControl::RemoveMnemonics(text.empty() ? child->GetLabel() : text);
    if (label.empty())
        return;   // nothing in a font to measure
    dc.SetFont(child->GetFont());
    wxSize need = dc.GetMultiLineTextExtent(label) + wxSize(kTextEdge, 0);
    if (mark)
        need += wxSize(kMarkWidth, kMarkHeight);
    // A label is as wide and as high as its text in its own font. A check
    // box or radio button is never less than the toolkit asks for either
    // (its mark may be higher than its text). The toolkit's measure of a
    // label's text is left out: until it has styled the label (some while
    // after the window is first on the screen) it measures in the desktop's
    // font, and where that is larger than the label's own, a least size
    // taken from it would hold for good (the toolkit's best size is never
    // less than the least size): a window of small text would be laid out
    // wider than its texts are.
    const wxSize best = mark ? child->GetBestSize() : need;
    wxSize min = child->GetMinSize();
    min.x = std::max({min.x, need.x, best.x});
    min.y = std::max({min.y, need.y, best.y});
    child->SetMinSize(min);
}

void FitLabel(wxWindow* child, const wxString& text)
{
    wxScreenDC dc;
    FitLabel(child, dc, text);
}

} // namespace tw
