// The Library window on a desktop with a real window manager (openbox, see
// support/run-with-window-manager): where its frame opens, the size it
// opens with, its sashes, and what it stores, at a cold start, after mode
// switches through the Basic window and the Portal, after a transfer window,
// and across a close. Positions and sizes are the X server's: the outer
// frame, the manager's title bar and borders included. Each case runs in a
// program of its own (see RunInOwnProgram).
#include <cstdio>
#include <cstdlib>

#include <sys/wait.h>
#include <unistd.h>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/splitter.h>
#include <wx/toolbar.h>

#include "startup/StartupFixtures.h"
#include "support/DesktopFrame.h"
#include "windows/basic/basicwindow.h"
#include "windows/library/batchwindow.h"
#include "windows/portal/loadwindow.h"
#include "windows/transfer/filexfer.h"
#include "windows/wizard/ContentWizardLauncher.h"
#include "xferwindow/XferFixtures.h"

using namespace startup_test;
using tw::test::DesktopFrame;

namespace {

// Each case runs in a program of its own, started as a user starts the
// program: a first window of a process is framed and placed otherwise than
// later ones (the toolkit keeps the manager's frame sizes of the windows it
// has seen). The test program runs itself again for the one case.
constexpr const char* kOwnProgram = "TIDEWRIGHT_FRAMING_OWN_PROGRAM";

bool InOwnProgram() { return std::getenv(kOwnProgram) != nullptr; }

void RunInOwnProgram()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    const std::string command = std::string(kOwnProgram) + "=1 timeout 300 '" + self + "' --gtest_filter='" +
                                info->test_suite_name() + "." + info->name() + "' 2>&1";
    FILE* program = popen(command.c_str(), "r");
    ASSERT_NE(program, nullptr);
    std::string output;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, program)) > 0;)
        output.append(buffer, n);
    const int status = pclose(program);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the case failed in its own program:\n" << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << "the case did not pass:\n" << output;
}

// The items list's headings: its child window above the rows.
wxWindow* Headings(wxListCtrl* list)
{
    wxWindow* headings = nullptr;
    for (wxWindow* child : list->GetChildren())
        if (!headings || child->GetPosition().y < headings->GetPosition().y)
            headings = child;
    return headings;
}

// How many dark (text) pixels `window` shows on the screen now.
int DarkPixelsShown(wxWindow* window)
{
    const wxSize size = window->GetClientSize();
    wxClientDC screen(window);
    wxBitmap picture(size.x, size.y);
    wxMemoryDC memory(picture);
    memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
    memory.SelectObject(wxNullBitmap);
    const wxImage image = picture.ConvertToImage();
    int dark = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            dark += image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 200;
    return dark;
}

class LibraryFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetApp();
        m_wizard = tw::SetContentWizardRunner([](wxWindow*, int) { return false; });
        REQUIRE_WINDOW_MANAGER();
        if (!InOwnProgram()) {
            RunInOwnProgram();
            m_ranApart = true;
            return;
        }
        // What the user left last time.
        WriteSetting("General/DefaultView", "Batch");
        WriteSetting("General/Width", "940");
        WriteSetting("General/Height", "724");
        WriteSetting("General/HSashPos", "300");
        WriteSetting("General/VSashPos", "316");
    }
    void TearDown() override
    {
        if (FileXfer* xfer = xfer_test::FindXfer())
            xfer_test::CloseAndWait(xfer);
        ResetApp();
        tw::SetContentWizardRunner(m_wizard);
    }

    template <class Window>
    Window* Top()
    {
        return dynamic_cast<Window*>(app.topWindow);
    }

    // The window now on top, once the desktop shows it and it stays put.
    DesktopFrame Settled(wxWindow* window)
    {
        const DesktopFrame frame = tw::test::SettledFrameOnDesktop(window);
        EXPECT_TRUE(frame.viewable) << "the desktop did not show the window, or kept moving it: "
                                    << tw::test::Describe(frame);
        return frame;
    }

    // Where the Library stands after `what`: the stored outer size, centred
    // in the work area and wholly inside it, its sashes as stored, and the
    // stored sashes untouched.
    void ExpectAsStored(const std::string& what, const wxString& width = "940", const wxString& height = "724",
                        int outerSash = 300, int innerSash = 316)
    {
        SCOPED_TRACE(what);
        auto* library = Top<BatchWindow>();
        ASSERT_NE(library, nullptr) << "the Library is not the main window";
        const DesktopFrame frame = Settled(library);
        const tw::test::ScreenArea area = tw::test::DesktopWorkArea();
        EXPECT_EQ(std::to_string(frame.width) + "x" + std::to_string(frame.height),
                  width.utf8_string() + "x" + height.utf8_string())
            << "outer size on the screen";
        const int centredX = area.x + (area.width - frame.width) / 2;
        const int centredY = area.y + (area.height - frame.height) / 2;
        EXPECT_LE(std::abs(frame.x - centredX), 1) << "frame at " << tw::test::Describe(frame) << ", centred is "
                                                   << centredX << "," << centredY;
        EXPECT_LE(std::abs(frame.y - centredY), 1) << "frame at " << tw::test::Describe(frame) << ", centred is "
                                                   << centredX << "," << centredY;
        EXPECT_TRUE(frame.x >= area.x && frame.y >= area.y && frame.x + frame.width <= area.x + area.width &&
                    frame.y + frame.height <= area.y + area.height)
            << "frame at " << tw::test::Describe(frame) << " is not wholly on the screen";
        EXPECT_EQ(library->m_outerSplitter->GetSashPosition(), outerSash);
        EXPECT_EQ(library->m_innerSplitter->GetSashPosition(), innerSash);
        EXPECT_EQ(ReadSetting("General/HSashPos"), wxString::Format("%d", outerSash));
        EXPECT_EQ(ReadSetting("General/VSashPos"), wxString::Format("%d", innerSash));
    }

    // A picture of the whole screen, as the user sees it, when
    // TIDEWRIGHT_SCREENSHOTS names a folder.
    void Picture(const std::string& name)
    {
        const char* folder = std::getenv("TIDEWRIGHT_SCREENSHOTS");
        if (folder && *folder) {
            EXPECT_TRUE(tw::test::ScreenshotOfScreen(std::string(folder) + "/" + name + ".png")) << name;
        }
    }

    // A mode command of the window on top, as its menu item or button sends it.
    void Command(int id)
    {
        wxWindow* top = app.topWindow;
        ASSERT_NE(top, nullptr);
        wxCommandEvent event(dynamic_cast<LoadWindow*>(top) ? wxEVT_BUTTON : wxEVT_MENU, id);
        event.SetEventObject(top);
        top->GetEventHandler()->ProcessEvent(event);
        ASSERT_NE(app.topWindow, top) << "the mode did not change";
    }

    // A click of the real pointer in the middle of `control`.
    void Click(wxWindow* control)
    {
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(tw::test::WaitFor([&] { return control->IsShownOnScreen() && control->IsEnabled(); }));
        const wxRect rect = control->GetScreenRect();
        ASSERT_TRUE(tw::test::PointerClick(rect.x + rect.width / 2, rect.y + rect.height / 2))
            << "xdotool could not click";
    }

    // Opens the transfer window from the main window on top by a click on
    // its Download button, and closes it by its Close button.
    void OpenAndCloseATransferWindow(int downloadButton)
    {
        wxWindow* top = app.topWindow;
        Settled(top);
        Click(top->FindWindow(downloadButton));
        FileXfer* xfer = nullptr;
        ASSERT_TRUE(tw::test::WaitFor([&] { return (xfer = xfer_test::FindXfer()) != nullptr; }))
            << "the transfer window did not open";
        wxWeakRef<FileXfer> ref(xfer);
        Settled(xfer);
        Click(xfer->FindWindow(FileXfer::ID_CLOSE_BUTTON));
        ASSERT_TRUE(tw::test::WaitFor([&] { return !ref; })) << "the transfer window did not close";
        FileXfer::WaitForWorkers(tw::test::kHangGuardMs);
        ASSERT_TRUE(tw::test::WaitFor([&] { return top->IsEnabled(); }));
    }

    TidewrightApp& app = wxGetApp();
    tw::test::TempHome home;
    tw::ContentWizardRunner m_wizard;
    // The case ran in a program of its own (SetUp), not here.
    bool m_ranApart = false;
};

} // namespace

