// The application's dialer version query and the start of the dialer program.
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/socket.h>
#include <wx/stopwatch.h>

#include "core/Registry.h"
#include "app/tidewrightapp.h"
#include "platform/Launcher.h"
#include "support/DialerSim.h"

using tw::test::DialerSim;
using tw::test::ScopedEnv;
using tw::test::WaitFor;

namespace {

// Puts the application's dialer state back to what start-up sets.
void ResetDialerState(TidewrightApp& app)
{
    // Cancels any query still in flight before the fields are reset, so a late answer from an
    // earlier case cannot overwrite the values set next.
    app.TerminateAutodialerStatus();
    app.dialerVersionKnown = false;
    // 3.76 is the value every unknown-version case expects to find afterwards, so an unanswered
    // query must leave it untouched.
    app.dialerVersion = 3.76;
}

class AutoDialerVersionLocale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Sockets must be ready before any query opens a connection; initialising only when needed
        // keeps repeated SetUp calls harmless.
        ASSERT_TRUE(wxSocketBase::IsInitialized() || wxSocketBase::Initialize());
        ResetDialerState(app);
        settings.m_dunInfo.connection = "Network Connection";
    }
    void TearDown() override { ResetDialerState(app); }

    // Uses the one running application, so its dialer state is shared across tests; SetUp and
    // TearDown both reset it.
    TidewrightApp& app = wxGetApp();
    CRegistry settings;
};

} // namespace

// Start-up asks the dialer for its version under a name and goes on at once;
// the answer is taken whenever it comes, whatever the locale's decimal mark.
TEST_F(AutoDialerVersionLocale, VersionAnswers)
{
    // Each case gives the simulator's options, then whether the version should end up known and
    // which value should remain.
    const struct {
        std::vector<std::string> options;
        bool known;
        double version;
    } cases[] = {
        {{}, true, 3.85},
        {{"--version", "3.81"}, true, 3.81},
        {{"--split", "--version", "4.2"}, true, 4.2},
        {{"--version", "3.9beta"}, false, 3.9},      // taken, but asked again next time
        {{"--version", "unknown"}, false, 3.76},
        {{"--reply", "version=invalid"}, false, 3.76},
        {{"--reply", "version=error"}, false, 3.76},
    };
    for (const auto& c : cases) {
        // Labels failures with the last option, or "default" when the simulator runs without
        // options.
        SCOPED_TRACE(c.options.empty() ? std::string("default") : c.options.back());
        // Resets at the start of every case, because the previous case's second query may have
        // changed the state.
        ResetDialerState(app);
        DialerSim sim(c.options);
        ASSERT_TRUE(sim.Running());
        sim.Configure(settings);

        // The call returns at once; the answer is read later by the event loop.
        EXPECT_TRUE(app.QueryAutodialerStatus(settings, "Dezavuviv Odirir"));
        // Start-up never waits for the dialer: the question goes once the
        // loop has taken in the connection, after the call.
        EXPECT_EQ(sim.Count("version"), 0);
        EXPECT_TRUE(app.dialerQueryPending);

        // The query clears its pending flag whether it gets a version or a bad reply, so this wait
        // ends for every case.
        ASSERT_TRUE(WaitFor([&] { return !app.dialerQueryPending; }));
        EXPECT_EQ(app.dialerVersionKnown, c.known);
        EXPECT_DOUBLE_EQ(app.dialerVersion, c.version);
        // Exactly one version question per query, even when the reply could not be used.
        EXPECT_EQ(sim.Count("version"), 1);
        // The query's connection is closed once it has its answer.
        EXPECT_TRUE(sim.WaitForRequest("<close>"));

        // Known versions are not asked for again; others are.
        EXPECT_TRUE(app.QueryAutodialerStatus(settings, "Dezavuviv Odirir"));
        // For a known version the second call sends nothing and clears the pending flag at once;
        // pumping for 100 ms gives a stray request time to show up before the count is checked.
        if (c.known) {
            EXPECT_FALSE(app.dialerQueryPending);
            tw::test::Pump(100);
            EXPECT_EQ(sim.Count("version"), 1);
        } else {
            // An unknown version sends a second question, the simulator's second "version"
            // request.
            EXPECT_TRUE(sim.WaitForRequest("version", 2));
            EXPECT_TRUE(WaitFor([&] { return !app.dialerQueryPending; }));
        }
    }
}

TEST_F(AutoDialerVersionLocale, NoDialerRunning)
{
    settings.m_gatewayInfo.autodialhost = "127.0.0.1";
    // A free loopback port with nothing listening, so the connection is refused.
    settings.m_autodialPort = tw::test::FreeLoopbackPort();
    app.QueryAutodialerStatus(settings, "MSAT Dialer");
    // The refusal is taken in by the loop, after the call.
    EXPECT_TRUE(app.dialerQueryPending);
    EXPECT_TRUE(WaitFor([&] { return !app.dialerQueryPending; }));
    EXPECT_FALSE(app.dialerVersionKnown);
    EXPECT_DOUBLE_EQ(app.dialerVersion, 3.76);
    // A refused connection leaves the fallback version in place and shows the user no box.
    EXPECT_FALSE(tw::test::BoxShown(""));
}

