/*
 * Helpers shared by the test programs: a private home and temporary folders, a record of the
 * toolkit's log, scripted answers to message boxes and file choosers, ways to run the event loop
 * until something happens, file and database shortcuts, checks on windows of the X display through
 * xdotool, and limits on open descriptors. The log record and the UI script are each global state
 * guarded by their own mutex. ResetUi must run before a test's boxes or choosers appear: it clears
 * the script and installs the handlers that record each request and take the next queued answer.
 */
#include "support/TestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dir.h>
#include <wx/evtloop.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/window.h>
#include <wx/wxsqlite3.h>

namespace tw::test {

namespace {

std::string MakeTempDir(const char* prefix)
{
    std::string templ = (wxFileName::GetTempDir() + "/" + prefix + "XXXXXX").ToStdString();
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable, null-terminated copy.
    // An empty path means the folder could not be made.
    if (!mkdtemp(buf.data()))
        return std::string();
    return std::string(buf.data());
}

void RemoveTree(const wxString& path)
{
    // An empty path, left when mkdtemp failed, is never removed.
    if (!path.empty() && wxDirExists(path))
        wxFileName::Rmdir(path, wxPATH_RMDIR_RECURSIVE);
}

std::mutex g_logLock;
// Guarded by g_logLock, since RecordLog may be called from any thread that logs.
std::vector<LogEntry> g_log;

} // namespace

// ---------------------------------------------------------------- TempHome

TempHome::TempHome()
{
    m_path = wxString::FromUTF8(MakeTempDir("tw-home-"));
    const std::pair<const char*, wxString> vars[] = {
        {"HOME", m_path},
        {"XDG_DATA_HOME", m_path + "/.local/share"},
        {"XDG_CONFIG_HOME", m_path + "/.config"},
        {"XDG_DOCUMENTS_DIR", m_path + "/Documents"},
        {"XDG_CACHE_HOME", m_path + "/.cache"},
        {"XDG_RUNTIME_DIR", m_path + "/.run"},
    };
    for (const auto& [name, value] : vars) {
        // Each variable's old value, or the fact that it was unset, is kept so the destructor can
        // put the environment back exactly as it was.
        if (const char* old = std::getenv(name))
            m_saved.emplace_back(name, old);
        else
            m_unset.emplace_back(name);
        // Each folder is made with mode 0700, with any missing parents, before the variable points
        // at it.
        wxFileName::Mkdir(value, 0700, wxPATH_MKDIR_FULL);
        setenv(name, value.utf8_str(), 1);
    }
}

TempHome::~TempHome()
{
    for (const auto& [name, value] : m_saved)
        setenv(name.c_str(), value.c_str(), 1);
    for (const auto& name : m_unset)
        unsetenv(name.c_str());
    RemoveTree(m_path);
}

wxString TempHome::DataHome() const { return m_path + "/.local/share"; }
wxString TempHome::ConfigHome() const { return m_path + "/.config"; }
wxString TempHome::Documents() const { return m_path + "/Documents"; }

// ---------------------------------------------------------------- TempDir

TempDir::TempDir() : m_path(wxString::FromUTF8(MakeTempDir("tw-test-"))) {}
TempDir::~TempDir() { RemoveTree(m_path); }
wxString TempDir::operator/(const wxString& name) const { return m_path + "/" + name; }

// ---------------------------------------------------------------- log

void RecordLog(unsigned long level, const wxString& text)
{
    std::lock_guard<std::mutex> lock(g_logLock);
    g_log.push_back({level, text});
}

std::vector<LogEntry> CapturedLog()
{
    std::lock_guard<std::mutex> lock(g_logLock);
    // Hands out a copy taken under the lock, so the caller never reads the vector while another
    // thread appends to it.
    return g_log;
}

void ClearLog()
{
    std::lock_guard<std::mutex> lock(g_logLock);
    g_log.clear();
}

bool LogContains(const wxString& fragment)
{
    std::lock_guard<std::mutex> lock(g_logLock);
    for (const auto& e : g_log)
        if (e.text.Contains(fragment))
            return true;
    return false;
}

// ---------------------------------------------------------------- UI script

UiScript& Ui()
{
    static UiScript script;
    return script;
}

namespace {
std::mutex g_uiLock;
}

void ResetUi()
{
    std::lock_guard<std::mutex> lock(g_uiLock);
    // The answers queued by an earlier test are dropped together with the boxes recorded.
    Ui() = UiScript();
    // Queued answers are used first in, first out. With none queued, a box with Cancel gets
    // Cancel, a Yes/No box gets No, and any other box gets OK. For example, a Yes/No/Cancel box
    // gets wxCANCEL.
    SetMessageBoxHandler([](const MessageBoxRequest& req) {
        std::lock_guard<std::mutex> lock(g_uiLock);
        Ui().boxes.push_back(req);
        if (!Ui().boxAnswers.empty()) {
            int a = Ui().boxAnswers.front();
            Ui().boxAnswers.pop_front();
            return a;
        }
        if (req.style & wxCANCEL)
            return int(wxCANCEL);
        if (req.style & wxYES_NO)
            return int(wxNO);
        return int(wxOK);
    });
    SetFileChooserHandler([](const FileChooserRequest& req) {
        std::lock_guard<std::mutex> lock(g_uiLock);
        Ui().choosers.push_back(req);
        if (!Ui().chooserAnswers.empty()) {
            wxString a = Ui().chooserAnswers.front();
            Ui().chooserAnswers.pop_front();
            return a;
        }
        // With no queued path the chooser answers empty, as if the user had cancelled.
        return wxString();
    });
}

void AnswerBox(int answer)
{
    std::lock_guard<std::mutex> lock(g_uiLock);
    Ui().boxAnswers.push_back(answer);
}

void AnswerChooser(const wxString& path)
{
    std::lock_guard<std::mutex> lock(g_uiLock);
    Ui().chooserAnswers.push_back(path);
}

bool BoxShown(const wxString& fragment)
{
    std::lock_guard<std::mutex> lock(g_uiLock);
    for (const auto& b : Ui().boxes)
        if (b.message.Contains(fragment) || b.caption.Contains(fragment))
            return true;
    return false;
}

// ---------------------------------------------------------------- events

void Pump(int ms)
{
    wxStopWatch sw;
    // A do-while, so the pending events are handled at least once even for ms of 0 or less.
    do {
        if (wxTheApp) {
            wxTheApp->ProcessPendingEvents();
            wxTheApp->Yield(true);
        }
        wxMilliSleep(2);
    } while (sw.Time() < ms);
}

bool RunLoopUntilIdle(int guardMs)
{
    if (!wxTheApp)
        return false;
    int idlePasses = 0;
    wxGUIEventLoop loop;
    // Skip lets other idle handlers run too. The loop ends at the second idle event, so work
    // queued during the first one gets its turn.
    const auto onIdle = [&](wxIdleEvent& event) {
        event.Skip();
        if (++idlePasses >= 2 && loop.IsRunning())
            loop.Exit();
    };
    wxTheApp->Bind(wxEVT_IDLE, onIdle);
    wxStopWatch sw;
    // The 10 ms timer checks the guard and wakes the idle machinery, so idle events keep coming
    // even when nothing else happens.
    wxTimer tick;
    tick.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (sw.Time() > guardMs && loop.IsRunning())
            loop.Exit();
        wxWakeUpIdle();
    });
    tick.Start(10);
    // The destructor stops the timer and unbinds the idle handler on every way out of this
    // function.
    struct Unbind {
        std::function<void()> run;
        ~Unbind() { run(); }
    } unbind{[&] {
        tick.Stop();
        wxTheApp->Unbind(wxEVT_IDLE, onIdle);
    }};
    loop.Run();
    // False when the guard, not idleness, ended the loop.
    return idlePasses >= 2;
}

