// What a screen reader finds in the main windows, read over the desktop's
// accessibility bus as a reader does: every picture button a named push
// button, the map, the trees and the lists named with their kind, and the
// check boxes of the wizard's preference grids named by row and column.
#include <gtest/gtest.h>

#include <set>

#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/treectrl.h>

#include "access/AccessFixtures.h"
#include "startup/StartupFixtures.h"
#include "windows/wizard/contentwizard.h"
#include "windows/wizard/preferencespage.h"
#include "windows/wizard/wizardnavigator.h"
#include "windows/wizard/wizardpagebase.h"
#include "xferwindow/XferFixtures.h"
#include "platform/Accessible.h"
#include "windows/common/PictureButton.h"

using namespace access_test;

namespace {

std::string Utf8(const wxString& text)
{
    return text.utf8_string();
}

// Every picture button of `window` is on the bus as a focusable push button
// named by its tooltip (or, without one, by a name of its own).
void ExpectButtonsNamed(wxWindow* window, const std::vector<AccessibleObject>& objects, size_t atLeast)
{
    const std::vector<wxPictureButton*> buttons = PictureButtons(window, true);
    EXPECT_GE(buttons.size(), atLeast);
    for (wxPictureButton* b : buttons) {
        const std::string tip = Utf8(b->GetToolTipText());
        const std::string name = tip.empty() ? Utf8(tw::AccessibleName(b)) : tip;
        SCOPED_TRACE("button " + std::to_string(b->GetId()) + " \"" + name + "\"");
        EXPECT_FALSE(name.empty()) << "a button without a name";
        bool found = false;
        for (const AccessibleObject& o : objects)
            if (o.role == "push button" && o.name == name) {
                found = true;
                EXPECT_TRUE(o.states.count("focusable")) << "not focusable";
            }
        EXPECT_TRUE(found) << "not on the bus as a named push button";
    }
    // (A hidden button is passed over by readers: the transfer window's
    // message button gets its tooltip when it shows.)
    for (const AccessibleObject& o : objects)
        EXPECT_FALSE(o.role == "push button" && o.name.empty() && o.states.count("showing"))
            << "an unnamed push button";
}

} // namespace

