// The Basic window on the seed catalogue with `buttons` tables of the tests'
// own: the Personality menu, loading and changing personalities, the two
// pages of toggles, the product list, restoring the Basic batch, its area,
// the commands and mode changes, and the end of a transfer.
#include <functional>

#include <wx/uiaction.h>

#include <wx/button.h>
#include <wx/datetime.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/statbox.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "library/ModalDriver.h"
#include "basic/BasicFixtures.h"
#include "support/SeenBoxes.h"
#include "windows/library/BatchDialog.h"
#include "windows/library/batchwindow.h"
#include "model/BasicBatch.h"
#include "windows/common/Shell.h"
#include "map/MapFixtures.h"
#include "windows/transfer/connsettings.h"
#include "windows/transfer/filexfer.h"
#include "windows/transfer/updatestatus.h"
#include "windows/portal/loadwindow.h"
#include "xferwindow/XferFixtures.h"

using namespace basic_test;
using tw::test::BoxShown;
using tw::test::Ui;

namespace {

// Five personalities, listed in the menu by the display order of their
// picture rows (Short, Harbour, Queen Charlotte's Sound, Wind & Waves, Bay);
// Bay has 25 rows and a second picture row, Short only 19 rows.
std::vector<ButtonRow> FivePersonalities()
{
    // Personalities are appended out of menu order, so the menu's order (Short 50, Harbour 100,
    // Queen's 200, Wind & Waves 300, Bay 500) can only come from these display values and not from
    // insertion.
    std::vector<ButtonRow> rows;
    Append(rows, Personality("Bay", 500, 25, "bmcal", "Bay", "basic_california.png"));
    // The {2, 12} here matches the two Harbour products, the second and the twelfth, that
    // RaceEditionBarsItsRowsAndNothingElse expects to show as "Disabled for Race Mode".
    Append(rows, Personality("Harbour", 100, 20, "bmpnw", "Harbour", "basic_pacific_northwest.png", {2, 12}));
    Append(rows, Personality("Wind & Waves", 300, 20, "bmusec", "W&W", "basic_us_east_coast.png"));
    // Short gets only 19 rows, one short of a full two pages of ten, so choosing it is refused in
    // PersonalitiesUseTheirFirstTwentyRowsAndShortOnesAreRefusedSafely.
    Append(rows, Personality("Short", 50, 19, "bmgulf", "Short", "basic_gulf_of_mexico.png"));
    Append(rows, Personality("Queen Charlotte's Sound", 200, 20, "bmhaw", "Queen's", "basic_hawaii.png"));
    // An extra row for Bay with display value 9999 and another picture; the menu must still list
    // Bay once, with the picture of its first row, basic_california.png.
    rows.push_back({"Bay", 9999, 0, "Extra", "bmhaw01", "basic_hawaii.png"});
    return rows;
}

// Searches the window's own personality list, so a region missing from the menu is reported as a
// test failure and yields wxID_NONE, which no menu entry carries.
int MenuIdOf(BasicWindow* w, const wxString& region)
{
    for (const BasicWindow::struct_PersonalityIDs& p : w->m_personalities)
        if (p.regionName == region)
            return p.menuId;
    ADD_FAILURE() << "no menu entry for " << region.utf8_string();
    return wxID_NONE;
}

// Looks the id up in the application's catalogue; a missing id is recorded as a failure and an
// empty CFileInfo is returned, so callers go on without crashing.
CFileInfo Item(const wxString& id)
{
    CFileInfo item;
    EXPECT_TRUE(wxGetApp().FindFileInfo(item, id)) << id.utf8_string();
    return item;
}

// The local copy of a catalogue item in the Basic batch's folder.
wxString LocalCopy(const wxString& folder, const wxString& id)
{
    // Takes the last path segment, and when it holds "=>" keeps only what follows the first '>',
    // so "dir/a=>b.grb" becomes "b.grb".
    wxString name = Item(id).info.Path.AfterLast('/');
    if (name.Contains("=>"))
        name = name.AfterFirst('>');
    return folder + "/" + name;
}

bool LooksLikeDate(const wxString& text)
{
    // Parsing must end exactly at the end of the text, so a date followed by any further
    // characters does not count as a date.
    wxDateTime date;
    wxString::const_iterator end;
    return date.ParseFormat(text, "%y-%m-%d %H:%M", &end) && end == text.end();
}

// Every test here starts from the five personalities and a stored description of Harbour, so a
// freshly opened window shows Harbour's products.
class BasicWindowTest : public BasicTest
{
protected:
    void SetUp() override
    {
        BasicTest::SetUp();
        // The buttons table is written before the description so that the personality named by
        // SetDescription exists when the window loads it.
        WriteButtons(Catalogue(), FivePersonalities());
        SetDescription("Harbour");
    }

    // Closes the current main window and opens a new Basic window, as a
    // restart of the program would.
    BasicWindow* Reopen()
    {
        // The old window is destroyed and the pointer cleared before pumping, so its deferred
        // destruction finishes and only the new window is the top window.
        if (app.topWindow)
            app.topWindow->Destroy();
        app.topWindow = nullptr;
        tw::test::Pump(20);
        return Open();
    }
};

using BasicWindowLocaleTest = BasicWindowTest;

} // namespace

TEST_F(BasicWindowTest, MenuListsPersonalitiesByPictureRowWithTheirNamesAsTheyAre)
{
    BasicWindow* w = Open();
    // Six rows go in but the count is five: the count is of regions, not of picture rows.
    EXPECT_EQ(w->m_personalityCount, 5);
    std::vector<wxString> regions, labels;
    for (const BasicWindow::struct_PersonalityIDs& p : w->m_personalities) {
        regions.push_back(p.regionName);
        wxMenuItem* item = w->GetMenuBar()->FindItem(p.menuId);
        ASSERT_NE(item, nullptr);
        labels.push_back(item->GetItemLabelText());
    }
    const std::vector<wxString> expected = {"Short", "Harbour", "Queen Charlotte's Sound", "Wind & Waves", "Bay"};
    EXPECT_EQ(regions, expected) << "one entry per region, the second picture row of Bay left out";
    EXPECT_EQ(labels, expected) << "an ampersand shows as itself";
    // GetItemLabel returns the raw label, in which wx escapes an ampersand as "&&" so it is not
    // taken as a mnemonic; GetItemLabelText above strips that escape.
    EXPECT_EQ(w->GetMenuBar()->FindItem(MenuIdOf(w, "Wind & Waves"))->GetItemLabel(), "Wind && Waves");
    // The first and last entries carry the graphics of Short and Bay; Bay keeps California even
    // though its 9999 row names Hawaii.
    EXPECT_EQ(w->m_personalities[0].graphicName, "basic_gulf_of_mexico.png");
    EXPECT_EQ(w->m_personalities[4].graphicName, "basic_california.png");

    wxMenuBar* bar = w->GetMenuBar();
    // The menu bar holds exactly Mode and Personality, and Personality holds one item per region.
    ASSERT_EQ(bar->GetMenuCount(), 2u);
    EXPECT_EQ(bar->GetMenuLabelText(0), "Mode");
    EXPECT_EQ(bar->GetMenuLabelText(1), "Personality");
    EXPECT_EQ(bar->GetMenu(1)->GetMenuItemCount(), 5u);
    const std::vector<std::pair<int, const char*>> modeItems = {
        {ID_BASIC_LAUNCH_WIZARD, "Launch Wizard"},
        {ID_BASIC_LIBRARY_MODE, "Switch to Library Mode"},
        {ID_BASIC_PORTAL_MODE, "Switch to Portal Mode"}};
    // The Mode items are checked by position, so both their order and their command ids are fixed.
    for (size_t i = 0; i < modeItems.size(); ++i) {
        wxMenuItem* item = bar->GetMenu(0)->FindItemByPosition(i);
        EXPECT_EQ(item->GetId(), modeItems[i].first);
        EXPECT_EQ(item->GetItemLabelText(), modeItems[i].second);
    }
}

