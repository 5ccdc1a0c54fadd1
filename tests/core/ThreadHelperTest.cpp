/*
 * Tests CSimpleThreadHelper through ScriptedJob, whose worker body is a lambda each test supplies.
 * The tests check coalesced status lines, questions asked from the worker and answered on the main
 * thread through the event sink, behaviour without a sink, stop requests, refused second runs, and
 * sinks or jobs destroyed while a question waits. The fixture supplies a frame as sink and,
 * through SettingsFixture, AnswerBox, Ui, WaitFor and Pump, which stand in for the message box and
 * drive the event loop. A job counts as finished only when its end event has been handled on the
 * main thread. A last test has threads write the settings file at once.
 */
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include <wx/frame.h>
#include <wx/msgdlg.h>

#include "SettingsFixture.h"
#include "core/DownloadPreferences.h"
#include "core/ThreadHelper.h"

using namespace tw::test;

namespace {

// A job whose body is given by the test; it records its status lines and
// announces its end like the real jobs do.
class ScriptedJob : public CSimpleThreadHelper, public wxEvtHandler
{
public:
    using Body = std::function<int(ScriptedJob&)>;

    // Binds the end event to this object itself, so ended turns true when the queued event is
    // processed, not when the body returns.
    explicit ScriptedJob(Body body)
        : m_body(std::move(body))
    {
        Bind(wxEVT_THREAD, [this](wxThreadEvent& e) { result = e.GetInt(); ended = true; },
             kUpdatesExitEventId);
    }
    // Stops and joins the worker first, so it never runs after the members it uses are destroyed.
    ~ScriptedJob() override { StopAndWait(); }

    void* Entry() override
    {
        // An optional gate holds the new thread before JobStarted, letting a test act while the
        // thread exists but the job has not begun.
        if (gate.valid())
            gate.wait();
        JobStarted();
        const int r = m_body(*this);
        JobEnded();
        auto* e = new wxThreadEvent(wxEVT_THREAD, kUpdatesExitEventId);
        e->SetInt(r);
        // wxQueueEvent takes ownership of the heap-allocated event; the body's return value
        // travels in its int.
        wxQueueEvent(this, e);
        return nullptr;
    }

    // Collects status text instead of showing it.
    void OutputStatusMessage(const wxString& text) override { lines.push_back(text); }

    std::shared_future<void> gate;      // when set, the job waits for it before it starts
    std::vector<wxString> lines;
    // Atomic because the test thread polls it in Finish and resets it before a rerun.
    std::atomic<bool> ended{false};
    int result = -1;

private:
    Body m_body;
};

class ThreadHelperTest : public SettingsFixture
{
protected:
    ThreadHelperTest()
    {
        // A top-level frame that is never shown; it only receives the worker's questions and
        // status events.
        m_sink = new wxFrame(nullptr, wxID_ANY, "sink");
    }
    ~ThreadHelperTest() override
    {
        // A test that deletes the sink itself leaves this null. Destroy is deferred, so the pump
        // lets it complete.
        if (m_sink)
            m_sink->Destroy();
        Pump(10);
    }

    // Returns false when WaitFor gives up before the end event is handled.
    bool Finish(ScriptedJob& job) { return WaitFor([&] { return job.ended.load(); }); }

    wxFrame* m_sink = nullptr;
};

} // namespace

TEST_F(ThreadHelperTest, StatusLinesCoalesce)
{
    // The job never runs: status calls work from the main thread too.
    ScriptedJob job([](ScriptedJob&) { return 0; });
    job.SetEventSink(m_sink);
    job.StatusMessage("one");
    job.StatusMessage("two");
    job.StatusMessage("three");
    // Three lines sent before the loop turns arrive as one, the last.
    Pump(50);
    ASSERT_EQ(job.lines.size(), 1u);
    EXPECT_EQ(job.lines[0], "three");
}

