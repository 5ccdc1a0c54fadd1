#include "platform/WindowState.h"

#include <wx/gdicmn.h>
#include <wx/window.h>

#include <gtk/gtk.h>

namespace tw {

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
    GtkWidget* widget = window ? static_cast<GtkWidget*>(window->GetHandle()) : nullptr;
    if (widget && GTK_IS_WINDOW(widget))
        gtk_window_move(GTK_WINDOW(widget), at.x, at.y);
}

} // namespace tw
