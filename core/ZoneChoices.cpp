// The zone and buoy choices of a marine-zones database: read from the
// database that an update or a new copy takes the place of, and put into
// the new one.
#include "core/ZoneChoices.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

#include <wx/wxsqlite3.h>

// After the wrapper, whose names some of SQLite's macros would replace.
#include <sqlite3.h>

#include "core/DatabaseFailure.h"
#include "core/Init.h"
#include "core/InitFiles.h"
#include "core/QueryBudget.h"

namespace tw::init_files {

// What a read of a file found (tw::DatabaseVerdict).
using Found = tw::DatabaseVerdict;

namespace {

// Runs `read` on the database at `path`, opened read-only, within the
// bounds of a store of selections. Usable when it read to its end; else
// what the failure says of the file (tw::VerdictOf; Held: another program
// holds it, waited for kBusyTimeoutMs; a read that went past its bounds,
// `tooLong`, is Unreadable: it says nothing of the file), `why` says why in
// words and `detail` gets the database's own message.
Found ReadWithinSelectionBounds(const wxString& path, const std::function<void(wxSQLite3Database&)>& read,
                                wxString& why, wxString& detail, bool& tooLong)
{
    tooLong = false;
    wxSQLite3Database db;
    try {
        db.Open(path, wxString(), WXSQLITE_OPEN_READONLY);
        db.SetBusyTimeout(CInit::kBusyTimeoutMs);
        tw::QueryBudget budget(db, CInit::kSelectionSteps, CInit::kSelectionMilliseconds);
        try {
            read(db);
        } catch (const wxSQLite3Exception&) {
            tooLong = budget.Exceeded();
            throw;
        }
    } catch (const wxSQLite3Exception& e) {
        why = tooLong ? wxString(wxS("reading it took too long")) : CInit::UnusableReason(e);
        detail = e.GetMessage();
        CloseQuietly(db);
        return tooLong ? Found::Unreadable : FoundOf(e);
    }
    CloseQuietly(db);
    return Found::Usable;
}

} // namespace

// Reads the selections of the installed marine-zones database
// (ReadWithinSelectionBounds; Damaged also when the tables the selections
// live in are not there as the program keeps them); `tookTooLong`: whether
// the read went past its bounds.
Found ReadSelections(const wxString& installed, Selections& kept, wxString& why, wxString& detail,
                     bool* tookTooLong)
{
    bool tooLong = false;
    const Found found = ReadWithinSelectionBounds(
        installed,
        [&](wxSQLite3Database& db) {
            db.Begin();
            wxString missing;
            if (!tw::HoldsSelections(db, &missing))
                throw tw::NotAsNeeded(missing);
            for (auto [list, sql] : {std::pair(&kept.buoys, "SELECT StationID FROM Buoys WHERE selected=1"),
                                     std::pair(&kept.zones, "SELECT zcode FROM MZones WHERE selected=1")}) {
                wxSQLite3ResultSet rows = db.ExecuteQuery(sql);
                while (rows.NextRow())
                    list->push_back(rows.GetAsString(0));
            }
            kept.change = db.ExecuteScalar("PRAGMA main.user_version");
            db.Commit();
        },
        why, detail, tooLong);
    if (found != Found::Usable && tookTooLong)
        *tookTooLong = tooLong;
    return found;
}

namespace {

// How many rows of the table hold another mark than the selections put into
// it: a row of a kept key that is not chosen, or a chosen row of no kept
// key (a key the table no longer holds is no shortfall). Every row is read
// from the table itself (NOT INDEXED), so an index that misses rows cannot
// hide them, and the keys are compared as the statement that put them in
// compares them (with the column's affinity and collation). Throws
// wxSQLite3Exception.
int MarksAmiss(wxSQLite3Database& db, const std::vector<wxString>& keys, const wxString& table, const wxString& key)
{
    db.ExecuteUpdate("CREATE TEMP TABLE tw_kept_keys (k)");
    {
        wxSQLite3Statement add = db.PrepareStatement("INSERT INTO temp.tw_kept_keys VALUES (?)");
        for (const wxString& value : keys) {
            add.Bind(1, value);
            add.ExecuteUpdate();
            add.Reset();
        }
    }
    const wxString kept = wxS("(SELECT k FROM temp.tw_kept_keys)");
    const int amiss =
        db.ExecuteScalar("SELECT count(*) FROM main." + table + " NOT INDEXED WHERE (selected IS NOT 1 AND " + key +
                         " IN " + kept + ") OR (selected IS NOT 0 AND (" + key + " IS NULL OR " + key + " NOT IN " +
                         kept + "))");
    db.ExecuteUpdate("DROP TABLE temp.tw_kept_keys");
    return amiss;
}

// Whether the table and its indexes are sound: every page well formed and
// every index holding exactly the rows of the table. `problem` gets what
// the check found otherwise. A page that could not be read now (a disk
// error, no memory) is no damage: it is thrown as the failure it was.
// Throws wxSQLite3Exception.
bool Intact(wxSQLite3Database& db, const wxString& table, wxString& problem)
{
    wxSQLite3ResultSet check = db.ExecuteQuery("PRAGMA main.integrity_check(\"" + table + "\")");
    wxString found;
    if (tw::IntegrityCheckSound(check, found))
        return true;
    problem << (problem.empty() ? wxS("") : wxS("; ")) << found;
    return false;
}

// Puts the selections into the new marine-zones database, keyed by
// StationID and zcode: every other buoy and zone is not chosen. The rows
// are found through the file's indexes, and an index that misses rows
// leaves them out without an error: unless every row then holds its mark
// as the table itself tells and the two tables and their indexes prove
// sound, nothing is written and false is returned with what was found in
// `problem` (the file is damaged). `dropped` gets the kept keys the new
// database does not hold. Throws wxSQLite3Exception.
bool CopySelections(wxSQLite3Database& target, const Selections& kept, wxString& problem, Selections& dropped)
{
    // The kept keys are compared in memory, not in a file of their own.
    target.ExecuteUpdate("PRAGMA temp_store=MEMORY");
    target.Begin();
    for (const SelectionTable& t : kSelectionTables) {
        const wxString update = wxString(wxS("UPDATE ")) + t.table;
        target.ExecuteUpdate(update + wxS(" SET selected=0 WHERE 1"));
        wxSQLite3Statement chosen = target.PrepareStatement(update + wxS(" SET selected=1 WHERE ") + t.key + wxS("=?"));
        for (const wxString& key : kept.*t.list) {
            chosen.Bind(1, key);
            if (chosen.ExecuteUpdate() == 0)
                (dropped.*t.list).push_back(key);
            chosen.Reset();
        }
    }
    problem.clear();
    bool landed = true;
    for (const SelectionTable& t : kSelectionTables) {
        if (const int amiss = MarksAmiss(target, kept.*t.list, t.table, t.key)) {
            landed = false;
            problem << (problem.empty() ? wxS("") : wxS("; "))
                    << wxString::Format("%d rows of %s marked otherwise than chosen", amiss, t.table);
        }
        landed = Intact(target, t.table, problem) && landed;
    }
    if (!landed) {
        target.Rollback();
        return false;
    }
    // A change of the settings waiting beside the file still finds its
    // number with its selections.
    target.ExecuteUpdate(wxString::Format("PRAGMA main.user_version = %ld", kept.change));
    Step(CInit::GetMarineZonesDBFileName(), "carrying");
    target.Commit();
    return true;
}

} // namespace

// Puts the selections into the new marine-zones database within the bounds
// of a store of selections; false when the file proved damaged (see
// CopySelections). Throws wxSQLite3Exception (the new file is then left as
// it was when the connection closes).
bool CarryOverSelections(wxSQLite3Database& target, const Selections& kept, wxString& problem, Selections& dropped)
{
    tw::QueryBudget budget(target, CInit::kSelectionSteps, CInit::kSelectionMilliseconds);
    try {
        return CopySelections(target, kept, problem, dropped);
    } catch (const wxSQLite3Exception&) {
        if (budget.Exceeded())
            throw wxSQLite3Exception(WXSQLITE_ERROR, wxS("copying the selections took too long"));
        throw;
    }
}


namespace {

// Reads of a damaged part of a table that a walk past it may make (each a
// page the database refuses) before it gives up what it has not read yet:
// a file damaged through and through is not walked row by row for ever.
constexpr int kDamagedReadsAllowed = 4096;

// Below this many row ids, the rows of a stretch that cannot be read as a
// whole are read one by one.
constexpr long long kRowByRow = 32;

// Reads the keys of the chosen rows (selected=1) of `table`, keyed by
// `key`, of the open database into `keys`, from the table itself (an index
// may be the damaged part), by row id, past the pages that cannot be read:
// each stretch of row ids is read forward up to the first row that cannot
// be, then backward from its end; what lies between is halved until it is
// read row by row, the rows that cannot be read left out. `rows` gets the
// number of rows read. Returns the message of the first damage met (empty
// when the table was read whole). A failure that is no proof of damage (a
// disk error, the bounds of the read) is thrown as it was. Throws
// wxSQLite3Exception.
wxString WalkChosenRows(wxSQLite3Database& db, const wxString& table, const wxString& key,
                        std::vector<wxString>& keys, size_t& rows)
{
    const wxString columns = wxS("SELECT rowid, ") + key + wxS(", selected=1 FROM main.") + table + wxS(" NOT INDEXED ");
    const wxString forward = columns + wxS("WHERE rowid BETWEEN ? AND ? ORDER BY rowid");
    const wxString backward = columns + wxS("WHERE rowid BETWEEN ? AND ? ORDER BY rowid DESC");
    const wxString one = columns + wxS("WHERE rowid = ?");
    wxString damage;
    int damagedReads = 0;
    // Reads the rows `sql` gives, bound to `lo` and `hi` (or `lo` alone), up
    // to the first that cannot be read; `last`: the row id of the last row
    // read. True when it read to the end. (A statement that failed is
    // finalized by the wrapper: each read prepares its own.)
    auto read = [&](const wxString& sql, long long lo, long long hi, bool range, bool& any, long long& last) {
        any = false;
        try {
            wxSQLite3Statement statement = db.PrepareStatement(sql);
            statement.Bind(1, wxLongLong(lo));
            if (range)
                statement.Bind(2, wxLongLong(hi));
            wxSQLite3ResultSet found = statement.ExecuteQuery();
            while (found.NextRow()) {
                last = found.GetInt64(0).GetValue();
                any = true;
                ++rows;
                if (found.GetInt(2) == 1)
                    keys.push_back(found.GetAsString(1));
            }
        } catch (const wxSQLite3Exception& e) {
            if (FoundOf(e) != Found::Damaged)
                throw;
            if (damage.empty())
                damage = e.GetMessage();
            ++damagedReads;
            return false;
        }
        return true;
    };
    // Stretches of row ids (both ends in them) yet to be read.
    std::vector<std::pair<long long, long long>> left = {{LLONG_MIN, LLONG_MAX}};
    while (!left.empty() && damagedReads < kDamagedReadsAllowed) {
        auto [lo, hi] = left.back();
        left.pop_back();
        bool any = false;
        long long last = 0;
        if (read(forward, lo, hi, true, any, last))
            continue;
        // The first row id not read, from here on.
        if (any && last == hi)
            continue;
        if (any)
            lo = last + 1;
        if (read(backward, lo, hi, true, any, last) || (any && last == lo))
            continue;
        if (any)
            hi = last - 1;
        if (static_cast<unsigned long long>(hi) - static_cast<unsigned long long>(lo) < kRowByRow) {
            for (long long id = lo; damagedReads < kDamagedReadsAllowed; ++id) {
                read(one, id, id, false, any, last);
                if (id == hi)
                    break;
            }
            continue;
        }
        const long long middle = lo + static_cast<long long>(
                                          (static_cast<unsigned long long>(hi) - static_cast<unsigned long long>(lo)) / 2);
        left.emplace_back(middle + 1, hi);
        left.emplace_back(lo, middle);
    }
    if (!damage.empty() && !left.empty())
        damage += wxString::Format(" (the reading was given up after %d refused reads)", damagedReads);
    return damage;
}

} // namespace

// Reads the keys of the chosen rows of table `t` of the damaged database at
// `path` into `keys`, row by row from the table itself (an index may be the
// damaged part), as far as they can be read (WalkChosenRows, within the
// bounds of ReadWithinSelectionBounds); `read` says how far that was.
// Usable when the table was read whole, or what stopped the read: Damaged
// with the rows that could be read (a table without the columns the
// choices live in is damaged).
Found ReadChoicesOf(const wxString& path, const SelectionTable& t, std::vector<wxString>& keys, ChoicesRead& read,
                    wxString& why, wxString& detail, bool& tooLong)
{
    keys.clear();
    size_t rows = 0;
    const Found found = ReadWithinSelectionBounds(
        path,
        [&](wxSQLite3Database& db) {
            wxSQLite3Statement columns = db.PrepareStatement(
                "SELECT count(*) FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE OR name = 'selected' "
                "COLLATE NOCASE");
            columns.Bind(1, wxString(t.table));
            columns.Bind(2, wxString(t.key));
            wxSQLite3ResultSet counted = columns.ExecuteQuery();
            const int found = counted.NextRow() ? counted.GetInt(0) : 0;
            counted.Finalize();
            if (found < 2)
                throw tw::NotAsNeeded(wxString(t.table) + wxS(" has no column ") + t.key + wxS(" or selected"));
            // A view or a virtual table may never end its rows: no choice
            // is read from it, nor a choice computed as it is read.
            wxSQLite3Statement kind = db.PrepareStatement(
                "SELECT count(*) FROM sqlite_master WHERE name = ? COLLATE NOCASE AND type = 'table' AND "
                "upper(ltrim(sql)) NOT LIKE 'CREATE VIRTUAL%' AND NOT EXISTS (SELECT 1 FROM pragma_table_xinfo(?) "
                "WHERE (name = ? COLLATE NOCASE OR name = 'selected' COLLATE NOCASE) AND hidden = 2)");
            kind.Bind(1, wxString(t.table));
            kind.Bind(2, wxString(t.table));
            kind.Bind(3, wxString(t.key));
            wxSQLite3ResultSet plain = kind.ExecuteQuery();
            const bool readable = plain.NextRow() && plain.GetInt(0) == 1;
            plain.Finalize();
            if (!readable)
                throw tw::NotAsNeeded(wxString(t.table) + wxS(" is not a table its choices can be read from"));
            const wxString damage = WalkChosenRows(db, t.table, t.key, keys, rows);
            if (!damage.empty())
                throw wxSQLite3Exception(SQLITE_CORRUPT, damage);
        },
        why, detail, tooLong);
    read = found == Found::Usable ? ChoicesRead::Whole : rows == 0 ? ChoicesRead::None : ChoicesRead::Part;
    return found;
}

// The number of the last change of the settings stored with the choices in
// the database at `path` (CUserConfig::StoreWith), 0 when it cannot be read.
long ChangeNumberOf(const wxString& path)
{
    long number = 0;
    wxString why;
    wxString detail;
    bool tooLong = false;
    if (ReadWithinSelectionBounds(
            path, [&](wxSQLite3Database& db) { number = db.ExecuteScalar("PRAGMA main.user_version"); }, why,
            detail, tooLong) != Found::Usable)
        LogDetail(path + wxS(": ") + detail);
    return number;
}

// Reads the choices of the damaged marine-zones database at `path` that
// can still be read (ReadChoicesOf: each table read twice before what could
// not be read is given up) into `kept`, with the number of the last change
// stored with them; `read` says how far each table was read. Usable, also
// when damage kept some from being read; Held or Unreadable when a read
// failed for another reason (`why`, `detail`, `tooLong` say why): `kept`
// is of no use then.
Found ReadChoicesPastDamage(const wxString& path, Selections& kept, ChoicesRead (&read)[2], wxString& why,
                            wxString& detail, bool& tooLong)
{
    kept = Selections();
    for (size_t i = 0; i < std::size(kSelectionTables); ++i) {
        const SelectionTable& t = kSelectionTables[i];
        std::vector<wxString>& keys = kept.*t.list;
        Found found = ReadChoicesOf(path, t, keys, read[i], why, detail, tooLong);
        if (found != Found::Usable && !tooLong && found != Found::Held) {
            LogDetail(path + wxS(": ") + detail + wxS("; the choices in ") + t.table + wxS(" are read once more"));
            found = ReadChoicesOf(path, t, keys, read[i], why, detail, tooLong);
        }
        if (found == Found::Held || found == Found::Unreadable) {
            LogDetail(path + wxS(": ") + detail);
            return found;
        }
        if (found != Found::Usable)
            LogDetail(path + wxS(": the choices in ") + t.table + wxS(" could not all be read: ") + detail);
    }
    kept.change = ChangeNumberOf(path);
    return Found::Usable;
}

namespace {

// "buoys", "zones", "zones and buoys" for the tables in `tables` (indexes
// into kSelectionTables), zones first.
wxString ChoiceWords(const std::vector<size_t>& tables)
{
    wxString words;
    for (size_t i = std::size(kSelectionTables); i-- > 0;) {
        if (std::find(tables.begin(), tables.end(), i) == tables.end())
            continue;
        if (!words.empty())
            words += wxS(" and ");
        words += i == 0 ? wxS("buoys") : wxS("zones");
    }
    return words;
}

} // namespace

// What became of the choices of a damaged marine-zones database in the new
// one, in sentences for the box: `read` and `carried` (how many were put
// into it) per table of kSelectionTables; `notOffered`: chosen keys the new
// one does not hold.
wxString CarriedSentences(const ChoicesRead (&read)[2], const size_t (&carried)[2], size_t notOffered)
{
    std::vector<size_t> whole;
    std::vector<size_t> none;
    std::vector<wxString> clauses;
    for (size_t i = 0; i < 2; ++i) {
        if (read[i] == ChoicesRead::Whole)
            whole.push_back(i);
        else if (read[i] == ChoicesRead::None)
            none.push_back(i);
    }
    if (!whole.empty())
        clauses.push_back(wxS("the ") + ChoiceWords(whole) + wxS(" chosen in it are still chosen"));
    for (size_t i = std::size(kSelectionTables); i-- > 0;) {
        if (read[i] != ChoicesRead::Part)
            continue;
        // Whether a chosen row was among those that could not be read is
        // not known: what is known is what could be read.
        const wxString what = i == 0 ? wxS("buoys") : wxS("zones");
        const wxString one = i == 0 ? wxS("buoy") : wxS("zone");
        clauses.push_back(
            wxS("some of the ") + what + wxS(" in it could not be read") +
            (carried[i] == 0 ? wxS(", and no ") + one + wxS(" is chosen now")
             : carried[i] == 1
                 ? wxS(", but the one ") + one + wxS(" chosen among the others is still chosen")
                 : wxString::Format(", but the %lu %s chosen among the others are still chosen",
                                    static_cast<unsigned long>(carried[i]), what)));
    }
    if (!none.empty())
        clauses.push_back(wxS("the ") + ChoiceWords(none) + wxS(" chosen in it could not be read, so no ") +
                          (none.size() == 2 ? wxS("zone or buoy") : none[0] == 0 ? wxS("buoy") : wxS("zone")) +
                          wxS(" is chosen now"));
    wxString told;
    for (const wxString& clause : clauses)
        told += (told.empty() ? wxS("") : wxS("; ")) + clause;
    if (!told.empty())
        told = told.Left(1).Upper() + told.Mid(1) + wxS(".");
    if (notOffered > 0)
        told += wxString::Format(" The new one does not offer %lu of the zones and buoys chosen in it, so they are "
                                 "no longer chosen (the log file lists them).",
                                 static_cast<unsigned long>(notOffered));
    return told;
}

} // namespace tw::init_files
