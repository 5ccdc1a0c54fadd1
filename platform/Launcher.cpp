/*
 * Launch copies any replacement launcher out under a lock and calls it; otherwise RealLaunch
 * resolves the program, converts each argument to the file-name encoding and starts it
 * asynchronously with wxExecute. When onExit is set, a self-deleting EndWatch carries it until the
 * process ends. OpenWithDefault builds an xdg-open request through the same path, and
 * OpenerOutcome and ExitStatusText interpret the statuses that onExit receives.
 */
#include "platform/Launcher.h"

#include <cstdlib>
#include <mutex>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/process.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include "platform/AppLookup.h"

namespace tw {

namespace {

// The lock guards only g_launcher and is held just long enough to copy or swap it.
std::mutex g_launcherLock;
Launcher g_launcher;

// Tells a program's end to its request's onExit, then goes.
class EndWatch : public wxProcess
{
public:
    explicit EndWatch(std::function<void(int)> onExit) : m_onExit(std::move(onExit)) {}
    void OnTerminate(int, int status) override
    {
        // The callback is moved out before delete this destroys the member, so it still runs after
        // the object is gone.
        const std::function<void(int)> onExit = std::move(m_onExit);
        delete this;
        onExit(status);
    }

private:
    std::function<void(int)> m_onExit;
};

bool IsExecutableFile(const wxString& path)
{
    return wxFileExists(path) && wxFileName::IsFileExecutable(path);
}

long RealLaunch(const LaunchRequest& request)
{
    if (request.argv.empty() || request.argv.front().empty())
        return 0;

    wxString program = request.argv.front();
    // A directory is resolved as an application folder; anything else is resolved through
    // FindExecutable.
    if (wxDirExists(program))
        program = ApplicationFolderExecutable(program);
    else
        program = FindExecutable(program);
    if (program.empty()) {
        wxLogDebug("Program not found: %s", request.argv.front());
        return 0;
    }

    // The arguments go to the program byte for byte, in the file-name encoding.
    std::vector<wxCharBuffer> args;
    args.reserve(request.argv.size());
    // argv[0] becomes the resolved path, not the name the caller gave.
    args.push_back(program.fn_str());
    for (size_t i = 1; i < request.argv.size(); ++i)
        args.push_back(request.argv[i].fn_str());
    std::vector<const char*> pointers;
    for (const wxCharBuffer& arg : args) {
        // Rather than pass an altered argument, the whole start is refused.
        if (!arg.data())
            return 0;   // not representable as a file name
        pointers.push_back(arg.data());
    }
    pointers.push_back(nullptr);

    wxExecuteEnv env;
    env.cwd = request.workingDir;
    // A working directory that does not exist refuses the start instead of running the program
    // somewhere else.
    if (!env.cwd.empty() && !wxDirExists(env.cwd))
        return 0;
    int flags = wxEXEC_ASYNC;
    if (request.detached)
        flags |= wxEXEC_MAKE_GROUP_LEADER;
    EndWatch* watch = request.onExit ? new EndWatch(request.onExit) : nullptr;
    const long pid = wxExecute(pointers.data(), flags, watch, &env);
    if (pid <= 0) {
        // When the start fails, OnTerminate will never run, so the watch is freed here and onExit
        // is never called.
        delete watch;
        return 0;
    }
    return pid;
}

} // namespace

wxString FindExecutable(const wxString& program)
{
    if (program.empty())
        return wxString();
    if (program.Contains("/"))
        return IsExecutableFile(program) ? program : wxString();
    const char* path = std::getenv("PATH");
    // wxTOKEN_STRTOK drops empty entries: PATH "/usr/bin::/bin" tries "/usr/bin/x" and then
    // "/bin/x", never the current directory.
    wxStringTokenizer dirs(path ? wxString::FromUTF8(path) : wxString("/usr/local/bin:/usr/bin:/bin"),
                           ":", wxTOKEN_STRTOK);
    while (dirs.HasMoreTokens()) {
        const wxString candidate = dirs.GetNextToken() + "/" + program;
        if (IsExecutableFile(candidate))
            return candidate;
    }
    return wxString();
}

long Launch(const LaunchRequest& request)
{
    Launcher launcher;
    {
        std::lock_guard<std::mutex> lock(g_launcherLock);
        // The launcher runs after the lock is released, so a launcher that calls SetLauncher does
        // not deadlock.
        launcher = g_launcher;
    }
    if (launcher)
        return launcher(request);
    return RealLaunch(request);
}

long Launch(const std::vector<wxString>& argv, const wxString& workingDir)
{
    LaunchRequest request;
    request.argv = argv;
    request.workingDir = workingDir;
    return Launch(request);
}

long OpenWithDefault(const wxString& path, std::function<void(int status)> onExit)
{
    if (path.empty())
        return 0;
    // An absolute path can never be mistaken for one of the opener's options.
    wxFileName name(path);
    // Made absolute against the current directory, for example "-x.grb" becomes "/home/u/-x.grb".
    name.MakeAbsolute();
    LaunchRequest request;
    request.argv = {"xdg-open", name.GetFullPath()};
    request.onExit = std::move(onExit);
    return Launch(request);
}

wxString ExitStatusText(int status)
{
    // A negative status holds a signal number: -15 reads "was ended by signal 15".
    if (status < 0)
        return wxString::Format("was ended by signal %d", -status);
    return wxString::Format("ended with exit status %d", status);
}

OpenerEnd OpenerOutcome(int status)
{
    switch (status) {
    case 0:
        return OpenerEnd::Opened;
    case 3:   // "no method available for opening"
        return OpenerEnd::NoProgram;
    default:
        return OpenerEnd::Failed;
    }
}

Launcher SetLauncher(Launcher launcher)
{
    std::lock_guard<std::mutex> lock(g_launcherLock);
    // The old launcher is returned so that ScopedLauncher can put it back.
    Launcher previous = std::move(g_launcher);
    g_launcher = std::move(launcher);
    return previous;
}

} // namespace tw
