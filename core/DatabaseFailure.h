// The words in which a user is told that one of the program's databases
// refused a statement: the callers put them in their message (the windows'
// error gate in its one box, start-up in its notice). The database's own
// text, with the wrapper's code before it ("database is locked[5]: ...",
// "WXSQLITE_ERROR[1000]: ..."), is for the log
// (wxSQLite3Exception::GetMessage).
#pragma once

#include <wx/string.h>
#include <wx/wxsqlite3.h>

namespace tw {

// The program's databases, as a failure names them.
enum class Database {
    BatchStore,    // zir_user.db: the batches and their items
    Catalogue,     // zir.db: the products
    MarineZones,   // MarineZones.db: forecast zones and buoys
    Unknown,       // one of them, not known which
};

// Whether a database failed because another connection holds it: busy or
// locked, whatever extended code the database adds.
bool HeldElsewhere(const wxSQLite3Exception& e);

// Whether a failure proves the file damaged, so that it may be moved aside
// or replaced (tw::VerdictOf in core/DatabaseVerdict.h): it is not a
// database, it is damaged (whatever extended code the database adds), or
// the program's own check found a table or column it needs missing or not
// as it needs it (tw::NotAsNeeded). Anything else (a disk error, a refused
// open or permission, no memory, a read-only file, a statement stopped for
// taking too long, another program holding it, a file this version cannot
// use) says nothing of the file: it stays as it is.
bool ProvesDamage(const wxSQLite3Exception& e);

// The message of a failure without the code the wrapper puts before it:
// "storing them took too long..." for "WXSQLITE_ERROR[1000]: storing them
// took too long...". When the database gave no text after its code
// ("database disk image is malformed[11]: "), the code in words: "the file
// is damaged".
wxString FailureReason(const wxSQLite3Exception& e);

// A failure that says which database it came from, for a reader that a
// command calls beside statements on another database: the words told of it
// name that database, whatever database the command's handler names.
class NamedDatabaseFailure : public wxSQLite3Exception
{
public:
    NamedDatabaseFailure(const wxSQLite3Exception& e, Database db) : wxSQLite3Exception(e), m_db(db) {}
    Database Which() const { return m_db; }

private:
    Database m_db;
};

// Runs `statements`, which go to database `db`, and returns what they
// return; a wxSQLite3Exception they throw leaves as a NamedDatabaseFailure.
template <class Statements>
decltype(auto) OnDatabase(Database db, Statements&& statements)
{
    try {
        return statements();
    } catch (const NamedDatabaseFailure&) {
        throw;
    } catch (const wxSQLite3Exception& e) {
        throw NamedDatabaseFailure(e, db);
    }
}

// What a user is told of a failure of `db` (of the database a
// NamedDatabaseFailure names), in one or two sentences that name the
// database and its file and say what the failure means: held by another
// program (try again in a moment), a full disk or a file that may not be
// written (nothing was changed), a damaged file, a disk error, and so on.
// A failure the program raised itself (WXSQLITE_ERROR) is told in its own
// sentence (FailureReason). The database's own text is never part of it.
wxString DatabaseFailureText(const wxSQLite3Exception& e, Database db);

} // namespace tw
