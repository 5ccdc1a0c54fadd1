// The batch store against a private copy of the seed user database.
#include <functional>

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/log.h>

#include "core/DatabaseFailure.h"
#include "core/Numbers.h"
#include "model/BatchDB.h"
#include "tests/model/BatchFixtures.h"

using namespace tw::test;

namespace {

// Each test gets a scoped catalogue of the standard items and a private copy of the user database,
// and it drives the store singleton against that copy.
class BatchStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test before its body runs, so no test touches a database
        // that was not copied; the message names the resources directory that was searched.
        ASSERT_TRUE(db.Ok()) << "seed zir_user.db missing in " << ResourcesDir();
        // This is the shared singleton, so anything set on it outlives one test; a test that
        // points it at another database points it back before it ends.
        store = CBatchFolder::Instance();
    }

    // AddItem and every item read look ids up in this catalogue, so a product id that is not among
    // the standard items is skipped on reading.
    ScopedCatalogue catalogue{StandardItems()};
    ScopedUserDb db;
    // Stays null until SetUp has checked the database.
    CBatchFolder* store = nullptr;
};

// Gives every setting a value other than its default, so a round trip can tell a stored value from
// one that was never written; folder and gribfile follow the title, so "Fresh" gives
// "/tmp/weather/Fresh" and "/tmp/weather/Fresh/all.grb"; create_date and version are left as
// CBatch sets them.
CBatch NewBatch(const wxString& title)
{
    CBatch b;
    b.info.title = title;
    b.info.description = "About " + title;
    b.info.status = 1;
    b.info.runstat = 4;
    b.info.application = wxS("/opt/apps/Viewer");
    b.info.args = 1;
    b.info.folder = "/tmp/weather/" + title;
    b.info.gribfile = "/tmp/weather/" + title + "/all.grb";
    b.info.bCombineGribs = 1;
    b.info.bInteractive = 1;
    b.info.width = 15.0f;
    b.info.lat = 47.4019f;
    b.info.lon = -122.323f;
    b.info.runwexpg = 1;
    return b;
}

// Copies the catalogue entry for id and overrides only its status, so the item carries the
// catalogue's Path and sizes; a failing ASSERT here only returns from this helper, and the caller
// goes on without the item.
void AddItem(CBatch& b, const wxString& id, int status)
{
    CFileInfo item;
    ASSERT_TRUE(CBatchFolder::Instance()->GetCatalogue()->Find(item, id)) << id;
    item.info.status = status;
    b.items.Add(item);
}

} // namespace

