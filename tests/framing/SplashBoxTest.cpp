// A box the start-up asks for while its splash is up: the splash stays above
// every other window on a desktop, so a box under it would be out of sight
// with the program seemingly stuck until the splash timed out.
#include <wx/splash.h>

#include "platform/Locations.h"
#include "startup/StartupFixtures.h"
#include "support/DesktopFrame.h"
#include "support/SeenBoxes.h"

using namespace startup_test;

namespace {

bool SplashShown()
{
    for (wxWindow* window : wxTopLevelWindows) {
        if (window->IsKindOf(CLASSINFO(wxSplashScreen)) && window->IsShown())
            return true;
    }
    return false;
}

} // namespace

TEST(SplashBoxTest, ABoxAtStartIsNotHiddenUnderTheSplash)
{
    REQUIRE_WINDOW_MANAGER();
    TidewrightApp& app = wxGetApp();
    ResetApp();
    tw::test::TempHome home;
    tw::test::ResetUi();
    tw::test::ClearLog();
    FakeResources res;
    wxFileName::Mkdir(res / "res", 0700, wxPATH_MKDIR_FULL);
    ASSERT_TRUE(wxCopyFile(tw::test::ResourcesDir() + "/res/LaunchScreen.bmp", res / "res/LaunchScreen.bmp"));
    // A folder at the catalogue's name: it cannot be opened, and its box
    // ends the start.
    const wxString dbDir = tw::UserDataDir() + "/DB";
    wxFileName::Mkdir(dbDir + "/zir.db", 0700, wxPATH_MKDIR_FULL);

    tw::test::SeenBoxes seen;
    std::vector<bool> underSplash;
    bool splashMade = false;
    tw::SetMessageBoxHandler([&](const tw::MessageBoxRequest& request) {
        tw::test::Ui().boxes.push_back(request);
        splashMade = splashMade || app.splashScreen;
        underSplash.push_back(SplashShown());
        return int(wxOK);
    });
    app.splashTimeoutMs = 9000;
    const bool started = app.Startup();
    app.splashTimeoutMs = 0;
    tw::test::Pump(50);

    EXPECT_FALSE(started);
    const std::vector<wxString> all = seen.All();
    ASSERT_EQ(all.size(), 1u) << "one box ends the start";
    EXPECT_TRUE(all[0].Contains("Cannot open zir.db")) << all[0];
    ASSERT_EQ(underSplash.size(), 1u);
    ASSERT_TRUE(splashMade) << "the start showed no splash";
    EXPECT_FALSE(underSplash[0]) << "the box opened while the splash was still on screen";
    EXPECT_FALSE(SplashShown());
    tw::test::ResetUi();
    ResetApp();
}
