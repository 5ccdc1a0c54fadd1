// Where the program's files live, the seed databases of a first run, the
// installation of downloaded database updates and the race edition's archive
// copy of the catalogue.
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
#include "core/SqliteHandle.h"
#include "platform/AppLookup.h"
#include "platform/Locations.h"
#include "platform/UiHooks.h"

using tw::init_files::ChoicesNoLongerOfferedNotice;
using tw::init_files::EndRecordedStep;
using tw::init_files::FinishRecordedStep;
using tw::init_files::IdentityOf;
using tw::init_files::NamedChoices;
using tw::init_files::NoticeRecordPath;
using tw::init_files::ReadNoticeRecord;
using tw::init_files::RemoveNoticeRecord;
using tw::init_files::StepDone;
using tw::init_files::WriteNoticeRecord;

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

// What is at a side name of a database (the copy made beside it, the name
// it is kept under, the record beside it), looked at with lstat: a link is
// not followed, and nothing is opened.
enum class AtName {
    Nothing,    // no name
    File,       // a file: a leftover of the program's own, or a file it kept
    InTheWay,   // something else (a folder, a link, a pipe, a socket, a device file): not the program's
    Unknown     // it could not be looked at (errno)
};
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
    const wxString what = S_ISDIR(mode)    ? wxS("a folder")
                          : S_ISLNK(mode)  ? wxS("a link")
                          : S_ISFIFO(mode) ? wxS("a pipe")
                          : S_ISSOCK(mode) ? wxS("a socket")
                                           : wxS("a device file");
    return what + wxS(" is in the way at ") + path;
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

// Removes a file of the program's own at a side name (a leftover of a step
// cut short). Anything else there is left as it is: 0 when the name is
// free now, else the system's error number (EEXIST: something else is in
// the way).
int MakeRoomAt(const wxString& path)
{
    switch (LookAt(path)) {
    case AtName::Nothing: return 0;
    case AtName::InTheWay: return EEXIST;
    case AtName::Unknown: return errno;
    case AtName::File: break;
    }
    return unlink(path.fn_str()) == 0 || errno == ENOENT ? 0 : errno;
}

