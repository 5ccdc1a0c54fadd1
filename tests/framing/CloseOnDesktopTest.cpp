// The real program closed as a user closes it on a desktop run by a real
// window manager (openbox): the manager's close of its main window, in each
// of the three views. What the close writes (the Library's size, the view
// mode) and cannot be stored is told in one box that comes up in front with
// the keyboard focus, so that the user's Return reaches it, at every run.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <set>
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

using Clock = std::chrono::steady_clock;

// One view the program starts in: the stored mode and its main window's title.
struct View {
    const char* name;
    const char* mode;
    const char* title;
};

const View kViews[] = {
    {"Library", "Batch", "Library Window"},
    {"Portal", "LoadWindow", "TALVO Tidewright"},
    {"Basic", "Basic", "Basic Window"},
};

// What xdotool prints for `args` (its first line), empty when it fails or
// finds nothing.
std::string Xdotool(const std::string& args)
{
    const std::string command = "xdotool " + args + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return std::string();
    std::string out;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    if (pclose(pipe) != 0)
        return std::string();
    const size_t end = out.find('\n');
    return end == std::string::npos ? out : out.substr(0, end);
}

// Keys pressed as the user presses them: through the X server (XTest), to
// the window that holds the keyboard focus, the window manager seeing them
// first. False when xdotool fails.
bool Press(const std::string& keys)
{
    const std::string command = "xdotool key --clearmodifiers " + keys + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Every line xdotool prints for `args`.
std::set<std::string> XdotoolLines(const std::string& args)
{
    std::set<std::string> lines;
    const std::string command = "xdotool " + args + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return lines;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        if (!line.empty())
            lines.insert(line);
    }
    pclose(pipe);
    return lines;
}

class CloseOnDesktopTest : public ::testing::TestWithParam<View>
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
    // to `log`; false when it could not be started.
    bool Start(const wxString& log)
    {
        const std::string path(program.utf8_str());
        const std::string logPath(log.utf8_str());
        status = -1;
        boxes.clear();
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
        return pid > 0;
    }

    // The program's shown windows named `title` (a regular expression).
    // The search asks for windows that meet every condition (--all): by
    // itself xdotool takes a window that meets any one of them, so every
    // shown window of the program would count as the box.
    std::set<std::string> Shown(const std::string& title) const
    {
        std::set<std::string> shown;
        for (const std::string& window :
             XdotoolLines("search --all --onlyvisible --pid " + std::to_string(pid) + " --name '^" + title + "$'"))
            shown.insert(window);
        return shown;
    }

    // The window that holds the keyboard focus.
    static std::string Focused() { return Xdotool("getwindowfocus"); }

    // Waits (up to the hang guard) until the program's only shown window
    // is its window `title` and that window holds the keyboard focus: the
    // start is over (the splash is gone), and a key the user presses now
    // goes to it. Its id; empty when that did not come, or the program
    // ended first.
    std::string WaitForMainWindow(const std::string& title)
    {
        const auto until = Clock::now() + std::chrono::milliseconds(tw::test::kHangGuardMs);
        while (Clock::now() < until && !Ended()) {
            const std::set<std::string> all = Shown(".+");
            const std::set<std::string> main = Shown(title);
            if (all.size() == 1 && main.size() == 1) {
                const std::string window = *main.begin();
                if (Focused() == window)
                    return window;
                Xdotool("windowactivate --sync " + window);
            }
            usleep(20 * 1000);
        }
        return std::string();
    }

    // Waits (up to the hang guard) for a box of the program (an "Error",
    // "Notice", "Warning" or "Message" window) that is shown and holds the
    // keyboard focus, as a box must for the user's key to reach it. Every
    // box seen on the way is counted in `boxes`. Its id; empty when none
    // came to the front, or the program ended first.
    std::string WaitForFocusedBox()
    {
        const auto until = Clock::now() + std::chrono::milliseconds(tw::test::kHangGuardMs);
        while (Clock::now() < until && !Ended()) {
            const std::set<std::string> shown = Shown("(Error|Notice|Warning|Message)");
            boxes.insert(shown.begin(), shown.end());
            const std::string focus = Focused();
            if (!focus.empty() && shown.count(focus))
                return focus;
            usleep(20 * 1000);
        }
        return std::string();
    }

    // Whether the program has ended (its wait status kept).
    bool Ended()
    {
        if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid)
            pid = -1;
        return pid <= 0;
    }

    // Waits for the program's end (up to the hang guard), counting the
    // boxes it shows meanwhile; a box other than `answered` ends the wait:
    // the program waits on it. The wait status, -1 when it did not end.
    int WaitForEnd(const std::string& answered = std::string())
    {
        const auto until = Clock::now() + std::chrono::milliseconds(tw::test::kHangGuardMs);
        while (!Ended()) {
            const std::set<std::string> shown = Shown("(Error|Notice|Warning|Message)");
            boxes.insert(shown.begin(), shown.end());
            for (const std::string& box : shown)
                if (box != answered)
                    return -1;
            if (Clock::now() >= until)
                return -1;
            usleep(20 * 1000);
        }
        return status;
    }

    wxString program;
    pid_t pid = -1;
    int status = -1;              // the wait status of the program's end
    std::set<std::string> boxes;  // the program's boxes seen in this run
};

