// A run of statements stored together or not at all (tw::Transaction): a
// commit another program refuses, or a full disk part-way, leaves nothing
// of the run stored and the connection outside any transaction of its own;
// inside a caller's transaction only the run itself is undone.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/wxsqlite3.h>
// After the wrapper, whose names its macros would take.
#include <sqlite3.h>

#include "core/Transaction.h"
#include "support/TestSupport.h"

namespace {

class TransactionTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        tw::test::Exec(path, "CREATE TABLE t (v)");
        db.Open(path);
        db.SetBusyTimeout(20);
    }

    // The values stored, as another program reads them.
    std::vector<wxString> Stored() { return tw::test::QueryTexts(path, "SELECT v FROM t ORDER BY v"); }

    // A second connection that keeps a read transaction open (a backup tool
    // or a database browser): a commit cannot take the file meanwhile.
    void StartReader()
    {
        reader.Open(path);
        reader.ExecuteUpdate("BEGIN");
        reader.ExecuteScalar("SELECT count(*) FROM t");
    }
    void EndReader()
    {
        if (reader.IsOpen()) {
            reader.ExecuteUpdate("COMMIT");
            reader.Close();
        }
    }

    // From the `failing`th write on, a value written needs room that the
    // disk does not have (SQLITE_FULL, as on a full disk).
    void FillDisk(int failing)
    {
        db.ExecuteUpdate("CREATE TEMP TABLE writes (n)");
        db.ExecuteUpdate("CREATE TEMP TABLE ballast (b)");
        db.ExecuteUpdate("PRAGMA temp.max_page_count = 64");
        db.ExecuteUpdate(wxString::Format("CREATE TEMP TRIGGER full AFTER INSERT ON main.t BEGIN "
                                          "INSERT INTO writes VALUES (1); "
                                          "INSERT INTO ballast SELECT zeroblob(1000000) "
                                          "WHERE (SELECT count(*) FROM writes) >= %d; END",
                                          failing));
    }

    tw::test::TempDir dir;
    const wxString path = dir / "unit.db";
    wxSQLite3Database db;
    wxSQLite3Database reader;
};

TEST_F(TransactionTest, ARefusedRunStoresNothingOfItself)
{
    struct Case {
        const char* name;
        std::function<void(TransactionTest&)> refuse;   // before the run
        int code;                                       // of the failure thrown
    };
    const Case cases[] = {
        {"another program reading at the commit", [](TransactionTest& t) { t.StartReader(); }, SQLITE_BUSY},
        {"a full disk at the first write", [](TransactionTest& t) { t.FillDisk(1); }, SQLITE_FULL},
        {"a full disk at the second write", [](TransactionTest& t) { t.FillDisk(2); }, SQLITE_FULL},
    };
    for (const bool inCallers : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (inCallers ? ", inside a caller's transaction" : ""));
            db.ExecuteUpdate("DELETE FROM t");
            if (inCallers) {
                db.Begin();
                db.ExecuteUpdate("INSERT INTO t VALUES ('caller')");
            }
            c.refuse(*this);
            int code = 0;
            try {
                tw::Transaction run(db);
                db.ExecuteUpdate("INSERT INTO t VALUES ('a')");
                db.ExecuteUpdate("INSERT INTO t VALUES ('b')");
                run.Commit();
            } catch (const wxSQLite3Exception& e) {
                code = e.GetExtendedErrorCode() & 0xff;
            }
            db.ExecuteUpdate("DROP TRIGGER IF EXISTS temp.full");
            db.ExecuteUpdate("DROP TABLE IF EXISTS temp.writes");
            db.ExecuteUpdate("DROP TABLE IF EXISTS temp.ballast");

            if (inCallers && c.code == SQLITE_BUSY) {
                // The run is the caller's to commit: the caller's commit is
                // the one refused.
                EXPECT_EQ(code, 0);
                EXPECT_FALSE(db.GetAutoCommit());
                EXPECT_THROW(db.Commit(), wxSQLite3Exception);
                db.Rollback();
                EndReader();
                EXPECT_TRUE(Stored().empty());
                continue;
            }
            EndReader();
            EXPECT_EQ(code, c.code);
            if (inCallers) {
                ASSERT_FALSE(db.GetAutoCommit()) << "the caller's transaction goes on";
                db.Commit();
                EXPECT_EQ(Stored(), std::vector<wxString>({"caller"})) << "only the run is undone";
            } else {
                EXPECT_TRUE(db.GetAutoCommit()) << "no transaction left open";
                EXPECT_TRUE(Stored().empty());
            }
            // A later statement is stored by itself again.
            db.ExecuteUpdate("INSERT INTO t VALUES ('later')");
            EXPECT_EQ(Stored().back(), "later");
        }
    }
}

// A run that leaves by an exception of its own is undone; one that commits
// is stored, also when it is a caller's savepoint.
TEST_F(TransactionTest, ARunIsUndoneUnlessCommitted)
{
    EXPECT_THROW(
        {
            tw::Transaction run(db);
            db.ExecuteUpdate("INSERT INTO t VALUES ('a')");
            throw std::runtime_error("the command gave up");
        },
        std::runtime_error);
    EXPECT_TRUE(db.GetAutoCommit());
    EXPECT_TRUE(Stored().empty());

    db.Begin();
    {
        tw::Transaction outer(db);
        db.ExecuteUpdate("INSERT INTO t VALUES ('b')");
        {
            tw::Transaction inner(db);
            db.ExecuteUpdate("INSERT INTO t VALUES ('c')");
        }
        outer.Commit();
    }
    db.Commit();
    EXPECT_EQ(Stored(), std::vector<wxString>({"b"}));
}

} // namespace
