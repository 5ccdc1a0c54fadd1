#include "platform/UiHooks.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/splash.h>
#include <wx/thread.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace tw {
namespace {
std::mutex g_hookLock;
MessageBoxHandler g_messageBox;
FileChooserHandler g_fileChooser;
std::atomic<bool> g_dismiss {false};
// The boxes and file choosers now on screen, innermost last (main thread only).
std::vector<wxDialog*> g_open;

// Ends a box or chooser that is on screen as its close box does.
void Dismiss(wxDialog* dialog)
{
#ifdef __WXGTK__
    // The desktop's own box runs its own loop: it is told it was closed.
    GtkWidget* widget = static_cast<GtkWidget*>(dialog->GetHandle());
    if (widget && GTK_IS_DIALOG(widget)) {
        gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_DELETE_EVENT);
        return;
    }
#endif
    if (dialog->IsModal())
        dialog->EndModal(wxID_CANCEL);
}

// The start-up's splash stays above every other window until it times out:
// a box asked for while it is up would open under it, out of sight, with
// the program seemingly stuck. The splash has done its work once there is
// something to tell, so it goes first.
void PutSplashAway()
{
    if (!wxIsMainThread())
        return;
    for (wxWindow* window : wxTopLevelWindows) {
        auto* splash = dynamic_cast<wxSplashScreen*>(window);
        if (splash && splash->IsShown())
            splash->Hide();
    }
}

#ifdef __WXGTK__
// A message box taller or wider than the screen it comes up on would put
// its buttons and the end of its text out of reach. The desktop's own box
// is kept (caption, icon, buttons, default button, keys, answers): only its
// text moves into a scrolling pane sized so that the box, with the window
// manager's frame, fits the work area. A box that fits is left as it is.

// A box about to be shown and the work area of its screen (main thread).
struct BoxRoom {
    const wxDialog* box;
    wxRect area;
};
std::vector<BoxRoom> g_rooms;

// Space kept between a box that fills the work area and the area's edges.
constexpr int kEdgeGap = 8;
// The manager's frame round a box, when its parent's does not tell it: the
// title bar and borders of common managers, with room to spare.
constexpr int kFrameGuessWidth = 16;
constexpr int kFrameGuessHeight = 48;
// Space between the text and the scroll bar beside it.
constexpr int kTextGap = 12;
// The least room (either way) for the text of a box, however small the screen.
constexpr int kLeastPaneSize = 48;

GtkRequisition NaturalSize(GtkWidget* widget)
{
    GtkRequisition natural {0, 0};
    gtk_widget_get_preferred_size(widget, nullptr, &natural);
    return natural;
}

// The outer rectangle of the parent's frame and the size the manager's
// frame adds to a window, from the parent as the desktop has it; false
// when the parent is not on screen.
bool ParentFrame(GtkWindow* box, GdkRectangle& outer, int& frameWidth, int& frameHeight)
{
    GtkWindow* parent = gtk_window_get_transient_for(box);
    GdkWindow* window = parent ? gtk_widget_get_window(GTK_WIDGET(parent)) : nullptr;
    if (!window || !gdk_window_is_visible(window))
        return false;
    gdk_window_get_frame_extents(window, &outer);
    frameWidth = outer.width - gdk_window_get_width(window);
    frameHeight = outer.height - gdk_window_get_height(window);
    return outer.width > 0 && outer.height > 0;
}

// Page Up and Page Down scroll the text from the keyboard, wherever the
// focus is (no button of a box takes these keys).
gboolean OnBoxKey(GtkWidget*, GdkEventKey* event, gpointer pane)
{
    if (event->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK))
        return FALSE;
    GtkScrollType scroll;
    switch (event->keyval) {
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down:
        scroll = GTK_SCROLL_PAGE_FORWARD;
        break;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up:
        scroll = GTK_SCROLL_PAGE_BACKWARD;
        break;
    default:
        return FALSE;
    }
    gboolean handled = FALSE;
    g_signal_emit_by_name(pane, "scroll-child", scroll, FALSE, &handled);
    return TRUE;
}

