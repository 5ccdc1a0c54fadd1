// Message boxes as a user meets them on a desktop run by a real window
// manager (openbox): the real box, drawn by the desktop's toolkit, not the
// tests' scripted one. A box fits the screen's work area with its buttons on
// it, whatever the length of its text: a text taller than the screen scrolls
// inside the box, and the wheel brings its last line into sight. Its
// buttons, their labels and the answers that Return and Escape give are
// those of a box of short text, which looks as it always has. The suite
// runs once on the tests' usual screen and again on a 1024 x 768 screen
// with text at 125 %; the pictures (the whole screen, the manager's frames
// included) are kept in the build tree's desktop-pictures folder.
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "core/Registry.h"
#include "core/UnwritableFolder.h"
#include "platform/Launcher.h"
#include "platform/UiHooks.h"
#include "startup/StartupFixtures.h"
#include "support/BoxOnScreen.h"
#include "support/DesktopFrame.h"
#include "support/GatewaySim.h"
#include "support/ImmutableFolder.h"
#include "support/SeenBoxes.h"
#include "windows/wizard/ContentWizardLauncher.h"
#include "xferwindow/XferFixtures.h"

using tw::test::BoxOnScreen;
using tw::test::RootRect;
using tw::test::WaitFor;

namespace {

// Far beyond what the slowest machine needs for a box to come up, settle
// and take the focus: only a box that never does meets it.
constexpr int kHangGuardMs = 180000;

wxString PictureDir()
{
    const wxString dir = wxString(TIDEWRIGHT_TEST_BINARY_DIR) + "/desktop-pictures";
    wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    return dir;
}

// The whole screen as a user sees it, the manager's frames included.
void ScreenPicture(const wxString& name)
{
    tw::test::RunLoopUntilIdle(1000);
    const wxSize screen = wxGetDisplaySize();
    tw::test::ScreenshotOfScreen(
        wxString::Format("%s/%s-%dx%d.png", PictureDir(), name, screen.x, screen.y).utf8_string());
}

bool ToolsThere()
{
    for (const char* tool : {"xdotool", "import"})
        if (tw::FindExecutable(tool).empty())
            return false;
    return true;
}

// Every dialog the program shows modally, counted; on each real message
// box, once it is on screen, `step` runs inside the box's own loop (the
// step ends the box as a user does, by a key).
class RealBoxes : public wxModalDialogHook
{
public:
    using Step = std::function<void(wxDialog*)>;
    explicit RealBoxes(Step step) : m_step(std::move(step)) { Register(); }
    ~RealBoxes() override { Unregister(); }

    std::vector<wxString> shown;   // "caption: text" of each
    int stepsRun = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        shown.push_back(dialog->GetTitle() + ": " + (box ? box->GetMessage() : wxString()));
        if (!box)
            return wxID_NONE;
        // The box makes its window once its loop runs: the step waits for it.
        auto watch = std::make_unique<wxTimer>();
        watch->Bind(wxEVT_TIMER, [this, dialog, timer = watch.get()](wxTimerEvent&) {
            if (!dialog->GetHandle() || !tw::test::ReadBox(dialog).found)
                return;
            timer->Stop();
            ++stepsRun;
            m_step(dialog);
        });
        watch->Start(20);
        m_watches.push_back(std::move(watch));
        return wxID_NONE;
    }
    void Exit(wxDialog*) override { m_watches.clear(); }

private:
    Step m_step;
    std::vector<std::unique_ptr<wxTimer>> m_watches;
};

// The box as it stands once the manager has placed it and given it the
// focus.
BoxOnScreen SettledBox(wxDialog* box)
{
    tw::test::SettledFrameOnDesktop(box, kHangGuardMs);
    WaitFor([&] { return tw::test::ReadBox(box).active; }, kHangGuardMs);
    return tw::test::ReadBox(box);
}

// Scrolls the text down as a user does, by rolling the wheel over it or by
// Page Down, until its last line is in sight or it is scrolled to its end;
// the box as it stands then.
BoxOnScreen ScrolledToTheEnd(wxDialog* box, bool byKeys)
{
    BoxOnScreen seen = tw::test::ReadBox(box);
    while (!seen.textInSight.Contains(seen.lastLine) && !seen.scrolledToTheEnd) {
        const int before = seen.scrolledBy;
        if (!(byKeys ? tw::test::TypeKey("Page_Down") : tw::test::RollWheelOverText(box, 3))) {
            ADD_FAILURE() << "xdotool failed";
            break;
        }
        // Every roll or key moves the text: only a text that never moves
        // meets the hang guard.
        if (!WaitFor([&] { return tw::test::ReadBox(box).scrolledBy != before; }, kHangGuardMs)) {
            ADD_FAILURE() << "the text did not move from " << before;
            break;
        }
        seen = tw::test::ReadBox(box);
    }
    return seen;
}