bool WaitFor(const std::function<bool()>& pred, int guardMs)
{
    wxStopWatch sw;
    while (!pred()) {
        if (sw.Time() > guardMs)
            return pred();
        if (wxTheApp) {
            wxTheApp->ProcessPendingEvents();
            wxTheApp->Yield(true);
        }
        wxMilliSleep(2);
    }
    return true;
}

bool Screenshot(wxWindow* window, const wxString& path)
{
    if (!window)
        return false;
    // Lets pending painting happen before the copy.
    Pump(100);
    wxClientDC dc(window);
    wxSize size = window->GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return false;
    wxBitmap bmp(size.x, size.y);
    wxMemoryDC mem(bmp);
    mem.Blit(0, 0, size.x, size.y, &dc, 0, 0);
    // The bitmap is deselected from the memory DC before it is converted.
    mem.SelectObject(wxNullBitmap);
    return bmp.ConvertToImage().SaveFile(path, wxBITMAP_TYPE_PNG);
}

// ---------------------------------------------------------------- files

wxString ResourcesDir() { return wxS(TIDEWRIGHT_BUILD_RESOURCES); }
wxString SourceDir() { return wxS(TIDEWRIGHT_SOURCE_DIR); }

std::string ReadFile(const wxString& path)
{
    std::ifstream in(path.fn_str(), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool WriteFile(const wxString& path, const std::string& bytes)
{
    std::ofstream out(path.fn_str(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bool(out);
}

void Exec(const wxString& path, const wxString& sql)
{
    wxSQLite3Database db;
    db.Open(path);
    db.ExecuteUpdate(sql);
    db.Close();
}

int QueryInt(const wxString& path, const wxString& sql, int missing)
{
    wxSQLite3Database db;
    db.Open(path, wxString(), WXSQLITE_OPEN_READONLY);
    wxSQLite3ResultSet rs = db.ExecuteQuery(sql);
    // The first column of the first row. `missing` is returned when there is no row or the value
    // is NULL.
    const int v = rs.NextRow() ? rs.GetInt(0, missing) : missing;
    rs.Finalize();
    db.Close();
    return v;
}

std::vector<wxString> QueryTexts(const wxString& path, const wxString& sql)
{
    wxSQLite3Database db;
    db.Open(path, wxString(), WXSQLITE_OPEN_READONLY);
    wxSQLite3ResultSet rs = db.ExecuteQuery(sql);
    std::vector<wxString> out;
    while (rs.NextRow())
        out.push_back(rs.GetAsString(0));
    rs.Finalize();
    db.Close();
    return out;
}

// ---------------------------------------------------------------- windows on the display

namespace {

std::string WindowSearch(const std::string& title)
{
    // The title is anchored with ^ and $ as a regular expression. When several windows match, tail
    // keeps the last id.
    return "xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null | tail -n 1";
}

// xdotool walks every window of the display and asks after each one; a
// window destroyed meanwhile (any window of any program, a box going or a
// tooltip) ends the walk with an X error and no answer at all, which says
// nothing of the window looked for. Only a walk that ran to its end answers:
// a broken one is made again (up to the guard, then "not there").
bool WindowThere(const std::string& title)
{
    // stderr is merged so X errors show up in the output. The echoed exit status marks a walk that
    // ran to its end.
    const std::string search =
        "xdotool search --onlyvisible --name '^" + title + "$' 2>&1; echo \"exit $?\"";
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangGuardMs);
    for (;;) {
        FILE* out = popen(search.c_str(), "r");
        if (!out)
            return false;
        bool found = false, broken = false, ended = false;
        char line[512];
        while (std::fgets(line, sizeof line, out)) {
            const std::string text(line);
            // A line of digits only is a window id.
            if (text.find_first_not_of("0123456789\n") == std::string::npos && text != "\n")
                found = true;   // a window id
            else if (text.find("X Error") != std::string::npos)
                broken = true;
            else if (text.rfind("exit ", 0) == 0)
                ended = true;
        }
        pclose(out);
        if (found)
            return true;
        // No id, no X error and a finished walk means the window is not there; a broken walk is
        // tried again until the hang guard.
        if ((!broken && ended) || std::chrono::steady_clock::now() > until)
            return false;
    }
}

} // namespace

bool WindowShown(const std::string& title, int guardMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
    for (;;) {
        if (WindowThere(title))
            return true;
        if (std::chrono::steady_clock::now() > until)
            return false;
        // Polls every 50 ms until `guardMs`, although a single WindowThere may itself retry for
        // longer.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool EscapeOnWindow(const std::string& title)
{
    if (!WindowThere(title))
        return false;
    // The window takes the key once it has the keyboard and ends once the
    // program's loop has taken the key: the key goes again only after the
    // window has stayed for a while, and for as long as it stays.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangGuardMs);
    // The shell looks up the window's id, quits quietly if there is none, gives the window the
    // keyboard, waits 0.2 s and then sends Escape.
    const std::string key = "W=$(" + WindowSearch(title) + "); [ -n \"$W\" ] || exit 0; "
                            "xdotool windowfocus \"$W\" 2>/dev/null; sleep 0.2; xdotool key Escape";
    for (;;) {
        std::system(key.c_str());
        // Up to 100 looks, 50 ms apart (about 5 s), before Escape is sent again.
        for (int look = 0; look < 100; ++look) {
            if (!WindowThere(title))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (std::chrono::steady_clock::now() > until)
            return !WindowThere(title);
    }
}

OpenFileLimit::OpenFileLimit(unsigned long soft)
{
    rlimit saved {};
    if (getrlimit(RLIMIT_NOFILE, &saved) != 0)
        return;
    m_savedSoft = saved.rlim_cur;
    m_hard = saved.rlim_max;
    rlimit low = saved;
    // The limit is only ever lowered: asking for 64 under a soft limit of 1024 gives 64, while
    // asking for 4096 keeps 1024. The hard limit is left alone.
    low.rlim_cur = std::min<rlim_t>(soft, saved.rlim_cur);
    m_set = setrlimit(RLIMIT_NOFILE, &low) == 0;
}

OpenFileLimit::~OpenFileLimit()
{
    // The destructor restores both limits only when the lowering succeeded.
    if (!m_set)
        return;
    rlimit saved {};
    saved.rlim_cur = static_cast<rlim_t>(m_savedSoft);
    saved.rlim_max = static_cast<rlim_t>(m_hard);
    setrlimit(RLIMIT_NOFILE, &saved);
}

DescriptorsTaken::DescriptorsTaken(int spare) : m_limit(1024)
{
    // /dev/null is opened until open fails, which takes every descriptor the limit allows.
    for (;;) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            break;
        m_fds.push_back(fd);
    }
    // Closing the last `spare` descriptors leaves exactly that many free, or all of them if fewer
    // were opened.
    for (int i = 0; i < spare && !m_fds.empty(); ++i) {
        ::close(m_fds.back());
        m_fds.pop_back();
    }
}

DescriptorsTaken::~DescriptorsTaken()
{
    for (int fd : m_fds)
        ::close(fd);
}

int OpenDescriptorCount()
{
    DIR* dir = ::opendir("/proc/self/fd");
    // -1 when /proc cannot be listed. The loop skips "." and "..".
    if (!dir)
        return -1;
    int count = 0;
    while (const dirent* e = ::readdir(dir))
        if (e->d_name[0] != '.')
            ++count;
    ::closedir(dir);
    return count - 1;   // less the listing's own
}

std::string ProcessStartText(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    // The last ')' is searched for because the command name in parentheses may hold spaces or
    // parentheses itself. No ')' (for example, no such process) gives an empty text.
    const size_t name = line.rfind(')');
    if (name == std::string::npos)
        return {};
    // Fields 3 to 22 follow the command name; the start time is the last.
    std::istringstream fields(line.substr(name + 1));
    std::string field;
    // Twenty words are read after the name, fields 3 to 22, so `field` ends holding field 22.
    for (int n = 3; n <= 22; ++n)
        fields >> field;
    return field;
}

} // namespace tw::test
