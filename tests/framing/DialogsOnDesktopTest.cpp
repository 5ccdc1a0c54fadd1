// Dialogs as a user meets them on a desktop run by a real window manager
// (openbox), opened from the Library window's own commands: the content
// wizard's text forecasts and Buoys pages, the connection settings and the
// batch dialog of New Batch and Batch > Rename. Keys and clicks go through the X
// server as a user's do. The suites named "SmallScreen" run once on the
// tests' usual screen and again on a 1024 x 768 screen with text at 125 %;
// their pictures (the whole screen, the manager's frames included) are kept
// in the build tree's desktop-pictures folder.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/modalhook.h>
#include <wx/regex.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/wizard.h>

#include "library/ModalDriver.h"
#include "model/BatchDB.h"
#include "platform/Launcher.h"
#include "startup/StartupFixtures.h"
#include "support/DesktopFrame.h"
#include "support/FitCheck.h"
#include "support/SeenBoxes.h"
#include "windows/library/BatchDialog.h"
#include "windows/library/batchwindow.h"
#include "windows/transfer/connsettings.h"
#include "windows/wizard/ContentWizardLauncher.h"
#include "windows/wizard/contentwizard.h"
#include "windows/wizard/WizardRules.h"
#include "windows/map/MapPanel.h"
#include "windows/wizard/accountpage.h"
#include "windows/wizard/buoyspage.h"
#include "windows/wizard/textforecastspage.h"
#include "windows/wizard/wizardpagebase.h"

using library_test::ModalDriver;
using tw::test::Pump;
using tw::test::WaitFor;

namespace {

wxString PictureDir()
{
    const wxString dir = wxString(TIDEWRIGHT_TEST_BINARY_DIR) + "/desktop-pictures";
    wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    return dir;
}

// The whole screen as a user sees it, the manager's frames included.
void ScreenPicture(const wxString& name)
{
    Pump(200);
    const wxSize screen = wxGetDisplaySize();
    const wxString path = wxString::Format("%s/%s-%dx%d.png", PictureDir(), name, screen.x, screen.y);
    std::system(("import -window root '" + path.utf8_string() + "' >/dev/null 2>&1").c_str());
}

// The output of a shell command.
std::string Output(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

// The outer rectangle of the shown window with this exact title as the X
// server has it: the window with the frame the manager put round it.
// Empty when it cannot be read.
wxRect OuterFrame(const wxString& title, std::string* read = nullptr)
{
    const std::string window = "W=$(xdotool search --onlyvisible --name '^" + title.utf8_string()
                               + "$' 2>/dev/null | tail -n 1); [ -n \"$W\" ] || exit 1; ";
    const std::string geometry = Output(window + "xwininfo -id \"$W\"");
    const std::string extents = Output(window + "xprop -id \"$W\" _NET_FRAME_EXTENTS");
    int x = 0, y = 0, width = 0, height = 0;
    const auto value = [&](const char* key, int& to) {
        const size_t at = geometry.find(std::string(key) + ":");
        if (at != std::string::npos)
            to = std::atoi(geometry.c_str() + at + strlen(key) + 1);
    };
    value("Absolute upper-left X", x);
    value("Absolute upper-left Y", y);
    value("Width", width);
    value("Height", height);
    if (read)
        *read = geometry + extents;
    int left = 0, right = 0, top = 0, bottom = 0;
    const size_t equals = extents.find('=');
    if (width <= 0 || equals == std::string::npos
        || std::sscanf(extents.c_str() + equals + 1, " %d, %d, %d, %d", &left, &right, &top, &bottom) != 4)
        return wxRect();
    return wxRect(x - left, y - top, width + left + right, height + top + bottom);
}

std::string Text(const wxRect& r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x"
           + std::to_string(r.height);
}

// A left click on a control, through the X server: at its middle, or at
// the given share of its width from the left (a drop-down box's text, not
// its button).
void ClickOn(wxWindow* control, double across = 0.5)
{
    wxUIActionSimulator mouse;
    const wxRect r = control->GetScreenRect();
    mouse.MouseMove(r.x + static_cast<int>(r.width * across), r.y + r.height / 2);
    Pump(30);
    mouse.MouseClick();
}

// A left click on a control once the X server has it under the pointer: a
// window the manager is still moving or resizing is clicked where it comes
// to stand. False when it never came under the pointer.
bool ClickWhereItIs(wxWindow* control)
{
    wxUIActionSimulator mouse;
    const bool there = WaitFor([&] {
        const wxRect r = control->GetScreenRect();
        mouse.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
        Pump(30);
        wxPoint at;
        return wxFindWindowAtPointer(at) == control;
    });
    mouse.MouseClick();
    return there;
}

bool FocusIn(wxWindow* top)
{
    wxWindow* focus = wxWindow::FindFocus();
    return focus && wxGetTopLevelParent(focus) == top;
}

std::string FocusName()
{
    wxWindow* focus = wxWindow::FindFocus();
    if (!focus)
        return "nothing";
    return wxString::Format("%s %d '%s'", focus->GetClassInfo()->GetClassName(), focus->GetId(), focus->GetLabel())
        .utf8_string();
}

// The results the program's own modal dialogs ended with, in order.
class ModalResults : public wxModalDialogHook
{
public:
    ModalResults() { Register(); }
    ~ModalResults() override { Unregister(); }
    std::vector<int> results;

protected:
    int Enter(wxDialog*) override { return wxID_NONE; }
    void Exit(wxDialog* dialog) override
    {
        const wxClassInfo* info = dialog->GetClassInfo();
        if (info && !wxString(info->GetClassName()).StartsWith("wx"))
            results.push_back(dialog->GetReturnCode());
    }
};

// The program started in the Library window on a fresh home, as a user
// who left it there last time; the boxes a user sees are counted.
class DesktopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        startup_test::ResetApp();
        m_wizard = tw::SetContentWizardRunner(nullptr);
        tw::test::ClearLog();
        startup_test::WriteSetting("General/DefaultView", "Batch");
    }
    void TearDown() override
    {
        startup_test::ResetApp();
        tw::SetContentWizardRunner(m_wizard);
    }

