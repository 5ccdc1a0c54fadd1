// Where the program's files live, the seed databases of a first run, the
// applications the program finds, and the file steps that the database
// files' steps (DatabaseFiles.cpp), the notice records and the race
// edition's archive copy of the catalogue share.
#include "core/Init.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/tokenzr.h>
#include <wx/wxsqlite3.h>

// After the wrapper, whose names some of SQLite's macros would replace.
#include <sqlite3.h>

#include "core/ChoicesNoLongerOffered.h"
#include "core/DatabaseFailure.h"
#include "core/DatabaseVerdict.h"
#include "core/InitFiles.h"
#include "core/NoticeRecord.h"
#include "core/QueryBudget.h"
#include "core/SideFile.h"
#include "core/SqliteHandle.h"
#include "platform/AppLookup.h"
#include "platform/Locations.h"
#include "platform/UiHooks.h"

using tw::init_files::AtName;
using tw::init_files::kJournalSuffixes;
using tw::init_files::PutBackMissingDatabase;
using tw::init_files::WhatAt;

namespace {

const wxString kWeatherFiles = wxS("Weather Files");
const wxString kBatches = wxS("Batches");
const wxString kDbFolder = wxS("DB");
const wxString kUpdatesFolder = wxS("Updates");
const wxString kProductDb = wxS("zir.db");
const wxString kUserDb = wxS("zir_user.db");
const wxString kMarineZonesDb = wxS("MarineZones.db");
const wxString kBz2 = wxS(".bz2");

// Writes what the system holds of a file (or of a folder's list of names)
// to the disk, so that a power cut after a rename finds the renamed file
// whole. False leaves the system's error number in errno.
bool SyncToDisk(const wxString& path, bool folder = false)
{
    const int fd = open(path.fn_str(), (folder ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = fsync(fd) == 0;
    const int error = errno;
    close(fd);
    errno = error;
    return synced;
}

wxString FolderOf(const wxString& path)
{
    return wxFileName(path).GetPath();
}

// Renames with rename(2), which replaces `to` in one step: never the
// toolkit's rename, which falls back to copying over `to`. False leaves
// the system's error number in errno.
bool RenameInOneStep(const wxString& from, const wxString& to)
{
    return std::rename(from.fn_str(), to.fn_str()) == 0;
}

AtName LookAt(const wxString& path, mode_t* mode = nullptr)
{
    struct stat st {};
    if (lstat(path.fn_str(), &st) != 0)
        return errno == ENOENT ? AtName::Nothing : AtName::Unknown;
    if (mode)
        *mode = st.st_mode;
    return S_ISREG(st.st_mode) ? AtName::File : AtName::InTheWay;
}

// Words for the user that name something other than a file at a side name
// (`mode` as lstat gives it): "a pipe is in the way at <path>".
wxString InTheWayAt(const wxString& path, mode_t mode)
{
    return tw::InTheWayWords(path, mode);
}

// The words that name the first of `names` that holds something other than
// a file (InTheWayAt), and that name in `at`; empty when none does.
wxString FirstInTheWay(std::initializer_list<wxString> names, wxString* at = nullptr)
{
    for (const wxString& name : names) {
        mode_t mode = 0;
        if (LookAt(name, &mode) == AtName::InTheWay) {
            if (at)
                *at = name;
            return InTheWayAt(name, mode);
        }
    }
    return wxString();
}

// What ends a refusal for something in the way at `path`.
wxString RemoveItAdvice(const wxString& path)
{
    return wxS("Please remove ") + path + wxS(", then start the program again.");
}

// Gives `from` the name `to` when nothing has that name, in one step, and
// never over a file there: a file kept is never written over. 0, or the
// system's error number (EEXIST: `to` is taken). A start stopped within it
// leaves `from` whole under one name or both.
int MoveWithoutReplacing(const wxString& from, const wxString& to)
{
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from.fn_str(), AT_FDCWD, to.fn_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
#endif
    if (link(from.fn_str(), to.fn_str()) == 0) {
        unlink(from.fn_str());
        return 0;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EXDEV)
        return errno;
    // A file system without second names: the name is looked at just before.
    if (LookAt(to) != AtName::Nothing)
        return EEXIST;
    return std::rename(from.fn_str(), to.fn_str()) == 0 ? 0 : errno;
}

// Copies src to dst (made afresh, tw::CreateAfresh, with the bits 0644
// less the umask) and writes dst to the disk. 0, or the system's error
// number of the step that failed (dst is then left as far as it got;
// EEXIST: something other than a file is in the way at dst); `inTheWay`
// names what stands at dst when that is why.
int CopyAndSync(const wxString& src, const wxString& dst, tw::InTheWay* inTheWay = nullptr)
{
    const int in = open(src.fn_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return errno;
    struct stat st {};
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISREG(st.st_mode) ? errno : EINVAL;
        close(in);
        return error;
    }
    const int out = tw::CreateAfresh(dst, 0644, inTheWay);
    if (out < 0) {
        const int error = errno;
        close(in);
        return error;
    }
    int error = 0;
    std::vector<char> buffer(1 << 16);
    while (error == 0) {
        const ssize_t got = read(in, buffer.data(), buffer.size());
        if (got == 0)
            break;
        if (got < 0) {
            if (errno != EINTR)
                error = errno;
            continue;
        }
        for (ssize_t done = 0; done < got && error == 0;) {
            const ssize_t put = write(out, buffer.data() + done, static_cast<size_t>(got - done));
            if (put >= 0)
                done += put;
            else if (errno != EINTR)
                error = errno;
        }
    }
    if (error == 0 && fsync(out) != 0)
        error = errno;
    if (close(out) != 0 && error == 0)
        error = errno;
    close(in);
    return error;
}

// Why a file could not be copied, written or renamed, in words for the
// user; the system's own text is for the log. A file larger than the
// system lets a file grow is told as a lack of room too.
wxString WriteFailureReason(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return wxS("there is not enough room on the disk");
    case EROFS:
        return wxS("the disk is read-only");
    case EACCES:
    case EPERM:
        return wxS("the database folder may not be written");
    case EMFILE:
    case ENFILE:
        return wxS("too many files are open");
    default:
        return wxS("the file could not be written");
    }
}

// The system's own text of an error number, for the log.
wxString SystemText(int error)
{
    return wxString::Format("error %d: %s", error, wxString::FromUTF8(std::strerror(error)));
}

// Copies src to dst by way of a temporary file beside dst, so that dst is
// either absent (or unchanged) or complete: a copy cut short never leaves a
// half-written database under the real name. 0, or the system's error
// number (EEXIST: dst exists and is not to be overwritten); `inTheWay`
// names what stands at <dst>.part, or a file at dst that may not be
// replaced, when that is why.
int CopyWhole(const wxString& src, const wxString& dst, bool overwrite, tw::InTheWay* inTheWay = nullptr)
{
    if (!overwrite && LookAt(dst) != AtName::Nothing)
        return EEXIST;
    const wxString tmp = dst + wxS(".part");
    int error = CopyAndSync(src, tmp, inTheWay);
    if (error == 0) {
        if (overwrite) {
            error = RenameInOneStep(tmp, dst) ? 0 : errno;
            if (error != 0 && inTheWay && LookAt(dst) == AtName::File)
                *inTheWay = tw::NotRemovableAt(dst, error);
        } else {
            error = MoveWithoutReplacing(tmp, dst);
        }
    }
    if (error != 0) {
        if (LookAt(tmp) == AtName::File)
            unlink(tmp.fn_str());
        return error;
    }
    SyncToDisk(FolderOf(dst), true);
    return 0;
}

void RemoveJournals(const wxString& db)
{
    for (const wxString& suffix : kJournalSuffixes)
        if (LookAt(db + suffix) == AtName::File)
            unlink((db + suffix).fn_str());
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

// Which of the program's databases a file is, for the checks of a file
// from outside.
using Kind = tw::Database;

// What a box calls a database.
wxString DatabaseName(Kind kind)
{
    switch (kind) {
    case Kind::BatchStore: return wxS("batch store (zir_user.db)");
    case Kind::Catalogue: return wxS("product database (zir.db)");
    default: break;
    }
    return wxS("marine-zones database (MarineZones.db)");
}

// What a check of a file from outside found (tw::DatabaseVerdict): only
// Damaged is proof that the file may be moved aside or replaced; a file
// that another program holds, that cannot be read now or that this version
// cannot use stays where it is.
using Found = tw::DatabaseVerdict;

// What a failure of reading a file says of it.
Found FoundOf(const wxSQLite3Exception& e)
{
    return tw::VerdictOf(e);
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

CInit::DetailLog& DetailLogTarget()
{
    static CInit::DetailLog log;
    return log;
}

// The database's or the system's own text of a failure that the user is
// told of in words.
void LogDetail(const wxString& text)
{
    if (DetailLogTarget())
        DetailLogTarget()(text);
    else
        wxLogError("%s", text);
}

// One box of the start-up's file steps; an error box when the start ends
// with it, as every box that ends the start is.
void Tell(const wxString& message, bool endsStart = false)
{
    tw::MessageBox(message, wxS("Notice"), wxOK | (endsStart ? wxICON_ERROR : wxICON_WARNING));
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

    BeginStartAccount();
    const wxString dbDir = GetUserDBDir();
    const std::pair<wxString, Kind> databases[] = {
        {kUserDb, Kind::BatchStore}, {kProductDb, Kind::Catalogue}, {kMarineZonesDb, Kind::MarineZones}};
    for (const auto& [name, kind] : databases) {
        const wxString target = dbDir + wxS("/") + name;
        // A database missing beside its previous version is put back, never
        // seeded over, when that version is usable; a damaged one is moved
        // aside, which is told with what came of the seed.
        wxString movedAside;
        if (!PutBackMissingDatabase(target, kind, &movedAside))
            return false;
        if (wxFileName::Exists(target))
            continue;
        const wxString seed = resources + wxS("/") + name;
        tw::InTheWay way;
        const int error = wxFileExists(seed) ? CopyWhole(seed, target, false, &way) : ENOENT;
        if (error != 0) {
            LogDetail(wxString::Format("Failed to install the database %s from %s into %s.", name, seed, dbDir));
            LogDetail(seed + wxS(" -> ") + target + wxS(": ") + SystemText(error));
            // What stands at the name the copy is made under first (not the
            // program's, or a file it may not remove) is named, with what
            // ends it.
            const wxString at = way.at;
            const wxString inTheWay = way.words;
            const wxString reason = !inTheWay.empty()    ? inTheWay
                                    : wxFileExists(seed) ? WriteFailureReason(error)
                                                         : wxString(wxS("it is missing from the program's files"));
            // What this start moved before, and what ends it.
            const wxString before = MovedSentences();
            wxString told = movedAside.empty()
                                ? WhatAt(kind, target) + wxS(" could not be made from the one that comes with the "
                                                             "program (") +
                                      reason + wxS("), so the program cannot start and will end now.")
                                : movedAside + wxS(" A new ") + name +
                                      wxS(" could not be made from the one that comes with the program (") + reason +
                                      wxS("), so the program cannot start and will end now.");
            if (!before.empty())
                told += wxS(" ") + before;
            if (!inTheWay.empty())
                told += wxS(" ") + RemoveItAdvice(at);
            Tell(told, true);
            return false;
        }
        SetNormalFilePermissions(target);
        if (!movedAside.empty())
            RecordMoved(kind, Moved::Missing,
                        movedAside + wxS(" A new ") + name + wxS(" was made from the one that comes with the program."),
                        true);
    }
    return true;
}

wxString CInit::WriteFailureReason(int error)
{
    return ::WriteFailureReason(error);
}

wxString CInit::WriteFailureAdvice(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return wxS("Please make room on the disk, then start the program again.");
    case EROFS:
        return wxS("Please make the disk writable, then start the program again.");
    case EACCES:
    case EPERM:
        return wxS("Please make sure the database folder (") + GetUserDBDir() +
               wxS(") may be written, then start the program again.");
    case ENOENT:
        return wxS("Please install the program again.");
    case EMFILE:
    case ENFILE:
        return wxS("Please close some other programs, then start the program again.");
    default:
        break;
    }
    return wxS("Please make sure the database folder (") + GetUserDBDir() +
           wxS(") can be written, then start the program again.");
}

void CInit::SetInstallStepHook(InstallStepHook hook)
{
    StepHook() = std::move(hook);
}

void CInit::SetDetailLog(DetailLog log)
{
    DetailLogTarget() = std::move(log);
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

// ---------------------------------------------------------------- shared file steps

// The steps above, for the database files' steps, the notice records and the race archive.
namespace tw::init_files {

bool SyncToDisk(const wxString& path, bool folder) { return ::SyncToDisk(path, folder); }
wxString FolderOf(const wxString& path) { return ::FolderOf(path); }
bool RenameInOneStep(const wxString& from, const wxString& to) { return ::RenameInOneStep(from, to); }
int CopyAndSync(const wxString& src, const wxString& dst, tw::InTheWay* inTheWay)
{
    return ::CopyAndSync(src, dst, inTheWay);
}
int CopyWhole(const wxString& src, const wxString& dst, bool overwrite, tw::InTheWay* inTheWay)
{
    return ::CopyWhole(src, dst, overwrite, inTheWay);
}
wxString WriteFailureReason(int error) { return ::WriteFailureReason(error); }
wxString SystemText(int error) { return ::SystemText(error); }
void RemoveJournals(const wxString& db) { ::RemoveJournals(db); }
void Step(const wxString& installed, const char* step) { ::Step(installed, step); }
void LogDetail(const wxString& text) { ::LogDetail(text); }
void Tell(const wxString& message, bool endsStart) { ::Tell(message, endsStart); }
AtName LookAt(const wxString& path, mode_t* mode) { return ::LookAt(path, mode); }
wxString InTheWayAt(const wxString& path, mode_t mode) { return ::InTheWayAt(path, mode); }
wxString FirstInTheWay(std::initializer_list<wxString> names, wxString* at) { return ::FirstInTheWay(names, at); }
wxString RemoveItAdvice(const wxString& path) { return ::RemoveItAdvice(path); }
int MoveWithoutReplacing(const wxString& from, const wxString& to) { return ::MoveWithoutReplacing(from, to); }
void CloseQuietly(wxSQLite3Database& db) { ::CloseQuietly(db); }
wxString DatabaseName(Kind kind) { return ::DatabaseName(kind); }
tw::DatabaseVerdict FoundOf(const wxSQLite3Exception& e) { return ::FoundOf(e); }

} // namespace tw::init_files
