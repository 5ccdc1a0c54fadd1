// What a user is told of a database that refuses a statement: the database
// is named with its file, with what the failure means for the user (held by
// another connection: try again; a full disk, a damaged file...), never with
// the database's own text; a failure the program raised itself is its
// sentence, without the code the wrapper puts before it.
#include <algorithm>
#include <functional>
#include <string>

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

// Every other failure names its database and file and says what it means
// for the user, whatever text the database gave after its code (some
// damaged files give none); the database's own text is never part of it.
// A failure the program raised itself keeps its own sentence.
TEST(DatabaseFailure, EveryFailureNamesItsDatabaseAndWhatItMeans)
{
    const struct {
        const char* what;
        wxSQLite3Exception e;
        const char* told;   // of the batch store
    } cases[] = {
        {"the program's own failure", wxSQLite3Exception(WXSQLITE_ERROR, "storing them took too long and was stopped; "
                                                                         "nothing was changed"),
         "storing them took too long and was stopped; nothing was changed"},
        {"the program's own failure without a sentence", wxSQLite3Exception(WXSQLITE_ERROR, ""),
         "The batch store (zir_user.db) failed, so this could not be done."},
        {"a full disk", wxSQLite3Exception(13, "database or disk is full"),
         "The disk holding the batch store (zir_user.db) is full, so nothing was changed. Please make room on that "
         "disk and try again."},
        {"a read-only folder, extended code", wxSQLite3Exception(1544, "attempt to write a readonly database"),
         "The batch store (zir_user.db) cannot be written (the file or its folder is read-only), so nothing was "
         "changed."},
        {"a damaged file", wxSQLite3Exception(11, "database disk image is malformed"),
         "The batch store (zir_user.db) is damaged, so this could not be done."},
        {"a damaged file with nothing after its code", wxSQLite3Exception(11, ""),
         "The batch store (zir_user.db) is damaged, so this could not be done."},
        {"a file that is not a database", wxSQLite3Exception(26, "file is not a database"),
         "The batch store (zir_user.db) is damaged, so this could not be done."},
        {"a disk error, extended code", wxSQLite3Exception(1034, "disk I/O error"),
         "The batch store (zir_user.db) could not be read or written (a disk error), so this could not be done."},
        {"a file that cannot be opened", wxSQLite3Exception(14, "unable to open database file"),
         "The batch store (zir_user.db) could not be opened, so this could not be done."},
        {"no memory left", wxSQLite3Exception(7, "out of memory"),
         "There was not enough memory to use the batch store (zir_user.db), so this could not be done."},
        {"a constraint, extended code", wxSQLite3Exception(2067, "UNIQUE constraint failed: t.v"),
         "The batch store (zir_user.db) refused the change, so nothing was changed."},
        {"a table that is not there, a sentence that holds brackets",
         wxSQLite3Exception(1, "no such table: t[1]: x"),
         "The batch store (zir_user.db) is not as the program expects it (it may be damaged or from another "
         "version), so this could not be done."},
        {"any other failure", wxSQLite3Exception(20, "datatype mismatch"),
         "The batch store (zir_user.db) failed, so this could not be done."},
    };
    const struct {
        tw::Database db;
        const char* named;
    } others[] = {
        {tw::Database::Catalogue, "product database (zir.db)"},
        {tw::Database::MarineZones, "marine-zones database (MarineZones.db)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(tw::HeldElsewhere(c.e));
        EXPECT_TRUE(c.e.GetMessage().Contains("]: ")) << "the wrapper's code is in the message";
        const wxString told = tw::DatabaseFailureText(c.e, tw::Database::BatchStore);
        EXPECT_EQ(told, c.told);
        const wxString reason = tw::FailureReason(c.e);
        if (c.e.GetExtendedErrorCode() != WXSQLITE_ERROR && !reason.empty()) {
            EXPECT_FALSE(told.Contains(reason)) << "the database's text is for the log";
        }
        // Each database by its own name, never the batch store's.
        for (const auto& other : others) {
            wxString expected = c.told;
            expected.Replace("batch store (zir_user.db)", other.named);
            EXPECT_EQ(tw::DatabaseFailureText(c.e, other.db), expected);
        }
        // A failure that carries its database is told by that name.
        wxString expected = c.told;
        expected.Replace("batch store (zir_user.db)", "product database (zir.db)");
        EXPECT_EQ(tw::DatabaseFailureText(tw::NamedDatabaseFailure(c.e, tw::Database::Catalogue),
                                          tw::Database::BatchStore),
                  expected);
    }
}

// The reason of a failure is the database's text after the wrapper's code,
// and the code in words when the database gave no text; the start-up's
// notice of a damaged batch store says why.
TEST(DatabaseFailure, AFailureWithNoTextAfterItsCodeHasItsReasonInWords)
{
    const struct {
        wxSQLite3Exception e;
        const char* reason;
    } cases[] = {
        {wxSQLite3Exception(11, ""), "the file is damaged"},
        {wxSQLite3Exception(26, ""), "the file is not a database"},
        {wxSQLite3Exception(13, ""), "the disk is full"},
        {wxSQLite3Exception(5, ""), "another program is using it"},
        {wxSQLite3Exception(264, ""), "the file or its folder is read-only"},
        {wxSQLite3Exception(11, "database disk image is malformed"), "database disk image is malformed"},
        {wxSQLite3Exception(WXSQLITE_ERROR, "reading it took too long"), "reading it took too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.e.GetMessage().utf8_string());
        EXPECT_EQ(tw::FailureReason(c.e), c.reason);
    }
    const wxSQLite3Exception damaged(11, "");
    EXPECT_EQ(damaged.GetMessage(), "database disk image is malformed[11]: ");
    EXPECT_EQ("Error updating zir_user.db: " + tw::DatabaseFailureText(damaged, tw::Database::BatchStore),
              "Error updating zir_user.db: The batch store (zir_user.db) is damaged, so this could not be done.");
}

// Failures the database really gives: a full disk, a file opened read-only,
// a damaged page and a damaged header are each told by what they mean.
TEST(DatabaseFailure, RealFailuresAreToldByWhatTheyMean)
{
    tw::test::TempDir dir;
    const wxString path = dir / "zir_user.db";
    tw::test::Exec(path, "CREATE TABLE t (v)");
    tw::test::Exec(path, "INSERT INTO t WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                         "SELECT randomblob(100) FROM n");

    auto failure = [](const std::function<void()>& statement) {
        try {
            statement();
        } catch (const wxSQLite3Exception& e) {
            return e;
        }
        ADD_FAILURE() << "the statement ran";
        return wxSQLite3Exception(0, "ran");
    };
    {
        // The room the database may take is used up: as a full disk.
        wxSQLite3Database db;
        db.Open(path);
        db.ExecuteUpdate("CREATE TEMP TABLE ballast (b)");
        db.ExecuteUpdate("PRAGMA temp.max_page_count = 16");
        const wxSQLite3Exception e =
            failure([&] { db.ExecuteUpdate("INSERT INTO ballast VALUES (zeroblob(1000000))"); });
        EXPECT_EQ(e.GetExtendedErrorCode(), 13) << e.GetMessage();
        EXPECT_TRUE(tw::DatabaseFailureText(e, tw::Database::BatchStore)
                        .StartsWith("The disk holding the batch store (zir_user.db) is full, so nothing was changed."));
    }
    {
        wxSQLite3Database db;
        db.Open(path, wxEmptyString, WXSQLITE_OPEN_READONLY);
        const wxSQLite3Exception e = failure([&] { db.ExecuteUpdate("INSERT INTO t VALUES (1)"); });
        EXPECT_EQ(tw::DatabaseFailureText(e, tw::Database::BatchStore),
                  "The batch store (zir_user.db) cannot be written (the file or its folder is read-only), so nothing "
                  "was changed.");
    }
    // The table's pages zeroed, then the file's header.
    std::string bytes = tw::test::ReadFile(path);
    ASSERT_GT(bytes.size(), 3u * 4096);
    std::fill(bytes.begin() + 4096, bytes.begin() + 3 * 4096, '\0');
    ASSERT_TRUE(tw::test::WriteFile(path, bytes));
    for (const bool header : {false, true}) {
        SCOPED_TRACE(header ? "damaged header" : "damaged page");
        if (header) {
            std::fill(bytes.begin(), bytes.begin() + 100, 'x');
            ASSERT_TRUE(tw::test::WriteFile(path, bytes));
        }
        wxSQLite3Database db;
        const wxSQLite3Exception e = failure([&] {
            db.Open(path);
            db.ExecuteScalar("SELECT count(*) FROM t WHERE length(v) > 0");
        });
        EXPECT_EQ(tw::DatabaseFailureText(e, tw::Database::BatchStore),
                  "The batch store (zir_user.db) is damaged, so this could not be done.")
            << e.GetMessage();
    }
}