// Each operation on batch 7 (items GFS-WIND:1, SAT-IR:0, O'BRIEN:1) next to
// batch 8 (GFS-WIND:1), and the item rows both are left with.
TEST_F(BatchStore, ItemOperationsLeaveTheseRows)
{
    // op runs against freshly inserted batches 7 and 8; batch7 is the exact list of item rows that
    // batch 7 must then have, and batch7RowKept says whether its batches row must remain.
    struct Case {
        const char* name;
        std::function<void(CBatchFolder&)> op;
        ItemRows batch7;
        bool batch7RowKept;
    };
    // The state every case starts from, also reused as the expectation for cases that must change
    // nothing.
    const ItemRows initial = {{"GFS-WIND", 1}, {"SAT-IR", 0}, {"O'BRIEN", 1}};
    // Matching of item ids is case-sensitive: "o'brien" deletes nothing, and "all_batch_items" is
    // an ordinary file id that selects no row, while "ALL_BATCH_ITEMS" means every item of the
    // batch.
    const Case cases[] = {
        {"add item", [](CBatchFolder& s) { s.AddItemToBatch(7, "TXT-FCST", 0); },
         {{"GFS-WIND", 1}, {"SAT-IR", 0}, {"O'BRIEN", 1}, {"TXT-FCST", 0}}, true},
        {"add item with apostrophe", [](CBatchFolder& s) { s.AddItemToBatch(7, "it's", 1); },
         {{"GFS-WIND", 1}, {"SAT-IR", 0}, {"O'BRIEN", 1}, {"it's", 1}}, true},
        {"delete item with apostrophe", [](CBatchFolder& s) { s.DeleteBatchItem(7, "O'BRIEN"); },
         {{"GFS-WIND", 1}, {"SAT-IR", 0}}, true},
        {"delete item of another letter case", [](CBatchFolder& s) { s.DeleteBatchItem(7, "o'brien"); },
         initial, true},
        {"select one item", [](CBatchFolder& s) { s.SetBatchItemStatus(1, 7, "SAT-IR"); },
         {{"GFS-WIND", 1}, {"SAT-IR", 1}, {"O'BRIEN", 1}}, true},
        {"unselect item with apostrophe", [](CBatchFolder& s) { s.SetBatchItemStatus(0, 7, "O'BRIEN"); },
         {{"GFS-WIND", 1}, {"SAT-IR", 0}, {"O'BRIEN", 0}}, true},
        {"unselect all items", [](CBatchFolder& s) { s.SetBatchItemStatus(0, 7, "ALL_BATCH_ITEMS"); },
         {{"GFS-WIND", 0}, {"SAT-IR", 0}, {"O'BRIEN", 0}}, true},
        {"select all items", [](CBatchFolder& s) { s.SetBatchItemStatus(1, 7, "ALL_BATCH_ITEMS"); },
         {{"GFS-WIND", 1}, {"SAT-IR", 1}, {"O'BRIEN", 1}}, true},
        {"all-items word in other case is a file id",
         [](CBatchFolder& s) { s.SetBatchItemStatus(1, 7, "all_batch_items"); }, initial, true},
        {"delete unselected items", [](CBatchFolder& s) { s.DeleteUnselectedBatchItems(7); },
         {{"GFS-WIND", 1}, {"O'BRIEN", 1}}, true},
        {"delete batch", [](CBatchFolder& s) { s.DeleteBatch(7); }, {}, false},
        {"store the batch again",
         [](CBatchFolder& s) {
             // Reading batch 7 back and storing it under its own id takes the update path, which
             // returns that id and must leave the item rows exactly as they were.
             CBatch b = s.GetBatchByIndex(7);
             EXPECT_EQ(s.AddBatch(&b, 7), 7);
         },
         initial, true},
        {"store it twice more",
         [](CBatchFolder& s) {
             CBatch b = s.GetBatchByIndex(7);
             EXPECT_EQ(s.AddBatch(&b, 7), 7);
             // A second store of the same record must not duplicate item rows, so storing replaces
             // the batch's items rather than appending to them.
             EXPECT_EQ(s.AddBatch(&b, 7), 7);
         },
         initial, true},
        {"store with an item removed and one changed",
         [](CBatchFolder& s) {
             CBatch b = s.GetBatchByIndex(7);
             // After RemoveAt(1) drops SAT-IR, the array is GFS-WIND, O'BRIEN, so index 1 is
             // O'BRIEN and the expected rows are GFS-WIND:1 and O'BRIEN:0.
             b.items.RemoveAt(1);
             b.items[1].info.status = 0;
             EXPECT_EQ(s.AddBatch(&b, 7), 7);
         },
         {{"GFS-WIND", 1}, {"O'BRIEN", 0}}, true},
        {"store into a missing row",
         [](CBatchFolder& s) {
             CBatch b = s.GetBatchByIndex(7);
             // Batch 99 has no row, so the update is refused with -1, and the checks after each
             // case confirm that no row or item was created for 99.
             EXPECT_EQ(s.AddBatch(&b, 99), -1);
         },
         initial, true},
    };

    // Each case begins from the same rows, whatever the previous case deleted or added.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Batch 99 is cleared as well, so a case that created it cannot affect the next one.
        db.Db().ExecuteUpdate("DELETE FROM batches WHERE ID IN (7,8,99)");
        db.Db().ExecuteUpdate("DELETE FROM batch_items WHERE batchID IN (7,8,99)");
        db.InsertBatch(7, "Seven", 1);
        db.InsertBatch(8, "Eight", 1);
        for (const auto& [id, status] : initial)
            db.InsertItem(7, id, status);
        db.InsertItem(8, "GFS-WIND", 1);

        // The operation gets the singleton, which works on the fixture's database.
        c.op(*store);

        EXPECT_EQ(db.Items(7), c.batch7);
        EXPECT_EQ(db.BatchRowExists(7), c.batch7RowKept);
        // Batch 8 holds an item with the same id as one of batch 7's, so this proves that every
        // operation is keyed by batch as well as by item.
        EXPECT_EQ(db.Items(8), (ItemRows{{"GFS-WIND", 1}}));
        EXPECT_TRUE(db.BatchRowExists(8));
        EXPECT_TRUE(db.Items(99).empty());
        EXPECT_FALSE(db.BatchRowExists(99));
    }
}

// Lookup is exact in letter case and in batch, and the quote-laden id is matched as plain text:
// were it spliced into the SQL it would match every row.
TEST_F(BatchStore, ItemIsInBatchMatchesExactly)
{
    db.InsertBatch(7, "Seven", 1);
    db.InsertItem(7, "O'BRIEN", 0);
    db.InsertItem(7, "SAT-IR", 1);
    struct Case {
        int batch;
        const char* id;
        bool found;
    } const cases[] = {
        {7, "O'BRIEN", true}, {7, "SAT-IR", true}, {7, "o'brien", false},
        {7, "GFS-WIND", false}, {8, "SAT-IR", false}, {7, "' OR '1'='1", false},
    };
    // Batch 8 has no rows here, so its case checks that the batch id is part of the match.
    for (const Case& c : cases)
        EXPECT_EQ(store->ItemIsInBatch(c.batch, c.id), c.found) << c.batch << " " << c.id;
}

