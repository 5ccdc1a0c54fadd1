// Only proof of damage moves or replaces a database file at the start: a
// sound file this version cannot use, a file that opens only read-only, one
// that cannot be read at the moment of the installation, a damaged page
// beyond the first, a failing reopen after a put-back, a check past its time.
// Each start says what happened in one box, with the database's own text in
// the log only.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>


#include "support/FailingFiles.h"
#include "support/OddDatabases.h"
#include "startup/StartupFixtures.h"
#include "support/SeenBoxes.h"
#include "support/SmallDisk.h"

using namespace startup_test;
using tw::test::FailingFiles;

namespace {

class DamageProofTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetApp();
        tw::test::ClearLog();
        tw::test::ResetUi();
        ASSERT_TRUE(CInit::InitializeAppFolders());
        db = CInit::GetUserDBDir();
        updates = CInit::GetProductDBUpdatesDir();
        Exec(db + "/zir.db", "UPDATE Version SET Version=100");
        Exec(db + "/MarineZones.db", "UPDATE Version SET Version=200; UPDATE Buoys SET selected = rowid % 4 = 0; "
                                     "UPDATE MZones SET selected = rowid % 3 = 0");
        before = home.Path() + "/before";
        CopyFolder(db, before);
    }
    void TearDown() override { ResetApp(); }

    // Puts the database folder back as SetUp left it.
    void Restore() { StartCase(before, db); }

    // A pending update: a copy of the installed database with a new version
    // and no zone or buoy chosen.
    wxString MakePending(const wxString& name, int version)
    {
        const wxString pending = updates + "/" + name;
        wxCopyFile(db + "/" + name, pending, true);
        Exec(pending, wxString::Format("UPDATE Version SET Version=%d", version));
        if (name == "MarineZones.db")
            Exec(pending, "UPDATE Buoys SET selected=0; UPDATE MZones SET selected=0");
        return pending;
    }

    static std::vector<wxString> Chosen(const wxString& path)
    {
        std::vector<wxString> chosen = QueryTexts(path, "SELECT StationID FROM Buoys WHERE selected=1 ORDER BY 1");
        for (const wxString& zone : QueryTexts(path, "SELECT zcode FROM MZones WHERE selected=1 ORDER BY 1"))
            chosen.push_back(zone);
        return chosen;
    }

    int Version(const wxString& path) { return QueryInt(path, "SELECT Version FROM Version"); }

    // No box shows the database's own words or codes.
    static void ExpectNoDatabaseText(const wxString& box)
    {
        for (const char* text :
             {"collation", "unsupported file format", "]: ", "disk I/O", "malformed", "out of memory"})
            EXPECT_FALSE(box.Contains(text)) << box;
    }

    TidewrightApp& app = wxGetApp();
    tw::test::TempHome home;
    wxString db;
    wxString updates;
    wxString before;
};

} // namespace

// A sound file this version of the program cannot use (an index ordered by a
// collation it does not define, a schema format newer than its SQLite) is
// no proof of damage: whether it is the update or the installed file,
// nothing is moved, replaced or deleted, and one box says so: the update
// was not installed, or the program cannot start on the installed file.
TEST_F(DamageProofTest, AFileThisVersionCannotUseIsNeitherMovedNorReplaced)
{
    const struct {
        const char* name;
        const char* file;
        bool update;       // the odd file is the update (else the installed file, with an update waiting)
        bool collation;    // else a newer schema format
        const char* table;
        const char* column;
        bool starts;
        const char* box;   // its beginning; <path> is the odd file
        const char* logged;
    } cases[] = {
        {"catalogue update with an index the program cannot order", "zir.db", true, true, "products", "Title", true,
         "Notice: The update of the product database (zir.db) cannot be used by this version of the program, so it "
         "was not installed. The installed database is unchanged and stays in use; the update was left as it is in "
         "<path>.",
         "no such collation sequence"},
        {"zones update with an index the program cannot order", "MarineZones.db", true, true, "Buoys", "StationID",
         true,
         "Notice: The update of the marine-zones database (MarineZones.db) cannot be used by this version of the "
         "program, so it was not installed.",
         "no such collation sequence"},
        {"catalogue update of a newer schema format", "zir.db", true, false, "", "", true,
         "Notice: The update of the product database (zir.db) cannot be used by this version of the program, so it "
         "was not installed.",
         "unsupported file format"},
        {"installed zones database of a newer schema format", "MarineZones.db", false, false, "", "", false,
         "Notice: Cannot open MarineZones.db (<path>), program will terminate. This version of the program cannot "
         "use it; nothing was moved or changed.",
         "unsupported file format"},
        {"installed zones database with an index the program cannot order", "MarineZones.db", false, true, "Buoys",
         "StationID", false,
         "Notice: Cannot open MarineZones.db (<path>), program will terminate. This version of the program cannot "
         "use it; nothing was moved or changed.",
         "no such collation sequence"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restore();
        const wxString pending = MakePending(c.file, 300);
        const wxString odd = c.update ? pending : db + "/" + c.file;
        if (c.collation)
            tw::test::AddIndexWithUnknownCollation(odd, c.table, c.column);
        else
            tw::test::MarkNewerSchemaFormat(odd);
        const std::map<wxString, std::string> files = FilesOf(db);

        tw::test::SeenBoxes seen;
        CRegistry settings;
        const bool started = app.InitDB(settings);
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());

        EXPECT_EQ(started, c.starts);
        const std::vector<wxString> boxes = seen.All();
        ASSERT_EQ(boxes.size(), 1u) << tw::test::SeenBoxes::Listed(boxes) << FailureLines();
        wxString expected = c.box;
        expected.Replace("<path>", odd);
        EXPECT_TRUE(boxes[0].StartsWith(expected)) << boxes[0];
        ExpectNoDatabaseText(boxes[0]);
        EXPECT_TRUE(tw::test::LogContains(c.logged)) << FailureLines();
        if (c.starts) {
            EXPECT_EQ(app.productDbVersion, 100);
            EXPECT_EQ(app.marineZonesDbVersion, 200);
        }
        ResetApp();
        EXPECT_TRUE(FilesOf(db) == files) << "every file stays as it was";
    }
}