    BatchWindow* StartLibrary()
    {
        if (!app.Startup())
            return nullptr;
        auto* library = dynamic_cast<BatchWindow*>(app.topWindow);
        if (library)
            WaitFor([library] { return library->IsShownOnScreen() && library->IsActive(); });
        Pump(100);
        return library;
    }

    // Runs a Library command as its menu item sends it.
    static void Command(BatchWindow* library, int id)
    {
        wxCommandEvent menu(wxEVT_MENU, id);
        menu.SetEventObject(library);
        library->GetEventHandler()->ProcessEvent(menu);
    }

    TidewrightApp& app = wxGetApp();
    tw::test::TempHome home;
    tw::ContentWizardRunner m_wizard;
};

} // namespace

// ---------------------------------------------------------------- the wizard's text forecasts page

class DialogsOnDesktopSmallScreen : public DesktopTest
{
};

// The content wizard from the Library's Tools menu, Next clicked to the
// text forecasts page: every text of the page shows whole (the long map
// buttons too), the page needs no sideways scrolling, its Finish button is
// on the screen (the page scrolled down where it is taller than its room),
// and the wizard with its frame lies inside the work area.
TEST_F(DialogsOnDesktopSmallScreen, TextForecastsPageShowsEveryTextAndItsFinishButton)
{
    REQUIRE_WINDOW_MANAGER();
    // The frame is read from the X server.
    for (const char* tool : {"xdotool", "xwininfo", "xprop"})
        if (tw::FindExecutable(tool).empty())
            GTEST_SKIP() << tool << " is not installed";
    tw::test::SeenBoxes seen;
    BatchWindow* library = StartLibrary();
    ASSERT_NE(library, nullptr);

    ModalDriver driver;
    bool checked = false;
    driver.On("ContentWizard", [&](wxDialog* dialog) {
        auto* wizard = static_cast<ContentWizard*>(dialog);
        EXPECT_TRUE(WaitFor([&] { return wizard->IsShownOnScreen() && FocusIn(wizard); }));
        Pump(150);
        for (int place = 1; place <= 3; ++place) {
            ClickOn(wizard->FindWindow(wxID_FORWARD));
            ASSERT_TRUE(WaitFor([&] { return wizard->GetCurrentPage() == wizard->GetChainPage(place); }))
                << "Next did not reach place " << place;
        }
        WizardPage3* page = wizard->m_textForecastsPage;
        Pump(300);
        ScreenPicture("text-forecasts-page");

        EXPECT_EQ(tw::test::ClippedText(wizard), "");
        EXPECT_LE(page->GetVirtualSize().x, page->GetClientSize().x)
            << "the page scrolls sideways: " << page->GetVirtualSize().x << " px in " << page->GetClientSize().x;
        const wxRect area = wxDisplay(0u).GetClientArea();
        wxButton* finish = page->GetFinishButton();
        ASSERT_NE(finish, nullptr);
        // Below the rest, where the page scrolls down to (and no further
        // than across).
        page->Scroll(0, page->GetVirtualSize().y);
        Pump(100);
        const wxRect seenArea = wxRect(page->ClientToScreen(wxPoint(0, 0)), page->GetClientSize()).Intersect(area);
        EXPECT_TRUE(seenArea.Contains(finish->GetScreenRect()))
            << "Finish at " << Text(finish->GetScreenRect()) << ", seen " << Text(seenArea);
        ScreenPicture("text-forecasts-page-scrolled-down");
        page->Scroll(0, 0);
        for (int id : {WizardPage3::ID_COASTAL_MAP, WizardPage3::ID_OFFSHORE_MAP, WizardPage3::ID_HIGHSEAS_MAP,
                       WizardPage3::ID_METAREA_MAP}) {
            wxWindow* button = page->FindWindow(id);
            EXPECT_TRUE(area.Contains(button->GetScreenRect())) << button->GetLabel();
        }
        std::string read;
        const wxRect frame = OuterFrame(wizard->GetTitle(), &read);
        EXPECT_FALSE(frame.IsEmpty()) << "the wizard's frame could not be read: " << read;
        EXPECT_TRUE(area.Contains(frame)) << "the wizard's frame at " << Text(frame) << ", work area " << Text(area)
                                          << "; as the X server has it:\n" << read;
        EXPECT_EQ(tw::test::UnreachableText(wizard), "");
        checked = true;
        ClickOn(wizard->FindWindow(wxID_CANCEL));
    });
    Command(library, ID_BATCH_CONTENT_WIZARD);
    EXPECT_TRUE(checked);
    ASSERT_FALSE(driver.shown.empty());
    EXPECT_EQ(driver.shown.front().className, "ContentWizard");
    EXPECT_EQ(tw::test::SeenBoxes::Listed(seen.All()), "");
}