// The seed must hold a row for each reserved batch, and reading one back must give its own id and
// a non-empty title.
TEST_F(BatchStore, SeedHoldsTheReservedBatches)
{
    for (int id : {kGlobalBatchId, kBasicBatchId, kWizardBatchId}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(db.BatchRowExists(id));
        const CBatch b = store->GetBatchByIndex(id);
        EXPECT_EQ(b.info.ID, id);
        EXPECT_FALSE(b.info.title.empty());
    }
    // New batches come after them.
    CBatch fresh = NewBatch("Fresh");
    // An id of -1 inserts a new row; the new id is returned and written back into the record, and
    // it must lie above 2, after the reserved rows.
    const int id = store->AddBatch(&fresh, -1);
    EXPECT_GT(id, 2);
    EXPECT_EQ(fresh.info.ID, id);
}

// Storing with id 0 updates the existing row, so the empty title keeps the stored one, while the
// items and runstat are written.
TEST_F(BatchStore, StoringIntoTheGlobalBatchUpdatesRowZero)
{
    CBatch b = NewBatch("");
    AddItem(b, "SAT-IR", 1);
    const wxString titleBefore = db.Column(0, "title");
    // Row 0 exists, so the update path returns 0 rather than -1.
    EXPECT_EQ(store->AddBatch(&b, 0), 0);
    EXPECT_EQ(db.Column(0, "title"), titleBefore);
    EXPECT_EQ(db.Items(0), (ItemRows{{"SAT-IR", 1}}));
    EXPECT_EQ(db.Column(0, "runstat"), "4");

    // The store itself does not protect the reserved rows.
    store->DeleteBatch(0);
    EXPECT_FALSE(db.BatchRowExists(0));
    EXPECT_TRUE(db.Items(0).empty());
}

// Every setting and item written by a new insert must come back unchanged from GetBatchByIndex.
TEST_F(BatchStore, NewBatchRoundTripsEverySetting)
{
    CBatch b = NewBatch("Round trip");
    // wxDateTime built from a wxLongLong counts milliseconds since the epoch, so this is
    // 1700000123 seconds and 456 ms.
    b.info.create_date = wxDateTime(wxLongLong(1700000123456LL));   // milliseconds
    AddItem(b, "GFS-WIND", 1);
    AddItem(b, "SAT-IR", 0);
    AddItem(b, "O'BRIEN", 2);

    const int id = store->AddBatch(&b, -1);
    ASSERT_GT(id, 2);
    EXPECT_EQ(b.info.ID, id);
    // The stored date has whole seconds and comes back into the record.
    EXPECT_EQ(b.info.create_date.GetValue(), wxLongLong(1700000123000LL));
    // NewBatch sets no version, and a new row is stored with 3.05.
    EXPECT_EQ(db.Column(id, "version"), "3.05");

    const CBatch r = store->GetBatchByIndex(id);
    EXPECT_EQ(r.info.ID, id);
    EXPECT_EQ(r.info.title, "Round trip");
    EXPECT_EQ(r.info.description, "About Round trip");
    EXPECT_EQ(r.info.create_date.GetValue(), wxLongLong(1700000123000LL));
    EXPECT_EQ(r.info.status, 1);
    EXPECT_EQ(r.info.runstat, 4);
    EXPECT_EQ(r.info.application, "/opt/apps/Viewer");
    EXPECT_EQ(r.info.args, 1);
    EXPECT_EQ(r.info.folder, "/tmp/weather/Round trip");
    EXPECT_EQ(r.info.gribfile, "/tmp/weather/Round trip/all.grb");
    EXPECT_EQ(r.info.bCombineGribs, 1);
    EXPECT_EQ(r.info.bInteractive, 1);
    EXPECT_EQ(r.info.width, 15.0f);
    EXPECT_EQ(r.info.lat, 47.4019f);
    EXPECT_EQ(r.info.lon, -122.323f);
    EXPECT_EQ(r.info.runwexpg, 1);
    EXPECT_FLOAT_EQ(r.info.version, 3.05f);
    // Items come back in the order they were stored, each with the catalogue's fields for its id.
    ASSERT_EQ(r.items.GetCount(), 3u);
    EXPECT_EQ(r.items[0].info.FileID, "GFS-WIND");
    // Path is the catalogue's value for GFS-WIND, which reaches the item through the catalogue
    // lookup made on reading.
    EXPECT_EQ(r.items[0].info.Path, "data/gfs/wind=>gfs_wind.grb.bz2");
    EXPECT_EQ(r.items[0].info.status, 1);
    EXPECT_EQ(r.items[1].info.status, 0);
    EXPECT_EQ(r.items[2].info.FileID, "O'BRIEN");
    // A status of 2 is stored and read back as is, not squeezed into 0 or 1.
    EXPECT_EQ(r.items[2].info.status, 2);
}

