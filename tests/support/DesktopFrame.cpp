/*
 * Reads where top-level windows are straight from the X server over a separate Xlib connection. It
 * also sends window-manager requests and external xdotool and ImageMagick commands, as a desktop
 * or user would. FrameOnDesktop combines the client window's attributes and root position with
 * _NET_FRAME_EXTENTS to get the outer frame. SettledFrameOnDesktop alternates idle runs of the
 * toolkit's loop with round trips to the window manager until that frame stays the same. A single
 * Display opened on first use is shared by every function here.
 */
#include "support/DesktopFrame.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <vector>

#include <poll.h>

#include <wx/window.h>

#include "support/TestSupport.h"

// After the toolkit's headers: Xlib's macros (None, Status, Bool) clash
// with them.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tw::test {

namespace {

// Our own connection: what the server says, not what the toolkit caches.
Display* Server()
{
    // Opened once from DISPLAY on the first call; null when that fails.
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

unsigned long WindowId(const wxWindow* window)
{
    GtkWidget* widget = window ? static_cast<GtkWidget*>(window->GetHandle()) : nullptr;
    GdkWindow* gdk = widget ? gtk_widget_get_window(widget) : nullptr;
    // Zero when the widget is unrealized or its window is not an X11 one.
    if (!gdk || !GDK_IS_X11_WINDOW(gdk))
        return 0;
    return gdk_x11_window_get_xid(gdk);
}

// The 32-bit cardinals of property `name` on `window`.
std::vector<long> Cardinals(Display* d, Window window, const char* name)
{
    std::vector<long> values;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Asks for up to 1024 items of type CARDINAL. Xlib returns format-32 data as an array of long,
    // which is why the items are read as long.
    if (XGetWindowProperty(d, window, XInternAtom(d, name, False), 0, 1024, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 32) {
        const long* items = reinterpret_cast<const long*>(data);
        values.assign(items, items + count);
    }
    if (data)
        XFree(data);
    return values;
}

// Windows come and go while the test reads them.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// A round trip through the window manager: asks it for the frame extents of
// a window of our own and waits until it has answered, so that every request
// the program made of it before (moves, resizes, maps) has been handled.
// False when the manager has not answered within the guard.
bool WindowManagerRoundTrip(int guardMs)
{
    Display* d = Server();
    // Created once and never mapped; PropertyChangeMask reports when the manager writes the
    // extents.
    static Window probe = 0;
    const Window root = DefaultRootWindow(d);
    const Atom extents = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
    if (!probe) {
        probe = XCreateSimpleWindow(d, root, 0, 0, 10, 10, 0, 0, 0);
        XSelectInput(d, probe, PropertyChangeMask);
    }
    // Deleting first makes the next PropertyNewValue the manager's fresh answer rather than a
    // stale value.
    XDeleteProperty(d, probe, extents);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = probe;
    request.xclient.message_type = XInternAtom(d, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(d);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
    for (;;) {
        // Drains the queue; every other event on this connection is discarded.
        while (XPending(d)) {
            XEvent event;
            XNextEvent(d, &event);
            if (event.type == PropertyNotify && event.xproperty.window == probe &&
                event.xproperty.atom == extents && event.xproperty.state == PropertyNewValue)
                return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd fd{ConnectionNumber(d), POLLIN, 0};
        // Sleeps until the connection has data or the time runs out, then loops to check again.
        poll(&fd, 1, static_cast<int>(left));
    }
}

} // namespace

std::string WindowManagerName()
{
    const char* name = std::getenv("TIDEWRIGHT_WINDOW_MANAGER");
    return name ? name : "";
}

std::string NoWindowManager()
{
    // Empty whenever TIDEWRIGHT_WINDOW_MANAGER is set and non-empty.
    if (!WindowManagerName().empty())
        return std::string();
    const char* why = std::getenv("TIDEWRIGHT_NO_WINDOW_MANAGER");
    return std::string("no window manager runs on the test display: ") +
           (why ? why : "the program does not run under run-with-window-manager");
}

bool UnderCi()
{
    const char* ci = std::getenv("CI");
    // Only the exact value "true" counts.
    return ci && std::string(ci) == "true";
}

DesktopFrame FrameOnDesktop(const wxWindow* window)
{
    DesktopFrame frame;
    Display* d = Server();
    const Window id = WindowId(window);
    if (!d || !id)
        return frame;
    XErrorHandler old = XSetErrorHandler(IgnoreErrors);
    // The XSync calls on both sides make this read's errors reach IgnoreErrors before the old
    // handler comes back.
    XSync(d, False);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(d, id, &attributes)) {
        frame.viewable = attributes.map_state == IsViewable;
        frame.clientWidth = attributes.width;
        frame.clientHeight = attributes.height;
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(d, id, DefaultRootWindow(d), 0, 0, &rootX, &rootY, &child);
        const std::vector<long> extents = Cardinals(d, id, "_NET_FRAME_EXTENTS");
        // Only a full set of four values (left, right, top, bottom) counts as framed; otherwise
        // the extents stay 0 and the frame is the client window.
        if (extents.size() == 4) {
            frame.framed = true;
            frame.left = static_cast<int>(extents[0]);
            frame.right = static_cast<int>(extents[1]);
            frame.top = static_cast<int>(extents[2]);
            frame.bottom = static_cast<int>(extents[3]);
        }
        // For example, a client at 102,80 of size 400x300 with extents 2, 2, 30, 2 gives a frame
        // at 100,50 of size 404x332.
        frame.x = rootX - frame.left;
        frame.y = rootY - frame.top;
        frame.width = attributes.width + frame.left + frame.right;
        frame.height = attributes.height + frame.top + frame.bottom;
    }
    XSync(d, False);
    XSetErrorHandler(old);
    return frame;
}

std::string Describe(const DesktopFrame& frame)
{
    std::ostringstream text;
    text << frame.x << "," << frame.y << " " << frame.width << "x" << frame.height;
    if (!frame.viewable)
        text << " (not viewable)";
    return text.str();
}

ScreenArea DesktopWorkArea()
{
    ScreenArea area;
    Display* d = Server();
    if (!d)
        return area;
    const Window root = DefaultRootWindow(d);
    area.width = DisplayWidth(d, DefaultScreen(d));
    area.height = DisplayHeight(d, DefaultScreen(d));
    const std::vector<long> desktop = Cardinals(d, root, "_NET_CURRENT_DESKTOP");
    const std::vector<long> work = Cardinals(d, root, "_NET_WORKAREA");
    // _NET_WORKAREA holds four values per desktop, so desktop 1 uses items 4 to 7. When the list
    // is short, the whole screen stays.
    const size_t at = 4 * (desktop.empty() ? 0 : static_cast<size_t>(desktop[0]));
    if (work.size() >= at + 4) {
        area.x = static_cast<int>(work[at]);
        area.y = static_cast<int>(work[at + 1]);
        area.width = static_cast<int>(work[at + 2]);
        area.height = static_cast<int>(work[at + 3]);
    }
    return area;
}

DesktopFrame SettledFrameOnDesktop(const wxWindow* window, int guardMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
    DesktopFrame last;
    int same = 0;
    // Milliseconds left, never negative, so each wait gets only the remaining budget.
    const auto left = [&until] {
        return static_cast<int>(std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count()));
    };
    while (std::chrono::steady_clock::now() < until) {
        // A round counts only when the program went idle and the manager
        // answered: what they did is then on the server.
        bool settled = RunLoopUntilIdle(left());
        GdkDisplay* display = gdk_display_get_default();
        if (display)
            gdk_display_sync(display);
        settled = WindowManagerRoundTrip(left()) && settled;
        // What the manager did in answer reaches the program now.
        settled = RunLoopUntilIdle(left()) && settled;
        const DesktopFrame now = FrameOnDesktop(window);
        // An unsettled round, an unviewable or unframed window, or a changed frame restarts the
        // count; the first framed result always differs from the default `last`.
        if (!settled || !now.viewable || !now.framed || now != last) {
            last = now;
            same = 0;
            continue;
        }
        // Unchanged over three rounds in which the program went idle.
        if (++same >= 2)
            return now;
    }
    // On timeout, returns the last frame seen, marked not viewable.
    DesktopFrame none = last;
    none.viewable = false;
    return none;
}

void AskDesktopToClose(const wxWindow* window)
{
    Display* d = Server();
    const Window id = WindowId(window);
    if (!d || !id)
        return;
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = id;
    request.xclient.message_type = XInternAtom(d, "_NET_CLOSE_WINDOW", False);
    request.xclient.format = 32;
    request.xclient.data.l[0] = CurrentTime;
    request.xclient.data.l[1] = 2;   // asked for by a pager or the like: the user
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(d);
}

void AskDesktopToResize(const wxWindow* window, int width, int height)
{
    Display* d = Server();
    const Window id = WindowId(window);
    if (!d || !id)
        return;
    const DesktopFrame frame = FrameOnDesktop(window);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = id;
    request.xclient.message_type = XInternAtom(d, "_NET_MOVERESIZE_WINDOW", False);
    request.xclient.format = 32;
    // North west gravity, width and height given, asked for by the user
    // (through a pager or the like); the size is the client window's.
    request.xclient.data.l[0] = NorthWestGravity | (1L << 10) | (1L << 11) | (2L << 12);
    // The message carries the client's size: an outer 500x400 with extents 2, 2, 30, 2 becomes
    // 496x368.
    request.xclient.data.l[3] = width - frame.left - frame.right;
    request.xclient.data.l[4] = height - frame.top - frame.bottom;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(d);
}

bool PointerClick(int x, int y)
{
    std::ostringstream command;
    // --sync waits until the pointer has arrived before clicking.
    command << "xdotool mousemove --sync " << x << " " << y << " click 1 >/dev/null 2>&1";
    return std::system(command.str().c_str()) == 0;
}

bool PointerDrag(int fromX, int fromY, int toX, int toY)
{
    std::ostringstream command;
    command << "xdotool mousemove --sync " << fromX << " " << fromY << " mousedown 1";
    // Four equal steps using integer division: from 0 to 10 the pointer stops at 2, 5, 7 and 10.
    for (int step = 1; step <= 4; ++step)
        command << " mousemove --sync " << fromX + (toX - fromX) * step / 4 << " " << fromY + (toY - fromY) * step / 4;
    command << " mouseup 1 >/dev/null 2>&1";
    return std::system(command.str().c_str()) == 0;
}

bool ScreenshotOfScreen(const std::string& path)
{
    // The path is single-quoted for the shell; only a zero exit status counts as success.
    const std::string command = "import -window root '" + path + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

} // namespace tw::test
