// The one answer to whether a database file may be used, moved aside,
// replaced or deleted, and the checks of a database file that give it: the
// program's own checks of the tables and columns it reads, and the
// database's integrity check.
#include "core/DatabaseVerdict.h"

#include <strings.h>

#include <cctype>
#include <string>
#include <vector>

#include <wx/wxsqlite3.h>

// After the wrapper, whose names some of SQLite's macros would replace.
#include <sqlite3.h>

#include "core/Init.h"
#include "core/QueryBudget.h"
#include "core/SqliteHandle.h"

namespace tw {

DatabaseVerdict VerdictOf(const wxSQLite3Exception& e)
{
    if (e.GetExtendedErrorCode() == kNotAsNeeded)
        return DatabaseVerdict::Damaged;
    if (HeldElsewhere(e))
        return DatabaseVerdict::Held;
    // The program's own failures other than a refusal of its checks (a
    // statement stopped for taking too long, a database not open) say
    // nothing of the file.
    if (e.GetExtendedErrorCode() == WXSQLITE_ERROR)
        return DatabaseVerdict::Unreadable;
    switch (e.GetExtendedErrorCode() & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return DatabaseVerdict::Damaged;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_IOERR:
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
    case SQLITE_FULL:
    case SQLITE_INTERRUPT:
    case SQLITE_NOLFS:
    case SQLITE_PROTOCOL:
    case SQLITE_ABORT:
        return DatabaseVerdict::Unreadable;
    default:
        // SQLITE_ERROR and the like: the database refused the file in terms
        // of its own (a newer file format, a collation or function that is
        // not defined here). Nothing says the file is damaged.
        return DatabaseVerdict::Unsupported;
    }
}

wxString UnusableReason(const wxSQLite3Exception& e)
{
    if (e.GetExtendedErrorCode() == kNotAsNeeded)
        return FailureReason(e);
    switch (e.GetErrorCode() & 0xff) {
    case SQLITE_NOTADB:
        return wxS("it is not a database file");
    case SQLITE_CORRUPT:
        return wxS("the database is damaged");
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return wxS("the file cannot be opened");
    case SQLITE_IOERR:
        return wxS("the file cannot be read");
    case SQLITE_NOMEM:
        return wxS("there was not enough memory to read it");
    case SQLITE_READONLY:
        return wxS("the file or its folder is read-only");
    case SQLITE_FULL:
        return wxS("the disk is full");
    case SQLITE_INTERRUPT:
        return wxS("reading it took too long");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return wxS("another program holds it locked");
    default:
        break;
    }
    if (e.GetExtendedErrorCode() != WXSQLITE_ERROR && VerdictOf(e) == DatabaseVerdict::Unsupported)
        return wxS("this version of the program cannot use it");
    return wxS("it cannot be read as a database");
}

wxString AdviceFor(DatabaseVerdict verdict, bool tooLong)
{
    switch (verdict) {
    case DatabaseVerdict::Held:
        return wxS("Please close the other program, or wait until it is done, and start again.");
    case DatabaseVerdict::Unreadable:
        if (tooLong)
            return wxS("The computer may be busy: please start the program again when it is less busy.");
        return wxS("Please make sure the file can be read (the disk, its permissions), then start the program "
                   "again.");
    case DatabaseVerdict::Unsupported:
        return wxS("It may have been written by a newer version of the program.");
    case DatabaseVerdict::Usable:
    case DatabaseVerdict::Damaged:
        break;
    }
    return wxString();
}

} // namespace tw

namespace {

// Whether the CREATE TABLE text holds the keyword CHECK: its words are read
// as SQLite reads them, past string literals, quoted names and comments (a
// column may be named "check" in quotes); an unclosed quote or comment runs
// to the end of the text.
bool HasCheckConstraint(const wxString& createTable)
{
    const std::string sql(createTable.utf8_str());
    const size_t n = sql.size();
    auto isWordChar = [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; };
    size_t i = 0;
    while (i < n) {
        const char c = sql[i];
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : c;
            size_t j = i + 1;
            // A doubled quote stands for itself (not so for brackets).
            while (j < n && !(sql[j] == close && !(close != ']' && j + 1 < n && sql[j + 1] == close)))
                j += sql[j] == close ? 2 : 1;
            i = j + 1;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            const size_t end = sql.find('\n', i);
            i = end == std::string::npos ? n : end + 1;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const size_t end = sql.find("*/", i + 2);
            i = end == std::string::npos ? n : end + 2;
        } else if (isWordChar(static_cast<unsigned char>(c))) {
            size_t j = i;
            while (j < n && isWordChar(static_cast<unsigned char>(sql[j])))
                ++j;
            if (j - i == 5 && strncasecmp(sql.c_str() + i, "CHECK", 5) == 0)
                return true;
            i = j;
        } else {
            ++i;
        }
    }
    return false;
}

} // namespace