namespace {

// The wizard's pages in the order Next shows them, each with the name its
// picture is kept under.
struct WizardPageCase {
    int place;
    const char* picture;
};

const WizardPageCase kWizardPages[] = {
    {0, "wizard-welcome"},
    {1, "wizard-grib-weather"},
    {2, "wizard-weather-charts"},
    {3, "wizard-text-forecasts"},
    {4, "wizard-satellite-imagery"},
    {5, "wizard-buoys"},
    {6, "wizard-ocean-data"},
    {7, "wizard-fishing-data"},
    {8, "wizard-content-preferences"},
    {9, "wizard-home-location"},
    {10, "wizard-gps"},
    {11, "wizard-account"},
};

// The place in the chain of the page the wizard shows; -1 for none.
int PlaceShown(ContentWizard* wizard)
{
    for (int place = 0; place < tw::wizard::kChainLength; ++place)
        if (wizard->GetCurrentPage() == wizard->GetChainPage(place))
            return place;
    return -1;
}

} // namespace

// The content wizard from the Library's Tools menu, walked page by page
// with Next as a user does: on every page each control (check boxes,
// buttons, the page's own Finish, text fields, lists, recursively) lies
// inside the page as it stands and inside the screen, nothing is scrolled
// and nothing needs scrolling, sideways or down, and every text shows whole
// in its control; the text fields and drop-down boxes too: the account
// page's Port # field shows a stored five-digit port whole.
TEST_F(DialogsOnDesktopSmallScreen, EveryWizardPageShowsEveryControlWithoutScrolling)
{
    REQUIRE_WINDOW_MANAGER();
    static_assert(sizeof kWizardPages / sizeof kWizardPages[0] == tw::wizard::kChainLength, "every page");
    for (const char* tool : {"xdotool", "xwininfo", "xprop"})
        if (tw::FindExecutable(tool).empty())
            GTEST_SKIP() << tool << " is not installed";
    startup_test::WriteSetting("Gateway/port", "43425");
    tw::test::SeenBoxes seen;
    BatchWindow* library = StartLibrary();
    ASSERT_NE(library, nullptr);

    ModalDriver driver;
    int checked = 0;
    driver.On("ContentWizard", [&](wxDialog* dialog) {
        auto* wizard = static_cast<ContentWizard*>(dialog);
        EXPECT_TRUE(WaitFor([&] { return wizard->IsShownOnScreen() && FocusIn(wizard); }));
        for (const WizardPageCase& c : kWizardPages) {
            SCOPED_TRACE(c.picture);
            wxWizardPageSimple* page = wizard->GetChainPage(c.place);
            if (c.place > 0) {
                EXPECT_TRUE(ClickWhereItIs(wizard->FindWindow(wxID_FORWARD))) << "Next not under the pointer";
            }
            ASSERT_TRUE(WaitFor([&] { return wizard->GetCurrentPage() == page && page->IsShownOnScreen(); }))
                << "Next did not reach place " << c.place << "; the wizard shows place " << PlaceShown(wizard);
            // The wizard lays a page out as it shows it and once more when
            // the loop runs again: given a while to settle.
            EXPECT_TRUE(WaitFor([&] { return tw::test::FieldsLaidOut(page); }));
            WaitFor([&] {
                return tw::test::OutOfSightText(page).empty() && tw::test::ClippedText(page).empty()
                       && tw::test::HiddenFieldText(page).empty() && tw::test::HiddenComboText(page).empty();
            });
            ScreenPicture(c.picture);

            EXPECT_EQ(tw::test::OutOfSightText(page), "");
            EXPECT_EQ(tw::test::ClippedText(page), "");
            EXPECT_EQ(tw::test::HiddenFieldText(page), "");
            EXPECT_EQ(tw::test::HiddenComboText(page), "");
            if (auto* content = dynamic_cast<ContentWizardPage*>(page)) {
                wxButton* finish = content->GetFinishButton();
                ASSERT_NE(finish, nullptr);
                EXPECT_TRUE(finish->IsShownOnScreen());
            }
            ++checked;
        }
        // The stored port, whole and unchanged.
        auto* port = dynamic_cast<wxComboBox*>(wizard->m_accountPage->FindWindow(WizardPage10::ID_ACCOUNT_PORT));
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(port->GetValue(), "43425");
        // The wizard's own buttons and frame stay inside the screen.
        EXPECT_EQ(tw::test::OutOfSightText(wizard), "");
        std::string read;
        const wxRect frame = OuterFrame(wizard->GetTitle(), &read);
        const wxRect area = wxDisplay(0u).GetClientArea();
        EXPECT_TRUE(area.Contains(frame)) << "the wizard's frame at " << Text(frame) << ", work area " << Text(area)
                                          << "; as the X server has it:\n" << read;
        ClickOn(wizard->FindWindow(wxID_CANCEL));
    });
    Command(library, ID_BATCH_CONTENT_WIZARD);
    EXPECT_EQ(checked, tw::wizard::kChainLength);
    ASSERT_FALSE(driver.shown.empty());
    EXPECT_EQ(driver.shown.front().className, "ContentWizard");
    EXPECT_EQ(tw::test::SeenBoxes::Listed(seen.All()), "");
}

