// The one answer to whether a database file may be used, moved aside,
// replaced or deleted, on real files: only a file that is not a database,
// one the database finds damaged, or one without what the program needs is
// damaged; a file this version cannot use, one another program holds and
// one that cannot be opened stay.
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/wxsqlite3.h>

#include "core/DatabaseFailure.h"
#include "core/DatabaseVerdict.h"
#include "support/FailingFiles.h"
#include "support/OddDatabases.h"
#include "support/TestSupport.h"

namespace {

using tw::DatabaseVerdict;

// A small marine-zones database, as the program keeps one: a version, and
// buoys and zones with their choices, over several pages each.
void MakeZones(const wxString& path)
{
    tw::test::Exec(path,
                   "CREATE TABLE Version (Version INTEGER); INSERT INTO Version VALUES (7); "
                   "CREATE TABLE Buoys (StationID TEXT, Name TEXT, selected INTEGER NOT NULL DEFAULT 0); "
                   "CREATE TABLE MZones (zcode TEXT, region TEXT, selected INTEGER NOT NULL DEFAULT 0); "
                   "CREATE INDEX buoys_station ON Buoys(StationID); "
                   "INSERT INTO Buoys WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                   "SELECT 'B' || i, hex(randomblob(40)), i % 3 = 0 FROM n; "
                   "INSERT INTO MZones WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                   "SELECT 'Z' || i, hex(randomblob(40)), i % 5 = 0 FROM n");
}

// The page of the first row of Buoys.
long BuoysPage(const wxString& path)
{
    return tw::test::QueryInt(path, "SELECT pageno FROM dbstat WHERE name = 'Buoys' AND pagetype = 'leaf' "
                                    "ORDER BY pageno LIMIT 1");
}

wxSQLite3Exception FailureOf(const std::function<void()>& statement)
{
    try {
        statement();
    } catch (const wxSQLite3Exception& e) {
        return e;
    }
    ADD_FAILURE() << "the statement ran";
    return wxSQLite3Exception(0, "ran");
}

} // namespace

TEST(DatabaseVerdict, EachFileIsJudgedByWhatItProves)
{
    const struct {
        const char* name;
        std::function<void(const wxString&)> make;   // after MakeZones
        DatabaseVerdict verdict;
        const char* why;   // its beginning
    } cases[] = {
        {"sound", [](const wxString&) {}, DatabaseVerdict::Usable, ""},
        {"not a database", [](const wxString& p) { tw::test::WriteFile(p, std::string(8192, 'q')); },
         DatabaseVerdict::Damaged, "it is not a database file"},
        {"a page of Buoys zeroed",
         [](const wxString& p) { tw::test::Patch(p, (BuoysPage(p) - 1) * 4096, std::string(4096, '\0')); },
         DatabaseVerdict::Damaged, "the database is damaged"},
        {"a read version newer than this SQLite reads",
         [](const wxString& p) { tw::test::Patch(p, 19, std::string("\3", 1)); }, DatabaseVerdict::Damaged,
         "it is not a database file"},
        {"Buoys without selected",
         [](const wxString& p) { tw::test::Exec(p, "ALTER TABLE Buoys DROP COLUMN selected"); },
         DatabaseVerdict::Damaged, "Buoys has no column selected"},
        {"no MZones", [](const wxString& p) { tw::test::Exec(p, "DROP TABLE MZones"); }, DatabaseVerdict::Damaged,
         "MZones is missing"},
        {"Version without its column",
         [](const wxString& p) { tw::test::Exec(p, "ALTER TABLE Version RENAME COLUMN Version TO v"); },
         DatabaseVerdict::Damaged, "Version has no column Version"},
        {"an index ordered by a collation the program does not define",
         [](const wxString& p) { tw::test::AddIndexWithUnknownCollation(p, "MZones", "zcode"); },
         DatabaseVerdict::Unsupported, "this version of the program cannot use it"},
        {"a newer schema format", [](const wxString& p) { tw::test::MarkNewerSchemaFormat(p); },
         DatabaseVerdict::Unsupported, "this version of the program cannot use it"},
        {"written by a newer SQLite: read-only", [](const wxString& p) { tw::test::MarkNewerWriteVersion(p); },
         DatabaseVerdict::Usable, ""},
        {"missing", [](const wxString& p) { wxRemoveFile(p); }, DatabaseVerdict::Unreadable,
         "the file cannot be opened"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tw::test::TempDir dir;
        const wxString path = dir / "MarineZones.db";
        MakeZones(path);
        c.make(path);
        const tw::DatabaseCheck check = tw::CheckDatabaseFile(path, tw::Database::MarineZones);
        EXPECT_EQ(static_cast<int>(check.verdict), static_cast<int>(c.verdict)) << check.why << " / " << check.detail;
        EXPECT_TRUE(check.why.StartsWith(c.why)) << check.why;
        EXPECT_FALSE(check.why.Contains("]: ")) << check.why;
    }
}

// A file another program holds in a write is held, not damaged.
TEST(DatabaseVerdict, AFileHeldByAnotherConnectionIsHeld)
{
    tw::test::TempDir dir;
    const wxString path = dir / "MarineZones.db";
    MakeZones(path);
    wxSQLite3Database holder;
    holder.Open(path);
    holder.ExecuteUpdate("BEGIN EXCLUSIVE");
    holder.ExecuteUpdate("UPDATE Buoys SET selected = 1");
    const tw::DatabaseCheck check = tw::CheckDatabaseFile(path, tw::Database::MarineZones);
    holder.ExecuteUpdate("ROLLBACK");
    EXPECT_EQ(static_cast<int>(check.verdict), static_cast<int>(DatabaseVerdict::Held)) << check.detail;
}

// The failures statements meet: only the database's proof of damage and the
// program's own refusal of what it needs prove damage; an error of the
// database's own (a collation it lacks, a newer format) or a failure the
// program raised for another reason does not.
TEST(DatabaseVerdict, OnlyProofOfDamageCountsAsDamage)
{
    tw::test::TempDir dir;
    const wxString path = dir / "MarineZones.db";
    MakeZones(path);
    tw::test::AddIndexWithUnknownCollation(path, "Buoys", "Name");
    const wxSQLite3Exception collation = FailureOf([&] { tw::test::Exec(path, "UPDATE Buoys SET Name = 'x'"); });
    EXPECT_TRUE(collation.GetMessage().Contains("no such collation sequence")) << collation.GetMessage();

    const wxString newer = dir / "newer.db";
    MakeZones(newer);
    tw::test::MarkNewerSchemaFormat(newer);
    const wxSQLite3Exception format = FailureOf([&] { tw::test::QueryInt(newer, "SELECT count(*) FROM Buoys"); });

    const wxString garbage = dir / "garbage.db";
    tw::test::WriteFile(garbage, std::string(8192, 'q'));
    const wxSQLite3Exception notADatabase =
        FailureOf([&] { tw::test::QueryInt(garbage, "SELECT count(*) FROM sqlite_master"); });

    const struct {
        const char* name;
        wxSQLite3Exception failure;
        DatabaseVerdict verdict;
    } cases[] = {
        {"a collation the program does not define", collation, DatabaseVerdict::Unsupported},
        {"a newer schema format", format, DatabaseVerdict::Unsupported},
        {"not a database", notADatabase, DatabaseVerdict::Damaged},
        {"the program's check refuses it", tw::NotAsNeeded("Buoys has no column selected"), DatabaseVerdict::Damaged},
        {"a statement stopped for taking too long",
         wxSQLite3Exception(WXSQLITE_ERROR, "copying the selections took too long"), DatabaseVerdict::Unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(static_cast<int>(tw::VerdictOf(c.failure)), static_cast<int>(c.verdict)) << c.failure.GetMessage();
        EXPECT_EQ(tw::ProvesDamage(c.failure), c.verdict == DatabaseVerdict::Damaged);
    }
    // Caught and thrown again as the wrapper's own type, the program's
    // refusal is still proof.
    const wxSQLite3Exception refused = FailureOf([] { throw tw::NotAsNeeded("MZones is missing"); });
    EXPECT_TRUE(tw::ProvesDamage(refused));
}

// A read the disk fails once with EIO (which the database takes for damage
// in a statement, and for a page it could not get in its integrity check),
// at any of the reads one check makes of the file's first page or of a page
// of Buoys: the check looks again and finds the file usable, telling what
// the first look met. Failing at every look, the file is not usable.
TEST(DatabaseVerdict, AReadThatFailsOnceIsLookedAtAgain)
{
    tw::test::TempDir dir;
    const wxString path = dir / "MarineZones.db";
    MakeZones(path);
    const int pageSize = tw::test::QueryInt(path, "PRAGMA page_size");
    for (const long page : {1L, BuoysPage(path)}) {
        int reads = 0;
        {
            tw::test::FailingFiles disk;
            disk.FailOnce(path, 0, tw::test::FailingFiles::kDiskReadError, (page - 1) * pageSize, pageSize);
            ASSERT_TRUE(tw::CheckDatabaseFile(path, tw::Database::MarineZones).Usable());
            reads = disk.Reads();
        }
        ASSERT_GT(reads, 0);
        for (int nth = 1; nth <= reads; ++nth) {
            SCOPED_TRACE(wxString::Format("read %d of %d of page %ld fails", nth, reads, page));
            tw::test::FailingFiles disk;
            disk.FailOnce(path, nth, tw::test::FailingFiles::kDiskReadError, (page - 1) * pageSize, pageSize);
            const tw::DatabaseCheck check = tw::CheckDatabaseFile(path, tw::Database::MarineZones);
            EXPECT_EQ(static_cast<int>(check.verdict), static_cast<int>(DatabaseVerdict::Usable))
                << check.why << " / " << check.detail;
            EXPECT_TRUE(check.detail.Contains("second look")) << check.detail;
        }
        tw::test::FailingFiles disk;
        disk.Fail(path, tw::test::FailingFiles::Way::Read, tw::test::FailingFiles::kDiskReadError,
                  (page - 1) * pageSize, pageSize);
        EXPECT_FALSE(tw::CheckDatabaseFile(path, tw::Database::MarineZones).Usable());
    }
}
