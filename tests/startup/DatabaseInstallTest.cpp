// Installing downloaded database updates at start-up, putting back the
// previous version of a database that no longer opens, the race edition's
// archive copy, and the download folders given to batches without one.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>

#include <wx/datetime.h>
#include <wx/dir.h>

#include "platform/Locations.h"
#include "support/FailingFiles.h"
#include "support/ImmutableFolder.h"
#include "startup/StartupFixtures.h"
#include "support/SeenBoxes.h"

using namespace startup_test;
using tw::test::FailingFiles;

namespace {

class DatabaseInstallTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetApp();
        ASSERT_TRUE(CInit::InitializeAppFolders());
        db = CInit::GetUserDBDir();
        updates = CInit::GetProductDBUpdatesDir();
        Exec(db + "/zir.db", "UPDATE Version SET Version=100");
        Exec(db + "/MarineZones.db", "UPDATE Version SET Version=200");
    }
    void TearDown() override { ResetApp(); }

    // A pending update: a copy of the installed database with a new version.
    wxString MakePending(const wxString& name, int version)
    {
        const wxString pending = updates + "/" + name;
        wxCopyFile(db + "/" + name, pending);
        Exec(pending, wxString::Format("UPDATE Version SET Version=%d", version));
        return pending;
    }

    int Version(const wxString& path) { return QueryInt(path, "SELECT Version FROM Version"); }

    // Sets both times of a file to now + offset seconds.
    static void Age(const wxString& path, int offsetSeconds)
    {
        const wxDateTime t = wxDateTime::Now() + wxTimeSpan::Seconds(offsetSeconds);
        wxFileName(path).SetTimes(&t, &t, nullptr);
    }

    TidewrightApp& app = wxGetApp();
    tw::test::TempHome home;
    wxString db;
    wxString updates;
};

} // namespace

TEST_F(DatabaseInstallTest, NoPendingFileChangesNothing)
{
    EXPECT_FALSE(CInit::InstallDatabaseUpdates(false));
    EXPECT_EQ(Version(db + "/zir.db"), 100);
    EXPECT_FALSE(wxFileExists(db + "/zir.db.old"));
}

