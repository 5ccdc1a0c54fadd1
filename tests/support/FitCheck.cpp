/*
 * Checks how a shown window tree is laid out on GTK; each ...Text function returns one problem per
 * line, each starting with a newline and two spaces, and an empty string when nothing is found.
 * Clipped turns the rectangles and best sizes that MeasureTextControls records into too-narrow,
 * too-low and out-of-parent lines. UnreachableText scrolls towards each leaf control and checks it
 * can then be seen, while OutOfSightText reports scroll state and hidden windows without
 * scrolling. The field checks ask GTK about one-line entries' text areas.
 */
#include "support/FitCheck.h"

#include <sstream>

#include <gtk/gtk.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/control.h>
#include <wx/display.h>
#include <wx/scrolwin.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include "support/TestSupport.h"

namespace tw::test {

// Each control with any problem gives one line, its description then every problem; e.g. 80 px
// wide with best width 95 adds " 15 px too narrow (80 of 95)". A fitting control adds nothing.
std::vector<std::string> Clipped(const std::vector<ControlFit>& controls)
{
    std::vector<std::string> out;
    for (const ControlFit& c : controls) {
        std::ostringstream line;
        if (c.width < c.bestWidth)
            line << " " << c.bestWidth - c.width << " px too narrow (" << c.width << " of " << c.bestWidth << ")";
        if (c.height < c.bestHeight)
            line << " " << c.bestHeight - c.height << " px too low (" << c.height << " of " << c.bestHeight << ")";
        // The parent bounds are its virtual size, so room a scrolled window can scroll over
        // counts; x 10 with width 100 in a parent 105 wide reaches out (110 > 105).
        if (c.x < 0 || c.y < 0 || c.x + c.width > c.parentWidth || c.y + c.height > c.parentHeight)
            line << " reaches out of its parent (" << c.x << "," << c.y << " " << c.width << "x" << c.height
                 << " in " << c.parentWidth << "x" << c.parentHeight << ")";
        if (!line.str().empty())
            out.push_back(c.what + ":" + line.str());
    }
    return out;
}

namespace {

// Only these kinds are measured; any other shown window is just searched for such controls below
// it.
bool ShowsText(wxWindow* w)
{
    return dynamic_cast<wxStaticText*>(w) || dynamic_cast<wxCheckBox*>(w) || dynamic_cast<wxRadioButton*>(w)
           || dynamic_cast<wxButton*>(w) || dynamic_cast<wxChoice*>(w) || dynamic_cast<wxRadioBox*>(w)
           || dynamic_cast<wxStaticBox*>(w);
}

// Class name and shown text, e.g. "wxButton 'OK'"; a choice shows its selected entry instead of
// its label.
std::string Describe(wxWindow* w)
{
    wxString text = w->GetLabel();
    if (auto* choice = dynamic_cast<wxChoice*>(w))
        text = choice->GetStringSelection();
    return wxString(w->GetClassInfo()->GetClassName()).utf8_string() + " '" + text.utf8_string() + "'";
}

// Walks depth-first; a hidden or top-level child is skipped along with everything under it, and
// each record holds its direct parent's room.
void Measure(wxWindow* parent, std::vector<ControlFit>& out)
{
    // A scrolled window's children may use all it can scroll over.
    const wxSize room = parent->GetVirtualSize();
    for (wxWindow* w : parent->GetChildren()) {
        if (!w->IsShown() || w->IsTopLevel())
            continue;
        if (ShowsText(w)) {
            // Measured afresh: the remembered best size may be from before
            // the control got the font it shows.
            w->InvalidateBestSize();
            const wxSize best = w->GetBestSize();
            const wxRect r = w->GetRect();
            ControlFit fit;
            fit.what = Describe(w);
            fit.x = r.x;
            fit.y = r.y;
            fit.width = r.width;
            fit.height = r.height;
            fit.bestWidth = best.x;
            fit.bestHeight = best.y;
            fit.parentWidth = room.x;
            fit.parentHeight = room.y;
            out.push_back(fit);
        }
        // A radio box's own parts are not measured apart; the box counts as one.
        if (!dynamic_cast<wxRadioBox*>(w))
            Measure(w, out);
    }
}

} // namespace

std::vector<ControlFit> MeasureTextControls(wxWindow* root)
{
    std::vector<ControlFit> out;
    if (root)
        Measure(root, out);
    return out;
}

std::string ClippedText(wxWindow* root)
{
    std::string text;
    for (const std::string& line : Clipped(MeasureTextControls(root)))
        text += "\n  " + line;
    return text;
}

namespace {

wxRect ClientOnScreen(wxWindow* w)
{
    return wxRect(w->ClientToScreen(wxPoint(0, 0)), w->GetClientSize());
}

// The view start (in scroll units) that shows [lo, hi) in [viewLo, viewHi),
// its leading edge first when both do not fit.
int ViewStartFor(int start, int unit, int lo, int hi, int viewLo, int viewHi)
{
    if (unit <= 0)
        return start;
    // Moves the far edge into view, then back if that hid the near edge, which wins. View
    // 100..200, lo 150, hi 230: shift 30, near edge 120 stays in view. With hi 400 the shift of
    // 200 would put the near edge at -50, so it becomes 50.
    int shift = 0;
    if (hi > viewHi)
        shift = hi - viewHi;
    if (lo - shift < viewLo)
        shift = lo - viewLo;
    // Pixels become whole units rounded away from zero, so the target ends fully in view: 25 px at
    // 10 px per unit is 3 units, -25 px is -3.
    return start + (shift >= 0 ? (shift + unit - 1) / unit : -((-shift + unit - 1) / unit));
}

// Every scrolled ancestor, nearest first, stopping below the top-level window.
std::vector<wxScrollHelper*> Scrollers(wxWindow* control)
{
    std::vector<wxScrollHelper*> out;
    for (wxWindow* w = control->GetParent(); w && !w->IsTopLevel(); w = w->GetParent())
        if (auto* scroller = dynamic_cast<wxScrollHelper*>(w))
            out.push_back(scroller);
    return out;
}

void ScrollTowards(wxWindow* control)
{
    // Innermost scroller first; each reads screen rectangles afresh after the pump that follows
    // the previous scroll, so outer scrollers act on where inner ones left the control.
    for (wxScrollHelper* scroller : Scrollers(control)) {
        int unitX = 0, unitY = 0, startX = 0, startY = 0;
        scroller->GetScrollPixelsPerUnit(&unitX, &unitY);
        scroller->GetViewStart(&startX, &startY);
        const wxRect view = ClientOnScreen(scroller->GetTargetWindow());
        const wxRect r = control->GetScreenRect();
        scroller->Scroll(ViewStartFor(startX, unitX, r.x, r.GetRight() + 1, view.x, view.GetRight() + 1),
                         ViewStartFor(startY, unitY, r.y, r.GetBottom() + 1, view.y, view.GetBottom() + 1));
        Pump(30);
    }
}

// Controls, and windows with no shown child, are checked themselves; any other container is judged
// through its children.
bool Checked(wxWindow* w)
{
    if (dynamic_cast<wxControl*>(w))
        return true;
    for (wxWindow* child : w->GetChildren())
        if (child->IsShown() && !child->IsTopLevel())
            return false;
    return true;
}

void FindUnreachable(wxWindow* parent, std::vector<std::string>& out)
{
    for (wxWindow* w : parent->GetChildren()) {
        if (!w->IsShown() || w->IsTopLevel())
            continue;
        if (Checked(w)) {
            ScrollTowards(w);
            wxWindow* top = wxGetTopLevelParent(w);
            const int display = wxDisplay::GetFromWindow(top);
            // Visible is the client area of the display showing the window (the first display when
            // none is found), cut down by the client area of each ancestor up to the top-level
            // window.
            wxRect visible = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
            for (wxWindow* holder = w->GetParent(); holder; holder = holder->IsTopLevel() ? nullptr : holder->GetParent())
                visible.Intersect(ClientOnScreen(holder));
            const wxRect r = w->GetScreenRect();
            if (!visible.Contains(r)) {
                std::ostringstream line;
                line << Describe(w) << ": at " << r.x << "," << r.y << " " << r.width << "x" << r.height
                     << ", seen only " << visible.x << "," << visible.y << " " << visible.width << "x"
                     << visible.height;
                out.push_back(line.str());
            }
            // Returns each enclosing scroller to its origin, so every control's check starts from
            // the same scroll state.
            for (wxScrollHelper* scroller : Scrollers(w))
                scroller->Scroll(0, 0);
        }
        // Descends below checked controls too, so nested ones are checked.
        FindUnreachable(w, out);
    }
}

} // namespace

std::string UnreachableText(wxWindow* root)
{
    std::vector<std::string> lines;
    if (root)
        FindUnreachable(root, lines);
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

namespace {

// Reports a scrolled window not at its origin or whose virtual size exceeds its client size, e.g.
// " needs scrolling down (600 px in 400)", then searches all shown children regardless.
void FindScrolling(wxWindow* w, std::vector<std::string>& out)
{
    if (auto* scroller = dynamic_cast<wxScrollHelper*>(w)) {
        int startX = 0, startY = 0;
        scroller->GetViewStart(&startX, &startY);
        const wxSize client = w->GetClientSize();
        const wxSize virt = w->GetVirtualSize();
        std::ostringstream line;
        if (startX != 0 || startY != 0)
            line << " scrolled to " << startX << "," << startY;
        if (virt.x > client.x)
            line << " needs scrolling sideways (" << virt.x << " px in " << client.x << ")";
        if (virt.y > client.y)
            line << " needs scrolling down (" << virt.y << " px in " << client.y << ")";
        if (!line.str().empty())
            out.push_back(Describe(w) + ":" + line.str());
    }
    for (wxWindow* child : w->GetChildren())
        if (child->IsShown() && !child->IsTopLevel())
            FindScrolling(child, out);
}

// Scrolls nothing: any shown window, containers included, whose screen rectangle leaves the seen
// area is reported, and the area shrinks to each window's client area going down.
void FindOutOfSight(wxWindow* parent, const wxRect& seen, std::vector<std::string>& out)
{
    for (wxWindow* w : parent->GetChildren()) {
        if (!w->IsShown() || w->IsTopLevel())
            continue;
        const wxRect r = w->GetScreenRect();
        if (!seen.Contains(r)) {
            std::ostringstream line;
            line << Describe(w) << ": at " << r.x << "-" << r.GetRight() << ", " << r.y << "-" << r.GetBottom()
                 << ", seen only " << seen.x << "-" << seen.GetRight() << ", " << seen.y << "-" << seen.GetBottom();
            out.push_back(line.str());
        }
        FindOutOfSight(w, wxRect(seen).Intersect(ClientOnScreen(w)), out);
    }
}

} // namespace

std::string OutOfSightText(wxWindow* root)
{
    std::vector<std::string> lines;
    if (root) {
        FindScrolling(root, lines);
        wxWindow* top = wxGetTopLevelParent(root);
        const int display = wxDisplay::GetFromWindow(top);
        // Seen starts as the display's client area (the first display when none is found), cut to
        // the client area of the root and each ancestor up to the top-level window.
        wxRect seen = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
        for (wxWindow* holder = root; holder; holder = holder->IsTopLevel() ? nullptr : holder->GetParent())
            seen.Intersect(ClientOnScreen(holder));
        FindOutOfSight(root, seen, lines);
    }
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

namespace {

// Calls `visit` for each shown one-line text field under `parent`.
template <typename Visit>
void ForEachShownField(wxWindow* parent, const Visit& visit)
{
    for (wxWindow* w : parent->GetChildren()) {
        if (!w->IsShown())
            continue;
        auto* field = dynamic_cast<wxTextCtrl*>(w);
        // Only one-line fields backed by a GTK entry are visited; every shown window is still
        // searched below.
        if (field && !field->IsMultiLine() && GTK_IS_ENTRY(field->GetHandle()))
            visit(field, GTK_ENTRY(field->GetHandle()));
        ForEachShownField(w, visit);
    }
}

} // namespace

namespace {

// A line naming the text field `entry` (shown as `kind` `id` 'value') when
// its text is wider than its text area; empty when the text fits.
std::string WiderThanItsArea(GtkEntry* entry, const char* kind, int id, const wxString& value)
{
    GdkRectangle area{};
    gtk_entry_get_text_area(entry, &area);
    PangoRectangle logical{};
    pango_layout_get_pixel_extents(gtk_entry_get_layout(entry), nullptr, &logical);
    // Compares the Pango layout's logical width with the entry's text area; equal widths fit, so
    // text 151 px wide in a 150 px area gives a line and 150 px does not.
    if (logical.width <= area.width)
        return std::string();
    std::ostringstream line;
    line << "\n  " << kind << " " << id << " '" << value.utf8_string() << "': text " << logical.width
         << " px wide in a text area of " << area.width << " px";
    return line.str();
}

} // namespace

std::string HiddenFieldText(wxWindow* root)
{
    std::string text;
    ForEachShownField(root, [&](wxTextCtrl* field, GtkEntry* entry) {
        text += WiderThanItsArea(entry, "text field", field->GetId(), field->GetValue());
    });
    return text;
}

namespace {

// Calls `visit` for the text field of each shown editable drop-down box
// under `parent`.
template <typename Visit>
void ForEachShownComboField(wxWindow* parent, const Visit& visit)
{
    for (wxWindow* w : parent->GetChildren()) {
        if (!w->IsShown())
            continue;
        auto* combo = dynamic_cast<wxComboBox*>(w);
        // Only a combo box whose GTK widget is a bin holding an entry is visited; others are still
        // searched below.
        if (combo && GTK_IS_BIN(combo->GetHandle())) {
            GtkWidget* child = gtk_bin_get_child(GTK_BIN(combo->GetHandle()));
            if (child && GTK_IS_ENTRY(child))
                visit(combo, GTK_ENTRY(child));
        }
        ForEachShownComboField(w, visit);
    }
}

} // namespace

std::string HiddenComboText(wxWindow* root)
{
    std::string text;
    ForEachShownComboField(root, [&](wxComboBox* combo, GtkEntry* entry) {
        text += WiderThanItsArea(entry, "drop-down box", combo->GetId(), combo->GetValue());
    });
    return text;
}

// True only if every shown one-line field is mapped with a text area wider than 0; true when there
// are none.
bool FieldsLaidOut(wxWindow* root)
{
    bool laidOut = true;
    ForEachShownField(root, [&](wxTextCtrl*, GtkEntry* entry) {
        GdkRectangle area{};
        gtk_entry_get_text_area(entry, &area);
        laidOut = laidOut && gtk_widget_get_mapped(GTK_WIDGET(entry)) && area.width > 0;
    });
    return laidOut;
}

} // namespace tw::test