// A cold start with the Library as start view: the stored outer size,
// centred on the screen and wholly on it, the stored sashes.
TEST_F(LibraryFrameTest, AColdStartOpensCentredWithTheStoredSizeAndSashes)
{
    if (m_ranApart)
        return;
    ASSERT_TRUE(app.Startup());
    ExpectAsStored("cold start");
    Picture("library-cold-start");

    // The items list's headings show in their bold font: what is on the
    // screen is what they draw when asked to draw again.
    auto* library = Top<BatchWindow>();
    ASSERT_NE(library, nullptr);
    wxWindow* headings = Headings(library->m_itemsList);
    ASSERT_NE(headings, nullptr);
    EXPECT_EQ(headings->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    const int shown = DarkPixelsShown(headings);
    headings->Refresh();
    headings->Update();
    tw::test::RunLoopUntilIdle();
    EXPECT_EQ(shown, DarkPixelsShown(headings)) << "the headings on the screen are not drawn in their font";
}

// A size stored on a larger screen: the frame opens as large as the work
// area and wholly on it, its title bar and close box on the screen.
TEST_F(LibraryFrameTest, AStoredSizeLargerThanTheScreenOpensWhollyOnIt)
{
    if (m_ranApart)
        return;
    WriteSetting("General/Width", "1600");
    WriteSetting("General/Height", "1200");
    ASSERT_TRUE(app.Startup());
    const tw::test::ScreenArea area = tw::test::DesktopWorkArea();
    ExpectAsStored("a size larger than the screen", wxString::Format("%d", area.width),
                   wxString::Format("%d", area.height));
    Picture("library-larger-than-the-screen");
}

// Without anything stored: 800 x 600, centred; the sashes at 500 and 400 as
// far as the splitters allow, and nothing stored for them by the layout.
TEST_F(LibraryFrameTest, AFirstStartOpensCentredAtTheDefaultSize)
{
    if (m_ranApart)
        return;
    for (const char* key : {"General/Width", "General/Height", "General/HSashPos", "General/VSashPos"})
        CUserConfig().DeleteEntry(key);
    ASSERT_TRUE(app.Startup());
    auto* library = Top<BatchWindow>();
    ASSERT_NE(library, nullptr);
    const DesktopFrame frame = Settled(library);
    const tw::test::ScreenArea area = tw::test::DesktopWorkArea();
    EXPECT_EQ(std::to_string(frame.width) + "x" + std::to_string(frame.height), "800x600");
    EXPECT_LE(std::abs(frame.x - (area.x + (area.width - frame.width) / 2)), 1) << tw::test::Describe(frame);
    EXPECT_LE(std::abs(frame.y - (area.y + (area.height - frame.height) / 2)), 1) << tw::test::Describe(frame);
    // The outer splitter is lower than 500 + 100: its sash keeps 100 pixels
    // for the items list.
    wxSplitterWindow* outer = library->m_outerSplitter;
    EXPECT_EQ(outer->GetSashPosition(),
              std::min(500, outer->GetClientSize().y - outer->GetMinimumPaneSize() - outer->GetSashSize()));
    EXPECT_EQ(library->m_innerSplitter->GetSashPosition(), 400);
    EXPECT_EQ(ReadSetting("General/HSashPos"), "<absent>");
    EXPECT_EQ(ReadSetting("General/VSashPos"), "<absent>");
}

// Library -> other window -> Library, three times each way, through the
// windows' own commands: every Library frame opens as the last one stood,
// none grows or shrinks by the other window's frame.
TEST_F(LibraryFrameTest, RoundTripsThroughBasicAndPortalKeepSizePlaceAndSashes)
{
    if (m_ranApart)
        return;
    struct Way {
        const char* name;
        int away;   // the Library's command
        int back;   // the other window's command
    };
    const Way ways[] = {
        {"Basic", ID_BATCH_BASIC_MODE, ID_BASIC_LIBRARY_MODE},
        {"Portal", ID_BATCH_PORTAL_MODE, ID_LOAD_LIBRARY_MODE_BUTTON},
    };
    ASSERT_TRUE(app.Startup());
    ExpectAsStored("cold start");
    for (const Way& way : ways) {
        for (int round = 1; round <= 3; ++round) {
            SCOPED_TRACE(std::string("through the ") + way.name + ", round " + std::to_string(round));
            Command(way.away);
            Settled(app.topWindow);
            EXPECT_EQ(ReadSetting("General/Width") + "x" + ReadSetting("General/Height"), "940x724")
                << "the size stored as the Library went";
            Command(way.back);
            ExpectAsStored(std::string("back from the ") + way.name);
        }
        Picture(std::string("library-after-") + way.name + "-round-trips");
    }
}

// The Library after a transfer window was opened and closed in the Basic
// window or in the Portal (real clicks on Download and Close, and on the
// Portal's Library button).
TEST_F(LibraryFrameTest, ASwitchAfterATransferWindowOpensCentred)
{
    if (m_ranApart)
        return;
    struct From {
        const char* name;
        const char* view;
        int download;
        int library;
    };
    const From froms[] = {
        {"Basic", "Basic", ID_BASIC_DOWNLOAD_BUTTON, ID_BASIC_LIBRARY_MODE},
        {"Portal", "LoadWindow", tw::portal::kDownloadButton, ID_LOAD_LIBRARY_MODE_BUTTON},
    };
    for (const From& from : froms) {
        SCOPED_TRACE(from.name);
        ResetApp();
        WriteSetting("General/DefaultView", from.view);
        ASSERT_TRUE(app.Startup());
        OpenAndCloseATransferWindow(from.download);
        if (dynamic_cast<LoadWindow*>(app.topWindow)) {
            wxWindow* portal = app.topWindow;
            Click(portal->FindWindow(from.library));
            ASSERT_TRUE(tw::test::WaitFor([&] { return app.topWindow != portal; })) << "the click did not switch";
        } else {
            Command(from.library);
        }
        ExpectAsStored(std::string("after a transfer window in the ") + from.name);
        Picture(std::string("library-after-transfer-window-in-") + from.name);
    }
}

// The user moves the inner sash with the pointer and resizes the frame
// through the window manager, then closes it by the manager (as its close
// box does): the next Library opens with
// that size, centred, and with the sash where the user left it.
TEST_F(LibraryFrameTest, ACloseKeepsTheUsersSizeAndSash)
{
    if (m_ranApart)
        return;
    ASSERT_TRUE(app.Startup());
    ExpectAsStored("cold start");
    auto* library = Top<BatchWindow>();
    ASSERT_NE(library, nullptr);

    // The sash between the catalogue tree and the batches list, 60 pixels
    // to the right.
    wxSplitterWindow* inner = library->m_innerSplitter;
    const wxPoint sash = inner->ClientToScreen(
        wxPoint(inner->GetSashPosition() + inner->GetSashSize() / 2, inner->GetClientSize().y / 2));
    ASSERT_TRUE(tw::test::PointerDrag(sash.x, sash.y, sash.x + 60, sash.y)) << "xdotool could not drag";
    ASSERT_TRUE(tw::test::WaitFor([&] { return ReadSetting("General/VSashPos") == "376"; }))
        << "the dragged sash was not stored: " << ReadSetting("General/VSashPos") << ", sash at "
        << inner->GetSashPosition();
    EXPECT_EQ(inner->GetSashPosition(), 376);

    // A larger frame, resized through the window manager.
    tw::test::AskDesktopToResize(library, 1000, 760);
    ASSERT_TRUE(tw::test::WaitFor([&] { return library->GetSize() != wxSize(940, 724); }))
        << "the window manager did not resize the frame";
    const DesktopFrame resized = Settled(library);
    ASSERT_EQ(std::to_string(resized.width) + "x" + std::to_string(resized.height), "1000x760");

    wxWeakRef<wxFrame> closing(library);
    tw::test::AskDesktopToClose(library);
    ASSERT_TRUE(tw::test::WaitFor([&] { return !closing; })) << "the close box did not close the Library";
    EXPECT_EQ(ReadSetting("General/Width") + "x" + ReadSetting("General/Height"), "1000x760")
        << "the stored size is the one the frame had on the screen";

    // The next start.
    ResetApp();
    ASSERT_TRUE(app.Startup());
    ExpectAsStored("the start after the close", "1000", "760", 300, 376);
    Picture("library-after-close");
}