TEST_F(DatabaseInstallTest, GoodPendingCatalogueReplacesTheInstalledOne)
{
    const wxString pending = MakePending("zir.db", 101);
    EXPECT_TRUE(CInit::InstallDatabaseUpdates(false));
    EXPECT_EQ(Version(db + "/zir.db"), 101);
    EXPECT_EQ(Version(db + "/zir.db.old"), 100);
    EXPECT_FALSE(wxFileExists(pending));
    struct stat st {};
    ASSERT_EQ(stat((db + "/zir.db").fn_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// A sound update over an installed catalogue that is not a database: the
// update takes its place, the damaged file is kept as zir.db.bad, and the
// previous version kept at the last update stays as it was.
TEST_F(DatabaseInstallTest, ADamagedCatalogueGivesWayToItsUpdateAndThePreviousVersionStays)
{
    const wxString installed = db + "/zir.db";
    ASSERT_TRUE(wxCopyFile(installed, installed + ".old"));
    Exec(installed + ".old", "UPDATE Version SET Version=50");
    const std::string previous = tw::test::ReadFile(installed + ".old");
    const wxString pending = MakePending("zir.db", 101);
    const std::string damaged(8192, 'q');
    tw::test::WriteFile(installed, damaged);

    EXPECT_TRUE(CInit::InstallDatabaseUpdates(false));
    EXPECT_EQ(Version(installed), 101);
    EXPECT_TRUE(tw::test::ReadFile(installed + ".old") == previous) << "the previous version stays";
    EXPECT_TRUE(tw::test::ReadFile(installed + ".bad") == damaged);
    EXPECT_FALSE(wxFileExists(pending));
}

TEST_F(DatabaseInstallTest, PendingUpdateIsInstalledEvenWhenTheInstalledFileIsNewer)
{
    // The program writes to the installed database while it runs (zone
    // selections, the suggestion engine), which makes it newer than an
    // update fetched earlier.
    const wxString pending = MakePending("zir.db", 101);
    Age(pending, -3600);
    Exec(db + "/zir.db", "UPDATE products SET TransLon=1");
    Age(db + "/zir.db", 0);
    EXPECT_TRUE(CInit::InstallDatabaseUpdates(false));
    EXPECT_EQ(Version(db + "/zir.db"), 101);
    EXPECT_FALSE(wxFileExists(pending));
}

TEST_F(DatabaseInstallTest, UnusablePendingFilesAreMovedAsideAndTheInstalledOneStays)
{
    struct Case {
        const char* name;
        std::string content;      // written as the pending file
        const char* sql;          // or made as a database with these statements
    } cases[] = {
        {"garbage", std::string(8192, '\x5a'), nullptr},
        {"cut-off download", std::string("SQLite format 3") + std::string(100, '\0'), nullptr},
        {"database without Version", "", "CREATE TABLE products (x INTEGER)"},
        {"empty Version table", "", "CREATE TABLE Version (Version INTEGER)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tw::test::ClearLog();
        const wxString pending = updates + "/zir.db";
        wxRemoveFile(pending + ".bad");
        if (c.sql)
            Exec(pending, c.sql);
        else
            tw::test::WriteFile(pending, c.content);
        EXPECT_FALSE(CInit::InstallDatabaseUpdates(false));
        EXPECT_EQ(Version(db + "/zir.db"), 100);
        EXPECT_FALSE(wxFileExists(pending)) << "not tried again at every start";
        EXPECT_TRUE(wxFileExists(pending + ".bad"));
        EXPECT_TRUE(tw::test::LogContains("cannot be installed"));
        EXPECT_TRUE(tw::test::LogContains(pending + ".bad"));
        EXPECT_FALSE(wxFileExists(db + "/zir.db.old"));
    }
}

// A second damaged download never takes the place of the one moved aside
// before: it goes to the first free name, the box says which name holds
// what, and the first one stays byte for byte.
TEST_F(DatabaseInstallTest, ASecondDamagedDownloadKeepsTheOneMovedAsideBefore)
{
    const wxString pending = updates + "/zir.db";
    tw::test::WriteFile(pending, std::string(8192, '\x5a'));
    EXPECT_FALSE(CInit::InstallDatabaseUpdates(false));
    ASSERT_TRUE(wxFileExists(pending + ".bad"));
    const std::string first = tw::test::ReadFile(pending + ".bad");

    for (int n = 2; n <= 3; ++n) {
        SCOPED_TRACE(n);
        tw::test::ClearLog();
        const std::string download(8192, static_cast<char>('a' + n));
        tw::test::WriteFile(pending, download);
        tw::test::ResetUi();
        EXPECT_FALSE(CInit::InstallDatabaseUpdates(false));
        const wxString kept = pending + wxString::Format(".bad%d", n);
        EXPECT_FALSE(wxFileExists(pending));
        EXPECT_TRUE(tw::test::ReadFile(kept) == download);
        EXPECT_TRUE(tw::test::ReadFile(pending + ".bad") == first) << "the one moved aside before is kept";
        EXPECT_TRUE(tw::test::BoxShown("it was moved to " + kept + " (" + pending + ".bad"));
        EXPECT_EQ(tw::test::Ui().boxes.size(), 1u);
        EXPECT_FALSE(wxFileExists(db + "/zir.db.old"));
    }
    EXPECT_EQ(Version(db + "/zir.db"), 100);
}

namespace {

// Catalogues the program cannot read, each made from a copy of a good one by
// these statements: tables it needs missing; views, triggers, computed
// columns, CHECK constraints, indexes on expressions and partial indexes
// whose reading or writing could take for ever or cost seconds a row; a FileID the
// suggestion engine's one pass does not give the rows of its UNION for.
struct UnreadableCatalogue {
    wxString name;
    wxString sql;
};

std::vector<UnreadableCatalogue> UnreadableCatalogues()
{
    const wxString recursive = "WITH RECURSIVE n(i) AS (SELECT 1 UNION SELECT i + 1 FROM n)";
    std::vector<UnreadableCatalogue> cases = {
        {"no products table", "DROP TABLE products"},
        {"products a view over an unbounded recursive query",
         "ALTER TABLE products RENAME TO p0; CREATE VIEW products AS " + recursive +
             " SELECT p0.* FROM p0, n ORDER BY i DESC"},
        {"products a view over a cross join",
         "ALTER TABLE products RENAME TO p0; CREATE VIEW products AS SELECT a.* FROM p0 a, p0 b, p0 c, p0 d, p0 e "
         "ORDER BY random()"},
        {"products a virtual table",
         "DROP TABLE products; CREATE VIRTUAL TABLE products USING fts4(CategoryIdx, RegionIdx, ChartTypeIdx, "
         "Category, Region, ChartType, FileID, Title, Path, File, Description, Price, Compression, RawSize, "
         "CompressedSize, Source, RaceDisable)"},
        // Costly for every row whose TransLon the suggestions set, and for
        // no row now: a check that reads every row (the integrity check
        // computes such a column) is no slower for it, on any machine.
        {"products with a column computed as it is read",
         "ALTER TABLE products ADD COLUMN Slow TEXT GENERATED ALWAYS AS "
         "(hex(zeroblob(100000000 * (TransLon <> 0)))) VIRTUAL"},
        {"Version a view over an unbounded recursive query",
         "ALTER TABLE Version RENAME TO v0; CREATE VIEW Version AS " + recursive +
             " SELECT i AS Version FROM n ORDER BY i DESC"},
        {"buttons a view over an unbounded recursive query",
         "ALTER TABLE buttons RENAME TO b0; CREATE VIEW buttons AS " + recursive +
             " SELECT b0.* FROM b0, n ORDER BY i DESC"},
        {"hosts a view over an unbounded recursive query",
         "ALTER TABLE hosts RENAME TO h0; CREATE VIEW hosts AS " + recursive + " SELECT h0.* FROM h0, n"},
        {"ports a view over a cross join",
         "ALTER TABLE ports RENAME TO o0; CREATE VIEW ports AS SELECT a.* FROM o0 a, o0 b, o0 c, o0 d"},
        {"MetHighSeasZones a view over an unbounded recursive query",
         "ALTER TABLE MetHighSeasZones RENAME TO m0; CREATE VIEW MetHighSeasZones AS " + recursive +
             " SELECT m0.* FROM m0, n"},
        {"an endless trigger on products",
         "CREATE VIEW spin AS " + recursive + " SELECT i FROM n; "
         "CREATE TRIGGER slow AFTER UPDATE ON products BEGIN SELECT count(*) FROM spin; END"},
        {"a trigger on buttons", "CREATE TRIGGER t BEFORE INSERT ON buttons BEGIN SELECT 1; END"},
        // The costly ones cost nothing now and seconds for every row the
        // suggestions (TransLon) or the race edition (FileID) write; any
        // other expression or condition could be made as costly.
        {"an index on products on a costly expression",
         "CREATE INDEX costly ON products(length(hex(zeroblob(50000000 * (TransLon <> 0)))))"},
        {"a partial index on products",
         "CREATE INDEX barred ON products(FileID) WHERE length(hex(zeroblob(50000000 * (FileID = '-')))) > 0"},
        {"products with a CHECK constraint",
         "ALTER TABLE products ADD COLUMN Checked INTEGER "
         "CHECK (Checked IS NULL OR length(hex(zeroblob(50000000))) > 0)"},
        {"products with a column computed as it is written",
         "PRAGMA writable_schema = ON; "
         "UPDATE sqlite_master SET sql = replace(sql, 'TransLon       REAL NOT NULL DEFAULT 0', "
         "'TransLon REAL NOT NULL DEFAULT 0, Cost INTEGER GENERATED ALWAYS AS "
         "(length(hex(zeroblob(50000000 * (TransLon <> 0))))) STORED') WHERE name = 'products'; "
         "PRAGMA writable_schema = OFF"},
        {"an index on hosts on an expression", "CREATE INDEX h ON hosts(lower(hostname))"},
        {"a CHECK constraint of the table on MetHighSeasZones",
         "ALTER TABLE MetHighSeasZones RENAME TO m0; "
         "CREATE TABLE MetHighSeasZones (Zone TEXT NOT NULL, FileID TEXT NOT NULL, check(Zone <> FileID)); "
         "INSERT INTO MetHighSeasZones SELECT * FROM m0; DROP TABLE m0"},
        {"FileID compared without case",
         "DROP INDEX products_fileid; PRAGMA writable_schema = ON; "
         "UPDATE sqlite_master SET sql = replace(sql, 'FileID         TEXT', 'FileID TEXT COLLATE NOCASE') "
         "WHERE name = 'products'; PRAGMA writable_schema = OFF"},
        {"FileID a number",
         "DROP INDEX products_fileid; PRAGMA writable_schema = ON; "
         "UPDATE sqlite_master SET sql = replace(sql, 'FileID         TEXT', 'FileID INTEGER') "
         "WHERE name = 'products'; PRAGMA writable_schema = OFF"},
        {"FileID without a type",
         "DROP INDEX products_fileid; PRAGMA writable_schema = ON; "
         "UPDATE sqlite_master SET sql = replace(sql, 'FileID         TEXT', 'FileID') "
         "WHERE name = 'products'; PRAGMA writable_schema = OFF"},
    };
    for (const wxString& column : CInit::CatalogueColumns())
        cases.push_back({"products without " + column,
                         "DROP INDEX IF EXISTS products_fileid; ALTER TABLE products DROP COLUMN " + column});
    return cases;
}

// Overwrites leaf pages in the middle of products, as damage in transit
// would: the file opens and its tables look right, but reading every row
// fails.
void DamageProductRows(const wxString& path)
{
    std::vector<wxString> pages =
        QueryTexts(path, "SELECT pageno FROM dbstat WHERE name = 'products' AND pagetype = 'leaf' ORDER BY pageno");
    const int pageSize = QueryInt(path, "PRAGMA page_size");
    ASSERT_GT(pages.size(), 4u);
    ASSERT_GT(pageSize, 0);
    std::fstream file(path.fn_str(), std::ios::binary | std::ios::in | std::ios::out);
    for (size_t i = pages.size() / 2; i < pages.size() / 2 + 2; ++i) {
        long page = 0;
        ASSERT_TRUE(pages[i].ToLong(&page));
        file.seekp(static_cast<std::streamoff>(page - 1) * pageSize);
        const std::string garbage(static_cast<size_t>(pageSize), '\xa5');
        file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    ASSERT_TRUE(file.good());
}

} // namespace

// A catalogue update the load could not read is never installed: it is moved
// aside and the installed catalogue stays. None of them holds the check up.
TEST_F(DatabaseInstallTest, CatalogueUpdatesTheLoadCannotReadAreMovedAside)
{
    for (const UnreadableCatalogue& c : UnreadableCatalogues()) {
        SCOPED_TRACE(c.name);
        tw::test::ClearLog();
        const wxString pending = MakePending("zir.db", 101);
        wxRemoveFile(pending + ".bad");
        Exec(pending, c.sql);
        wxString why;
        EXPECT_FALSE(CInit::IsUsableCatalogue(pending, &why));
        EXPECT_FALSE(why.empty());
        EXPECT_FALSE(CInit::InstallDatabaseUpdates(false));
        EXPECT_EQ(Version(db + "/zir.db"), 100);
        EXPECT_FALSE(wxFileExists(pending));
        EXPECT_TRUE(wxFileExists(pending + ".bad"));
        EXPECT_TRUE(tw::test::LogContains("cannot be installed (" + why + ")"));
        EXPECT_FALSE(wxFileExists(db + "/zir.db.old"));
    }
    // The catalogue as built, and one with a column, a view and a table of
    // its own added and FileID declared as another text type, pass.
    const wxString pending = MakePending("zir.db", 102);
    EXPECT_TRUE(CInit::IsUsableCatalogue(pending));
    Exec(pending, "ALTER TABLE products ADD COLUMN Extra TEXT");
    // Indexes on columns, and the word check as a quoted name, in a text or
    // in a comment, are no constraint.
    Exec(pending, "CREATE INDEX products_place ON products(Category, Region DESC); "
                  "CREATE UNIQUE INDEX buttons_order ON buttons(Region, disp_ord); "
                  "ALTER TABLE products ADD COLUMN \"Check\" TEXT DEFAULT 'check (1)'; "
                  "ALTER TABLE products ADD COLUMN [check\"] INTEGER; "
                  "ALTER TABLE products ADD COLUMN `x` /* check */ TEXT DEFAULT 'it''s checked'");
    Exec(pending, "CREATE TABLE notes (n TEXT); CREATE VIEW recent AS SELECT * FROM notes");
    Exec(pending, "DROP INDEX products_fileid; PRAGMA writable_schema = ON; "
                  "UPDATE sqlite_master SET sql = replace(sql, 'FileID         TEXT', 'FileID VARCHAR(40) COLLATE BINARY') "
                  "WHERE name = 'products'; PRAGMA writable_schema = OFF");
    EXPECT_TRUE(CInit::IsUsableCatalogue(pending));
    EXPECT_TRUE(CInit::InstallDatabaseUpdates(false));
    EXPECT_EQ(Version(db + "/zir.db"), 102);
}

namespace {

// Marine-zones databases whose tables the program cannot read safely, each
// made from a copy of a good one by these statements.
std::vector<UnreadableCatalogue> UnsafeMarineZones()
{
    const wxString recursive = "WITH RECURSIVE n(i) AS (SELECT 1 UNION SELECT i + 1 FROM n)";
    std::vector<UnreadableCatalogue> cases = {
        {"an endless trigger on MZones",
         "CREATE VIEW spin AS " + recursive + " SELECT i FROM n; "
         "CREATE TRIGGER slow AFTER UPDATE ON MZones BEGIN SELECT count(*) FROM spin; END"},
        {"a trigger on Buoys", "CREATE TRIGGER t AFTER UPDATE ON Buoys BEGIN SELECT 1; END"},
        {"RadarCities a virtual table",
         "DROP TABLE RadarCities; CREATE VIRTUAL TABLE RadarCities USING fts4(ID, City)"},
        // The costly ones cost nothing now and seconds for every zone or buoy
        // stored; any other expression or condition could be made as costly.
        {"an index on MZones on a costly expression",
         "CREATE INDEX costly ON MZones(zcode, length(hex(zeroblob(50000000 * selected))))"},
        {"a partial index on Buoys", "CREATE INDEX chosen ON Buoys(StationID) WHERE selected = 1"},
        {"Buoys with a CHECK constraint",
         "ALTER TABLE Buoys ADD COLUMN Checked INTEGER "
         "CHECK (Checked IS NULL OR length(hex(zeroblob(50000000))) > 0)"},
        {"MZones with a column computed as it is written",
         "PRAGMA writable_schema = ON; "
         "UPDATE sqlite_master SET sql = replace(sql, 'selected    INTEGER NOT NULL DEFAULT 0', "
         "'selected INTEGER NOT NULL DEFAULT 0, Cost INTEGER GENERATED ALWAYS AS "
         "(length(hex(zeroblob(50000000 * selected)))) STORED') WHERE name = 'MZones'; "
         "PRAGMA writable_schema = OFF"},
        {"a CHECK constraint of the table on MZonesPos",
         "ALTER TABLE MZonesPos RENAME TO p0; "
         "CREATE TABLE MZonesPos (zcode TEXT NOT NULL, lat REAL NOT NULL, lon REAL NOT NULL, "
         "part INTEGER NOT NULL DEFAULT 1, CONSTRAINT c CHECK (part > 0)); "
         "INSERT INTO MZonesPos SELECT * FROM p0; DROP TABLE p0"},
    };
    for (const char* table : {"Version", "Buoys", "MZones", "MZonesPos", "RadarCities"})
        cases.push_back({wxString(table) + " a view over an unbounded recursive query",
                         wxString::Format("ALTER TABLE %s RENAME TO t0; CREATE VIEW %s AS ", table, table) +
                             recursive + " SELECT t0.* FROM t0, n"});
    return cases;
}

} // namespace

// A marine-zones update whose tables could hold the program up is never
// installed; an installed one gives way to the previous one at the start, or
// to the copy that comes with the program when there is none.
TEST_F(DatabaseInstallTest, MarineZonesTheProgramCannotReadSafelyAreRefused)
{
    const wxString installed = db + "/MarineZones.db";
    const wxString good = home.Path() + "/good-mz.db";
    wxCopyFile(installed, good);
    for (const UnreadableCatalogue& c : UnsafeMarineZones()) {
        SCOPED_TRACE(c.name);
        ResetApp();
        tw::test::ClearLog();
        tw::test::ResetUi();
        const wxString pending = MakePending("MarineZones.db", 201);
        wxRemoveFile(pending + ".bad");
        Exec(pending, c.sql);
        wxString why;
        // Checked before the install, which writes to the pending file.
        ASSERT_FALSE(CInit::IsUsableDatabase(pending, &why));
        EXPECT_FALSE(why.empty());
        EXPECT_FALSE(CInit::InstallDatabaseUpdates(false));
        EXPECT_EQ(Version(installed), 200);
        EXPECT_FALSE(wxFileExists(pending));
        EXPECT_TRUE(wxFileExists(pending + ".bad"));
        EXPECT_TRUE(tw::test::LogContains("cannot be installed (" + why + ")"));

        // The same file installed as it stands.
        for (const bool previous : {true, false}) {
            SCOPED_TRACE(previous ? "previous kept" : "no previous");
            ResetApp();
            tw::test::ResetUi();
            wxRemoveFile(installed + ".bad");
            wxCopyFile(pending + ".bad", installed);
            if (previous)
                wxCopyFile(good, installed + ".old");
            else
                wxRemoveFile(installed + ".old");
            CRegistry settings;
            if (previous) {
                ASSERT_TRUE(app.InitDB(settings));
                EXPECT_EQ(app.marineZonesDbVersion, 200);
                EXPECT_TRUE(wxFileExists(installed + ".bad"));
            } else {
                // The copy that comes with the program takes its place.
                ASSERT_TRUE(app.InitDB(settings));
                EXPECT_FALSE(tw::test::BoxShown("Cannot open"));
                EXPECT_TRUE(tw::test::BoxShown("It was kept as " + installed + ".bad, and a new one was made from "
                                               "the one that comes with the program and is used instead."));
                EXPECT_EQ(app.marineZonesDbVersion,
                          QueryInt(tw::test::ResourcesDir() + "/MarineZones.db", "SELECT Version FROM Version"));
                EXPECT_TRUE(wxFileExists(installed + ".bad"));
            }
        }
        ResetApp();
        wxCopyFile(good, installed);
    }
}

// A start on an installed catalogue that cannot be loaded puts the previous
// one back, runs on it and tells the user in one box; without a previous one
// the copy that comes with the program takes its place, also with one box.
// The database's text is in the log only.
TEST_F(DatabaseInstallTest, UnloadableCatalogueGivesWayToThePreviousOne)
{
    std::vector<UnreadableCatalogue> cases = UnreadableCatalogues();
    cases.push_back({"damaged rows", ""});
    const wxString installed = db + "/zir.db";
    const wxString good = home.Path() + "/good.db";
    wxCopyFile(installed, good);
    for (const UnreadableCatalogue& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool previous : {true, false}) {
            SCOPED_TRACE(previous ? "previous kept" : "no previous");
            ResetApp();
            tw::test::ClearLog();
            tw::test::ResetUi();
            wxRemoveFile(installed + ".bad");
            wxRemoveFile(installed + ".old");
            wxCopyFile(good, installed);
            Exec(installed, "UPDATE Version SET Version=101");
            if (c.sql.empty())
                DamageProductRows(installed);
            else
                Exec(installed, c.sql);
            if (previous)
                wxCopyFile(good, installed + ".old");
            CRegistry settings;
            tw::test::SeenBoxes seen;
            const bool started = app.InitDB(settings);
            EXPECT_TRUE(tw::test::RunLoopUntilIdle());
            EXPECT_EQ(seen.All().size(), 1u) << tw::test::SeenBoxes::Listed(seen.All());
            if (!previous) {
                ASSERT_TRUE(started);
                EXPECT_FALSE(tw::test::BoxShown("Cannot open"));
                EXPECT_TRUE(tw::test::BoxShown("The product database (" + installed + ") cannot be used: "));
                EXPECT_FALSE(tw::test::BoxShown("WXSQLITE_"));
                EXPECT_TRUE(tw::test::BoxShown(". It was kept as " + installed + ".bad, and a new one was made from "
                                               "the one that comes with the program and is used instead."));
                EXPECT_EQ(app.productDbVersion,
                          QueryInt(tw::test::ResourcesDir() + "/zir.db", "SELECT Version FROM Version"));
                EXPECT_GT(app.catalogue.GetCount(), 0u);
                EXPECT_TRUE(wxFileExists(installed + ".bad"));
                continue;
            }
            ASSERT_TRUE(started);
            EXPECT_EQ(app.productDbVersion, 100);
            EXPECT_EQ(static_cast<int>(app.catalogue.GetCount()),
                      QueryInt(good, "SELECT count(DISTINCT CategoryIdx) FROM products"));
            EXPECT_FALSE(tw::test::BoxShown("Cannot open"));
            // Said as it happened: the installed file, not an update, was
            // damaged; where it went, and what is used now.
            EXPECT_TRUE(tw::test::BoxShown("The product database (" + installed + ") cannot be used: "));
            EXPECT_FALSE(tw::test::BoxShown("WXSQLITE_"));
            EXPECT_TRUE(tw::test::BoxShown(". It was kept as " + installed + ".bad, and its previous version, kept at "
                                           "its last update (" + installed + ".old), was put back and is used "
                                           "instead."));
            EXPECT_TRUE(wxFileExists(installed + ".bad"));
            EXPECT_FALSE(wxFileExists(installed + ".old"));
            EXPECT_EQ(Version(installed), 100);
        }
    }
}

namespace {

// Thrown from the install's step hook: the installation stops there, as a
// kill would stop it.
struct Stopped {
};

} // namespace

// The user's stations and zones in the installed marine-zones database, and
// a pending update of both databases that has none selected.
class InstallStepsTest : public DatabaseInstallTest
{
protected:
    void SetUp() override
    {
        DatabaseInstallTest::SetUp();
        installed = db + "/MarineZones.db";
        Exec(installed, "UPDATE Buoys SET selected = rowid % 5 = 0; UPDATE MZones SET selected = rowid % 7 = 0");
        buoys = Selected("Buoys", "StationID");
        zones = Selected("MZones", "zcode");
        ASSERT_GT(buoys.size(), 1u);
        ASSERT_GT(zones.size(), 1u);
        MakePending("zir.db", 101);
        pending = MakePending("MarineZones.db", 201);
        Exec(pending, "UPDATE Buoys SET selected=0; UPDATE MZones SET selected=0");
    }

    std::vector<wxString> Selected(const wxString& table, const wxString& key, const wxString& path = wxString())
    {
        return QueryTexts(path.empty() ? installed : path,
                          "SELECT " + key + " FROM " + table + " WHERE selected=1 ORDER BY " + key);
    }

    // Both updates are installed, the user's selections are in the new
    // marine-zones database, and nothing of the installation is left over.
    void ExpectInstalledWithTheSelections()
    {
        EXPECT_EQ(Version(db + "/zir.db"), 101);
        EXPECT_EQ(Version(installed), 201);
        EXPECT_EQ(Selected("Buoys", "StationID"), buoys);
        EXPECT_EQ(Selected("MZones", "zcode"), zones);
        EXPECT_EQ(QueryTexts(installed, "PRAGMA quick_check"), std::vector<wxString>{"ok"});
        // The previous versions, also when an installation was stopped
        // after the new file was in place: an update is installed once.
        EXPECT_EQ(Version(installed + ".old"), 200);
        EXPECT_EQ(Version(db + "/zir.db.old"), 100);
        EXPECT_EQ(Selected("Buoys", "StationID", installed + ".old"), buoys);
        EXPECT_FALSE(tw::test::BoxShown("Failed to copy user values"));
        wxArrayString left;
        wxDir::GetAllFiles(updates, &left);
        EXPECT_TRUE(left.empty()) << left[0];
        for (const char* name : {"/zir.db", "/MarineZones.db"})
            for (const char* suffix : {".part", ".part-journal", "-journal", ".bad", ".old.part", ".bad.part"})
                EXPECT_FALSE(wxFileExists(db + name + suffix)) << name << suffix;
    }

    wxString installed;
    wxString pending;
    std::vector<wxString> buoys;
    std::vector<wxString> zones;
};

// An installation killed after any of its steps, and the next start: the
// user's selections are never lost, that start installs what was still
// pending, and an update already in place is not installed again (the
// previous versions stay).
TEST_F(InstallStepsTest, AnInstallationStoppedAfterAnyStepLosesNothing)
{
    const wxString before = home.Path() + "/before";
    CopyFolder(db, before);

    std::vector<wxString> steps;
    CInit::SetInstallStepHook([&](const wxString& step) { steps.push_back(step); });
    EXPECT_TRUE(CInit::InstallDatabaseUpdates(false));
    CInit::SetInstallStepHook({});
    ExpectInstalledWithTheSelections();
    for (const char* step : {"zir.db: placed", "MarineZones.db: carrying", "MarineZones.db: placed"})
        EXPECT_NE(std::find(steps.begin(), steps.end(), step), steps.end()) << step;

    for (const wxString& stop : steps) {
        SCOPED_TRACE(stop);
        StartCase(before, db);
        ASSERT_TRUE(KilledAt(stop, [] { CInit::InstallDatabaseUpdates(false); }));

        // The next start.
        ASSERT_TRUE(CInit::InitializeAppFolders());
        CRegistry settings;
        ASSERT_TRUE(app.InitDB(settings));
        EXPECT_EQ(app.marineZonesDbVersion, 201);
        EXPECT_EQ(app.productDbVersion, 101);
        ResetApp();
        ExpectInstalledWithTheSelections();
    }
}

// What an older version of the program left when it was killed between
// moving the installed database aside and copying the update into place:
// the start puts the user's database back instead of seeding a new one, and
// installs the update over it.
TEST_F(InstallStepsTest, AMissingDatabaseGetsItsPreviousVersionBackBeforeAnything)
{
    ASSERT_TRUE(wxRenameFile(installed, installed + ".old", true));
    ASSERT_TRUE(wxRenameFile(db + "/zir.db", db + "/zir.db.old", true));
    ASSERT_TRUE(CInit::InitializeAppFolders());
    EXPECT_EQ(Version(installed), 200);
    EXPECT_EQ(Selected("Buoys", "StationID"), buoys);
    EXPECT_TRUE(tw::test::LogContains("its previous version " + installed + ".old was put back"));
    CRegistry settings;
    ASSERT_TRUE(app.InitDB(settings));
    ResetApp();
    ExpectInstalledWithTheSelections();
}

// A journal that an older version of the program left beside the downloaded
// file, killed while it wrote the selections into it, no longer makes every
// marine-zones update be refused: the download is installed with the user's
// selections, and so is the next one.
TEST_F(InstallStepsTest, AJournalBesideThePendingFileHoldsNoUpdateUp)
{
    LeaveHotJournal(pending, "UPDATE Buoys SET selected=1; UPDATE MZones SET selected=1");
    EXPECT_TRUE(CInit::InstallDatabaseUpdates(false));
    EXPECT_FALSE(tw::test::LogContains("cannot be installed"));
    ExpectInstalledWithTheSelections();

    MakePending("MarineZones.db", 202);
    EXPECT_TRUE(CInit::InstallDatabaseUpdates(false));
    EXPECT_EQ(Version(installed), 202);
    EXPECT_EQ(Selected("Buoys", "StationID"), buoys);
}

// A journal the installed database was left with (the program was stopped
// while writing to it) is played back into that database, never into the
// update that takes its name.
TEST_F(InstallStepsTest, AJournalOfTheInstalledDatabaseStaysWithIt)
{
    const wxString catalogue = db + "/zir.db";
    LeaveHotJournal(catalogue, "UPDATE products SET Title='half written'; UPDATE Version SET Version=999");
    LeaveHotJournal(installed, "UPDATE Buoys SET selected=1; UPDATE Version SET Version=999");
    EXPECT_TRUE(CInit::InstallDatabaseUpdates(false));
    for (const wxString& path : {catalogue, catalogue + ".old", installed, installed + ".old"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(QueryTexts(path, "PRAGMA quick_check"), std::vector<wxString>{"ok"});
        EXPECT_NE(Version(path), 999);
    }
    EXPECT_EQ(QueryInt(catalogue, "SELECT count(*) FROM products WHERE Title='half written'"), 0);
    ExpectInstalledWithTheSelections();
}

namespace {

// A disk with room for files of at most `room` bytes while it lives: a
// write beyond fails as on a full disk (the system's limit on the size of
// a file the process writes, with its signal ignored).
class DiskRoom
{
public:
    explicit DiskRoom(rlim_t room)
    {
        if (getrlimit(RLIMIT_FSIZE, &m_saved) != 0)
            return;
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_saved;
        limited.rlim_cur = room;
        m_set = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~DiskRoom()
    {
        if (m_set)
            setrlimit(RLIMIT_FSIZE, &m_saved);
        if (m_handler != SIG_ERR)
            std::signal(SIGXFSZ, m_handler);
    }
    DiskRoom(const DiskRoom&) = delete;
    DiskRoom& operator=(const DiskRoom&) = delete;
    bool Set() const { return m_set; }

private:
    rlimit m_saved {};
    void (*m_handler)(int) = SIG_ERR;
    bool m_set = false;
};

} // namespace

// A disk too full for the new copy: the installed databases and the
// downloads stay as they were, one box says so in words (the installed
// database is unchanged, the disk is full, the update is installed at the
// next start), the system's text is in the log only, and the next start
// with room installs them.
TEST_F(InstallStepsTest, ADiskTooFullForTheCopyChangesNothing)
{
    const std::string catalogueBefore = tw::test::ReadFile(db + "/zir.db");
    const std::string zonesBefore = tw::test::ReadFile(installed);
    const std::string catPendingBefore = tw::test::ReadFile(updates + "/zir.db");
    const std::string pendingBefore = tw::test::ReadFile(pending);
    for (const char* name : {"zir.db", "MarineZones.db"}) {
        SCOPED_TRACE(name);
        tw::test::ClearLog();
        tw::test::ResetUi();
        tw::test::SeenBoxes seen;
        // Room for half of the update.
        const rlim_t room = wxFileName::GetSize(updates + "/" + name).GetValue() / 2;
        bool installedAny = false;
        {
            const DiskRoom disk(room);
            ASSERT_TRUE(disk.Set());
            installedAny = CInit::InstallDatabaseUpdates(false);
        }
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());

        EXPECT_FALSE(installedAny);
        const wxString told = std::string(name) == "zir.db"
                                  ? "The update of the product database (zir.db) could not be installed: "
                                  : "The update of the marine-zones database (MarineZones.db) could not be installed: ";
        const std::vector<wxString> boxes = seen.All();
        ASSERT_EQ(boxes.size(), 1u) << tw::test::SeenBoxes::Listed(boxes);
        EXPECT_EQ(boxes[0], "Notice: " + told +
                                "there is not enough room on the disk. The installed database is unchanged and "
                                "stays in use; the update is kept and will be installed at the next start.");
        EXPECT_TRUE(tw::test::LogContains(told));
        EXPECT_TRUE(tw::test::LogContains("copying the update: error ")) << "the system's text is in the log";
        EXPECT_TRUE(tw::test::ReadFile(db + "/zir.db") == catalogueBefore);
        EXPECT_TRUE(tw::test::ReadFile(installed) == zonesBefore);
        EXPECT_TRUE(tw::test::ReadFile(pending) == pendingBefore) << "the download is never written";
        if (std::string(name) == "zir.db") {
            EXPECT_TRUE(tw::test::ReadFile(updates + "/zir.db") == catPendingBefore);
            // The catalogue is tried first; with it out of the way the zones are.
            wxRenameFile(updates + "/zir.db", home.Path() + "/zir.db.pending", true);
        }
        EXPECT_FALSE(wxFileExists(db + "/" + name + ".part"));
    }
    wxRenameFile(home.Path() + "/zir.db.pending", updates + "/zir.db", true);
    EXPECT_TRUE(CInit::InstallDatabaseUpdates(false));
    ExpectInstalledWithTheSelections();
}

// A damaged installed marine-zones database (the first leaf page of its
// buoys or of its zones zeroed, or its first page) with a sound update
// waiting: the update is installed, the damaged file is kept as
// MarineZones.db.bad (the previous version stays as it was), one box says
// so, and the program starts on the update; the next start says nothing
// more. The choices that can still be read from the damaged file, as
// reading it row by row from outside finds them, are chosen in the update
// and the box counts them; a file of which none can be read leaves the
// update as it came, and the box says that they could not be carried over.
TEST_F(InstallStepsTest, ADamagedZonesDatabaseGivesWayToASoundUpdate)
{
    ASSERT_TRUE(wxCopyFile(installed, installed + ".old"));
    Exec(installed + ".old", "UPDATE Version SET Version=150");
    const wxString before = home.Path() + "/before";
    CopyFolder(db, before);
    const std::string previous = tw::test::ReadFile(installed + ".old");
    const std::string update = tw::test::ReadFile(pending);
    const struct {
        const char* table;   // its first leaf page zeroed; none: the file's first page
        const char* key;
        const char* whole;   // the other table's sentence
        const char* what;    // as the box says it
    } cases[] = {
        {"Buoys", "StationID", "The zones chosen in it are still chosen", "buoys"},
        {"MZones", "zcode", "The buoys chosen in it are still chosen", "zones"},
        {nullptr, nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table ? wxString("a page of ") + c.table + " zeroed" : wxString("the first page zeroed"));
        StartCase(before, db);
        const std::vector<wxString> rowids =
            c.table ? QueryTexts(installed, wxString("SELECT rowid FROM ") + c.table) : std::vector<wxString>();
        ZeroPage(installed, c.table ? LeafPageOf(installed, c.table) : 1);
        const std::string damaged = tw::test::ReadFile(installed);
        const std::vector<wxString> readable =
            c.table ? ChosenRowByRow(installed, c.table, c.key, rowids) : std::vector<wxString>();
        if (c.table) {
            ASSERT_GT(readable.size(), 1u);
            ASSERT_LT(readable.size(), Selected(c.table, c.key, before + "/MarineZones.db").size())
                << "the damaged page held chosen rows";
        }

        tw::test::SeenBoxes seen;
        CRegistry settings;
        EXPECT_TRUE(app.InitDB(settings));
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        const std::vector<wxString> boxes = seen.All();
        ASSERT_EQ(boxes.size(), 1u) << tw::test::SeenBoxes::Listed(boxes);
        if (c.table) {
            EXPECT_EQ(boxes[0], "Notice: The marine-zones database (" + installed + ") cannot be used: the database "
                                "is damaged. It was kept as " + installed + ".bad, and its update was installed in "
                                "its place. " + c.whole + "; some of the " + c.what + " in it could not be read, but "
                                "the " + wxString::Format("%zu", readable.size()) + " " + c.what + " chosen among "
                                "the others are still chosen.");
        } else {
            EXPECT_TRUE(boxes[0].StartsWith("Notice: The marine-zones database (" + installed +
                                            ") could not be read ("))
                << boxes[0];
            EXPECT_TRUE(
                boxes[0].Contains("so the zones and buoys chosen in it could not be carried over into its update"))
                << boxes[0];
            EXPECT_TRUE(boxes[0].Contains("kept as " + installed + ".bad.")) << boxes[0];
        }
        EXPECT_FALSE(boxes[0].Contains("malformed")) << boxes[0];
        EXPECT_EQ(app.marineZonesDbVersion, 201);
        EXPECT_EQ(app.productDbVersion, 101);
        ResetApp();
        if (c.table) {
            EXPECT_EQ(Version(installed), 201);
            EXPECT_EQ(Selected(c.table, c.key), readable);
            const bool zonesDamaged = std::string(c.table) == "MZones";
            EXPECT_EQ(zonesDamaged ? Selected("Buoys", "StationID") : Selected("MZones", "zcode"),
                      zonesDamaged ? buoys : zones);
        } else {
            EXPECT_TRUE(tw::test::ReadFile(installed) == update) << "the update as it came";
        }
        EXPECT_TRUE(tw::test::ReadFile(installed + ".bad") == damaged);
        EXPECT_TRUE(tw::test::ReadFile(installed + ".old") == previous);
        EXPECT_FALSE(wxFileExists(pending));
        for (const char* suffix : {".part", ".bad.part", ".old.part"})
            EXPECT_FALSE(wxFileExists(installed + suffix)) << suffix;

        // Told once.
        tw::test::ResetUi();
        tw::test::SeenBoxes again;
        EXPECT_TRUE(app.InitDB(settings));
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        EXPECT_TRUE(again.All().empty()) << tw::test::SeenBoxes::Listed(again.All());
    }
}

namespace {

// Failures of a database file that say nothing of the file: each is told,
// and no file is moved.
struct NotDamaged {
    const char* name;
    FailingFiles::Way way;
    int code;
    const char* reason;   // as a box gives it
};

const NotDamaged kNotDamaged[] = {
    {"open refused", FailingFiles::Way::Open, SQLITE_CANTOPEN, "the file cannot be opened"},
    {"no permission", FailingFiles::Way::Open, SQLITE_PERM, "the file cannot be opened"},
    {"reads fail", FailingFiles::Way::Read, SQLITE_IOERR_READ, "the file cannot be read"},
    {"no memory", FailingFiles::Way::Open, SQLITE_NOMEM, "there was not enough memory to read it"},
    // Opened read-only with a journal that must be played back first
    // (SQLITE_READONLY_ROLLBACK).
    {"read-only with a journal to play back", FailingFiles::Way::ReadOnly, SQLITE_OK,
     "the file or its folder is read-only"},
};

} // namespace

// An installed database that cannot be read now (its open refused, its reads
// failing, no memory, opened read-only with a journal to play back), with
// its previous version beside it and with or without an update waiting:
// nothing is moved or written, one box names the file and says why in
// words and that the program ends; the database's text is in the log only.
TEST_F(DatabaseInstallTest, AnInstalledFileThatCannotBeReadNowIsLeftAsItIsAndEndsTheStart)
{
    const wxString before = home.Path() + "/before";
    for (const char* name : {"zir.db", "MarineZones.db"}) {
        ASSERT_TRUE(wxCopyFile(db + "/" + name, db + "/" + name + ".old"));
        Exec(db + "/" + name + ".old", "UPDATE Version SET Version=50");
    }
    CopyFolder(db, before);
    for (const char* name : {"zir.db", "MarineZones.db"}) {
        const wxString installed = db + "/" + name;
        const bool catalogue = std::string(name) == "zir.db";
        for (const NotDamaged& c : kNotDamaged) {
            for (const bool pending : {false, true}) {
                SCOPED_TRACE(wxString(name) + ", " + c.name + (pending ? ", an update waits" : ""));
                StartCase(before, db);
                if (pending)
                    MakePending(name, 300);
                if (c.way == FailingFiles::Way::ReadOnly)
                    LeaveHotJournal(installed, catalogue ? "UPDATE products SET Title = Title || ' (half)'"
                                                         : "UPDATE Buoys SET selected = 1 - selected");
                const std::map<wxString, std::string> files = FilesOf(db);

                tw::test::SeenBoxes seen;
                bool started = true;
                {
                    FailingFiles disk;
                    disk.Fail(installed, c.way, c.code);
                    CRegistry settings;
                    started = app.InitDB(settings);
                }
                EXPECT_TRUE(tw::test::RunLoopUntilIdle());

                EXPECT_FALSE(started);
                const std::vector<wxString> boxes = seen.All();
                ASSERT_EQ(boxes.size(), 1u) << tw::test::SeenBoxes::Listed(boxes) << FailureLines();
                EXPECT_TRUE(boxes[0].StartsWith("Notice: Cannot open " + wxString(name) + " (" + installed +
                                                "), program will terminate. It could not be read now (" + c.reason +
                                                "); nothing was moved or changed."))
                    << boxes[0];
                EXPECT_FALSE(boxes[0].Contains("]: ")) << boxes[0];
                EXPECT_FALSE(boxes[0].Contains("update")) << boxes[0];
                EXPECT_EQ(app.productDb, nullptr);
                EXPECT_EQ(app.marineZonesDb, nullptr);
                EXPECT_TRUE(FilesOf(db) == files) << "every file stays as it was";
            }
        }
    }
}

// A pending update that cannot be checked now (its open refused, its reads
// failing, no memory, a check that runs past its time on a loaded machine)
// stays pending and nothing is moved: one box says so, the program starts
// on the installed database, and a later start installs the update.
TEST_F(DatabaseInstallTest, AnUpdateThatCannotBeCheckedNowStaysPending)
{
    const int pageSize = QueryInt(db + "/zir.db", "PRAGMA page_size");
    const wxString before = home.Path() + "/before";
    CopyFolder(db, before);
    const struct {
        const char* name;
        const char* file;
        FailingFiles::Way way;
        int code;
        const char* reason;
    } cases[] = {
        {"open refused", "MarineZones.db", FailingFiles::Way::Open, SQLITE_CANTOPEN, "the file cannot be opened"},
        {"reads fail", "zir.db", FailingFiles::Way::Read, SQLITE_IOERR_READ, "the file cannot be read"},
        {"no memory", "zir.db", FailingFiles::Way::Open, SQLITE_NOMEM, "there was not enough memory to read it"},
        {"the check runs past its time", "zir.db", FailingFiles::Way::Stall, SQLITE_OK, "checking it took too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(wxString(c.file) + ", " + c.name);
        StartCase(before, db);
        const wxString installed = db + "/" + c.file;
        const wxString pending = MakePending(c.file, 300);
        const std::map<wxString, std::string> files = FilesOf(db);

        tw::test::SeenBoxes seen;
        bool started = false;
        {
            FailingFiles disk;
            disk.Fail(pending, c.way, c.code, pageSize, -1, static_cast<int>(CInit::kCheckMilliseconds) + 500);
            CRegistry settings;
            started = app.InitDB(settings);
        }
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());

        EXPECT_TRUE(started);
        const wxString what = std::string(c.file) == "zir.db" ? "product database (zir.db)"
                                                              : "marine-zones database (MarineZones.db)";
        const std::vector<wxString> boxes = seen.All();
        ASSERT_EQ(boxes.size(), 1u) << tw::test::SeenBoxes::Listed(boxes) << FailureLines();
        EXPECT_EQ(boxes[0], "Notice: The update of the " + what + " could not be installed now: it could not be "
                            "checked (" + c.reason + "). The installed database is unchanged and stays in use; the "
                            "update is kept and will be tried again at the next start.")
            << FailureLines();
        EXPECT_EQ(std::string(c.file) == "zir.db" ? app.productDbVersion : app.marineZonesDbVersion,
                  std::string(c.file) == "zir.db" ? 100 : 200);
        ResetApp();
        EXPECT_TRUE(FilesOf(db) == files) << "every file stays as it was";

        // The update is sound: a start that can read it installs it.
        tw::test::ResetUi();
        tw::test::SeenBoxes again;
        CRegistry settings;
        EXPECT_TRUE(app.InitDB(settings));
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        EXPECT_TRUE(again.All().empty()) << tw::test::SeenBoxes::Listed(again.All());
        EXPECT_EQ(Version(installed), 300);
        ResetApp();
    }
}

// Reads that fail inside a table say nothing of the file either: a
// catalogue whose products cannot be read ends the start without putting
// its previous version in its place; so does an installed marine-zones
// database whose chosen buoys cannot be read (its check at the opening
// cannot read them), and its update stays waiting (installing it would
// lose them). One box each.
TEST_F(DatabaseInstallTest, ReadsFailingInsideATableMoveNothing)
{
    const wxString before = home.Path() + "/before";
    for (const char* name : {"zir.db", "MarineZones.db"}) {
        ASSERT_TRUE(wxCopyFile(db + "/" + name, db + "/" + name + ".old"));
        Exec(db + "/" + name + ".old", "UPDATE Version SET Version=50");
    }
    Exec(db + "/MarineZones.db", "UPDATE Buoys SET selected = rowid % 4 = 0");
    CopyFolder(db, before);
    const struct {
        const char* file;
        const char* table;   // its reads fail
        bool update;         // an update of it waits
    } cases[] = {
        {"zir.db", "products", false},
        {"MarineZones.db", "Buoys", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        StartCase(before, db);
        const wxString path = db + "/" + c.file;
        // An update waits of the database whose selections are read.
        if (c.update)
            MakePending(c.file, 300);
        const long page = LeafPageOf(path, c.table);
        ASSERT_GT(page, 1);
        const int pageSize = QueryInt(path, "PRAGMA page_size");
        const std::map<wxString, std::string> files = FilesOf(db);

        tw::test::SeenBoxes seen;
        bool started = false;
        {
            FailingFiles disk;
            disk.Fail(path, FailingFiles::Way::Read, SQLITE_IOERR_READ, (page - 1) * pageSize, pageSize);
            CRegistry settings;
            started = app.InitDB(settings);
        }
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());

        EXPECT_FALSE(started);
        const std::vector<wxString> boxes = seen.All();
        ASSERT_EQ(boxes.size(), 1u) << tw::test::SeenBoxes::Listed(boxes) << FailureLines();
        EXPECT_TRUE(boxes[0].Contains("), program will terminate. It could not be read now (the file cannot be "
                                      "read); nothing was moved or changed."))
            << boxes[0];
        ResetApp();
        EXPECT_TRUE(FilesOf(db) == files) << "every file stays as it was";
    }
}

namespace {

// The keys as a list of SQL text literals: ('a','b').
wxString QuotedList(const std::vector<wxString>& keys)
{
    wxString list;
    for (const wxString& key : keys) {
        wxString quoted = key;
        quoted.Replace("'", "''");
        list << (list.empty() ? "(" : ",") << "'" << quoted << "'";
    }
    return list + ")";
}

// Files the rows of `keys` in `index` (the index of `table` on `column`)
// under another key, as damage on the disk would: a search by one of those
// keys through the index finds no row, while every page stays well formed
// (the quick check passes) and the table itself holds the right keys.
// `other`: a column of the table that is not `column`.
void MisfileInIndex(const wxString& path, const wxString& table, const wxString& column, const wxString& index,
                    const std::vector<wxString>& keys, const wxString& other = "selected")
{
    Exec(path, "UPDATE " + table + " SET " + column + " = " + column + " || '~' WHERE " + column + " IN " +
                   QuotedList(keys));
    // While the schema says the index is on another column, the keys change
    // in the table alone.
    Exec(path, "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = replace(sql, '(" + column + ")', '(" +
                   other + ")') WHERE name = '" + index + "'");
    Exec(path, "UPDATE " + table + " SET " + column + " = substr(" + column + ", 1, length(" + column +
                   ") - 1) WHERE " + column + " LIKE '%~'");
    Exec(path, "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = replace(sql, '(" + other + ")', '(" +
                   column + ")') WHERE name = '" + index + "'");
}

// Takes the rows of `keys` out of the table while its indexes keep listing
// them, as damage on the disk would: the table's pages are swapped for
// those of a copy without the rows. Every page stays well formed (the quick
// check passes); a search through an index for one of those keys meets a
// row that is not there.
void DropRowsBehindIndexes(const wxString& path, const wxString& table, const wxString& column,
                           const std::vector<wxString>& keys)
{
    wxString create = QueryTexts(path, "SELECT sql FROM sqlite_master WHERE name = '" + table + "'").at(0);
    create.Replace(table, "shadow", false);
    wxString columns;
    for (const wxString& name : QueryTexts(path, "SELECT name FROM pragma_table_info('" + table + "') WHERE pk = 0"))
        columns << (columns.empty() ? "" : ", ") << name;
    Exec(path, create + "; INSERT INTO shadow (rowid, " + columns + ") SELECT rowid, " + columns + " FROM " + table +
                   " WHERE " + column + " NOT IN " + QuotedList(keys));
    const int tableRoot = QueryInt(path, "SELECT rootpage FROM sqlite_master WHERE name = '" + table + "'");
    const int shadowRoot = QueryInt(path, "SELECT rootpage FROM sqlite_master WHERE name = 'shadow'");
    Exec(path, wxString::Format("PRAGMA writable_schema=ON; UPDATE sqlite_master SET rootpage = CASE name WHEN '%s' "
                                "THEN %d ELSE %d END WHERE name IN ('%s', 'shadow')",
                                table, shadowRoot, tableRoot, table));
    Exec(path, "DROP TABLE shadow");
}

} // namespace

// A marine-zones update whose index on StationID (or zcode) does not match
// its table for some of the user's buoys (or zones) passes the quick check,
// but the selections would not all land in it: the update is damaged,
// whether the carry-over would miss rows without an error (rows filed under
// another key) or fail on them (rows the table no longer holds), and its
// check before the installation finds it so. The installed database stays
// as it was and in use with every selection, the download is moved to
// MarineZones.db.bad so that it is not tried again, and one box says so;
// the next start says nothing more.
TEST_F(InstallStepsTest, AZonesUpdateWithADamagedIndexIsNotInstalled)
{
    const struct {
        const char* table;
        const char* column;
        const char* index;
        bool dropRows;   // else the rows are filed under another key
    } cases[] = {
        {"Buoys", "StationID", "buoys_station", false},
        {"MZones", "zcode", "mzones_zcode", false},
        {"Buoys", "StationID", "buoys_station", true},
        {"MZones", "zcode", "mzones_zcode", true},
    };
    const wxString before = home.Path() + "/before";
    CopyFolder(db, before);
    for (const auto& c : cases) {
        SCOPED_TRACE(wxString(c.index) + (c.dropRows ? ": rows the table no longer holds" : ": rows misfiled"));
        StartCase(before, db);
        const std::vector<wxString>& chosen = std::string(c.table) == "Buoys" ? buoys : zones;
        ASSERT_GE(chosen.size(), 6u);
        const std::vector<wxString> damaged(chosen.begin(), chosen.begin() + 6);
        if (c.dropRows)
            DropRowsBehindIndexes(pending, c.table, c.column, damaged);
        else
            MisfileInIndex(pending, c.table, c.column, c.index, damaged);
        // The damage: the check passes, the full integrity check tells, and
        // a search through the index does not find what the table holds.
        ASSERT_EQ(QueryTexts(pending, "PRAGMA quick_check"), std::vector<wxString>{"ok"});
        ASSERT_NE(QueryTexts(pending, "PRAGMA integrity_check"), std::vector<wxString>{"ok"});
        const wxString search = wxString(" WHERE ") + c.column + " IN " + QuotedList(damaged);
        ASSERT_EQ(QueryInt(pending, wxString("SELECT count(*) FROM ") + c.table + " NOT INDEXED" + search),
                  c.dropRows ? 0 : 6);
        if (c.dropRows)
            ASSERT_THROW(QueryInt(pending, wxString("SELECT count(*) FROM ") + c.table + " INDEXED BY " + c.index +
                                               search + " AND selected >= 0"),
                         wxSQLite3Exception);
        else
            ASSERT_EQ(
                QueryInt(pending, wxString("SELECT count(*) FROM ") + c.table + " INDEXED BY " + c.index + search), 0);
        const std::string zonesBefore = tw::test::ReadFile(installed);
        const std::string download = tw::test::ReadFile(pending);

        tw::test::SeenBoxes seen;
        CRegistry settings;
        EXPECT_TRUE(app.InitDB(settings));
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        const std::vector<wxString> boxes = seen.All();
        EXPECT_EQ(boxes.size(), 1u) << tw::test::SeenBoxes::Listed(boxes);
        EXPECT_EQ(boxes.empty() ? wxString() : boxes[0],
                  "Notice: The downloaded database update " + pending + " cannot be installed (the database is "
                  "damaged: its integrity check failed); it was moved to " + pending + ".bad and the installed "
                  "database stays in use.");
        // What the check found is logged: the index that misses rows, or
        // holds rows the table does not.
        EXPECT_TRUE(tw::test::LogContains(wxString(c.dropRows ? "wrong # of entries in index " : "missing from index ") +
                                          c.index))
            << FailureLines();
        EXPECT_EQ(app.marineZonesDbVersion, 200);
        EXPECT_EQ(app.productDbVersion, 101);
        ResetApp();
        EXPECT_TRUE(tw::test::ReadFile(installed) == zonesBefore) << "the installed database untouched";
        EXPECT_EQ(Selected("Buoys", "StationID"), buoys);
        EXPECT_EQ(Selected("MZones", "zcode"), zones);
        EXPECT_FALSE(wxFileExists(pending));
        EXPECT_TRUE(tw::test::ReadFile(pending + ".bad") == download);
        for (const char* suffix : {".part", ".part-journal", ".bad", ".old.part"})
            EXPECT_FALSE(wxFileExists(installed + suffix)) << suffix;

        // Told once: the next start neither tries the download again nor says more.
        tw::test::ResetUi();
        tw::test::SeenBoxes again;
        EXPECT_TRUE(app.InitDB(settings));
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        EXPECT_TRUE(again.All().empty()) << tw::test::SeenBoxes::Listed(again.All());
        EXPECT_EQ(app.marineZonesDbVersion, 200);
    }
}

// An update whose index does not hold what its table holds (rows filed
// under another key, rows the table no longer has) passes the quick check,
// and in a table the selections do not go into no later step of the
// installation looks: the full check of the update before it replaces the
// installed file finds it damaged. It is moved aside with one box, the
// installed database stays as it was and in use, and the other update is
// installed.
TEST_F(InstallStepsTest, AnUpdateWithADamagedIndexIsNotInstalled)
{
    const struct {
        const char* file;
        const char* table;
        const char* column;
        const char* index;
        const char* other;   // a column of the table, for a misfiling; none: rows dropped
    } cases[] = {
        {"zir.db", "products", "FileID", "products_fileid", "Title"},
        {"zir.db", "products", "FileID", "products_fileid", nullptr},
        {"MarineZones.db", "MZonesPos", "zcode", "mzonespos_zcode", nullptr},
    };
    const wxString before = home.Path() + "/before";
    CopyFolder(db, before);
    for (const auto& c : cases) {
        SCOPED_TRACE(wxString(c.file) + ", " + c.index + (c.other ? ": rows misfiled" : ": rows the table lost"));
        StartCase(before, db);
        const wxString update = updates + "/" + c.file;
        const std::vector<wxString> keys = QueryTexts(
            update, wxString("SELECT DISTINCT ") + c.column + " FROM " + c.table + " ORDER BY rowid DESC LIMIT 6");
        ASSERT_EQ(keys.size(), 6u);
        if (c.other)
            MisfileInIndex(update, c.table, c.column, c.index, keys, c.other);
        else
            DropRowsBehindIndexes(update, c.table, c.column, keys);
        ASSERT_EQ(QueryTexts(update, "PRAGMA quick_check"), std::vector<wxString>{"ok"});
        ASSERT_NE(QueryTexts(update, "PRAGMA integrity_check"), std::vector<wxString>{"ok"});
        const std::string download = tw::test::ReadFile(update);
        const std::string installedBefore = tw::test::ReadFile(db + "/" + c.file);

        tw::test::SeenBoxes seen;
        CRegistry settings;
        EXPECT_TRUE(app.InitDB(settings));
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        const std::vector<wxString> boxes = seen.All();
        EXPECT_EQ(boxes.size(), 1u) << tw::test::SeenBoxes::Listed(boxes) << FailureLines();
        EXPECT_EQ(boxes.empty() ? wxString() : boxes[0],
                  "Notice: The downloaded database update " + update + " cannot be installed (the database is "
                  "damaged: its integrity check failed); it was moved to " + update + ".bad and the installed "
                  "database stays in use.");
        EXPECT_TRUE(tw::test::LogContains(c.index)) << FailureLines();
        const bool catalogue = std::string(c.file) == "zir.db";
        EXPECT_EQ(app.productDbVersion, catalogue ? 100 : 101);
        EXPECT_EQ(app.marineZonesDbVersion, catalogue ? 201 : 200);
        ResetApp();
        EXPECT_TRUE(tw::test::ReadFile(db + "/" + c.file) == installedBefore) << "the installed database untouched";
        EXPECT_FALSE(wxFileExists(update));
        EXPECT_TRUE(tw::test::ReadFile(update + ".bad") == download);
        EXPECT_FALSE(wxFileExists(update + ".bad.notice"));
        EXPECT_EQ(Selected("Buoys", "StationID"), buoys);
        EXPECT_EQ(Selected("MZones", "zcode"), zones);
    }
}

// The copy of an update that cannot be found on the disk once it was
// written (its identity cannot be read): the record of the step could not
// tell the next start whether the step was done, so nothing is moved. The
// previous version stays as it was, the update waits for the next start,
// and one box says so.
TEST_F(InstallStepsTest, ACopyWhoseIdentityIsNotKnownMovesNothing)
{
    for (const char* name : {"zir.db", "MarineZones.db"}) {
        SCOPED_TRACE(name);
        tw::test::ClearLog();
        tw::test::ResetUi();
        const wxString target = db + "/" + name;
        ASSERT_TRUE(wxCopyFile(target, target + ".old"));
        Exec(target + ".old", "UPDATE Version SET Version=50");
        const std::string installedBefore = tw::test::ReadFile(target);
        const std::string pendingBefore = tw::test::ReadFile(updates + "/" + name);
        tw::test::SeenBoxes seen;
        CInit::SetInstallStepHook([&](const wxString& step) {
            if (step == wxString(name) + ": written")
                wxRemoveFile(target + ".part");
        });
        EXPECT_FALSE(CInit::InstallDatabaseUpdates(false));
        CInit::SetInstallStepHook({});
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());

        const std::vector<wxString> boxes = seen.All();
        ASSERT_EQ(boxes.size(), 1u) << tw::test::SeenBoxes::Listed(boxes);
        EXPECT_EQ(boxes[0], wxString("Notice: The update of the ") +
                                (std::string(name) == "zir.db" ? "product database (zir.db)"
                                                               : "marine-zones database (MarineZones.db)") +
                                " could not be installed: the files of the update could not be looked up on the "
                                "disk. The installed database is unchanged and stays in use; the update is kept and "
                                "will be installed at the next start.");
        EXPECT_TRUE(tw::test::ReadFile(target) == installedBefore);
        EXPECT_EQ(Version(target + ".old"), 50) << "the previous version stays";
        EXPECT_TRUE(tw::test::ReadFile(updates + "/" + name) == pendingBefore);
        for (const char* suffix : {".part", ".notice", ".old.part"})
            EXPECT_FALSE(wxFileExists(target + suffix)) << suffix;
    }
}

// A marine-zones update whose copy cannot be read where only the full
// integrity check of the carry-over reads it (a page of an index no other
// step uses) is not damaged: the check reports the page it could not get as
// a row, and that says nothing of the file. The update stays for the next
// start, told once as not installed now; nothing is moved aside.
TEST_F(InstallStepsTest, APageTheCarryOverCannotReadNowIsNoDamage)
{
    const struct {
        const char* what;
        int code;
        const char* reason;
    } cases[] = {
        {"reads fail", SQLITE_IOERR_READ, "the file cannot be read"},
        {"no memory", SQLITE_NOMEM, "there was not enough memory to read it"},
    };
    const long page = LeafPageOf(pending, "mzones_region");
    ASSERT_GT(page, 1);
    const int pageSize = QueryInt(pending, "PRAGMA page_size");
    const wxString before = home.Path() + "/before";
    CopyFolder(db, before);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartCase(before, db);
        const std::string zonesBefore = tw::test::ReadFile(installed);
        const std::string download = tw::test::ReadFile(pending);

        tw::test::SeenBoxes seen;
        {
            FailingFiles disk;
            CInit::SetInstallStepHook([&](const wxString& step) {
                if (step == "MarineZones.db: copied")
                    disk.Fail(installed + ".part", FailingFiles::Way::Read, c.code, (page - 1) * pageSize, pageSize);
            });
            CRegistry settings;
            EXPECT_TRUE(app.InitDB(settings));
            CInit::SetInstallStepHook({});
        }
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        const std::vector<wxString> boxes = seen.All();
        ASSERT_EQ(boxes.size(), 1u) << tw::test::SeenBoxes::Listed(boxes) << FailureLines();
        EXPECT_EQ(boxes[0], wxString("Notice: The update of the marine-zones database (MarineZones.db) could not be "
                                     "installed now: the zones and buoys you chose could not be put into it (") +
                                c.reason +
                                "). The installed database is unchanged and stays in use; the update is kept and "
                                "will be tried again at the next start.");
        EXPECT_TRUE(tw::test::LogContains("unable to get the page"));
        EXPECT_EQ(app.marineZonesDbVersion, 200);
        ResetApp();
        EXPECT_TRUE(tw::test::ReadFile(installed) == zonesBefore) << "the installed database untouched";
        EXPECT_TRUE(tw::test::ReadFile(pending) == download) << "the update stays as it came";
        EXPECT_FALSE(wxFileExists(pending + ".bad"));
        for (const char* suffix : {".part", ".part-journal", ".bad", ".notice"})
            EXPECT_FALSE(wxFileExists(installed + suffix)) << suffix;
    }
}

// A damaged installed marine-zones database (the first leaf page of its
// buoys zeroed) with a sound update waiting, and an installation killed
// after any of its steps: the start that follows tells that the update took
// its place with the choices that could still be read (unless the killed
// one got that far), once in all, and leaves no record of it behind; a
// third start says nothing. The previous version, the last copy of the
// user's choices, stays as it was: the update is installed once.
TEST_F(InstallStepsTest, TheBoxOfADamagedZonesFileReplacedByItsUpdateSurvivesAKill)
{
    ASSERT_TRUE(wxCopyFile(installed, installed + ".old"));
    Exec(installed + ".old", "UPDATE Version SET Version=150");
    const std::vector<wxString> rowids = QueryTexts(installed, "SELECT rowid FROM Buoys");
    ZeroPage(installed, LeafPageOf(installed, "Buoys"));
    const std::vector<wxString> readable = ChosenRowByRow(installed, "Buoys", "StationID", rowids);
    ASSERT_GT(readable.size(), 1u);
    ASSERT_LT(readable.size(), buoys.size()) << "the damaged page held chosen rows";
    const wxString before = home.Path() + "/before";
    CopyFolder(db, before);
    const wxString told = "Notice: The marine-zones database (" + installed + ") cannot be used: the database is "
                          "damaged. It was kept as " + installed + ".bad, and its update was installed in its place. "
                          "The zones chosen in it are still chosen; some of the buoys in it could not be read, but "
                          "the " + wxString::Format("%zu", readable.size()) + " buoys chosen among the others are "
                          "still chosen.";

    std::vector<wxString> steps;
    CInit::SetInstallStepHook([&](const wxString& step) { steps.push_back(step); });
    EXPECT_TRUE(CInit::InstallDatabaseUpdates(false));
    CInit::SetInstallStepHook({});
    for (const char* step : {"MarineZones.db: copied", "MarineZones.db: carried", "MarineZones.db: written",
                             "MarineZones.db: kept", "MarineZones.db: placed", "MarineZones.db: removed"})
        EXPECT_NE(std::find(steps.begin(), steps.end(), step), steps.end()) << step;

    for (const wxString& stop : steps) {
        SCOPED_TRACE(stop);
        StartCase(before, db);
        tw::test::SeenBoxes seen;
        ASSERT_TRUE(KilledAt(stop, [] { CInit::InstallDatabaseUpdates(false); }));

        // The next start.
        ASSERT_TRUE(CInit::InitializeAppFolders());
        CRegistry settings;
        ASSERT_TRUE(app.InitDB(settings));
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        EXPECT_EQ(app.marineZonesDbVersion, 201);
        EXPECT_EQ(app.productDbVersion, 101);
        ResetApp();
        // And a third one.
        ASSERT_TRUE(CInit::InitializeAppFolders());
        ASSERT_TRUE(app.InitDB(settings));
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        ResetApp();

        EXPECT_EQ(tw::test::SeenBoxes::Listed(seen.All()), tw::test::SeenBoxes::Listed({told}));
        wxArrayString files;
        wxDir::GetAllFiles(db, &files, wxEmptyString, wxDIR_FILES);
        for (const wxString& file : files)
            EXPECT_TRUE(file.EndsWith("/zir.db") || file.EndsWith("/zir_user.db") || file.EndsWith(".db.old") ||
                        file.EndsWith("/MarineZones.db") || file.EndsWith("/MarineZones.db.bad"))
                << "left: " << file;
        EXPECT_FALSE(wxFileExists(pending));
        EXPECT_EQ(Version(installed), 201);
        EXPECT_EQ(Selected("Buoys", "StationID"), readable);
        EXPECT_EQ(Selected("MZones", "zcode"), zones);
        EXPECT_EQ(Version(installed + ".old"), 150);
        EXPECT_EQ(Selected("Buoys", "StationID", installed + ".old"), buoys);
        EXPECT_EQ(Selected("MZones", "zcode", installed + ".old"), zones);
    }
}

namespace {

// A start of the program as far as the databases: the folders and seeds,
// then the installation of updates and the opening of the databases.
void StartTheDatabases()
{
    if (CInit::InitializeAppFolders()) {
        CRegistry settings;
        wxGetApp().InitDB(settings);
    }
}

// The steps a start goes through from the database folder as `before`
// holds it.
std::vector<wxString> StepsOfAStart(const wxString& before, const wxString& db)
{
    CopyFolder(before, db);
    std::vector<wxString> steps;
    CInit::SetInstallStepHook([&](const wxString& step) { steps.push_back(step); });
    StartTheDatabases();
    CInit::SetInstallStepHook({});
    ResetApp();
    return steps;
}

// For every step of `steps`: the database folder as `before` holds it, a
// start killed at that step, `between` (when given), two more starts, then
// `check` with every box of the three starts.
void KillEachStepAndStartTwice(const wxString& before, const wxString& db, const std::vector<wxString>& steps,
                               const std::function<void(const wxString& stop)>& between,
                               const std::function<void(const wxString& stop, const std::vector<wxString>&)>& check)
{
    for (const wxString& stop : steps) {
        SCOPED_TRACE(stop);
        StartCase(before, db);
        tw::test::SeenBoxes seen;
        ASSERT_TRUE(KilledAt(stop, StartTheDatabases));
        if (between)
            between(stop);
        for (int start = 0; start < 2; ++start) {
            StartTheDatabases();
            EXPECT_TRUE(tw::test::RunLoopUntilIdle());
            ResetApp();
        }
        check(stop, seen.All());
    }
}

} // namespace

// A marine-zones update waiting over an installed database that is not a
// database (its first page zeroed), whose previous version holds the
// user's choices; a start killed at any step of its installation, and the
// update then removed or emptied before the next start: no box says that
// the update was installed unless it was. Killed before the update took
// the installed name, the damaged file gives way to the previous version
// (one box says so); killed after, the box of the installation is told.
// Either way once, and the user's choices stay in the file of version 150.
TEST_F(InstallStepsTest, AStartKilledDuringAnInstallationThatLostItsUpdateTellsOnlyWhatHappened)
{
    ASSERT_TRUE(wxRemoveFile(updates + "/zir.db"));
    ASSERT_TRUE(wxCopyFile(installed, installed + ".old"));
    Exec(installed + ".old", "UPDATE Version SET Version=150");
    ZeroPage(installed, 1);
    const std::string damaged = tw::test::ReadFile(installed);
    const wxString before = home.Path() + "/before";
    CopyFolder(db, before);

    const std::vector<wxString> steps = StepsOfAStart(before, db);
    for (const char* step : {"MarineZones.db: copied", "MarineZones.db: written", "MarineZones.db: recorded",
                             "MarineZones.db: kept", "MarineZones.db: placed", "MarineZones.db: removed"})
        EXPECT_NE(std::find(steps.begin(), steps.end(), step), steps.end()) << step;
    const wxString installedTold = "Notice: The marine-zones database (" + installed + ") could not be read (";
    const wxString putBackTold = "Notice: The marine-zones database (" + installed + ") cannot be used: ";

    for (const bool removed : {true, false}) {
        SCOPED_TRACE(removed ? "the update removed after the kill" : "the update emptied after the kill");
        bool placed = false;
        bool left = false;   // an empty update is left where it is
        KillEachStepAndStartTwice(
            before, db, steps,
            [&](const wxString& stop) {
                placed = placed || stop == "MarineZones.db: placed";
                left = !removed && wxFileExists(pending);
                if (left) {
                    tw::test::WriteFile(pending, "");
                } else if (wxFileExists(pending)) {
                    ASSERT_TRUE(wxRemoveFile(pending));
                }
            },
            [&](const wxString&, const std::vector<wxString>& boxes) {
                ASSERT_EQ(boxes.size(), 1u) << tw::test::SeenBoxes::Listed(boxes);
                if (placed) {
                    EXPECT_TRUE(boxes[0].StartsWith(installedTold)) << boxes[0];
                    EXPECT_TRUE(boxes[0].Contains("The update was installed")) << boxes[0];
                    EXPECT_EQ(Version(installed), 201);
                    EXPECT_EQ(Version(installed + ".old"), 150);
                } else {
                    EXPECT_TRUE(boxes[0].StartsWith(putBackTold)) << boxes[0];
                    EXPECT_TRUE(boxes[0].EndsWith("was put back and is used instead.")) << boxes[0];
                    EXPECT_EQ(Version(installed), 150);
                    EXPECT_FALSE(wxFileExists(installed + ".old"));
                }
                const wxString choices = placed ? installed + ".old" : installed;
                EXPECT_EQ(Selected("Buoys", "StationID", choices), buoys);
                EXPECT_EQ(Selected("MZones", "zcode", choices), zones);
                EXPECT_TRUE(tw::test::ReadFile(installed + ".bad") == damaged);
                EXPECT_FALSE(wxFileExists(installed + ".notice"));
                EXPECT_EQ(wxFileExists(pending), left);
            });
    }
}

namespace {

// The buoys or zones of `keys` as the box names them: "<key> (<name>)".
std::vector<wxString> Named(const wxString& path, const wxString& table, const wxString& key, const wxString& name,
                            const std::vector<wxString>& keys)
{
    std::vector<wxString> named;
    for (const wxString& k : keys)
        named.push_back(k + " (" +
                        QueryTexts(path, "SELECT " + name + " FROM " + table + " WHERE " + key + " = '" + k + "'")
                            .at(0) +
                        ")");
    return named;
}

wxString Joined(const std::vector<wxString>& items, size_t upTo)
{
    wxString text;
    for (size_t i = 0; i < items.size() && i < upTo; ++i)
        text << (i ? ", " : "") << items[i];
    return text;
}

} // namespace

// A marine-zones update that no longer holds some of the buoys and zones
// the user chose: one box names them as the user knows them (up to ten of
// each, the rest counted and listed in the log), the other choices are
// carried over, and a later start says nothing more.
TEST_F(InstallStepsTest, AZonesUpdateThatNoLongerOffersAChoiceNamesIt)
{
    ASSERT_GE(buoys.size(), 3u);
    ASSERT_GE(zones.size(), 12u) << "the seed has enough zones for the list to be cut";
    const wxString before = home.Path() + "/before";
    CopyFolder(db, before);
    const wxString lead = "Notice: The update of the marine-zones database (MarineZones.db) was installed. ";
    const struct {
        const char* name;
        size_t buoysGone;
        size_t zonesGone;
        const char* says;   // after the lead
    } cases[] = {
        {"one buoy", 1, 0, "It no longer offers this buoy you chose, so it is no longer chosen:\nBuoy: "},
        {"two buoys and a zone", 2, 1,
         "It no longer offers these buoys and this zone you chose, so they are no longer chosen:\nBuoys: "},
        {"one buoy and one zone", 1, 1,
         "It no longer offers this buoy and this zone you chose, so they are no longer chosen:\nBuoy: "},
        {"two buoys and two zones", 2, 2,
         "It no longer offers these buoys and zones you chose, so they are no longer chosen:\nBuoys: "},
        {"twelve zones", 0, 12, "It no longer offers these zones you chose, so they are no longer chosen:\nZones: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartCase(before, db);
        const std::vector<wxString> buoysGone(buoys.begin(), buoys.begin() + c.buoysGone);
        const std::vector<wxString> zonesGone(zones.begin(), zones.begin() + c.zonesGone);
        const std::vector<wxString> buoysNamed = Named(installed, "Buoys", "StationID", "BuoyName", buoysGone);
        const std::vector<wxString> zonesNamed = Named(installed, "MZones", "zcode", "description", zonesGone);
        for (const wxString& b : buoysGone)
            Exec(pending, "DELETE FROM Buoys WHERE StationID = '" + b + "'");
        for (const wxString& z : zonesGone)
            Exec(pending, "DELETE FROM MZones WHERE zcode = '" + z + "'");

        tw::test::SeenBoxes seen;
        StartTheDatabases();
        EXPECT_EQ(app.marineZonesDbVersion, 201);
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        ResetApp();
        StartTheDatabases();
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        ResetApp();

        wxString expected = lead + c.says;
        if (c.buoysGone)
            expected << Joined(buoysNamed, 10);
        if (c.buoysGone && c.zonesGone)
            expected << (c.zonesGone == 1 ? "\nZone: " : "\nZones: ");
        if (c.zonesGone)
            expected << Joined(zonesNamed, 10);
        if (c.zonesGone > 10)
            expected << ", and 2 more\nThe whole list is in the log file.";
        const std::vector<wxString> boxes = seen.All();
        ASSERT_EQ(boxes.size(), 1u) << tw::test::SeenBoxes::Listed(boxes);
        EXPECT_EQ(boxes[0].utf8_string(), expected.utf8_string());
        if (c.zonesGone > 10) {
            EXPECT_TRUE(tw::test::LogContains(Joined(zonesNamed, 12)));
        }
        std::vector<wxString> buoysLeft(buoys.begin() + c.buoysGone, buoys.end());
        std::vector<wxString> zonesLeft(zones.begin() + c.zonesGone, zones.end());
        EXPECT_EQ(Selected("Buoys", "StationID"), buoysLeft);
        EXPECT_EQ(Selected("MZones", "zcode"), zonesLeft);
        EXPECT_EQ(Selected("Buoys", "StationID", installed + ".old"), buoys);
        EXPECT_FALSE(wxFileExists(installed + ".notice"));
    }
}

// The same update, and a start killed at any step: the box naming the
// choices the update no longer offers is shown once in all, by whichever
// start installed the update or the next one, and the other choices are
// carried over.
TEST_F(InstallStepsTest, TheBoxOfChoicesNoLongerOfferedSurvivesAKill)
{
    ASSERT_TRUE(wxRemoveFile(updates + "/zir.db"));
    const std::vector<wxString> buoysGone(buoys.begin(), buoys.begin() + 2);
    const std::vector<wxString> zonesGone(zones.begin(), zones.begin() + 1);
    const std::vector<wxString> buoysNamed = Named(installed, "Buoys", "StationID", "BuoyName", buoysGone);
    const std::vector<wxString> zonesNamed = Named(installed, "MZones", "zcode", "description", zonesGone);
    for (const wxString& b : buoysGone)
        Exec(pending, "DELETE FROM Buoys WHERE StationID = '" + b + "'");
    for (const wxString& z : zonesGone)
        Exec(pending, "DELETE FROM MZones WHERE zcode = '" + z + "'");
    const wxString before = home.Path() + "/before";
    CopyFolder(db, before);
    const wxString told =
        "Notice: The update of the marine-zones database (MarineZones.db) was installed. It no longer offers these "
        "buoys and this zone you chose, so they are no longer chosen:\nBuoys: " +
        Joined(buoysNamed, 10) + "\nZone: " + Joined(zonesNamed, 10);

    const std::vector<wxString> steps = StepsOfAStart(before, db);
    for (const char* step : {"MarineZones.db: copied", "MarineZones.db: carrying", "MarineZones.db: recorded",
                             "MarineZones.db: placed", "MarineZones.db: removed"})
        EXPECT_NE(std::find(steps.begin(), steps.end(), step), steps.end()) << step;
    KillEachStepAndStartTwice(before, db, steps, {}, [&](const wxString&, const std::vector<wxString>& boxes) {
        ASSERT_EQ(boxes.size(), 1u) << tw::test::SeenBoxes::Listed(boxes);
        EXPECT_EQ(boxes[0].utf8_string(), told.utf8_string());
        EXPECT_EQ(Version(installed), 201);
        EXPECT_EQ(Version(installed + ".old"), 200);
        EXPECT_EQ(Selected("Buoys", "StationID"), std::vector<wxString>(buoys.begin() + 2, buoys.end()));
        EXPECT_EQ(Selected("MZones", "zcode"), std::vector<wxString>(zones.begin() + 1, zones.end()));
        EXPECT_FALSE(wxFileExists(pending));
        EXPECT_FALSE(wxFileExists(installed + ".notice"));
    });
}

// A damaged update waiting (not a database), a sound update of the other
// database beside it, and a start killed at any of its steps, also between
// moving the damaged update to Updates/<name>.bad and showing its box: the
// box is shown once in all, by that start or the next, and no record of it
// is left; the sound update is installed with the user's choices.
TEST_F(InstallStepsTest, TheBoxOfADamagedUpdateMovedAsideSurvivesAKill)
{
    for (const char* name : {"zir.db", "MarineZones.db"}) {
        SCOPED_TRACE(name);
        ResetApp();
        tw::test::ClearLog();
        tw::test::ResetUi();
        const wxString fresh = home.Path() + "/fresh";
        if (!wxDirExists(fresh))
            CopyFolder(db, fresh);
        CopyFolder(fresh, db);
        const wxString damaged = updates + "/" + name;
        const std::string garbage(8192, 'q');
        tw::test::WriteFile(damaged, garbage);
        const wxString before = home.Path() + "/before-" + name;
        CopyFolder(db, before);
        const wxString told = "Notice: The downloaded database update " + damaged + " cannot be installed (it is "
                              "not a database file); it was moved to " + damaged + ".bad and the installed database "
                              "stays in use.";
        const bool catalogue = std::string(name) == "zir.db";

        const std::vector<wxString> steps = StepsOfAStart(before, db);
        EXPECT_NE(std::find(steps.begin(), steps.end(), wxString(name) + ": update moved aside"), steps.end());
        KillEachStepAndStartTwice(before, db, steps, {}, [&](const wxString&, const std::vector<wxString>& boxes) {
            ASSERT_EQ(boxes.size(), 1u) << tw::test::SeenBoxes::Listed(boxes);
            EXPECT_EQ(boxes[0], told);
            EXPECT_FALSE(wxFileExists(damaged));
            EXPECT_TRUE(tw::test::ReadFile(damaged + ".bad") == garbage);
            EXPECT_FALSE(wxFileExists(damaged + ".bad.notice"));
            EXPECT_EQ(Version(db + "/zir.db"), catalogue ? 100 : 101);
            EXPECT_EQ(Version(installed), catalogue ? 201 : 200);
            EXPECT_EQ(Selected("Buoys", "StationID"), buoys);
            EXPECT_EQ(Selected("MZones", "zcode"), zones);
        });
    }
}

// A record of a box that does not say which file the step put in place (an
// older version of the program wrote the box alone, before the step) is
// not told: nothing shows that what it says happened. It is removed, and
// nothing else changes.
TEST_F(DatabaseInstallTest, ABoxRecordedWithoutItsStepIsNotTold)
{
    const wxString installed = db + "/MarineZones.db";
    const std::string before = tw::test::ReadFile(installed);
    tw::test::WriteFile(installed + ".notice",
                        "The marine-zones database (" + installed.utf8_string() +
                            ") could not be read (it is not a database file), so the zones and buoys chosen in it "
                            "could not be carried over into its update. The update was installed; the file that could "
                            "not be read was kept as " + installed.utf8_string() + ".bad.");
    tw::test::SeenBoxes seen;
    StartTheDatabases();
    EXPECT_TRUE(tw::test::RunLoopUntilIdle());
    EXPECT_TRUE(seen.All().empty()) << tw::test::SeenBoxes::Listed(seen.All());
    EXPECT_EQ(app.marineZonesDbVersion, 200);
    ResetApp();
    EXPECT_FALSE(wxFileExists(installed + ".notice"));
    EXPECT_TRUE(tw::test::ReadFile(installed) == before);
}

// An installation stopped once the update took the installed name, and a
// start that cannot open the record of that step (no file handle left): the
// record is not taken for one that is not whole. It stays, nothing is
// installed at that start, and the start after it finishes the step
// without installing the update a second time over the previous version.
TEST_F(DatabaseInstallTest, ARecordThatCannotBeReadNowIsKept)
{
    const wxString installed = db + "/zir.db";
    const wxString pending = MakePending("zir.db", 300);
    CInit::SetInstallStepHook([](const wxString& step) {
        if (step == "zir.db: placed")
            throw Stopped();
    });
    EXPECT_THROW(CInit::InstallDatabaseUpdates(false), Stopped);
    CInit::SetInstallStepHook({});
    ASSERT_TRUE(wxFileExists(installed + ".notice"));
    ASSERT_TRUE(wxFileExists(pending));
    ASSERT_EQ(Version(installed), 300);
    ASSERT_EQ(Version(installed + ".old"), 100);
    const std::string record = tw::test::ReadFile(installed + ".notice");

    {
        // The next file opened is refused with EMFILE.
        const int probe = open("/dev/null", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(probe, 0);
        close(probe);
        rlimit saved {};
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
        rlimit limited = saved;
        limited.rlim_cur = static_cast<rlim_t>(probe);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limited), 0);
        CInit::InstallDatabaseUpdates(false);
        setrlimit(RLIMIT_NOFILE, &saved);
    }
    EXPECT_TRUE(tw::test::ReadFile(installed + ".notice") == record) << "the record stays";
    EXPECT_TRUE(wxFileExists(pending));
    EXPECT_EQ(Version(installed), 300);
    EXPECT_EQ(Version(installed + ".old"), 100);

    CInit::InstallDatabaseUpdates(false);
    EXPECT_EQ(Version(installed), 300);
    EXPECT_EQ(Version(installed + ".old"), 100) << "the update is not installed again";
    EXPECT_FALSE(wxFileExists(pending));
    EXPECT_FALSE(wxFileExists(installed + ".notice"));
}

// A damaged database (not a database at all) whose previous version is
// sound, and a start killed after it put the damaged file aside or after
// it put the previous version back, before its box: the next start shows
// that box, once in all, with the previous version in place.
TEST_F(DatabaseInstallTest, ThePutBackOfAPreviousVersionIsToldAfterAKill)
{
    for (const char* name : {"MarineZones.db", "zir.db"}) {
        SCOPED_TRACE(name);
        const wxString installed = db + "/" + name;
        const int previousVersion = std::string(name) == "zir.db" ? 100 : 200;
        const wxString before = home.Path() + "/before-" + name;
        ResetApp();
        ASSERT_TRUE(CInit::InitializeAppFolders());
        ASSERT_TRUE(wxCopyFile(installed, installed + ".old"));
        const std::string damaged(8192, 'q');
        tw::test::WriteFile(installed, damaged);
        CopyFolder(db, before);
        const wxString told = wxString("Notice: The ") +
                              (std::string(name) == "zir.db" ? "product database" : "marine-zones database") + " (" +
                              installed + ") cannot be used: it is not a database file. It was kept as " + installed +
                              ".bad, and its previous version, kept at its last update (" + installed +
                              ".old), was put back and is used instead.";

        const std::vector<wxString> steps = StepsOfAStart(before, db);
        EXPECT_EQ(steps, (std::vector<wxString>{wxString(name) + ": put aside", wxString(name) + ": put back"}));
        KillEachStepAndStartTwice(before, db, steps, {}, [&](const wxString&, const std::vector<wxString>& boxes) {
            ASSERT_EQ(boxes.size(), 1u) << tw::test::SeenBoxes::Listed(boxes);
            EXPECT_EQ(boxes[0].utf8_string(), told.utf8_string());
            EXPECT_EQ(Version(installed), previousVersion);
            EXPECT_TRUE(tw::test::ReadFile(installed + ".bad") == damaged);
            EXPECT_FALSE(wxFileExists(installed + ".old"));
            EXPECT_FALSE(wxFileExists(installed + ".notice"));
        });
        ResetApp();
        CopyFolder(before, db);
        ASSERT_TRUE(wxRenameFile(installed + ".old", installed, true));
    }
}

// A database that is a link to a damaged file, with a sound previous
// version: the link is moved aside as a file would be (never followed, and
// nothing is written through it), so the box that says where the damaged
// file was kept is true, and the previous version takes its place. The
// next start shows no box.
TEST_F(DatabaseInstallTest, ALinkedDamagedDatabaseIsKeptAsideWhereTheBoxSays)
{
    for (const char* name : {"MarineZones.db", "zir.db"}) {
        SCOPED_TRACE(name);
        ResetApp();
        tw::test::ClearLog();
        tw::test::ResetUi();
        const wxString installed = db + "/" + name;
        const int previousVersion = std::string(name) == "zir.db" ? 100 : 200;
        ASSERT_TRUE(wxCopyFile(installed, installed + ".old"));
        const wxString outside = home.Path() + "/outside-" + name;
        const std::string damaged(8192, 'q');
        tw::test::WriteFile(outside, damaged);
        ASSERT_TRUE(wxRemoveFile(installed));
        ASSERT_EQ(::symlink(outside.fn_str(), installed.fn_str()), 0);
        const wxString told = wxString("Notice: The ") +
                              (std::string(name) == "zir.db" ? "product database" : "marine-zones database") + " (" +
                              installed + ") cannot be used: it is not a database file. It was kept as " + installed +
                              ".bad, and its previous version, kept at its last update (" + installed +
                              ".old), was put back and is used instead.";
        {
            tw::test::SeenBoxes seen;
            StartTheDatabases();
            EXPECT_TRUE(tw::test::RunLoopUntilIdle());
            ResetApp();
            EXPECT_EQ(tw::test::SeenBoxes::Listed(seen.All()), tw::test::SeenBoxes::Listed({told}));
        }
        struct stat st {};
        ASSERT_EQ(::lstat((installed + ".bad").fn_str(), &st), 0) << "the file the box names is there";
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link itself was kept";
        char target[4096] = {};
        EXPECT_GT(::readlink((installed + ".bad").fn_str(), target, sizeof target - 1), 0);
        EXPECT_EQ(wxString(target), outside);
        EXPECT_TRUE(tw::test::ReadFile(outside) == damaged) << "nothing was written through the link";
        ASSERT_EQ(::lstat(installed.fn_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(Version(installed), previousVersion);
        EXPECT_FALSE(wxFileExists(installed + ".old"));
        {
            tw::test::ResetUi();
            tw::test::SeenBoxes seen;
            StartTheDatabases();
            EXPECT_TRUE(tw::test::RunLoopUntilIdle());
            ResetApp();
            EXPECT_TRUE(seen.All().empty()) << tw::test::SeenBoxes::Listed(seen.All());
        }
        EXPECT_TRUE(tw::test::ReadFile(outside) == damaged);
    }
}

// A start killed after it moved a damaged download aside to the second
// kept name (<pending>.bad2: <pending>.bad held the one moved aside
// before) and before its box, and the first kept file removed since: the
// record past the gap in the kept names is found, its box told once by the
// next start, and the record goes.
TEST_F(DatabaseInstallTest, AMoveRecordPastAGapInTheKeptNamesIsTold)
{
    const wxString pending = updates + "/zir.db";
    tw::test::WriteFile(pending, std::string(8192, '\x5a'));
    StartTheDatabases();
    ResetApp();
    ASSERT_TRUE(wxFileExists(pending + ".bad"));
    const std::string download(8192, 'b');
    tw::test::WriteFile(pending, download);
    tw::test::ResetUi();
    tw::test::SeenBoxes seen;
    ASSERT_TRUE(KilledAt("zir.db: update moved aside", StartTheDatabases));
    ResetApp();
    ASSERT_TRUE(wxFileExists(pending + ".bad2.notice"));
    ASSERT_TRUE(tw::test::ReadFile(pending + ".bad2") == download);
    ASSERT_TRUE(wxRemoveFile(pending + ".bad"));
    for (int start = 0; start < 2; ++start) {
        StartTheDatabases();
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        ResetApp();
    }
    EXPECT_EQ(tw::test::SeenBoxes::Listed(seen.All()),
              tw::test::SeenBoxes::Listed({"Notice: The downloaded database update " + pending +
                                           " cannot be installed (it is not a database file); it was moved to " +
                                           pending + ".bad2 (" + pending +
                                           ".bad holds the one kept before) and the installed database stays in "
                                           "use."}));
    EXPECT_FALSE(wxFileExists(pending + ".bad2.notice"));
    EXPECT_TRUE(tw::test::ReadFile(pending + ".bad2") == download);
    EXPECT_FALSE(wxFileExists(pending));
    EXPECT_EQ(Version(db + "/zir.db"), 100);
}

// A second name of an installed database that an installation cut short
// left (<db>.old.part) is cleared at the next start, whether or not an
// update waits: one made but not yet given its place, and one that the
// repeated installation after a stop once the installed file was kept
// would make beside the .old that already is that file.
TEST_F(DatabaseInstallTest, ASecondNameLeftByACutInstallationIsCleared)
{
    const char* const names[] = {"zir.db", "MarineZones.db"};
    for (const bool update : {false, true}) {
        SCOPED_TRACE(update ? "an update waits" : "no update");
        for (const char* name : names) {
            const wxString installed = db + "/" + name;
            wxRemoveFile(installed + ".old.part");
            ASSERT_EQ(link(installed.fn_str(), (installed + ".old.part").fn_str()), 0);
            if (update)
                MakePending(name, 300);
        }
        EXPECT_EQ(CInit::InstallDatabaseUpdates(false), update);
        for (const char* name : names) {
            SCOPED_TRACE(name);
            EXPECT_FALSE(wxFileExists(db + "/" + name + ".old.part"));
            EXPECT_EQ(Version(db + "/" + name), update ? 300 : std::string(name) == "zir.db" ? 100 : 200);
        }
    }
    // Stopped, as by a kill, once each installed file was kept: the files
    // stay as the stop left them (the .old is a second name of the
    // installed file).
    for (const char* name : names) {
        SCOPED_TRACE(name);
        MakePending(name, 301);
        const wxString stop = wxString(name) + ": kept";
        CInit::SetInstallStepHook([&](const wxString& step) {
            if (step == stop)
                throw Stopped();
        });
        EXPECT_THROW(CInit::InstallDatabaseUpdates(false), Stopped);
        CInit::SetInstallStepHook({});
        EXPECT_TRUE(CInit::InstallDatabaseUpdates(false));
        EXPECT_EQ(Version(db + "/" + name), 301);
        EXPECT_EQ(Version(db + "/" + name + ".old"), 300);
        EXPECT_FALSE(wxFileExists(db + "/" + name + ".old.part"));
        EXPECT_FALSE(wxFileExists(db + "/" + name + ".part"));
    }
}

TEST_F(DatabaseInstallTest, EmptyPendingFileStaysWhereItIs)
{
    const wxString pending = updates + "/MarineZones.db";
    tw::test::WriteFile(pending, "");
    EXPECT_FALSE(CInit::InstallDatabaseUpdates(false));
    EXPECT_TRUE(wxFileExists(pending));
    EXPECT_EQ(Version(db + "/MarineZones.db"), 200);
}

TEST_F(DatabaseInstallTest, PendingUpdateWhileADatabaseIsOpenInstallsNothing)
{
    MakePending("zir.db", 101);
    MakePending("MarineZones.db", 201);
    for (const CInit::OpenDatabases open : {CInit::OpenDatabases{true, false}, CInit::OpenDatabases{false, true}}) {
        SCOPED_TRACE(open.catalogue ? "catalogue open" : "marine zones open");
        EXPECT_FALSE(CInit::InstallDatabaseUpdates(false, open));
        EXPECT_EQ(Version(db + "/zir.db"), 100);
        EXPECT_EQ(Version(db + "/MarineZones.db"), 200);
    }
}

TEST_F(DatabaseInstallTest, MarineZonesUpdateCarriesTheUserSelectionsOver)
{
    const wxString installed = db + "/MarineZones.db";
    Exec(installed, "DELETE FROM Buoys");
    Exec(installed, "DELETE FROM MZones");
    Exec(installed,
         "INSERT INTO Buoys (StationID, BuoyName, Latitude, Longitude, selected) VALUES "
         "('46041','Cape Elizabeth',47.35,-124.74,1),('O''Brien','quote',1,1,1),"
         "('gone','removed in update',2,2,1),('46050','Stonewall',44.6,-124.5,0)");
    Exec(installed,
         "INSERT INTO MZones (zcode, region, description, Map, selected) VALUES "
         "('PZZ150','WEST','a','Coastal',1),('ANZ''X','EAST','b','Coastal',1),('PZZ250','WEST','c','Coastal',0)");
    const wxString pending = updates + "/MarineZones.db";
    wxCopyFile(installed, pending);
    Exec(pending, "UPDATE Version SET Version=201");
    Exec(pending, "DELETE FROM Buoys WHERE StationID='gone'");
    Exec(pending, "UPDATE Buoys SET selected=CASE WHEN StationID='46050' THEN 1 ELSE 0 END");
    Exec(pending, "UPDATE MZones SET selected=CASE WHEN zcode='PZZ250' THEN 1 ELSE 0 END");
    Exec(pending, "INSERT INTO MZones (zcode, region, Map, selected) VALUES ('NEW1','WEST','Coastal',1)");

    EXPECT_TRUE(CInit::InstallDatabaseUpdates(false));
    EXPECT_EQ(Version(installed), 201);
    EXPECT_EQ(Version(installed + ".old"), 200);
    EXPECT_FALSE(wxFileExists(pending));
    EXPECT_EQ(QueryTexts(installed, "SELECT StationID FROM Buoys WHERE selected=1 ORDER BY StationID"),
              (std::vector<wxString>{"46041", "O'Brien"}));
    EXPECT_EQ(QueryTexts(installed, "SELECT zcode FROM MZones WHERE selected=1 ORDER BY zcode"),
              (std::vector<wxString>{"ANZ'X", "PZZ150"}));
    EXPECT_EQ(QueryInt(installed, "SELECT count(*) FROM Buoys"), 3);
}

// A marine-zones update without the tables the selections live in is
// damaged for the program: it is moved aside once, the catalogue update
// beside it is installed, and the installed marine-zones database stays.
TEST_F(DatabaseInstallTest, AZonesUpdateWithoutItsSelectionTablesIsMovedAsideOnce)
{
    MakePending("zir.db", 101);
    const wxString pending = updates + "/MarineZones.db";
    Exec(pending, "CREATE TABLE Version (Version INTEGER); INSERT INTO Version VALUES (201)");
    EXPECT_TRUE(CInit::InstallDatabaseUpdates(false));
    EXPECT_FALSE(tw::test::BoxShown("Failed to copy user values"));
    EXPECT_TRUE(tw::test::LogContains("cannot be installed (Buoys is missing)"));
    EXPECT_EQ(Version(db + "/zir.db"), 101) << "the catalogue is replaced";
    EXPECT_EQ(Version(db + "/MarineZones.db"), 200);
    EXPECT_FALSE(wxFileExists(pending));
    EXPECT_EQ(Version(pending + ".bad"), 201);
}

// An installed database that does not open gets its previous version back
// when that one is usable, with one box that says so; a previous version
// that is not usable either (a page of it zeroed) is not put back: it stays
// as it is, and the copy that comes with the program takes the damaged
// file's place, with one box that says so.
TEST_F(DatabaseInstallTest, UnopenableInstalledDatabaseGetsItsPreviousVersionBack)
{
    const struct {
        const char* name;
        const char* what;    // as the boxes call it
        const char* table;   // a page of it is zeroed in a previous version that is not usable
        bool usable;
    } cases[] = {
        {"zir.db", "product database", "products", true},
        {"MarineZones.db", "marine-zones database", "Buoys", true},
        {"zir.db", "product database", "products", false},
        {"MarineZones.db", "marine-zones database", "Buoys", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(wxString(c.name) + (c.usable ? ", previous version usable" : ", previous version damaged"));
        ResetApp();
        tw::test::ClearLog();
        tw::test::ResetUi();
        const wxString installed = db + "/" + c.name;
        const wxString good = home.Path() + "/good-" + c.name;
        if (!wxFileExists(good)) {
            ASSERT_TRUE(wxCopyFile(installed, good));
        }
        wxRemoveFile(installed + ".bad");
        ASSERT_TRUE(wxCopyFile(good, installed + ".old", true));
        if (!c.usable)
            ZeroPage(installed + ".old", LeafPageOf(installed + ".old", c.table));
        const std::string previous = tw::test::ReadFile(installed + ".old");
        tw::test::WriteFile(installed, std::string(4096, 'q'));

        tw::test::SeenBoxes seen;
        CRegistry settings;
        const bool started = app.InitDB(settings);
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        const std::vector<wxString> boxes = seen.All();
        ASSERT_EQ(boxes.size(), 1u) << tw::test::SeenBoxes::Listed(boxes);
        if (!c.usable) {
            EXPECT_TRUE(started);
            EXPECT_EQ(boxes[0], "Notice: The " + wxString(c.what) + " (" + installed + ") cannot be used: it is not a "
                                "database file. It was kept as " + installed + ".bad, and a new one was made from "
                                "the one that comes with the program and is used instead." +
                                    (std::string(c.name) == "zir.db"
                                         ? wxString(" If updates of it were installed since the program was "
                                                    "installed, they are gone with it: use Update File List to "
                                                    "download them again.")
                                         : wxString(" The zones and buoys chosen in it could not be read, so no zone "
                                                    "or buoy is chosen now.")));
            EXPECT_TRUE(tw::test::ReadFile(installed + ".bad") == std::string(4096, 'q'));
            EXPECT_TRUE(tw::test::ReadFile(installed + ".old") == previous) << "a damaged file is not put back";
            EXPECT_EQ(Version(installed),
                      QueryInt(tw::test::ResourcesDir() + "/" + c.name, "SELECT Version FROM Version"));
            ResetApp();
            ASSERT_TRUE(wxCopyFile(good, installed, true));
            continue;
        }
        ASSERT_TRUE(started);
        EXPECT_EQ(boxes[0], "Notice: The " + wxString(c.what) + " (" + installed + ") cannot be used: it is not a "
                            "database file. It was kept as " + installed + ".bad, and its previous version, kept at "
                            "its last update (" + installed + ".old), was put back and is used instead.");
        EXPECT_TRUE(tw::test::LogContains("the previous version was put back"));
        EXPECT_TRUE(wxFileExists(installed + ".bad"));
        EXPECT_FALSE(wxFileExists(installed + ".old"));
        EXPECT_EQ(std::string(c.name) == "zir.db" ? app.productDbVersion : app.marineZonesDbVersion,
                  std::string(c.name) == "zir.db" ? 100 : 200);
    }
}

TEST_F(DatabaseInstallTest, BatchesWithoutAFolderGetOneBelowTheDownloadRoot)
{
    // A Documents folder with an apostrophe in its name.
    const wxString docs = home.Path() + "/O'Neil Docs";
    wxFileName::Mkdir(docs, 0700, wxPATH_MKDIR_FULL);
    setenv("XDG_DOCUMENTS_DIR", docs.utf8_str(), 1);
    const wxString root = docs + "/Weather Files";

    const wxString userDb = db + "/zir_user.db";
    Exec(userDb, "UPDATE batches SET folder=NULL WHERE ID=0");
    Exec(userDb, "UPDATE batches SET folder='' WHERE ID IN (1,2)");
    Exec(userDb,
         "INSERT INTO batches (ID, title, folder) VALUES "
         "(3,'North Pacific',''),(4,'../../etc',NULL),(5,'',''),(6,'..',''),(7,'Bob''s a/b',''),"
         "(8,'kept','/somewhere/else')");
    CRegistry settings;
    ASSERT_TRUE(app.InitDB(settings));

    struct Expect {
        int id;
        wxString folder;
    } expected[] = {
        {0, root},
        {1, root + "/Basic Batch"},
        {3, root + "/North Pacific"},
        {4, root + "/.._.._etc"},
        {5, root + "/Batch 5"},
        {6, root + "/Batch 6"},
        {7, root + "/Bob's a_b"},
        {8, "/somewhere/else"},
    };
    for (const Expect& e : expected)
        EXPECT_EQ(QueryTexts(userDb, wxString::Format("SELECT folder FROM batches WHERE ID=%d", e.id)).at(0),
                  e.folder)
            << e.id;
}

TEST(FolderNames, BatchTitlesBecomeOneSafeComponent)
{
    struct Case {
        const char* title;
        const char* expected;
    } cases[] = {
        {"North Pacific", "North Pacific"}, {"a/b\\c", "a_b_c"}, {"  spaced  ", "spaced"},
        {"", "Batch 9"},                    {".", "Batch 9"},    {"..", "Batch 9"},
        {"...", "..."},                     {"/", "_"},          {"tab\there", "tab_here"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CInit::SafeFolderComponent(wxString::FromUTF8(c.title), 9), wxString::FromUTF8(c.expected))
            << c.title;
}

TEST(FolderNames, MkDirTreeMakesEveryLevelAndStopsAtAFile)
{
    tw::test::TempDir dir;
    EXPECT_TRUE(MkDirTree(dir / "a/b/c"));
    EXPECT_TRUE(wxDirExists(dir / "a/b/c"));
    EXPECT_TRUE(MkDirTree(dir / "a/b/c"));
    tw::test::WriteFile(dir / "file", "x");
    EXPECT_FALSE(MkDirTree(dir / "file/sub"));
}

// ---------------------------------------------------------------- race edition

namespace {

class RaceEditionTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetApp(); }
    void TearDown() override { ResetApp(); }

    void Install(FakeResources&)
    {
        ASSERT_TRUE(CInit::InitializeAppFolders());
        catalogue = CInit::GetProductDBPath();
        Exec(catalogue, "DELETE FROM products");
        InsertProducts(catalogue, {{0, 0, 0, "GRIB", "Atlantic", "Wind", "G1", "Open to all"},
                                   {0, 0, 0, "GRIB", "Atlantic", "Wind", "G2", "Barred", "/g2", "", 1}});
    }

    // A start in the race edition on a fresh installation, its databases
    // closed after it.
    void RunInTheRaceEdition()
    {
        FakeResources race(2002, "Fastnet Race");
        Install(race);
        CRegistry settings;
        ASSERT_TRUE(app.InitDB(settings));
        app.CloseDatabases();
    }

    wxString FileIdOf(const wxString& title)
    {
        for (const CProduct& p : app.catalogue)
            for (const CRegion& r : p.regions)
                for (const CChartType& c : r.chartTypes)
                    for (const CFileInfo& f : c.files)
                        if (f.info.Title.StartsWith(title))
                            return f.info.FileID;
        return "<missing>";
    }

    TidewrightApp& app = wxGetApp();
    tw::test::TempHome home;
    wxString catalogue;
};

} // namespace

TEST_F(RaceEditionTest, BarredItemsLoseTheirIdsAfterTheArchiveIsMade)
{
    FakeResources res(2002, "Fastnet Race");
    Install(res);
    CRegistry settings;
    ASSERT_TRUE(app.InitDB(settings));
    const wxString archive = CInit::GetProductDBArchivePath();
    ASSERT_TRUE(wxFileExists(archive));
    EXPECT_EQ(QueryTexts(archive, "SELECT FileID FROM products ORDER BY FileID"),
              (std::vector<wxString>{"G1", "G2"}));
    EXPECT_EQ(QueryTexts(catalogue, "SELECT FileID FROM products WHERE Title='Barred'"),
              (std::vector<wxString>{""}));
    EXPECT_EQ(FileIdOf("Barred"), "");
    CFileInfo out;
    EXPECT_EQ(app.FindFileInfo(out, "G2"), nullptr);
    ASSERT_NE(app.FindFileInfo(out, "G1"), nullptr);
    EXPECT_EQ(out.info.Title, "Open to all");
    // The barred item is listed as unavailable.
    bool listed = false;
    for (const CFileInfo& f : app.catalogue[0].regions[0].chartTypes[0].files)
        listed = listed || f.info.Title == "Barred [unavailable in race mode]";
    EXPECT_TRUE(listed);
}

TEST_F(RaceEditionTest, WithoutAnArchiveTheStoredIdsStayAndOnlyTheLoadedCatalogueHidesThem)
{
    FakeResources res(2002, "Fastnet Race");
    Install(res);
    // Something in the way of the archive copy.
    wxFileName::Mkdir(catalogue + ".ar.part", 0700, wxPATH_MKDIR_FULL);
    CRegistry settings;
    ASSERT_TRUE(app.InitDB(settings));
    EXPECT_FALSE(wxFileExists(CInit::GetProductDBArchivePath()));
    EXPECT_TRUE(tw::test::LogContains("Failed to make archive copy of zir.db"));
    EXPECT_EQ(QueryTexts(catalogue, "SELECT FileID FROM products ORDER BY FileID"),
              (std::vector<wxString>{"G1", "G2"}))
        << "no file id is lost for good";
    EXPECT_EQ(FileIdOf("Barred"), "");
    CFileInfo out;
    EXPECT_EQ(app.FindFileInfo(out, "G2"), nullptr);
}

// A catalogue that another program holds when the barred items would lose
// their ids: the start goes on with them withheld in memory, and the notice
// names the catalogue in words; the database's text is in the log only.
TEST_F(RaceEditionTest, AHeldCatalogueIsToldInWordsAndTheBarredItemsAreWithheldInMemory)
{
    FakeResources res(2002, "Fastnet Race");
    Install(res);
    wxSQLite3Database holder;
    holder.Open(catalogue);
    holder.ExecuteUpdate("BEGIN IMMEDIATE");
    tw::test::ResetUi();
    tw::test::ClearLog();
    CRegistry settings;
    tw::test::SeenBoxes seen;
    const bool opened = app.InitDB(settings);
    EXPECT_TRUE(tw::test::RunLoopUntilIdle());
    holder.ExecuteUpdate("ROLLBACK");
    holder.Close();
    ASSERT_TRUE(opened);
    EXPECT_EQ(seen.All().size(), 1u) << tw::test::SeenBoxes::Listed(seen.All());
    ASSERT_EQ(tw::test::Ui().boxes.size(), 1u);
    EXPECT_EQ(tw::test::Ui().boxes[0].caption, "Notice");
    // Nothing is left to try: the box says what became of the items.
    EXPECT_EQ(tw::test::Ui().boxes[0].message,
              "The items barred from the race could not be marked in the product database (zir.db): another program "
              "holds it locked. They are withheld for this run without changing the stored catalogue.");
    EXPECT_TRUE(tw::test::LogContains("database is locked"));
    EXPECT_EQ(QueryTexts(catalogue, "SELECT FileID FROM products ORDER BY FileID"),
              (std::vector<wxString>{"G1", "G2"}));
    EXPECT_EQ(FileIdOf("Barred"), "");
    CFileInfo out;
    EXPECT_EQ(app.FindFileInfo(out, "G2"), nullptr);
}

TEST_F(RaceEditionTest, LeavingTheRaceEditionPutsTheArchiveBack)
{
    ASSERT_NO_FATAL_FAILURE(RunInTheRaceEdition());
    WriteSetting("Misc/evp", "2002");
    FakeResources standard(1000);
    CRegistry settings;
    ASSERT_TRUE(app.InitDB(settings));
    EXPECT_EQ(QueryTexts(catalogue, "SELECT FileID FROM products ORDER BY FileID"),
              (std::vector<wxString>{"G1", "G2"}));
    EXPECT_TRUE(wxFileExists(catalogue + ".bk"));
    EXPECT_FALSE(wxFileExists(CInit::GetProductDBArchivePath()));
    CFileInfo out;
    EXPECT_NE(app.FindFileInfo(out, "G2"), nullptr);
}

// Leaving the race edition as a new catalogue arrives: the new catalogue
// is used as it came, and the archive of the older one goes.
TEST_F(RaceEditionTest, LeavingTheRaceEditionWithANewCatalogueDropsTheArchive)
{
    ASSERT_NO_FATAL_FAILURE(RunInTheRaceEdition());
    WriteSetting("Misc/evp", "2002");
    const wxString archive = CInit::GetProductDBArchivePath();
    const wxString update = CInit::GetProductDBUpdatesPath();
    ASSERT_TRUE(wxCopyFile(archive, update));
    InsertProducts(update, {{0, 0, 0, "GRIB", "Atlantic", "Wind", "G3", "New"}});
    Exec(update, "UPDATE Version SET Version=Version+1");
    FakeResources standard(1000);
    CRegistry settings;
    ASSERT_TRUE(app.InitDB(settings));
    EXPECT_EQ(QueryTexts(catalogue, "SELECT FileID FROM products ORDER BY FileID"),
              (std::vector<wxString>{"G1", "G2", "G3"}));
    EXPECT_FALSE(wxFileExists(archive));
    EXPECT_FALSE(wxFileExists(update));
}

// Leaving the race edition on a disk too full for the archive's copy: the
// catalogue stays as it was, one box says so, and the archive stays, so
// that a later start with room puts it back and every file id returns.
TEST_F(RaceEditionTest, LeavingTheRaceEditionOnAFullDiskPutsTheArchiveBackLater)
{
    ASSERT_NO_FATAL_FAILURE(RunInTheRaceEdition());
    WriteSetting("Misc/evp", "2002");
    const wxString archive = CInit::GetProductDBArchivePath();
    ASSERT_TRUE(wxFileExists(archive));
    FakeResources standard(1000);
    {
        tw::test::ResetUi();
        tw::test::SeenBoxes seen;
        bool started = false;
        {
            const DiskRoom disk(wxFileName::GetSize(archive).GetValue() / 2);
            ASSERT_TRUE(disk.Set());
            CRegistry settings;
            started = app.InitDB(settings);
        }
        EXPECT_TRUE(started);
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        const std::vector<wxString> boxes = seen.All();
        EXPECT_EQ(boxes.size(), 1u) << tw::test::SeenBoxes::Listed(boxes);
        EXPECT_EQ(QueryTexts(catalogue, "SELECT FileID FROM products ORDER BY FileID"),
                  (std::vector<wxString>{"", "G1"}));
        EXPECT_TRUE(wxFileExists(archive)) << "the archive stays until it is put back";
        app.CloseDatabases();
    }
    ResetApp();
    CRegistry settings;
    ASSERT_TRUE(app.InitDB(settings));
    EXPECT_EQ(QueryTexts(catalogue, "SELECT FileID FROM products ORDER BY FileID"),
              (std::vector<wxString>{"G1", "G2"}));
    EXPECT_FALSE(wxFileExists(archive));
    CFileInfo out;
    EXPECT_NE(app.FindFileInfo(out, "G2"), nullptr);
}

// Leaving the race edition with something in the way at a name the
// restore makes a file under (a pipe at the copy's name, a file held fast
// by the system at the copy of the backup's name): one box names it and
// says what ends it, and the catalogue and the archive stay as they were;
// once it is removed, the next start puts the archive back with every file
// id, without a box.
TEST_F(RaceEditionTest, LeavingTheRaceEditionWithSomethingInTheWayNamesIt)
{
    const struct {
        const char* name;
        const char* suffix;
        bool pipe;   // else a file held fast
    } cases[] = {
        {"a pipe at the copy", ".part", true},
        {"a file held fast at the copy of the backup", ".bk.part", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetApp();
        tw::test::TempHome caseHome;
        ASSERT_NO_FATAL_FAILURE(RunInTheRaceEdition());
        WriteSetting("Misc/evp", "2002");
        const wxString archive = CInit::GetProductDBArchivePath();
        ASSERT_TRUE(wxFileExists(archive));
        const wxString at = catalogue + c.suffix;
        if (c.pipe) {
            ASSERT_EQ(::mkfifo(at.fn_str(), 0600), 0);
        } else {
            ASSERT_TRUE(tw::test::WriteFile(at, std::string(4096, 'h')));
            if (!tw::test::SetImmutable(at, true)) {
                ::unlink(at.fn_str());
                continue;   // no immutable flag here
            }
        }
        struct Unhold {
            wxString at;
            bool held;
            ~Unhold()
            {
                if (held)
                    tw::test::SetImmutable(at, false);
            }
        } unhold{at, !c.pipe};
        const std::string before = tw::test::ReadFile(catalogue);
        const std::string archived = tw::test::ReadFile(archive);
        FakeResources standard(1000);
        {
            tw::test::ResetUi();
            tw::test::ClearLog();
            tw::test::SeenBoxes seen;
            CRegistry settings;
            EXPECT_TRUE(app.InitDB(settings));
            EXPECT_TRUE(tw::test::RunLoopUntilIdle());
            EXPECT_EQ(seen.All().size(), 1u) << tw::test::SeenBoxes::Listed(seen.All());
            const wxString what = c.pipe ? "a pipe" : "a file that this program may not remove, another user's or one "
                                                      "the system holds fast,";
            EXPECT_TRUE(tw::test::LogContains("Restore of product database zir.db failed (" + what +
                                              " is in the way at " + at +
                                              "); the product database stays as it was, and the restore is tried "
                                              "again at the first start after " + at + " is removed."));
            app.CloseDatabases();
        }
        EXPECT_TRUE(tw::test::ReadFile(catalogue) == before) << "the catalogue in use is not replaced";
        EXPECT_TRUE(tw::test::ReadFile(archive) == archived) << "the archive stays for a later start";
        struct stat st {};
        ASSERT_EQ(::lstat(at.fn_str(), &st), 0) << "what was in the way is left as it was";
        EXPECT_EQ(st.st_mode & S_IFMT, c.pipe ? S_IFIFO : S_IFREG);

        if (!c.pipe)
            tw::test::SetImmutable(at, false);
        ASSERT_EQ(::unlink(at.fn_str()), 0);
        ResetApp();
        {
            tw::test::ResetUi();
            tw::test::SeenBoxes again;
            CRegistry settings;
            EXPECT_TRUE(app.InitDB(settings));
            EXPECT_TRUE(tw::test::RunLoopUntilIdle());
            EXPECT_EQ(tw::test::SeenBoxes::Listed(again.All()), "");
            app.CloseDatabases();
        }
        EXPECT_EQ(QueryTexts(catalogue, "SELECT FileID FROM products ORDER BY FileID"),
                  (std::vector<wxString>{"G1", "G2"}));
        EXPECT_FALSE(wxFileExists(archive));
    }
}

// Leaving the race edition with an archive that cannot be used: a damaged
// one (not a database, or a page of its products zeroed) is no catalogue to
// go back to: the catalogue in use stays, the archive is kept aside as
// <archive>.bad, and one box says the items withheld for the race stay
// withheld until the next catalogue update; one that cannot be read now
// stays for the next start, told in one box. Neither replaces the
// catalogue.
TEST_F(RaceEditionTest, LeavingTheRaceEditionWithAnArchiveThatCannotBeUsedKeepsTheCatalogue)
{
    enum class Archive { NotADatabase, ZeroedPage, CannotBeReadNow };
    const struct {
        const char* name;
        Archive archive;
        const char* box;
    } cases[] = {
        {"not a database", Archive::NotADatabase, "could not be put back (it is not a database file)"},
        {"a zeroed page", Archive::ZeroedPage, "could not be put back (the database is damaged)"},
        {"cannot be read now", Archive::CannotBeReadNow, "Restore of product database zir.db failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetApp();
        tw::test::TempHome caseHome;
        ASSERT_NO_FATAL_FAILURE(RunInTheRaceEdition());
        WriteSetting("Misc/evp", "2002");
        const wxString archive = CInit::GetProductDBArchivePath();
        ASSERT_TRUE(wxFileExists(archive));
        if (c.archive == Archive::NotADatabase) {
            tw::test::WriteFile(archive, std::string(8192, 'r'));
        } else if (c.archive == Archive::ZeroedPage) {
            const long page = LeafPageOf(archive, "products");
            ASSERT_GT(page, 1);
            const int size = QueryInt(archive, "PRAGMA page_size");
            std::fstream f(archive.fn_str(), std::ios::in | std::ios::out | std::ios::binary);
            f.seekp((page - 1) * size);
            f.write(std::string(size, '\0').data(), size);
        }
        const std::string archived = tw::test::ReadFile(archive);
        const std::string before = tw::test::ReadFile(catalogue);
        FakeResources standard(1000);
        tw::test::ResetUi();
        tw::test::SeenBoxes seen;
        bool started = false;
        {
            FailingFiles disk;
            if (c.archive == Archive::CannotBeReadNow)
                disk.Fail(archive, FailingFiles::Way::Open, SQLITE_CANTOPEN);
            CRegistry settings;
            started = app.InitDB(settings);
        }
        EXPECT_TRUE(started);
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        const std::vector<wxString> boxes = seen.All();
        // One box, the log's, with the sentence logged for it.
        ASSERT_EQ(boxes.size(), 1u) << tw::test::SeenBoxes::Listed(boxes);
        EXPECT_TRUE(tw::test::LogContains(c.box));
        EXPECT_EQ(QueryTexts(catalogue, "SELECT FileID FROM products ORDER BY FileID"),
                  (std::vector<wxString>{"", "G1"}));
        app.CloseDatabases();
        EXPECT_TRUE(tw::test::ReadFile(catalogue) == before) << "the catalogue in use is not replaced";
        if (c.archive == Archive::CannotBeReadNow) {
            EXPECT_TRUE(tw::test::ReadFile(archive) == archived) << "the archive stays for the next start";
        } else {
            EXPECT_FALSE(wxFileExists(archive));
            EXPECT_TRUE(tw::test::ReadFile(archive + ".bad") == archived) << "the damaged archive is kept aside";

            // The next start has nothing more to say.
            ResetApp();
            tw::test::ResetUi();
            tw::test::SeenBoxes again;
            CRegistry settings;
            EXPECT_TRUE(app.InitDB(settings));
            EXPECT_TRUE(tw::test::RunLoopUntilIdle());
            EXPECT_EQ(tw::test::SeenBoxes::Listed(again.All()), "");
            app.CloseDatabases();
        }
    }
}

// Leaving the race edition stopped after any step of putting the archive
// back, as by a kill, and the next start: the catalogue's name always holds
// a whole catalogue, the previous version the last installation kept stays
// as it was, and the next start has every file id back and leaves nothing
// behind.
TEST_F(RaceEditionTest, LeavingTheRaceEditionStoppedAfterAnyStepLosesNothing)
{
    ASSERT_NO_FATAL_FAILURE(RunInTheRaceEdition());
    // The version before the last installation.
    const wxString old = catalogue + ".old";
    ASSERT_TRUE(wxCopyFile(CInit::GetProductDBArchivePath(), old));
    Exec(old, "UPDATE Version SET Version=99; DELETE FROM products");
    const std::string previous = tw::test::ReadFile(old);
    const wxString dbDir = CInit::GetUserDBDir();
    const wxString before = home.Path() + "/before";
    const wxString killed = home.Path() + "/killed";
    CopyFolder(dbDir, before);

    FakeResources standard(1000);
    std::vector<wxString> steps;
    CInit::SetInstallStepHook([&](const wxString& step) { steps.push_back(step); });
    {
        WriteSetting("Misc/evp", "2002");
        CRegistry settings;
        EXPECT_TRUE(app.InitDB(settings));
    }
    CInit::SetInstallStepHook({});
    for (const char* step : {"zir.db: archive copied", "zir.db: backup kept", "zir.db: archive placed",
                             "zir.db: archive removed"})
        EXPECT_NE(std::find(steps.begin(), steps.end(), step), steps.end()) << step;

    for (const wxString& stop : steps) {
        SCOPED_TRACE(stop);
        ResetApp();
        CopyFolder(before, dbDir);
        WriteSetting("Misc/evp", "2002");
        CInit::SetInstallStepHook([&](const wxString& step) {
            EXPECT_TRUE(CInit::IsUsableCatalogue(catalogue)) << step;
            if (step == stop) {
                CopyFolder(dbDir, killed);
                throw Stopped();
            }
        });
        {
            CRegistry settings;
            EXPECT_THROW(app.InitDB(settings), Stopped);
        }
        CInit::SetInstallStepHook({});
        ResetApp();
        CopyFolder(killed, dbDir);

        // The next start.
        ASSERT_TRUE(CInit::InitializeAppFolders());
        CRegistry settings;
        ASSERT_TRUE(app.InitDB(settings));
        EXPECT_EQ(QueryTexts(catalogue, "SELECT FileID FROM products ORDER BY FileID"),
                  (std::vector<wxString>{"G1", "G2"}));
        CFileInfo out;
        EXPECT_NE(app.FindFileInfo(out, "G2"), nullptr);
        ResetApp();
        EXPECT_TRUE(tw::test::ReadFile(old) == previous) << "the previous version stays as it was";
        EXPECT_FALSE(wxFileExists(CInit::GetProductDBArchivePath()));
        for (const char* suffix : {".part", ".bk.part", "-journal"})
            EXPECT_FALSE(wxFileExists(catalogue + suffix)) << suffix;
    }
}