// What every box must give a user: its frame and buttons inside the work
// area, and the last line of its text in sight there, once scrolled to it
// (by the wheel, or by keys) where the text scrolls.
void ExpectWholeOnScreen(wxDialog* box, const BoxOnScreen& seen, const wxString& picture, bool byKeys = false)
{
    const RootRect area = tw::test::AreaRect(tw::test::DesktopWorkArea());
    RootRect frame;
    frame.x = seen.frame.x;
    frame.y = seen.frame.y;
    frame.width = seen.frame.width;
    frame.height = seen.frame.height;
    EXPECT_TRUE(seen.frame.framed) << "the manager put no frame round the box";
    EXPECT_TRUE(area.Contains(frame)) << "the box's frame at " << Describe(frame) << ", work area " << Describe(area);
    EXPECT_FALSE(seen.buttons.empty());
    for (const tw::test::BoxButton& button : seen.buttons)
        EXPECT_TRUE(area.Contains(button.where) && frame.Contains(button.where))
            << button.label << " at " << Describe(button.where) << ", work area " << Describe(area);
    ScreenPicture(picture);
    const BoxOnScreen end = seen.textScrolls ? ScrolledToTheEnd(box, byKeys) : seen;
    if (seen.textScrolls)
        ScreenPicture(picture + "-scrolled");
    EXPECT_TRUE(end.textInSight.Contains(end.lastLine) && area.Contains(end.lastLine))
        << "the text's last line at " << Describe(end.lastLine) << ", in sight " << Describe(end.textInSight)
        << ", work area " << Describe(area);
}

} // namespace

class MessageBoxOnDesktopSmallScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        startup_test::ResetApp();
        m_wizard = tw::SetContentWizardRunner(nullptr);
        tw::test::ResetUi();
        tw::test::ClearLog();
        // The real boxes, not the scripted ones.
        tw::SetMessageBoxHandler(nullptr);
    }
    void TearDown() override
    {
        tw::test::ResetUi();
        startup_test::ResetApp();
        tw::SetContentWizardRunner(m_wizard);
    }

    tw::test::TempHome home;
    tw::ContentWizardRunner m_wizard;
};