// A change of the program's waits beside the settings file at
// Tidewright.conf.new, left by a run under sudo: another user's file the
// user cannot read. The user starts the program in a view, changes nothing
// and closes it with the manager's close. The close's writes (the Library's
// size as its window goes, the view mode as the program ends) are refused,
// since nothing may replace the file while that change may wait, and one
// "Error" box says so before the program ends: it comes up in front with
// the keyboard focus, whichever window had it before, so the Return the
// user presses answers it. The log names the file beside and what ends it.
// The same at the next start. Neither file is touched.
TEST_P(CloseOnDesktopTest, WhatTheCloseCannotStoreIsToldInOneBoxThatHasTheKeyboard)
{
    REQUIRE_WINDOW_MANAGER();
    if (geteuid() != 0)
        GTEST_SKIP() << "making another user's file needs root";
    const View view = GetParam();
    tw::test::TempHome session;
    tw::ApplyAppIdentity();
    const wxString settings = CRegistry::UserFileName();
    const wxString beside = settings + ".new";
    const wxString log = session.Path() + "/program.log";
    // The user's home as a run of this view leaves it.
    WriteSetting("General/DefaultView", view.mode);
    ASSERT_TRUE(Start(log));
    std::string main = WaitForMainWindow(view.title);
    ASSERT_FALSE(main.empty()) << "the " << view.name << " view did not open";
    ASSERT_TRUE(Press("alt+F4")) << "the window manager's close was not given";
    const int first = WaitForEnd();
    ASSERT_TRUE(first != -1 && WIFEXITED(first))
        << "the first run did not end at its close (boxes shown: " << boxes.size() << "); its log:\n"
        << tw::test::ReadFile(log);
    EXPECT_TRUE(boxes.empty()) << "the first run's close stored everything";

    const std::string before = tw::test::ReadFile(settings);
    const std::string change = before + "#tidewright-change 4242\n";
    ASSERT_TRUE(tw::test::WriteFile(beside, change));
    ASSERT_EQ(::chown(beside.fn_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(beside.fn_str(), 0600), 0);

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        ASSERT_TRUE(Start(log));
        main = WaitForMainWindow(view.title);
        ASSERT_FALSE(main.empty()) << "the " << view.name << " view did not open";
        ASSERT_TRUE(Press("alt+F4")) << "the window manager's close was not given";
        const std::string box = WaitForFocusedBox();
        ASSERT_FALSE(box.empty()) << "no box of the close came to the front with the keyboard focus (boxes shown: "
                                  << boxes.size() << ", focus on " << Focused() << "); its log:\n"
                                  << tw::test::ReadFile(log);
        EXPECT_EQ(Xdotool("getwindowname " + box), "Error");
        // The user's key, through the X server to the window with the focus.
        ASSERT_TRUE(Press("Return"));
        const int end = WaitForEnd(box);
        EXPECT_EQ(boxes.size(), 1u) << "one box tells the close";
        ASSERT_TRUE(end != -1 && WIFEXITED(end))
            << "the program did not end after its one box was answered (" << end << "); its log:\n"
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

INSTANTIATE_TEST_SUITE_P(Views, CloseOnDesktopTest, ::testing::ValuesIn(kViews),
                         [](const ::testing::TestParamInfo<View>& info) { return std::string(info.param.name); });

} // namespace
