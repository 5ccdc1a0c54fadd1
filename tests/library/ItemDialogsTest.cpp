// The item properties dialog (from the items list's Properties command) and
// the product search dialog: its choices, the statement it runs on the
// products table, the rows it lists, its messages, and a drag from its
// results.
#include <functional>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include "LibraryFixtures.h"
#include "ModalDriver.h"
#include "windows/library/batchitemsproperties.h"
#include "windows/library/FindQuery.h"
#include "windows/library/LibraryRules.h"
#include "windows/library/find.h"

using namespace library_test;
using tw::test::BoxShown;
using tw::test::Ui;

namespace {

// Each test gets a products table in the test folder, held by app.productDb, and at most one Find
// dialog; the dialog is destroyed before the database is released.
class ItemDialogsTest : public LibraryTest
{
public:
    void SetUp() override
    {
        LibraryTest::SetUp();
        // Runs after the base SetUp has built the standard catalogue and the store, so the
        // products rows and the catalogue describe the same items.
        OpenProducts();
    }
    void TearDown() override
    {
        // Find is nulled by a test that has already closed it with Done, so a dialog is never
        // destroyed twice; the pumping lets the delayed destruction of a top-level window finish
        // before productDb goes.
        if (find)
            find->Destroy();
        Pump(10);
        app.productDb.reset();
        LibraryTest::TearDown();
    }

    // A products table with the catalogue's items (by Category, Region and
    // ChartType of the standard leaves) and one the catalogue does not hold.
    void OpenProducts()
    {
        // Opens, or creates, zir.db in the test folder. Tests that drop the table call this again:
        // CREATE TABLE then succeeds, and reset() replaces the older connection.
        auto* db = new wxSQLite3Database;
        db->Open(dir / "zir.db");
        db->ExecuteUpdate("CREATE TABLE products (FileID TEXT, Title TEXT, Category TEXT, Region TEXT, "
                          "ChartType TEXT, Description TEXT)");
        for (const Leaf& leaf : StandardLeaves())
            AddProduct(*db, leaf.item.info.FileID, leaf.item.info.Title, leaf.category, leaf.region, leaf.chartType,
                       leaf.item.info.Description);
        // GHOST has a products row but no catalogue entry, so a search matching only it (the word
        // "gone" in its description) must list nothing.
        AddProduct(*db, "GHOST", "Ghost wind", "GRIB", "Atlantic", "Wind", "About a wind gone from the catalogue");
        app.productDb.reset(db);
    }
    static void AddProduct(wxSQLite3Database& db, const wxString& id, const wxString& title, const wxString& category,
                           const wxString& region, const wxString& type, const wxString& description)
    {
        // Binds the six values by 1-based position, in the table's column order: FileID, Title,
        // Category, Region, ChartType, Description.
        wxSQLite3Statement insert = db.PrepareStatement("INSERT INTO products VALUES (?,?,?,?,?,?)");
        const wxString values[] = {id, title, category, region, type, description};
        for (int i = 0; i < 6; ++i)
            insert.Bind(i + 1, values[i]);
        insert.ExecuteUpdate();
    }

    Find* NewFind()
    {
        // Kept in find so that TearDown, ResultIds and the other helpers reach the same dialog.
        find = new Find(nullptr);
        find->Show();
        EXPECT_TRUE(WaitFor([this] { return find->IsShownOnScreen(); }));
        return find;
    }
    void Search(const wxString& words, const wxString& category, const wxString& region, const wxString& type)
    {
        // ChangeValue sets the words without a text-changed event; only the press of Find Now
        // starts the search.
        find->m_whatCtrl->ChangeValue(words);
        find->m_categoryChoice->SetStringSelection(category);
        find->m_regionChoice->SetStringSelection(region);
        find->m_typeChoice->SetStringSelection(type);
        // Clears the recorded boxes so that a search's message checks see only the boxes of this
        // search.
        tw::test::ResetUi();
        Press(find, ID_FIND_NOW);
    }
    std::vector<wxString> ResultIds() const
    {
        std::vector<wxString> ids;
        for (long row = 0; row < find->m_results->GetItemCount(); ++row)
            ids.push_back(find->ResultItem(row)->info.FileID);
        return ids;
    }
    static std::vector<wxString> Entries(wxChoice* choice)
    {
        std::vector<wxString> entries;
        for (unsigned i = 0; i < choice->GetCount(); ++i)
            entries.push_back(choice->GetString(i));
        return entries;
    }

