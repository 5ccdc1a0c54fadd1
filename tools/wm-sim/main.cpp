// A small window manager for tests: it manages the top-level windows of the
// X display named by DISPLAY as a framing window manager does, without
// drawing frames. Each managed window is told its frame's extents
// (_NET_FRAME_EXTENTS: 1 pixel left, right and below, a 24-pixel title bar
// above), also on request before it is shown (_NET_REQUEST_FRAME_EXTENTS). A
// window shown for the first time is placed by the manager, its frame at the
// top left corner of the screen, whatever position the program asked for;
// once shown, its moves and resizes are carried out, the position asked for
// being that of its frame. A window that is hidden loses its frame: its
// extents become 0.
//
// Prints "ready" once it manages the display, and ends when its input
// closes or on SIGTERM. Ends with status 1 when another window manager runs.
#include <cstdio>
#include <cstring>
#include <set>

#include <poll.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr long kLeft = 1, kRight = 1, kTop = 24, kBottom = 1;

bool g_otherManager = false;

int OnStartError(Display*, XErrorEvent* e)
{
    if (e->error_code == BadAccess)
        g_otherManager = true;
    return 0;
}

// Windows come and go while we talk about them: errors are ignored.
int OnError(Display*, XErrorEvent*) { return 0; }

void SetExtents(Display* d, Window w, bool framed)
{
    static const Atom extents = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
    const long values[4] = {framed ? kLeft : 0, framed ? kRight : 0, framed ? kTop : 0, framed ? kBottom : 0};
    XChangeProperty(d, w, extents, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(values),
                    4);
}

} // namespace

int main()
{
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "wm-sim: cannot open the display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(d);
    XSetErrorHandler(OnStartError);
    XSelectInput(d, root, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(d, False);
    if (g_otherManager) {
        std::fprintf(stderr, "wm-sim: another window manager runs\n");
        return 1;
    }
    XSetErrorHandler(OnError);

    // What the toolkits look for to know that a manager runs and what it
    // supports.
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    const Atom supported = XInternAtom(d, "_NET_SUPPORTED", False);
    const Atom name = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const Atom extents = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
    const Atom request = XInternAtom(d, "_NET_REQUEST_FRAME_EXTENTS", False);
    const Window own = XCreateSimpleWindow(d, root, -10, -10, 1, 1, 0, 0, 0);
    XChangeProperty(d, root, check, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&own), 1);
    XChangeProperty(d, own, check, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&own), 1);
    XChangeProperty(d, own, name, utf8, 8, PropModeReplace, reinterpret_cast<const unsigned char*>("wm-sim"), 6);
    const Atom list[] = {check, supported, name, extents, request};
    XChangeProperty(d, root, supported, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(list),
                    5);
    XSync(d, False);
    std::printf("ready\n");
    std::fflush(stdout);

    std::set<Window> shown;   // managed windows that are mapped now
    pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (;;) {
        if (XPending(d) == 0) {
            if (::poll(fds, 2, -1) < 0)
                continue;
            if (fds[1].revents & (POLLIN | POLLHUP)) {
                char c;
                if (::read(STDIN_FILENO, &c, 1) <= 0)
                    break;
            }
            if (XPending(d) == 0)
                continue;
        }
        XEvent e;
        XNextEvent(d, &e);
        switch (e.type) {
        case MapRequest: {
            const Window w = e.xmaprequest.window;
            SetExtents(d, w, true);
            XMoveWindow(d, w, kLeft, kTop);
            XMapWindow(d, w);
            shown.insert(w);
            break;
        }
        case ConfigureRequest: {
            const XConfigureRequestEvent& r = e.xconfigurerequest;
            XWindowChanges changes {};
            unsigned long mask = r.value_mask & (CWWidth | CWHeight | CWBorderWidth | CWSibling | CWStackMode);
            changes.width = r.width;
            changes.height = r.height;
            changes.border_width = r.border_width;
            changes.sibling = r.above;
            changes.stack_mode = r.detail;
            if (shown.count(r.window)) {
                // The position asked for is the frame's.
                changes.x = r.x + kLeft;
                changes.y = r.y + kTop;
                mask |= r.value_mask & (CWX | CWY);
            }
            XConfigureWindow(d, r.window, static_cast<unsigned>(mask), &changes);
            break;
        }
        case UnmapNotify:
            if (shown.erase(e.xunmap.window))
                SetExtents(d, e.xunmap.window, false);
            break;
        case DestroyNotify:
            shown.erase(e.xdestroywindow.window);
            break;
        case ClientMessage:
            if (e.xclient.message_type == request)
                SetExtents(d, e.xclient.window, true);
            break;
        default:
            break;
        }
        XFlush(d);
    }
    XCloseDisplay(d);
    return 0;
}
