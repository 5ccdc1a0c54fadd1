// A termination signal while a box of the program's log or a file chooser is
// up over the Library window: the box or chooser is ended as its close box
// ends it (a chooser as a cancel: nothing is imported, exported or
// installed) and the program ends once it is gone, without waiting out the
// 5 s that a window which does not close is given.
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

#include <unistd.h>

#include <wx/log.h>
#include <wx/weakref.h>

#include "LibraryFixtures.h"
#include "SignalCloseWatch.h"
#include "platform/Launcher.h"
#include "platform/UiHooks.h"
#include "windows/common/ErrorGate.h"

namespace library_test {
namespace {

class SignalWithABoxUp : public LibraryTest
{
protected:
    void TearDown() override
    {
        // The end of the program as OnExit makes it (this also ends the
        // signal close's own wait, which would end the process).
        app.Shutdown();
        tw::DismissMessageBoxes(false);
        tw::test::ResetUi();
        if (!main)
            window = nullptr;   // gone with the signal
        app.topWindow = nullptr;
        LibraryTest::TearDown();
    }

    int StoredBatches() const
    {
        const std::vector<wxString> count = tw::test::QueryTexts(dir / "zir_user.db", "SELECT COUNT(*) FROM batches");
        return count.empty() ? -1 : wxAtoi(count[0]);
    }

    wxWeakRef<BatchWindow> main;
};

TEST_F(SignalWithABoxUp, TheProgramEndsAtOnce)
{
    if (tw::FindExecutable("xdotool").empty())
        GTEST_SKIP() << "xdotool is not installed";
    const wxString logTitle = wxString::Format("%s Error", wxTheApp->GetAppDisplayName());
    struct Case {
        const char* name;
        wxString title;   // of the box or chooser
        std::function<void(SignalWithABoxUp&)> open;
    };
    auto menu = [](int id) {
        return [id](SignalWithABoxUp& t) {
            wxCommandEvent click(wxEVT_MENU, id);
            t.window->GetEventHandler()->ProcessEvent(click);
        };
    };
    const Case cases[] = {
        // The log shows its box once the loop is idle, as here.
        {"a box of the log", logTitle,
         [](SignalWithABoxUp&) {
             wxLogError("The update was refused.");
             wxLog::FlushActive();
         }},
        {"a box of the log with several lines", logTitle,
         [](SignalWithABoxUp&) {
             wxLogError("The update was refused.");
             wxLogWarning("Another thing went wrong.");
             wxLog::FlushActive();
         }},
        {"Batch > Import Batch", "Select Batch File", menu(ID_BATCH_IMPORT_BATCH)},
        {"Batch > Export Batch", "Export Batch File",
         [](SignalWithABoxUp& t) {
             t.ClickRow(t.window->m_batchesList, t.RowOfBatch(3));
             wxCommandEvent click(wxEVT_MENU, ID_BATCH_EXPORT_BATCH);
             t.window->GetEventHandler()->ProcessEvent(click);
         }},
        {"Batch > Install Sample Batches", "Select Sample Batch File", menu(ID_BATCH_INSTALL_SAMPLES)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetStore();
        Open();
        main = window;
        const int stored = StoredBatches();
        // The program's own log target, behind the test's record of the log.
        wxLogChain log(tw::NewLogTarget());
        app.InstallTerminationSignals();
        tw::SetFileChooserHandler({});   // the real chooser
        const std::string title(c.title.utf8_str());
        const SignalCloseWatch watch(window);
        std::atomic<bool> shown {false}, escaped {false};
        std::thread helper([&] {
            shown = tw::test::WindowShown(title);
            if (!shown)
                return;
            kill(getpid(), SIGTERM);
            // The program ends the box, then closes the main window (a box it
            // gave up on is ended by the watch). Should it do neither, the
            // box is ended here once the guard has passed.
            const auto guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(tw::test::kHangGuardMs);
            while (tw::test::WindowShown(title, 0) && !watch.Closed() && std::chrono::steady_clock::now() < guard)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!watch.Closed() && tw::test::WindowShown(title, 0))
                escaped = tw::test::EscapeOnWindow(title);
        });
        c.open(*this);
        const bool ended = WaitFor([&] { return !main || watch.GaveUp(); });
        app.Shutdown();
        helper.join();

        ASSERT_TRUE(shown) << "the box came";
        EXPECT_FALSE(escaped) << "the box stayed up and the main window was not closed";
        ASSERT_TRUE(ended) << "the main window was closed";
        ASSERT_FALSE(watch.GaveUp())
            << "the main window was closed with the box still up: a window that does not close is given 5 s";
        EXPECT_EQ(StoredBatches(), stored) << "an ended chooser is a cancel";

        window = nullptr;
        app.topWindow = nullptr;
        tw::DismissMessageBoxes(false);
        tw::test::ResetUi();
        // The box is gone from the screen before the next one is looked for.
        EXPECT_TRUE(WaitFor([&] { return !tw::test::WindowShown(title, 0); }));
    }
}

} // namespace
} // namespace library_test