    Find* find = nullptr;
};

} // namespace

// The catalogue's values of the current item, without "$" and "Kb"; Done
// ends it; an item the catalogue no longer holds gives the message.
TEST_F(ItemDialogsTest, ItemPropertiesShowTheCatalogueValues)
{
    // SelectBatch fills the items list with batch 3's items, which holds G1.
    Open();
    ASSERT_TRUE(window->SelectBatch(3));
    Pump(20);
    const long row = RowOfItem("G1");
    ASSERT_GE(row, 0);
    // Clicking column 2 of G1's row makes it the window's current item, which the Properties
    // command reads.
    ClickRow(window->m_itemsList, row, 2);
    ASSERT_NE(window->m_currentItem, nullptr);

    ModalDriver driver;
    std::vector<wxString> shown;
    bool readOnly = true;
    driver.On("BatchItemsProperties", [&](wxDialog* d) {
        // Reads every text field from ID_ITEMPROPS_FILE to ID_ITEMPROPS_SOURCE in id order. A
        // missing field is recorded as "(none)" and counts as not read-only, so a gap shows in
        // both checks.
        for (int id = ID_ITEMPROPS_FILE; id <= ID_ITEMPROPS_SOURCE; ++id) {
            auto* field = dynamic_cast<wxTextCtrl*>(d->FindWindow(id));
            shown.push_back(field ? field->GetValue() : wxString("(none)"));
            readOnly = readOnly && field && !field->IsEditable();
        }
        Press(d, ID_ITEMPROPS_DONE);
    });
    wxCommandEvent properties(wxEVT_MENU, ID_ITEMS_CTX_PROPERTIES);
    window->GetEventHandler()->ProcessEvent(properties);
    ASSERT_EQ(driver.shown.size(), 1u);
    EXPECT_EQ(driver.shown[0].title, "Weather File Properties");
    EXPECT_EQ(driver.shown[0].id, ID_BATCHITEMSPROPERTIES);
    // G1's Path, Description, Title, Compression, Price and CompressedSize, then its ChartType and
    // Source: the price "1.50" and size "120" are shown bare.
    EXPECT_EQ(shown, std::vector<wxString>({"/srv/G1.grb", "About GFS wind", "GFS wind", "bz2", "1.50", "120", "GRIB",
                                            "NOAA"}));
    EXPECT_TRUE(readOnly);
    EXPECT_TRUE(Ui().boxes.empty());

    // The catalogue changes under the list: the item is gone.
    std::vector<Leaf> leaves = StandardLeaves();
    leaves.erase(leaves.begin());
    // BuildCatalogue empties the catalogue that m_currentItem points into; a local copy keeps the
    // pointer valid while the command looks G1 up, and it is cleared before the copy goes out of
    // scope.
    CFileInfo kept = *window->m_currentItem;
    window->m_currentItem = &kept;
    BuildCatalogue(leaves);
    window->GetEventHandler()->ProcessEvent(properties);
    // The count stays at 1: the missing item gives only the error box, no second dialog.
    EXPECT_EQ(driver.shown.size(), 1u);
    EXPECT_TRUE(BoxShown("Cannot find in product list: G1"));
    EXPECT_EQ(Ui().boxes.back().caption, "Error");
    window->m_currentItem = nullptr;
}

