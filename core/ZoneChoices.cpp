// The zone and buoy choices of a marine-zones database: read from the
// database that an update or a new copy takes the place of, and put into
// the new one.
#include "core/ZoneChoices.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <iterator>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

#include <wx/wxsqlite3.h>

// After the wrapper, whose names some of SQLite's macros would replace.
#include <sqlite3.h>

#include "core/DatabaseFailure.h"
#include "core/Init.h"
#include "core/InitFiles.h"
#include "core/QueryBudget.h"
#include "core/SqliteHandle.h"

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
// the read went past its bounds. Each table is read from itself (an index
// may be the damaged part) in one scan in the order of its row ids: a page
// written in the place of another gives its rows a second time, out of
// that order, without an error, and the rows of the page it took the place
// of are never seen; a row id that does not rise is proof of that damage.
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
            for (const SelectionTable& t : kSelectionTables) {
                wxSQLite3ResultSet rows = db.ExecuteQuery(wxS("SELECT rowid, ") + wxString(t.key) +
                                                          wxS(", selected=1 FROM main.") + t.table +
                                                          wxS(" NOT INDEXED ORDER BY rowid"));
                bool any = false;
                long long last = 0;
                while (rows.NextRow()) {
                    const long long id = rows.GetInt64(0).GetValue();
                    if (any && id <= last)
                        throw wxSQLite3Exception(SQLITE_CORRUPT,
                                                 wxString(wxS("rows of ")) + t.table + wxS(" are out of their order"));
                    any = true;
                    last = id;
                    if (rows.GetInt(2) == 1)
                        (kept.*t.list).push_back(rows.GetAsString(1));
                }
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
        // Only the rows marked otherwise are written: a table of many rows
        // is read through once and its rows left as they are.
        target.ExecuteUpdate(update + wxS(" SET selected=0 WHERE selected IS NOT 0"));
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

// How deep a table's b-tree may go: far beyond what any file of the
// program holds, so that a page that leads back up the tree cannot make
// the walk endless.
constexpr int kDeepestPage = 40;

// The interior pages of a table's b-tree, read as they are stored, for the
// bounds of the row ids that each of their children holds. The pages are
// read through the database's own file layer, within the read transaction
// of the connection, so they are the pages its statements read. Nothing is
// judged from them: a page that is not as an interior page is stored
// (damaged, or a leaf) only ends the bounds there, and the statements of
// the walk find out what can be read below it.
class InteriorPages
{
public:
    explicit InteriorPages(wxSQLite3Database& db)
    {
        sqlite3* handle = tw::SqliteHandle(db);
        sqlite3_file* file = nullptr;
        if (!handle || sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
            !file->pMethods)
            return;
        unsigned char header[100];
        if (file->pMethods->xRead(file, header, sizeof header, 0) != SQLITE_OK)
            return;
        // In a file written ahead of its log the pages may be newer in the
        // log than in the file: no bounds are taken from it.
        if (header[18] != 1 || header[19] != 1)
            return;
        long size = (header[16] << 8) | header[17];
        if (size == 1)
            size = 65536;
        if (size < 512 || (size & (size - 1)) != 0 || size - header[20] < 480)
            return;
        m_file = file;
        m_pageSize = size;
        m_usable = size - header[20];
        m_pages = db.ExecuteScalar("PRAGMA main.page_count");
    }

    // One child of an interior page: its page and the greatest row id it
    // may hold (for the last child, the bound of the page itself).
    struct Child {
        long long page;
        long long upTo;
    };

    // The children of `page` in the order of their row ids, when it is a
    // well-formed interior page of a table whose keys lie in lo..hi and
    // rise; false otherwise.
    bool ChildrenOf(long long page, long long lo, long long hi, std::vector<Child>& children)
    {
        children.clear();
        if (!m_file || page < 2 || page > m_pages)
            return false;
        std::vector<unsigned char> bytes(static_cast<size_t>(m_pageSize));
        if (m_file->pMethods->xRead(m_file, bytes.data(), static_cast<int>(m_pageSize), (page - 1) * m_pageSize) !=
            SQLITE_OK)
            return false;
        const unsigned char* b = bytes.data();
        if (b[0] != 0x05)
            return false;
        const long cells = (b[3] << 8) | b[4];
        if (cells == 0 || 12 + 2 * cells > m_usable)
            return false;
        long long previous = lo;
        bool first = true;
        for (long i = 0; i < cells; ++i) {
            const long at = (b[12 + 2 * i] << 8) | b[13 + 2 * i];
            if (at < 12 + 2 * cells || at + 5 > m_usable)
                return false;
            long long key = 0;
            if (!Varint(b + at + 4, b + m_usable, key))
                return false;
            // Each child holds the row ids above the last key and up to its
            // own: keys that do not rise within the bounds are no bounds.
            if (key < lo || key > hi || (!first && key <= previous))
                return false;
            children.push_back({Number(b + at), key});
            previous = key;
            first = false;
        }
        children.push_back({Number(b + 8), hi});
        for (const Child& child : children)
            if (child.page < 2 || child.page > m_pages)
                return false;
        return true;
    }

private:
    static long long Number(const unsigned char* p)
    {
        return (static_cast<long long>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
    }
    // A key as the file stores it: up to nine bytes, seven bits in each but
    // the ninth.
    static bool Varint(const unsigned char* p, const unsigned char* end, long long& value)
    {
        unsigned long long v = 0;
        for (int i = 0; i < 9; ++i) {
            if (p + i >= end)
                return false;
            if (i == 8) {
                v = (v << 8) | p[i];
                break;
            }
            v = (v << 7) | (p[i] & 0x7f);
            if ((p[i] & 0x80) == 0)
                break;
        }
        value = static_cast<long long>(v);
        return true;
    }

    sqlite3_file* m_file = nullptr;
    long long m_pageSize = 0;
    long m_usable = 0;
    long long m_pages = 0;
};

// Reads the keys of the chosen rows (selected=1) of `table`, keyed by
// `key`, of the open database into `keys`, from the table itself (an index
// may be the damaged part), by row id, past the pages that cannot be read.
// The walk follows the table's own pages: the interior pages of its b-tree
// give the row ids each child holds, and each stretch below a page that is
// not an interior page (a leaf, or a damaged page) is read by statements
// bound to that stretch alone, forward up to the first row past it or the
// first that cannot be read, then, unless the forward read saw the row
// past it, backward from its end to where the forward read stopped. So a
// damaged page costs a refused read or two, and nothing is read below the
// table's first row or past its last. A row is counted once, however many
// pages hold it; each key is given once. `rows` gets the number of rows
// read. Returns the message of the first damage met (empty when the table
// was read whole): a page the database refuses, or rows shown out of the
// order of their row ids or twice (a page that holds rows not its own). A failure that is no proof of damage (a disk error, the
// bounds of the read) is thrown as it was. Throws wxSQLite3Exception.
wxString WalkChosenRows(wxSQLite3Database& db, const wxString& table, const wxString& key,
                        std::vector<wxString>& keys, size_t& rows)
{
    // The pages read below are the pages of one read of the file.
    db.Begin();
    wxSQLite3Statement rootOf = db.PrepareStatement(
        "SELECT rootpage FROM main.sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
    rootOf.Bind(1, table);
    wxSQLite3ResultSet rootRow = rootOf.ExecuteQuery();
    const long long root = rootRow.NextRow() ? rootRow.GetInt64(0).GetValue() : 0;
    rootRow.Finalize();
    InteriorPages pages(db);

    const wxString columns = wxS("SELECT rowid, ") + key + wxS(", selected=1 FROM main.") + table + wxS(" NOT INDEXED ");
    const wxString forward = columns + wxS("WHERE rowid >= ? ORDER BY rowid");
    const wxString backward = columns + wxS("WHERE rowid <= ? ORDER BY rowid DESC");
    std::unordered_set<long long> seen;
    std::set<wxString> given;
    wxString damage;
    // Reads the rows from `from` on, forward or backward, until one lies
    // past `to`; `last`: the row id of the last row in the stretch read.
    // True when the read met a row past `to` (or, at the end of all row
    // ids, came to the end of the rows); false when it ended before it, a
    // refused read among those. (A statement that failed is finalized by
    // the wrapper: each read prepares its own.)
    auto read = [&](const wxString& sql, bool up, long long from, long long to, bool& any, long long& last) {
        any = false;
        bool past = false;
        try {
            wxSQLite3Statement statement = db.PrepareStatement(sql);
            statement.Bind(1, wxLongLong(from));
            wxSQLite3ResultSet found = statement.ExecuteQuery();
            while (found.NextRow()) {
                const long long id = found.GetInt64(0).GetValue();
                if (up ? id > to : id < to) {
                    past = true;
                    break;
                }
                // The stretches are read apart, each in the order of its
                // row ids: a row out of that order, or one read before, is
                // on a page that holds rows not its own, and the rows that
                // page should hold cannot be read. The rows are taken, each
                // once.
                if ((up ? id < from : id > from) || (any && (up ? id <= last : id >= last)) ||
                    seen.count(id) != 0) {
                    if (damage.empty())
                        damage = wxString(wxS("rows of ")) + table + wxS(" are out of their order");
                }
                if (up ? id < from : id > from)
                    continue;
                last = id;
                any = true;
                if (!seen.insert(id).second)
                    continue;
                ++rows;
                if (found.GetInt(2) == 1) {
                    const wxString value = found.GetAsString(1);
                    if (given.insert(value).second)
                        keys.push_back(value);
                }
            }
        } catch (const wxSQLite3Exception& e) {
            if (FoundOf(e) != Found::Damaged)
                throw;
            if (damage.empty())
                damage = e.GetMessage();
            return false;
        }
        return past || to == (up ? LLONG_MAX : LLONG_MIN);
    };
    // Reads the stretch lo..hi (both ends in it) that one page holds.
    auto readStretch = [&](long long lo, long long hi) {
        bool any = false;
        long long last = 0;
        if (read(forward, true, lo, hi, any, last))
            return;
        if (any) {
            if (last == hi)
                return;
            lo = last + 1;
        }
        read(backward, false, hi, lo, any, last);
    };
    // The pages yet to be walked, each with the stretch it holds and how
    // deep it lies; the first stretch on top.
    struct Stretch {
        long long page;
        long long lo;
        long long hi;
        int depth;
    };
    std::vector<Stretch> left = {{root, LLONG_MIN, LLONG_MAX, 0}};
    std::vector<InteriorPages::Child> children;
    // Each interior page is followed once: a damaged page that names a
    // page again has its stretch read as a whole.
    std::set<long long> followed;
    while (!left.empty()) {
        const Stretch s = left.back();
        left.pop_back();
        if (s.lo > s.hi)
            continue;
        if (s.depth < kDeepestPage && pages.ChildrenOf(s.page, s.lo, s.hi, children) &&
            followed.insert(s.page).second) {
            long long lo = s.lo;
            std::vector<Stretch> below;
            for (const InteriorPages::Child& child : children) {
                below.push_back({child.page, lo, child.upTo, s.depth + 1});
                if (child.upTo == LLONG_MAX)
                    break;
                lo = child.upTo + 1;
            }
            left.insert(left.end(), below.rbegin(), below.rend());
            continue;
        }
        readStretch(s.lo, s.hi);
    }
    db.Commit();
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