TEST_F(BasicWindowTest, NamesWithAmpersandOrApostropheLoadAndSurviveARestart)
{
    BasicWindow* w = Open();
    // One product is stored first, so each personality change below can be seen to empty the
    // batch.
    Press(0);
    ASSERT_EQ(Items().size(), 1u);
    for (const wxString region : {"Wind & Waves", "Queen Charlotte's Sound"}) {
        SCOPED_TRACE(region.utf8_string());
        Menu(MenuIdOf(w, region));
        EXPECT_EQ(Description(), region);
        EXPECT_TRUE(Items().empty()) << "a new personality empties the Basic batch";
        EXPECT_EQ(w->m_productList->GetItemCount(), 0);
        // The first label is the personality's label prefix plus the number 1, not its region
        // name.
        const wxString first = region.StartsWith("Wind") ? "W&W 1" : "Queen's 1";
        EXPECT_EQ(Labels()[0], first);
        EXPECT_TRUE(w->m_toggleButtons[0]->IsEnabled());
        Press(0);
        ASSERT_EQ(Items().size(), 1u);
    }
    // Each change empties the batch, so after the loop only the product pressed under the last
    // personality, Queen Charlotte's Sound, remains.
    EXPECT_EQ(Items()[0], "bmhaw01");
    EXPECT_FALSE(BoxShown("Buttons not found"));

    // The reopened window must read the stored description, the batch and the marks back from the
    // databases.
    w = Reopen();
    EXPECT_EQ(Description(), "Queen Charlotte's Sound");
    EXPECT_EQ(Labels()[0], "Queen's 1");
    EXPECT_TRUE(Pressed()[0]);
    // Rows are zero-based product indexes: the first product of the personality is row 0.
    EXPECT_EQ(Rows(), std::vector<long>({0}));
}

TEST_F(BasicWindowTest, PersonalitiesUseTheirFirstTwentyRowsAndShortOnesAreRefusedSafely)
{
    BasicWindow* w = Open();
    Menu(MenuIdOf(w, "Bay"));
    // Bay has 25 rows but only the first twenty become buttons; the twentieth, at index 19, is
    // bmcal20.
    EXPECT_EQ(w->m_buttonRecids.size(), 20u);
    EXPECT_EQ(w->m_buttonRecids[19], "bmcal20");
    Command(ID_BASIC_PAGE_BUTTON);
    // Product 20 is the tenth button of page 2, index 9.
    EXPECT_EQ(Labels()[9], "Bay 20");

    // Nineteen rows: refused with a notice; the twentieth button is empty,
    // disabled and inert, on whichever page it is asked for.
    Menu(MenuIdOf(w, "Short"));
    // A personality with too few rows shows a Notice, not an Error, yet it is still stored as the
    // description.
    EXPECT_TRUE(BoxShown("Buttons not found for Short"));
    EXPECT_EQ(Ui().boxes.back().caption, "Notice");
    EXPECT_EQ(Description(), "Short");
    // The page goes back to 1 even though Bay's page 2 was showing.
    EXPECT_EQ(w->m_page, 1);
    ASSERT_EQ(w->m_buttonRecids.size(), 20u);
    EXPECT_EQ(Labels()[9], "Short 10");
    Command(ID_BASIC_PAGE_BUTTON);
    // On page 2 the nineteenth product sits at index 8 and the twentieth slot at index 9 is left
    // blank.
    EXPECT_EQ(Labels()[8], "Short 19");
    EXPECT_EQ(Labels()[9], "");
    EXPECT_FALSE(w->m_toggleButtons[9]->IsEnabled());
    EXPECT_TRUE(w->m_toggleButtons[8]->IsEnabled());
    // Pressing the empty button leaves it released and stores nothing.
    Press(9);
    EXPECT_FALSE(w->m_toggleButtons[9]->GetValue());
    Press(8);
    // Only the nineteenth product, row 18, is stored.
    EXPECT_EQ(Items(), std::vector<wxString>({"bmgulf19"}));
    EXPECT_EQ(Rows(), std::vector<long>({18}));
}