TEST_F(ItemDialogsTest, ItemPropertiesScreenshot)
{
    BatchItemsProperties dialog(nullptr);
    CFileInfo item = StandardLeaves()[0].item;
    item.info.Description = "Global GFS model, 10 m wind speed and direction, 1 day forecast";
    dialog.SetItem(item);
    dialog.Show();
    ASSERT_TRUE(WaitFor([&] { return dialog.IsShownOnScreen(); }));
    Pump(150);
    for (wxWindow* child : dialog.GetChildren()) {
        // Every child lies inside the client area and is at least its best width, so no label is
        // clipped.
        EXPECT_TRUE(wxRect(wxPoint(0, 0), dialog.GetClientSize()).Contains(child->GetRect())) << child->GetId();
        EXPECT_GE(child->GetSize().x, child->GetBestSize().x) << child->GetLabel();
    }
    const char* folder = std::getenv("TW_SCREENSHOTS");
    // TW_SCREENSHOTS chooses the folder; without it the picture goes to the temporary folder.
    const wxString path = (folder ? wxString::FromUTF8(folder) : wxFileName::GetTempDir()) + "/item_dialog.png";
    EXPECT_TRUE(tw::test::Screenshot(&dialog, path));
}

// The choices: every distinct name of the whole catalogue, "--ALL--" in its
// sorted place, entry 0 chosen.
TEST_F(ItemDialogsTest, FindChoicesHoldEveryNameOnce)
{
    std::vector<Leaf> leaves = StandardLeaves();
    // Atlantic now appears under two categories but must be listed once.
    leaves.push_back({"Charts", "Atlantic", "Wind", Item("W2", "Atlantic wind chart", "Chart")});
    // '!' and ' ' sort before '-', so "!Notes" and " Bay" come before "--ALL--"; "Race" and "race"
    // differ in case and both stay.
    leaves.push_back({"!Notes", " Bay", "Wind", Item("N1", "Notes", "Text")});
    BuildCatalogue(leaves);
    NewFind();
    EXPECT_EQ(find->GetTitle(), "Find");
    EXPECT_EQ(Entries(find->m_categoryChoice),
              std::vector<wxString>({"!Notes", "--ALL--", "Charts", "GRIB", "Race", "race"}));
    EXPECT_EQ(Entries(find->m_regionChoice),
              std::vector<wxString>({" Bay", "--ALL--", "Atlantic", "Course", "Notes", "Pacific"}));
    EXPECT_EQ(Entries(find->m_typeChoice),
              std::vector<wxString>({"--ALL--", "Marks", "Notices", "Surface", "Waves", "Wind"}));
    for (wxChoice* choice : {find->m_categoryChoice, find->m_regionChoice, find->m_typeChoice})
        EXPECT_EQ(choice->GetSelection(), 0);
    // Stop is enabled only while a search runs.
    EXPECT_FALSE(find->FindWindow(ID_FIND_STOP)->IsEnabled());
}

