// A termination signal while a box of the program's log or a file chooser is
// up over the Library window: the box or chooser is ended as its close box
// ends it (a chooser as a cancel: nothing is imported, exported or
// installed) and the program ends once it is gone, without waiting out the
// 5 s that a window which does not close is given.
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <thread>

#include <unistd.h>

#include <wx/log.h>
#include <wx/weakref.h>

#include "LibraryFixtures.h"
#include "SignalCloseWatch.h"
#include "platform/Launcher.h"
#include "platform/UiHooks.h"
#include "support/ChooserSteps.h"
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

// A signal that comes while a chooser is being opened, at any step of it, is
// not lost: the chooser is ended as a cancel (or never shown) and the
// program ends, as it does for a signal that comes once the chooser is up.
// The signal is sent from the loop itself at each step the toolkit takes as
// it makes, realizes, maps and draws the chooser, and from another thread at
// moments spread over the whole opening, from the menu command on. Nothing
// but the outcome is judged: the moments only spread the signals.
TEST_F(SignalWithABoxUp, ASignalAtAnyMomentOfAChoosersOpeningIsNotLost)
{
    if (tw::FindExecutable("xdotool").empty())
        GTEST_SKIP() << "xdotool is not installed";
    const std::string title = "Export Batch File";
    // Opens Batch > Export Batch with a signal sent by `send` (armed just
    // before the command, on the main thread) and tells what came of it.
    auto run = [&](const std::string& what, const std::function<void()>& arm, const std::function<bool()>& sent) {
        SCOPED_TRACE(what);
        ResetStore();
        Open();
        main = window;
        wxLogChain log(tw::NewLogTarget());
        app.InstallTerminationSignals();
        tw::SetFileChooserHandler({});   // the real chooser
        const SignalCloseWatch watch(window);
        std::atomic<bool> done {false}, escaped {false};
        // Should the signal be lost, the chooser stays up with nothing to end
        // it: it is ended here once the guard has passed.
        std::thread guard([&] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(tw::test::kHangGuardMs);
            while (!done && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!done && !watch.Closed() && tw::test::WindowShown(title, 0))
                escaped = tw::test::EscapeOnWindow(title);
        });
        ClickRow(window->m_batchesList, RowOfBatch(3));
        arm();
        wxCommandEvent click(wxEVT_MENU, ID_BATCH_EXPORT_BATCH);
        window->GetEventHandler()->ProcessEvent(click);
        const bool ended = WaitFor([&] { return !main || watch.GaveUp(); });
        done = true;
        guard.join();
        app.Shutdown();

        EXPECT_TRUE(sent()) << "the signal was sent";
        EXPECT_FALSE(escaped) << "the signal was lost: the chooser stayed up and the main window was not closed";
        EXPECT_TRUE(ended) << "the main window was closed";
        EXPECT_FALSE(watch.GaveUp()) << "the main window was closed with the chooser still up";

        window = nullptr;
        app.topWindow = nullptr;
        tw::DismissMessageBoxes(false);
        tw::test::ResetUi();
        EXPECT_TRUE(WaitFor([&] { return !tw::test::WindowShown(title, 0); }));
    };

    // From the loop: at the n-th time the toolkit takes a step on a widget
    // of the chooser as it makes it, realizes it and maps it.
    const struct {
        const char* step;
        int nth;
    } steps[] = {
        {"realize", 1},       {"realize", 8},        {"show", 1},      {"map", 1},
        {"map", 8},           {"size-allocate", 1},  {"size-allocate", 30}, {"map-event", 1},
    };
    for (const auto& step : steps) {
        tw::test::AtChooserStep at(step.step, step.nth, [] { kill(getpid(), SIGTERM); });
        ASSERT_TRUE(at.Known()) << step.step;
        run(std::string(step.step) + " #" + std::to_string(step.nth), [&] { at.Arm(); }, [&] { return at.Done(); });
    }

    // From another thread: moments spread from the command to the chooser on
    // screen, as long as the opening takes here (measured, never judged).
    std::chrono::steady_clock::duration opening {};
    {
        std::atomic<bool> sent {false};
        std::thread sender;
        run("once it is on screen",
            [&] {
                const auto began = std::chrono::steady_clock::now();
                sender = std::thread([&, began] {
                    if (!tw::test::WindowShown(title))
                        return;
                    opening = std::chrono::steady_clock::now() - began;
                    sent = true;
                    kill(getpid(), SIGTERM);
                });
            },
            [&] {
                sender.join();
                return sent.load();
            });
    }
    constexpr int kMoments = 12;
    for (int i = 0; i < kMoments; ++i) {
        const auto delay = opening * i / kMoments;
        std::thread sender;
        run("after " + std::to_string(i) + "/" + std::to_string(kMoments) + " of the opening",
            [&] {
                sender = std::thread([delay] {
                    std::this_thread::sleep_for(delay);
                    kill(getpid(), SIGTERM);
                });
            },
            [&] {
                sender.join();
                return true;
            });
    }
}

} // namespace
} // namespace library_test