// A Library transfer whose batches download into three folders that cannot
// be written (on a read-only disk, on a full disk, immutable) and one that
// can: the notice at its end names each left-out folder with its files, a
// text taller than a 768 px screen at 125 %. The box fits the work area with
// its OK button on the screen, its last line can be scrolled into sight,
// and Return ends it.
TEST_F(MessageBoxOnDesktopSmallScreen, TransferNoticeOfThreeUnwritableFoldersFitsTheScreen)
{
    REQUIRE_WINDOW_MANAGER();
    if (!ToolsThere())
        GTEST_SKIP() << "xdotool or ImageMagick's import is not installed";
    if (::geteuid() != 0)
        GTEST_SKIP() << "a full or read-only disk and an immutable folder need root (mount, chattr)";
    TidewrightApp& app = wxGetApp();
    tw::test::TempDir dir;
    tw::test::GatewaySim sim;
    ASSERT_TRUE(sim.Running()) << "gateway stand-in did not start";
    sim.Configure();
    {
        CUserConfig config;
        config.WriteText("Misc/xfer_rate", "102400 600");
    }
    startup_test::WriteSetting("General/DefaultView", "Batch");

    // Three folders no file can be written to, each with its tmp folder.
    const wxString readOnly = dir / "card/Charts";
    const wxString full = dir / "stick/Forecasts";
    const wxString locked = dir / "Locked Batch";
    tw::test::UnwritableFolder readOnlyDisk(dir / "card", tw::test::UnwritableFolder::ReadOnly,
                                            [&] { wxFileName::Mkdir(readOnly + "/tmp", 0777, wxPATH_MKDIR_FULL); });
    ASSERT_TRUE(readOnlyDisk.Ready()) << readOnlyDisk.Reason();
    tw::test::UnwritableFolder fullDisk(dir / "stick", tw::test::UnwritableFolder::Full,
                                        [&] { wxFileName::Mkdir(full + "/tmp", 0777, wxPATH_MKDIR_FULL); });
    ASSERT_TRUE(fullDisk.Ready()) << fullDisk.Reason();
    ASSERT_TRUE(wxFileName::Mkdir(locked + "/tmp", 0777, wxPATH_MKDIR_FULL));
    tw::test::ImmutableFolder immutable(locked);
    if (!immutable.Ready())
        GTEST_SKIP() << "this file system cannot make a folder immutable";
    const wxString good = dir / "Good";
    ASSERT_TRUE(wxFileName::Mkdir(good, 0777, wxPATH_MKDIR_FULL));

    struct Folder {
        wxString path;
        const char* prefix;
        int files;
    };
    const Folder folders[] = {{readOnly, "chart", 13}, {full, "forecast", 13}, {locked, "locked", 13}, {good, "good", 1}};
    CActiveFileList files;
    for (const Folder& f : folders) {
        for (int k = 1; k <= f.files; ++k) {
            const wxString name = wxString::Format("%s-%02d.grb", f.prefix, k);
            sim.Serve(name, tw::test::SampleBytes(2000, static_cast<unsigned>(k)));
            xfer_test::Active a;
            a.id = name;
            a.path = "/gfs/" + name;
            a.folder = f.path;
            a.runstat = 0;
            xfer_test::AddActive(files, a);
        }
    }

    // Every box from the start on is a real one, looked at and ended by
    // Return.
    BoxOnScreen seen;
    RealBoxes boxes([&](wxDialog* box) {
        seen = SettledBox(box);
        ExpectWholeOnScreen(box, seen, "transfer-notice");
        EXPECT_TRUE(tw::test::TypeKey("Return"));
    });
    ASSERT_TRUE(app.Startup());
    auto* library = dynamic_cast<wxTopLevelWindow*>(app.topWindow);
    ASSERT_NE(library, nullptr);
    WaitFor([&] { return library->IsShownOnScreen() && library->IsActive(); }, kHangGuardMs);
    xfer_test::DoneRecorder rec;
    rec.onDone = [&](wxCommandEvent& e) { app.FileTransferEpilogue(files, e.GetInt() != 0, nullptr); };
    ASSERT_TRUE(app.FileTransferStart(files, &rec, wxCommandEventHandler(xfer_test::DoneRecorder::OnDone), 2,
                                      nullptr));
    FileXfer* xfer = xfer_test::FindXfer();
    ASSERT_NE(xfer, nullptr);
    xfer_test::Click(xfer, FileXfer::ID_GO_BUTTON);
    ASSERT_TRUE(WaitFor([&] { return FileXfer::LiveWorkers() == 0 && !xfer->HasWorker() && xfer->GetState() != 3; },
                        kHangGuardMs))
        << xfer->m_log->GetValue();
    wxWeakRef<FileXfer> ref(xfer);
    xfer_test::Click(xfer, FileXfer::ID_CLOSE_BUTTON);
    // The notice comes up as the window closes; Return ends it.
    ASSERT_TRUE(WaitFor([&] { return !ref && !rec.results.empty() && !tw::BoxesUp(); }, kHangGuardMs));

    ASSERT_EQ(boxes.shown.size(), 1u) << tw::test::SeenBoxes::Listed(boxes.shown);
    EXPECT_EQ(boxes.stepsRun, 1);
    const wxString& notice = boxes.shown[0];
    EXPECT_TRUE(notice.StartsWith("Notice: The transfer did not fully succeed.")) << notice;
    for (const wxString& folder : {readOnly, full, locked})
        EXPECT_TRUE(notice.Contains(folder)) << folder;
    // The box showed the whole text, in the toolkit's own labels.
    wxString shownText = wxString::FromUTF8(seen.text);
    shownText.Replace("\r", "");
    shownText.Replace("\n", "");
    wxString told = notice.Mid(wxString("Notice: ").size());
    told.Replace("\r", "");
    told.Replace("\n", "");
    EXPECT_EQ(shownText.utf8_string(), told.utf8_string());
    EXPECT_TRUE(wxFileExists(good + "/good-01.grb"));
}

namespace {

// A box's text that fits any screen, and one taller than the tallest
// screen the tests use.
wxString ShortText()
{
    return "The batch could not be exported.";
}

wxString LongText()
{
    wxString text = "The transfer did not fully succeed. These files were not requested:\n";
    for (int line = 1; line <= 80; ++line)
        text << wxString::Format("    file number %d of the list.grb\n", line);
    text << "The last line of the text.";
    return text;
}

struct KeyCase {
    const char* name;
    long style;
    const char* key;   // typed on the box
    int answer;        // what the box gives its caller
    bool scrollByKeys;   // Page Down, not the wheel
    const char* yes = "";
    const char* no = "";
};

std::string Labels(const BoxOnScreen& seen)
{
    std::string labels;
    for (const tw::test::BoxButton& button : seen.buttons)
        labels += "[" + button.label + (button.isDefault ? " (default)" : "") + "]";
    return labels;
}

} // namespace