// An installed catalogue this version of the program cannot use (an index
// ordered by a collation it does not define, as a newer version leaves
// after a downgrade; a newer schema format) holds nothing of the user's: a
// sound update waiting replaces it, with no box, and it is kept as the
// previous version. The program runs on the update.
TEST_F(DamageProofTest, AnInstalledCatalogueThisVersionCannotUseTakesItsUpdate)
{
    for (const bool collation : {true, false}) {
        SCOPED_TRACE(collation ? "an index the program cannot order" : "a newer schema format");
        Restore();
        const wxString installed = db + "/zir.db";
        const wxString pending = MakePending("zir.db", 300);
        if (collation)
            tw::test::AddIndexWithUnknownCollation(installed, "products", "Title");
        else
            tw::test::MarkNewerSchemaFormat(installed);
        const std::string odd = tw::test::ReadFile(installed);

        tw::test::SeenBoxes seen;
        CRegistry settings;
        EXPECT_TRUE(app.InitDB(settings));
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        EXPECT_TRUE(seen.All().empty()) << tw::test::SeenBoxes::Listed(seen.All()) << FailureLines();
        EXPECT_EQ(app.productDbVersion, 300);
        EXPECT_GT(app.catalogue.GetCount(), 0u);
        ResetApp();
        EXPECT_EQ(Version(installed), 300);
        EXPECT_TRUE(tw::test::ReadFile(installed + ".old") == odd) << "kept as the previous version";
        EXPECT_FALSE(wxFileExists(installed + ".bad"));
        EXPECT_FALSE(wxFileExists(pending));

        // Once installed, the update is not offered again.
        tw::test::ResetUi();
        tw::test::SeenBoxes again;
        EXPECT_TRUE(app.InitDB(settings));
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        EXPECT_TRUE(again.All().empty()) << tw::test::SeenBoxes::Listed(again.All());
    }
}

// An installed database that opens only read-only (its header says a newer
// SQLite wrote it; the disk refuses its write open) can still be read, and
// replacing it needs only its folder: its update is installed with the
// zones and buoys chosen in it, the file is kept as the previous version,
// and nothing is said.
TEST_F(DamageProofTest, AnInstalledFileThatOpensOnlyReadOnlyTakesItsUpdate)
{
    const struct {
        const char* name;
        const char* file;
        bool header;   // else the disk opens it read-only
    } cases[] = {
        {"catalogue written by a newer SQLite", "zir.db", true},
        {"zones database written by a newer SQLite", "MarineZones.db", true},
        {"catalogue the disk opens read-only", "zir.db", false},
        {"zones database the disk opens read-only", "MarineZones.db", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restore();
        const wxString installed = db + "/" + c.file;
        const wxString pending = MakePending(c.file, 300);
        const std::vector<wxString> chosen = Chosen(db + "/MarineZones.db");
        ASSERT_GT(chosen.size(), 2u);
        if (c.header)
            tw::test::MarkNewerWriteVersion(installed);
        const std::string previous = tw::test::ReadFile(installed);

        tw::test::SeenBoxes seen;
        bool started = false;
        {
            FailingFiles disk;
            if (!c.header)
                disk.Fail(installed, FailingFiles::Way::ReadOnly);
            CRegistry settings;
            started = app.InitDB(settings);
        }
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());

        EXPECT_TRUE(started);
        EXPECT_TRUE(seen.All().empty()) << tw::test::SeenBoxes::Listed(seen.All()) << FailureLines();
        EXPECT_EQ(std::string(c.file) == "zir.db" ? app.productDbVersion : app.marineZonesDbVersion, 300);
        ResetApp();
        EXPECT_EQ(Version(installed), 300);
        EXPECT_TRUE(tw::test::ReadFile(installed + ".old") == previous) << "kept as the previous version";
        EXPECT_FALSE(wxFileExists(installed + ".bad"));
        EXPECT_FALSE(wxFileExists(pending));
        EXPECT_EQ(Chosen(db + "/MarineZones.db"), chosen);
    }
}