// Fits the desktop's message box `dialog`, made but not yet on screen, into
// `area`.
void FitToWorkArea(GtkWidget* dialog, const wxRect& area)
{
    GtkWindow* window = GTK_WINDOW(dialog);
    GdkRectangle parentFrame {0, 0, 0, 0};
    int frameWidth = kFrameGuessWidth;
    int frameHeight = kFrameGuessHeight;
    const bool parentShown = ParentFrame(window, parentFrame, frameWidth, frameHeight);
    if (!parentShown || frameHeight <= 0) {
        frameWidth = kFrameGuessWidth;
        frameHeight = kFrameGuessHeight;
    }
    const int roomWidth = area.width - frameWidth - 2 * kEdgeGap;
    const int roomHeight = area.height - frameHeight - 2 * kEdgeGap;
    const GtkRequisition natural = NaturalSize(dialog);
    if (natural.width <= roomWidth && natural.height <= roomHeight)
        return;

    GtkWidget* text = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
    GtkWidget* holder = text ? gtk_widget_get_parent(text) : nullptr;
    if (!holder || !GTK_IS_BOX(holder))
        return;
    const GtkRequisition textSize = NaturalSize(text);
    guint padding = 0;
    GtkPackType pack = GTK_PACK_START;
    gtk_box_query_child_packing(GTK_BOX(holder), text, nullptr, nullptr, &padding, &pack);
    int position = 0;
    gtk_container_child_get(GTK_CONTAINER(holder), text, "position", &position, nullptr);

    // The text moves, as it is, into the pane; its labels stay labels (a
    // screen reader reads them as before).
    GtkWidget* pane = gtk_scrolled_window_new(nullptr, nullptr);
    GtkScrolledWindow* scrolled = GTK_SCROLLED_WINDOW(pane);
    // A scroll bar that shows there is more, not one that appears only
    // when the pointer moves.
    gtk_scrolled_window_set_overlay_scrolling(scrolled, FALSE);
    g_object_ref(text);
    gtk_container_remove(GTK_CONTAINER(holder), text);
    gtk_container_add(GTK_CONTAINER(pane), text);
    g_object_unref(text);
    // Clear of the scroll bar.
    gtk_widget_set_margin_end(text, gtk_widget_get_margin_end(text) + kTextGap);
    if (GtkWidget* viewport = gtk_bin_get_child(GTK_BIN(pane)))
        if (GTK_IS_VIEWPORT(viewport))
            gtk_viewport_set_shadow_type(GTK_VIEWPORT(viewport), GTK_SHADOW_NONE);
    gtk_box_pack_start(GTK_BOX(holder), pane, TRUE, TRUE, padding);
    if (pack == GTK_PACK_END)
        gtk_box_set_child_packing(GTK_BOX(holder), pane, TRUE, TRUE, padding, GTK_PACK_END);
    gtk_box_reorder_child(GTK_BOX(holder), pane, position);
    gtk_widget_show(pane);

    // The pane as large as the room leaves: as wide as the text wants
    // (width < 0) unless that is too wide, then scrolling sideways too.
    auto sizePane = [scrolled](int width, int height) {
        const bool sideways = width >= 0;
        gtk_scrolled_window_set_policy(scrolled, sideways ? GTK_POLICY_AUTOMATIC : GTK_POLICY_NEVER,
                                       GTK_POLICY_AUTOMATIC);
        gtk_scrolled_window_set_propagate_natural_width(scrolled, !sideways);
        gtk_scrolled_window_set_min_content_width(scrolled, sideways ? std::max(kLeastPaneSize, width) : -1);
        gtk_scrolled_window_set_min_content_height(scrolled, std::max(kLeastPaneSize, height));
    };
    int paneWidth = natural.width > roomWidth ? roomWidth - (natural.width - textSize.width) : -1;
    int paneHeight = std::min<int>(textSize.height, roomHeight - (natural.height - textSize.height));
    sizePane(paneWidth, paneHeight);
    // Measured again with the pane's scroll bars, and made smaller by what
    // is still over.
    GtkRequisition fitted = NaturalSize(dialog);
    if (fitted.height > roomHeight || fitted.width > roomWidth) {
        if (fitted.height > roomHeight)
            paneHeight -= fitted.height - roomHeight;
        if (fitted.width > roomWidth)
            paneWidth = (paneWidth >= 0 ? paneWidth : NaturalSize(text).width) - (fitted.width - roomWidth);
        sizePane(paneWidth, paneHeight);
        fitted = NaturalSize(dialog);
    }
    g_signal_connect(dialog, "key-press-event", G_CALLBACK(OnBoxKey), pane);

    // Over the middle of its parent, as before, but with the whole frame
    // inside the work area.
    const int outerWidth = fitted.width + frameWidth;
    const int outerHeight = fitted.height + frameHeight;
    int x = area.x + (area.width - outerWidth) / 2;
    int y = area.y + (area.height - outerHeight) / 2;
    if (parentShown) {
        x = parentFrame.x + (parentFrame.width - outerWidth) / 2;
        y = parentFrame.y + (parentFrame.height - outerHeight) / 2;
    }
    x = std::max(area.x + kEdgeGap, std::min(x, area.x + area.width - kEdgeGap - outerWidth));
    y = std::max(area.y + kEdgeGap, std::min(y, area.y + area.height - kEdgeGap - outerHeight));
    gtk_window_move(window, x, y);
}

