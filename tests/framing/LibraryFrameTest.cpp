// The Library window under a window manager that frames and places
// windows (the wm-sim stand-in), started as the program starts: where the
// frame opens, its sashes, and the outer size it stores when a mode switch
// or a close takes it away. A program of its own: the toolkit remembers a
// manager's frame sizes for the rest of the process.
#include <wx/display.h>
#include <wx/splitter.h>

#include "startup/StartupFixtures.h"
#include "support/ChildProgram.h"
#include "windows/basic/basicwindow.h"
#include "windows/library/batchwindow.h"
#include "windows/wizard/ContentWizardLauncher.h"

using namespace startup_test;

namespace {

// The window manager stand-in on the tests' display, for the test's life.
class WindowManager
{
public:
    WindowManager()
    {
        m_child = tw::test::StartChildProgram({tw::test::StandInProgram("wm-sim")}, true, 10000);
    }
    ~WindowManager() { tw::test::StopChildProgram(m_child); }
    bool Running() const { return m_child.firstLine == "ready"; }

private:
    tw::test::ChildProgram m_child;
};

class LibraryFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetApp();
        m_wizard = tw::SetContentWizardRunner([](wxWindow*, int) { return false; });
        if (!manager.Running())
            GTEST_SKIP() << "the window manager stand-in could not manage the display";
        // A previous run left these.
        WriteSetting("General/DefaultView", "Batch");
        WriteSetting("General/Width", "940");
        WriteSetting("General/Height", "724");
        WriteSetting("General/HSashPos", "300");
        WriteSetting("General/VSashPos", "316");
    }
    void TearDown() override
    {
        ResetApp();
        tw::SetContentWizardRunner(m_wizard);
    }

    // The Library window once it is on the screen and laid out.
    BatchWindow* Library()
    {
        auto* library = dynamic_cast<BatchWindow*>(app.topWindow);
        if (library && !tw::test::WaitFor([&] { return library->m_sashesTracked; }, 5000))
            ADD_FAILURE() << "the Library window was not laid out";
        tw::test::Pump(100);
        return library;
    }

    TidewrightApp& app = wxGetApp();
    tw::test::TempHome home;
    WindowManager manager;
    tw::ContentWizardRunner m_wizard;
};

std::string Text(const wxSize& size) { return std::to_string(size.x) + "x" + std::to_string(size.y); }

// The stored outer size, "<width>x<height>".
std::string StoredSize()
{
    return ReadSetting("General/Width").utf8_string() + "x" + ReadSetting("General/Height").utf8_string();
}

} // namespace

// A cold start in the Library mode: the frame opens with the stored outer
// size, centred on the screen, and its sashes where they were stored (the
// window manager places a new window itself; the sashes would keep where the
// splitters had to put them while they were smaller).
TEST_F(LibraryFrameTest, AColdStartOpensCentredWithTheStoredSashes)
{
    ASSERT_TRUE(app.Startup());
    BatchWindow* library = Library();
    ASSERT_NE(library, nullptr);
    const wxRect area = wxDisplay(0u).GetClientArea();
    const wxSize size = library->GetSize();
    EXPECT_EQ(Text(size), "940x724");
    const wxPoint centred(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2);
    EXPECT_TRUE(tw::test::WaitFor([&] { return library->GetPosition() == centred; }, 2000))
        << "at " << library->GetPosition().x << "," << library->GetPosition().y << ", not " << centred.x << ","
        << centred.y;
    EXPECT_EQ(library->m_outerSplitter->GetSashPosition(), 300);
    EXPECT_EQ(library->m_innerSplitter->GetSashPosition(), 316);
    tw::test::Screenshot(library, wxFileName::GetTempDir() + "/tw-library-cold-start.png");
}

// Library -> Basic -> Library three times through the windows' own
// commands, then a close: the stored outer size is the size the frame had
// on the screen each time, and each new Library frame opens with it, not
// smaller by the window manager's frame.
TEST_F(LibraryFrameTest, ModeSwitchesAndACloseKeepTheStoredSize)
{
    ASSERT_TRUE(app.Startup());
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        BatchWindow* library = Library();
        ASSERT_NE(library, nullptr);
        EXPECT_EQ(Text(library->GetSize()), "940x724");
        wxCommandEvent toBasic(wxEVT_MENU, ID_BATCH_BASIC_MODE);
        library->GetEventHandler()->ProcessEvent(toBasic);
        auto* basic = dynamic_cast<BasicWindow*>(app.topWindow);
        ASSERT_NE(basic, nullptr);
        tw::test::Pump(100);
        EXPECT_EQ(StoredSize(), "940x724");
        wxCommandEvent toLibrary(wxEVT_MENU, ID_BASIC_LIBRARY_MODE);
        basic->GetEventHandler()->ProcessEvent(toLibrary);
    }
    BatchWindow* library = Library();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(Text(library->GetSize()), "940x724");
    wxWeakRef<wxFrame> closing(library);
    library->Close();
    ASSERT_TRUE(tw::test::WaitFor([&] { return !closing; }, 2000));
    EXPECT_EQ(StoredSize(), "940x724");
}