// An installed database that cannot be read at the moment of the
// installation (no memory, failing reads) keeps its update pending: one box
// says so, with the database's text in the log only, and nothing is moved;
// a later start that can read it installs the update.
TEST_F(DamageProofTest, AnInstalledFileThatCannotBeReadAtTheInstallationIsToldOnce)
{
    const int pageSize = QueryInt(db + "/zir.db", "PRAGMA page_size");
    const struct {
        const char* file;
        const char* what;
        FailingFiles::Way way;
        int code;
        const char* reason;
        const char* logged;
    } cases[] = {
        {"zir.db", "product database (zir.db)", FailingFiles::Way::Open, SQLITE_NOMEM,
         "there was not enough memory to read it", "out of memory"},
        {"MarineZones.db", "marine-zones database (MarineZones.db)", FailingFiles::Way::Open, SQLITE_NOMEM,
         "there was not enough memory to read it", "out of memory"},
        {"zir.db", "product database (zir.db)", FailingFiles::Way::Read, SQLITE_IOERR_READ, "the file cannot be read",
         "disk I/O error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(wxString(c.file) + ", " + c.reason);
        Restore();
        const wxString installed = db + "/" + c.file;
        MakePending(c.file, 300);
        const std::map<wxString, std::string> files = FilesOf(db);

        tw::test::SeenBoxes seen;
        {
            FailingFiles disk;
            disk.Fail(installed, c.way, c.code, pageSize);
            EXPECT_FALSE(CInit::InstallDatabaseUpdates(false));
        }
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        const std::vector<wxString> boxes = seen.All();
        ASSERT_EQ(boxes.size(), 1u) << tw::test::SeenBoxes::Listed(boxes) << FailureLines();
        EXPECT_EQ(boxes[0], wxString("Notice: The update of the ") + c.what + " could not be installed now: the "
                            "installed file could not be read (" + c.reason + "). The installed database is "
                            "unchanged and stays in use; the update is kept and will be tried again at the next "
                            "start.");
        EXPECT_TRUE(tw::test::LogContains(c.logged)) << FailureLines();
        EXPECT_TRUE(FilesOf(db) == files) << "every file stays as it was";

        tw::test::ResetUi();
        tw::test::SeenBoxes again;
        CRegistry settings;
        EXPECT_TRUE(app.InitDB(settings));
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        EXPECT_TRUE(again.All().empty()) << tw::test::SeenBoxes::Listed(again.All());
        EXPECT_EQ(std::string(c.file) == "zir.db" ? app.productDbVersion : app.marineZonesDbVersion, 300);
    }
}

// An installed database damaged in a page beyond its first, with a sound
// previous version beside it: the update replaces it, the damaged file is
// kept as .bad and the previous version stays as it was; the zones and
// buoys chosen in a zones database whose damage lies elsewhere come along.
TEST_F(DamageProofTest, ADatabaseDamagedInAMiddlePageKeepsTheSoundPreviousVersion)
{
    const struct {
        const char* file;
        const char* table;   // a leaf page of it is zeroed
    } cases[] = {
        {"zir.db", "products"},
        {"MarineZones.db", "MZonesPos"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Restore();
        const wxString installed = db + "/" + c.file;
        ASSERT_TRUE(wxCopyFile(installed, installed + ".old", true));
        Exec(installed + ".old", "UPDATE Version SET Version=50");
        const std::string previous = tw::test::ReadFile(installed + ".old");
        const std::vector<wxString> chosen = Chosen(db + "/MarineZones.db");
        const wxString pending = MakePending(c.file, 300);
        const long page = LeafPageOf(installed, c.table);
        ASSERT_GT(page, 1);
        ZeroPage(installed, page);
        const std::string damaged = tw::test::ReadFile(installed);

        tw::test::SeenBoxes seen;
        CRegistry settings;
        EXPECT_TRUE(app.InitDB(settings));
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        EXPECT_TRUE(seen.All().empty()) << tw::test::SeenBoxes::Listed(seen.All());
        ResetApp();
        EXPECT_EQ(Version(installed), 300);
        EXPECT_TRUE(tw::test::ReadFile(installed + ".old") == previous) << "the previous version stays";
        EXPECT_TRUE(tw::test::ReadFile(installed + ".bad") == damaged);
        EXPECT_FALSE(wxFileExists(pending));
        EXPECT_EQ(Chosen(db + "/MarineZones.db"), chosen);
    }
}

// A damaged database is put aside for its previous version, and then that
// one cannot be opened either: the box says what was moved, never that
// nothing was; a put-back of the other database before is told with it.
TEST_F(DamageProofTest, AFailingReopenAfterAPutBackSaysWhatWasMoved)
{
    const int pageSize = QueryInt(db + "/zir.db", "PRAGMA page_size");
    const struct {
        const char* name;
        const char* damaged;   // is not a database; its previous version is sound
        const char* failing;   // its reads fail beyond the first page
        const char* box;
    } cases[] = {
        {"catalogue", "zir.db", "zir.db",
         "Notice: Cannot open zir.db (<db>/zir.db), program will terminate. It could not be used (it is not a "
         "database file), so it was kept as <db>/zir.db.bad and its previous version, kept at its last update "
         "(<db>/zir.db.old), was put back in its place; that could not be opened either (the file cannot be read). "
         "Please make sure the file can be read"},
        {"zones", "MarineZones.db", "MarineZones.db",
         "Notice: Cannot open MarineZones.db (<db>/MarineZones.db), program will terminate. It could not be used (it "
         "is not a database file), so it was kept as <db>/MarineZones.db.bad and its previous version"},
        {"catalogue after the zones were put back", "MarineZones.db", "zir.db",
         "Notice: Cannot open zir.db (<db>/zir.db), program will terminate. It could not be read now (the file "
         "cannot be read); it was left as it is."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restore();
        const wxString damaged = db + "/" + c.damaged;
        ASSERT_TRUE(wxCopyFile(damaged, damaged + ".old", true));
        const std::string previous = tw::test::ReadFile(damaged);
        tw::test::WriteFile(damaged, std::string(4096, 'q'));

        tw::test::SeenBoxes seen;
        bool started = true;
        {
            FailingFiles disk;
            disk.Fail(db + "/" + c.failing, FailingFiles::Way::Read, SQLITE_IOERR_READ, pageSize);
            CRegistry settings;
            started = app.InitDB(settings);
        }
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());

        EXPECT_FALSE(started);
        const std::vector<wxString> boxes = seen.All();
        ASSERT_EQ(boxes.size(), 1u) << tw::test::SeenBoxes::Listed(boxes) << FailureLines();
        wxString expected = c.box;
        expected.Replace("<db>", db);
        EXPECT_TRUE(boxes[0].StartsWith(expected)) << boxes[0];
        ExpectNoDatabaseText(boxes[0]);
        if (std::string(c.damaged) != c.failing) {
            EXPECT_TRUE(boxes[0].Contains("The marine-zones database (" + damaged + ") cannot be used: it is not a "
                                          "database file. It was kept as " + damaged + ".bad"))
                << boxes[0];
            EXPECT_TRUE(boxes[0].EndsWith("(" + damaged + ".old), was put back in its place.")) << boxes[0];
        }
        EXPECT_TRUE(tw::test::ReadFile(damaged + ".bad") == std::string(4096, 'q'));
        EXPECT_TRUE(tw::test::ReadFile(damaged) == previous);
        EXPECT_FALSE(wxFileExists(damaged + ".old"));

        // The put-back was told in that box: the next start, on a disk that
        // reads again, does not tell it a second time.
        ResetApp();
        tw::test::ResetUi();
        tw::test::SeenBoxes again;
        CRegistry settings;
        EXPECT_TRUE(app.InitDB(settings));
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        EXPECT_EQ(tw::test::SeenBoxes::Listed(again.All()), "");
    }
}

// A missing database whose previous version cannot be checked within the
// check's time (a loaded machine): the start ends, nothing is moved, and
// the box does not send the user to the disk or the file's permissions.
TEST_F(DamageProofTest, ACheckPastItsTimeIsToldAsSuch)
{
    const wxString installed = db + "/zir.db";
    const int pageSize = QueryInt(installed, "PRAGMA page_size");
    ASSERT_TRUE(wxRenameFile(installed, installed + ".old"));
    const std::map<wxString, std::string> files = FilesOf(db);

    tw::test::SeenBoxes seen;
    {
        FailingFiles disk;
        disk.Fail(installed + ".old", FailingFiles::Way::Stall, SQLITE_OK, pageSize, -1,
                  static_cast<int>(CInit::kCheckMilliseconds) + 500);
        EXPECT_FALSE(CInit::InitializeAppFolders());
    }
    EXPECT_TRUE(tw::test::RunLoopUntilIdle());
    const std::vector<wxString> boxes = seen.All();
    ASSERT_EQ(boxes.size(), 1u) << tw::test::SeenBoxes::Listed(boxes) << FailureLines();
    EXPECT_TRUE(boxes[0].Contains("could not be read (checking it took too long), so the program cannot start. "
                                  "Nothing was moved or changed."))
        << boxes[0];
    EXPECT_FALSE(boxes[0].Contains("permissions")) << boxes[0];
    EXPECT_TRUE(FilesOf(db) == files) << "every file stays as it was";
}

// A zones update without the columns the zone and buoy choices live in is
// damaged for the program: it is moved aside once, with one box; the next
// start says nothing more, and the installed database keeps the choices.
TEST_F(DamageProofTest, AZonesUpdateWithoutTheChoiceColumnsIsRefusedOnce)
{
    const struct {
        const char* name;
        const char* sql;
        const char* why;
    } cases[] = {
        {"Buoys without selected", "ALTER TABLE Buoys DROP COLUMN selected", "Buoys has no column selected"},
        {"MZones without selected", "ALTER TABLE MZones DROP COLUMN selected", "MZones has no column selected"},
        {"MZones without zcode", "DROP INDEX mzones_zcode; ALTER TABLE MZones DROP COLUMN zcode",
         "MZones has no column zcode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restore();
        const wxString installed = db + "/MarineZones.db";
        const std::vector<wxString> chosen = Chosen(installed);
        const wxString pending = MakePending("MarineZones.db", 300);
        Exec(pending, c.sql);
        const std::string update = tw::test::ReadFile(pending);

        tw::test::SeenBoxes seen;
        CRegistry settings;
        EXPECT_TRUE(app.InitDB(settings));
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        const std::vector<wxString> boxes = seen.All();
        EXPECT_EQ(boxes.size(), 1u) << tw::test::SeenBoxes::Listed(boxes);
        EXPECT_FALSE(tw::test::BoxShown("Failed to copy user values"));
        EXPECT_TRUE(tw::test::LogContains(wxString("cannot be installed (") + c.why + ")")) << FailureLines();
        EXPECT_EQ(app.marineZonesDbVersion, 200);
        ResetApp();
        EXPECT_FALSE(wxFileExists(pending));
        EXPECT_TRUE(tw::test::ReadFile(pending + ".bad") == update);
        EXPECT_EQ(Chosen(installed), chosen);

        tw::test::ResetUi();
        tw::test::SeenBoxes again;
        EXPECT_TRUE(app.InitDB(settings));
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        EXPECT_TRUE(again.All().empty()) << tw::test::SeenBoxes::Listed(again.All());
    }
}

// An installed database without a column the program reads is damaged for
// the program, though the database itself refuses the statement only as an
// error of its own: it gives way to its previous version, with one box.
TEST_F(DamageProofTest, AnInstalledFileWithoutAColumnItNeedsGivesWayToItsPreviousVersion)
{
    for (const char* name : {"zir.db", "MarineZones.db"}) {
        SCOPED_TRACE(name);
        Restore();
        const wxString installed = db + "/" + name;
        ASSERT_TRUE(wxCopyFile(installed, installed + ".old", true));
        Exec(installed, "ALTER TABLE Version RENAME COLUMN Version TO v");
        const std::string refused = tw::test::ReadFile(installed);

        tw::test::SeenBoxes seen;
        CRegistry settings;
        EXPECT_TRUE(app.InitDB(settings));
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        const std::vector<wxString> boxes = seen.All();
        ASSERT_EQ(boxes.size(), 1u) << tw::test::SeenBoxes::Listed(boxes) << FailureLines();
        EXPECT_TRUE(boxes[0].Contains("(" + installed + ") cannot be used: Version has no column Version. It was kept "
                                      "as " + installed + ".bad"))
            << boxes[0];
        ResetApp();
        EXPECT_TRUE(tw::test::ReadFile(installed + ".bad") == refused);
        EXPECT_EQ(Version(installed), std::string(name) == "zir.db" ? 100 : 200);
    }
}

// The database folder on a disk mounted read-only, with an update waiting:
// the installed file can be read, so the installation is tried; the disk
// refuses the copy, and one box says so, in words. Nothing on the disk
// changes, and the program starts on the installed database.
TEST_F(DamageProofTest, AnUpdateOnAReadOnlyDiskIsToldInOneBox)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a read-only file system needs root";
    const wxString pending = MakePending("zir.db", 300);
    // Every batch has its folder, so a start writes nothing to the batch store.
    Exec(db + "/zir_user.db", "UPDATE batches SET Folder = '" + home.Path() + "' WHERE Folder = '' OR Folder IS NULL");
    const wxString staged = home.Path() + "/staged";
    CopyFolder(db, staged);
    const std::string folder(db.fn_str());
    tw::test::SmallDisk disk(db, "size=64m,mode=0755");
    ASSERT_TRUE(disk.Ready()) << disk.Reason();
    for (const auto& entry : std::filesystem::directory_iterator(std::string(staged.fn_str())))
        std::filesystem::copy(entry.path(), folder / entry.path().filename(), std::filesystem::copy_options::recursive);
    ASSERT_TRUE(disk.Remount(true)) << std::strerror(errno);
    const std::map<wxString, std::string> files = FilesOf(db);

    tw::test::SeenBoxes seen;
    CRegistry settings;
    EXPECT_TRUE(app.InitDB(settings));
    EXPECT_TRUE(tw::test::RunLoopUntilIdle());
    const std::vector<wxString> boxes = seen.All();
    ASSERT_EQ(boxes.size(), 1u) << tw::test::SeenBoxes::Listed(boxes) << FailureLines();
    EXPECT_EQ(boxes[0], "Notice: The update of the product database (zir.db) could not be installed: the disk is "
                        "read-only. The installed database is unchanged and stays in use; the update is kept and will "
                        "be installed at the next start.");
    EXPECT_EQ(app.productDbVersion, 100);
    ResetApp();
    EXPECT_TRUE(FilesOf(db) == files) << "every file stays as it was";
    EXPECT_TRUE(wxFileExists(pending));
}

// A marine-zones database that the one check calls damaged (the column the
// buoy choices live in missing, a page inside Buoys zeroed) is not opened
// and used as it stands, where every later read or store of the choices
// would fail: its sound previous version is put back and used, with one
// box; without one, the copy that comes with the program takes its place
// with the zones chosen in it and the buoys chosen in the rows that can
// still be read, also with one box.
TEST_F(DamageProofTest, AZonesDatabaseTheOneCheckCallsDamagedIsNotUsed)
{
    const struct {
        const char* name;
        void (*damage)(const wxString& path);
        const char* why;   // its beginning
        bool buoysPartly;  // some rows of Buoys can still be read
    } cases[] = {
        {"Buoys without selected", [](const wxString& p) { Exec(p, "ALTER TABLE Buoys DROP COLUMN selected"); },
         "Buoys has no column selected", false},
        {"a zeroed page inside Buoys", [](const wxString& p) { ZeroPage(p, LeafPageOf(p, "Buoys")); },
         "the database is damaged", true},
    };
    for (const auto& c : cases) {
        for (const bool previous : {true, false}) {
            SCOPED_TRACE(wxString(c.name) + (previous ? ", previous version kept" : ", no previous version"));
            Restore();
            const wxString installed = db + "/MarineZones.db";
            const std::vector<wxString> chosen = Chosen(installed);
            ASSERT_GT(chosen.size(), 2u);
            if (previous) {
                ASSERT_TRUE(wxCopyFile(installed, installed + ".old", true));
                Exec(installed + ".old", "UPDATE Version SET Version=150");
            }
            const std::vector<wxString> rowids = QueryTexts(installed, "SELECT rowid FROM Buoys");
            c.damage(installed);
            const std::string damaged = tw::test::ReadFile(installed);
            const std::vector<wxString> buoysLeft =
                c.buoysPartly ? ChosenRowByRow(installed, "Buoys", "StationID", rowids) : std::vector<wxString>();
            if (c.buoysPartly) {
                ASSERT_GT(buoysLeft.size(), 1u) << "chosen buoys on the pages that can be read";
            }
            const std::map<wxString, std::string> files = FilesOf(db);

            tw::test::SeenBoxes seen;
            CRegistry settings;
            const bool started = app.InitDB(settings);
            EXPECT_TRUE(tw::test::RunLoopUntilIdle());

            const std::vector<wxString> boxes = seen.All();
            EXPECT_EQ(boxes.size(), 1u) << tw::test::SeenBoxes::Listed(boxes) << FailureLines();
            const wxString box = boxes.empty() ? wxString() : boxes[0];
            ExpectNoDatabaseText(box);
            if (!previous) {
                EXPECT_TRUE(started);
                EXPECT_TRUE(box.StartsWith("Notice: The marine-zones database (" + installed + ") cannot be used: " +
                                           c.why))
                    << box;
                EXPECT_TRUE(box.EndsWith(". It was kept as " + installed + ".bad, and a new one was made from the one "
                                         "that comes with the program and is used instead. The zones chosen in it "
                                         "are still chosen; " +
                                         (c.buoysPartly ? wxString::Format("some of the buoys in it could not be "
                                                                           "read, but the %zu buoys chosen among the "
                                                                           "others are still chosen.",
                                                                           buoysLeft.size())
                                                        : wxString("the buoys chosen in it could not be read, so no "
                                                                   "buoy is chosen now."))))
                    << box;
                ResetApp();
                EXPECT_TRUE(tw::test::ReadFile(installed + ".bad") == damaged) << "the damaged file is kept";
                EXPECT_EQ(QueryTexts(installed, "SELECT zcode FROM MZones WHERE selected=1 ORDER BY 1"),
                          QueryTexts(installed + ".bad", "SELECT zcode FROM MZones WHERE selected=1 ORDER BY 1"));
                EXPECT_EQ(QueryTexts(installed, "SELECT StationID FROM Buoys WHERE selected=1 ORDER BY 1"), buoysLeft);
                continue;
            }
            ASSERT_TRUE(started);
            EXPECT_TRUE(box.StartsWith("Notice: The marine-zones database (" + installed + ") cannot be used: " + c.why))
                << box;
            EXPECT_TRUE(box.EndsWith(". It was kept as " + installed + ".bad, and its previous version, kept at its "
                                     "last update (" + installed + ".old), was put back and is used instead."))
                << box;
            EXPECT_EQ(app.marineZonesDbVersion, 150);
            // The program reads the choices from the file it runs on.
            ASSERT_NE(app.marineZonesDb, nullptr);
            int inUse = -1;
            try {
                inUse = app.marineZonesDb->ExecuteScalar("SELECT count(*) FROM Buoys WHERE selected=1") +
                        app.marineZonesDb->ExecuteScalar("SELECT count(*) FROM MZones WHERE selected=1");
            } catch (const wxSQLite3Exception& e) {
                ADD_FAILURE() << "reading the choices: " << e.GetMessage();
            }
            EXPECT_EQ(inUse, static_cast<int>(chosen.size()));
            ResetApp();
            EXPECT_FALSE(wxFileExists(installed + ".old"));
            EXPECT_TRUE(tw::test::ReadFile(installed + ".bad") == damaged);
            // The damaged file went aside: the one at its name keeps the choices.
            if (wxFileExists(installed + ".bad")) {
                EXPECT_EQ(Chosen(installed), chosen);
            }
        }
    }
}

// One read of the marine-zones database that fails once with EIO (which
// the database reports as damage), at each of the reads of its first page
// or of a page of Buoys that a start with updates waiting makes: the file
// is not moved aside and its older previous version, with nothing chosen,
// is not put back. The buoys and zones the user chose stay chosen, the
// updates are installed, and no box says anything was moved or kept.
TEST_F(DamageProofTest, OneReadOfTheZonesDatabaseThatFailsOnceMovesNothing)
{
    const wxString installed = db + "/MarineZones.db";
    const std::vector<wxString> chosen = Chosen(installed);
    ASSERT_GT(chosen.size(), 2u);
    const int pageSize = QueryInt(installed, "PRAGMA page_size");
    const long buoysPage = LeafPageOf(installed, "Buoys");
    ASSERT_GT(buoysPage, 1);
    const wxString start = home.Path() + "/start";
    // Starts after which the file had gone aside or the choices were lost.
    int starts = 0;
    int lost = 0;
    for (const bool zonesUpdate : {false, true}) {
        Restore();
        ASSERT_TRUE(wxCopyFile(installed, installed + ".old", true));
        Exec(installed + ".old",
             "UPDATE Version SET Version=150; UPDATE Buoys SET selected=0; UPDATE MZones SET selected=0");
        MakePending("zir.db", 300);
        if (zonesUpdate)
            MakePending("MarineZones.db", 301);
        CopyFolder(db, start);
        for (const long page : {1L, buoysPage}) {
            // How many reads of the page such a start makes.
            CopyFolder(start, db);
            int reads = 0;
            {
                FailingFiles disk;
                disk.FailOnce(installed, 0, FailingFiles::kDiskReadError, (page - 1) * pageSize, pageSize);
                CRegistry settings;
                ASSERT_TRUE(app.InitDB(settings));
                reads = disk.Reads();
            }
            ResetApp();
            EXPECT_GT(reads, 0);
            for (int nth = 1; nth <= reads; ++nth) {
                SCOPED_TRACE(wxString::Format("%s, read %d of %d of page %ld fails",
                                              zonesUpdate ? "both updates wait" : "a catalogue update waits", nth,
                                              reads, page));
                ResetApp();
                tw::test::ClearLog();
                tw::test::ResetUi();
                CopyFolder(start, db);
                tw::test::SeenBoxes seen;
                bool started = false;
                {
                    FailingFiles disk;
                    disk.FailOnce(installed, nth, FailingFiles::kDiskReadError, (page - 1) * pageSize, pageSize);
                    CRegistry settings;
                    started = app.InitDB(settings);
                }
                EXPECT_TRUE(tw::test::RunLoopUntilIdle());
                EXPECT_TRUE(started);
                EXPECT_EQ(tw::test::SeenBoxes::Listed(seen.All()), "") << FailureLines();
                EXPECT_EQ(app.productDbVersion, 300);
                EXPECT_EQ(app.marineZonesDbVersion, zonesUpdate ? 301 : 200);
                ResetApp();
                const bool kept = Chosen(installed) == chosen && !wxFileExists(installed + ".bad") &&
                                  wxFileExists(installed + ".old") &&
                                  Version(installed + ".old") == (zonesUpdate ? 200 : 150);
                EXPECT_TRUE(kept) << "file at its place: " << !wxFileExists(installed + ".bad") << ", chosen "
                                  << Chosen(installed).size() << " of " << chosen.size();
                ++starts;
                lost += kept ? 0 : 1;
            }
        }
    }
    EXPECT_EQ(lost, 0) << lost << " of " << starts << " starts moved the file aside or lost the choices";
}

// An update installed at a start, and then the installed file cannot be
// read (the disk fails its reads from then on): the box that ends the
// start says the update was installed and where the file it replaced is,
// never that nothing was moved or changed; so does the box of a start that
// ends on the other database.
TEST_F(DamageProofTest, TheBoxThatEndsAStartSaysWhatItsInstallationMoved)
{
    const int pageSize = QueryInt(db + "/zir.db", "PRAGMA page_size");
    const struct {
        const char* name;
        const char* updated;
        const char* failing;
        const char* box;
    } cases[] = {
        {"catalogue", "zir.db", "zir.db",
         "Notice: Cannot open zir.db (<db>/zir.db), program will terminate. It could not be read now (the file "
         "cannot be read). The update of the product database (<db>/zir.db) was installed at this start; the file it "
         "replaced was kept as <db>/zir.db.old. Please make sure the file can be read"},
        {"zones", "MarineZones.db", "MarineZones.db",
         "Notice: Cannot open MarineZones.db (<db>/MarineZones.db), program will terminate. It could not be read now "
         "(the file cannot be read). The update of the marine-zones database (<db>/MarineZones.db) was installed at "
         "this start; the file it replaced was kept as <db>/MarineZones.db.old. Please make sure the file can be "
         "read"},
        {"catalogue after the zones update", "MarineZones.db", "zir.db",
         "Notice: Cannot open zir.db (<db>/zir.db), program will terminate. It could not be read now (the file "
         "cannot be read); it was left as it is. Please make sure the file can be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restore();
        const wxString pending = MakePending(c.updated, 300);
        const wxString failing = db + "/" + c.failing;
        const std::vector<wxString> chosen = Chosen(db + "/MarineZones.db");

        tw::test::SeenBoxes seen;
        bool started = true;
        {
            FailingFiles disk;
            const bool afterInstall = std::string(c.updated) == c.failing;
            if (!afterInstall)
                disk.Fail(failing, FailingFiles::Way::Read, SQLITE_IOERR_READ, pageSize);
            CInit::SetInstallStepHook([&](const wxString& step) {
                if (afterInstall && step == wxString(c.updated) + ": removed")
                    disk.Fail(failing, FailingFiles::Way::Read, SQLITE_IOERR_READ, pageSize);
            });
            CRegistry settings;
            started = app.InitDB(settings);
            CInit::SetInstallStepHook({});
        }
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());

        EXPECT_FALSE(started);
        const std::vector<wxString> boxes = seen.All();
        ASSERT_EQ(boxes.size(), 1u) << tw::test::SeenBoxes::Listed(boxes) << FailureLines();
        wxString expected = c.box;
        expected.Replace("<db>", db);
        EXPECT_TRUE(boxes[0].StartsWith(expected)) << boxes[0];
        if (std::string(c.updated) != c.failing) {
            const wxString zones = db + "/MarineZones.db";
            EXPECT_TRUE(boxes[0].EndsWith(" The update of the marine-zones database (" + zones + ") was installed at "
                                          "this start; the file it replaced was kept as " + zones + ".old."))
                << boxes[0];
        }
        ExpectNoDatabaseText(boxes[0]);
        ResetApp();
        EXPECT_EQ(Version(db + "/" + c.updated), 300);
        EXPECT_FALSE(wxFileExists(pending));
        EXPECT_EQ(Chosen(db + "/MarineZones.db"), chosen);
    }
}
