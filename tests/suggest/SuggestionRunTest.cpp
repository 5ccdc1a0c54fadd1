// The engine's run on copies of the seed databases: the unchecked state
// across runs, the boxes and the log, the Delete key, the lookups that may
// fail and go on, and failures that must leave the Wizard batch exactly as
// it was.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "core/Init.h"
#include "Oracle.h"
#include "SuggestFixture.h"

namespace tw::test {
namespace {

// Drives CSuggestionRun end to end on fresh SeedCopies of the catalogue, marine-zones and user
// databases. Each test first changes rows, schema, locks or preferences, then checks the Wizard
// batch read back with ReadBatch, the boxes and log caught by a Recorder, and the returned
// SuggestionOutcome. Batch rows are compared as id and status pairs, where 1 is checked and 0
// unchecked. RunOnce builds a new engine for every call, so whatever one run leaves for the next
// is carried only by the database files. Watchdog runs beside the run in the endless-statement
// test and interrupts the catalogue and zones handles once the hang guard passes.
const HomePosition kSeattle(47.4019, -122.323, 15);
// Compared exactly against the boxes, so the engine's wording and this text must change together.
const wxString kNothing = "No products were found matching your preferences";
// Expected as the first box whenever the key ends the additions, followed by kNothing when no item
// had been added yet.
const wxString kAborted = "Processing aborted by Delete Key Press";

// A default DLPrefs with a few groups switched on. Tests copy it and add HighSeas, Radar or a city
// on top of it.
DLPrefs SeattleChoices()
{
    DLPrefs p;
    p.WxChart_SurfaceAnalysis = p.WxChart_Wind = true;
    p.Satellite_Infrared = true;
    p.OceanData_Tides = true;
    p.WxForecast_Coastal = true;
    // The chained assignment switches all three current flags together.
    p.OceanData_GRIBSurfaceCurrents = p.WizPrefs_OFD_SurfaceCurrents_Miami = p.WizPrefs_OFD_SurfaceCurrents_GLBOCN = true;
    return p;
}

// Each call builds a fresh CSuggestionRun over the copies' handles and the recorder's sinks, so
// nothing held by the engine object lasts from one call to the next. race defaults to false and is
// passed straight to Run.
SuggestionOutcome RunOnce(SeedCopies& dbs, Recorder& rec, const DLPrefs& p, const HomePosition& home = kSeattle,
                          bool race = false)
{
    CSuggestionRun run(dbs.Handles(), rec.Sinks());
    return run.Run(p, home, race);
}

TEST(SuggestionRun, UncheckedItemsStayUncheckedAcrossRuns)
{
    SeedCopies dbs;
    // Two coastal zones are chosen so that their own items, czpzz135 among them, are found by the
    // query.
    Exec(dbs.zones, "UPDATE MZones SET selected = 1 WHERE zcode IN ('PZZ135', 'PZZ130')");
    Recorder rec;
    const DLPrefs p = SeattleChoices();
    ASSERT_TRUE(RunOnce(dbs, rec, p).committed);
    const BatchRows first = ReadBatch(dbs.user);
    // On a first run every item goes in checked, status 1.
    ASSERT_GE(first.size(), 6u);
    for (const auto& r : first)
        EXPECT_EQ(r.second, 1) << r.first;
    // The id set of the first run is the reference that the later runs are measured against.
    const std::set<wxString> ids = IdSet(first);
    ASSERT_EQ(ids.count("czpzz135"), 1u);
    ASSERT_EQ(ids.count("glbhycom001"), 1u);

    // The user unchecks a found item and a fixed one.
    Exec(dbs.user, "UPDATE batch_items SET status = 0 WHERE batchID = 2 AND productID IN ('czpzz135', 'glbhycom001')");
    // The second run keeps the same choices. Both the found item and the fixed item must come back
    // with status 0 and must not be re-added as checked.
    ASSERT_TRUE(RunOnce(dbs, rec, p).committed);
    BatchRows second = ReadBatch(dbs.user);
    // The ids are the same set, so unchecking neither drops nor duplicates an item.
    EXPECT_EQ(IdSet(second), ids);
    for (const auto& r : second)
        EXPECT_EQ(r.second, r.first == "czpzz135" || r.first == "glbhycom001" ? 0 : 1) << r.first;

    // A zone no longer chosen takes its item out; chosen again, it comes back checked.
    Exec(dbs.zones, "UPDATE MZones SET selected = 0 WHERE zcode = 'PZZ135'");
    // With PZZ135 deselected, czpzz135 must be gone after this run.
    ASSERT_TRUE(RunOnce(dbs, rec, p).committed);
    EXPECT_EQ(IdSet(ReadBatch(dbs.user)).count("czpzz135"), 0u);
    Exec(dbs.zones, "UPDATE MZones SET selected = 1 WHERE zcode = 'PZZ135'");
    // Once its zone is chosen again, czpzz135 returns checked: its unchecked state is lost when it
    // leaves the batch. glbhycom001 never left, so it stays at 0.
    ASSERT_TRUE(RunOnce(dbs, rec, p).committed);
    const BatchRows third = ReadBatch(dbs.user);
    // The size matches the first run, so across four runs nothing else was lost or gained.
    EXPECT_EQ(third.size(), first.size());
    for (const auto& r : third)
        EXPECT_EQ(r.second, r.first == "glbhycom001" ? 0 : 1) << r.first;
    // One Recorder served all four runs, so this covers every box they showed.
    EXPECT_TRUE(rec.boxes.empty());
}

TEST(SuggestionRun, NothingChosenEmptiesTheBatchWithOneBox)
{
    SeedCopies dbs;
    // Two rows are put in first, one of them unchecked, so the test can see that an unchecked row
    // is removed too.
    Exec(dbs.user, "INSERT INTO batch_items (batchID, productID, status) VALUES (2, 'gfs001', 0), (2, 'wc001', 1)");
    Recorder rec;
    const SuggestionOutcome out = RunOnce(dbs, rec, DLPrefs());
    EXPECT_TRUE(out.committed);
    // With nothing chosen, the final query takes the always-false form and yields no rows instead
    // of failing.
    EXPECT_EQ(out.queries.finalQuery, "SELECT FileID FROM Products WHERE 1=0");
    EXPECT_TRUE(ReadBatch(dbs.user).empty());
    // Exactly one box, not one per empty group.
    EXPECT_EQ(rec.boxes, std::vector<wxString>{kNothing});
    // Even an empty result still reaches batch creation and FINISHED.
    EXPECT_TRUE(rec.log.EndsWith("Creating new Wizard Batch...\nFINISHED\n")) << rec.log;

    // Selected buoys are found without any preference.
    Exec(dbs.zones, "UPDATE Buoys SET selected = 1 WHERE StationID IN ('WK_01', 'WKS01')");
    // A new recorder, so the kNothing box from the first run does not count here.
    Recorder again;
    ASSERT_TRUE(RunOnce(dbs, again, DLPrefs()).committed);
    // The same copies are reused, so the buoys alone make up the batch.
    EXPECT_EQ(IdSet(ReadBatch(dbs.user)), (std::set<wxString>{"byx01", "byx02"}));
    EXPECT_TRUE(again.boxes.empty());
}

// The log, step by step, with the texts the engine built.
TEST(SuggestionRun, LogFollowsTheSteps)
{
    SeedCopies dbs;
    // Two high-seas zones are chosen beside the coastal one, so the MetAndHighSeas query lists
    // both.
    Exec(dbs.zones, "UPDATE MZones SET selected = 1 WHERE zcode IN ('PZZ135', 'HSNPE', 'HSNPW')");
    DLPrefs p = SeattleChoices();
    p.WxForecast_HighSeas = true;
    p.Satellite_Radar = true;
    p.Satellite_CityRecID = 1;
    Recorder rec;
    const SuggestionOutcome out = RunOnce(dbs, rec, p);
    ASSERT_TRUE(out.committed);
    const SuggestionQueries& q = out.queries;

    // The expected prefix takes each query text from out.queries and spells out only the labels,
    // their order and the blank lines. The MetHighSeas query is written literally, with no space
    // before OR, exactly as the engine builds it.
    wxString expected = "Home Location: 47.40:-122.32 Box: 15\nLocationWHERE:\n" + q.locationClause + "\n" +
                        "Process GRIBs...\nNo SelectGribs:..\nProcess Animations...\nAnimationsQuery:..\n\n" +
                        "SelectWxCharts:..\n" + q.charts.text + "\nProcess TextWx forecasts...\n" +
                        "TextWxQuery:..\n" + q.text.text + "\n" + "MetAndHighSeasQuery:..\n" +
                        "SELECT FileID FROM MetHighSeasZones WHERE (1=0) OR Zone='HSNPE'OR Zone='HSNPW'\n";
    // The high-seas file ids are logged one per line after their query. The test relies on this
    // select returning them in the engine's order.
    for (const wxString& id : Texts(dbs.catalogue, "SELECT FileID FROM MetHighSeasZones WHERE Zone IN ('HSNPE','HSNPW')"))
        expected += id + "\n";
    expected += "Process satellite Imagery...\nSatImgQuery:..\n" + q.satellite.text + "\n" + "RadarCityQuery:..\n" +
                q.radar.text + "\nBuoysQuery:..\n" + q.buoys.text + "\nOceanQuery:..\n" + q.ocean.text +
                "\nFishingQuery:..\n" + q.fishing.text + "\n\n --- QUERY ---\n" + q.finalQuery +
                "\nCreating new Wizard Batch...\n";
    // StartsWith, because the per-item lines that follow are checked separately below.
    ASSERT_TRUE(rec.log.StartsWith(expected)) << rec.log;
    EXPECT_TRUE(q.radar.text.Contains("(Title LIKE '%Seattle, WA%')"));

    // Then one line per item: found ones by id, fixed ones marked, each once.
    const wxString items = rec.log.Mid(expected.length());
    EXPECT_TRUE(items.EndsWith("FINISHED\n"));
    // czpzz135 may be either the first item line or a later one.
    EXPECT_TRUE(items.Contains("\nczpzz135\n") || items.StartsWith("czpzz135\n")) << items;
    // The two fixed files are logged next to each other, in this order.
    EXPECT_TRUE(items.Contains("HardCodedFileIDs: glbhycom001\nHardCodedFileIDs: glbocng005a\n")) << items;
    // Each item line ends in a newline, and so does FINISHED. For example, 12 items give 13
    // newlines, and 13 minus 1 is 12, which must match the batch rows. So every logged item was
    // added exactly once.
    EXPECT_EQ(items.Freq('\n') - 1, static_cast<int>(ReadBatch(dbs.user).size()));
    // A fixed file listed for more than one zone is still logged only once.
    EXPECT_FALSE(items.Contains("HardCodedFileIDs: hs90\nHardCodedFileIDs: hs90")) << items;

    // Without a log the same batch and boxes.
    const BatchRows withLog = ReadBatch(dbs.user);
    Recorder quiet;
    // Sinks(false) gives the run no log text, and this second run goes over the batch the first
    // one built.
    CSuggestionRun run(dbs.Handles(), quiet.Sinks(false));
    ASSERT_TRUE(run.Run(p, kSeattle, false).committed);
    // The batch is identical, so logging does not change what is added or in what order.
    EXPECT_EQ(ReadBatch(dbs.user), withLog);
    EXPECT_EQ(quiet.log, "");
    EXPECT_EQ(quiet.boxes, rec.boxes);
}

// An item found by the query and also fixed, or listed for two selected
// zones, is added once.
TEST(SuggestionRun, NoItemIsAddedTwice)
{
    SeedCopies dbs;
    // Two MetArea zones and two high-seas zones, together with a home in the southern hemisphere,
    // make hs90 a fixed file several times over.
    Exec(dbs.zones, "UPDATE MZones SET selected = 1 WHERE zcode IN ('MA14', 'HSNPE', 'HSNPW', 'MA12')");
    DLPrefs p;
    p.WxChart_SurfaceAnalysis = true;
    p.WxForecast_HighSeas = p.WxForecast_MetArea = true;
    Recorder rec;
    const SuggestionOutcome out = RunOnce(dbs, rec, p, HomePosition(-36.8, 174.8, 20));
    ASSERT_TRUE(out.committed);
    const std::vector<wxString>& fixed = out.queries.hardCodedFileIds;
    // hs90 appears at least three times in the fixed list, and wc037 exactly once, so the
    // duplicate case really occurs in this run.
    EXPECT_GE(std::count(fixed.begin(), fixed.end(), wxString("hs90")), 3);
    EXPECT_EQ(std::count(fixed.begin(), fixed.end(), wxString("wc037")), 1);
    const BatchRows rows = ReadBatch(dbs.user);
    // As many rows as distinct ids, so no id is in the batch twice.
    EXPECT_EQ(rows.size(), IdSet(rows).size());
    EXPECT_EQ(IdSet(rows).count("hs90"), 1u);
    EXPECT_EQ(IdSet(rows).count("wc037"), 1u);
    // added counts the rows actually inserted, not the length of the fixed list.
    EXPECT_EQ(out.added, static_cast<int>(rows.size()));
}

TEST(SuggestionRun, DeleteKeyEndsTheAdditions)
{
    // Probes count the key checks the engine makes, one per item it is about to add, starting at
    // 1.
    struct Case {
        const char* when;
        int probe;             // the probe at which the key is down
        bool fixedSkipped;     // none of the fixed files added
    };
    // -2 stands for the second fixed file. That probe number can only be worked out after the
    // plain run has counted the found items.
    const Case cases[] = {{"before the first item", 1, true}, {"among the found items", 3, true},
                          {"among the fixed files", -2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        SeedCopies dbs;
        // An old row is placed in the batch to show that it is cleared even on a run the key cuts
        // short.
        Exec(dbs.user, "INSERT INTO batch_items (batchID, productID, status) VALUES (2, 'old', 1)");
        const DLPrefs p = SeattleChoices();
        // How many items the query finds, from a run without the key.
        Recorder plain;
        // This plain run's batch is replaced by the next run, so it is used only for its counts.
        const SuggestionOutcome full = RunOnce(dbs, plain, p);
        // Found items are the added rows minus the fixed list. For example, 10 added with 3 fixed
        // gives 7 found, and the -2 case then probes at 9, the second fixed file.
        const int found = full.added - static_cast<int>(full.queries.hardCodedFileIds.size());
        // More than three are needed so that probe 3 falls among the found items rather than the
        // fixed ones.
        ASSERT_GT(found, 3);

        Recorder rec;
        // -2: the second fixed file.
        rec.deleteAtProbe = c.probe > 0 ? c.probe : found + 2;
        const SuggestionOutcome out = RunOnce(dbs, rec, p);
        // The run still commits: the batch keeps what was added before the key.
        EXPECT_TRUE(out.committed);
        EXPECT_TRUE(out.aborted);
        // Items before the key's probe are kept. Probe 1 leaves 0 items, and probe 3 leaves 2.
        const int before = rec.deleteAtProbe - 1;
        EXPECT_EQ(out.added, before);
        EXPECT_EQ(static_cast<int>(ReadBatch(dbs.user).size()), before);
        // The engine checks the key no further once it has been seen.
        EXPECT_EQ(rec.probes, rec.deleteAtProbe) << "no probe after the key";
        const std::set<wxString> ids = IdSet(ReadBatch(dbs.user));
        EXPECT_EQ(ids.count("old"), 0u);
        // glbhycom001 is added only in the case where the key comes at the second fixed file, so
        // it is added before that file.
        EXPECT_EQ(ids.count("glbhycom001") == 0, c.fixedSkipped);
        // The probe-1 case added nothing, so it shows kAborted followed by kNothing.
        std::vector<wxString> boxes = {kAborted};
        if (before == 0)
            boxes.push_back(kNothing);
        EXPECT_EQ(rec.boxes, boxes);
    }
}

// Lookups whose failure costs only their own part.
TEST(SuggestionRun, FailedLookupsShowTheirErrorAndGoOn)
{
    struct Case {
        const char* table;
        bool catalogue;
        const char* label;
        const char* lost;   // an item the run then lacks
    };
    // Each case names the table to drop, its database, the log label for its failure, and an item
    // that depends on that table.
    const Case cases[] = {
        {"MetHighSeasZones", true, "\nSQL Error (MetAndHighSeas):\n", "hs90"},
        {"RadarCities", false, "\nSQL (City) Error:\n", "radx01"},
        {"Buoys", false, "\nSQL (Buoys) Error:\n", "byx02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        SeedCopies dbs;
        Exec(dbs.zones, "UPDATE MZones SET selected = 1 WHERE zcode IN ('HSNPE', 'PZZ135')");
        Exec(dbs.zones, "UPDATE Buoys SET selected = 1 WHERE StationID = 'WKS01'");
        DLPrefs p = SeattleChoices();
        p.WxForecast_HighSeas = true;
        p.Satellite_Radar = true;
        // City 901 is the one whose radar item, radx01, is lost once RadarCities is gone.
        p.Satellite_CityRecID = 901;
        // The table is dropped from the catalogue or from the marine-zones copy, as the case says.
        Exec(c.catalogue ? dbs.catalogue : dbs.zones, wxString("DROP TABLE ") + c.table);
        Recorder rec;
        const SuggestionOutcome out = RunOnce(dbs, rec, p);
        // The failed lookup loses only its own part; the run still commits.
        EXPECT_TRUE(out.committed);
        ASSERT_EQ(rec.boxes.size(), 1u);
        // The box names the database by its file and gives no SQL text.
        EXPECT_EQ(rec.boxes[0], wxString(c.catalogue ? "The product database (zir.db)"
                                                     : "The marine-zones database (MarineZones.db)") +
                                    " is not as the program expects it (it may be damaged or from another version), "
                                    "so this could not be done.");
        // "]: " marks where the wrapper's code ends in the logged message; that part must stay out
        // of the box.
        EXPECT_FALSE(rec.boxes[0].Contains("]: ")) << "the wrapper's code is for the log";
        // The log has the label and the database's message, code and all.
        const int at = rec.log.Find(c.label);
        ASSERT_NE(at, wxNOT_FOUND) << rec.log;
        // The text from just after the label to the end of that log line.
        const wxString logged = rec.log.Mid(static_cast<size_t>(at) + wxStrlen(c.label)).BeforeFirst('\n');
        // SQLite's own message, "no such table", follows the wrapper's code bracket.
        EXPECT_TRUE(logged.EndsWith(wxString("]: no such table: ") + c.table)) << logged;
        const std::set<wxString> ids = IdSet(ReadBatch(dbs.user));
        EXPECT_EQ(ids.count(c.lost), 0u);
        // The coastal item and the fixed file are still found, so the other lookups went on.
        EXPECT_EQ(ids.count("czpzz135"), 1u) << "the rest is still found";
        EXPECT_EQ(ids.count("glbhycom001"), 1u);
    }
}

// Failures that must leave the Wizard batch byte for byte as it was, with
// one box that tells the failure: a database held by another program by its
// name and file, any other failure by the database's sentence; the log has
// the database's message.
TEST(SuggestionRun, FailuresLeaveTheBatchAsItWas)
{
    struct Case {
        const char* what;
        // breakIt also gets an idle second connection. The lock cases open it on a copy and hold a
        // transaction from outside the run.
        std::function<void(SeedCopies&, wxSQLite3Database& other)> breakIt;
        const char* label;
        const char* message;   // part of what the box says
        const char* logged;    // part of the database's message, in the log only
    };
    // Box texts shared by several cases and matched as substrings.
    constexpr const char* kCatalogueHeld = "The product database (zir.db) is in use by another program, so this "
                                           "could not be done. Please try again in a moment.";
    constexpr const char* kCatalogueReadOnly = "The product database (zir.db) cannot be written (the file or its "
                                               "folder is read-only), so nothing was changed.";
    constexpr const char* kStoreHeld = "The batch store (zir_user.db) is in use by another program, so this could "
                                       "not be done. Please try again in a moment.";
    // Each case breaks one thing. It gives the log label of the failure, a piece of the box text,
    // and a piece of the database message that must appear only in out.error and the log.
    const std::vector<Case> cases = {
        {"a broken catalogue table",
         [](SeedCopies& d, wxSQLite3Database&) { Exec(d.catalogue, "ALTER TABLE products RENAME COLUMN ChartType TO Kind"); },
         "\nSQL Error 2:\n", "The product database (zir.db) is not as the program expects it", "ChartType"},
        {"an insert refused half-way",
         [](SeedCopies& d, wxSQLite3Database&) {
             // The insert is refused only for glbocng005a, after earlier inserts have gone in, so
             // those inserts must be rolled back too.
             Exec(d.user, "CREATE TRIGGER refuse BEFORE INSERT ON batch_items WHEN NEW.productID = 'glbocng005a' "
                          "BEGIN SELECT RAISE(ABORT, 'item refused'); END");
         },
         "\nSQL Error 2:\n", "The batch store (zir_user.db) refused the change, so nothing was changed.",
         "item refused"},
        {"a batch table that refuses deletes",
         [](SeedCopies& d, wxSQLite3Database&) {
             // The refused delete makes the clearing of the old batch fail before any insert.
             Exec(d.user, "CREATE TRIGGER keep BEFORE DELETE ON batch_items "
                          "BEGIN SELECT RAISE(ABORT, 'items are kept'); END");
         },
         "\nSQL Error 1:\n", "The batch store (zir_user.db) refused the change, so nothing was changed.",
         "items are kept"},
        {"a catalogue locked by another program",
         [](SeedCopies& d, wxSQLite3Database& other) {
             other.Open(d.Path("zir.db"));
             // An exclusive transaction from the other connection blocks the run's TransLon write
             // to the catalogue.
             other.Begin(WXSQLITE_TRANSACTION_EXCLUSIVE);
         },
         "\nSQL (TransLon) Error:\n", kCatalogueHeld, "database is locked"},
        {"a read-only catalogue",
         [](SeedCopies& d, wxSQLite3Database&) {
             d.catalogue.Close();
             // Reopened read-only, so the TransLon write fails with SQLite's readonly error.
             d.catalogue.Open(d.Path("zir.db"), wxEmptyString, WXSQLITE_OPEN_READONLY);
         },
         "\nSQL (TransLon) Error:\n", kCatalogueReadOnly, "readonly"},
        {"a read-only catalogue whose longitudes are already right",
         [](SeedCopies& d, wxSQLite3Database&) {
             // The TransLon update for kSeattle is applied first, so the rows already hold this
             // run's values. The read-only failure is still expected.
             Exec(d.catalogue, CSuggestionQuery(DLPrefs(), kSeattle, false).TransLonUpdate());
             d.catalogue.Close();
             d.catalogue.Open(d.Path("zir.db"), wxEmptyString, WXSQLITE_OPEN_READONLY);
         },
         "\nSQL (TransLon) Error:\n", kCatalogueReadOnly, "readonly"},
        {"a batch database locked by another program",
         [](SeedCopies& d, wxSQLite3Database& other) {
             other.Open(d.Path("zir_user.db"));
             // IMMEDIATE takes the write lock on the user copy, so the run's batch change is
             // refused as locked.
             other.Begin(WXSQLITE_TRANSACTION_IMMEDIATE);
         },
         "\nSQL Error 1:\n", kStoreHeld, "database is locked"},
        {"an unreadable zone table",
         [](SeedCopies& d, wxSQLite3Database&) { Exec(d.zones, "DROP TABLE MZones"); }, "\nSQL (Zones) Error:\n",
         "The marine-zones database (MarineZones.db) is not as the program expects it", "MZones"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SeedCopies dbs;
        // PZZ135 is chosen so the earlier batch holds a found item as well as fixed ones.
        Exec(dbs.zones, "UPDATE MZones SET selected = 1 WHERE zcode = 'PZZ135'");
        const DLPrefs p = SeattleChoices();
        // A batch from an earlier run, with an unchecked item.
        {
            Recorder first;
            // The earlier run is made at a home other than kSeattle, in its own block so its
            // recorder is not reused.
            ASSERT_TRUE(RunOnce(dbs, first, p, HomePosition(40, -70, 20)).committed);
            // The unchecked status must also survive the failed run.
            Exec(dbs.user, "UPDATE batch_items SET status = 0 WHERE batchID = 2 AND productID = 'glbhycom001'");
        }
        const BatchRows before = ReadBatch(dbs.user);
        ASSERT_FALSE(before.empty());

        wxSQLite3Database other;
        c.breakIt(dbs, other);
        // The bytes are read after breaking and before the run, so the baseline already holds
        // whatever the break itself wrote.
        const std::string bytes = ReadFile(dbs.Path("zir_user.db"));
        Recorder rec;
        const SuggestionOutcome out = RunOnce(dbs, rec, p);
        // The other connection's transaction is released only after the run, and before the file
        // is read again.
        if (other.IsOpen()) {
            other.Rollback();
            other.Close();
        }
        EXPECT_FALSE(out.committed);
        ASSERT_EQ(rec.boxes.size(), 1u);
        EXPECT_TRUE(rec.boxes[0].Contains(c.message)) << rec.boxes[0];
        EXPECT_FALSE(rec.boxes[0].Contains("]: ")) << "the wrapper's code is for the log";
        // out.error carries the database's message, which the box must not show.
        EXPECT_TRUE(out.error.Contains(c.logged)) << out.error;
        EXPECT_FALSE(rec.boxes[0].Contains(c.logged)) << "the database's text is for the log";
        // The label and the error are the last thing in the log, and FINISHED is never reached.
        EXPECT_TRUE(rec.log.EndsWith(c.label + out.error + "\n")) << rec.log;
        EXPECT_FALSE(rec.log.Contains("FINISHED"));
        // Autocommit back on means the run's transaction was closed, not left pending.
        EXPECT_TRUE(dbs.user.GetAutoCommit()) << "no transaction left open";
        // The handle is closed so that nothing it holds is outside the file when its bytes are
        // compared.
        dbs.user.Close();
        EXPECT_EQ(ReadFile(dbs.Path("zir_user.db")), bytes);
        dbs.user.Open(dbs.Path("zir_user.db"));
        EXPECT_EQ(ReadBatch(dbs.user), before);
    }
}

// Values with apostrophes and wildcards select what they name.
TEST(SuggestionRun, ApostrophesAndWildcardsInTableValues)
{
    SeedCopies dbs;
    // Doubled quotes in these literals store a single apostrophe, as in O'ZN1 and HS'X.
    Exec(dbs.zones, "INSERT INTO MZones (ID, zcode, region, description, lat, lon, Map, selected) VALUES "
                    "(990, 'O''ZN1', 'WEST', 'Odd', 0, 0, 'Coastal', 1), "
                    "(991, 'HS''X', 'HIGHSEAS', 'Odd', 0, 0, 'HighSeas', 1)");
    Exec(dbs.zones, "INSERT INTO Buoys (StationID, BuoyName, Latitude, Longitude, selected) VALUES "
                    "('O''B_1', 'Odd', 0, 0, 1)");
    Exec(dbs.catalogue, "INSERT INTO MetHighSeasZones (Zone, FileID) VALUES ('HS''X', 'hs01')");
    // The title writes the code in lower case, so the match does not depend on case.
    Exec(dbs.catalogue, "UPDATE products SET Title = 'o''zn1 Odd Waters' WHERE FileID = 'czpzz130'");
    Exec(dbs.catalogue, "UPDATE products SET Title = 'Odd o''b_1 report' WHERE FileID = 'byx02'");
    // O'BX1 would match O'B_1 if the underscore acted as a LIKE wildcard, so byx01 must not be
    // selected.
    Exec(dbs.catalogue, "UPDATE products SET Title = 'Odd O''BX1 report' WHERE FileID = 'byx01'");
    DLPrefs p;
    p.WxForecast_Coastal = p.WxForecast_HighSeas = true;
    p.Satellite_Radar = true;
    p.Satellite_CityRecID = 901;
    Recorder rec;
    const SuggestionOutcome out = RunOnce(dbs, rec, p);
    ASSERT_TRUE(out.committed) << out.error;
    EXPECT_TRUE(rec.boxes.empty());
    // byx02 is in the set and byx01 is not; hs01 comes through the HS'X zone.
    EXPECT_EQ(IdSet(ReadBatch(dbs.user)), (std::set<wxString>{"czpzz130", "byx02", "hs01", "radx01", "satx01"}));
}

// Zone codes, station ids and a radar city far longer than any real one (a
// damaged marine-zones file) are passed over: the run commits without a box
// and the real values beside them still select their items.
TEST(SuggestionRun, OverlongTableValuesArePassedOver)
{
    SeedCopies dbs;
    // 50,000 characters, far longer than any real code, station or city.
    const wxString huge(wxUniChar('Q'), 50000);
    Exec(dbs.zones, "UPDATE MZones SET selected = 1 WHERE zcode IN ('HSNPE', 'PZZ135')");
    Exec(dbs.zones, "UPDATE Buoys SET selected = 1 WHERE StationID = 'WKS01'");
    // The leading C, H, B and R letters keep each overlong value distinct.
    Exec(dbs.zones, "INSERT INTO MZones (ID, zcode, region, description, lat, lon, Map, selected) VALUES "
                    "(990, 'C" + huge + "', 'WEST', 'Odd', 0, 0, 'Coastal', 1), "
                    "(991, 'H" + huge + "', 'HIGHSEAS', 'Odd', 0, 0, 'HighSeas', 1)");
    Exec(dbs.zones, "INSERT INTO Buoys (StationID, BuoyName, Latitude, Longitude, selected) VALUES "
                    "('B" + huge + "', 'Odd', 0, 0, 1)");
    Exec(dbs.zones, "INSERT INTO RadarCities (ID, City, RadarType, Latitude, Longitude) VALUES "
                    "(990, 'R" + huge + "', 'NEXRAD', 0, 0)");
    DLPrefs p = SeattleChoices();
    p.WxForecast_HighSeas = true;
    p.Satellite_Radar = true;
    // 901 is a real city and 990 is the overlong one; radx01 is expected only with 901.
    for (int city : {901, 990}) {
        SCOPED_TRACE(city);
        p.Satellite_CityRecID = city;
        Recorder rec;
        const SuggestionOutcome out = RunOnce(dbs, rec, p);
        ASSERT_TRUE(out.committed) << out.error;
        EXPECT_TRUE(rec.boxes.empty());
        const std::set<wxString> ids = IdSet(ReadBatch(dbs.user));
        for (const char* id : {"czpzz135", "hs90", "byx02", "glbhycom001"})
            EXPECT_EQ(ids.count(id), 1u) << id;
        EXPECT_EQ(ids.count("radx01"), city == 901 ? 1u : 0u);
        // No 300-character run of the overlong value reaches the log, so it was not written into
        // any logged query.
        EXPECT_FALSE(rec.log.Contains(huge.Left(300)));
    }
}

// Both ways of rewriting the relative longitudes leave the same column.
TEST(SuggestionRun, TransLonRewritesAgree)
{
    SeedCopies dbs;
    // Rounded to two decimals in rowid order, so only differences at that precision count.
    auto column = [&]() { return Texts(dbs.catalogue, "SELECT printf('%.2f', TransLon) FROM products ORDER BY ROWID"); };
    // The homes include one repeated and one across the date line. Each AllRows run starts from
    // the column the previous ChangedRows run left.
    const HomePosition homes[] = {HomePosition(-36.8, 174.8, 20), HomePosition(21.3, -157.9, 20),
                                  HomePosition(21.3, -157.9, 20), HomePosition(-17.8, -178.0, 20)};
    for (const HomePosition& home : homes) {
        // No sinks, so the run has no log or boxes.
        CSuggestionRun all(dbs.Handles(), {});
        all.SetTransLonRewrite(TransLonRewrite::AllRows);
        ASSERT_TRUE(all.Run(DLPrefs(), home, false).committed);
        const std::vector<wxString> expected = column();
        // With the column zeroed, the ChangedRows run must write every row whose value is not
        // already 0.
        Exec(dbs.catalogue, "UPDATE products SET TransLon = 0");
        CSuggestionRun changed(dbs.Handles(), {});
        changed.SetTransLonRewrite(TransLonRewrite::ChangedRows);
        ASSERT_TRUE(changed.Run(DLPrefs(), home, false).committed);
        EXPECT_EQ(column(), expected) << home.lon;
    }
}

// Without the marine-zones database there are no zones, buoys or city.
TEST(SuggestionRun, WorksWithoutTheMarineZonesDatabase)
{
    SeedCopies dbs;
    // Every zone is chosen, yet the run cannot see any of them because its handle is removed
    // below.
    Exec(dbs.zones, "UPDATE MZones SET selected = 1");
    DLPrefs p = SeattleChoices();
    p.Satellite_Radar = true;
    p.Satellite_CityRecID = 1;
    SuggestionDatabases handles = dbs.Handles();
    // A null marine-zones handle is an accepted input, not a failure.
    handles.marineZones = nullptr;
    Recorder rec;
    const SuggestionOutcome out = CSuggestionRun(handles, rec.Sinks()).Run(p, kSeattle, false);
    ASSERT_TRUE(out.committed);
    EXPECT_TRUE(rec.boxes.empty());
    const std::set<wxString> ids = IdSet(ReadBatch(dbs.user));
    // Zone items are missing, while the fixed files are still added.
    EXPECT_EQ(ids.count("czpzz135"), 0u);
    EXPECT_EQ(ids.count("glbhycom001"), 1u);
    EXPECT_FALSE(ids.empty());
}

// Ends a test's statements when they have not ended on their own within the
// hang guard, so that a statement that never ends fails the test instead of
// holding it.
class Watchdog
{
public:
    // The thread starts at once and waits on m_done up to kHangGuardMs for m_stop. If the time
    // runs out, it sets m_fired and calls Interrupt on every handle given. m_thread is declared
    // last, so the mutex and flags it uses exist before it runs.
    explicit Watchdog(std::vector<wxSQLite3Database*> dbs)
        : m_thread([this, dbs] {
              std::unique_lock<std::mutex> lock(m_mutex);
              const auto guard = std::chrono::milliseconds(tw::test::kHangGuardMs);
              // The predicate covers both a spurious wakeup and a Stop that came before the wait
              // began.
              if (!m_done.wait_for(lock, guard, [this] { return m_stop; })) {
                  m_fired = true;
                  for (wxSQLite3Database* db : dbs)
                      db->Interrupt();
              }
          })
    {
    }
    // The destructor calls Stop so the thread is joined even when an ASSERT leaves the test early.
    ~Watchdog() { Stop(); }
    // Whether it had to end a statement.
    bool Stop()
    {
        {
            // m_stop is set under the mutex, so the waiting thread cannot miss it between its
            // predicate check and its wait.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_done.notify_all();
        // After an earlier Stop the thread is no longer joinable, so the destructor's call skips
        // the join.
        if (m_thread.joinable())
            m_thread.join();
        // Read after the join, so m_fired is no longer being written.
        return m_fired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_stop = false;
    bool m_fired = false;
    std::thread m_thread;
};

// A catalogue or marine-zones table that makes a statement of the run
// endless (a file put in place without the update check) stops that
// statement within its bound: the run ends, as on any database error.
TEST(SuggestionRun, StatementsThatWouldNotEndAreStopped)
{
    // UNION keeps producing a new i forever, so any statement that reads n never finishes.
    const wxString recursive = "WITH RECURSIVE n(i) AS (SELECT 1 UNION SELECT i + 1 FROM n)";
    const wxString endlessView = "CREATE VIEW spin AS " + recursive + " SELECT i FROM n";
    struct Case {
        const char* name;
        bool catalogue;
        wxString sql;
        const char* label;
        // Whether the run still commits: only the zones lookup and the TransLon write end it.
        bool committed;
    };
    const Case cases[] = {
        {"an endless trigger on products", true,
         endlessView + "; CREATE TRIGGER slow AFTER UPDATE ON products BEGIN SELECT count(*) FROM spin; END",
         "\nSQL (TransLon) Error:\n", false},
        {"MetHighSeasZones an endless view", true,
         "ALTER TABLE MetHighSeasZones RENAME TO m0; CREATE VIEW MetHighSeasZones AS " + recursive +
             " SELECT m0.* FROM m0, n",
         "\nSQL Error (MetAndHighSeas):\n", true},
        {"MZones an endless view", false,
         "ALTER TABLE MZones RENAME TO z0; CREATE VIEW MZones AS " + recursive + " SELECT z0.* FROM z0, n",
         "\nSQL (Zones) Error:\n", false},
        {"Buoys an endless view", false,
         "ALTER TABLE Buoys RENAME TO b0; CREATE VIEW Buoys AS " + recursive + " SELECT b0.* FROM b0, n",
         "\nSQL (Buoys) Error:\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeedCopies dbs;
        Exec(dbs.zones, "UPDATE MZones SET selected = 1 WHERE zcode IN ('HSNPE', 'PZZ135')");
        DLPrefs p = SeattleChoices();
        p.WxForecast_HighSeas = true;
        Recorder rec;
        ASSERT_TRUE(RunOnce(dbs, rec, p).committed);
        const auto before = ReadBatch(dbs.user);
        // Each case's SQL holds several statements in one string, run against the database it
        // names.
        Exec(c.catalogue ? dbs.catalogue : dbs.zones, c.sql);

        // A fresh recorder, so the boxes from the setup run are dropped.
        rec = Recorder();
        // Only the catalogue and zones handles are guarded; the user copy is not interrupted.
        Watchdog watchdog({&dbs.catalogue, &dbs.zones});
        const SuggestionOutcome out = RunOnce(dbs, rec, p, HomePosition(21.3, -157.9, 20));
        // If the watchdog had to interrupt, the engine's own bound did not stop the statement.
        ASSERT_FALSE(watchdog.Stop()) << "the statement did not end by itself";
        EXPECT_EQ(out.committed, c.committed);
        ASSERT_FALSE(rec.boxes.empty());
        // The first box is the timeout text, whether or not the run commits.
        EXPECT_EQ(rec.boxes[0], "The statement took too long and was stopped.");
        EXPECT_TRUE(rec.log.Contains(c.label + rec.boxes[0] + "\n"));
        if (!c.committed) {
            // For a run that stops, out.error holds the same sentence and the batch is unchanged.
            EXPECT_EQ(out.error, rec.boxes[0]);
            EXPECT_EQ(ReadBatch(dbs.user), before);
        }
    }
}

// The Wizard batch holds the final query's rows, run as written, in their
// order, for every variant of the catalogue the catalogue check admits; the
// variants the one pass would give other rows for are refused.
TEST(SuggestionRun, BatchFollowsTheFinalQueryForEveryCatalogueTheCheckAdmits)
{
    // Two ids the run finds, and a third.
    std::vector<wxString> found;
    {
        SeedCopies dbs;
        Recorder rec;
        const SuggestionOutcome out = RunOnce(dbs, rec, SeattleChoices());
        ASSERT_TRUE(out.committed);
        // The final query is run as written on the catalogue to get the ids the batch should hold.
        found = Texts(dbs.catalogue, out.queries.finalQuery);
        ASSERT_GE(found.size(), 3u);
    }
    // Rewrites the declared type of the products FileID column through writable_schema, dropping
    // the FileID index first. The text being replaced must match the seed schema's spacing
    // exactly.
    auto declare = [](const wxString& declaration) {
        return "DROP INDEX products_fileid; PRAGMA writable_schema = ON; "
               "UPDATE sqlite_master SET sql = replace(sql, 'FileID         TEXT', '" +
               declaration + "') WHERE name = 'products'; PRAGMA writable_schema = OFF";
    };
    // Sets the n-th found id to a value written as an SQL literal, quoted or not, so its storage
    // class can differ.
    auto set = [&found](int n, const wxString& value) {
        return "UPDATE products SET FileID = " + value + " WHERE FileID = '" + found[static_cast<size_t>(n)] + "'";
    };
    struct Case {
        const char* name;
        std::vector<wxString> sql;
        bool admitted;
    };
    const Case cases[] = {
        {"as built", {}, true},
        {"texts of digits and bytes", {set(0, "'10'"), set(1, "9"), set(2, "X'41'")}, true},
        {"a text type of another name", {declare("FileID VARCHAR(20)"), set(0, "'b'"), set(1, "'B'")}, true},
        {"case twins compared without case",
         {declare("FileID TEXT COLLATE NOCASE"), set(0, "'twin'"), set(1, "'TWIN'")}, false},
        {"numbers", {declare("FileID INTEGER"), set(0, "10"), set(1, "9")}, false},
        {"no type, a whole and a real number", {declare("FileID"), set(0, "1"), set(1, "1.0")}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeedCopies dbs;
        for (const wxString& sql : c.sql)
            Exec(dbs.catalogue, sql);
        // Afresh, with the schema as changed.
        dbs.catalogue.Close();
        // Reopened so the connection reads the schema as changed.
        dbs.catalogue.Open(dbs.Path("zir.db"));
        wxString why;
        EXPECT_EQ(CInit::IsReadableCatalogue(dbs.catalogue, &why), c.admitted) << why;
        if (!c.admitted) {
            // The refusal names the FileID column.
            EXPECT_TRUE(why.Contains("FileID")) << why;
            continue;
        }
        Recorder rec;
        const SuggestionOutcome out = RunOnce(dbs, rec, SeattleChoices());
        ASSERT_TRUE(out.committed);
        // The batch is checked against the final query's rows and their order.
        ExpectFinalQueryOrder(dbs.catalogue, dbs.user, out);
    }
}

} // namespace
} // namespace tw::test
