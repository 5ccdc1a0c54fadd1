/*
 * On the GTK build, names and roles go onto the accessibility object of the native widget that
 * stands for a window, after FocusTarget has swapped a focus-passing control for its inner window.
 * Two marks kept as data on each widget work together: one set by an explicit name makes every
 * later tooltip update leave that name alone, and the other lets the tooltip handler be connected
 * only once. Tool bar buttons are named by finding the native tool bar inside the window and
 * pairing its items with the tools by position. The readers ask the same object that the setters
 * changed.
 */
#include "platform/Accessible.h"

#include <wx/toolbar.h>
#include <wx/window.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace tw {

#ifdef __WXGTK__
namespace {

// Set on a widget whose name was given explicitly: tooltip changes leave it.
constexpr const char* kOwnName = "tidewright-accessible-own-name";
// Set once the widget follows its tooltip (the handler is connected once).
constexpr const char* kFollowsToolTip = "tidewright-accessible-follows-tooltip";

// The window that a reader announces: a control that passes the keyboard
// focus on to an inner window (the generic list to its rows) is represented
// by that inner window.
wxWindow* FocusTarget(wxWindow* window)
{
    // Only a window that itself takes keyboard focus is looked into. Its first child that also
    // takes focus wins, and top-level children such as dialogs are passed over.
    if (window->AcceptsFocusFromKeyboard())
        for (wxWindow* child : window->GetChildren())
            if (child->AcceptsFocusFromKeyboard() && !child->IsTopLevel())
                return child;
    return window;
}

GtkWidget* WidgetOf(wxWindow* window)
{
    // A null window gives a null widget, so each public call below returns early or returns an
    // empty text.
    return window ? FocusTarget(window)->GetConnectWidget() : nullptr;
}

AtkRole ToAtk(AccessibleRole role)
{
    switch (role) {
    case AccessibleRole::PushButton:
        return ATK_ROLE_PUSH_BUTTON;
    case AccessibleRole::Tree:
        return ATK_ROLE_TREE;
    case AccessibleRole::List:
        return ATK_ROLE_LIST;
    case AccessibleRole::Map:
        return ATK_ROLE_CANVAS;
    case AccessibleRole::CheckBox:
        return ATK_ROLE_CHECK_BOX;
    }
    // Any role value that the switch does not list is reported as an unknown role.
    return ATK_ROLE_UNKNOWN;
}

void NameFromToolTip(GtkWidget* widget)
{
    // This is checked on every call, including those from the tooltip signal, so an explicit name
    // given at any time survives later tooltip changes.
    if (g_object_get_data(G_OBJECT(widget), kOwnName))
        return;
    // The tooltip text is a newly allocated copy or null. Null gives an empty name.
    gchar* tip = gtk_widget_get_tooltip_text(widget);
    atk_object_set_name(gtk_widget_get_accessible(widget), tip ? tip : "");
    g_free(tip);
}

void OnToolTipChanged(GObject* widget, GParamSpec*, gpointer)
{
    NameFromToolTip(GTK_WIDGET(widget));
}

} // namespace

void SetAccessible(wxWindow* window, AccessibleRole role, const wxString& name)
{
    GtkWidget* widget = WidgetOf(window);
    if (!widget)
        return;
    // The mark is never cleared, so this widget stops following its tooltip for good.
    g_object_set_data(G_OBJECT(widget), kOwnName, GINT_TO_POINTER(1));
    AtkObject* accessible = gtk_widget_get_accessible(widget);
    atk_object_set_role(accessible, ToAtk(role));
    atk_object_set_name(accessible, name.utf8_str());
}

void SetAccessibleFromToolTip(wxWindow* window, AccessibleRole role)
{
    GtkWidget* widget = WidgetOf(window);
    if (!widget)
        return;
    atk_object_set_role(gtk_widget_get_accessible(widget), ToAtk(role));
    // The toolkit puts a window's tooltip on this very widget.
    if (!g_object_get_data(G_OBJECT(widget), kFollowsToolTip)) {
        g_object_set_data(G_OBJECT(widget), kFollowsToolTip, GINT_TO_POINTER(1));
        // The handler gets no user data: it takes the widget from the object that sent the signal.
        g_signal_connect(widget, "notify::tooltip-text", G_CALLBACK(OnToolTipChanged), nullptr);
    }
    // The signal fires only on later changes, so the current tooltip is applied now.
    NameFromToolTip(widget);
}

namespace {

// Depth-first search through containers, since the window's handle may wrap the native tool bar.
// It stops at the first match, and g_list_free frees only the list, not the children.
GtkWidget* FindToolbar(GtkWidget* widget)
{
    if (GTK_IS_TOOLBAR(widget))
        return widget;
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* c = children; c && !found; c = c->next)
            found = FindToolbar(GTK_WIDGET(c->data));
        g_list_free(children);
    }
    return found;
}

} // namespace

void NameToolsFromToolTips(wxToolBar* toolBar)
{
    GtkWidget* bar = toolBar ? FindToolbar(toolBar->GetHandle()) : nullptr;
    if (!bar)
        return;
    // The tool bar's items stand in the order of its tools, separators and
    // controls included.
    const int items = gtk_toolbar_get_n_items(GTK_TOOLBAR(bar));
    // Both counts bound the loop, so a mismatch between native items and tools never reads past
    // either one.
    for (int i = 0; i < items && i < static_cast<int>(toolBar->GetToolsCount()); ++i) {
        const wxToolBarToolBase* tool = toolBar->GetToolByPos(i);
        GtkToolItem* item = gtk_toolbar_get_nth_item(GTK_TOOLBAR(bar), i);
        // Separators, controls, non-button items and tools without short help keep whatever name
        // they had.
        if (!tool || !tool->IsButton() || !GTK_IS_TOOL_BUTTON(item) || tool->GetShortHelp().empty())
            continue;
        // The name goes on the button inside the tool item, which is the widget that takes focus.
        if (GtkWidget* button = gtk_bin_get_child(GTK_BIN(item)))
            atk_object_set_name(gtk_widget_get_accessible(button), tool->GetShortHelp().utf8_str());
    }
}

wxString AccessibleName(wxWindow* window)
{
    GtkWidget* widget = WidgetOf(window);
    if (!widget)
        return wxString();
    const char* name = atk_object_get_name(gtk_widget_get_accessible(widget));
    return name ? wxString::FromUTF8(name) : wxString();
}

wxString AccessibleRoleName(wxWindow* window)
{
    GtkWidget* widget = WidgetOf(window);
    if (!widget)
        return wxString();
    const char* name = atk_role_get_name(atk_object_get_role(gtk_widget_get_accessible(widget)));
    return name ? wxString::FromUTF8(name) : wxString();
}

#else

void SetAccessible(wxWindow*, AccessibleRole, const wxString&) {}
void SetAccessibleFromToolTip(wxWindow*, AccessibleRole) {}
void NameToolsFromToolTips(wxToolBar*) {}
wxString AccessibleName(wxWindow*) { return wxString(); }
wxString AccessibleRoleName(wxWindow*) { return wxString(); }

#endif

} // namespace tw
