/*
 * Reads a message box the toolkit has on screen back from its widget tree and the X server, and
 * drives it with real input. ReadBox starts from the dialog's top-level window and takes the frame
 * from FrameOnDesktop. It then walks every mapped widget in tree order: buttons are recorded, and
 * labels outside buttons are joined into the text, with the last one kept. Positions the toolkit
 * gives in window coordinates are shifted by the client area's origin on the root window. For the
 * last label it finds the enclosing scrolling pane to report the scroll state and what is in
 * sight, and uses Pango to place the last drawn line.
 */
#include "support/BoxOnScreen.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include <wx/dialog.h>

// After the toolkit's headers: Xlib's macros clash with them.
#include <gtk/gtk.h>

namespace tw::test {

namespace {

// Null for a null dialog or for a handle that is not a GtkWindow, so ReadBox stops before any
// GTK_WINDOW cast.
GtkWidget* Widget(const wxDialog* box)
{
    GtkWidget* widget = box ? static_cast<GtkWidget*>(box->GetHandle()) : nullptr;
    return widget && GTK_IS_WINDOW(widget) ? widget : nullptr;
}

// Every widget under `widget`, the toolkit's own parts of it included, in
// the order they stand.
void Walk(GtkWidget* widget, std::vector<GtkWidget*>& all)
{
    // The parent goes in before its children (pre-order), which gives ReadBox its buttons in the
    // order they stand.
    all.push_back(widget);
    if (!GTK_IS_CONTAINER(widget))
        return;
    std::vector<GtkWidget*> children;
    // gtk_container_forall, unlike gtk_container_foreach, also visits a container's internal
    // children, such as a dialog's action area and content box.
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) { static_cast<std::vector<GtkWidget*>*>(data)->push_back(child); },
        &children);
    for (GtkWidget* child : children)
        Walk(child, all);
}

// Checks only the ancestors, never the widget itself; ReadBox uses it to keep a button's own label
// out of the box's text.
bool Inside(GtkWidget* widget, GType type)
{
    for (GtkWidget* up = gtk_widget_get_parent(widget); up; up = gtk_widget_get_parent(up))
        if (G_TYPE_CHECK_INSTANCE_TYPE(up, type))
            return true;
    return false;
}

// The widget's allocation in the top-level window's coordinates.
RootRect InWindow(GtkWidget* widget, GtkWidget* top)
{
    RootRect r;
    int x = 0, y = 0;
    // Fails when the widgets share no top-level or are not realized; the all-zero rectangle
    // returned then counts as Empty().
    if (!gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y))
        return r;
    r.x = x;
    r.y = y;
    r.width = gtk_widget_get_allocated_width(widget);
    r.height = gtk_widget_get_allocated_height(widget);
    return r;
}

// The overlap of two rectangles, clamped to zero size when there is none: for 0,0 10x10 and 20,0
// 5x5 the x is 20 and the width is min(10,25)-20 = -10, which becomes 0.
RootRect Intersect(const RootRect& a, const RootRect& b)
{
    RootRect r;
    r.x = std::max(a.x, b.x);
    r.y = std::max(a.y, b.y);
    r.width = std::min(a.x + a.width, b.x + b.width) - r.x;
    r.height = std::min(a.y + a.height, b.y + b.height) - r.y;
    if (r.width < 0)
        r.width = 0;
    if (r.height < 0)
        r.height = 0;
    return r;
}

RootRect Moved(RootRect r, int dx, int dy)
{
    r.x += dx;
    r.y += dy;
    return r;
}

// The last line of a label's text, in the label's own coordinates.
RootRect LastLine(GtkLabel* label)
{
    RootRect r;
    PangoLayout* layout = gtk_label_get_layout(label);
    if (!layout)
        return r;
    int layoutX = 0, layoutY = 0;
    gtk_label_get_layout_offsets(label, &layoutX, &layoutY);
    GtkAllocation at;
    gtk_widget_get_allocation(GTK_WIDGET(label), &at);
    // The last line that shows something (a text may end with a line end).
    PangoRectangle logical {};
    PangoLayoutIter* line = pango_layout_get_iter(layout);
    // Each non-empty line overwrites `logical`, so the last one wins; when every line is empty,
    // `logical` stays all zero.
    do {
        const PangoLayoutLine* shown = pango_layout_iter_get_line_readonly(line);
        if (shown && shown->length > 0)
            pango_layout_iter_get_line_extents(line, nullptr, &logical);
    } while (pango_layout_iter_next_line(line));
    pango_layout_iter_free(line);
    // Converts from Pango units to pixels; the ink rectangle is not used.
    pango_extents_to_pixels(nullptr, &logical);
    // The offsets are given in the coordinates of the window the label
    // draws on, as its allocation is.
    r.x = layoutX - at.x + logical.x;
    r.y = layoutY - at.y + logical.y;
    r.width = logical.width;
    r.height = logical.height;
    return r;
}

// With use-underline on, every '_' is removed, so "_Cancel" reads "Cancel".
std::string ShownLabel(GtkButton* button)
{
    std::string label;
    if (const char* text = gtk_button_get_label(button))
        label = text;
    if (gtk_button_get_use_underline(button))
        label.erase(std::remove(label.begin(), label.end(), '_'), label.end());
    return label;
}

} // namespace