TEST_F(BasicWindowTest, PagesShowTheirProductsAndTogglesStoreExactlyTheirOwn)
{
    BasicWindow* w = Open();
    // The page box names the page shown, the other box names the other page, and the button offers
    // to go to that other page.
    EXPECT_EQ(w->m_pageBox->GetLabel(), "Weather Page 1");
    EXPECT_EQ(w->m_otherPageBox->GetLabel(), "Weather Page 2");
    EXPECT_EQ(w->m_pageButton->GetLabel(), "GoTo Weather Page 2");
    EXPECT_EQ(Labels()[0], "Harbour 1");

    Press(0);
    Command(ID_BASIC_PAGE_BUTTON);
    EXPECT_EQ(w->m_pageBox->GetLabel(), "Weather Page 2");
    EXPECT_EQ(w->m_otherPageBox->GetLabel(), "Weather Page 1");
    EXPECT_EQ(w->m_pageButton->GetLabel(), "GoTo Weather Page 1");
    EXPECT_EQ(Labels()[0], "Harbour 11");
    // Page 2 shows none of page 1's marks: after the turn, the pressed state is read from the
    // products, not kept on the toggles.
    EXPECT_EQ(Pressed(), std::vector<bool>(10, false)) << "marks belong to products, not to toggles";

    // The third button of page 2 is the thirteenth product.
    Press(2);
    // The thirteenth product is bmpnw13 and its row index is 12; the new row is appended after the
    // first.
    EXPECT_EQ(Items(), std::vector<wxString>({"bmpnw01", "bmpnw13"}));
    EXPECT_EQ(Rows(), std::vector<long>({0, 12}));
    const CFileInfo item = Item("bmpnw13");
    // The date column shows "  N/A   " while no local copy of the product exists; the other
    // columns come from the catalogue record.
    EXPECT_EQ(Cell(1, 0), "  N/A   ");
    EXPECT_EQ(Cell(1, 1), item.info.CompressedSize + "Kb");
    EXPECT_EQ(Cell(1, 2), "$" + item.info.Price);
    EXPECT_EQ(Cell(1, 3), item.info.Description);
    // Adding a row to the list is what creates the Basic batch's folder.
    EXPECT_TRUE(wxDirExists(basicFolder)) << "the list row makes the batch's folder";

    // Turning the pages keeps the marks where they belong.
    Command(ID_BASIC_PAGE_BUTTON);
    std::vector<bool> page1(10, false);
    page1[0] = true;
    EXPECT_EQ(Pressed(), page1);
    Command(ID_BASIC_PAGE_BUTTON);
    std::vector<bool> page2(10, false);
    page2[2] = true;
    EXPECT_EQ(Pressed(), page2);

    // A release removes its own row wherever it stands.
    Press(0);   // product 10
    Command(ID_BASIC_PAGE_BUTTON);
    Press(5);   // product 5
    // Each press appends its row at the end, so the list keeps the order of pressing rather than
    // of product index.
    EXPECT_EQ(Rows(), std::vector<long>({0, 12, 10, 5}));
    Command(ID_BASIC_PAGE_BUTTON);
    // Releasing index 2 of page 2 removes row 12 from the middle of the list and leaves the others
    // in order.
    Press(2);
    EXPECT_EQ(Rows(), std::vector<long>({0, 10, 5}));
    EXPECT_EQ(Items(), std::vector<wxString>({"bmpnw01", "bmpnw11", "bmpnw06"}));

    // A product stored twice is released altogether.
    CBatchFolder::Instance()->AddItemToBatch(1, "bmpnw01", 1);
    Command(ID_BASIC_PAGE_BUTTON);
    Press(0);
    // The single release drops both stored copies and the one row, with no box shown.
    EXPECT_EQ(Items(), std::vector<wxString>({"bmpnw11", "bmpnw06"}));
    EXPECT_EQ(Rows(), std::vector<long>({10, 5}));
    EXPECT_TRUE(Ui().boxes.empty());
}

TEST_F(BasicWindowTest, ButtonWhoseProductIsNotInTheCatalogueSpringsBack)
{
    std::vector<ButtonRow> rows = Personality("Harbour", 100, 20, "bmpnw", "Harbour", "basic_pacific_northwest.png");
    // The fourth button now names a product the catalogue does not hold.
    rows[3].recid = "NOT-IN-CATALOGUE";
    WriteButtons(Catalogue(), rows);
    BasicWindow* w = Open();
    Press(3);
    EXPECT_TRUE(BoxShown("Cannot find in list: NOT-IN-CATALOGUE"));
    EXPECT_EQ(Ui().boxes.back().caption, "Error");
    // The error box is parented to the Basic window, not to the application.
    EXPECT_EQ(Ui().boxes.back().parent, w) << "the box belongs to the window";
    EXPECT_FALSE(w->m_toggleButtons[3]->GetValue()) << "the button claims no product that will not download";
    EXPECT_TRUE(Items().empty());
    EXPECT_TRUE(Rows().empty());
}

TEST_F(BasicWindowTest, RaceEditionBarsItsRowsAndNothingElse)
{
    for (bool race : {false, true}) {
        SCOPED_TRACE(race);
        // A RaceEdition exists only in the second pass; IsRace is asserted to follow it before the
        // window is opened.
        std::unique_ptr<RaceEdition> edition;
        if (race)
            edition = std::make_unique<RaceEdition>();
        ASSERT_EQ(TidewrightApp::IsRace(), race);
        // The batch is emptied each pass so the first pass's stored bmpnw02 cannot leak into the
        // race pass.
        User().ExecuteUpdate("DELETE FROM batch_items");
        tw::test::ResetUi();
        BasicWindow* w = Reopen();
        // In race mode only the barred product, the second, is relabelled; its neighbour keeps its
        // normal label.
        EXPECT_EQ(Labels()[1], race ? "Disabled for Race Mode" : "Harbour 2");
        EXPECT_EQ(Labels()[2], "Harbour 3");
        Press(1);
        // A barred button springs back and stores nothing; otherwise the press stores bmpnw02.
        EXPECT_EQ(w->m_toggleButtons[1]->GetValue(), !race);
        EXPECT_EQ(Items(), race ? std::vector<wxString>() : std::vector<wxString>({"bmpnw02"}));
        Command(ID_BASIC_PAGE_BUTTON);
        // The twelfth product, index 1 of page 2, is barred as well.
        EXPECT_EQ(Labels()[1], race ? "Disabled for Race Mode" : "Harbour 12");
        const wxSize best = w->m_toggleButtons[1]->GetBestSize();
        // The button is at least as wide as its best size, so "Disabled for Race Mode" is not
        // clipped.
        EXPECT_GE(w->m_toggleButtons[1]->GetSize().x, best.x) << "the longest label fits";
        // A screenshot is written to the temporary folder only for the race pass.
        if (race)
            tw::test::Screenshot(w, wxFileName::GetTempDir() + "/tw-basic-race.png");
        EXPECT_TRUE(Ui().boxes.empty()) << "a barred button springs back silently";
    }
}

TEST_F(BasicWindowTest, EmptyButtonsTableLeavesInertButtonsAndTheBatchAlone)
{
    // An empty buttons table leaves the menu with no personality at all.
    WriteButtons(Catalogue(), {});
    // A stored item is added before opening, to check that the window leaves the batch alone when
    // it has no buttons.
    CBatchFolder::Instance()->AddItemToBatch(1, "bmpnw01", 1);
    BasicWindow* w = Open();
    // Exactly one box is shown, with this message and caption.
    ASSERT_EQ(Ui().boxes.size(), 1u);
    EXPECT_EQ(Ui().boxes[0].message, "Error: Buttons not found in Database");
    EXPECT_EQ(Ui().boxes[0].caption, "Error");
    EXPECT_EQ(w->m_personalityCount, 0);
    EXPECT_TRUE(w->m_personalities.empty());
    EXPECT_EQ(w->GetMenuBar()->GetMenu(1)->GetMenuItemCount(), 0u);
    // Each of the ten toggles is blank and disabled, and pressing it leaves it released.
    for (int p = 0; p < 10; ++p) {
        EXPECT_EQ(Labels()[p], "");
        EXPECT_FALSE(w->m_toggleButtons[p]->IsEnabled());
        Press(p);
        EXPECT_FALSE(w->m_toggleButtons[p]->GetValue());
    }
    EXPECT_EQ(Description(), "Harbour") << "there is no personality to fall back to";
    EXPECT_EQ(Items(), std::vector<wxString>({"bmpnw01"}));
}