// The wizard's Buoys page, reached with Next: the pointer moved through the
// X server across the world map, every position the page writes beside
// "Mouse Cursor Coordinates:" shows whole, three-digit longitudes among
// them; the picture is taken with the pointer where the widest was shown.
TEST_F(DialogsOnDesktopSmallScreen, BuoysPageShowsEveryPositionUnderThePointerWhole)
{
    REQUIRE_WINDOW_MANAGER();
    tw::test::SeenBoxes seen;
    BatchWindow* library = StartLibrary();
    ASSERT_NE(library, nullptr);

    ModalDriver driver;
    std::set<wxString> shown;
    driver.On("ContentWizard", [&](wxDialog* dialog) {
        auto* wizard = static_cast<ContentWizard*>(dialog);
        EXPECT_TRUE(WaitFor([&] { return wizard->IsShownOnScreen() && FocusIn(wizard); }));
        WizardPage5* page = wizard->m_buoysPage;
        for (int place = 1; wizard->GetCurrentPage() != page && place <= tw::wizard::kChainLength; ++place) {
            EXPECT_TRUE(ClickWhereItIs(wizard->FindWindow(wxID_FORWARD))) << "Next not under the pointer";
            ASSERT_TRUE(WaitFor([&] { return wizard->GetCurrentPage() == wizard->GetChainPage(place); }))
                << "Next did not reach place " << place;
        }
        ASSERT_TRUE(WaitFor([&] { return page->IsShownOnScreen() && tw::test::FieldsLaidOut(page); }));
        wxMapPanel* map = page->GetMapPanel();
        wxStaticText* label = page->GetCoordinateLabel();
        const wxRegEx position("^[0-9]{1,2}\\.[0-9]{2}[NS] - [0-9]{1,3}\\.[0-9]{2}[EW]$");
        const wxRect area = map->GetScreenRect();
        wxUIActionSimulator mouse;
        wxPoint widestAt;
        int widest = -1;
        for (int row = 1; row <= 3; ++row) {
            for (int column = 1; column <= 8; ++column) {
                const wxPoint at(area.x + area.width * column / 9, area.y + area.height * row / 4);
                const wxString before = label->GetLabel();
                mouse.MouseMove(at);
                WaitFor([&] { return label->GetLabel() != before; });
                Pump(20);
                const wxString text = label->GetLabel();
                EXPECT_TRUE(position.Matches(text)) << text;
                shown.insert(text);
                const int width = label->GetTextExtent(text).x;
                if (width > widest) {
                    widest = width;
                    widestAt = at;
                }
                EXPECT_EQ(tw::test::ClippedText(page), "") << "with the pointer at " << text;
            }
        }
        mouse.MouseMove(widestAt);
        Pump(100);
        ScreenPicture("wizard-buoys-widest-position");
        ClickOn(wizard->FindWindow(wxID_CANCEL));
    });
    Command(library, ID_BATCH_CONTENT_WIZARD);
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const wxString& text) {
        return text.AfterLast(' ').length() == 7;   // "123.45W"
    })) << "no three-digit longitude was shown";
    EXPECT_EQ(tw::test::SeenBoxes::Listed(seen.All()), "");
}