TEST_F(ThreadHelperTest, QuestionsRoundTripToTheMainThread)
{
    const struct {
        const char* text;
        const char* caption;
        int style;
        int answer;
    } cases[] = {
        {"Replace the file?", "Confirm", wxYES_NO, wxYES},
        {"Replace the file?", "Confirm", wxYES_NO | wxCANCEL, wxCANCEL},
        {"", "Notice", wxOK, wxOK},   // an empty text is still a question
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        ResetUi();
        AnswerBox(c.answer);
        ScriptedJob job([&](ScriptedJob& self) {
            self.StatusMessage("asking");
            return self.TrMessageBox(c.text, c.caption, c.style);
        });
        job.SetEventSink(m_sink);
        ASSERT_TRUE(job.RunThread("Updates"));
        ASSERT_TRUE(Finish(job));
        EXPECT_EQ(job.result, c.answer);
        ASSERT_EQ(Ui().boxes.size(), 1u);
        EXPECT_EQ(Ui().boxes[0].message, c.text);
        EXPECT_EQ(Ui().boxes[0].caption, c.caption);
        EXPECT_EQ(Ui().boxes[0].style, c.style);
        // The box is parented to the sink, so the question was shown through the sink on the main
        // thread.
        EXPECT_EQ(Ui().boxes[0].parent, m_sink);
        ASSERT_EQ(job.lines.size(), 1u);
        EXPECT_EQ(job.lines[0], "asking");
    }

    // Error boxes answer OK whatever was pressed.
    ResetUi();
    AnswerBox(wxCANCEL);
    // The answer was set to wxCANCEL, but an error box still reports wxOK.
    ScriptedJob job([](ScriptedJob& self) { return self.TrErrorBox("Disk full"); });
    job.SetEventSink(m_sink);
    ASSERT_TRUE(job.RunThread("Updates"));
    ASSERT_TRUE(Finish(job));
    EXPECT_EQ(job.result, wxOK);
    ASSERT_EQ(Ui().boxes.size(), 1u);
    EXPECT_EQ(Ui().boxes[0].caption, "Tidewright Error");
    EXPECT_TRUE(Ui().boxes[0].style & wxICON_ERROR);
}

TEST_F(ThreadHelperTest, WithoutASinkNothingIsShownAndNothingWaits)
{
    // Without a sink a question returns wxCANCEL and an error box wxOK at once, and status text is
    // dropped.
    ScriptedJob job([](ScriptedJob& self) {
        self.StatusMessage("dropped");
        const int box = self.TrMessageBox("question", "Notice", wxYES_NO);
        const int error = self.TrErrorBox("error");
        return box == wxCANCEL && error == wxOK ? 1 : 0;
    });
    ASSERT_TRUE(job.RunThread("GPS"));
    ASSERT_TRUE(Finish(job));
    EXPECT_EQ(job.result, 1);
    EXPECT_TRUE(Ui().boxes.empty());
    EXPECT_TRUE(job.lines.empty());
}

TEST_F(ThreadHelperTest, StopAskedBeforeTheJobGetsGoingIsKept)
{
    std::promise<void> open;
    ScriptedJob job([](ScriptedJob& self) { return self.TestDestroy() ? 1 : 0; });
    job.gate = open.get_future().share();
    ASSERT_TRUE(job.RunThread("Updates"));
    // The stop is recorded before the job starts and reported by TestDestroy once the gate opens;
    // the run state is back to 0 after the end.
    EXPECT_TRUE(job.SignalIfActive());   // the job has not reached its first line
    open.set_value();
    ASSERT_TRUE(Finish(job));
    EXPECT_EQ(job.result, 1);
    EXPECT_EQ(job.GetRunState(), 0);
}

TEST_F(ThreadHelperTest, StopDuringTheJob)
{
    std::atomic<bool> running{false};
    ScriptedJob job([&](ScriptedJob& self) {
        running = true;
        for (int i = 0; i < 5000; ++i) {
            if (self.TestDestroy())
                return 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return 0;
    });
    // Idle: there is nothing to stop and the run state is 0.
    EXPECT_FALSE(job.SignalIfActive());   // idle
    EXPECT_EQ(job.GetRunState(), 0);
    ASSERT_TRUE(job.RunThread("Updates"));
    ASSERT_TRUE(WaitFor([&] { return running.load(); }));
    EXPECT_TRUE(job.SignalIfActive());
    EXPECT_TRUE(job.SignalIfActive());    // asking again still reports the stop
    ASSERT_TRUE(Finish(job));
    EXPECT_EQ(job.result, 1);
    EXPECT_FALSE(job.SignalIfActive());   // idle again

    // The same object can run another job.
    job.ended = false;
    running = false;
    ASSERT_TRUE(job.RunThread("Updates"));
    ASSERT_TRUE(WaitFor([&] { return running.load(); }));
    EXPECT_TRUE(job.SignalIfActive());
    ASSERT_TRUE(Finish(job));
    EXPECT_EQ(job.result, 1);
}

TEST_F(ThreadHelperTest, ASecondRunWhileTheFirstIsAliveIsRefused)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    ScriptedJob job([&](ScriptedJob&) {
        released.wait();
        return 0;
    });
    ASSERT_TRUE(job.RunThread("Updates"));
    // The first body is still blocked on released. LastError names the thread and the translated
    // code.
    EXPECT_FALSE(job.RunThread("Updates"));
    EXPECT_EQ(job.LastError(), "Could not create the Updates worker thread [wxTHREAD_RUNNING].");
    release.set_value();
    ASSERT_TRUE(Finish(job));
}