// Boxes of every kind the program asks for, each shown once with a short
// text and once with a text taller than the screen: both fit the work area
// with their buttons on it, the long text scrolls to its last line (by the
// wheel or by Page Down), and the two show the same buttons with the same
// labels and default and give the same answer to Return and Escape. The
// short text does not scroll.
TEST_F(MessageBoxOnDesktopSmallScreen, ALongTextScrollsAndTheButtonsAnswerAsForAShortOne)
{
    REQUIRE_WINDOW_MANAGER();
    if (!ToolsThere())
        GTEST_SKIP() << "xdotool or ImageMagick's import is not installed";
    // The boxes of the running program stand over its main window.
    wxFrame main(nullptr, wxID_ANY, "Tidewright", wxDefaultPosition, wxSize(800, 600));
    main.Show();
    main.Raise();
    ASSERT_TRUE(tw::test::SettledFrameOnDesktop(&main, kHangGuardMs).viewable);

    const KeyCase cases[] = {
        {"OK, Return", wxOK | wxICON_INFORMATION, "Return", wxOK, false},
        {"OK, Escape", wxOK | wxICON_ERROR, "Escape", wxCANCEL, true},
        {"Yes/No, Return", wxYES_NO, "Return", wxYES, false},
        {"Yes/No with No the default, Return", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, "Return", wxNO, true},
        {"Yes/No/Cancel, Escape", wxYES_NO | wxCANCEL, "Escape", wxCANCEL, false},
        {"own labels, No the default, Return", wxYES_NO | wxNO_DEFAULT, "Return", wxNO, true, "Replace", "Keep"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string labels[2];
        for (int longText = 0; longText < 2; ++longText) {
            SCOPED_TRACE(longText ? "long text" : "short text");
            tw::MessageBoxRequest request;
            request.message = longText ? LongText() : ShortText();
            request.caption = "Notice";
            request.style = c.style;
            request.parent = &main;
            request.yesLabel = c.yes;
            request.noLabel = c.no;
            BoxOnScreen seen;
            RealBoxes boxes([&](wxDialog* box) {
                seen = SettledBox(box);
                ExpectWholeOnScreen(box, seen,
                                    wxString::Format("box-%zu-%s", static_cast<size_t>(&c - cases),
                                                     longText ? "long" : "short"),
                                    c.scrollByKeys);
                EXPECT_TRUE(tw::test::TypeKey(c.key));
            });
            EXPECT_EQ(tw::MessageBox(request), c.answer);
            EXPECT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.stepsRun, 1);
            EXPECT_EQ(seen.textScrolls, longText == 1);
            labels[longText] = Labels(seen);
        }
        EXPECT_EQ(labels[1], labels[0]);
    }
}

// A box whose text holds a word wider than the screen (a folder name of
// the user's, say): it fits the work area too, the word scrolls sideways,
// and Return gives OK.
TEST_F(MessageBoxOnDesktopSmallScreen, AWordWiderThanTheScreenScrollsSideways)
{
    REQUIRE_WINDOW_MANAGER();
    if (!ToolsThere())
        GTEST_SKIP() << "xdotool or ImageMagick's import is not installed";
    wxFrame main(nullptr, wxID_ANY, "Tidewright", wxDefaultPosition, wxSize(800, 600));
    main.Show();
    main.Raise();
    ASSERT_TRUE(tw::test::SettledFrameOnDesktop(&main, kHangGuardMs).viewable);
    wxString word;
    for (int part = 0; part < 40; ++part)
        word << "WeatherFilesForTheCrossing";
    BoxOnScreen seen;
    RealBoxes boxes([&](wxDialog* box) {
        seen = SettledBox(box);
        ExpectWholeOnScreen(box, seen, "box-wide-word");
        EXPECT_TRUE(tw::test::TypeKey("Return"));
    });
    EXPECT_EQ(tw::MessageBox("The download folder " + word + " cannot be written.", "Error", wxOK | wxICON_ERROR,
                             &main),
              wxOK);
    EXPECT_EQ(boxes.stepsRun, 1);
    EXPECT_TRUE(seen.textScrolls);
}
