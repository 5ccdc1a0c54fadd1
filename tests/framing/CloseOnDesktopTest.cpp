// The real program closed as a user closes it on a desktop run by a real
// window manager (openbox): the manager's close of the Library window. What
// the close writes (the Library's size, the view mode) and cannot be stored
// is told in a box on the screen, not only in the log, at every run.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <linux/capability.h>

#include <gtest/gtest.h>
#include <wx/filefn.h>

#include "core/Registry.h"
#include "platform/Launcher.h"
#include "platform/Locations.h"
#include "startup/StartupFixtures.h"
#include "support/DesktopFrame.h"
#include "support/HangGuard.h"

using namespace startup_test;

namespace {

class CloseOnDesktopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        program = wxString(TIDEWRIGHT_TEST_BINARY_DIR) + "/tidewright";
        if (!wxFileExists(program))
            GTEST_SKIP() << "the program is not built in " << TIDEWRIGHT_TEST_BINARY_DIR;
        if (tw::FindExecutable("xdotool").empty())
            GTEST_SKIP() << "xdotool is not installed";
        tw::ApplyAppIdentity();
    }
    void TearDown() override
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    // Starts the program as a plain user meets file modes (without the
    // capabilities that let root read any file: they are taken from the
    // child for good, so the program's own start has none either), its log
    // to `log`, and waits for its window `title` to be mapped.
    bool Start(const wxString& log, const std::string& title)
    {
        const std::string path(program.utf8_str());
        const std::string logPath(log.utf8_str());
        status = -1;
        pid = fork();
        if (pid == 0) {
            if (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
                prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0)
                _exit(126);
            const int fd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd >= 0)
                dup2(fd, STDERR_FILENO);
            execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid > 0 && WaitForWindow(title);
    }

    // Waits (up to the hang guard) for a window of the program named
    // `title` to show; false when none came, or the program ended first.
    // Each look is a search of its own: one that meets a window going
    // away as it looks fails, and the next one looks again.
    bool WaitForWindow(const std::string& title)
    {
        const std::string search =
            "search --onlyvisible --pid " + std::to_string(pid) + " --name '^" + title + "$'";
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(tw::test::kHangGuardMs);
        while (std::chrono::steady_clock::now() < until) {
            if (Xdotool(search))
                return true;
            if (Ended())
                return false;
            usleep(50 * 1000);
        }
        return false;
    }

    // Brings the program's window `title` to the front and presses `keys`
    // as the user does: on the keyboard, so that the window manager sees
    // them first (a key sent to the window itself never reaches it).
    bool PressOn(const std::string& title, const std::string& keys) const
    {
        return Xdotool("search --onlyvisible --pid " + std::to_string(pid) + " --name '^" + title +
                       "$' windowactivate --sync %1") &&
               Xdotool("key " + keys);
    }

    static bool Xdotool(const std::string& args)
    {
        const std::string command = "xdotool " + args + " >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }

    // Whether the program has ended (its wait status kept).
    bool Ended()
    {
        if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid)
            pid = -1;
        return pid <= 0;
    }

    // Waits for the program's end (up to the hang guard); its wait status,
    // -1 when it did not end.
    int WaitForEnd()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(tw::test::kHangGuardMs);
        while (!Ended()) {
            if (std::chrono::steady_clock::now() >= until)
                return -1;
            usleep(50 * 1000);
        }
        return status;
    }

    wxString program;
    pid_t pid = -1;
    int status = -1;   // the wait status of the program's end
};

// A change of the program's waits beside the settings file at
// Tidewright.conf.new, left by a run under sudo: another user's file the
// user cannot read. The user starts the program in the Library, changes
// nothing and closes it with the manager's close. The close's writes (the
// Library's size as its window goes, the view mode as the program ends)
// are refused, since nothing may replace the file while that change may
// wait, and one "Error" box says so before the program ends; the log names
// the file beside and what ends it. The same at the next start. Neither
// file is touched.
TEST_F(CloseOnDesktopTest, WhatTheCloseCannotStoreIsToldInABoxAtEveryRun)
{
    REQUIRE_WINDOW_MANAGER();
    if (geteuid() != 0) {
        GTEST_SKIP() << "making another user's file needs root";
    }
    const std::string library = "Library Window";
    {
        tw::test::TempHome session;
        tw::ApplyAppIdentity();
        const wxString settings = CRegistry::UserFileName();
        const wxString beside = settings + ".new";
        const wxString log = session.Path() + "/program.log";
        // The user's home as a run of the Library leaves it.
        WriteSetting("General/DefaultView", "Batch");
        ASSERT_TRUE(Start(log, library)) << "the Library did not open";
        ASSERT_TRUE(PressOn(library, "alt+F4")) << "the window manager's close was not given";
        const int first = WaitForEnd();
        ASSERT_TRUE(WIFEXITED(first)) << "the first run did not end at its close";
        ASSERT_NE(ReadSetting("General/Width"), "<absent>") << "the close stored the Library's size";

        const std::string before = tw::test::ReadFile(settings);
        const std::string change = before + "#tidewright-change 4242\n";
        ASSERT_TRUE(tw::test::WriteFile(beside, change));
        ASSERT_EQ(::chown(beside.fn_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(beside.fn_str(), 0600), 0);

        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            ASSERT_TRUE(Start(log, library)) << "the Library did not open";
            ASSERT_TRUE(PressOn(library, "alt+F4")) << "the window manager's close was not given";
            ASSERT_TRUE(WaitForWindow("Error"))
                << "the program showed no box at its close; its log:\n" << tw::test::ReadFile(log);
            ASSERT_TRUE(PressOn("Error", "Return"));
            // A second box would hold the program: one box tells the run.
            const int end = WaitForEnd();
            ASSERT_TRUE(WIFEXITED(end)) << "the program did not end after its one box (" << end << "); its log:\n"
                                         << tw::test::ReadFile(log);
            EXPECT_EQ(WEXITSTATUS(end), 0);

            const std::string logged = tw::test::ReadFile(log);
            EXPECT_NE(logged.find("Could not write the settings file " + settings.utf8_string()), std::string::npos)
                << logged;
            EXPECT_NE(logged.find(beside.utf8_string() +
                                  " cannot be read and may hold an earlier change of the settings that has not "
                                  "taken its place yet; to save settings again, make that file readable and start "
                                  "the program again, or remove it"),
                      std::string::npos)
                << logged;
            EXPECT_EQ(tw::test::ReadFile(settings), before) << "the settings file is not written";
            struct stat st {};
            EXPECT_TRUE(::lstat(beside.fn_str(), &st) == 0 && st.st_uid == 65534 &&
                        st.st_mode == (S_IFREG | 0600) && tw::test::ReadFile(beside) == change)
                << "the change beside is left as it was";
        }
    }
}

} // namespace