// Searches by table: hits by Title descending, unknown ids skipped, and the
// two messages.
TEST_F(ItemDialogsTest, FindListsTheHitsTheCatalogueHolds)
{
    NewFind();
    const wxString all = tw::kSearchAll;
    wxString thousandWords;
    for (int i = 0; i < 1000; ++i)
        thousandWords << "wind ";
    struct Case {
        const char* name;
        wxString words, category, region, type;
        std::vector<wxString> ids;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"one word, any case", "GFS", all, all, all, {"G1", "G3", "G2"}, nullptr},
        {"two words are alternatives", "rain waves", all, all, all, {"G4", "G3"}, nullptr},
        {"a word and a region", "about", "GRIB", "Pacific", all, {"G4"}, nullptr},
        {"a chosen type only", "  ", all, all, "Surface", {"W1"}, nullptr},
        {"only an unknown id matches", "gone", all, all, all, {}, "Search returned no results"},
        {"nothing matches", "hurricane", all, all, all, {}, "Search returned no results"},
        {"an apostrophe", "skipper's", all, all, all, {}, "Search returned no results"},
        {"nothing to search by", " \t", all, all, all, {}, "No search values entered"},
        {"a thousand words", thousandWords, all, all, all, {}, "The search text is too long: use at most "},
        {"one word of 49,999 bytes", wxString('w', 49999), all, all, all, {}, "The search text is too long: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Search(c.words, c.category, c.region, c.type);
        EXPECT_EQ(ResultIds(), c.ids);
        if (c.message) {
            EXPECT_TRUE(BoxShown(c.message));
            EXPECT_EQ(Ui().boxes.back().caption, "Message");
        } else {
            EXPECT_TRUE(Ui().boxes.empty());
        }
    }

    // A row carries the catalogue's own item and shows the product's columns.
    Search("wind", "GRIB", all, all);
    ASSERT_EQ(ResultIds(), std::vector<wxString>({"G1"}));
    CFileInfo copy;
    // The row points at the catalogue's own object, not at a copy of it.
    EXPECT_EQ(find->ResultItem(0), app.FindFileInfo(copy, "G1"));
    const std::vector<wxString> row = {find->m_results->GetItemText(0, 0), find->m_results->GetItemText(0, 1),
                                       find->m_results->GetItemText(0, 2), find->m_results->GetItemText(0, 3),
                                       find->m_results->GetItemText(0, 4)};
    EXPECT_EQ(row, std::vector<wxString>({"GFS wind", "GRIB", "Atlantic", "Wind", "About GFS wind"}));

    // New Search keeps the words and resets the choices; searching again
    // goes by the words alone.
    Press(find, ID_FIND_NEW_SEARCH);
    EXPECT_EQ(find->m_results->GetItemCount(), 0);
    EXPECT_EQ(find->m_whatCtrl->GetValue(), "wind");
    EXPECT_EQ(find->m_categoryChoice->GetSelection(), 0);
    Press(find, ID_FIND_NOW);
    // Without the GRIB restriction "wind" still matches only G1 ("GFS wind", "About GFS wind").
    EXPECT_EQ(ResultIds(), std::vector<wxString>({"G1"}));
}

// A broken products table is reported in one box (the log keeps its line
// and shows no box of its own), and the dialog stays usable.
TEST_F(ItemDialogsTest, FindReportsADatabaseError)
{
    NewFind();
    // With the table gone the prepared search fails inside the database layer.
    app.productDb->ExecuteUpdate("DROP TABLE products");
    tw::test::ClearLog();
    {
        SeenBoxes seen;
        Search("wind", tw::kSearchAll, tw::kSearchAll, tw::kSearchAll);
        // Lets any box raised later from the log appear while SeenBoxes is still counting.
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        EXPECT_EQ(seen.All().size(), 1u) << SeenBoxes::Listed(seen.All());
    }
    EXPECT_TRUE(BoxShown("The search could not be run: "));
    EXPECT_TRUE(tw::test::LogContains("Product search failed: "));
    EXPECT_EQ(find->m_results->GetItemCount(), 0);
    // A new connection and a recreated table: the same dialog must search again without being
    // reopened.
    OpenProducts();
    Search("wind", tw::kSearchAll, tw::kSearchAll, tw::kSearchAll);
    EXPECT_EQ(ResultIds(), std::vector<wxString>({"G1"}));
}