TEST_F(BasicWindowTest, UnloadableStoredPersonalityGivesWayToTheFirstOfTheMenuButKeepsTheArea)
{
    std::vector<ButtonRow> rows;
    // Two personalities only; Harbour's display value 100 puts it before Bay's 500, so Harbour is
    // the first of the menu.
    Append(rows, Personality("Bay", 500, 20, "bmcal", "Bay", "basic_california.png"));
    Append(rows, Personality("Harbour", 100, 20, "bmpnw", "Harbour", "basic_pacific_northwest.png"));
    // One stored name that no personality has, and an empty one.
    for (const wxString stored : {"Nowhere", ""}) {
        SCOPED_TRACE(stored.utf8_string());
        WriteButtons(Catalogue(), rows);
        SetDescription(stored);
        User().ExecuteUpdate("DELETE FROM batch_items");
        // Bay's product is placed in the batch so the fallback to Harbour can be seen to empty it.
        CBatchFolder::Instance()->AddItemToBatch(1, "bmcal01", 1);
        SetArea(-12.5, 130.25, 6);
        tw::test::ResetUi();
        BasicWindow* w = Reopen();
        // Only a non-empty stored name raises the "Buttons not found" box; an empty one falls back
        // silently.
        EXPECT_EQ(BoxShown("Buttons not found for Nowhere"), !stored.empty());
        EXPECT_EQ(Description(), "Harbour");
        EXPECT_TRUE(Items().empty());
        EXPECT_EQ(Labels()[0], "Harbour 1");
        // The fallback changes the personality but keeps the stored area.
        EXPECT_FLOAT_EQ(w->m_lat, -12.5f) << "the window sends the stored area, not one of its own";
        EXPECT_FLOAT_EQ(w->m_lon, 130.25f);
        EXPECT_FLOAT_EQ(w->m_width, 6.0f);
        // The stored area is also drawn as the highlight box on the map.
        EXPECT_GT(w->m_mapPanel->m_highlightBox.width, 0);
    }
}

