// Whether a database file of the program may be used, and what may be done
// with it when it may not: the one answer that every step asks before it
// moves a database file aside, replaces it or deletes it. Only proof of
// damage lets a file go; a file that cannot be read now, or that this
// version of the program cannot use, stays exactly where it is.
#pragma once

#include <wx/string.h>
#include <wx/wxsqlite3.h>

#include "core/DatabaseFailure.h"

namespace tw {

enum class DatabaseVerdict {
    // Sound, and holding what the program reads from it as it needs it.
    Usable,
    // Proven damaged: it is not a database (SQLITE_NOTADB), it is damaged
    // (SQLITE_CORRUPT), or the program's own check found a table or a
    // column it needs missing, or not as it needs it (NotAsNeeded). The only
    // verdict under which the file may be moved aside, replaced or deleted.
    Damaged,
    // Another program holds it locked: it stays; a later try may do.
    Held,
    // It cannot be read now: a disk error, a refused open or permission, no
    // memory, a read-only state, a check stopped for taking too long. It
    // stays as it is.
    Unreadable,
    // This version of the program cannot use it: the database refused it
    // with an error of its own (a newer file format, a collation or
    // function the program does not define). It stays as it is.
    Unsupported,
};

// The code of a refusal of the program's own check: kept by every copy of
// the failure, as the wrapper's own type too.
constexpr int kNotAsNeeded = WXSQLITE_ERROR + 1;

// A refusal of the program's own check of a database: a table or a column
// it needs is missing, or is not as it needs it. Proof of damage.
class NotAsNeeded : public wxSQLite3Exception
{
public:
    explicit NotAsNeeded(const wxString& why) : wxSQLite3Exception(kNotAsNeeded, why) {}
};

// What a failure of a database says of its file.
DatabaseVerdict VerdictOf(const wxSQLite3Exception& e);

// Why a database the program could not read is not usable, in words for the
// user ("it is not a database file", "the database is damaged", "another
// program holds it locked", "this version of the program cannot use it");
// the database's own message is for the log.
wxString UnusableReason(const wxSQLite3Exception& e);

// What a user can do about a file with this verdict, as a sentence to end a
// box with ("Please make sure the file can be read (the disk, its
// permissions), ..."); empty for a usable or damaged file. `tooLong`: the
// file could not be read within the time it was given.
wxString AdviceFor(DatabaseVerdict verdict, bool tooLong);

// Reads the rows of an integrity check (PRAGMA integrity_check or
// quick_check) from `check`, before its first row. True when it found the
// database sound ("ok"); false when it found damage, with what it found in
// `problem`. A page the check could not read for another reason than damage
// (a disk error, no memory: "unable to get the page. error code=N") says
// nothing of the file: it is thrown as a wxSQLite3Exception of that code.
// Throws wxSQLite3Exception.
bool IntegrityCheckSound(wxSQLite3ResultSet& check, wxString& problem);

// What a check of a database file from outside found.
struct DatabaseCheck {
    DatabaseVerdict verdict = DatabaseVerdict::Usable;
    wxString why;          // why it is not usable, in words for the user
    wxString detail;       // the database's own message, for the log only
    bool tooLong = false;  // stopped at its bounds in steps or time
    bool Usable() const { return verdict == DatabaseVerdict::Usable; }
};

// How far the database's own check of a file goes.
enum class Integrity {
    // Every page well formed (PRAGMA quick_check): what the start asks of
    // the files it runs on.
    Pages,
    // And every index holding exactly the rows of its table (PRAGMA
    // integrity_check): what a downloaded update must show before it
    // replaces the installed file.
    PagesAndIndexes,
};

// Opens `path` read-only and checks it as database `kind` (the batch store:
// sound, holding the batches; the catalogue: the load can read it; the
// marine-zones database: its tables safe to read and write, the zone and
// buoy choices where the program keeps them), within the bounds of a check
// (CInit::kCheckSteps, CInit::kCheckMilliseconds) and waiting
// CInit::kBusyTimeoutMs for a file another program holds. A file found
// damaged, or that could not be read (but for a check that ran out of
// time), is looked at once more (opened and checked again) before that is
// the answer: a read that failed once says nothing of the file, so a file
// that reads sound the second time is usable, and the second look's answer
// stands (`detail` of a usable one tells what the first look met).
DatabaseCheck CheckDatabaseFile(const wxString& path, Database kind, Integrity integrity = Integrity::Pages);

// The check of CheckDatabaseFile, once, on a database the caller has open,
// within the bounds of a check: a refusal of the program's own check is
// thrown as NotAsNeeded, damage the integrity check found as SQLITE_CORRUPT
// with what it found, any other failure as the database's
// wxSQLite3Exception (SQLITE_INTERRUPT when it went past its bounds).
void RequireSound(wxSQLite3Database& db, Database kind);

// The same check of a database the caller has open (read-only or not);
// the caller bounds it. A refusal of the program's own check is thrown as
// NotAsNeeded, any other failure as the database's wxSQLite3Exception.
void RequireAsNeeded(wxSQLite3Database& db, Database kind);

// Reads every page of the tables and indexes of the open catalogue that the
// program reads (CInit::CatalogueTables), but the rows of products, which
// its load reads whole: each other table with its indexes by the
// database's own check of their pages, each index of products by a count
// along it; a few milliseconds at 300,000 items, where the check of the
// whole file takes most of a second. Damage is thrown as SQLITE_CORRUPT
// with what was found, any other failure as the database's
// wxSQLite3Exception; the caller bounds it.
void RequireCataloguePages(wxSQLite3Database& db);

// Whether the open marine-zones database keeps the zone and buoy choices
// where the program keeps them (Buoys with StationID and selected, MZones
// with zcode and selected). `why` gets what is missing. Throws
// wxSQLite3Exception.
bool HoldsSelections(wxSQLite3Database& db, wxString* why = nullptr);

} // namespace tw