std::string Describe(const RootRect& r)
{
    std::ostringstream text;
    text << r.x << "," << r.y << " " << r.width << "x" << r.height;
    return text.str();
}

RootRect AreaRect(const ScreenArea& area)
{
    RootRect r;
    r.x = area.x;
    r.y = area.y;
    r.width = area.width;
    r.height = area.height;
    return r;
}

BoxOnScreen ReadBox(const wxDialog* box)
{
    BoxOnScreen seen;
    GtkWidget* top = Widget(box);
    // A window that is not yet realized has no GdkWindow; the default result then has found false
    // and no buttons or text.
    if (!top || !gtk_widget_get_window(top))
        return seen;
    seen.frame = FrameOnDesktop(box);
    seen.found = seen.frame.viewable;
    seen.active = gtk_window_is_active(GTK_WINDOW(top));
    // Where the window's own area begins on the root window, as the X server has it.
    const int originX = seen.frame.x + seen.frame.left;
    const int originY = seen.frame.y + seen.frame.top;
    // The client rectangle starts at 0,0 in window coordinates. With the frame at 100,50 and
    // extents left 2 and top 30, the origin is 102,80, so a button at 10,5 in the window reads as
    // 112,85.
    RootRect client;
    client.width = seen.frame.clientWidth;
    client.height = seen.frame.clientHeight;

    std::vector<GtkWidget*> all;
    Walk(top, all);
    GtkLabel* last = nullptr;
    for (GtkWidget* widget : all) {
        // Hidden widgets, and any under a hidden parent, count neither as buttons nor as text.
        if (!gtk_widget_get_mapped(widget))
            continue;
        if (GTK_IS_BUTTON(widget)) {
            BoxButton button;
            button.label = ShownLabel(GTK_BUTTON(widget));
            button.where = Moved(InWindow(widget, top), originX, originY);
            button.isDefault = gtk_widget_has_default(widget);
            seen.buttons.push_back(button);
            continue;
        }
        if (!GTK_IS_LABEL(widget) || Inside(widget, GTK_TYPE_BUTTON))
            continue;
        const char* text = gtk_label_get_text(GTK_LABEL(widget));
        // Empty labels add no blank line and never become `last`.
        if (!text || !*text)
            continue;
        if (!seen.text.empty())
            seen.text += "\n";
        seen.text += text;
        last = GTK_LABEL(widget);
    }
    // With no text, lastLine, textInSight and the scroll fields keep their defaults.
    if (!last)
        return seen;
    // What shows the text: its scrolling pane's view when it has one, else
    // the window.
    GtkWidget* view = nullptr;
    // Stops at the nearest viewport or scrolled window above the label.
    for (GtkWidget* up = gtk_widget_get_parent(GTK_WIDGET(last)); up && !view; up = gtk_widget_get_parent(up)) {
        if (GTK_IS_VIEWPORT(up) || GTK_IS_SCROLLED_WINDOW(up))
            view = up;
    }
    seen.textScrolls = view != nullptr;
    GtkWidget* pane = view;
    // From a viewport, climbs to the scrolled window that owns the vertical adjustment.
    while (pane && !GTK_IS_SCROLLED_WINDOW(pane))
        pane = gtk_widget_get_parent(pane);
    if (pane) {
        GtkAdjustment* down = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(pane));
        const double value = gtk_adjustment_get_value(down);
        seen.scrolledBy = static_cast<int>(value);
        // For example, with upper 500 and page 200, a value of 300 is the end and 299.5 is not;
        // scrolledBy truncates the value to whole pixels.
        seen.scrolledToTheEnd = value + gtk_adjustment_get_page_size(down) >= gtk_adjustment_get_upper(down);
    }
    // Without a scrolling pane, the whole client area is counted as in sight.
    RootRect inSight = client;
    if (view)
        inSight = Intersect(InWindow(view, top), client);
    seen.textInSight = Moved(inSight, originX, originY);
    const RootRect label = InWindow(GTK_WIDGET(last), top);
    // Label coordinates, then moved by the label's place in the window, then by the client origin,
    // to reach the root window.
    seen.lastLine = Moved(Moved(LastLine(last), label.x, label.y), originX, originY);
    return seen;
}

bool RollWheelOverText(const wxDialog* box, int notches)
{
    // Read afresh, so the pointer goes where the text is now.
    const BoxOnScreen seen = ReadBox(box);
    // Sends nothing when no text is in sight, for example when there are no labels.
    if (seen.textInSight.Empty())
        return false;
    std::ostringstream command;
    // Aims at the centre of the visible text (x 100 width 300 gives 250). X button 5 is
    // wheel-down, repeated `notches` times with 20 ms between clicks.
    command << "xdotool mousemove " << seen.textInSight.x + seen.textInSight.width / 2 << " "
            << seen.textInSight.y + seen.textInSight.height / 2 << " click --repeat " << notches
            << " --delay 20 5 >/dev/null 2>&1";
    return std::system(command.str().c_str()) == 0;
}

bool TypeKey(const std::string& key)
{
    // The key goes to whichever window has the focus; only a zero exit status counts as success.
    return std::system(("xdotool key " + key + " >/dev/null 2>&1").c_str()) == 0;
}

} // namespace tw::test
