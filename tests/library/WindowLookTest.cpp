// The tests' look at the real windows on the display (tw::test::WindowShown),
// which the tests of boxes and choosers ended by a signal or a key judge by:
// a window that stays up is seen at every look, while other windows are
// made and destroyed on the same display, as the program's own windows come
// and go while a test looks.
#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

#include "platform/Launcher.h"
#include "support/TestSupport.h"

namespace {

TEST(WindowsOnTheDisplay, AWindowThatStaysIsSeenAtEveryLookWhileOthersGo)
{
    if (tw::FindExecutable("xdotool").empty())
        GTEST_SKIP() << "xdotool is not installed";
    const std::string title = "A window that stays";
    auto* stays = new wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(title));
    stays->Show();
    ASSERT_TRUE(tw::test::WaitFor([&] { return tw::test::WindowShown(title, 0); })) << "the window came";

    constexpr int kLooks = 150;
    std::atomic<bool> looking {true};
    std::atomic<int> missed {0};
    std::thread looker([&] {
        for (int i = 0; i < kLooks; ++i)
            if (!tw::test::WindowShown(title, 0))
                ++missed;
        looking = false;
    });
    // Meanwhile other windows are made, shown and destroyed, a few at a
    // time, until the looks are over.
    int gone = 0;
    while (looking) {
        wxFrame* others[8];
        for (wxFrame*& other : others) {
            other = new wxFrame(nullptr, wxID_ANY, wxS("Another window"), wxDefaultPosition, wxSize(40, 40));
            other->Show();
        }
        wxTheApp->Yield(true);
        for (wxFrame* other : others)
            delete other;
        wxTheApp->Yield(true);
        gone += 8;
    }
    looker.join();
    delete stays;

    EXPECT_GT(gone, 0) << "other windows came and went";
    EXPECT_EQ(missed.load(), 0) << "of " << kLooks << " looks at a window that stayed up all along, with " << gone
                                << " other windows destroyed meanwhile";
}

} // namespace
