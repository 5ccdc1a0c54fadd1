/*
 * Finds the visible GtkAboutDialog among GTK's toplevel windows, then reports what it shows, saves
 * it as a PNG or closes it. Each public function looks the box up again through ShownAboutBox, so
 * no state is kept between calls.
 */
#include "support/AboutBox.h"

#include <gtk/gtk.h>

namespace tw::test {

namespace {

// The first shown About box among the desktop's windows; null when none.
GtkAboutDialog* ShownAboutBox()
{
    GtkAboutDialog* found = nullptr;
    // The returned list is newly allocated but does not hold references to the windows, so only
    // the list itself is freed below.
    GList* windows = gtk_window_list_toplevels();
    // The loop stops at the first visible match, so a second visible About box is left for a later
    // call.
    for (GList* w = windows; w && !found; w = w->next) {
        if (GTK_IS_ABOUT_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
            found = GTK_ABOUT_DIALOG(w->data);
    }
    g_list_free(windows);
    return found;
}

} // namespace

AboutBoxSeen SeenAboutBox()
{
    AboutBoxSeen seen;
    GtkAboutDialog* box = ShownAboutBox();
    if (!box)
        return seen;
    seen.shown = true;
    if (const char* name = gtk_about_dialog_get_program_name(box))
        seen.name = name;
    if (GdkPixbuf* logo = gtk_about_dialog_get_logo(box)) {
        seen.logoWidth = gdk_pixbuf_get_width(logo);
        seen.logoHeight = gdk_pixbuf_get_height(logo);
    }
    return seen;
}

bool ScreenshotAboutBox(const wxString& path)
{
    GtkAboutDialog* box = ShownAboutBox();
    // A dialog that has not been realized has no GdkWindow, so it counts as nothing to capture.
    GdkWindow* window = box ? gtk_widget_get_window(GTK_WIDGET(box)) : nullptr;
    if (!window)
        return false;
    GdkPixbuf* picture = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                                    gdk_window_get_height(window));
    if (!picture)
        return false;
    const bool saved = gdk_pixbuf_save(picture, path.fn_str(), "png", nullptr, nullptr);
    g_object_unref(picture);
    return saved;
}

void CloseAboutBoxes()
{
    // Each round closes one box. The ten-round cap ends the loop even if a box stays visible after
    // it is hidden.
    for (int tries = 0; tries < 10; ++tries) {
        GtkAboutDialog* box = ShownAboutBox();
        if (!box)
            return;
        // The extra reference keeps the box alive if a response handler destroys it, so the
        // visibility check below never reads a freed widget.
        g_object_ref(box);
        gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_CLOSE);
        if (gtk_widget_get_visible(GTK_WIDGET(box)))
            gtk_widget_hide(GTK_WIDGET(box));   // no one answered the response
        g_object_unref(box);
    }
}

} // namespace tw::test
