/*
 * Turns a wxSQLite3Exception into words for the user. HeldElsewhere and ProvesDamage sort a
 * failure by its primary code or by its verdict. FailureReason strips the wrapper's "[code]: "
 * prefix from the message, and falls back to the code in words when nothing follows it.
 * DatabaseFailureText picks one sentence per primary code and names the database, taking the
 * database from a NamedDatabaseFailure when the exception is one. It passes the program's own
 * WXSQLITE_ERROR failures through FailureReason.
 */
#include "core/DatabaseFailure.h"

#include "core/DatabaseVerdict.h"

#include <sqlite3.h>

namespace tw {

namespace {

// The primary code of a failure: the low byte of an extended one.
int PrimaryCode(const wxSQLite3Exception& e)
{
    // Keeps only the primary result code, so every extended variant is told as its primary one;
    // for example, SQLITE_BUSY_SNAPSHOT (517) becomes 517 & 0xff = 5, which is SQLITE_BUSY.
    return e.GetExtendedErrorCode() & 0xff;
}

// A database as a sentence begins with it.
wxString Named(Database db)
{
    switch (db) {
    case Database::BatchStore: return wxS("The batch store (zir_user.db)");
    case Database::Catalogue: return wxS("The product database (zir.db)");
    case Database::MarineZones: return wxS("The marine-zones database (MarineZones.db)");
    case Database::Unknown: break;
    }
    return wxS("One of the program's databases");
}

// The same inside a sentence.
wxString NamedWithin(Database db)
{
    const wxString named = Named(db);
    // Lowers only the first letter: "The batch store (zir_user.db)" becomes "the batch store
    // (zir_user.db)".
    return named.Left(1).Lower() + named.Mid(1);
}

} // namespace

bool HeldElsewhere(const wxSQLite3Exception& e)
{
    const int code = PrimaryCode(e);
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

bool ProvesDamage(const wxSQLite3Exception& e)
{
    return VerdictOf(e) == DatabaseVerdict::Damaged;
}

wxString FailureReason(const wxSQLite3Exception& e)
{
    const wxString message = e.GetMessage();
    const wxString code = wxString::Format("[%d]: ", e.GetExtendedErrorCode());
    // Looks for the exact "[<extended code>]: " text, as in "database is locked[5]: ", and keeps
    // what follows it; without that marker the whole message is kept.
    const int at = message.Find(code);
    const wxString reason = at == wxNOT_FOUND ? message : message.Mid(static_cast<size_t>(at) + code.length());
    // A WXSQLITE_ERROR failure returns even an empty reason, so that DatabaseFailureText can fall
    // back to its generic sentence instead of a code in words.
    if (!reason.empty() || e.GetExtendedErrorCode() == WXSQLITE_ERROR)
        return reason;
    // The database gave no text of its own: its code in words.
    switch (PrimaryCode(e)) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return wxS("another program is using it");
    case SQLITE_FULL: return wxS("the disk is full");
    case SQLITE_READONLY: return wxS("the file or its folder is read-only");
    case SQLITE_CORRUPT: return wxS("the file is damaged");
    case SQLITE_NOTADB: return wxS("the file is not a database");
    case SQLITE_IOERR: return wxS("the disk could not be read or written");
    case SQLITE_CANTOPEN: return wxS("the file could not be opened");
    case SQLITE_NOMEM: return wxS("there was not enough memory");
    // Any other code gets SQLite's own fixed text for the extended code.
    default: return wxString::FromUTF8(sqlite3_errstr(e.GetExtendedErrorCode()));
    }
}

wxString DatabaseFailureText(const wxSQLite3Exception& e, Database db)
{
    // The database that a NamedDatabaseFailure carries replaces the one the caller passed.
    if (const auto* named = dynamic_cast<const NamedDatabaseFailure*>(&e))
        db = named->Which();
    // The program's own failures are told in their own sentence.
    if (e.GetExtendedErrorCode() == WXSQLITE_ERROR) {
        const wxString sentence = FailureReason(e);
        if (!sentence.empty())
            return sentence;
        return Named(db) + wxS(" failed, so this could not be done.");
    }
    // kNotAsNeeded is told as SQLITE_ERROR, which gives the "not as the program expects" sentence;
    // every other code is reduced to its primary one.
    const int code = e.GetExtendedErrorCode() == kNotAsNeeded ? SQLITE_ERROR : PrimaryCode(e);
    switch (code) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Named(db) + wxS(" is in use by another program, so this could not be done. Please try again in a "
                               "moment.");
    case SQLITE_FULL:
        return wxS("The disk holding ") + NamedWithin(db) +
               wxS(" is full, so nothing was changed. Please make room on that disk and try again.");
    case SQLITE_READONLY:
        return Named(db) + wxS(" cannot be written (the file or its folder is read-only), so nothing was changed.");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return Named(db) + wxS(" is damaged, so this could not be done.");
    case SQLITE_IOERR:
        return Named(db) + wxS(" could not be read or written (a disk error), so this could not be done.");
    case SQLITE_CANTOPEN:
        return Named(db) + wxS(" could not be opened, so this could not be done.");
    case SQLITE_NOMEM:
        return wxS("There was not enough memory to use ") + NamedWithin(db) + wxS(", so this could not be done.");
    case SQLITE_ERROR:
        // A table or column the program reads is not there.
        return Named(db) + wxS(" is not as the program expects it (it may be damaged or from another version), so "
                               "this could not be done.");
    case SQLITE_CONSTRAINT:
        return Named(db) + wxS(" refused the change, so nothing was changed.");
    default:
        return Named(db) + wxS(" failed, so this could not be done.");
    }
}

} // namespace tw