// Each main window as a reader finds it right after the program started in it.
TEST_F(AccessTest, MainWindowsAreNamedOnTheBus)
{
    REQUIRE_ACCESSIBILITY_BUS();
    struct Control {
        const char* role;
        const char* name;
    };
    struct Case {
        const char* mode;
        size_t buttons;   // picture buttons at least
        std::vector<Control> controls;
    };
    const std::vector<Case> cases = {
        {"LoadWindow", 29, {{"canvas", "Content map"}, {"tree", "Content suggestions"}}},
        {"Basic", 11, {{"canvas", "Download area map"}, {"list", "Product list"}}},
        {"Batch", 0, {{"tree", "Content catalogue"}, {"list", "Batches"}, {"list", "Batch items"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        wxWindow* window = Start(c.mode);
        ASSERT_NE(window, nullptr);
        std::string error;
        const std::vector<AccessibleObject> objects = ReadAccessibleObjects(error);
        ASSERT_TRUE(error.empty()) << error;
        ExpectButtonsNamed(window, objects, c.buttons);
        for (const Control& control : c.controls)
            EXPECT_EQ(CountObjects(objects, control.role, control.name), 1)
                << control.role << " \"" << control.name << "\"";
        startup_test::ResetApp();
    }
}

// The transfer window's tools and the wizard's page strip (over the Portal).
TEST_F(AccessTest, TransferToolsAndWizardStripAreNamedOnTheBus)
{
    REQUIRE_ACCESSIBILITY_BUS();
    {
        SCOPED_TRACE("transfer window");
        xfer_test::QuickClose quick;
        CFileList list;
        auto* xfer = dynamic_cast<FileXfer*>(OpenTransferWindow(list));
        ASSERT_NE(xfer, nullptr);
        std::string error;
        const std::vector<AccessibleObject> objects = ReadAccessibleObjects(error);
        ASSERT_TRUE(error.empty()) << error;
        ExpectButtonsNamed(xfer, objects, 5);
        EXPECT_EQ(CountObjects(objects, "push button", "Start weather transfer"), 1);
        xfer_test::CloseAndWait(xfer);
    }

    SCOPED_TRACE("wizard");
    wxWindow* portal = Start("LoadWindow");
    ASSERT_NE(portal, nullptr);
    ContentWizard wizard(portal, ID_CONTENTWIZARD);
    bool stepsRan = false;
    wizard.CallAfter([&] {
        stepsRan = true;
        tw::test::WaitFor([&] { return wizard.IsShownOnScreen(); });
        tw::test::Pump(100);
        auto* page = dynamic_cast<ContentWizardPage*>(wizard.GetCurrentPage());
        std::string error;
        const std::vector<AccessibleObject> objects = ReadAccessibleObjects(error);
        EXPECT_TRUE(error.empty()) << error;
        EXPECT_NE(page, nullptr);
        if (page && error.empty())
            ExpectButtonsNamed(page->GetNavigator(), objects, 11);
        wizard.EndModal(wxID_CANCEL);
    });
    wizard.RunFromPage(1);
    EXPECT_TRUE(stepsRan);
}

// The content preferences page, reached from the first-run wizard by its
// page strip: each check box of its two grids, which shows no text, is named
// by its column and row as the page shows them, and no two alike.
TEST_F(AccessTest, PreferenceGridCheckBoxesAreNamedByColumnAndRow)
{
    REQUIRE_ACCESSIBILITY_BUS();
    std::vector<AccessibleObject> objects;
    std::string error;
    size_t boxes = 0;
    const bool ran = RunFirstRunWizard([&](ContentWizard* wizard) {
        wxWindow* welcome = wizard->GetCurrentPage();
        wxCommandEvent next(wxEVT_BUTTON, wxID_FORWARD);
        next.SetEventObject(wizard->FindWindow(wxID_FORWARD));
        wizard->FindWindow(wxID_FORWARD)->GetEventHandler()->ProcessEvent(next);
        ASSERT_TRUE(tw::test::WaitFor([&] { return wizard->GetCurrentPage() != welcome; }));
        auto* page = dynamic_cast<ContentWizardPage*>(wizard->GetCurrentPage());
        ASSERT_NE(page, nullptr);
        wxWindow* strip = page->GetNavigator()->GetPageButton(10);
        ASSERT_NE(strip, nullptr);
        wxCommandEvent click(wxEVT_BUTTON, strip->GetId());
        click.SetEventObject(strip);
        strip->GetEventHandler()->ProcessEvent(click);
        ASSERT_TRUE(tw::test::WaitFor([&] { return wizard->GetCurrentPage() == wizard->m_preferencesPage; }));
        tw::test::Pump(150);
        for (wxWindow* child : wizard->m_preferencesPage->GetChildren())
            boxes += dynamic_cast<wxCheckBox*>(child) != nullptr;
        tw::test::Screenshot(wizard, wxFileName::GetTempDir() + "/tw-reader-preferences-page.png");
        objects = ReadAccessibleObjects(error);
    });
    ASSERT_TRUE(ran) << "the first run opened no wizard";
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(boxes, 52u) << "35 GRIB and 17 provider cells";

    // Corners of both grids and the headers of two lines.
    for (const char* name : {"GFS Wind", "Mediterranean Wave", "Continent Wind", "NMG Air Temperature",
                             "Polar Regions 500 mb", "Continent Air Temperature", "Terrafin Surface Currents",
                             "NOAA Hycom Mixed Layer Depth", "Miami Hycom 48N to 78S Salinity",
                             "Hi Res GHRSST Sea Surface Height"})
        EXPECT_EQ(CountObjects(objects, "check box", name), 1) << name;
    // Every check box shown has a name of its own: the grids' and none other.
    std::multiset<std::string> shown;
    for (const AccessibleObject& o : objects)
        if (o.role == "check box" && o.states.count("showing"))
            shown.insert(o.name);
    EXPECT_EQ(shown.count(""), 0u) << "unnamed check boxes";
    EXPECT_EQ(shown.size(), boxes);
    EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()).size(), shown.size()) << "two named alike";
}