TEST_F(ThreadHelperTest, NoHangWhenTheSinkGoesAway)
{
    std::atomic<bool> asking{false};
    ScriptedJob job([&](ScriptedJob& self) {
        asking = true;
        const int first = self.TrMessageBox("Still there?", "Message", wxYES_NO);
        const int second = self.TrMessageBox("And now?", "Message", wxYES_NO);
        return first == wxCANCEL && second == wxCANCEL ? 1 : 0;
    });
    job.SetEventSink(m_sink);
    ASSERT_TRUE(job.RunThread("Updates"));
    // Let the question reach the sink's queue without handling it.
    while (!asking)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The pause lets the question event reach the sink's queue before the sink goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // A plain delete removes the sink at once, with the question unhandled. The helper then drops
    // the sink and answers both questions with wxCANCEL.
    delete m_sink;
    m_sink = nullptr;
    EXPECT_EQ(job.GetEventSink(), nullptr);
    ASSERT_TRUE(Finish(job));
    EXPECT_EQ(job.result, 1);
    EXPECT_TRUE(Ui().boxes.empty());
}

TEST_F(ThreadHelperTest, DestroyingTheJobAnswersItsPendingQuestion)
{
    std::atomic<bool> asking{false};
    std::atomic<int> answer{-1};
    auto job = std::make_unique<ScriptedJob>([&](ScriptedJob& self) {
        asking = true;
        answer = self.TrMessageBox("Waiting", "Message", wxOK);
        return 0;
    });
    job->SetEventSink(m_sink);
    ASSERT_TRUE(job->RunThread("Updates"));
    while (!asking)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // StopAndWait answers the waiting question with wxCANCEL before the join, so the reset cannot
    // hang.
    job.reset();   // stops and joins the worker
    EXPECT_EQ(answer.load(), wxCANCEL);
    Pump(20);      // the status event left in the sink's queue finds nothing to do
    EXPECT_TRUE(Ui().boxes.empty());
}

TEST_F(ThreadHelperTest, TranslatedThreadErrors)
{
    const struct {
        int code;
        const char* name;
    } cases[] = {
        {wxTHREAD_NO_ERROR, "wxTHREAD_NO_ERROR"}, {wxTHREAD_NO_RESOURCE, "wxTHREAD_NO_RESOURCE"},
        {wxTHREAD_RUNNING, "wxTHREAD_RUNNING"}, {wxTHREAD_NOT_RUNNING, "wxTHREAD_NOT_RUNNING"},
        {wxTHREAD_KILLED, "wxTHREAD_KILLED"}, {wxTHREAD_MISC_ERROR, "wxTHREAD_MISC_ERROR"},
        {42, "(unknown error)"},
    };
    // Known codes map to their enumerator names; any other value maps to "(unknown error)".
    for (const auto& c : cases)
        EXPECT_EQ(CSimpleThreadHelper::TranslateThreadError(c.code), c.name);
}

// Workers and the main thread writing the settings file at once: every
// writer's group survives and the file stays whole.
TEST_F(ThreadHelperTest, ConcurrentWritersKeepEveryGroup)
{
    constexpr int kWriters = 6;
    constexpr int kRounds = 25;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        // Each writer writes its own group, then one of three whole-object writes chosen by w % 3,
        // while the main thread writes General/BasicHome.
        writers.emplace_back([w] {
            for (int r = 0; r < kRounds; ++r) {
                {
                    CUserConfig file;
                    file.WriteInt(wxString::Format("Writer%d/round", w), r);
                    file.WriteDouble(wxString::Format("Writer%d/value", w), w + r / 4.0);
                }
                if (w % 3 == 0) {
                    CRegistry reg;
                    reg.m_readme = wxString::Format("w%d", w);
                    reg.WriteInfo();
                } else if (w % 3 == 1) {
                    DLPrefs prefs;
                    prefs.HomeLocation_ContentBox = 10 + w;
                    prefs.WriteRegistry();
                } else {
                    CRegistry reg;
                    reg.SetTransferRate(1000 + r);
                }
            }
        });
    }
    for (int r = 0; r < kRounds; ++r) {
        CUserConfig file;
        file.WriteInt("General/BasicHome", r);
    }
    for (auto& t : writers)
        t.join();

    // Cleared just before the file is opened, so any log entry can only come from parsing it.
    ClearLog();
    auto file = Raw();
    EXPECT_TRUE(CapturedLog().empty()) << "the file did not parse cleanly";
    for (int w = 0; w < kWriters; ++w) {
        wxString round;
        ASSERT_TRUE(file->Read(wxString::Format("Writer%d/round", w), &round)) << w;
        // The last round is kRounds - 1 = 24, so no writer's final write was lost.
        EXPECT_EQ(round, wxString::Format("%d", kRounds - 1));
    }
    // Each of these groups must exist after the mixed writes, showing no writer's rewrite dropped
    // another's group.
    for (const char* group : {"General", "Gateway", "Connection", "Misc", "GRIB", "WxChart", "WxForecast",
                              "Satellite", "OceanData", "FishingData", "HomeLocation", "GPS", "WizPrefs"})
        EXPECT_TRUE(file->HasGroup(group)) << group;
    wxString basicHome;
    file->Read("General/BasicHome", &basicHome);
    EXPECT_EQ(basicHome, wxString::Format("%d", kRounds - 1));
}
