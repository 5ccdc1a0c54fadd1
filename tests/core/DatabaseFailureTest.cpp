// What a user is told of a database that refuses a statement: a database
// that another connection holds is named with its file and the user is asked
// to try again; any other failure is its sentence alone, without the code the
// wrapper puts before it.
#include <functional>

#include <gtest/gtest.h>
#include <wx/wxsqlite3.h>

#include "core/DatabaseFailure.h"
#include "support/TestSupport.h"

namespace {

constexpr const char* kTryAgain =
    " is in use by another program, so this could not be done. Please try again in a moment.";

// The failure a statement on `path` meets while a second connection holds
// the file in an exclusive transaction.
wxSQLite3Exception HeldFailure(const wxString& path, const std::function<void(wxSQLite3Database&)>& statement)
{
    wxSQLite3Database holder;
    holder.Open(path);
    holder.ExecuteUpdate("CREATE TABLE IF NOT EXISTS t (v)");
    holder.ExecuteUpdate("BEGIN EXCLUSIVE");
    wxSQLite3Database db;
    db.Open(path);
    db.SetBusyTimeout(10);
    try {
        statement(db);
    } catch (const wxSQLite3Exception& e) {
        holder.ExecuteUpdate("ROLLBACK");
        return e;
    }
    holder.ExecuteUpdate("ROLLBACK");
    ADD_FAILURE() << "the statement ran while the file was held";
    return wxSQLite3Exception(0, "ran");
}

} // namespace

// Each database held by a second connection, on a read and on a write, is
// named by what it is and by its file; the database's text stays out.
TEST(DatabaseFailure, AHeldDatabaseIsNamedWithItsFile)
{
    tw::test::TempDir dir;
    const struct {
        tw::Database db;
        const char* named;
    } databases[] = {
        {tw::Database::BatchStore, "The batch store (zir_user.db)"},
        {tw::Database::Catalogue, "The product database (zir.db)"},
        {tw::Database::MarineZones, "The marine-zones database (MarineZones.db)"},
        {tw::Database::Unknown, "One of the program's databases"},
    };
    const struct {
        const char* what;
        std::function<void(wxSQLite3Database&)> statement;
    } statements[] = {
        {"a read", [](wxSQLite3Database& db) { db.ExecuteQuery("SELECT v FROM t").NextRow(); }},
        {"a write", [](wxSQLite3Database& db) { db.ExecuteUpdate("INSERT INTO t VALUES (1)"); }},
    };
    for (const auto& s : statements) {
        const wxSQLite3Exception e = HeldFailure(dir / "held.db", s.statement);
        EXPECT_TRUE(tw::HeldElsewhere(e)) << e.GetMessage();
        EXPECT_TRUE(e.GetMessage().Contains("locked")) << "the log's text, from the database";
        for (const auto& d : databases) {
            SCOPED_TRACE(std::string(s.what) + ": " + d.named);
            EXPECT_EQ(tw::DatabaseFailureText(e, d.db), wxString(d.named) + kTryAgain);
        }
    }
    // A failure that names its database is told by that name, whatever
    // database its handler names.
    const wxSQLite3Exception held = HeldFailure(dir / "held.db", statements[0].statement);
    try {
        tw::OnDatabase(tw::Database::Catalogue, [&] { throw held; });
        ADD_FAILURE() << "not thrown";
    } catch (const wxSQLite3Exception& e) {
        EXPECT_EQ(e.GetMessage(), held.GetMessage());
        EXPECT_EQ(tw::DatabaseFailureText(e, tw::Database::BatchStore),
                  wxString("The product database (zir.db)") + kTryAgain);
        // Named once: an outer reader does not rename it.
        try {
            tw::OnDatabase(tw::Database::MarineZones, [&] { throw; });
        } catch (const wxSQLite3Exception& again) {
            EXPECT_EQ(tw::DatabaseFailureText(again, tw::Database::Unknown),
                      wxString("The product database (zir.db)") + kTryAgain);
        }
    }
    EXPECT_EQ(tw::OnDatabase(tw::Database::Catalogue, [] { return 7; }), 7);

    // Locked rather than busy, and either with an extended code.
    for (const int code : {6, 262, 517}) {
        const wxSQLite3Exception e(code, "held");
        EXPECT_TRUE(tw::HeldElsewhere(e)) << code;
        EXPECT_EQ(tw::DatabaseFailureText(e, tw::Database::Catalogue),
                  wxString("The product database (zir.db)") + kTryAgain);
    }
}

// Other failures are their sentence without the wrapper's code, whichever
// database they come from; the log keeps the whole message.
TEST(DatabaseFailure, OtherFailuresAreTheirSentenceAlone)
{
    const struct {
        const char* what;
        wxSQLite3Exception e;
        const char* told;
    } cases[] = {
        {"the program's own failure", wxSQLite3Exception(WXSQLITE_ERROR, "storing them took too long and was stopped; "
                                                                         "nothing was changed"),
         "storing them took too long and was stopped; nothing was changed"},
        {"a damaged file", wxSQLite3Exception(11, "database disk image is malformed"),
         "database disk image is malformed"},
        {"a constraint, extended code", wxSQLite3Exception(2067, "UNIQUE constraint failed: t.v"),
         "UNIQUE constraint failed: t.v"},
        {"a sentence that holds brackets", wxSQLite3Exception(1, "near \"[1]: x\": syntax error"),
         "near \"[1]: x\": syntax error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(tw::HeldElsewhere(c.e));
        EXPECT_TRUE(c.e.GetMessage().Contains("]: ")) << "the wrapper's code is in the message";
        EXPECT_EQ(tw::FailureReason(c.e), c.told);
        for (const tw::Database db : {tw::Database::BatchStore, tw::Database::Catalogue, tw::Database::MarineZones})
            EXPECT_EQ(tw::DatabaseFailureText(c.e, db), c.told);
    }
}