// ---------------------------------------------------------------- connection settings

// The Library's Settings item: the Port # field shows a five-digit port
// whole, typed by a user as the dialog opens, and OK stores it.
TEST_F(DialogsOnDesktopSmallScreen, ConnectionSettingsShowAFiveDigitPortWhole)
{
    REQUIRE_WINDOW_MANAGER();
    tw::test::SeenBoxes seen;
    BatchWindow* library = StartLibrary();
    ASSERT_NE(library, nullptr);

    ModalDriver driver;
    int opened = 0;
    driver.On("ConnSettings", [&](wxDialog* dialog) {
        auto* port = dynamic_cast<wxComboBox*>(dialog->FindWindow(ConnSettings::ID_PORT));
        ASSERT_NE(port, nullptr);
        EXPECT_TRUE(WaitFor([&] { return dialog->IsShownOnScreen() && FocusIn(dialog); }));
        ClickOn(port, 0.25);
        EXPECT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == port; })) << FocusName();
        port->SelectAll();
        wxUIActionSimulator keys;
        keys.Text("65535");
        EXPECT_TRUE(WaitFor([&] { return port->GetValue() == "65535"; })) << port->GetValue();
        for (long cursor : {0L, -1L}) {
            if (cursor)
                port->SetInsertionPointEnd();
            else
                port->SetInsertionPoint(0);
            Pump(50);
            EXPECT_EQ(tw::test::HiddenComboText(dialog), "") << (cursor ? "cursor at the end" : "cursor at the start");
        }
        EXPECT_EQ(tw::test::ClippedText(dialog), "");
        ScreenPicture("connection-settings");
        ++opened;
        ClickOn(dialog->FindWindow(ConnSettings::ID_OK));
    });
    Command(library, ID_BATCH_SETTINGS);
    EXPECT_EQ(opened, 1);
    ASSERT_EQ(driver.shown.size(), 1u);
    EXPECT_EQ(startup_test::ReadSetting("Gateway/port").utf8_string(), "65535");
    EXPECT_EQ(tw::test::SeenBoxes::Listed(seen.All()), "");
}