// Realizing a window is the last step before it is shown: a message box
// in the rooms list is fitted then.
gboolean OnRealize(GSignalInvocationHint*, guint count, const GValue* values, gpointer)
{
    if (count < 1 || !G_VALUE_HOLDS_OBJECT(&values[0]))
        return TRUE;
    GObject* object = static_cast<GObject*>(g_value_get_object(&values[0]));
    if (!object || !GTK_IS_MESSAGE_DIALOG(object))
        return TRUE;
    for (const BoxRoom& room : g_rooms) {
        if (room.box->GetHandle() == static_cast<void*>(object)) {
            FitToWorkArea(GTK_WIDGET(object), room.area);
            break;
        }
    }
    return TRUE;   // stays for every later box
}

// The work area of the screen a box comes up on: its parent's, else the
// one under the pointer.
wxRect WorkAreaFor(const wxDialog& box)
{
    int index = wxNOT_FOUND;
    if (const wxWindow* parent = box.GetParent())
        index = wxDisplay::GetFromWindow(parent);
    if (index == wxNOT_FOUND)
        index = wxDisplay::GetFromPoint(wxGetMousePosition());
    return wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
}

// While it lives, the message box `dialog` is fitted to its screen as it is
// shown.
class FittedToScreen
{
public:
    explicit FittedToScreen(wxDialog& dialog) : m_box(dynamic_cast<wxMessageDialog*>(&dialog))
    {
        if (!m_box)
            return;
        static const gulong hook = [] {
            // The class holds the signal; it stays loaded for the run.
            g_type_class_ref(GTK_TYPE_WIDGET);
            return g_signal_add_emission_hook(g_signal_lookup("realize", GTK_TYPE_WIDGET), 0, OnRealize, nullptr,
                                              nullptr);
        }();
        (void)hook;
        g_rooms.push_back({m_box, WorkAreaFor(*m_box)});
    }
    ~FittedToScreen()
    {
        if (!m_box)
            return;
        g_rooms.erase(std::find_if(g_rooms.begin(), g_rooms.end(),
                                   [this](const BoxRoom& room) { return room.box == m_box; }));
    }
    FittedToScreen(const FittedToScreen&) = delete;
    FittedToScreen& operator=(const FittedToScreen&) = delete;

private:
    const wxDialog* m_box;
};
#else
// Elsewhere the toolkit's own box keeps to the screen.
class FittedToScreen
{
public:
    explicit FittedToScreen(wxDialog&) {}
};
#endif

// Shows the box and gives its answer as wxMessageBox gives it.
int ShowBox(wxMessageDialog& dialog)
{
    switch (ShowClosable(dialog)) {
    case wxID_OK:
        return wxOK;
    case wxID_YES:
        return wxYES;
    case wxID_NO:
        return wxNO;
    case wxID_HELP:
        return wxHELP;
    default:
        return wxCANCEL;
    }
}
} // namespace