TEST_F(AutoDialerVersionLocale, ANewQueryReplacesOneStillRunning)
{
    // A dialer that never answers the version keeps the first query open.
    DialerSim silent({"--reply", "version=3.1"});
    DialerSim answering;
    silent.Configure(settings);
    // The first simulator receives the version question but gives no usable answer, so the query
    // stays pending.
    ASSERT_TRUE(app.QueryAutodialerStatus(settings, "Dezavuviv Odirir"));
    ASSERT_TRUE(silent.WaitForRequest("version"));
    EXPECT_TRUE(app.dialerQueryPending);

    answering.Configure(settings);
    // The second query closes the first one's connection, and the result comes only from the
    // answering simulator's default 3.85.
    ASSERT_TRUE(app.QueryAutodialerStatus(settings, "MSAT Dialer"));
    EXPECT_TRUE(silent.WaitForRequest("<close>"));
    ASSERT_TRUE(WaitFor([&] { return !app.dialerQueryPending; }));
    EXPECT_TRUE(app.dialerVersionKnown);
    EXPECT_DOUBLE_EQ(app.dialerVersion, 3.85);
}

// The program is found as folder/dizoduv under TIDEWRIGHT_APPS, and it is started with
// folder/Resources as its working directory.
TEST(AutoDialerProgram, ArgumentsFollowTheKnownVersion)
{
    tw::test::TempDir apps;
    const wxString folder = apps / "zozor";
    ASSERT_TRUE(wxFileName::Mkdir(folder + "/Resources", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    const wxString program = folder + "/dizoduv";
    ASSERT_TRUE(tw::test::WriteFile(program, "#!/bin/sh\nexit 0\n"));
    ASSERT_EQ(chmod(program.utf8_str(), 0755), 0);
    ScopedEnv env("TIDEWRIGHT_APPS", apps.Path());

    std::vector<tw::LaunchRequest> launched;
    // Records each launch instead of starting a process; the returned number is what the launch
    // reports back.
    tw::ScopedLauncher recorder([&](const tw::LaunchRequest& r) {
        launched.push_back(r);
        return 4242L;
    });

    TidewrightApp& app = wxGetApp();
    const double savedVersion = app.dialerVersion;
    const struct {
        double version;
        bool settings;
        std::vector<wxString> arguments;
    } cases[] = {
        {3.76, true, {}},              // version not known yet
        {3.81, true, {}},
        {3.82, true, {"settings"}},
        {3.85, true, {"settings"}},
        {3.85, false, {}},
    };
    for (const auto& c : cases) {
        launched.clear();
        app.dialerVersion = c.version;
        EXPECT_TRUE(app.OpenAutoDialerService(c.settings));
        ASSERT_EQ(launched.size(), 1u);
        std::vector<wxString> expected{program};
        expected.insert(expected.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(launched[0].argv, expected) << c.version;
        EXPECT_TRUE(wxFileName::DirName(launched[0].workingDir).SameAs(wxFileName::DirName(folder + "/Resources")))
            << launched[0].workingDir;
    }
    // Restores the shared version so later tests see what was there before.
    app.dialerVersion = savedVersion;
}

TEST(AutoDialerProgram, StartsFromAPathWithBlanks)
{
    tw::test::TempDir root;
    const wxString apps = root / "My Apps";
    const wxString folder = apps + "/zozor";
    const wxString resources = folder + "/Resources";
    ASSERT_TRUE(wxFileName::Mkdir(resources, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    const wxString program = folder + "/dizoduv";
    // No recording launcher here, so the script really runs and leaves its own record.
    const wxString record = root / "launched.txt";
    // The fake dialer writes down where it runs and what it was given.
    ASSERT_TRUE(tw::test::WriteFile(program, "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; } > \""
                                                 + record.ToStdString() + ".part\"\nmv \"" + record.ToStdString()
                                                 + ".part\" \"" + record.ToStdString() + "\"\n"));
    ASSERT_EQ(chmod(program.utf8_str(), 0755), 0);
    ScopedEnv env("TIDEWRIGHT_APPS", apps);

    TidewrightApp& app = wxGetApp();
    const double savedVersion = app.dialerVersion;
    app.dialerVersion = 3.85;
    EXPECT_TRUE(app.OpenAutoDialerService(true));
    app.dialerVersion = savedVersion;
    ASSERT_TRUE(WaitFor([&] { return wxFileExists(record); }));
    // The first line shows the working directory; "[settings]" as one bracketed line shows the
    // argument arrived whole despite the blanks in the path.
    EXPECT_EQ(tw::test::ReadFile(record), resources.ToStdString() + "\n[settings]\n");
}

TEST(AutoDialerProgram, NotInstalled)
{
    tw::test::TempDir apps;
    ScopedEnv env("TIDEWRIGHT_APPS", apps.Path());
    std::vector<tw::LaunchRequest> launched;
    tw::ScopedLauncher recorder([&](const tw::LaunchRequest& r) {
        launched.push_back(r);
        return 1L;
    });
    // An empty apps folder means no program is found: nothing is launched, the call returns false,
    // and a message is logged.
    EXPECT_FALSE(wxGetApp().OpenAutoDialerService(true));
    EXPECT_TRUE(launched.empty());
    EXPECT_TRUE(tw::test::LogContains("The TALVO Dezavuviv Odirir software is not installed."));
}
