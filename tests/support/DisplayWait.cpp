// Kept apart from the toolkit's windows: Xlib defines macros (None, Status,
// Bool) that clash with their headers (Xlib comes after the tests' own).
#include "support/TestSupport.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <X11/Xlib.h>
#include <unistd.h>

namespace tw::test {

// Tries to open the display until it answers, up to the hang guard; true
// once it answers.
bool WaitForDisplay()
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangGuardMs);
    for (int attempt = 1;; ++attempt) {
        if (Display* display = XOpenDisplay(nullptr)) {
            XCloseDisplay(display);
            return true;
        }
        const char* name = std::getenv("DISPLAY");
        std::fprintf(stderr, "Cannot open display '%s' (try %d)\n", name ? name : "", attempt);
        if (std::chrono::steady_clock::now() > until)
            return false;
        usleep(500 * 1000);
    }
}

} // namespace tw::test