int ShowClosable(wxDialog& dialog)
{
    if (g_dismiss)
        return wxID_CANCEL;
    PutSplashAway();
    g_open.push_back(&dialog);
    const FittedToScreen fitted(dialog);
    const int shown = dialog.ShowModal();
    g_open.erase(std::find(g_open.begin(), g_open.end(), &dialog));
    return shown;
}

bool MessageBoxesDismissed()
{
    return g_dismiss;
}

bool BoxesUp()
{
    return !g_open.empty();
}

int MessageBox(const wxString& message, const wxString& caption, long style, wxWindow* parent)
{
    MessageBoxRequest request;
    request.message = message;
    request.caption = caption;
    request.style = style;
    request.parent = parent;
    return MessageBox(request);
}

int MessageBox(const MessageBoxRequest& request)
{
    MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_hookLock);
        handler = g_messageBox;
    }
    if (g_dismiss)
        return wxCANCEL;
    PutSplashAway();
    if (handler)
        return handler(request);
    if (request.yesLabel.empty() && request.noLabel.empty() && request.cancelLabel.empty()) {
        // As wxMessageBox shows it: a question's icon for a question, else
        // an information icon, unless the style names one.
        long style = request.style;
        if (!(style & wxICON_NONE) && !(style & wxICON_MASK))
            style |= (style & wxYES) ? wxICON_QUESTION : wxICON_INFORMATION;
        wxMessageDialog dialog(request.parent, request.message, request.caption, style);
        return ShowBox(dialog);
    }

    // Own button texts need the dialog itself; its answer is given as
    // wxMessageBox gives it.
    wxMessageDialog dialog(request.parent, request.message, request.caption, request.style | wxCENTRE);
    using Label = wxMessageDialog::ButtonLabel;
    const Label yes = request.yesLabel.empty() ? Label(wxID_YES) : Label(request.yesLabel);
    const Label no = request.noLabel.empty() ? Label(wxID_NO) : Label(request.noLabel);
    const Label cancel = request.cancelLabel.empty() ? Label(wxID_CANCEL) : Label(request.cancelLabel);
    if (request.style & wxCANCEL)
        dialog.SetYesNoCancelLabels(yes, no, cancel);
    else
        dialog.SetYesNoLabels(yes, no);
    return ShowBox(dialog);
}

void DismissMessageBoxes(bool dismiss)
{
    g_dismiss = dismiss;
    if (!dismiss)
        return;
    // Innermost first: an outer box's loop ends once the inner one's has.
    const std::vector<wxDialog*> open(g_open.rbegin(), g_open.rend());
    for (wxDialog* dialog : open)
        Dismiss(dialog);
}

wxString ChooseFile(const FileChooserRequest& request)
{
    FileChooserHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_hookLock);
        handler = g_fileChooser;
    }
    // The program is closing: a chooser is cancelled, as its close box would.
    if (g_dismiss)
        return wxString();
    if (handler)
        return handler(request);
    if (request.folder) {
        wxDirDialog dialog(request.parent, request.message.empty() ? wxString(wxDirSelectorPromptStr) : request.message,
                           request.defaultDir, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
        return ShowClosable(dialog) == wxID_OK ? dialog.GetPath() : wxString();
    }
    wxFileDialog dialog(request.parent, request.message, request.defaultDir, request.defaultFile,
                        request.wildcard, request.style);
    if (ShowClosable(dialog) != wxID_OK)
        return wxString();
    if (request.style & wxFD_MULTIPLE) {
        wxArrayString paths;
        dialog.GetPaths(paths);
        wxString joined;
        for (size_t i = 0; i < paths.size(); ++i) {
            if (i)
                joined += wxS("\n");
            joined += paths[i];
        }
        return joined;
    }
    return dialog.GetPath();
}

void SetMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard<std::mutex> lock(g_hookLock);
    g_messageBox = std::move(handler);
}

void SetFileChooserHandler(FileChooserHandler handler)
{
    std::lock_guard<std::mutex> lock(g_hookLock);
    g_fileChooser = std::move(handler);
}

} // namespace tw
