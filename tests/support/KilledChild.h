// A part of the program run in a child of the test program that is killed
// (SIGKILL) at a step it reaches, as a kill or a power cut ends the program
// there: the child shares what the test set up (its files, its databases,
// its line to the display), and the test looks at what the kill left.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/Registry.h"
#include "support/HangGuard.h"

namespace tw::test {

// Waits for a child to end; false (and the child killed) when it has not
// ended within the hang guard.
inline bool Reap(pid_t pid, int& status)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangGuardMs);
    for (;;) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return true;
        if (std::chrono::steady_clock::now() > until)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return false;
}

// Runs `body` in a child of this program; `body` sets up the kill at its
// step (a step hook that raises SIGKILL). Success when the child ended
// killed by SIGKILL; a child whose `body` returns ends with status 3 (the
// step never came), one whose `body` throws with status 4.
inline ::testing::AssertionResult KilledInChild(const std::function<void()>& body)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return ::testing::AssertionFailure() << "no child";
    if (pid == 0) {
        try {
            body();
        } catch (...) {
            ::_exit(4);   // not the rest of the tests a second time
        }
        ::_exit(3);   // the step never came
    }
    int status = 0;
    if (!Reap(pid, status))
        return ::testing::AssertionFailure() << "the child did not end within " << kHangGuardMs / 1000 << " s";
    if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL))
        return ::testing::AssertionFailure() << "the child did not stop at its step: status " << status;
    return ::testing::AssertionSuccess();
}

// Runs `command` in a child of this program that is killed when a store of
// the settings together with the selections reaches `step`.
inline ::testing::AssertionResult KilledAtSettingsChangeStep(const std::string& step,
                                                             const std::function<void()>& command)
{
    return KilledInChild([&] {
        tw::SetSettingsChangeStepHook([step](const char* at) {
            if (step == at)
                ::raise(SIGKILL);
        });
        command();
    });
}

} // namespace tw::test
