#include "platform/WindowState.h"

#include <wx/gdicmn.h>
#include <wx/window.h>

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace tw {

namespace {

GtkWidget* TopLevelWidget(const wxWindow* window)
{
    GtkWidget* widget = window ? static_cast<GtkWidget*>(window->GetHandle()) : nullptr;
    return widget && GTK_IS_WINDOW(widget) ? widget : nullptr;
}

// Whether the window manager has told the size of the frame of `shown`, or
// tells no frame sizes at all (no manager, or one without the hint).
bool FrameExtentsKnown(GdkWindow* shown)
{
#ifdef GDK_WINDOWING_X11
    if (!GDK_IS_X11_WINDOW(shown))
        return true;
    const GdkAtom extents = gdk_atom_intern_static_string("_NET_FRAME_EXTENTS");
    if (!gdk_x11_screen_supports_net_wm_hint(gdk_window_get_screen(shown), extents))
        return true;
    GdkAtom type = GDK_NONE;
    gint format = 0, length = 0;
    guchar* data = nullptr;
    const bool told = gdk_property_get(shown, extents, gdk_atom_intern_static_string("CARDINAL"), 0, 4, FALSE,
                                       &type, &format, &length, &data) &&
                      format == 32 && data;
    g_free(data);
    return told;
#else
    (void)shown;
    return true;
#endif
}

} // namespace

bool ShownByDesktop(const wxWindow* window)
{
    if (!window)
        return false;
    GtkWidget* widget = static_cast<GtkWidget*>(window->GetHandle());
    if (!widget || !gtk_widget_get_mapped(widget))
        return false;
    // The toolkit counts the window as withdrawn until the display says it
    // has been mapped.
    GdkWindow* shown = gtk_widget_get_window(widget);
    return shown && (gdk_window_get_state(shown) & GDK_WINDOW_STATE_WITHDRAWN) == 0;
}

void MoveOnScreen(wxWindow* window, const wxPoint& at)
{
    // With the toolkit's default gravity (north west) the desktop places the
    // frame's outer corner where asked.
    if (GtkWidget* widget = TopLevelWidget(window))
        gtk_window_move(GTK_WINDOW(widget), at.x, at.y);
}

bool FrameOnDesktop(const wxWindow* window, wxRect& frame)
{
    GtkWidget* widget = TopLevelWidget(window);
    if (!widget || !ShownByDesktop(window))
        return false;
    GdkWindow* shown = gtk_widget_get_window(widget);
    if (!FrameExtentsKnown(shown))
        return false;
    // Asks the X server: the window's geometry and the manager's frame
    // extents, not what the toolkit last heard.
    GdkRectangle outer{};
    gdk_window_get_frame_extents(shown, &outer);
    if (outer.width <= 0 || outer.height <= 0)
        return false;
    frame = wxRect(outer.x, outer.y, outer.width, outer.height);
    return true;
}

bool LaidOutAtDesktopSize(const wxWindow* window)
{
    GtkWidget* widget = TopLevelWidget(window);
    if (!widget || !ShownByDesktop(window))
        return false;
    GdkWindow* shown = gtk_widget_get_window(widget);
    // The X server's size of the window (a round trip), against the size
    // the toolkit last gave its controls.
    gint x = 0, y = 0, width = 0, height = 0;
    gdk_window_get_geometry(shown, &x, &y, &width, &height);
    GtkAllocation allocation{};
    gtk_widget_get_allocation(widget, &allocation);
    return width > 0 && height > 0 && allocation.width == width && allocation.height == height;
}

} // namespace tw
