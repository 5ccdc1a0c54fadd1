// What the main window found when a termination signal's close came to it.
// The program closes the main window only once every other window and box
// is gone, or when it has given up waiting for them (after the seconds a
// window that does not close is given). A main window closed with a box or
// another window still up is such a give-up: a test tells it by that, not
// by how long the end took. The watch then keeps the test alive: the close
// is refused (the window a box runs on is not destroyed under the box), the
// boxes are ended, and the program's last resort, which would end the whole
// process, is called off (its end as OnExit makes it).
#pragma once

#include <algorithm>
#include <atomic>

#include <wx/toplevel.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "app/tidewrightapp.h"
#include "platform/UiHooks.h"
#include "windows/transfer/filexfer.h"

namespace library_test {

class SignalCloseWatch
{
public:
    // Watches the close of `main` (the program's main window).
    explicit SignalCloseWatch(wxWindow* main) : m_main(main)
    {
        main->Bind(wxEVT_CLOSE_WINDOW, &SignalCloseWatch::OnClose, this);
    }
    ~SignalCloseWatch()
    {
        if (m_main)
            m_main->Unbind(wxEVT_CLOSE_WINDOW, &SignalCloseWatch::OnClose, this);
    }
    SignalCloseWatch(const SignalCloseWatch&) = delete;
    SignalCloseWatch& operator=(const SignalCloseWatch&) = delete;

    // Whether the main window has been asked to close (any thread).
    bool Closed() const { return m_closed; }
    // Whether a box or another window was still up then (any thread).
    bool GaveUp() const { return m_gaveUp; }

private:
    void OnClose(wxCloseEvent& event)
    {
        if (!m_closed) {
            const bool windowUp =
                std::any_of(wxTopLevelWindows.begin(), wxTopLevelWindows.end(), [this](wxWindow* w) {
                    return w != m_main && !w->IsBeingDeleted() && (w->IsShown() || dynamic_cast<FileXfer*>(w));
                });
            m_gaveUp = windowUp || tw::BoxesUp();
            m_closed = true;
            if (m_gaveUp && event.CanVeto()) {
                event.Veto();
                tw::DismissMessageBoxes(true);
                wxGetApp().Shutdown();
                return;
            }
        }
        event.Skip();
    }

    wxWeakRef<wxWindow> m_main;
    std::atomic<bool> m_closed {false};
    std::atomic<bool> m_gaveUp {false};
};

} // namespace library_test
