// Where the program's files live, the seed databases of a first run, the
// installation of downloaded database updates and the race edition's archive
// copy of the catalogue.
#include "core/Init.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <string>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/tokenzr.h>
#include <wx/wxsqlite3.h>

// After the wrapper, whose names some of SQLite's macros would replace.
#include <sqlite3.h>

#include "core/QueryBudget.h"
#include "core/SqliteHandle.h"
#include "platform/AppLookup.h"
#include "platform/Locations.h"
#include "platform/UiHooks.h"

namespace {

const wxString kWeatherFiles = wxS("Weather Files");
const wxString kBatches = wxS("Batches");
const wxString kDbFolder = wxS("DB");
const wxString kUpdatesFolder = wxS("Updates");
const wxString kProductDb = wxS("zir.db");
const wxString kUserDb = wxS("zir_user.db");
const wxString kMarineZonesDb = wxS("MarineZones.db");
const wxString kBz2 = wxS(".bz2");

wxULongLong FileSize(const wxString& path)
{
    wxStructStat st;
    if (wxStat(path, &st) != 0)
        return 0;
    return wxULongLong(static_cast<wxULongLong_t>(st.st_size));
}

// Writes what the system holds of a file (or of a folder's list of names)
// to the disk, so that a power cut after a rename finds the renamed file whole.
bool SyncToDisk(const wxString& path, bool folder = false)
{
    const int fd = open(path.fn_str(), (folder ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}

wxString FolderOf(const wxString& path)
{
    return wxFileName(path).GetPath();
}

// Renames with rename(2), which replaces `to` in one step: never the
// toolkit's rename, which falls back to copying over `to`.
bool RenameInOneStep(const wxString& from, const wxString& to)
{
    return std::rename(from.fn_str(), to.fn_str()) == 0;
}

// Copies src to dst by way of a temporary file beside dst, so that dst is
// either absent (or unchanged) or complete: a copy cut short never leaves a
// half-written database under the real name.
bool CopyFileWhole(const wxString& src, const wxString& dst, bool overwrite)
{
    if (!overwrite && wxFileExists(dst))
        return false;
    const wxString tmp = dst + wxS(".part");
    if (wxFileExists(tmp))
        wxRemoveFile(tmp);
    if (!wxCopyFile(src, tmp, true) || !SyncToDisk(tmp)) {
        if (wxFileExists(tmp))
            wxRemoveFile(tmp);
        return false;
    }
    if ((!overwrite && wxFileExists(dst)) || !RenameInOneStep(tmp, dst)) {
        wxRemoveFile(tmp);
        return false;
    }
    SyncToDisk(FolderOf(dst), true);
    return true;
}

// The files SQLite keeps beside a database while it is written to.
const wxString kJournalSuffixes[] = {wxS("-journal"), wxS("-wal"), wxS("-shm")};

void RemoveJournals(const wxString& db)
{
    for (const wxString& suffix : kJournalSuffixes)
        if (wxFileExists(db + suffix))
            wxRemoveFile(db + suffix);
}

// Moves a database aside together with its journals: a journal left behind
// would be played back into whatever file takes the name next.
bool RenameWithJournals(const wxString& from, const wxString& to)
{
    if (!RenameInOneStep(from, to))
        return false;
    for (const wxString& suffix : kJournalSuffixes) {
        if (wxFileExists(from + suffix))
            RenameInOneStep(from + suffix, to + suffix);
        else if (wxFileExists(to + suffix))
            wxRemoveFile(to + suffix);
    }
    return true;
}

// Puts <installed>.old back when a start finds the installed database
// missing beside it: an installation that was cut short by an older version
// of the program left the user's database there.
void PutBackMissingDatabase(const wxString& installed)
{
    const wxString old = installed + wxS(".old");
    if (wxFileName::Exists(installed) || !wxFileExists(old))
        return;
    if (RenameInOneStep(old, installed))
        wxLogWarning("The database %s was missing; its previous version %s was put back.", installed, old);
    else
        wxLogError("The database %s is missing and its previous version %s could not be put back.", installed,
                   old);
}

CInit::InstallStepHook& StepHook()
{
    static CInit::InstallStepHook hook;
    return hook;
}

void Step(const wxString& installed, const char* step)
{
    if (StepHook())
        StepHook()(wxFileName(installed).GetFullName() + wxS(": ") + step);
}

// A pending update that cannot be installed is renamed aside so that it is
// not tried again at every start.
void MoveAsideBadUpdate(const wxString& pending, const wxString& why)
{
    const wxString bad = pending + wxS(".bad");
    if (RenameWithJournals(pending, bad))
        wxLogError("The downloaded database update %s cannot be installed (%s); it was moved to %s "
                   "and the installed database stays in use.",
                   pending, why, bad);
    else
        wxLogError("The downloaded database update %s cannot be installed (%s) and could not be moved "
                   "aside; the installed database stays in use.",
                   pending, why);
}

// Copies the selected flags of the installed marine-zones database into the
// new one, keyed by StationID and zcode. Throws wxSQLite3Exception.
void CopySelections(wxSQLite3Database& target, wxSQLite3Database& installed)
{
    target.Begin();
    target.ExecuteUpdate("UPDATE Buoys SET selected=0 WHERE 1");
    {
        wxSQLite3Statement set = target.PrepareStatement("UPDATE Buoys SET selected=1 WHERE StationID=?");
        wxSQLite3ResultSet rows = installed.ExecuteQuery("SELECT StationID FROM Buoys WHERE selected=1");
        while (rows.NextRow()) {
            set.Bind(1, rows.GetAsString(0));
            set.ExecuteUpdate();
            set.Reset();
        }
    }
    target.ExecuteUpdate("UPDATE MZones SET selected=0 WHERE 1");
    {
        wxSQLite3Statement set = target.PrepareStatement("UPDATE MZones SET selected=1 WHERE zcode=?");
        wxSQLite3ResultSet rows = installed.ExecuteQuery("SELECT zcode FROM MZones WHERE selected=1");
        while (rows.NextRow()) {
            set.Bind(1, rows.GetAsString(0));
            set.ExecuteUpdate();
            set.Reset();
        }
    }
    Step(CInit::GetMarineZonesDBFileName(), "carrying");
    target.Commit();
}

// Copies the selected flags of the installed marine-zones database into the
// new one, keyed by StationID and zcode, within the bounds of a store of
// selections. Throws wxSQLite3Exception (the new file is then left as it was
// when the connection closes).
void CarryOverSelections(wxSQLite3Database& target, wxSQLite3Database& installed)
{
    tw::QueryBudget budget(target, CInit::kSelectionSteps, CInit::kSelectionMilliseconds);
    try {
        CopySelections(target, installed);
    } catch (const wxSQLite3Exception&) {
        if (budget.Exceeded())
            throw wxSQLite3Exception(WXSQLITE_ERROR, wxS("copying the selections took too long"));
        throw;
    }
}

void CloseQuietly(wxSQLite3Database& db)
{
    try {
        if (db.IsOpen())
            db.Close();
    } catch (const wxSQLite3Exception& e) {
        wxLogError("%s", e.GetMessage());
    }
}

} // namespace

void SetNormalFilePermissions(const wxString& path)
{
    chmod(path.fn_str(), 0644);
}

// ---------------------------------------------------------------- folders

bool MkDirTree(const wxString& path)
{
    if (wxDirExists(path))
        return true;
    wxStringTokenizer pieces(path, wxS("/\\"), wxTOKEN_RET_EMPTY_ALL);
    wxString sofar;
    while (pieces.HasMoreTokens()) {
        sofar += pieces.GetNextToken();
        sofar += wxFILE_SEP_PATH;
        if (!wxDirExists(sofar) && !wxMkdir(sofar, 0777))
            return false;
    }
    return true;
}

bool CInit::MakeFolderIfNotExist(const wxString& path)
{
    if (wxDirExists(path) || MkDirTree(path))
        return true;
    wxLogError("Failed to create directory.");
    return false;
}

wxString CInit::GetDefaultTransferFolder()
{
    const wxString dir = tw::DocumentsDir() + wxS("/") + kWeatherFiles;
    MakeFolderIfNotExist(dir);
    return dir;
}

wxString CInit::GetDefaultBatchFolder()
{
    const wxString dir = GetDefaultTransferFolder() + wxS("/") + kBatches;
    MakeFolderIfNotExist(dir);
    return dir;
}

wxString CInit::GetUserDBDir()
{
    const wxString dir = tw::UserDataDir() + wxS("/") + kDbFolder;
    MakeFolderIfNotExist(dir);
    return dir;
}

wxString CInit::GetProductDBUpdatesDir()
{
    const wxString dir = GetUserDBDir() + wxS("/") + kUpdatesFolder;
    MakeFolderIfNotExist(dir);
    return dir;
}

wxString CInit::GetProductDBPath() { return GetUserDBDir() + wxS("/") + kProductDb; }
wxString CInit::GetMarineZonesDBPath() { return GetUserDBDir() + wxS("/") + kMarineZonesDb; }
wxString CInit::GetUserDBPath() { return GetUserDBDir() + wxS("/") + kUserDb; }
wxString CInit::GetProductDBUpdatesPath() { return GetProductDBUpdatesDir() + wxS("/") + kProductDb; }
wxString CInit::GetMarineZonesDBUpdatesPath() { return GetProductDBUpdatesDir() + wxS("/") + kMarineZonesDb; }

wxString CInit::GetProductDBFileName() { return kProductDb; }
wxString CInit::GetMarineZonesDBFileName() { return kMarineZonesDb; }
wxString CInit::GetUserDBFileName() { return kUserDb; }
wxString CInit::GetProductBZ2FileName() { return kProductDb + kBz2; }
wxString CInit::GetMarineZonesBZ2FileName() { return kMarineZonesDb + kBz2; }
wxString CInit::GetProductBZ2RivolName() { return wxS("/") + kProductDb + kBz2; }
wxString CInit::GetMarineZonesBZ2RivolName() { return wxS("/") + kMarineZonesDb + kBz2; }
wxString CInit::GetApplicationsDir() { return tw::SystemAppsDir(); }

wxString CInit::SafeFolderComponent(const wxString& title, long id)
{
    wxString name;
    name.reserve(title.length());
    for (wxUniChar c : title) {
        const wxUint32 code = c.GetValue();
        name += (c == '/' || c == '\\' || code < 32 || code == 127) ? wxUniChar('_') : c;
    }
    name.Trim(true).Trim(false);
    if (name.empty() || name == wxS(".") || name == wxS(".."))
        name = wxString::Format("Batch %ld", id);
    return name;
}

// ---------------------------------------------------------------- start-up

bool CInit::InitializeAppFolders()
{
    tw::ApplyAppIdentity();

    const wxString resources = tw::ResourcesDir();
    if (!wxDirExists(resources) || !wxSetWorkingDirectory(resources)) {
        wxLogError("Failed to set working directory to %s", resources);
        return false;
    }

    MakeFolderIfNotExist(tw::DocumentsDir() + wxS("/") + kWeatherFiles);

    const wxString dbDir = GetUserDBDir();
    for (const wxString& name : {kUserDb, kProductDb, kMarineZonesDb}) {
        const wxString target = dbDir + wxS("/") + name;
        // A database missing beside its previous version is put back, never seeded over.
        PutBackMissingDatabase(target);
        if (wxFileName::Exists(target))
            continue;
        const wxString seed = resources + wxS("/") + name;
        if (!wxFileExists(seed) || !CopyFileWhole(seed, target, false)) {
            wxLogError("Failed to install the database %s from %s into %s.", name, seed, dbDir);
            return false;
        }
        SetNormalFilePermissions(target);
    }
    return true;
}

// ---------------------------------------------------------------- updates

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

bool CInit::IsUsableDatabase(const wxString& path, wxString* why, wxString* detail)
{
    return IsUsableDatabase(path, false, why, detail);
}

bool CInit::IsUsableCatalogue(const wxString& path, wxString* why, wxString* detail)
{
    return IsUsableDatabase(path, true, why, detail);
}

namespace {

// The checks of IsUsableDatabase on the open database. Throws wxSQLite3Exception.
bool PassesChecks(wxSQLite3Database& db, bool catalogue, wxString* why)
{
    auto refuse = [&](const wxString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    wxString reason;
    if (!CInit::IsPlainTable(db, wxS("Version"), &reason))
        return refuse(reason);
    wxSQLite3ResultSet check = db.ExecuteQuery("PRAGMA quick_check");
    if (!check.NextRow() || check.GetAsString(0) != wxS("ok"))
        return refuse(wxS("the database is damaged (its integrity check failed)"));
    check.Finalize();
    wxSQLite3ResultSet version = db.ExecuteQuery("SELECT Version FROM Version");
    if (!version.NextRow())
        return refuse(wxS("it has no version"));
    version.Finalize();
    return catalogue ? CInit::IsReadableCatalogue(db, why) : CInit::IsReadableMarineZones(db, why);
}

// Why a database the checks could not read is not usable, in words for the
// user; the database's own message is for the log.
wxString UnreadableReason(const wxSQLite3Exception& e)
{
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
        return wxS("there was not enough memory to check it");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return wxS("another program holds it locked");
    default:
        return wxS("it cannot be read as a database");
    }
}

} // namespace

bool CInit::IsUsableDatabase(const wxString& path, bool catalogue, wxString* why, wxString* detail)
{
    wxSQLite3Database db;
    bool usable = false;
    try {
        db.Open(path, wxString(), WXSQLITE_OPEN_READONLY);
        // The budget ends before the database is closed.
        tw::QueryBudget budget(db, kCheckSteps, kCheckMilliseconds);
        try {
            usable = PassesChecks(db, catalogue, why);
        } catch (const wxSQLite3Exception& e) {
            if (!budget.Exceeded())
                throw;
            if (why)
                *why = wxS("checking it took too long");
            if (detail)
                *detail = e.GetMessage();
        }
    } catch (const wxSQLite3Exception& e) {
        if (why)
            *why = UnreadableReason(e);
        if (detail)
            *detail = e.GetMessage();
        usable = false;
    }
    CloseQuietly(db);
    return usable;
}

bool CInit::RestorePreviousDatabase(const wxString& installedPath)
{
    const wxString old = installedPath + wxS(".old");
    if (!wxFileExists(old))
        return false;
    const wxString bad = installedPath + wxS(".bad");
    if (wxFileExists(installedPath) && !RenameWithJournals(installedPath, bad))
        return false;
    if (!RenameInOneStep(old, installedPath)) {
        RenameWithJournals(bad, installedPath);
        return false;
    }
    wxLogWarning("The database %s could not be opened; the previous version was put back "
                 "(the unusable file was kept as %s).",
                 installedPath, bad);
    return true;
}

void CInit::SetInstallStepHook(InstallStepHook hook)
{
    StepHook() = std::move(hook);
}

namespace {

// Clears what an installation that was cut short left: the new copy beside
// the installed database with its journals, and any journal beside the
// pending file. Nothing writes the pending file: a journal there is left by
// an older version of the program, and would make every check of the
// download fail.
void ClearInterruptedInstall(const wxString& pending, const wxString& installed)
{
    PutBackMissingDatabase(installed);
    const wxString part = installed + wxS(".part");
    if (wxFileExists(part))
        wxRemoveFile(part);
    RemoveJournals(part);
    RemoveJournals(pending);
}

// Plays back the journal that the installed database was left with (the
// program stopped while writing to it) before another file takes its name:
// the journal would be played back into that file. Throws wxSQLite3Exception.
void SettleJournal(const wxString& installed)
{
    bool journal = false;
    for (const wxString& suffix : kJournalSuffixes)
        journal = journal || wxFileExists(installed + suffix);
    if (!journal)
        return;
    wxSQLite3Database db;
    try {
        db.Open(installed, wxString(), WXSQLITE_OPEN_READWRITE);
        db.ExecuteScalar("SELECT count(*) FROM sqlite_master");
        db.Close();
    } catch (const wxSQLite3Exception&) {
        CloseQuietly(db);
        throw;
    }
}

// Makes <installed>.old the installed database's previous version while the
// installed name stays: a second name of the same file, or a copy where the
// file system has no second names.
bool KeepPrevious(const wxString& installed)
{
    const wxString old = installed + wxS(".old");
    const wxString tmp = old + wxS(".part");
    if (wxFileExists(tmp))
        wxRemoveFile(tmp);
    if (link(installed.fn_str(), tmp.fn_str()) != 0)
        return CopyFileWhole(installed, old, true);
    if (!RenameInOneStep(tmp, old)) {
        wxRemoveFile(tmp);
        return false;
    }
    return true;
}

// Installs `pending` as `installed`: a copy beside the installed file is
// readied by `prepare` (false: it told why), written to disk, the installed
// file is kept as .old, and the copy takes the installed name with one
// rename. The pending file is removed only after that, and after `placed`.
// When a step fails the installed database and the pending file stay as
// they were, and false is returned.
bool InstallUpdate(const wxString& pending, const wxString& installed, const wxString& backupFailed,
                   const wxString& installFailed, const std::function<bool(const wxString&)>& prepare,
                   const std::function<void()>& placed = {})
{
    const wxString part = installed + wxS(".part");
    auto fail = [&](const wxString& message) {
        if (!message.empty())
            wxLogError("%s", message);
        if (wxFileExists(part))
            wxRemoveFile(part);
        RemoveJournals(part);
        return false;
    };
    try {
        SettleJournal(installed);
    } catch (const wxSQLite3Exception& e) {
        wxLogError("%s: %s", installed, e.GetMessage());
        return fail(installFailed);
    }
    // A disk too full for the copy fails here, before anything installed is touched.
    if (!wxCopyFile(pending, part, true))
        return fail(installFailed);
    SetNormalFilePermissions(part);
    Step(installed, "copied");
    if (!prepare(part))
        return fail(wxString());
    if (!SyncToDisk(part))
        return fail(installFailed);
    Step(installed, "written");
    if (!KeepPrevious(installed))
        return fail(backupFailed);
    Step(installed, "kept");
    if (!RenameInOneStep(part, installed))
        return fail(installFailed);
    SyncToDisk(FolderOf(installed), true);
    Step(installed, "placed");
    if (placed)
        placed();
    wxRemoveFile(pending);
    Step(installed, "removed");
    return true;
}

} // namespace

bool CInit::InstallDatabaseUpdates(bool restoreArchive, OpenDatabases open)
{
    const wxString catPending = GetProductDBUpdatesPath();
    const wxString catInstalled = GetProductDBPath();
    const wxString mzPending = GetMarineZonesDBUpdatesPath();
    const wxString mzInstalled = GetMarineZonesDBPath();

    // A pending file that is not empty is due whenever its installed
    // counterpart exists: the installed database is written to while the
    // program runs, so comparing file times would pass an update over.
    const bool catIsPending = wxFileExists(catPending) && FileSize(catPending) > 0;
    if (catIsPending && open.catalogue)
        return false;
    const bool mzIsPending = wxFileExists(mzPending) && FileSize(mzPending) > 0;
    if (mzIsPending && open.marineZones)
        return false;

    if (!open.catalogue)
        ClearInterruptedInstall(catPending, catInstalled);
    if (!open.marineZones)
        ClearInterruptedInstall(mzPending, mzInstalled);

    bool catDue = catIsPending && wxFileExists(catInstalled);
    bool mzDue = mzIsPending && wxFileExists(mzInstalled);

    wxString why;
    if (catDue && !IsUsableCatalogue(catPending, &why)) {
        MoveAsideBadUpdate(catPending, why);
        catDue = false;
    }
    if (mzDue && !IsUsableDatabase(mzPending, &why)) {
        MoveAsideBadUpdate(mzPending, why);
        mzDue = false;
    }

    bool replaced = false;
    if (catDue) {
        if (!InstallUpdate(
                catPending, catInstalled, "Backup of old product database failed prior to install of new version.",
                "Failed to install new product database file - restoring previous version.",
                [](const wxString&) { return true; }, [] { ArchiveProductDB(true); }))
            return false;
        replaced = true;
    } else if (restoreArchive) {
        RestoreProductDB();
    }

    if (mzDue) {
        // The user's selections go into the copy being installed; the
        // download itself is never written.
        auto carryOver = [&](const wxString& part) {
            wxSQLite3Database fresh;
            wxSQLite3Database installed;
            try {
                fresh.Open(part, wxString(), WXSQLITE_OPEN_READWRITE);
                installed.Open(mzInstalled, wxString(), WXSQLITE_OPEN_READONLY);
                CarryOverSelections(fresh, installed);
                fresh.Close();
                installed.Close();
            } catch (const wxSQLite3Exception& e) {
                tw::MessageBox("Failed to copy user values for MarineZones database (" + mzPending +
                                   ") - previous database will be used.",
                               "Notice", wxOK | wxICON_ERROR);
                wxLogError("%s", e.GetMessage());
                CloseQuietly(fresh);
                CloseQuietly(installed);
                return false;
            }
            Step(mzInstalled, "carried");
            return true;
        };
        if (!InstallUpdate(mzPending, mzInstalled,
                           "Backup of old marine zones database file failed prior to install of new version.",
                           "Failed to install new marine zones database file - restoring previous version.",
                           carryOver))
            return false;
        replaced = true;
    }
    return replaced;
}

// ---------------------------------------------------------------- race archive

wxString CInit::GetProductDBArchivePath()
{
    return GetProductDBPath() + wxS(".ar");
}

void CInit::ArchiveProductDB(bool refresh)
{
    const wxString catalogue = GetProductDBPath();
    const wxString archive = catalogue + wxS(".ar");
    if (wxFileExists(archive) != refresh)
        return;
    if (!CopyFileWhole(catalogue, archive, true))
        wxLogError("Failed to make archive copy of %s", kProductDb);
    const wxString stale = catalogue + wxS(".rs");
    if (wxFileExists(stale))
        wxRemoveFile(stale);
}

bool CInit::RestoreProductDB()
{
    const wxString catalogue = GetProductDBPath();
    const wxString backup = catalogue + wxS(".bk");
    const wxString archive = catalogue + wxS(".ar");
    if (wxFileExists(backup))
        wxRemoveFile(backup);
    if (!wxFileExists(archive))
        return false;
    if (!wxRenameFile(catalogue, backup, true)) {
        wxLogError("Backup of current product database %s failed during restore operation.", kProductDb);
        return false;
    }
    if (CopyFileWhole(archive, catalogue, false)) {
        wxRemoveFile(archive);
        return true;
    }
    wxLogError("Restore of product database %s failed - reinstalling previous version from backup.", kProductDb);
    wxRenameFile(backup, catalogue, true);
    return false;
}

void CInit::CleanupProductDBArchive()
{
    const wxString archive = GetProductDBArchivePath();
    if (wxFileExists(archive))
        wxRemoveFile(archive);
}

// ---------------------------------------------------------------- applications

bool CInit::GetInstalledApplicationPath(const wxString& bundleName, wxString& path,
                                        const wxString& executableName, wxString* resourcesDir)
{
    path.clear();
    const tw::FoundApp found = executableName.empty() ? tw::FindApplication(bundleName)
                                                      : tw::FindApplication(bundleName, executableName);
    if (!found.found)
        return false;
    path = found.bundle;
    if (resourcesDir && !found.resourcesDir.empty())
        *resourcesDir = found.resourcesDir + wxS("/");
    if (!executableName.empty())
        path = found.executable;
    return !path.empty();
}

wxString CInit::GetZozorDialerPath(wxString& resourcesDir)
{
    for (const wxString& bundle : {wxString(wxS("TALVOMail.app")), wxString(wxS("zozor.app"))}) {
        wxString path;
        if (GetInstalledApplicationPath(bundle, path, wxS("dizoduv"), &resourcesDir))
            return path;
    }
    return wxString();
}