// The search on a catalogue another program holds, and on one without its
// table: one box in words that name the catalogue (never the batch store),
// without the database's code; the log keeps the database's message, and a
// search once the catalogue is free again finds.
TEST_F(ItemDialogsTest, FindTellsAFailedCatalogueInWords)
{
    const struct {
        const char* name;
        std::function<void(ItemDialogsTest&, wxSQLite3Database&)> fail;
        const char* shown;
        const char* logged;
    } cases[] = {
        {"held by another program",
         [](ItemDialogsTest& t, wxSQLite3Database& other) {
             // A second connection takes an exclusive lock on the same file, so the search's read
             // finds it busy.
             other.Open(t.dir / "zir.db");
             other.ExecuteUpdate("BEGIN EXCLUSIVE");
         },
         "The search could not be run: The product database (zir.db) is in use by another program, so this could "
         "not be done. Please try again in a moment.",
         "database is locked"},
        {"without its table",
         [](ItemDialogsTest& t, wxSQLite3Database&) { t.app.productDb->ExecuteUpdate("DROP TABLE products"); },
         "The search could not be run: The product database (zir.db) is not as the program expects it (it may be "
         "damaged or from another version), so this could not be done.",
         "no such table: products"},
    };
    NewFind();
    // The search waits about 20 ms on the lock before failing, instead of blocking the test.
    app.productDb->SetBusyTimeout(20);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wxSQLite3Database other;
        c.fail(*this, other);
        tw::test::ClearLog();
        {
            SeenBoxes seen;
            Search("wind", tw::kSearchAll, tw::kSearchAll, tw::kSearchAll);
            EXPECT_TRUE(tw::test::RunLoopUntilIdle());
            EXPECT_EQ(seen.All().size(), 1u) << SeenBoxes::Listed(seen.All());
        }
        // Only the locking case opens the second connection; its lock is released before the next
        // case.
        if (other.IsOpen()) {
            other.ExecuteUpdate("ROLLBACK");
            other.Close();
        }
        ASSERT_EQ(Ui().boxes.size(), 1u);
        EXPECT_EQ(Ui().boxes[0].caption, "Error");
        // The whole message is compared, so it must name zir.db and carry no database error code.
        EXPECT_EQ(Ui().boxes[0].message, c.shown);
        EXPECT_TRUE(tw::test::LogContains("Product search failed: "));
        EXPECT_TRUE(tw::test::LogContains(c.logged));
        EXPECT_EQ(find->m_results->GetItemCount(), 0);
    }
    OpenProducts();
    Search("wind", tw::kSearchAll, tw::kSearchAll, tw::kSearchAll);
    EXPECT_EQ(ResultIds(), std::vector<wxString>({"G1"}));
}

// A drag starts on the row under the pointer with that row's item.
TEST_F(ItemDialogsTest, FindDragsTheRowsItem)
{
    NewFind();
    Search("GFS", tw::kSearchAll, tw::kSearchAll, tw::kSearchAll);
    ASSERT_EQ(find->m_results->GetItemCount(), 3);
    // The selection is on row 0 but the drag names row 2: the item must come from the dragged row.
    // With rows G1, G3, G2 that is G2.
    find->m_results->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    wxListEvent drag(wxEVT_LIST_BEGIN_DRAG, ID_FIND_RESULTS);
    drag.SetEventObject(find->m_results);
    drag.m_itemIndex = 2;
    find->m_results->GetEventHandler()->ProcessEvent(drag);
    ASSERT_NE(app.draggedFileInfo, nullptr);
    EXPECT_EQ(app.draggedFileInfo->info.FileID, "G2");
    EXPECT_EQ(app.draggedFileInfo, find->ResultItem(2));

    // The batches list takes what the drag carries.
    Open();
    // Batch 5 (Gamma) is stored empty, so a single G2 row proves the drop added it once.
    EXPECT_TRUE(window->DropOnBatchesList(RowPoint(window->m_batchesList, RowOfBatch(5), 1),
                                          tw::CatalogueDragText(app.draggedFileInfo->info.FileID)));
    EXPECT_EQ(ItemRows(5, "G2"), 1);
}

TEST_F(ItemDialogsTest, FindScreenshotAndDone)
{
    NewFind();
    Search("GFS WW3", tw::kSearchAll, tw::kSearchAll, tw::kSearchAll);
    Pump(150);
    const wxRect client(wxPoint(0, 0), find->GetClientSize());
    for (wxWindow* child : find->GetChildren()) {
        EXPECT_TRUE(client.Contains(child->GetRect())) << child->GetId();
        // Lists are left out of the width check, as their best width follows their contents.
        if (!dynamic_cast<wxListCtrl*>(child)) {
            EXPECT_GE(child->GetSize().x, child->GetBestSize().x) << child->GetId();
        }
    }
    const char* folder = std::getenv("TW_SCREENSHOTS");
    const wxString path = (folder ? wxString::FromUTF8(folder) : wxFileName::GetTempDir()) + "/find_dialog.png";
    EXPECT_TRUE(tw::test::Screenshot(find, path));

    // The weak reference becomes null once Done has destroyed the dialog; find is nulled first so
    // TearDown does not destroy it again.
    wxWeakRef<Find> ref(find);
    Press(find, ID_FIND_DONE);
    find = nullptr;
    EXPECT_TRUE(WaitFor([&] { return !ref; }));
}