TEST_F(BasicWindowTest, RestoredBatchShowsItsProductsInStoredOrderWithTheirDates)
{
    // bmpnw13 and bmpnw06 are Harbour's, GONE is not in the catalogue, bmcal01 is not one of
    // Harbour's buttons, and bmpnw06 is stored twice.
    for (const char* id : {"bmpnw13", "bmpnw06", "GONE", "bmcal01", "bmpnw06"})
        CBatchFolder::Instance()->AddItemToBatch(1, id, 1);
    // Only bmpnw06 gets a local copy, so its row shows a date and bmpnw13's row shows N/A.
    ASSERT_TRUE(wxFileName::Mkdir(basicFolder, 0777, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(tw::test::WriteFile(LocalCopy(basicFolder, "bmpnw06"), "picture"));

    BasicWindow* w = Open();
    ASSERT_EQ(Ui().boxes.size(), 1u);
    EXPECT_EQ(Ui().boxes[0].message, "Cannot find in list: GONE");
    // Only the two Harbour products get rows, in the order stored: GONE raises the one box, and
    // neither bmcal01 nor the second bmpnw06 adds a row.
    EXPECT_EQ(Rows(), std::vector<long>({12, 5})) << "one row per product, in stored order";
    EXPECT_TRUE(LooksLikeDate(Cell(1, 0))) << Cell(1, 0).utf8_string();
    EXPECT_EQ(Cell(0, 0), "  N/A   ");
    std::vector<bool> page1(10, false);
    // bmpnw06, index 5, is marked on page 1; bmpnw13 lies on page 2.
    page1[5] = true;
    EXPECT_EQ(Pressed(), page1);
    // All five stored entries, GONE and the duplicate included, are still in the batch.
    EXPECT_EQ(Items().size(), 5u) << "restoring stores nothing";

    // Viewing: a double click without a selection says so; with rows
    // selected the View button opens each, top to bottom.
    xfer_test::RecordingLauncher launcher;
    wxMouseEvent dclick(wxEVT_LEFT_DCLICK);
    dclick.SetEventObject(w->m_productList);
    // The double click is sent to the list with nothing selected.
    w->m_productList->GetEventHandler()->ProcessEvent(dclick);
    EXPECT_TRUE(BoxShown("No product is selected"));
    // The box shows both an OK button and an error icon.
    EXPECT_EQ(Ui().boxes.back().style & (wxOK | wxICON_ERROR), wxOK | wxICON_ERROR);
    // bmpnw13 now gets a local copy too, so both selected rows can be opened.
    ASSERT_TRUE(tw::test::WriteFile(LocalCopy(basicFolder, "bmpnw13"), "picture"));
    w->m_productList->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    w->m_productList->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    Command(ID_BASIC_VIEW_BUTTON);
    const auto starts = launcher.Starts();
    ASSERT_EQ(starts.size(), 2u);
    // Files open in list order: row 0 (bmpnw13), then row 1 (bmpnw06).
    EXPECT_EQ(starts[0].back(), LocalCopy(basicFolder, "bmpnw13"));
    EXPECT_EQ(starts[1].back(), LocalCopy(basicFolder, "bmpnw06"));
    launcher.Clear();
    // With row 0 deselected, a double click opens only the remaining selected row, bmpnw06.
    w->m_productList->SetItemState(0, 0, wxLIST_STATE_SELECTED);
    w->m_productList->GetEventHandler()->ProcessEvent(dclick);
    ASSERT_EQ(launcher.Starts().size(), 1u);
    EXPECT_EQ(launcher.Starts()[0].back(), LocalCopy(basicFolder, "bmpnw06")) << "the first selected row";
}

// The list's rows live in an inner window of the list control: a real
// double click must still reach the window.
TEST_F(BasicWindowTest, RealDoubleClickOnTheListOpensTheRowUnderIt)
{
    CBatchFolder::Instance()->AddItemToBatch(1, "bmpnw06", 1);
    ASSERT_TRUE(wxFileName::Mkdir(basicFolder, 0777, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(tw::test::WriteFile(LocalCopy(basicFolder, "bmpnw06"), "picture"));
    xfer_test::RecordingLauncher launcher;
    BasicWindow* w = Open();
    // The window is raised so the simulated mouse lands on it rather than on another window.
    w->Raise();
    ASSERT_EQ(w->m_productList->GetItemCount(), 1);
    wxRect row;
    // The item rectangle is in the list's client coordinates, hence ClientToScreen below; x + 40
    // lies inside the row.
    ASSERT_TRUE(w->m_productList->GetItemRect(0, row));

    wxUIActionSimulator mouse;
    mouse.MouseMove(w->m_productList->ClientToScreen(wxPoint(row.x + 40, row.y + row.height / 2)));
    // Pumping lets the move be processed before the double click.
    tw::test::Pump(50);
    mouse.MouseDblClick();
    // Real input arrives through the event loop, so the test waits for the launch instead of
    // checking at once.
    ASSERT_TRUE(tw::test::WaitFor([&] { return launcher.Starts().size() == 1; }));
    EXPECT_EQ(launcher.Starts()[0].back(), LocalCopy(basicFolder, "bmpnw06"));

    w->m_productList->SetItemState(0, 0, wxLIST_STATE_SELECTED);
    // Four row heights down lies below the only row, on empty list space.
    mouse.MouseMove(w->m_productList->ClientToScreen(wxPoint(row.x + 40, row.y + 4 * row.height)));
    tw::test::Pump(50);
    mouse.MouseDblClick();
    EXPECT_TRUE(tw::test::WaitFor([] { return BoxShown("No product is selected"); }));
    // The click on empty space opens nothing more.
    EXPECT_EQ(launcher.Starts().size(), 1u);
}

TEST_F(BasicWindowLocaleTest, StoredAreaIsRestoredRepairedAndShown)
{
    // Each out-of-range field is replaced on its own: latitude 95 becomes 48 while longitude and
    // width stay; longitude -200 becomes -122 and width 0 becomes 10 while latitude 40 stays; the
    // third row is in range and kept exactly, fractions included.
    struct Case {
        double lat, lon, width;
        float rlat, rlon, rwidth;
    } cases[] = {
        {95, -122.3, 10, 48.0f, -122.3f, 10.0f},
        {40, -200, 0, 40.0f, -122.0f, 10.0f},
        {-33.5, 151.25, 12.5, -33.5f, 151.25f, 12.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lat << " " << c.lon << " " << c.width);
        SetArea(c.lat, c.lon, c.width);
        BasicWindow* w = Reopen();
        EXPECT_FLOAT_EQ(w->m_lat, c.rlat);
        EXPECT_FLOAT_EQ(w->m_lon, c.rlon);
        EXPECT_FLOAT_EQ(w->m_width, c.rwidth);
        // The repaired values are written back to batch 1, not only held in the window.
        EXPECT_FLOAT_EQ(Real(User(), "SELECT lat FROM batches WHERE ID=1"), c.rlat);
        EXPECT_FLOAT_EQ(Real(User(), "SELECT lon FROM batches WHERE ID=1"), c.rlon);
        EXPECT_FLOAT_EQ(Real(User(), "SELECT width FROM batches WHERE ID=1"), c.rwidth);
        double lat = 0, lon = 0, side = 0;
        // The highlight box drawn on the map is converted back to degrees and must match the area
        // within 0.2.
        BoxOnMap(w->m_mapPanel, lat, lon, side);
        EXPECT_NEAR(lat, c.rlat, 0.2);
        EXPECT_NEAR(lon, c.rlon, 0.2);
        EXPECT_NEAR(side, c.rwidth, 0.2);
    }
}

TEST_F(BasicWindowLocaleTest, StoredAreaOperationsKeepTheirRanges)
{
    SetArea(1, 2, 3);
    // A width of 81 is refused and the stored width 3 is left untouched; 80 is the largest
    // accepted.
    EXPECT_FALSE(tw::basic::StoreBasicArea(tw::TheShell().GetUserDb(), 47.5, -122.5, 81));
    EXPECT_DOUBLE_EQ(Real(User(), "SELECT width FROM batches WHERE ID=1"), 3);
    EXPECT_TRUE(tw::basic::StoreBasicArea(tw::TheShell().GetUserDb(), 47.5, -122.5, 80));
    double lat = 0, lon = 0;
    int width = 0;
    ASSERT_TRUE(tw::basic::ReadBasicArea(tw::TheShell().GetUserDb(), lat, lon, width));
    EXPECT_DOUBLE_EQ(lat, 47.5);
    EXPECT_DOUBLE_EQ(lon, -122.5);
    EXPECT_EQ(width, 80);

    // The window's own store keeps the width within 1..80, as a real.
    BasicWindow* w = Open();
    struct Case {
        float width, stored;
    } cases[] = {{120.0f, 80.0f}, {0.25f, 1.0f}, {12.5f, 12.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        w->m_lat = -20.5f;
        w->m_lon = 30.25f;
        w->m_width = c.width;
        // UpdateCoords clamps m_width itself as well as writing the area to batch 1.
        w->UpdateCoords();
        EXPECT_FLOAT_EQ(w->m_width, c.stored);
        EXPECT_DOUBLE_EQ(Real(User(), "SELECT width FROM batches WHERE ID=1"), c.stored);
        EXPECT_DOUBLE_EQ(Real(User(), "SELECT lat FROM batches WHERE ID=1"), -20.5);
        // Longitude is stored with SQLite type real, not text or integer.
        EXPECT_EQ(Texts(User(), "SELECT typeof(lon) FROM batches WHERE ID=1")[0], "real");
    }

    // Without the Basic batch's row nothing is read or written.
    User().ExecuteUpdate("DELETE FROM batches WHERE ID=1");
    // With batch 1's row deleted, storing and reading both fail.
    EXPECT_FALSE(tw::basic::StoreBasicArea(tw::TheShell().GetUserDb(), 10, 10, 10));
    EXPECT_FALSE(tw::basic::ReadBasicArea(tw::TheShell().GetUserDb(), lat, lon, width));
    // The failed read leaves width at the 80 read earlier.
    EXPECT_EQ(width, 80);
}

TEST_F(BasicWindowLocaleTest, BoxDrawnOnTheMapIsStoredWithinTheWidthRange)
{
    BasicWindow* w = Open();
    wxMapPanel* map = w->m_mapPanel;
    struct Case {
        double zoom;
        wxPoint from, to;
        // A negative width in a case means the width is whatever the map reports as drawn.
        double width;   // stored
    } cases[] = {
        {wxMapPanel::kWorldMinZoom, wxPoint(10, 10), wxPoint(590, 290), 80.0},
        {7.0, wxPoint(100, 100), wxPoint(107, 107), 1.0},
        {1.0, wxPoint(100, 100), wxPoint(200, 150), -1},   // as drawn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        // The area is reset each pass so each stored width comes from the drag alone.
        SetArea(1, 2, 3);
        map->m_zoom = c.zoom;
        // Fixed zoom and scroll make each drag cover a known area of the map.
        map->m_scrollX = 1000;
        map->m_scrollY = 500;
        map_test::LeftDrag(map, c.from, c.to);
        // The third case takes its expected width from the map's own box size, which must exceed 8
        // degrees to show no clamp applied.
        const double width = c.width < 0 ? map->m_boxSizeDeg : c.width;
        if (c.width < 0) {
            EXPECT_GT(width, 8.0);
        }
        EXPECT_NEAR(w->m_width, width, 1e-4);
        EXPECT_NEAR(Real(User(), "SELECT width FROM batches WHERE ID=1"), width, 1e-4);
        // The stored centre equals the window's centre exactly.
        EXPECT_DOUBLE_EQ(Real(User(), "SELECT lat FROM batches WHERE ID=1"), w->m_lat);
        EXPECT_DOUBLE_EQ(Real(User(), "SELECT lon FROM batches WHERE ID=1"), w->m_lon);
        double lat = 0, lon = 0, side = 0;
        BoxOnMap(map, lat, lon, side);
        EXPECT_NEAR(side, width, 0.2) << "the map shows the stored box";
        EXPECT_NEAR(lat, w->m_lat, 0.2);
        EXPECT_NEAR(lon, w->m_lon, 0.2);
    }
    // No drag, clamped or not, shows a box.
    EXPECT_TRUE(Ui().boxes.empty());
}

TEST_F(BasicWindowTest, MenuCommandsAndModeButtonsReachTheirHandlers)
{
    // Stays and NewPersonality keep the Basic window; the other three outcomes remove it.
    enum Outcome { Stays, ToLibrary, ToPortal, Closed, NewPersonality };
    struct Case {
        const char* name;
        wxEventType type;
        // wxID_NONE marks the personality case, whose menu id is only known once the window is
        // open.
        int id;            // wxID_NONE: the menu id of the personality Bay
        int wizardAnswer;  // -1: the wizard must not be opened
        Outcome outcome;
    } cases[] = {
        {"Library menu", wxEVT_MENU, ID_BASIC_LIBRARY_MODE, -1, ToLibrary},
        {"Library button", wxEVT_BUTTON, ID_BASIC_LIBRARY_BUTTON, -1, ToLibrary},
        {"Portal menu", wxEVT_MENU, ID_BASIC_PORTAL_MODE, -1, ToPortal},
        {"Portal button", wxEVT_BUTTON, ID_BASIC_PORTAL_BUTTON, -1, ToPortal},
        {"wizard cancelled", wxEVT_MENU, ID_BASIC_LAUNCH_WIZARD, 0, Stays},
        {"wizard finished", wxEVT_MENU, ID_BASIC_LAUNCH_WIZARD, 1, ToPortal},
        {"Quit", wxEVT_MENU, wxID_EXIT, -1, Closed},
        {"personality", wxEVT_MENU, wxID_NONE, -1, NewPersonality},
        {"unknown command", wxEVT_MENU, 4242, -1, Stays},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts in Basic mode, with Harbour, an empty batch and a saved home area of 1,
        // 2, 3.
        SetDescription("Harbour");
        User().ExecuteUpdate("DELETE FROM batch_items");
        app.viewMode = TidewrightApp::kModeBasic;
        app.SetBasicHomePosition(1, 2, 3);
        int wizardRuns = 0;
        // The wizard stub counts runs, checks it is given the Basic window and page 0, and
        // finishes only when the case answers 1.
        tw::SetContentWizardRunner([&](wxWindow* parent, int page) {
            ++wizardRuns;
            EXPECT_EQ(parent, window.get());
            EXPECT_EQ(page, 0);
            return c.wizardAnswer == 1;
        });
        BasicWindow* w = Reopen();
        // One product is stored and the window's area set, with a fractional width of 12.9.
        Press(0);
        w->m_lat = 10.5f;
        w->m_lon = -20.25f;
        w->m_width = 12.9f;

        Command(c.id == wxID_NONE ? MenuIdOf(w, "Bay") : c.id, c.type);
        tw::test::Pump(30);

        EXPECT_EQ(wizardRuns, c.wizardAnswer < 0 ? 0 : 1);
        const bool gone = c.outcome == ToLibrary || c.outcome == ToPortal || c.outcome == Closed;
        // Waits until the window is gone exactly when the outcome is a mode change or a quit.
        EXPECT_TRUE(tw::test::WaitFor([&] { return !window == gone; }));
        HomePosition saved;
        const bool hasArea = app.GetBasicHomePosition(saved);
        switch (c.outcome) {
        case ToLibrary:
            EXPECT_EQ(app.viewMode, "Batch");
            EXPECT_TRUE(app.topWindow && app.topWindow->IsKindOf(CLASSINFO(BatchWindow)));
            ASSERT_TRUE(hasArea);
            EXPECT_DOUBLE_EQ(saved.lat, 10.5);
            EXPECT_DOUBLE_EQ(saved.lon, -20.25);
            // Going to Library saves the window's area as the home position, with 12.9 truncated
            // to 12.
            EXPECT_EQ(saved.width, 12) << "the width is cut to whole degrees";
            break;
        case ToPortal:
            EXPECT_EQ(app.viewMode, "LoadWindow");
            EXPECT_TRUE(app.topWindow && app.topWindow->IsKindOf(CLASSINFO(LoadWindow)));
            // Going to Portal leaves no Basic home position at all.
            EXPECT_FALSE(hasArea) << "the Portal forgets the Basic area";
            break;
        case Closed:
            // The closed window is forgotten so the next Reopen does not try to destroy it again.
            app.topWindow = nullptr;
            break;
        case Stays:
        case NewPersonality:
            EXPECT_EQ(app.viewMode, "Basic");
            EXPECT_TRUE(hasArea);
            // When the window stays, the saved home position is the one set above, width 3, not
            // the window's.
            EXPECT_EQ(saved.width, 3);
            break;
        }
        // Only choosing a personality changes the description and empties the batch; no case shows
        // a box.
        EXPECT_EQ(Description(), c.outcome == NewPersonality ? "Bay" : "Harbour");
        EXPECT_EQ(Items().size(), c.outcome == NewPersonality ? 0u : 1u);
        EXPECT_TRUE(Ui().boxes.empty());
    }
}

TEST_F(BasicWindowTest, FirstRunOpensTheWizardOnceTheWindowIsUp)
{
    for (bool first : {true, false}) {
        SCOPED_TRACE(first);
        int runs = 0;
        tw::SetContentWizardRunner([&](wxWindow*, int) {
            ++runs;
            return false;
        });
        // The first-run flag is set before opening, and opening clears it in both passes.
        app.firstRun = first;
        Reopen();
        EXPECT_FALSE(app.firstRun);
        // When a run is expected the wait allows the full hang guard; otherwise 300 ms shows that
        // none came.
        EXPECT_EQ(tw::test::WaitFor([&] { return runs > 0; }, first ? tw::test::kHangGuardMs : 300), first);
        tw::test::Pump(50);
        // Extra pumping checks that the wizard runs once, not repeatedly.
        EXPECT_EQ(runs, first ? 1 : 0);
        EXPECT_TRUE(window) << "a cancelled wizard leaves the window";
    }
}

TEST_F(BasicWindowTest, EndOfTransferRebuildsAfterSuccessAndAlwaysAdoptsAReturnedArea)
{
    struct Case {
        int result;
        bool position;
    } cases[] = {{1, true}, {1, false}, {0, true}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "result " << c.result << ", position " << c.position);
        // Each pass starts with an empty batch, area 47.25, -122.5, 15, and no local copy of
        // bmpnw01, so its row first shows N/A.
        User().ExecuteUpdate("DELETE FROM batch_items");
        SetArea(47.25, -122.5, 15);
        wxRemoveFile(LocalCopy(basicFolder, "bmpnw01"));
        BasicWindow* w = Reopen();
        Press(0);
        // The window is left on page 2, so a rebuild can be seen to return to page 1.
        Command(ID_BASIC_PAGE_BUTTON);
        // Meanwhile the product arrived and the batch gained another.
        ASSERT_TRUE(tw::test::WriteFile(LocalCopy(basicFolder, "bmpnw01"), "GRIB"));
        // bmpnw02 is added to the batch directly, so the window's list does not yet show it.
        CBatchFolder::Instance()->AddItemToBatch(1, "bmpnw02", 1);

        TidewrightApp& a = wxGetApp();
        // The transfer list is cleared, then given a default position only in the cases that hand
        // an area back.
        a.transferList.Clear();
        if (c.position) {
            a.transferList.SetDefaultPosition(-20.5, 30.25, 7);
            FileXfer::ResetHandBack(a.transferList);
        }
        wxCommandEvent done(wxEVT_TRANSFER_DONE);
        done.SetInt(c.result);
        // The handler is called directly with the transfer's result in the event's integer.
        w->OnTransferDone(done);

        if (c.result) {
            // After success the list is rebuilt from the batch, so bmpnw02 appears, bmpnw01 shows
            // its new date, and the page is back to 1.
            EXPECT_EQ(Rows(), std::vector<long>({0, 1})) << "the list is rebuilt from the batch";
            EXPECT_TRUE(LooksLikeDate(Cell(0, 0))) << Cell(0, 0).utf8_string();
            EXPECT_EQ(w->m_page, 1);
        } else {
            // After failure the list, the N/A cell and page 2 are all left as they were.
            EXPECT_EQ(Rows(), std::vector<long>({0}));
            EXPECT_EQ(Cell(0, 0), "  N/A   ");
            EXPECT_EQ(w->m_page, 2);
        }
        // A handed-back area is adopted and stored whatever the result; without one, the stored
        // area stays.
        const float lat = c.position ? -20.5f : 47.25f;
        const float width = c.position ? 7.0f : 15.0f;
        EXPECT_FLOAT_EQ(w->m_lat, lat);
        EXPECT_FLOAT_EQ(w->m_width, width);
        EXPECT_FLOAT_EQ(Real(User(), "SELECT lat FROM batches WHERE ID=1"), lat);
        EXPECT_FLOAT_EQ(Real(User(), "SELECT width FROM batches WHERE ID=1"), width);
        if (c.position) {
            double blat = 0, blon = 0, side = 0;
            BoxOnMap(w->m_mapPanel, blat, blon, side);
            EXPECT_NEAR(blat, -20.5, 0.2);
            EXPECT_NEAR(blon, 30.25, 0.2);
            EXPECT_NEAR(side, 7, 0.2);
        }
    }
    // The default position is cleared so later tests do not receive it.
    wxGetApp().transferList.Clear();
}

// The Properties dialog whose OK meets a batch store held by another
// program stays open with what was typed, after one box; once the store is
// free, OK stores it.
TEST_F(BasicWindowTest, PropertiesKeepTheirEntriesWhenTheStoreIsHeld)
{
    Reopen();
    // An empty runner makes the window open the application's own batch dialog.
    BasicWindow::SetBatchDialogRunner({});
    tw::test::ResetUi();
    tw::test::SeenBoxes seen;
    wxSQLite3Database holder;
    bool stayed = false;
    size_t failures = 0;
    wxString shown;
    {
        library_test::ModalDriver driver;
        driver.On("NewBatch", [&](wxDialog* d) {
            auto* dialog = static_cast<NewBatch*>(d);
            // ChangeValue types the description without sending a text event.
            dialog->m_description->ChangeValue("Typed description");
            // The batch store is locked just before OK, so storing the properties meets a held
            // database.
            holder.Open(dir / "zir_user.db");
            holder.ExecuteUpdate("BEGIN EXCLUSIVE");
            library_test::Press(d, ID_NEWBATCH_OK);
            // Whether the dialog is still modal, the failure count and the field's text are
            // captured while the store is still held.
            stayed = d->IsModal();
            failures = seen.Failures().size();
            shown = dialog->m_description->GetValue();
            // The lock is released and, if the dialog stayed, OK is pressed again to store the
            // typed text.
            holder.ExecuteUpdate("ROLLBACK");
            holder.Close();
            if (stayed)
                library_test::Press(d, ID_NEWBATCH_OK);
        });
        Command(ID_BASIC_PROPERTIES_BUTTON);
        ASSERT_EQ(driver.shown.size(), 1u);
    }
    // The event loop must run idle, with no dialog left open.
    EXPECT_TRUE(tw::test::RunLoopUntilIdle());
    EXPECT_TRUE(stayed) << "the dialog closed and what was typed is lost";
    // Exactly one failure box, both at the moment of the held OK and in total.
    EXPECT_EQ(failures, 1u) << tw::test::SeenBoxes::Listed(seen.All());
    EXPECT_EQ(seen.Failures().size(), 1u) << tw::test::SeenBoxes::Listed(seen.All());
    ASSERT_FALSE(tw::test::Ui().boxes.empty());
    EXPECT_TRUE(tw::test::Ui().boxes[0].message.Contains("is in use by another program"))
        << tw::test::Ui().boxes[0].message;
    EXPECT_EQ(shown, "Typed description");
    EXPECT_EQ(Description(), "Typed description");
    // Autocommit is back on, so the failed attempt left no transaction open on the user database.
    EXPECT_TRUE(User().GetAutoCommit());
}

TEST_F(BasicWindowLocaleTest, PropertiesKeepTheAreaWithinItsRangesAndRezoomOnlyOnChange)
{
    struct Case {
        const char* name;
        int result;
        std::function<void(CBatch&)> edit;
        float lat, width;
        bool rezoomed;
    } cases[] = {
        {"width too large", wxID_OK, [](CBatch& b) { b.info.width = 120; }, 47.25f, 80.0f, true},
        {"width zero", wxID_OK, [](CBatch& b) { b.info.width = 0; }, 47.25f, 1.0f, true},
        {"latitude", wxID_OK, [](CBatch& b) { b.info.lat = -33.5f; }, -33.5f, 15.0f, true},
        {"unchanged", wxID_OK, [](CBatch&) {}, 47.25f, 15.0f, false},
        {"cancelled", 0, [](CBatch& b) { b.info.width = 30; }, 47.25f, 15.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetArea(47.25, -122.5, 15);
        BasicWindow* w = Reopen();
        int runs = 0;
        BasicWindow::SetBatchDialogRunner([&](CBatch* batch, bool isNew) {
            ++runs;
            // The runner is given the existing batch 1, not a new one, loaded with the stored
            // width 15.
            EXPECT_FALSE(isNew);
            EXPECT_EQ(batch->info.ID, 1);
            EXPECT_FLOAT_EQ(batch->info.width, 15.0f);
            c.edit(*batch);
            return c.result;
        });
        // Zooming in first gives the map a zoom that a re-zoom would change.
        w->m_mapPanel->ZoomIn();
        const double zoom = w->m_mapPanel->m_zoom;
        Command(ID_BASIC_PROPERTIES_BUTTON);
        EXPECT_EQ(runs, 1);
        EXPECT_FLOAT_EQ(w->m_lat, c.lat);
        EXPECT_FLOAT_EQ(w->m_width, c.width);
        EXPECT_FLOAT_EQ(Real(User(), "SELECT lat FROM batches WHERE ID=1"), c.lat);
        EXPECT_FLOAT_EQ(Real(User(), "SELECT width FROM batches WHERE ID=1"), c.width);
        // The width is stored as a real, even when the clamp yields a whole number.
        EXPECT_EQ(Texts(User(), "SELECT typeof(width) FROM batches WHERE ID=1")[0], "real");
        // The map re-zooms only when OK changed the area.
        EXPECT_EQ(w->m_mapPanel->m_zoom != zoom, c.rezoomed);
    }

    // By default the application's batch dialog opens, for batch 1.
    BasicWindow::SetBatchDialogRunner({});
    library_test::ModalDriver driver;
    Command(ID_BASIC_PROPERTIES_BUTTON);
    ASSERT_EQ(driver.shown.size(), 1u);
    EXPECT_EQ(driver.shown[0].className, "NewBatch");
    EXPECT_EQ(driver.shown[0].title, "Batch Properties");
}

TEST_F(BasicWindowTest, CommandButtonsOpenTheirDialogsAndDriveTheMap)
{
    BasicWindow* w = Open();
    wxMapPanel* map = w->m_mapPanel;

    // Connection settings and the update check: modal dialogs over the window.
    struct Modal {
        int button;
        std::function<wxDialog*()> find;
    } modals[] = {
        {ID_BASIC_SETTINGS_BUTTON,
         [] { return dynamic_cast<wxDialog*>(wxWindow::FindWindowById(ConnSettings::ID_CONNSETTINGS)); }},
        {ID_BASIC_UPDATE_BUTTON,
         [] { return dynamic_cast<wxDialog*>(wxWindow::FindWindowById(UpdateStatus::ID_UPDATESTATUS)); }},
    };
    for (const Modal& m : modals) {
        SCOPED_TRACE(m.button);
        bool seen = false;
        // CallAfter runs once the dialog's modal loop is pumping: it finds the dialog by id,
        // records that it is modal and closes it.
        wxTheApp->CallAfter([&] {
            wxDialog* d = m.find();
            ASSERT_NE(d, nullptr);
            seen = d->IsModal();
            d->EndModal(wxID_CANCEL);
        });
        Command(m.button);
        EXPECT_TRUE(seen);
    }

    Command(ID_BASIC_HELP_BUTTON);
    // Help shows a box whose message mentions the user guide.
    EXPECT_TRUE(BoxShown("user guide"));

    // Each zoom step is a factor of 1.2: 1.0 becomes 1.2, then two steps out give 1/1.2.
    map->m_zoom = 1.0;
    Command(ID_BASIC_ZOOM_IN);
    EXPECT_DOUBLE_EQ(map->m_zoom, 1.2);
    Command(ID_BASIC_ZOOM_OUT);
    Command(ID_BASIC_ZOOM_OUT);
    EXPECT_NEAR(map->m_zoom, 1.0 / 1.2, 1e-12);

    const wxBitmap before = map->m_mapBitmap;
    Command(ID_BASIC_CHANGE_MAP_BUTTON);
    // Changing the map swaps the world bitmap and resets the zoom to the world minimum.
    EXPECT_FALSE(map->m_mapBitmap.IsSameAs(before)) << "the other world map";
    EXPECT_DOUBLE_EQ(map->m_zoom, wxMapPanel::kWorldMinZoom);
    Command(ID_BASIC_CHANGE_MAP_BUTTON);
    // A second change returns to the first bitmap.
    EXPECT_TRUE(map->m_mapBitmap.IsSameAs(before));
}

// The transfer's update notice says to execute "Update File List": the one
// picture that runs it carries that name in its tooltip.
TEST_F(BasicWindowTest, UpdatePictureIsNamedUpdateFileList)
{
    BasicWindow* w = Open();
    std::vector<int> named;
    // Walks every descendant window, not only direct children, collecting ids whose tooltip begins
    // with "Update File List".
    std::function<void(wxWindow*)> look = [&](wxWindow* parent) {
        for (wxWindow* child : parent->GetChildren()) {
            if (child->GetToolTipText().StartsWith("Update File List"))
                named.push_back(child->GetId());
            look(child);
        }
    };
    look(w);
    // Exactly one such picture exists, and it is the update button.
    EXPECT_EQ(named, std::vector<int> {ID_BASIC_UPDATE_BUTTON});
}