// Makes a file afresh at a side name (MakeRoomAt first): created by this
// open and by no other, never through a link, never waiting on a pipe. The
// descriptor, or -1 with errno.
int CreateAfresh(const wxString& path)
{
    if (const int error = MakeRoomAt(path)) {
        errno = error;
        return -1;
    }
    return open(path.fn_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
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

// Copies src to dst (made afresh, CreateAfresh, with the bits 0644 less the
// umask) and writes dst to the disk. 0, or the system's error number of the
// step that failed (dst is then left as far as it got; EEXIST: something
// other than a file is in the way at dst).
int CopyAndSync(const wxString& src, const wxString& dst)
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
    const int out = CreateAfresh(dst);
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
// number (EEXIST: dst exists and is not to be overwritten).
int CopyWhole(const wxString& src, const wxString& dst, bool overwrite)
{
    if (!overwrite && LookAt(dst) != AtName::Nothing)
        return EEXIST;
    const wxString tmp = dst + wxS(".part");
    int error = CopyAndSync(src, tmp);
    if (error == 0) {
        if (overwrite)
            error = RenameInOneStep(tmp, dst) ? 0 : errno;
        else
            error = MoveWithoutReplacing(tmp, dst);
    }
    if (error != 0) {
        if (LookAt(tmp) == AtName::File)
            unlink(tmp.fn_str());
        return error;
    }
    SyncToDisk(FolderOf(dst), true);
    return 0;
}

// The files SQLite keeps beside a database while it is written to.
const wxString kJournalSuffixes[] = {wxS("-journal"), wxS("-wal"), wxS("-shm")};

void RemoveJournals(const wxString& db)
{
    for (const wxString& suffix : kJournalSuffixes)
        if (LookAt(db + suffix) == AtName::File)
            unlink((db + suffix).fn_str());
}

// Defined below, with the installation of updates.
bool SecondNameOf(const wxString& file, const wxString& kept);
wxString KeptName(const wxString& file);
wxString KeptWords(const wxString& file, const wxString& kept);
int KeepAs(const wxString& installed, const wxString& kept, bool replace);

// Moves a damaged database at `from` to `kept` (KeptName: nothing has that
// name, nor a journal of it) with its journals, never over a file there. 0,
// or the system's error number (nothing was moved then).
int KeepAsideWithJournals(const wxString& from, const wxString& kept)
{
    if (SecondNameOf(from, kept)) {
        // A start stopped after the second name was given.
        if (unlink(from.fn_str()) != 0)
            return errno;
    } else if (const int error = MoveWithoutReplacing(from, kept)) {
        return error;
    }
    for (const wxString& suffix : kJournalSuffixes)
        if (LookAt(from + suffix) == AtName::File)
            RenameInOneStep(from + suffix, kept + suffix);
    return 0;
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

// Defined below.
void LogDetail(const wxString& text);

// Whether the file opens read-only as a usable database of its kind
// (tw::CheckDatabaseFile, which looks twice before it calls a file
// damaged; a usable file that needed the second look is logged).
Found CheckFile(const wxString& path, Kind kind, wxString* why, wxString* detail, bool* tooLong = nullptr,
                tw::Integrity integrity = tw::Integrity::Pages)
{
    const tw::DatabaseCheck check = tw::CheckDatabaseFile(path, kind, integrity);
    if (why)
        *why = check.why;
    if (detail)
        *detail = check.detail;
    if (tooLong)
        *tooLong = check.tooLong;
    if (check.Usable() && !check.detail.empty())
        LogDetail(path + wxS(": ") + check.detail);
    return check.verdict;
}

// Puts <installed>.old back when a start finds the installed database
// missing beside it (an installation that was cut short by an older version
// of the program left the user's database there), when that version is
// usable. A damaged one is moved to <installed>.old.bad so that the seed
// takes the name: `movedAside` gets the sentences that say so, for the
// caller to tell with what came of the seed (without it, a box says so at
// once). False when it could not be read now (another program holds it, a
// disk error, a refused open) or could not be put back (a read-only
// folder): it stays where it is, a box says so, and the start cannot go on.
// Defined below the checks.
bool PutBackMissingDatabase(const wxString& installed, Kind kind, wxString* movedAside = nullptr);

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

// One box of the start-up's file steps.
void Tell(const wxString& message)
{
    tw::MessageBox(message, wxS("Notice"), wxOK | wxICON_WARNING);
}

// Where the installation of updates leaves the boxes that say an update
// stays pending, for its caller to show once the databases opened (a start
// that cannot open one says that instead); null: shown at once.
std::vector<wxString>*& PendingBoxes()
{
    static std::vector<wxString>* boxes = nullptr;
    return boxes;
}

void TellAfterOpening(const wxString& message)
{
    if (PendingBoxes())
        PendingBoxes()->push_back(message);
    else
        Tell(message);
}

// What this start moved of the database files (CInit::RecordMoved): each
// step with the part of the start it was done in, so that InitDB can begin
// its part afresh.
struct AccountEntry {
    CInit::Moved moved;
    bool databases = false;   // recorded from the installation of updates on
    bool untold = false;      // no box told it yet (CInit::TellUntoldMoves)
};
struct StartAccount {
    std::vector<AccountEntry> entries;
    bool databases = false;   // the part being recorded now
};

StartAccount& Account()
{
    static StartAccount account;
    return account;
}

// What a box calls a database at `path`, at the beginning of a sentence:
// "The marine-zones database (<path>)".
wxString WhatAt(Kind kind, const wxString& path)
{
    switch (kind) {
    case Kind::BatchStore: return wxS("The batch store (") + path + wxS(")");
    case Kind::Catalogue: return wxS("The product database (") + path + wxS(")");
    default: break;
    }
    return wxS("The marine-zones database (") + path + wxS(")");
}

// Which database a file of the database folder (or its update) is.
Kind KindOfFile(const wxString& path)
{
    const wxString name = wxFileName(path).GetFullName();
    if (name.StartsWith(kUserDb))
        return Kind::BatchStore;
    if (name.StartsWith(kProductDb))
        return Kind::Catalogue;
    return Kind::MarineZones;
}

// The account's sentences, or `none` when this start moved nothing.
wxString MovedOrNone(const wxString& none)
{
    const wxString moved = CInit::MovedSentences();
    return moved.empty() ? none : moved;
}

// A pending update proven damaged is moved to <pending>.bad so that it is
// not tried again at every start, and the box `moved` says so. The box is
// recorded beside that name (<pending>.bad.notice) before the move, so that
// a start stopped between the move and the box leaves it to the next start
// (TellDamagedUpdateMovedBefore). When the update cannot be moved, the box
// `stays` says that instead. `detail` (what was found) goes to the log.
void MoveAsideDamagedUpdate(const wxString& pending, const wxString& moved, const wxString& stays,
                            const wxString& detail)
{
    const wxString bad = pending + wxS(".bad");
    tw::init_files::NoticeRecord record;
    record.placed = IdentityOf(pending);
    record.text = moved;
    bool recorded = false;
    if (record.placed.known) {
        if (const int error = WriteNoticeRecord(bad, record))
            LogDetail(NoticeRecordPath(bad) + wxS(": ") + SystemText(error));
        else
            recorded = true;
    }
    if (!RenameWithJournals(pending, bad)) {
        const int error = errno;
        if (recorded)
            RemoveNoticeRecord(bad);
        LogDetail(stays + wxS(" (") + pending + wxS(": ") + detail + wxS("; moving it to ") + bad + wxS(": ") +
                  SystemText(error) + wxS(")"));
        Tell(stays);
        return;
    }
    SyncToDisk(FolderOf(bad), true);
    CInit::RecordMoved(KindOfFile(pending), CInit::Moved::Aside,
                       wxS("The downloaded update ") + pending + wxS(" was moved to ") + bad + wxS("."));
    Step(pending, "update moved aside");
    LogDetail(moved + wxS(" (") + pending + wxS(": ") + detail + wxS(")"));
    Tell(moved);
    RemoveNoticeRecord(bad);
}

// A downloaded update found damaged by its check before the installation.
void MoveAsideBadUpdate(const wxString& pending, const wxString& why, const wxString& detail)
{
    const wxString bad = pending + wxS(".bad");
    MoveAsideDamagedUpdate(pending,
                           wxS("The downloaded database update ") + pending + wxS(" cannot be installed (") + why +
                               wxS("); it was moved to ") + bad + wxS(" and the installed database stays in use."),
                           wxS("The downloaded database update ") + pending + wxS(" cannot be installed (") + why +
                               wxS(") and could not be moved aside; the installed database stays in use."),
                           detail);
}

// Shows the box of a damaged update that a start stopped before it was
// shown moved to <pending>.bad (MoveAsideDamagedUpdate), and removes its
// record; a record whose move was not done is forgotten untold (the update
// is checked again). One that cannot be read now stays for a later start.
void TellDamagedUpdateMovedBefore(const wxString& pending)
{
    const wxString bad = pending + wxS(".bad");
    tw::init_files::NoticeRecord record;
    wxString problem;
    bool unreadable = false;
    if (!ReadNoticeRecord(bad, record, &problem, &unreadable)) {
        if (unreadable) {
            LogDetail(NoticeRecordPath(bad) + wxS(" could not be read now, so it is kept: ") + problem);
        } else if (!problem.empty()) {
            LogDetail(NoticeRecordPath(bad) + wxS(" was not used: ") + problem);
            RemoveNoticeRecord(bad);
        }
        return;
    }
    if (StepDone(bad, record))
        Tell(record.text);
    else
        LogDetail(NoticeRecordPath(bad) + wxS(": the start that recorded it was stopped before the update was moved, "
                                              "so it is not told: ") +
                  record.text);
    RemoveNoticeRecord(bad);
}

// Tells in one box that the update of `name` was not installed at this
// start for a reason that says nothing of the files (`why`, in words; the
// database's own text, `detail`, goes to the log): nothing was moved, and
// the update is tried again at the next start.
void TellNotInstalledNow(const wxString& name, const wxString& why, const wxString& detail)
{
    const wxString told = wxS("The update of the ") + name + wxS(" could not be installed now: ") + why +
                          wxS(". The installed database is unchanged and stays in use; the update is kept and will be "
                              "tried again at the next start.");
    LogDetail(told + wxS(" (") + detail + wxS(")"));
    TellAfterOpening(told);
}

// Tells in one box that the update of `name` at `pending` cannot be used by
// this version of the program (the database's own text, `detail`, goes to
// the log): nothing was moved, and the update stays where it is.
void TellCannotUseUpdate(const wxString& name, const wxString& pending, const wxString& detail)
{
    const wxString told = wxS("The update of the ") + name + wxS(" cannot be used by this version of the program, "
                                                              "so it was not installed. The installed database is "
                                                              "unchanged and stays in use; the update was left as "
                                                              "it is in ") +
                          pending + wxS(".");
    LogDetail(told + wxS(" (") + detail + wxS(")"));
    TellAfterOpening(told);
}

// The user's selections in a marine-zones database: the StationID of every
// chosen buoy and the zcode of every chosen zone.
struct Selections {
    std::vector<wxString> buoys;
    std::vector<wxString> zones;
    // The number of the last change stored with the settings file
    // (CUserConfig::StoreWith) that the selections hold: it goes with them.
    long change = 0;
};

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

// Reads the selections of the installed marine-zones database
// (ReadWithinSelectionBounds; Damaged also when the tables the selections
// live in are not there as the program keeps them); `tookTooLong`: whether
// the read went past its bounds.
Found ReadSelections(const wxString& installed, Selections& kept, wxString& why, wxString& detail,
                     bool* tookTooLong = nullptr)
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

// The tables the selections live in, the column each is keyed by, and the
// column of the name the user knows a row by.
struct SelectionTable {
    std::vector<wxString> Selections::*list;
    const char* table;
    const char* key;
    const char* name;
};
const SelectionTable kSelectionTables[] = {
    {&Selections::buoys, "Buoys", "StationID", "BuoyName"},
    {&Selections::zones, "MZones", "zcode", "description"},
};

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

// A marine-zones update that proved damaged while the selections were put
// into its copy (the installed database was not touched): it is moved to
// <pending>.bad so that it is not tried again at every start, and one box
// says so. `problem` (what was found) goes to the log.
void RefuseDamagedZonesUpdate(const wxString& pending, const wxString& problem)
{
    const wxString told = wxS("The update of the ") + DatabaseName(Kind::MarineZones) +
                          wxS(" is damaged and was not installed. The installed database is unchanged and stays in "
                              "use with the zones and buoys you chose; ");
    MoveAsideDamagedUpdate(pending,
                           told + wxS("the damaged update was moved to ") + pending +
                               wxS(".bad. Use Update File List to download it again."),
                           told + wxS("the damaged update could not be moved aside, so it will be tried again at the "
                                      "next start."),
                           problem);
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
        const int error = wxFileExists(seed) ? CopyWhole(seed, target, false) : ENOENT;
        if (error != 0) {
            LogDetail(wxString::Format("Failed to install the database %s from %s into %s.", name, seed, dbDir));
            LogDetail(seed + wxS(" -> ") + target + wxS(": ") + SystemText(error));
            // Something not the program's at the name the copy is made under
            // first is named, with what ends it.
            wxString at;
            const wxString inTheWay = error == EEXIST ? FirstInTheWay({target + wxS(".part")}, &at) : wxString();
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
            Tell(told);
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

wxString CInit::KeptName(const wxString& installedPath)
{
    return ::KeptName(installedPath);
}

wxString CInit::KeptWords(const wxString& installedPath)
{
    return ::KeptWords(installedPath, ::KeptName(installedPath));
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

// ---------------------------------------------------------------- what a start moved

void CInit::BeginStartAccount()
{
    Account() = StartAccount();
}

void CInit::BeginDatabaseAccount()
{
    std::vector<AccountEntry>& entries = Account().entries;
    entries.erase(std::remove_if(entries.begin(), entries.end(), [](const AccountEntry& e) { return e.databases; }),
                  entries.end());
    Account().databases = true;
}

void CInit::RecordMoved(tw::Database db, Moved::Kind kind, const wxString& told, bool untold)
{
    AccountEntry entry;
    entry.moved.db = db;
    entry.moved.kind = kind;
    entry.moved.told = told;
    entry.databases = Account().databases;
    entry.untold = untold;
    Account().entries.push_back(entry);
}

void CInit::TellUntoldMoves()
{
    wxString told;
    for (AccountEntry& entry : Account().entries) {
        if (!entry.untold)
            continue;
        entry.untold = false;
        told += (told.empty() ? wxS("") : wxS(" ")) + entry.moved.told;
    }
    if (!told.empty())
        Tell(told);
}

wxString CInit::MovedSentences(const std::function<bool(const Moved&)>& which)
{
    wxString told;
    for (const AccountEntry& entry : Account().entries) {
        if (which && !which(entry.moved))
            continue;
        if (!told.empty())
            told += wxS(" ");
        told += entry.moved.told;
    }
    return told;
}

// ---------------------------------------------------------------- updates

namespace {

bool PutBackMissingDatabase(const wxString& installed, Kind kind, wxString* movedAside)
{
    const wxString old = installed + wxS(".old");
    if (wxFileName::Exists(installed))
        return true;
    mode_t mode = 0;
    switch (LookAt(old, &mode)) {
    case AtName::File: break;
    case AtName::InTheWay:
        // Not the program's: never followed or moved into the name.
        LogDetail(wxS("The database ") + installed + wxS(" is missing; its previous version is not put back: ") +
                  InTheWayAt(old, mode));
        return true;
    default: return true;
    }
    wxString why;
    wxString detail;
    bool tooLong = false;
    const Found found = CheckFile(old, kind, &why, &detail, &tooLong);
    if (found == Found::Usable) {
        tw::init_files::NoticeRecord record;
        if (!RenameInOneStep(old, installed)) {
            // Nothing may take the empty name: the previous version is the
            // user's database.
            const int error = errno;
            const wxString told = wxS("The ") + DatabaseName(kind) + wxS(" is missing, and its previous version ") +
                                  old + wxS(" could not be put back (") + WriteFailureReason(error) +
                                  wxS("), so the program cannot start and will end now. ") +
                                  MovedOrNone(wxS("Nothing was moved or changed."));
            LogDetail(told + wxS(" (") + old + wxS(" -> ") + installed + wxS(": ") + SystemText(error) + wxS(")"));
            Tell(told);
            return false;
        }
        // A put-back that a stopped start recorded is told by its record's
        // box; any other by the start, once (CInit::TellUntoldMoves, or the
        // box that ends it).
        const bool recorded = ReadNoticeRecord(installed, record) && StepDone(installed, record);
        LogDetail("The database " + installed + " was missing; its previous version " + old + " was put back.");
        CInit::RecordMoved(kind, CInit::Moved::Missing,
                           WhatAt(kind, installed) + wxS(" was missing, and its previous version (") + old +
                               wxS(") was put back in its place at this start."),
                           !recorded);
        return true;
    }
    wxString told;
    if (found == Found::Held) {
        const wxString moved = CInit::MovedSentences();
        told = wxS("The ") + DatabaseName(kind) + wxS(" is missing, and its previous version ") + old +
               wxS(" is in use by another program, so the program cannot start. Please close the other program, "
                   "or wait until it is done, and start again.") +
               (moved.empty() ? wxString() : wxS(" ") + moved);
    } else if (found != Found::Damaged) {
        told = wxS("The ") + DatabaseName(kind) + wxS(" is missing, and its previous version ") + old +
               (found == Found::Unsupported ? wxS(" cannot be used by this version of the program")
                                            : wxS(" could not be read (") + why + wxS(")")) +
               wxS(", so the program cannot start. ") + MovedOrNone(wxS("Nothing was moved or changed.")) + wxS(" ") +
               tw::AdviceFor(found, tooLong);
    } else {
        const wxString bad = KeptName(old);
        const wxString keptWords = KeptWords(old, bad);
        told = wxS("The ") + DatabaseName(kind) + wxS(" was missing, and its previous version ") + old +
               wxS(" cannot be used: ") + why;
        told += KeepAsideWithJournals(old, bad) == 0 ? wxS(". That file was moved to ") + keptWords + wxS(".")
                                                      : wxString(wxS("."));
    }
    LogDetail(detail.empty() ? told : told + wxS(" (") + old + wxS(": ") + detail + wxS(")"));
    if (found != Found::Damaged) {
        Tell(told);
    } else if (movedAside) {
        *movedAside = told;
    } else {
        told += wxS(" No other copy of it was put in its place.");
        CInit::RecordMoved(kind, CInit::Moved::Aside, told, true);
    }
    return found == Found::Damaged;
}

} // namespace

bool CInit::RestorePreviousDatabase(const wxString& installedPath, bool catalogue, const wxString& notice,
                                    PreviousVersion* previous)
{
    PreviousVersion unused;
    PreviousVersion& found = previous ? *previous : unused;
    found = PreviousVersion();
    const wxString old = installedPath + wxS(".old");
    mode_t mode = 0;
    switch (LookAt(old, &mode)) {
    case AtName::File: break;
    case AtName::InTheWay:
        // Not the program's: never opened, followed or moved.
        found.found = PreviousVersion::InTheWay;
        found.why = InTheWayAt(old, mode);
        LogDetail("The previous version of " + installedPath + " is not put back: " + found.why);
        return false;
    default: return false;
    }
    wxString why;
    wxString detail;
    bool tooLong = false;
    const Found verdict = CheckFile(old, catalogue ? Kind::Catalogue : Kind::MarineZones, &why, &detail, &tooLong);
    if (verdict != Found::Usable) {
        LogDetail("The previous version " + old + " of " + installedPath + " is not put back (" + why + "): " +
                  detail);
        found.found = verdict == Found::Damaged || verdict == Found::Unsupported ? PreviousVersion::Unusable
                                                                                 : PreviousVersion::NotNow;
        found.verdict = verdict;
        found.why = why;
        found.tooLong = tooLong;
        return false;
    }
    const wxString bad = ::KeptName(installedPath);
    found.kept = bad;
    auto notMoved = [&](int error) {
        found.found = PreviousVersion::NotMoved;
        found.error = error;
        found.why = WriteFailureReason(error);
        return false;
    };
    // The box that says so is recorded first: a start stopped before it
    // shows it leaves it to the next one, which shows it when the previous
    // version is in place.
    if (!notice.empty()) {
        tw::init_files::NoticeRecord record;
        record.placed = IdentityOf(old);
        // A record without it could not tell the next start whether the
        // put-back was done: nothing is moved.
        if (!record.placed.known) {
            const int error = errno;
            LogDetail("The previous version " + old + " of " + installedPath + " is not put back: " +
                      SystemText(error));
            return notMoved(error);
        }
        record.text = notice;
        if (const int error = WriteNoticeRecord(installedPath, record))
            LogDetail(NoticeRecordPath(installedPath) + wxS(": ") + SystemText(error));
    }
    if (const int error = LookAt(installedPath) == AtName::File ? KeepAsideWithJournals(installedPath, bad) : 0) {
        RemoveNoticeRecord(installedPath);
        LogDetail(installedPath + wxS(" -> ") + bad + wxS(": ") + SystemText(error));
        return notMoved(error);
    }
    Step(installedPath, "put aside");
    if (!RenameInOneStep(old, installedPath)) {
        const int error = errno;
        RenameWithJournals(bad, installedPath);
        RemoveNoticeRecord(installedPath);
        LogDetail(old + wxS(" -> ") + installedPath + wxS(": ") + SystemText(error));
        return notMoved(error);
    }
    SyncToDisk(FolderOf(installedPath), true);
    Step(installedPath, "put back");
    LogDetail(wxString::Format("The database %s could not be opened; the previous version was put back "
                               "(the unusable file was kept as %s).",
                               installedPath, bad));
    found.found = PreviousVersion::PutBack;
    return true;
}

namespace {

// Defined below, with the installation of updates.
int KeepAs(const wxString& installed, const wxString& kept);

// How much of one table of a damaged marine-zones database could be read:
// all of it, some of its rows, or none.
enum class ChoicesRead { Whole, Part, None };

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

} // namespace

CInit::SeedReplacement CInit::ReplaceWithSeed(const wxString& installed, tw::Database kind, const wxString& what,
                                              const wxString& why)
{
    SeedReplacement out;
    const wxString name = wxFileName(installed).GetFullName();
    const wxString seed = tw::ResourcesDir() + wxS("/") + name;
    const wxString part = installed + wxS(".part");
    const wxString bad = ::KeptName(installed);
    out.kept = ::KeptWords(installed, bad);
    auto clear = [&] {
        RemoveNoticeRecord(installed);
        if (LookAt(part) == AtName::File)
            unlink(part.fn_str());
        RemoveJournals(part);
    };
    auto notMade = [&](int error, const wxString& reason, const wxString& detail,
                       const wxString& advice = wxString()) {
        clear();
        out.result = SeedReplacement::NotMade;
        out.error = error;
        out.why = reason;
        out.advice = advice.empty() ? WriteFailureAdvice(error) : advice;
        LogDetail(wxS("A new ") + installed + wxS(" could not be made from ") + seed + wxS(": ") + detail);
        return out;
    };
    // The program's own copy that cannot be used: only installing the
    // program again ends it.
    auto ownCopyUnusable = [&](const wxString& detail, bool damaged = true) {
        return notMade(EIO,
                       damaged ? wxS("that copy is damaged") : wxS("this version of the program cannot use that copy"),
                       detail, WriteFailureAdvice(ENOENT));
    };
    if (!wxFileExists(seed))
        return notMade(ENOENT, wxS("it is missing from the program's files"), SystemText(ENOENT));
    // The names the new file is made and recorded under are looked at
    // first: something there that is not the program's own leftover is
    // never opened, followed or removed, and nothing moves.
    {
        wxString at;
        const wxString inTheWay = FirstInTheWay(
            {part, part + wxS("-journal"), NoticeRecordPath(installed), NoticeRecordPath(installed) + wxS(".part")},
            &at);
        if (!inTheWay.empty()) {
            out.result = SeedReplacement::NotMade;
            out.error = EEXIST;
            out.why = inTheWay;
            out.advice = RemoveItAdvice(at);
            LogDetail(wxS("A new ") + installed + wxS(" could not be made from ") + seed + wxS(": ") + inTheWay);
            return out;
        }
    }
    // It is checked as the start checks the file it takes the place of: one
    // that failed that check would be put aside at every start, each time
    // over the damaged file kept before.
    const tw::DatabaseCheck own = tw::CheckDatabaseFile(seed, kind);
    if (own.verdict == Found::Damaged || own.verdict == Found::Unsupported)
        return ownCopyUnusable(own.why + wxS(": ") + own.detail, own.verdict == Found::Damaged);
    if (!own.Usable())
        return notMade(EIO, wxS("that copy could not be read: ") + own.why, own.detail,
                       tw::AdviceFor(own.verdict, own.tooLong));
    // A disk too full for the copy fails here, before anything is moved.
    if (const int error = CopyAndSync(seed, part))
        return notMade(error, WriteFailureReason(error), SystemText(error));
    SetNormalFilePermissions(part);
    Step(installed, "seed copied");

    if (kind == Kind::MarineZones) {
        // The choices that can still be read go into the copy: each table
        // read twice before what could not be read is given up; a read that
        // fails for another reason than damage moves nothing.
        Selections kept;
        ChoicesRead read[2] = {ChoicesRead::None, ChoicesRead::None};
        for (size_t i = 0; i < std::size(kSelectionTables); ++i) {
            const SelectionTable& t = kSelectionTables[i];
            std::vector<wxString>& keys = kept.*t.list;
            wxString unread;
            wxString detail;
            bool tooLong = false;
            Found found = ReadChoicesOf(installed, t, keys, read[i], unread, detail, tooLong);
            if (found != Found::Usable && !tooLong && found != Found::Held) {
                LogDetail(installed + wxS(": ") + detail + wxS("; the choices in ") + t.table +
                          wxS(" are read once more"));
                found = ReadChoicesOf(installed, t, keys, read[i], unread, detail, tooLong);
            }
            if (found == Found::Held || found == Found::Unreadable) {
                clear();
                LogDetail(installed + wxS(": ") + detail);
                out.result = SeedReplacement::NotNow;
                out.verdict = found;
                out.why = unread;
                out.tooLong = tooLong;
                return out;
            }
            if (found != Found::Usable)
                LogDetail(installed + wxS(": the choices in ") + t.table + wxS(" could not all be read: ") + detail);
        }
        kept.change = ChangeNumberOf(installed);
        wxSQLite3Database fresh;
        Selections dropped;
        wxString problem;
        try {
            fresh.Open(part, wxString(), WXSQLITE_OPEN_READWRITE);
            const bool landed = CarryOverSelections(fresh, kept, problem, dropped);
            fresh.Close();
            if (!landed)
                return ownCopyUnusable(problem);
        } catch (const wxSQLite3Exception& e) {
            CloseQuietly(fresh);
            if (FoundOf(e) == Found::Damaged)
                return ownCopyUnusable(e.GetMessage());
            const int code = e.GetErrorCode() & 0xff;
            const int error = code == SQLITE_FULL ? ENOSPC : code == SQLITE_READONLY ? EROFS : EIO;
            return notMade(error, code == SQLITE_FULL || code == SQLITE_READONLY ? WriteFailureReason(error)
                                                                                 : CInit::UnusableReason(e),
                           e.GetMessage());
        }
        size_t carried[2];
        for (size_t i = 0; i < std::size(kSelectionTables); ++i)
            carried[i] = (kept.*kSelectionTables[i].list).size() - (dropped.*kSelectionTables[i].list).size();
        const size_t notOffered = dropped.buoys.size() + dropped.zones.size();
        if (notOffered > 0) {
            wxString listed;
            for (const wxString& key : dropped.buoys)
                listed << (listed.empty() ? wxS("") : wxS(", ")) << wxS("buoy ") << key;
            for (const wxString& key : dropped.zones)
                listed << (listed.empty() ? wxS("") : wxS(", ")) << wxS("zone ") << key;
            LogDetail(wxS("The new ") + installed + wxS(" does not offer these choices of the damaged one: ") +
                      listed);
        }
        out.carried = CarriedSentences(read, carried, notOffered);
        Step(installed, "seed carried");
    } else if (kind == Kind::Catalogue) {
        // The copy that comes with the program is as old as the program.
        out.carried = wxS("The updates of it installed since the program was installed are gone with it. Use Update "
                          "File List to download them again.");
    }
    if (!SyncToDisk(part)) {
        const int error = errno;
        return notMade(error, WriteFailureReason(error), SystemText(error));
    }
    Step(installed, "seed written");

    out.notice = what + wxS(" cannot be used: ") + why + wxS(". It was kept as ") + out.kept +
                 wxS(", and a new one was made from the one that comes with the program and is used instead.") +
                 (out.carried.empty() ? wxString() : wxS(" ") + out.carried);
    // The box is recorded before anything moves: a start stopped after the
    // copy took the name shows it; one stopped before forgets it.
    tw::init_files::NoticeRecord record;
    record.placed = IdentityOf(part);
    if (!record.placed.known) {
        const int error = errno;
        return notMade(error, wxS("the new file could not be found on the disk"), SystemText(error));
    }
    record.text = out.notice;
    if (const int error = WriteNoticeRecord(installed, record))
        return notMade(error, WriteFailureReason(error), NoticeRecordPath(installed) + wxS(": ") + SystemText(error));
    Step(installed, "seed recorded");
    // The damaged file gets its second name first: the installed name
    // holds it until the copy takes its place.
    const bool keptBefore = SecondNameOf(installed, bad);
    if (const int error = KeepAs(installed, bad, false))
        return notMade(error, WriteFailureReason(error), bad + wxS(": ") + SystemText(error));
    // What fails after this takes the second name back: nothing was moved.
    auto unkeep = [&] {
        if (!keptBefore && SecondNameOf(installed, bad))
            unlink(bad.fn_str());
    };
    // A journal the damaged file was left with goes with it, never into the
    // copy that takes its name.
    std::vector<wxString> movedJournals;
    for (const wxString& suffix : kJournalSuffixes) {
        const wxString journal = installed + suffix;
        if (!wxFileExists(journal))
            continue;
        if (!RenameInOneStep(journal, bad + suffix)) {
            const int error = errno;
            for (const wxString& back : movedJournals)
                RenameInOneStep(bad + back, installed + back);
            unkeep();
            // The folder may be written (the copy was made in it): the
            // file that stayed is named, and what ends it.
            const bool refused = error == EPERM || error == EACCES;
            return notMade(error,
                           journal + wxS(" could not be moved with it (") +
                               (refused ? wxString(wxS("that file may not be moved")) : WriteFailureReason(error)) +
                               wxS(")"),
                           journal + wxS(": ") + SystemText(error),
                           refused ? wxS("Please make sure ") + journal +
                                         wxS(" may be moved, then start the program again.")
                                   : wxString());
        }
        movedJournals.push_back(suffix);
    }
    Step(installed, "seed kept");
    if (!RenameInOneStep(part, installed)) {
        const int error = errno;
        for (const wxString& back : movedJournals)
            RenameInOneStep(bad + back, installed + back);
        unkeep();
        return notMade(error, WriteFailureReason(error), part + wxS(": ") + SystemText(error));
    }
    SyncToDisk(FolderOf(installed), true);
    Step(installed, "seed placed");
    LogDetail(wxString::Format("The database %s could not be opened; a new one was made from %s (the damaged file "
                               "was kept as %s).",
                               installed, seed, bad));
    out.result = SeedReplacement::Placed;
    return out;
}

void CInit::TellRestoredNotice(const wxString& installedPath, const wxString& notice)
{
    Tell(notice);
    RemoveNoticeRecord(installedPath);
}

void CInit::DropRestoredNotice(const wxString& installedPath)
{
    RemoveNoticeRecord(installedPath);
}

bool CInit::CompleteSettingsChange(bool again, SettingsChange* outcome)
{
    std::lock_guard<std::recursive_mutex> lock(CRegistry::ConfigLock());
    SettingsChange unused;
    SettingsChange& did = outcome ? *outcome : unused;
    did = SettingsChange::None;
    const wxString settings = CRegistry::UserFileName();
    const wxString beside = settings + wxS(".new");
    // What the first look left waiting; a start begins with nothing.
    const tw::WaitingChange waited = again ? tw::WaitingChangeOf(settings) : tw::WaitingChange::None;
    if (again && waited == tw::WaitingChange::None)
        return false;
    tw::SetWaitingChange(settings, tw::WaitingChange::None);
    // Left for a later start: no write replaces the file before.
    auto keep = [&](const wxString& why) {
        LogDetail(beside + wxS(" was kept for the next start: ") + why);
        tw::SetWaitingChange(settings, tw::WaitingChange::Unchecked);
        did = SettingsChange::Waiting;
        return again;
    };
    std::string text;
    int readError = 0;
    switch (tw::ReadSettingsBeside(beside, text, readError)) {
    case tw::SettingsBeside::None:
        return again;
    case tw::SettingsBeside::NotAFile:
        LogDetail(beside + wxS(" was left alone: it is not a file this program wrote"));
        return again;
    case tw::SettingsBeside::Foreign:
        LogDetail(beside + wxS(" was left alone: it is larger than any settings file, so no change of this "
                               "program's"));
        return again;
    case tw::SettingsBeside::Unreadable:
        // It may be a change: nothing writes the settings until it can be
        // read at a start, or is removed.
        LogDetail(beside + wxS(" could not be read, and the settings are not written while it stays: ") +
                  SystemText(readError));
        tw::SetWaitingChange(settings, tw::WaitingChange::Unreadable, readError);
        return again;
    case tw::SettingsBeside::Read:
        break;
    }
    const long number = tw::SettingsChangeNumber(text);
    auto drop = [&](const wxString& why) {
        if (unlink(beside.fn_str()) != 0 && errno != ENOENT)
            LogDetail(beside + wxS(": ") + SystemText(errno));
        else
            LogDetail(beside + wxS(" was removed: ") + why);
        return again;
    };
    if (number == 0)
        return drop(wxS("a write of the settings that was cut short"));
    const wxString zones = GetMarineZonesDBPath();
    struct stat zonesStat {};
    if (lstat(zones.fn_str(), &zonesStat) != 0) {
        const int error = errno;
        // A database missing beside its previous version is put back by
        // the start (a put-back a kill cut short): the change is decided
        // against what is in place after that.
        struct stat oldStat {};
        if (error == ENOENT && !again && lstat((zones + wxS(".old")).fn_str(), &oldStat) == 0)
            return keep(zones + wxS(" is missing beside its previous version, which the start looks at first"));
        if (error == ENOENT)
            return drop(wxS("a change of the settings whose database is gone"));
        return keep(zones + wxS(": ") + SystemText(error));
    }
    long held = 0;
    {
        wxSQLite3Database db;
        try {
            // Read and write: a commit a kill cut short is rolled back by
            // the first read.
            db.Open(zones, wxString(), WXSQLITE_OPEN_READWRITE);
            db.SetBusyTimeout(kBusyTimeoutMs);
            held = db.ExecuteScalar("PRAGMA main.user_version");
        } catch (const wxSQLite3Exception& e) {
            CloseQuietly(db);
            return keep(zones + wxS(": ") + e.GetMessage());
        }
        CloseQuietly(db);
    }
    if (held != number) {
        did = SettingsChange::Dropped;
        return drop(wxS("a change of the settings that the marine-zones database does not hold (it was not stored, "
                        "or the database was replaced since)"));
    }
    // Its selections count only in a sound file: one that is not is put
    // right by the start first (its previous version, or a new one with
    // the choices that can be read), and the change is decided after that.
    if (!again) {
        const tw::DatabaseCheck check = tw::CheckDatabaseFile(zones, tw::Database::MarineZones);
        if (!check.Usable())
            return keep(zones + wxS(" is looked at by the start first (") + check.why + wxS("): ") + check.detail);
    }
    did = SettingsChange::Completed;
    if (RenameInOneStep(beside, settings)) {
        SyncToDisk(FolderOf(settings), true);
        LogDetail(settings + wxS(": a change of the settings stopped half way was completed"));
        return again;
    }
    // The database holds the change: its settings wait beside the file
    // until they can take its name, and no other write replaces it before.
    const int error = errno;
    LogDetail(beside + wxS(" -> ") + settings + wxS(": ") + SystemText(error));
    tw::SetWaitingChange(settings, tw::WaitingChange::Stored, error);
    if (waited != tw::WaitingChange::Stored)
        Tell(wxS("The last change of the zone and buoy selections was stored, but the settings that go with it "
                 "could not be saved to ") +
             settings + wxS(": ") + tw::SettingsWriteReason(error) +
             wxS(". They will take their place as soon as that file can be written."));
    return again;
}

void CInit::SetInstallStepHook(InstallStepHook hook)
{
    StepHook() = std::move(hook);
}

void CInit::SetDetailLog(DetailLog log)
{
    DetailLogTarget() = std::move(log);
}

namespace {

// Clears what an installation (or a restore of the race archive) that was
// cut short left: the new copy beside the installed database with its
// journals, a second name of the installed file not yet given its place,
// and any journal beside the pending file, once the step it recorded is
// finished (FinishRecordedStep, whose result it returns). Nothing writes
// the pending file: a journal there is left by an older version of the
// program, and would make every check of the download fail.
bool ClearInterruptedInstall(const wxString& pending, const wxString& installed, Kind kind,
                             const std::function<void()>& placed = {})
{
    PutBackMissingDatabase(installed, kind);
    const bool installedIt = FinishRecordedStep(pending, installed, placed);
    for (const char* suffix : {".part", ".old.part", ".bad.part", ".bk.part"})
        if (LookAt(installed + suffix) == AtName::File)
            unlink((installed + suffix).fn_str());
    RemoveJournals(installed + wxS(".part"));
    RemoveJournals(pending);
    return installedIt;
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
        db.SetBusyTimeout(CInit::kBusyTimeoutMs);
        db.ExecuteScalar("SELECT count(*) FROM sqlite_master");
        db.Close();
    } catch (const wxSQLite3Exception&) {
        CloseQuietly(db);
        throw;
    }
}

// Whether another program holds the right to write `path` (it is writing
// to it, or about to; taking that right waits kBusyTimeoutMs for it): Held
// then, else Usable. Nothing else counts here: replacing the file needs
// only its folder, and a file that opens only read-only, or that this
// check cannot open, is judged by the check of the file itself
// (CheckFile). A program that only reads the file does not stand in the
// way. `detail` gets the database's message.
Found WriteAccess(const wxString& path, wxString& detail)
{
    wxSQLite3Database db;
    Found found = Found::Usable;
    try {
        db.Open(path, wxString(), WXSQLITE_OPEN_READWRITE);
        db.SetBusyTimeout(CInit::kBusyTimeoutMs);
        db.ExecuteUpdate("BEGIN IMMEDIATE");
        db.ExecuteUpdate("ROLLBACK");
    } catch (const wxSQLite3Exception& e) {
        if (tw::HeldElsewhere(e))
            found = Found::Held;
        detail = e.GetMessage();
    }
    CloseQuietly(db);
    return found;
}

} // namespace

bool CInit::HeldForWriting(const wxString& path)
{
    wxString detail;
    if (WriteAccess(path, detail) != Found::Held)
        return false;
    LogDetail(path + wxS(" is in use by another program: ") + detail);
    return true;
}

namespace {

// Whether the name `kept` is a second name of the file at `file` (a link
// at `kept` is not).
bool SecondNameOf(const wxString& file, const wxString& kept)
{
    struct stat sf {};
    struct stat sk {};
    return stat(file.fn_str(), &sf) == 0 && lstat(kept.fn_str(), &sk) == 0 && S_ISREG(sk.st_mode) &&
           sf.st_dev == sk.st_dev && sf.st_ino == sk.st_ino;
}

// Makes `kept` a second name of the installed database while the installed
// name stays: a second link of the same file (nothing to do when `kept` is
// one already: an earlier start stopped after this step), or a copy where
// the file system has no second names. <installed>.old, the previous
// version, takes the place of the one before (`replace`); a damaged file
// kept (KeptName) never takes the place of anything. No <kept>.part is
// left. 0, or the system's error number (EEXIST: something is in the way).
int KeepAs(const wxString& installed, const wxString& kept, bool replace)
{
    const wxString tmp = kept + wxS(".part");
    if (const int error = MakeRoomAt(tmp))
        return error;
    if (SecondNameOf(installed, kept))
        return 0;
    if (!replace) {
        if (link(installed.fn_str(), kept.fn_str()) == 0)
            return 0;
        if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK)
            return errno;
        return CopyWhole(installed, kept, false);
    }
    if (LookAt(kept) == AtName::InTheWay)
        return EEXIST;
    if (link(installed.fn_str(), tmp.fn_str()) != 0)
        return CopyWhole(installed, kept, true);
    if (!RenameInOneStep(tmp, kept)) {
        const int error = errno;
        unlink(tmp.fn_str());
        return error;
    }
    return 0;
}

int KeepAs(const wxString& installed, const wxString& kept)
{
    return KeepAs(installed, kept, true);
}

// The name a damaged database at `file` is kept under: <file>.bad, else the
// first of <file>.bad2, <file>.bad3 ... that nothing has (nor a journal of
// it), so that a file kept before is never written over; or the one that
// is a second name of `file` already (a start stopped after it kept it).
wxString KeptName(const wxString& file)
{
    for (int n = 1;; ++n) {
        const wxString name = file + wxS(".bad") + (n == 1 ? wxString() : wxString::Format("%d", n));
        if (SecondNameOf(file, name))
            return name;
        bool taken = LookAt(name) != AtName::Nothing;
        for (const wxString& suffix : kJournalSuffixes)
            taken = taken || LookAt(name + suffix) != AtName::Nothing;
        if (!taken)
            return name;
    }
}

// The sentence's end that tells where a damaged database at `file` was
// kept (`kept`, KeptName) and, when that is not <file>.bad, which names
// hold the files kept before: "<file>.bad2 (<file>.bad holds the one kept
// before)".
wxString KeptWords(const wxString& file, const wxString& kept)
{
    std::vector<wxString> before;
    for (int n = 1;; ++n) {
        const wxString name = file + wxS(".bad") + (n == 1 ? wxString() : wxString::Format("%d", n));
        if (name == kept)
            break;
        if (LookAt(name) == AtName::File)
            before.push_back(name);
        if (n > 100000)
            break;
    }
    if (before.empty())
        return kept;
    wxString names;
    for (size_t i = 0; i < before.size(); ++i)
        names += (i == 0 ? wxS("") : i + 1 == before.size() ? wxS(" and ") : wxS(", ")) + before[i];
    return kept + wxS(" (") + names +
           (before.size() == 1 ? wxS(" holds the one kept before)") : wxS(" hold the ones kept before)"));
}

// Installs `pending` as `installed` (`name` in the box): a copy beside the
// installed file is readied by `prepare` (false: it told why), written to
// disk, the installed file is kept as <installed><keptAs> (.old, the
// previous version; .bad, a file that could not be read), and the copy
// takes the installed name with one rename. The pending file is removed
// only after that, and after `placed`; then the box `prepare` left in
// `notice` (when it left one) is shown. What the rename does, the update it
// installs and that box are recorded beside the installed file before the
// installed file is touched (NoticeRecord.h), so that a start stopped after
// the rename neither installs the update once more nor loses the box, and
// one stopped before it tells nothing of it. When a step fails the
// installed database and the pending file stay as they were, a box says so
// and false is returned; an installed file whose journal another program
// holds (waited for kBusyTimeoutMs) is only logged: opening it tells that.
bool InstallUpdate(const wxString& pending, const wxString& installed, const wxString& name,
                   const std::function<bool(const wxString&)>& prepare, const std::function<void()>& placed = {},
                   const wxString& damagedKept = wxString(), const wxString* notice = nullptr)
{
    const wxString part = installed + wxS(".part");
    auto clear = [&] {
        RemoveNoticeRecord(installed);
        if (LookAt(part) == AtName::File)
            unlink(part.fn_str());
        RemoveJournals(part);
    };
    auto fail = [&](const wxString& why, const wxString& detail, const wxString& ends = wxString()) {
        clear();
        const wxString told = wxS("The update of the ") + name + wxS(" could not be installed: ") + why +
                              wxS(". The installed database is unchanged and stays in use; the update is kept and "
                                  "will be installed at the next start") +
                              (ends.empty() ? wxString(wxS(".")) : ends);
        LogDetail(told + wxS(" (") + installed + wxS(": ") + detail + wxS(")"));
        Tell(told);
        return false;
    };
    // The names the copy is made and recorded under are looked at first:
    // something there that is not the program's own leftover is never
    // opened, followed or removed.
    {
        wxString at;
        const wxString inTheWay = FirstInTheWay(
            {part, part + wxS("-journal"), damagedKept.empty() ? installed + wxS(".old") : damagedKept + wxS(".part"),
             installed + wxS(".old.part"), NoticeRecordPath(installed), NoticeRecordPath(installed) + wxS(".part")},
            &at);
        if (!inTheWay.empty()) {
            LogDetail(installed + wxS(": ") + inTheWay);
            const wxString told = wxS("The update of the ") + name + wxS(" could not be installed: ") + inTheWay +
                                  wxS(". The installed database is unchanged and stays in use; the update is kept "
                                      "and will be installed at the first start after ") +
                                  at + wxS(" is removed.");
            Tell(told);
            return false;
        }
    }
    auto failed = [&](const char* step, int error) {
        return fail(WriteFailureReason(error), wxString(step) + wxS(": ") + SystemText(error));
    };
    try {
        SettleJournal(installed);
    } catch (const wxSQLite3Exception& e) {
        if (tw::HeldElsewhere(e)) {
            clear();
            LogDetail("The database " + installed + " is in use by another program; its update stays for the "
                      "next start (" + e.GetMessage() + ").");
            return false;
        }
        return fail(wxS("the installed file could not be read (") + CInit::UnusableReason(e) + wxS(")"),
                    e.GetMessage());
    }
    // A disk too full for the copy fails here, before anything installed is touched.
    if (const int error = CopyAndSync(pending, part))
        return failed("copying the update", error);
    SetNormalFilePermissions(part);
    Step(installed, "copied");
    if (!prepare(part)) {
        clear();
        return false;
    }
    if (!SyncToDisk(part))
        return failed("writing the copy to the disk", errno);
    Step(installed, "written");
    tw::init_files::NoticeRecord record;
    record.placed = IdentityOf(part);
    int unknown = record.placed.known ? 0 : errno;
    record.update = IdentityOf(pending);
    if (!record.update.known && unknown == 0)
        unknown = errno;
    // A record without them could not tell the next start whether this
    // step was done: nothing is moved.
    if (!record.placed.known || !record.update.known)
        return fail(wxS("the files of the update could not be looked up on the disk"),
                    wxS("finding the copy and the update on the disk: ") + SystemText(unknown));
    if (notice)
        record.text = *notice;
    if (const int error = WriteNoticeRecord(installed, record))
        return failed("recording the installation", error);
    Step(installed, "recorded");
    if (const int error = damagedKept.empty() ? KeepAs(installed, installed + wxS(".old"), true)
                                              : KeepAs(installed, damagedKept, false))
        return failed("keeping the installed file", error);
    Step(installed, "kept");
    if (!RenameInOneStep(part, installed))
        return failed("putting the copy in place", errno);
    SyncToDisk(FolderOf(installed), true);
    Step(installed, "placed");
    EndRecordedStep(pending, installed, record, placed);
    return true;
}

} // namespace

namespace {

// The sentence of the account that tells an update installed at this start
// over `installed`, which was kept as `damagedKept` (in words, KeptWords)
// or, when that is empty, as <installed>.old.
wxString UpdateInstalled(Kind kind, const wxString& installed, const wxString& damagedKept)
{
    const wxString what = kind == Kind::Catalogue ? wxS("product database") : wxS("marine-zones database");
    return wxS("The update of the ") + what + wxS(" (") + installed +
           wxS(") was installed at this start; the file it replaced was kept as ") +
           (damagedKept.empty() ? installed + wxS(".old") : damagedKept) + wxS(".");
}

} // namespace

bool CInit::InstallDatabaseUpdates(bool restoreArchive, OpenDatabases open, std::vector<wxString>* tellAfterOpening)
{
    PendingBoxes() = tellAfterOpening;
    struct Unset {
        ~Unset() { PendingBoxes() = nullptr; }
    } unset;
    const wxString catPending = GetProductDBUpdatesPath();
    const wxString catInstalled = GetProductDBPath();
    const wxString mzPending = GetMarineZonesDBUpdatesPath();
    const wxString mzInstalled = GetMarineZonesDBPath();

    // A pending file that is not empty is due whenever its installed
    // counterpart exists: the installed database is written to while the
    // program runs, so comparing file times would pass an update over.
    auto isPending = [](const wxString& pending) { return wxFileExists(pending) && FileSize(pending) > 0; };
    for (const wxString& pending : {catPending, mzPending})
        TellDamagedUpdateMovedBefore(pending);
    if (isPending(catPending) && open.catalogue)
        return false;
    if (isPending(mzPending) && open.marineZones)
        return false;

    // What follows a new catalogue in place.
    auto cataloguePlaced = [restoreArchive] {
        if (restoreArchive)
            CleanupProductDBArchive();
        else
            ArchiveProductDB(true);
    };
    // An update that a start stopped before its end had installed already
    // is not installed again (the .old it would replace keeps the previous
    // version).
    const bool catFinished =
        !open.catalogue && ClearInterruptedInstall(catPending, catInstalled, Kind::Catalogue, cataloguePlaced);
    const bool mzFinished = !open.marineZones && ClearInterruptedInstall(mzPending, mzInstalled, Kind::MarineZones);
    const bool catIsPending = !catFinished && isPending(catPending);
    const bool mzIsPending = !mzFinished && isPending(mzPending);

    // An update is installed from a usable download over an installed
    // database that no other program holds: a download another program
    // holds, or an installed database, stays as it is for a later start.
    // Only a damaged download is moved aside; one that cannot be checked
    // now, or that this version cannot use, stays and a box says so. The
    // installed database is judged by the same check: a damaged one is
    // replaced (`installedDamaged` says so), one that can be read is kept as
    // the previous version, and one that cannot be read now or that this
    // version cannot use keeps its update pending, told once: by its
    // opening when that fails too, else in a box after it.
    auto ready = [](const wxString& pending, const wxString& installed, Kind kind, bool& installedDamaged) {
        wxString why;
        wxString detail;
        // Before it replaces the installed file, an update shows that its
        // indexes hold what its tables hold, too.
        switch (CheckFile(pending, kind, &why, &detail, nullptr, tw::Integrity::PagesAndIndexes)) {
        case Found::Usable: break;
        case Found::Damaged: MoveAsideBadUpdate(pending, why, detail); return false;
        case Found::Held:
            LogDetail("The downloaded database update " + pending + " is in use by another program; it stays "
                      "for the next start (" + detail + ").");
            return false;
        case Found::Unreadable:
            TellNotInstalledNow(DatabaseName(kind), wxS("it could not be checked (") + why + wxS(")"),
                                pending + wxS(": ") + detail);
            return false;
        case Found::Unsupported:
            TellCannotUseUpdate(DatabaseName(kind), pending, detail);
            return false;
        }
        // A journal the installed file was left with is its own: played
        // back first, so that the check reads the file as it stands.
        try {
            SettleJournal(installed);
        } catch (const wxSQLite3Exception& e) {
            LogDetail(installed + wxS(": ") + e.GetMessage());
        }
        bool tooLong = false;
        switch (CheckFile(installed, kind, &why, &detail, &tooLong)) {
        case Found::Usable: break;
        case Found::Damaged:
            installedDamaged = true;
            LogDetail("The database " + installed + " is damaged (" + why + "); its update replaces it (" + detail +
                      ").");
            break;
        case Found::Held:
            LogDetail("The database " + installed + " is in use by another program; its update stays for the "
                      "next start (" + detail + ").");
            return false;
        case Found::Unreadable:
            TellNotInstalledNow(DatabaseName(kind), wxS("the installed file could not be read (") + why + wxS(")"),
                                installed + wxS(": ") + detail);
            return false;
        case Found::Unsupported:
            // A catalogue holds nothing of the user's: one this version
            // cannot use gives way to its update, and is kept as the
            // previous version.
            if (kind == Kind::Catalogue) {
                LogDetail("This version of the program cannot use the database " + installed + "; its update "
                          "replaces it (" + detail + ").");
                break;
            }
            TellNotInstalledNow(DatabaseName(kind), wxS("this version of the program cannot use the installed file"),
                                installed + wxS(": ") + detail);
            return false;
        }
        if (WriteAccess(installed, detail) == Found::Held) {
            LogDetail("The database " + installed + " is in use by another program; its update stays for the "
                      "next start (" + detail + ").");
            return false;
        }
        return true;
    };
    bool catDamaged = false;
    const bool catDue =
        catIsPending && wxFileExists(catInstalled) && ready(catPending, catInstalled, Kind::Catalogue, catDamaged);
    bool mzDamaged = false;
    const bool mzDue =
        mzIsPending && wxFileExists(mzInstalled) && ready(mzPending, mzInstalled, Kind::MarineZones, mzDamaged);

    bool replaced = catFinished || mzFinished;
    if (catDue) {
        // A damaged catalogue is kept as <installed>.bad: the previous
        // version stays as it was.
        const wxString kept = catDamaged ? ::KeptName(catInstalled) : wxString();
        const wxString keptWords = catDamaged ? ::KeptWords(catInstalled, kept) : wxString();
        if (!InstallUpdate(
                catPending, catInstalled, DatabaseName(Kind::Catalogue), [](const wxString&) { return true; },
                cataloguePlaced, kept))
            return false;
        RecordMoved(Kind::Catalogue, Moved::Update, UpdateInstalled(Kind::Catalogue, catInstalled, keptWords));
        replaced = true;
    } else if (restoreArchive && !catFinished) {
        RestoreProductDB();
    }

    if (mzDue) {
        // The user's selections go into the copy being installed; the
        // download itself is never written. An installed database that
        // cannot be read gives none: the update is installed as it came.
        Selections kept;
        wxString unreadable;
        wxString detail;
        bool tooLong = false;
        Found selections = ReadSelections(mzInstalled, kept, unreadable, detail, &tooLong);
        if (selections == Found::Damaged || (selections == Found::Unreadable && !tooLong)) {
            // A failed read, or damage met while reading, is looked at once more.
            LogDetail(mzInstalled + wxS(": ") + detail + wxS("; the selections are read once more"));
            kept = Selections();
            selections = ReadSelections(mzInstalled, kept, unreadable, detail);
        }
        const bool carry = selections == Found::Usable;
        if (selections == Found::Held) {
            LogDetail("The database " + mzInstalled + " is in use by another program; its update stays for the "
                      "next start (" + detail + ").");
            return replaced;
        }
        // Only a damaged file gives way without its selections.
        if (selections == Found::Unreadable || selections == Found::Unsupported) {
            TellNotInstalledNow(DatabaseName(Kind::MarineZones),
                                wxS("the zones and buoys chosen in the installed file could not be read (") +
                                    unreadable + wxS(")"),
                                mzInstalled + wxS(": ") + detail);
            return replaced;
        }
        if (!carry)
            LogDetail(mzInstalled + wxS(": ") + detail);
        // Without the selections, or with some the update no longer
        // offers, the box that says so is recorded before the update takes
        // the installed name, and shown once it has.
        const wxString keptAt = carry && !mzDamaged ? wxString() : ::KeptName(mzInstalled);
        const wxString keptWords = keptAt.empty() ? wxString() : ::KeptWords(mzInstalled, keptAt);
        wxString notice =
            carry ? wxString()
                  : "The marine-zones database (" + mzInstalled + ") could not be read (" + unreadable +
                        "), so the zones and buoys chosen in it could not be carried over into its update. The "
                        "update was installed; the file that could not be read was kept as " + keptWords + ".";
        // What proved the update damaged, when it did.
        wxString damage;
        auto carryOver = [&](const wxString& part) {
            if (!carry)
                return true;
            wxSQLite3Database fresh;
            Selections dropped;
            try {
                fresh.Open(part, wxString(), WXSQLITE_OPEN_READWRITE);
                const bool landed = CarryOverSelections(fresh, kept, damage, dropped);
                fresh.Close();
                if (!landed)
                    return false;
            } catch (const wxSQLite3Exception& e) {
                CloseQuietly(fresh);
                // The copy is judged as any file: only proof of damage
                // refuses the update; anything else keeps it pending.
                switch (FoundOf(e)) {
                case Found::Damaged: damage = e.GetMessage(); break;
                case Found::Held:
                    LogDetail("The copy " + part + " of the update is in use by another program; the update stays "
                              "for the next start (" + e.GetMessage() + ").");
                    break;
                default:
                    TellNotInstalledNow(DatabaseName(Kind::MarineZones),
                                        wxS("the zones and buoys you chose could not be put into it (") +
                                            (e.GetExtendedErrorCode() == WXSQLITE_ERROR ? tw::FailureReason(e)
                                                                                        : tw::UnusableReason(e)) +
                                            wxS(")"),
                                        part + wxS(": ") + e.GetMessage());
                    break;
                }
                return false;
            }
            Step(mzInstalled, "carried");
            Selections named;
            for (const SelectionTable& t : kSelectionTables)
                named.*t.list = NamedChoices(mzInstalled, t.table, t.key, t.name, dropped.*t.list);
            notice = ChoicesNoLongerOfferedNotice(DatabaseName(Kind::MarineZones), named.buoys, named.zones);
            return true;
        };
        // Damage met in the copy is looked at once more, in the same copy (a
        // try that found it wrote nothing there).
        auto carryOverLookingTwice = [&](const wxString& part) {
            if (carryOver(part))
                return true;
            // Anything else than damage was told already.
            if (damage.empty())
                return false;
            LogDetail(part + wxS(": ") + damage + wxS("; the selections are put in once more"));
            damage.clear();
            return carryOver(part);
        };
        // A damaged installed file is kept as <installed>.bad also when its
        // selections could be read: the previous version stays as it was.
        if (!InstallUpdate(mzPending, mzInstalled, DatabaseName(Kind::MarineZones), carryOverLookingTwice, {}, keptAt,
                           &notice)) {
            if (!damage.empty())
                RefuseDamagedZonesUpdate(mzPending, damage);
            return false;
        }
        RecordMoved(Kind::MarineZones, Moved::Update, UpdateInstalled(Kind::MarineZones, mzInstalled, keptWords));
        replaced = true;
    }
    return replaced;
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

// The steps above, for the notice records and the race archive.
namespace tw::init_files {

bool SyncToDisk(const wxString& path, bool folder) { return ::SyncToDisk(path, folder); }
wxString FolderOf(const wxString& path) { return ::FolderOf(path); }
bool RenameInOneStep(const wxString& from, const wxString& to) { return ::RenameInOneStep(from, to); }
int CopyAndSync(const wxString& src, const wxString& dst) { return ::CopyAndSync(src, dst); }
int CopyWhole(const wxString& src, const wxString& dst, bool overwrite) { return ::CopyWhole(src, dst, overwrite); }
wxString WriteFailureReason(int error) { return ::WriteFailureReason(error); }
wxString SystemText(int error) { return ::SystemText(error); }
void RemoveJournals(const wxString& db) { ::RemoveJournals(db); }
void SettleJournal(const wxString& installed) { ::SettleJournal(installed); }
int KeepAs(const wxString& installed, const wxString& kept) { return ::KeepAs(installed, kept); }
void Step(const wxString& installed, const char* step) { ::Step(installed, step); }
void LogDetail(const wxString& text) { ::LogDetail(text); }
void Tell(const wxString& message) { ::Tell(message); }

} // namespace tw::init_files
