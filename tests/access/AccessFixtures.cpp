/*
 * Gives the accessibility tests their shared pieces. Whether the bus can be read is judged from
 * the environment alone. A Python reader is started with this process's id and an output path,
 * then polled until it exits, and its tab-separated lines are parsed into objects. Picture buttons
 * are found by walking the window tree, and keys are simulated. The AccessTest fixture resets the
 * application around each test and opens a main window, the transfer window, or the first-run
 * wizard, whose steps a modal-dialog hook runs inside the wizard's own modal loop.
 */
#include "access/AccessFixtures.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/filename.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "core/Init.h"
#include "core/Registry.h"
#include "model/FileList.h"
#include "windows/transfer/filexfer.h"
#include "startup/StartupFixtures.h"
#include "windows/common/PictureButton.h"
#include "windows/wizard/contentwizard.h"

extern char** environ;

namespace access_test {

std::string NoBusReason()
{
    // The test environment's own reason is checked first, then the toolkit being kept off the bus,
    // then the bus being absent; an empty result means none applies.
    if (const char* why = std::getenv("TIDEWRIGHT_NO_ACCESSIBILITY_BUS"))
        return why;
    if (std::getenv("NO_AT_BRIDGE"))
        return "NO_AT_BRIDGE is set, so the toolkit stays off the bus; run this program through "
               "tests/support/run-with-accessibility-bus (ctest does)";
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        return "there is no session bus; run this program through tests/support/run-with-accessibility-bus "
               "(ctest does)";
    return std::string();
}

namespace {

// The system's Python, which has the bus bindings; else the first on PATH.
std::string Python()
{
    return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// Each line is depth, role, name and states, separated by tabs, with the states separated by
// commas; lines without exactly four fields are skipped. For example "2\tpush
// button\tOK\tfocusable,showing" gives depth 2, role "push button", name "OK" and two states. An
// empty fourth field gives no states, and a depth that is not a number gives 0.
std::vector<AccessibleObject> ParseObjects(const std::string& text)
{
    std::vector<AccessibleObject> objects;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        size_t start = 0;
        for (;;) {
            const size_t tab = line.find('\t', start);
            // With no tab left, the rest of the line becomes the last field, so three tabs give
            // four fields.
            fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        if (fields.size() != 4)
            continue;
        AccessibleObject object;
        object.depth = std::atoi(fields[0].c_str());
        object.role = fields[1];
        object.name = fields[2];
        std::istringstream states(fields[3]);
        std::string state;
        while (std::getline(states, state, ','))
            object.states.insert(state);
        objects.push_back(object);
    }
    return objects;
}

} // namespace

std::vector<AccessibleObject> ReadAccessibleObjects(std::string& error)
{
    error.clear();
    tw::test::TempDir dir;
    const std::string output = (dir / "objects.txt").utf8_string();
    const std::string script = (tw::test::SourceDir() + "/tests/access/read-accessible-tree.py").utf8_string();
    const std::string python = Python();
    const std::string pid = std::to_string(getpid());
    // The reader gets this process's id, to find this program on the bus, and the file to write.
    // The list ends with the null that posix_spawnp requires.
    std::vector<char*> argv = {const_cast<char*>(python.c_str()), const_cast<char*>(script.c_str()),
                               const_cast<char*>(pid.c_str()), const_cast<char*>(output.c_str()), nullptr};
    pid_t reader = -1;
    // posix_spawnp searches PATH when the name is the bare "python3".
    if (posix_spawnp(&reader, python.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        error = "cannot start " + python;
        return {};
    }
    // The reader asks this program over the bus: the loop must keep running.
    int status = 0;
    bool ended = false;
    tw::test::WaitFor(
        [&] {
            // Once the child has been reaped, ended stays true, so waitpid is not called again for
            // a pid that is gone.
            ended = ended || waitpid(reader, &status, WNOHANG) == reader;
            return ended;
        });
    // WaitFor gave up while the reader still ran: it is killed and reaped so that no zombie is
    // left.
    if (!ended) {
        kill(reader, SIGKILL);
        waitpid(reader, &status, 0);
        error = "the reader did not finish";
        return {};
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // The status -1 stands for a reader that did not exit normally, for example one killed by
        // a signal.
        error = "the reader failed with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                " (see its message above)";
        return {};
    }
    std::vector<AccessibleObject> objects = ParseObjects(tw::test::ReadFile(wxString::FromUTF8(output)));
    // A reader that exits with 0 but leaves no parsable line is still reported as a failure.
    if (objects.empty())
        error = "the reader wrote no objects";
    return objects;
}

int CountObjects(const std::vector<AccessibleObject>& objects, const std::string& role, const std::string& name)
{
    int count = 0;
    for (const AccessibleObject& o : objects)
        count += o.role == role && o.name == name;
    return count;
}

std::vector<wxPictureButton*> PictureButtons(wxWindow* window, bool shownOnly)
{
    std::vector<wxPictureButton*> found;
    std::function<void(wxWindow*)> walk = [&](wxWindow* w) {
        for (wxWindow* child : w->GetChildren()) {
            // Child top-level windows such as dialogs are left out, and the walk does not descend
            // into them either.
            if (child->IsTopLevel())
                continue;
            auto* button = dynamic_cast<wxPictureButton*>(child);
            if (button && (!shownOnly || button->IsShownOnScreen()))
                found.push_back(button);
            // The walk descends into every child, buttons included, so the result is in
            // depth-first order of the tree.
            walk(child);
        }
    };
    walk(window);
    return found;
}

void PressKey(int keyCode)
{
    wxUIActionSimulator keys;
    keys.Char(keyCode);
}

void AccessTest::SetUp()
{
    startup_test::ResetApp();
    ASSERT_TRUE(CInit::InitializeAppFolders());
}

void AccessTest::TearDown()
{
    // The list is copied first, so destroying windows cannot disturb the iteration; the
    // application's top window is left to ResetApp.
    for (wxWindow* w : std::vector<wxWindow*>(wxTopLevelWindows.begin(), wxTopLevelWindows.end()))
        if (w != app.topWindow)
            w->Destroy();
    startup_test::ResetApp();
}

wxWindow* AccessTest::Start(const wxString& mode)
{
    // The stored view mode decides which main window Startup opens.
    startup_test::WriteSetting("General/DefaultView", mode);
    if (!app.Startup() || !app.topWindow)
        return nullptr;
    wxWindow* top = app.topWindow;
    tw::test::WaitFor([top] { return top->IsShownOnScreen(); });
    tw::test::Pump(100);
    return top;
}

wxWindow* AccessTest::OpenTransferWindow(CFileList& list)
{
    {
        // The braces end the config object before the transfer window is created.
        CUserConfig config;
        config.WriteText("Connection/connection", CRegistry::kNetworkConnection);
    }
    list.xferMode = 1;
    FileXfer* w = FileXfer::CreateInstance(&list, wxGetApp().TransferWindowJob(), nullptr, wxID_ANY,
                                           "File Transfer and Control Status", wxDefaultPosition, wxSize(670, 500),
                                           wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER);
    w->ShowModal();
    tw::test::WaitFor([w] { return w->IsShownOnScreen(); });
    tw::test::Pump(100);
    return w;
}

namespace {

// Hands the first content wizard that starts a modal run to `steps`, inside
// that run, then cancels it.
class FirstWizardSteps : public wxModalDialogHook
{
public:
    // Registering in the constructor and unregistering in the destructor limit the hook to dialogs
    // that start while this object lives.
    explicit FirstWizardSteps(std::function<void(ContentWizard*)> steps) : m_steps(std::move(steps)) { Register(); }
    ~FirstWizardSteps() override { Unregister(); }
    bool ran = false;
    bool ended = false;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* wizard = dynamic_cast<ContentWizard*>(dialog);
        // Returning wxID_NONE lets the dialog run normally, so other dialogs and any later wizard
        // pass untouched.
        if (!wizard || ran)
            return wxID_NONE;
        ran = true;
        // The weak reference makes the guard do nothing if the wizard has been destroyed before it
        // fires.
        wxWeakRef<wxDialog> ref(dialog);
        m_guard.Bind(wxEVT_TIMER, [ref](wxTimerEvent&) {
            if (ref && ref->IsModal())
                ref->EndModal(wxID_CANCEL);
        });
        // CallAfter runs the steps once the wizard's modal loop is handling events, that is,
        // inside the loop.
        wizard->CallAfter([this, wizard] {
            tw::test::WaitFor([wizard] { return wizard->IsShownOnScreen(); });
            tw::test::Pump(100);
            m_steps(wizard);
            if (wizard->IsModal())
                wizard->EndModal(wxID_CANCEL);
            // A run that Cancel left open is ended once the guard has passed.
            if (wizard->IsModal())
                m_guard.StartOnce(tw::test::kHangGuardMs);
        });
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        // RunFirstRunWizard waits on this flag for the wizard's loop to end.
        if (dynamic_cast<ContentWizard*>(dialog))
            ended = true;
    }

private:
    std::function<void(ContentWizard*)> m_steps;
    wxTimer m_guard;
};

} // namespace

bool AccessTest::RunFirstRunWizard(const std::function<void(ContentWizard*)>& steps)
{
    FirstWizardSteps run(steps);
    if (!app.Startup() || !app.topWindow)
        return false;
    // The wait allows three guard periods, enough for the steps and then the guard's own ending of
    // the wizard.
    tw::test::WaitFor([&] { return run.ended; }, 3 * tw::test::kHangGuardMs);
    return run.ran && run.ended;
}

} // namespace access_test