// A creation date that cannot be stored as non-negative seconds is stored as -1, and the record is
// given the date matching that stored value.
TEST_F(BatchStore, CreationDateOutsideTheStoredRangeBecomesMinusOne)
{
    struct Case {
        const char* name;
        wxDateTime date;
    } const cases[] = {
        {"invalid", wxDateTime()},
        {"before 1970", wxDateTime(wxLongLong(-5000))},
        {"past 2^31 seconds", wxDateTime(wxLongLong(2147483647LL) * 1000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBatch b = NewBatch("Dated");
        b.info.create_date = c.date;
        const int id = store->AddBatch(&b, -1);
        ASSERT_GT(id, 2);
        // The column holds -1 for an invalid date as much as for an out-of-range one.
        EXPECT_EQ(db.Column(id, "create_date"), "-1");
        // One second before the epoch, not the invalid date.
        ASSERT_TRUE(b.info.create_date.IsValid());
        // -1 second times 1000 is -1000 ms, so the record stays consistent with what the row
        // holds.
        EXPECT_EQ(b.info.create_date.GetValue(), wxLongLong(-1000));
    }
}

// Storing over an existing row keeps its title, folder and creation date and writes the other
// settings; the fixture's row for batch 7 holds create_date 1700000000.
TEST_F(BatchStore, UpdateKeepsTitleFolderAndDate)
{
    // The fourth argument is the folder that must survive the update.
    db.InsertBatch(7, "Seven", 0, "/data/seven");
    CBatch b = NewBatch("Renamed");
    b.info.description = "New words";
    EXPECT_EQ(store->AddBatch(&b, 7), 7);
    EXPECT_EQ(db.Column(7, "title"), "Seven");
    EXPECT_EQ(db.Column(7, "folder"), "/data/seven");
    EXPECT_EQ(db.Column(7, "create_date"), "1700000000");
    EXPECT_EQ(db.Column(7, "description"), "New words");
    EXPECT_EQ(db.Column(7, "status"), "1");
    EXPECT_EQ(db.Column(7, "gribfile"), "/tmp/weather/Renamed/all.grb");
    // The record's date is refreshed from the kept column: 1700000000 s becomes 1700000000000 ms.
    EXPECT_EQ(b.info.create_date.GetValue(), wxLongLong(1700000000000LL));

    // An empty title keeps the description as well.
    CBatch untitled = NewBatch("");
    // With an empty title the description is not written either, although runstat still is.
    untitled.info.description = "Ignored";
    untitled.info.runstat = 3;
    EXPECT_EQ(store->AddBatch(&untitled, 7), 7);
    EXPECT_EQ(db.Column(7, "description"), "New words");
    EXPECT_EQ(db.Column(7, "runstat"), "3");
}

// SetBatchByIndex writes title, folder, runstat and version over the row, keeps create_date, and
// writes no item rows.
TEST_F(BatchStore, SetBatchByIndexWritesAllButTheDate)
{
    db.InsertBatch(7, "Seven", 1, "/data/seven");
    CBatch b = NewBatch("Renamed");
    b.info.version = 2.5f;
    AddItem(b, "SAT-IR", 1);
    store->SetBatchByIndex(7, &b);
    EXPECT_EQ(db.Column(7, "title"), "Renamed");
    EXPECT_EQ(db.Column(7, "folder"), "/tmp/weather/Renamed");
    EXPECT_EQ(db.Column(7, "runstat"), "4");
    // typeof confirms that runstat is stored as an integer and not as text.
    EXPECT_EQ(db.Column(7, "typeof(runstat)"), "integer");
    EXPECT_EQ(db.Column(7, "version"), "2.5");
    EXPECT_EQ(db.Column(7, "create_date"), "1700000000");
    // b carries SAT-IR, yet batch 7 gets no item rows.
    EXPECT_TRUE(db.Items(7).empty());
}

// With no batches row, the record reads as defaults carrying the requested id, and items are still
// read from batch_items, keeping only those the catalogue knows.
TEST_F(BatchStore, MissingBatchReadsAsDefaults)
{
    db.InsertItem(42, "SAT-IR", 1);
    db.InsertItem(42, "GONE-FROM-CATALOGUE", 1);
    const CBatch b = store->GetBatchByIndex(42);
    EXPECT_EQ(b.info.ID, 42);
    EXPECT_TRUE(b.info.title.empty());
    EXPECT_EQ(b.info.status, 0);
    EXPECT_EQ(b.info.width, 0.0f);
    EXPECT_EQ(b.info.create_date.GetValue(), wxLongLong(0));
    ASSERT_EQ(b.items.GetCount(), 1u);
    EXPECT_EQ(b.items[0].info.FileID, "SAT-IR");
    // The row of the item that left the catalogue stays.
    EXPECT_EQ(db.Items(42).size(), 2u);
}

// ToggleBatchEnable returns the new status; SetBatchStatus sets the status without reading it
// first.
TEST_F(BatchStore, ToggleAndSetStatus)
{
    db.InsertBatch(7, "Seven", 1);
    EXPECT_EQ(store->ToggleBatchEnable(7), 0);
    EXPECT_EQ(db.Column(7, "status"), "0");
    EXPECT_EQ(store->ToggleBatchEnable(7), 1);
    EXPECT_EQ(db.Column(7, "status"), "1");
    // With no row for 99 the toggle returns 1 and creates no row.
    EXPECT_EQ(store->ToggleBatchEnable(99), 1);
    EXPECT_FALSE(db.BatchRowExists(99));
    store->SetBatchStatus(7, 0);
    EXPECT_EQ(db.Column(7, "status"), "0");
}

// With keep true, a non-empty stored folder is kept and returned; an empty one is replaced by the
// given folder; with keep false the given folder always replaces the stored one.
TEST_F(BatchStore, TransferFolderKeepsOrReplaces)
{
    db.InsertBatch(7, "Seven", 1, "/data/seven");
    db.InsertBatch(8, "Eight", 1, "");
    struct Case {
        bool keep;
        int id;
        const char* folder;
        const char* result;
        const char* stored;
    } const cases[] = {
        {true, 7, "/other", "/data/seven", "/data/seven"},
        {true, 8, "/data/eight", "/data/eight", "/data/eight"},
        {false, 7, "/data/o'neil's files", "/data/o'neil's files", "/data/o'neil's files"},
    };
    for (const Case& c : cases) {
        // The return value is the folder now in force, which the stored column must match.
        EXPECT_EQ(store->SetBatchTransferFolder(c.keep, c.id, c.folder), c.result) << c.id;
        EXPECT_EQ(db.Column(c.id, "folder"), c.stored) << c.id;
    }
}

// Batches 1, 2 and 5 enabled, 3 disabled; each with selected and unselected items.
class BatchStoreModes : public BatchStore
{
protected:
    // Leaves only reserved batches 1 and 2, disabled batch 3 and enabled batch 5, each with items
    // of several statuses, so each mode's choice of batches and items shows in the list.
    void SetUp() override
    {
        BatchStore::SetUp();
        db.Db().ExecuteUpdate("DELETE FROM batch_items");
        // Rows with id above 2 are dropped, so only the reserved rows of the seed remain among the
        // seeded batches.
        db.Db().ExecuteUpdate("DELETE FROM batches WHERE ID > 2");
        // '/dl/' || ID gives folders "/dl/1" and "/dl/2", so every entry shows which batch it came
        // from.
        db.Db().ExecuteUpdate("UPDATE batches SET status=1, folder='/dl/' || ID WHERE ID IN (1,2)");
        db.InsertBatch(3, "Three", 0, "/dl/3");
        db.InsertBatch(5, "Five", 1, "/dl/5");
        db.InsertItem(1, "SAT-IR", 1);
        db.InsertItem(2, "GFS-WIND", 1);
        db.InsertItem(2, "TXT-FCST", 0);
        db.InsertItem(3, "TXT-FCST", 1);
        db.InsertItem(5, "O'BRIEN", 1);
        // In the list an item with status 2 is taken like one with status 1, while status 0 is
        // left out.
        db.InsertItem(5, "GFS-WIND", 2);
        db.InsertItem(5, "SAT-IR", 0);
    }

    // (FileID, folder) of every entry.
    static std::vector<std::pair<wxString, wxString>> Entries(const CActiveFileList& list)
    {
        // Reduces each entry to (FileID, folder), enough to tell item and batch apart.
        std::vector<std::pair<wxString, wxString>> out;
        for (const CActiveFile& f : list.files)
            out.emplace_back(f.FileID, f.folder);
        return out;
    }
    using Entries_t = std::vector<std::pair<wxString, wxString>>;
};

// Basic mode reads batch 1 only when it is enabled; wizard mode reads batch 2 even when disabled;
// library mode reads batch 2 and the other enabled batches, leaving out batch 1 and disabled batch
// 3.
TEST_F(BatchStoreModes, EachModeSelectsItsBatches)
{
    struct Case {
        const char* name;
        const char* setup;
        int mode;
        Entries_t expected;
    } const cases[] = {
        {"basic, enabled", "", CBatchFolder::kBasicMode, {{"SAT-IR", "/dl/1"}}},
        {"basic, disabled", "UPDATE batches SET status=0 WHERE ID=1", CBatchFolder::kBasicMode, {}},
        {"wizard, enabled", "", CBatchFolder::kWizardMode, {{"GFS-WIND", "/dl/2"}}},
        {"wizard, disabled", "UPDATE batches SET status=0 WHERE ID=2", CBatchFolder::kWizardMode,
         {{"GFS-WIND", "/dl/2"}}},
        {"library", "", CBatchFolder::kLibraryMode,
         {{"GFS-WIND", "/dl/2"}, {"O'BRIEN", "/dl/5"}, {"GFS-WIND", "/dl/5"}}},
        {"library, wizard disabled", "UPDATE batches SET status=0 WHERE ID=2", CBatchFolder::kLibraryMode,
         {{"O'BRIEN", "/dl/5"}, {"GFS-WIND", "/dl/5"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier cases may have disabled batch 1 or 2, so both are enabled again first.
        db.Db().ExecuteUpdate("UPDATE batches SET status=1 WHERE ID IN (1,2)");
        if (*c.setup)
            db.Db().ExecuteUpdate(c.setup);
        CActiveFileList list;
        // An entry already in the list shows that GetActiveFileList appends and never clears.
        list.Add("EARLIER", "x", "", "0", "0", "0", "", "/before", 0, 0, 0, "", 0, 0, 0, 0, 0);
        store->GetActiveFileList(list, c.mode);
        Entries_t expected = c.expected;
        expected.insert(expected.begin(), {"EARLIER", "/before"});
        EXPECT_EQ(Entries(list), expected);
    }
}

// Library-mode entries carry their batch's run settings and their catalogue fields; entry 2 is
// batch 5's GFS-WIND, after batch 2's GFS-WIND and batch 5's O'BRIEN.
TEST_F(BatchStoreModes, EntriesCarryTheirBatchSettings)
{
    db.Db().ExecuteUpdate("UPDATE batches SET runstat=3, application='/apps/x', args=1, bCombineGribs=1, "
                          "gribfile='/dl/5/all.grb', bInteractive=1, width=15, lat=47.4, lon=-122.3, "
                          "runwexpg=1 WHERE ID=5");
    CActiveFileList list;
    store->GetActiveFileList(list, CBatchFolder::kLibraryMode);
    ASSERT_EQ(list.GetCount(), 3u);
    const CActiveFile& f = list[2];
    EXPECT_EQ(f.FileID, "GFS-WIND");
    EXPECT_EQ(f.Path, "data/gfs/wind=>gfs_wind.grb.bz2");
    EXPECT_EQ(f.Compression, "bz2");
    EXPECT_EQ(f.Price, "1.50");
    EXPECT_EQ(f.CompressedSize, "120");
    EXPECT_EQ(f.RawSize, "300");
    // The local path is left empty when the list is built.
    EXPECT_TRUE(f.LocalPath.empty());
    EXPECT_EQ(f.runstat, 3);
    EXPECT_EQ(f.application, "/apps/x");
    EXPECT_EQ(f.args, 1);
    EXPECT_EQ(f.bCombineGribs, 1);
    EXPECT_EQ(f.gribfile, "/dl/5/all.grb");
    EXPECT_EQ(f.bInteractive, 1);
    EXPECT_EQ(f.width, 15.0f);
    EXPECT_EQ(f.lat, 47.4f);
    EXPECT_EQ(f.lon, -122.3f);
    EXPECT_EQ(f.runwexpg, 1);
}

// Building a download list must not cost the user the last combined GRIB
// file: a transfer that then fails would leave nothing.
TEST_F(BatchStoreModes, CombinedGribFileSurvivesBuildingTheList)
{
    // The combined file lives in a temporary directory, so its content is known and is removed
    // with the test.
    TempDir dir;
    const wxString grib = dir / "all.grb";
    ASSERT_TRUE(WriteFile(grib, "GRIB...7777"));
    // The path is bound as a parameter, so no quoting of the temporary path is needed.
    wxSQLite3Statement st = db.Db().PrepareStatement("UPDATE batches SET bCombineGribs=1, gribfile=? WHERE ID IN (2,3,5)");
    st.Bind(1, grib);
    st.ExecuteUpdate();
    for (int mode : {CBatchFolder::kWizardMode, CBatchFolder::kLibraryMode}) {
        CActiveFileList list;
        store->GetActiveFileList(list, mode);
        // The second call checks that building the list again, onto a list that already holds
        // entries, leaves the file alone as well.
        store->GetActiveFileList(list, mode);
        EXPECT_EQ(ReadFile(grib), "GRIB...7777") << mode;
    }
}

// A trigger makes the database refuse the BAD item partway through the item inserts; the failed
// store must undo everything it changed, for an update and for an insert alike.
TEST_F(BatchStore, ItemRowsAreReplacedInOneTransaction)
{
    db.InsertBatch(7, "Seven", 1);
    db.InsertItem(7, "SAT-IR", 1);
    // An item insert that the database refuses.
    db.Db().ExecuteUpdate("CREATE TRIGGER refuse_bad BEFORE INSERT ON batch_items "
                          "WHEN NEW.productID = 'BAD' BEGIN SELECT RAISE(ABORT, 'bad item'); END");
    CBatch b = NewBatch("Seven");
    // runstat differs from the seeded 0, so the later check shows that the settings update was
    // rolled back too.
    b.info.runstat = 3;
    AddItem(b, "GFS-WIND", 1);
    CFileInfo bad;
    bad.info.FileID = "BAD";
    b.items.Add(bad);

    // The exception reaches the caller rather than being logged, and it leaves the earlier rows in
    // place.
    EXPECT_THROW(store->AddBatch(&b, 7), wxSQLite3Exception);
    // Nothing of the failed store is left: old settings and items are intact.
    EXPECT_EQ(db.Items(7), (ItemRows{{"SAT-IR", 1}}));
    EXPECT_EQ(db.Column(7, "runstat"), "0");

    // The count is taken so the failed insert can be shown to have left no batches row behind.
    const int before = db.Db().ExecuteScalar("SELECT count(*) FROM batches");
    EXPECT_THROW(store->AddBatch(&b, -1), wxSQLite3Exception);
    EXPECT_EQ(db.Db().ExecuteScalar("SELECT count(*) FROM batches"), before);
    // Autocommit being on shows that no transaction was left open after the failures.
    EXPECT_TRUE(db.Db().GetAutoCommit());
}

// Inside a transaction the caller began, the store's changes stay uncommitted, so the caller's
// rollback removes them all.
TEST_F(BatchStore, WorksInsideTheCallersTransaction)
{
    db.Db().Begin();
    CBatch b = NewBatch("Inside");
    AddItem(b, "SAT-IR", 1);
    const int id = store->AddBatch(&b, -1);
    ASSERT_GT(id, 2);
    store->SetBatchItemStatus(0, id, "ALL_BATCH_ITEMS");
    // Deletes whichever of batches 3 and 4 is not the new one, so a delete also runs inside the
    // open transaction.
    store->DeleteBatch(3 == id ? 4 : 3);
    db.Db().Rollback();
    EXPECT_FALSE(db.BatchRowExists(id));
    EXPECT_TRUE(db.Items(id).empty());

    db.Db().Begin();
    // The rollback removed the row, so the same id is given out again.
    EXPECT_EQ(store->AddBatch(&b, -1), id);
    db.Db().Commit();
    EXPECT_EQ(db.Items(id), (ItemRows{{"SAT-IR", 1}}));
}

// Another program reading the user database (a read transaction kept open)
// while a batch is stored or deleted: the commit is refused. The operation
// throws, nothing of it is stored, and the connection is not left inside a
// transaction, where every later change would wait for a commit that never
// comes.
TEST_F(BatchStore, ACommitRefusedWhileAnotherProgramReadsStoresNothing)
{
    // Batch 7 and its item are what the two later cases overwrite or delete.
    db.InsertBatch(7, "Seven", 1);
    db.InsertItem(7, "SAT-IR", 1);
    const struct {
        const char* name;
        std::function<void(CBatchFolder&)> op;
    } cases[] = {
        {"AddBatch of a new batch",
         [](CBatchFolder& s) {
             CBatch b = NewBatch("Fresh");
             AddItem(b, "GFS-WIND", 1);
             s.AddBatch(&b, -1);
         }},
        {"AddBatch over batch 7",
         [](CBatchFolder& s) {
             CBatch b = NewBatch("Seven");
             b.info.runstat = 3;
             AddItem(b, "GFS-WIND", 1);
             s.AddBatch(&b, 7);
         }},
        {"DeleteBatch of batch 7", [](CBatchFolder& s) { s.DeleteBatch(7); }},
    };
    // Every row, as another program reads the file.
    auto stored = [&] {
        // QueryTexts opens the file on its own, so it sees only committed rows, as another program
        // would.
        std::vector<wxString> rows = QueryTexts(db.Path(), "SELECT ID||'|'||title||'|'||runstat FROM batches");
        for (const wxString& row : QueryTexts(db.Path(), "SELECT batchID||'|'||productID FROM batch_items"))
            rows.push_back(row);
        return rows;
    };
    // A 20 ms busy timeout makes the refused commit fail at once instead of waiting out a long
    // timeout.
    db.Db().SetBusyTimeout(20);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<wxString> before = stored();
        wxSQLite3Database reader;
        reader.Open(db.Path());
        // A deferred BEGIN takes no lock; the read that follows is what starts the reader's read
        // transaction.
        reader.ExecuteUpdate("BEGIN");
        reader.ExecuteScalar("SELECT count(*) FROM batches");

        try {
            c.op(*store);
            ADD_FAILURE() << "stored while another program held a read transaction";
        } catch (const wxSQLite3Exception& e) {
            // HeldElsewhere must recognise the error as the database being in use elsewhere, which
            // is what the caller reports to the user.
            EXPECT_TRUE(tw::HeldElsewhere(e)) << e.GetMessage();
        }
        EXPECT_TRUE(db.Db().GetAutoCommit()) << "the connection is left inside a transaction";
        reader.ExecuteUpdate("COMMIT");
        reader.Close();
        // Compared only after the reader has ended, so the check sees every committed row.
        EXPECT_EQ(stored(), before);

        // A later change is stored by itself.
        store->SetBatchStatus(7, 0);
        EXPECT_EQ(QueryInt(db.Path(), "SELECT status FROM batches WHERE ID=7"), 0);
        store->SetBatchStatus(7, 1);
    }
}

// With a database that has no tables, AddBatch logs the error and returns -1, while reads, status
// changes and building the list throw; with no database at all, AddBatch returns -1 and the toggle
// throws.
TEST_F(BatchStore, DatabaseFailuresAreLoggedOrThrown)
{
    wxSQLite3Database empty;
    // A new file in the fixture's directory, opened empty, so every statement fails on a missing
    // table.
    empty.Open(db.Dir() / "empty.db");
    store->SetDatabase(&empty);

    CBatch b = NewBatch("Nowhere");
    EXPECT_EQ(store->AddBatch(&b, -1), -1);
    EXPECT_TRUE(LogContains("SQL update error '"));
    EXPECT_THROW(store->GetBatchByIndex(1), wxSQLite3Exception);
    EXPECT_THROW(store->SetBatchStatus(1, 0), wxSQLite3Exception);
    CActiveFileList list;
    EXPECT_THROW(store->GetActiveFileList(list, CBatchFolder::kLibraryMode), wxSQLite3Exception);

    store->SetDatabase(nullptr);
    EXPECT_EQ(store->AddBatch(&b, -1), -1);
    EXPECT_THROW(store->ToggleBatchEnable(1), wxSQLite3Exception);
    // Points the singleton back at the fixture's database, since it outlives this test.
    store->SetDatabase(&db.Db());
}

// Texts with apostrophes, quotes and LIKE characters, and reals, whatever the
// user's locale (this suite runs again under a comma-decimal locale).
TEST_F(BatchStore, LocaleTextsAndRealsRoundTrip)
{
    // Apostrophes, double quotes, % and _ must be stored as plain text in every column.
    const wxString title = wxS("Bob's \"best\" 50%_files");
    CBatch b = NewBatch("x");
    b.info.title = title;
    // The statement text in the description stays data; the batches table still holds row 0
    // afterwards.
    b.info.description = wxS("It's O'Neil's; DROP TABLE batches; -- 100%");
    b.info.application = wxS("/Applications/Bob's Viewer.app");
    b.info.folder = wxS("/Users/o'neil/Weather Files/Bob's \"best\"");
    b.info.gribfile = wxS("/Users/o'neil/all'.grb");
    b.info.width = 30.0f;
    b.info.lat = 47.4019f;
    b.info.lon = -122.323f;

    const int id = store->AddBatch(&b, -1);
    ASSERT_GT(id, 2);
    CBatch r = store->GetBatchByIndex(id);
    EXPECT_EQ(r.info.title, title);
    EXPECT_EQ(r.info.description, b.info.description);
    EXPECT_EQ(r.info.application, b.info.application);
    EXPECT_EQ(r.info.folder, b.info.folder);
    EXPECT_EQ(r.info.gribfile, b.info.gribfile);
    EXPECT_EQ(r.info.width, 30.0f);
    EXPECT_EQ(r.info.lat, 47.4019f);
    EXPECT_EQ(r.info.lon, -122.323f);
    EXPECT_EQ(db.Column(id, "typeof(lon)"), "real");
    // The float lon, widened to double and written with six decimals and a point, reads
    // "-122.322998" under any locale.
    EXPECT_EQ(db.Column(id, "lon"), "-122.322998");
    EXPECT_EQ(db.Column(id, "version"), "3.05");
    EXPECT_TRUE(db.BatchRowExists(0));

    // The update paths.
    r.info.description = wxS("Now 'quoted'");
    r.info.lat = -33.8688f;
    // AddBatch over the row writes description and lat, since the title is not empty;
    // SetBatchByIndex then writes title and version; the folder is replaced because keep is false.
    EXPECT_EQ(store->AddBatch(&r, id), id);
    r.info.title = wxS("Bob's second");
    r.info.version = 3.5f;
    store->SetBatchByIndex(id, &r);
    EXPECT_EQ(store->SetBatchTransferFolder(false, id, wxS("/Users/d'Arcy")), wxS("/Users/d'Arcy"));
    const CBatch s = store->GetBatchByIndex(id);
    EXPECT_EQ(s.info.title, wxS("Bob's second"));
    EXPECT_EQ(s.info.description, wxS("Now 'quoted'"));
    EXPECT_EQ(s.info.lat, -33.8688f);
    EXPECT_EQ(s.info.version, 3.5f);
    EXPECT_EQ(s.info.folder, wxS("/Users/d'Arcy"));
    // version must still be stored as a real after the update paths.
    EXPECT_EQ(db.Column(id, "typeof(version)"), "real");
}

// SqlReal writes six decimals with a point; a value that rounds to zero keeps its minus sign, and
// infinity is written as "0.000000".
TEST(BatchStoreLocale, NumbersAreWrittenWithAPoint)
{
    struct Case {
        double value;
        const char* text;
    } const cases[] = {
        {30.0, "30.000000"},
        {double(-122.323f), "-122.322998"},
        {0.5, "0.500000"},
        {-0.0000004, "-0.000000"},
        {1e300 * 1e300, "0.000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SqlReal(c.value), c.text);
    EXPECT_EQ(SqlInt(-12345678), "-12345678");
    // Each apostrophe is doubled, so "a'b''c" becomes "a''b''''c".
    EXPECT_EQ(SqlEscape(wxS("a'b''c")), wxS("a''b''''c"));
    // FormatFixed rounds to the given number of decimals and writes a point.
    EXPECT_EQ(tw::FormatFixed(47.45f, 1), "47.5");
}