bool CInit::IsPlainTable(wxSQLite3Database& db, const wxString& table, wxString* why)
{
    auto refuse = [&](const wxString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    wxSQLite3Statement find = db.PrepareStatement(
        "SELECT type, sql FROM sqlite_master WHERE name = ? COLLATE NOCASE AND type IN ('table', 'view')");
    find.Bind(1, table);
    wxSQLite3ResultSet found = find.ExecuteQuery();
    if (found.Eof())
        return refuse(table + wxS(" is missing"));
    const wxString type = found.GetAsString(0);
    const wxString sql = found.GetAsString(1);
    found.Finalize();
    if (type != wxS("table"))
        return refuse(table + wxS(" is a ") + type + wxS(", not a table"));
    if (sql.Upper().Trim(false).StartsWith(wxS("CREATE VIRTUAL")))
        return refuse(table + wxS(" is a virtual table"));
    // hidden: 2 for a column computed whenever it is read, 3 for one
    // computed whenever its row is written.
    {
        wxSQLite3Statement info = db.PrepareStatement("SELECT name, hidden FROM pragma_table_xinfo(?)");
        info.Bind(1, table);
        wxSQLite3ResultSet columns = info.ExecuteQuery();
        while (columns.NextRow()) {
            const int hidden = columns.GetInt(1);
            if (hidden == 2 || hidden == 3)
                return refuse(table + wxS(" has the column ") + columns.GetAsString(0) +
                              (hidden == 2 ? wxS(", computed as it is read") : wxS(", computed as it is written")));
        }
    }
    if (HasCheckConstraint(sql))
        return refuse(table + wxS(" has a CHECK constraint"));
    // An index on an expression, or one that holds only the rows of a
    // condition, computes what the file says whenever a row is written.
    wxSQLite3Statement list = db.PrepareStatement("SELECT name, partial FROM pragma_index_list(?)");
    list.Bind(1, table);
    wxSQLite3Statement expressions =
        db.PrepareStatement("SELECT count(*) FROM pragma_index_xinfo(?) WHERE cid = -2");
    wxSQLite3ResultSet indexes = list.ExecuteQuery();
    while (indexes.NextRow()) {
        const wxString index = indexes.GetAsString(0);
        if (indexes.GetInt(1) != 0)
            return refuse(table + wxS(" has the partial index ") + index);
        expressions.Bind(1, index);
        bool onExpression = false;
        {
            wxSQLite3ResultSet count = expressions.ExecuteQuery();
            onExpression = count.NextRow() && count.GetInt(0) > 0;
        }
        expressions.Reset();
        if (onExpression)
            return refuse(table + wxS(" has the index ") + index + wxS(" on an expression"));
    }
    return true;
}

const std::vector<wxString>& CInit::CatalogueColumns()
{
    static const std::vector<wxString> columns = {
        wxS("CategoryIdx"), wxS("RegionIdx"),   wxS("ChartTypeIdx"), wxS("Category"),    wxS("Region"),
        wxS("ChartType"),   wxS("FileID"),      wxS("Title"),        wxS("Path"),        wxS("File"),
        wxS("Description"), wxS("Price"),       wxS("Compression"),  wxS("RawSize"),     wxS("CompressedSize"),
        wxS("Source"),      wxS("RaceDisable"),
    };
    return columns;
}

const std::vector<wxString>& CInit::CatalogueTables()
{
    static const std::vector<wxString> tables = {
        wxS("Version"), wxS("products"), wxS("buttons"), wxS("hosts"), wxS("ports"), wxS("MetHighSeasZones"),
    };
    return tables;
}

const std::vector<wxString>& CInit::MarineZonesTables()
{
    static const std::vector<wxString> tables = {
        wxS("Version"), wxS("Buoys"), wxS("MZones"), wxS("MZonesPos"), wxS("RadarCities"),
    };
    return tables;
}

bool CInit::RunsNoWorkOfItsOwn(wxSQLite3Database& db, const std::vector<wxString>& tables, wxString* why)
{
    auto refuse = [&](const wxString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    {
        wxSQLite3ResultSet triggers =
            db.ExecuteQuery("SELECT name, tbl_name FROM sqlite_master WHERE type = 'trigger' LIMIT 1");
        if (triggers.NextRow())
            return refuse(wxS("it holds the trigger ") + triggers.GetAsString(0) + wxS(" on ") +
                          triggers.GetAsString(1));
    }
    wxSQLite3Statement find = db.PrepareStatement(
        "SELECT 1 FROM sqlite_master WHERE name = ? COLLATE NOCASE AND type IN ('table', 'view')");
    for (const wxString& table : tables) {
        find.Bind(1, table);
        bool held = false;
        {
            wxSQLite3ResultSet found = find.ExecuteQuery();
            held = !found.Eof();
        }
        find.Reset();
        wxString reason;
        if (held && !IsPlainTable(db, table, &reason))
            return refuse(reason);
    }
    return true;
}

bool CInit::IsReadableMarineZones(wxSQLite3Database& db, wxString* why)
{
    return RunsNoWorkOfItsOwn(db, MarineZonesTables(), why);
}

namespace {

// True when a column of this declared type stores numbers as text (SQLite's
// affinity rules: "INT" first, then "CHAR", "CLOB" or "TEXT").
bool IsTextAffinity(const wxString& declared)
{
    const wxString type = declared.Upper();
    return !type.Contains(wxS("INT")) &&
           (type.Contains(wxS("CHAR")) || type.Contains(wxS("CLOB")) || type.Contains(wxS("TEXT")));
}

} // namespace

bool CInit::IsReadableCatalogue(wxSQLite3Database& db, wxString* why)
{
    wxString reason;
    for (const wxString& table : {wxString(wxS("Version")), wxString(wxS("products"))}) {
        if (!IsPlainTable(db, table, &reason)) {
            if (why)
                *why = reason;
            return false;
        }
    }
    if (!RunsNoWorkOfItsOwn(db, CatalogueTables(), why))
        return false;
    // The columns as the load finds them, in a statement that reads no row.
    wxSQLite3ResultSet rs = db.ExecuteQuery("SELECT * FROM products LIMIT 0");
    for (const wxString& column : CatalogueColumns()) {
        try {
            rs.FindColumnIndex(column);
        } catch (const wxSQLite3Exception&) {
            if (why)
                *why = wxS("products has no column ") + column;
            return false;
        }
    }
    // The suggestion engine's one pass keeps, of ids the column counts as
    // equal, another one than the sub-queries joined with UNION would: ids
    // must be equal only when they are the same text.
    const char* type = nullptr;
    const char* collation = nullptr;
    const int rc = sqlite3_table_column_metadata(tw::SqliteHandle(db), "main", "products", "FileID", &type,
                                                 &collation, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw wxSQLite3Exception(rc, wxString::FromUTF8(sqlite3_errstr(rc)));
    const wxString declared = wxString::FromUTF8(type ? type : "");
    if (!IsTextAffinity(declared) || wxString::FromUTF8(collation ? collation : "").Upper() != wxS("BINARY")) {
        if (why)
            *why = wxS("products.FileID is declared \"") + declared +
                   (collation ? wxS("\" COLLATE ") + wxString::FromUTF8(collation) : wxString(wxS("\""))) +
                   wxS(", not as text compared by its bytes");
        return false;
    }
    return true;
}

bool CInit::IsUsableDatabase(const wxString& path, wxString* why, wxString* detail, bool* damaged)
{
    const tw::DatabaseCheck check = tw::CheckDatabaseFile(path, tw::Database::MarineZones);
    if (why)
        *why = check.why;
    if (detail)
        *detail = check.detail;
    if (damaged)
        *damaged = check.verdict == tw::DatabaseVerdict::Damaged;
    return check.Usable();
}

bool CInit::IsUsableCatalogue(const wxString& path, wxString* why, wxString* detail, bool* damaged)
{
    const tw::DatabaseCheck check = tw::CheckDatabaseFile(path, tw::Database::Catalogue);
    if (why)
        *why = check.why;
    if (detail)
        *detail = check.detail;
    if (damaged)
        *damaged = check.verdict == tw::DatabaseVerdict::Damaged;
    return check.Usable();
}

wxString CInit::UnusableReason(const wxSQLite3Exception& e)
{
    return tw::UnusableReason(e);
}

namespace tw {

namespace {

// The name of the first of `columns` that `table` of the open database does
// not have, or an empty text. Throws wxSQLite3Exception.
wxString MissingColumn(wxSQLite3Database& db, const wxString& table, const std::vector<wxString>& columns)
{
    wxSQLite3Statement info = db.PrepareStatement("SELECT 1 FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE");
    for (const wxString& column : columns) {
        info.Bind(1, table);
        info.Bind(2, column);
        bool found = false;
        {
            wxSQLite3ResultSet rs = info.ExecuteQuery();
            found = rs.NextRow();
        }
        info.Reset();
        if (!found)
            return column;
    }
    return wxString();
}

// The program's own checks of the open database but for its integrity:
// Version an ordinary table with the column Version and a row, and what
// the kind needs (see CheckDatabaseFile). False with the reason in `why`.
// Throws wxSQLite3Exception.
bool AsNeeded(wxSQLite3Database& db, Database kind, wxString* why)
{
    auto refuse = [&](const wxString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (kind == Database::BatchStore) {
        wxSQLite3ResultSet batches =
            db.ExecuteQuery("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'batches' COLLATE NOCASE");
        return !batches.Eof() || refuse(wxS("batches is missing"));
    }
    wxString reason;
    if (!CInit::IsPlainTable(db, wxS("Version"), &reason))
        return refuse(reason);
    if (!MissingColumn(db, wxS("Version"), {wxS("Version")}).empty())
        return refuse(wxS("Version has no column Version"));
    {
        wxSQLite3ResultSet version = db.ExecuteQuery("SELECT Version FROM Version");
        if (!version.NextRow())
            return refuse(wxS("it has no version"));
    }
    if (kind == Database::Catalogue)
        return CInit::IsReadableCatalogue(db, why);
    return CInit::IsReadableMarineZones(db, why) && HoldsSelections(db, why);
}

// The checks of CheckDatabaseFile on the open database. False with the
// reason in `why` when the program's own check refuses it, and what the
// integrity check found in `problem` when it was that. Throws
// wxSQLite3Exception.
bool PassesChecks(wxSQLite3Database& db, Database kind, Integrity integrity, wxString* why, wxString* problem)
{
    auto refuse = [&](const wxString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    wxString reason;
    if (kind != Database::BatchStore && !CInit::IsPlainTable(db, wxS("Version"), &reason))
        return refuse(reason);
    wxSQLite3ResultSet check = db.ExecuteQuery(integrity == Integrity::PagesAndIndexes ? "PRAGMA integrity_check"
                                                                                        : "PRAGMA quick_check");
    wxString found;
    if (!IntegrityCheckSound(check, found)) {
        if (problem)
            *problem = found;
        return refuse(wxS("the database is damaged: its integrity check failed"));
    }
    check.Finalize();
    return AsNeeded(db, kind, why);
}

void CloseQuietly(wxSQLite3Database& db)
{
    try {
        if (db.IsOpen())
            db.Close();
    } catch (const wxSQLite3Exception&) {
    }
}

} // namespace

bool IntegrityCheckSound(wxSQLite3ResultSet& check, wxString& problem)
{
    if (!check.NextRow()) {
        problem = wxS("the integrity check gave no answer");
        return false;
    }
    if (check.GetAsString(0) == wxS("ok"))
        return true;
    const wxString marker = wxS("unable to get the page. error code=");
    wxString found;
    do {
        const wxString row = check.GetAsString(0);
        found << (found.empty() ? wxS("") : wxS("; ")) << row;
        const int at = row.Find(marker);
        if (at == wxNOT_FOUND)
            continue;
        wxString digits;
        for (wxUniChar c : row.Mid(static_cast<size_t>(at) + marker.length())) {
            if (c < '0' || c > '9')
                break;
            digits += c;
        }
        long code = 0;
        if (digits.ToLong(&code) && (code & 0xff) != SQLITE_CORRUPT && (code & 0xff) != SQLITE_NOTADB)
            throw wxSQLite3Exception(static_cast<int>(code), row);
    } while (check.NextRow());
    problem = found;
    return false;
}

bool HoldsSelections(wxSQLite3Database& db, wxString* why)
{
    const struct {
        const char* table;
        std::vector<wxString> columns;
    } needed[] = {
        {"Buoys", {wxS("StationID"), wxS("selected")}},
        {"MZones", {wxS("zcode"), wxS("selected")}},
    };
    for (const auto& n : needed) {
        wxSQLite3Statement find = db.PrepareStatement(
            "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
        find.Bind(1, wxString(n.table));
        bool held = false;
        {
            wxSQLite3ResultSet found = find.ExecuteQuery();
            held = found.NextRow();
        }
        if (!held) {
            if (why)
                *why = wxString(n.table) + wxS(" is missing");
            return false;
        }
        const wxString missing = MissingColumn(db, n.table, n.columns);
        if (!missing.empty()) {
            if (why)
                *why = wxString(n.table) + wxS(" has no column ") + missing;
            return false;
        }
    }
    return true;
}

void RequireCataloguePages(wxSQLite3Database& db)
{
    // A name spliced into a statement as the name it is.
    auto quoted = [](wxString name) {
        name.Replace(wxS("\""), wxS("\"\""));
        return wxS("\"") + name + wxS("\"");
    };
    std::vector<wxString> indexes;
    for (const wxString& table : CInit::CatalogueTables()) {
        wxSQLite3Statement find =
            db.PrepareStatement("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
        find.Bind(1, table);
        wxString name;
        {
            wxSQLite3ResultSet found = find.ExecuteQuery();
            if (!found.NextRow())
                continue;
            name = found.GetAsString(0);
        }
        if (name.CmpNoCase(wxS("products")) != 0) {
            wxSQLite3ResultSet check = db.ExecuteQuery(wxS("PRAGMA main.quick_check(") + quoted(name) + wxS(")"));
            wxString problem;
            if (!IntegrityCheckSound(check, problem))
                throw wxSQLite3Exception(SQLITE_CORRUPT, problem);
            continue;
        }
        wxSQLite3Statement list = db.PrepareStatement("SELECT name FROM pragma_index_list(?)");
        list.Bind(1, name);
        wxSQLite3ResultSet listed = list.ExecuteQuery();
        while (listed.NextRow())
            indexes.push_back(listed.GetAsString(0));
        for (const wxString& index : indexes)
            db.ExecuteScalar(wxS("SELECT count(*) FROM main.") + quoted(name) + wxS(" INDEXED BY ") + quoted(index));
    }
}

void RequireAsNeeded(wxSQLite3Database& db, Database kind)
{
    wxString why;
    if (!AsNeeded(db, kind, &why))
        throw NotAsNeeded(why);
}

namespace {

// One look of CheckDatabaseFile.
DatabaseCheck CheckOnce(const wxString& path, Database kind, Integrity integrity)
{
    DatabaseCheck result;
    wxSQLite3Database db;
    try {
        db.Open(path, wxString(), WXSQLITE_OPEN_READONLY);
        db.SetBusyTimeout(CInit::kBusyTimeoutMs);
        // The budget ends before the database is closed.
        QueryBudget budget(db, CInit::kCheckSteps, CInit::kCheckMilliseconds);
        try {
            result.verdict = PassesChecks(db, kind, integrity, &result.why, &result.detail) ? DatabaseVerdict::Usable
                                                                                             : DatabaseVerdict::Damaged;
        } catch (const wxSQLite3Exception& e) {
            if (!budget.Exceeded())
                throw;
            // Taking too long says nothing of the file.
            result.verdict = DatabaseVerdict::Unreadable;
            result.why = wxS("checking it took too long");
            result.detail = e.GetMessage();
            result.tooLong = true;
        }
    } catch (const wxSQLite3Exception& e) {
        result.verdict = VerdictOf(e);
        result.why = UnusableReason(e);
        result.detail = e.GetMessage();
    }
    CloseQuietly(db);
    return result;
}

} // namespace

void RequireSound(wxSQLite3Database& db, Database kind)
{
    QueryBudget budget(db, CInit::kCheckSteps, CInit::kCheckMilliseconds);
    wxString why;
    wxString problem;
    if (PassesChecks(db, kind, Integrity::Pages, &why, &problem))
        return;
    // What the integrity check found is the database's own text.
    if (!problem.empty())
        throw wxSQLite3Exception(SQLITE_CORRUPT, problem);
    throw NotAsNeeded(why);
}

DatabaseCheck CheckDatabaseFile(const wxString& path, Database kind, Integrity integrity)
{
    const DatabaseCheck first = CheckOnce(path, kind, integrity);
    // Damage met while reading may be a read that failed once (a disk
    // reports EIO, which the database takes for damage): only a second look
    // that finds it too proves it. A read that failed otherwise is looked
    // at again as well; a check that ran out of time is not run twice.
    if (first.verdict != DatabaseVerdict::Damaged && (first.verdict != DatabaseVerdict::Unreadable || first.tooLong))
        return first;
    DatabaseCheck second = CheckOnce(path, kind, integrity);
    if (second.verdict == DatabaseVerdict::Usable)
        second.detail = wxS("found sound at a second look after: ") + first.why +
                        (first.detail.empty() ? wxString() : wxS(" (") + first.detail + wxS(")")) +
                        (second.detail.empty() ? wxString() : wxS("; ") + second.detail);
    return second;
}

} // namespace tw