// ---------------------------------------------------------------- the batch dialog by keys

namespace {

struct KeyCase {
    const char* name;
    int command;         // the Library command that opens the dialog
    const char* typed;   // typed as the dialog opens
    int lastKey;         // WXK_RETURN or WXK_ESCAPE
    const char* picture;
    bool nameEditable = true;
};

} // namespace

// New Batch and Batch > Rename open with the focus in the name field, its
// text selected: a name typed at once and Return store the batch with that
// name; Escape closes the dialog as Cancel does. No box either way. The
// area fields show a stored area whole.
TEST_F(DialogsOnDesktopSmallScreen, BatchDialogTakesTheNameFromTheKeyboard)
{
    REQUIRE_WINDOW_MANAGER();
    const KeyCase cases[] = {
        {"New Batch, Return", ID_BATCH_NEW_BATCH, "Charts", WXK_RETURN, "new-batch"},
        {"Rename, Return", ID_BATCH_RENAME_BATCH, "Passage", WXK_RETURN, "rename-batch"},
        {"New Batch, Escape", ID_BATCH_NEW_BATCH, "Charts", WXK_ESCAPE, nullptr},
        {"Rename, Escape", ID_BATCH_RENAME_BATCH, "Passage", WXK_ESCAPE, nullptr},
        // The global batch's name cannot be edited: the focus stays where
        // the toolkit puts it, and Escape still cancels.
        {"Global Properties, Escape", ID_BATCH_GLOBAL_PROPERTIES, "", WXK_ESCAPE, nullptr, false},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        startup_test::ResetApp();
        tw::test::ResetUi();
        tw::test::TempHome fresh;
        startup_test::WriteSetting("General/DefaultView", "Batch");
        tw::test::SeenBoxes seen;
        BatchWindow* library = StartLibrary();
        ASSERT_NE(library, nullptr);

        // A batch of the user's, its row selected.
        CBatchFolder* store = CBatchFolder::Instance();
        CBatch trip;
        trip.info.title = "Trip";
        trip.info.description = "Coastal trip";
        trip.info.folder = fresh.Path() + "/Trip";
        trip.info.create_date = wxDateTime::Now();
        trip.info.status = 1;
        // The widest area the fields show: "33.500000" S, "180.000000" W.
        trip.info.lat = -33.5f;
        trip.info.lon = -180.0f;
        const int tripId = store->AddBatch(&trip, -1);
        ASSERT_GT(tripId, 2);
        app.AddEditBatchToBatchesListCtrl(&trip, -1);
        wxListCtrl* list = library->m_batchesList;
        long tripRow = -1;
        for (long row = 0; row < list->GetItemCount(); ++row)
            if (static_cast<int>(list->GetItemData(row)) == tripId)
                tripRow = row;
        ASSERT_GE(tripRow, 0);
        list->SetItemState(tripRow, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                           wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        const wxString userDb = CInit::GetUserDBPath();
        const std::vector<wxString> globalBefore =
            tw::test::QueryTexts(userDb, "SELECT title || '|' || folder || '|' || status FROM batches WHERE ID=0");
        const int batchesBefore = tw::test::QueryInt(userDb, "SELECT COUNT(*) FROM batches");
        const int rowsBefore = list->GetItemCount();

        ModalDriver driver;
        ModalResults ended;
        std::string focusAtOpen;
        std::string hiddenArea;
        driver.On("NewBatch", [&](wxDialog* dialog) {
            EXPECT_TRUE(WaitFor([&] { return dialog->IsShownOnScreen() && FocusIn(dialog); }));
            Pump(100);
            focusAtOpen = FocusName();
            // The area fields show the stored area whole.
            wxWindow* area = static_cast<NewBatch*>(dialog)->m_lat->GetParent();
            EXPECT_TRUE(WaitFor([&] { return tw::test::FieldsLaidOut(area); }));
            hiddenArea = tw::test::HiddenFieldText(area);
            if (c.picture)
                ScreenPicture(c.picture);
            wxUIActionSimulator keys;
            if (*c.typed)
                keys.Text(c.typed);
            Pump(50);
            keys.Char(c.lastKey);
        });
        Command(library, c.command);

        ASSERT_EQ(driver.shown.size(), 1u);
        EXPECT_EQ(driver.shown[0].className, "NewBatch");
        // Ended by the key, not by the test's guard.
        EXPECT_EQ(ended.results, std::vector<int>({c.lastKey == WXK_RETURN ? wxID_OK : wxID_CANCEL}));
        EXPECT_EQ(tw::test::SeenBoxes::Listed(seen.All()), "") << "focus at open: " << focusAtOpen;
        if (c.nameEditable) {
            EXPECT_EQ(focusAtOpen.substr(0, focusAtOpen.find(" '")), "wxTextCtrl " + std::to_string(ID_NEWBATCH_NAME))
                << focusAtOpen;
        }
        std::vector<std::string> titles;
        for (const wxString& title : tw::test::QueryTexts(userDb, "SELECT title FROM batches WHERE ID>2 ORDER BY ID"))
            titles.push_back(title.utf8_string());
        EXPECT_EQ(tw::test::QueryTexts(userDb, "SELECT title || '|' || folder || '|' || status FROM batches WHERE ID=0"),
                  globalBefore);
        const bool isNew = c.command == ID_BATCH_NEW_BATCH;
        std::vector<std::string> expected = {"Trip"};
        if (c.lastKey == WXK_RETURN) {
            if (isNew)
                expected.push_back(c.typed);
            else
                expected = {c.typed};
        }
        EXPECT_EQ(titles, expected);
        EXPECT_EQ(tw::test::QueryInt(userDb, "SELECT COUNT(*) FROM batches"),
                  batchesBefore + (isNew && c.lastKey == WXK_RETURN ? 1 : 0));
        EXPECT_EQ(list->GetItemCount(), rowsBefore + (isNew && c.lastKey == WXK_RETURN ? 1 : 0));
        EXPECT_EQ(hiddenArea, "");
        if (c.command == ID_BATCH_RENAME_BATCH) {
            EXPECT_EQ(list->GetItemText(tripRow, 1).utf8_string(), c.lastKey == WXK_RETURN ? c.typed : "Trip");
        } else if (isNew && c.lastKey == WXK_ESCAPE) {
            EXPECT_FALSE(wxDirExists(tw::TheShell().GetTransferFolder() + "/" + c.typed));
        }
    }
}
