// The start-up's steps on the database files: the installation of
// downloaded updates, the put-back of a previous version, the replacement of
// a damaged file by a new one made from the one that comes with the program,
// a change of the settings stopped half way, and the account of what a
// start moved.
#include "core/Init.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/wxsqlite3.h>

// After the wrapper, whose names some of SQLite's macros would replace.
#include <sqlite3.h>

#include "core/ChoicesNoLongerOffered.h"
#include "core/DatabaseFailure.h"
#include "core/DatabaseVerdict.h"
#include "core/InitFiles.h"
#include "core/NoticeRecord.h"
#include "core/QueryBudget.h"
#include "core/ZoneChoices.h"
#include "platform/Locations.h"

using tw::init_files::AtName;
using tw::init_files::CarriedSentences;
using tw::init_files::CarryOverSelections;
using tw::init_files::ChoicesNoLongerOfferedNotice;
using tw::init_files::ChoicesRead;
using tw::init_files::CloseQuietly;
using tw::init_files::CopyAndSync;
using tw::init_files::CopyWhole;
using tw::init_files::DatabaseName;
using tw::init_files::EndRecordedStep;
using tw::init_files::FinishRecordedStep;
using tw::init_files::FirstInTheWay;
using tw::init_files::FolderOf;
using tw::init_files::FoundOf;
using tw::init_files::IdentityOf;
using tw::init_files::InTheWayAt;
using tw::init_files::kJournalSuffixes;
using tw::init_files::kSelectionTables;
using tw::init_files::LogDetail;
using tw::init_files::LookAt;
using tw::init_files::MoveWithoutReplacing;
using tw::init_files::NamedChoices;
using tw::init_files::NoticeRecordPath;
using tw::init_files::ReadChoicesPastDamage;
using tw::init_files::ReadNoticeRecord;
using tw::init_files::ReadSelections;
using tw::init_files::RemoveItAdvice;
using tw::init_files::RemoveJournals;
using tw::init_files::RemoveNoticeRecord;
using tw::init_files::RenameInOneStep;
using tw::init_files::SelectionTable;
using tw::init_files::Selections;
using tw::init_files::Step;
using tw::init_files::StepDone;
using tw::init_files::SyncToDisk;
using tw::init_files::SystemText;
using tw::init_files::Tell;
using tw::init_files::WriteFailureReason;
using tw::init_files::WriteNoticeRecord;

namespace {

// Which of the program's databases a file is, for the checks of a file
// from outside.
using Kind = tw::Database;

// What a check of a file from outside found (tw::DatabaseVerdict): only
// Damaged is proof that the file may be moved aside or replaced; a file
// that another program holds, that cannot be read now or that this version
// cannot use stays where it is.
using Found = tw::DatabaseVerdict;

wxULongLong FileSize(const wxString& path)
{
    wxStructStat st;
    if (wxStat(path, &st) != 0)
        return 0;
    return wxULongLong(static_cast<wxULongLong_t>(st.st_size));
}

// Defined below, with the installation of updates.
bool SecondNameOf(const wxString& file, const wxString& kept);
wxString KeptName(const wxString& file);
wxString KeptWords(const wxString& file, const wxString& kept);
int KeepAs(const wxString& installed, const wxString& kept, bool replace, tw::InTheWay* inTheWay = nullptr);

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
// folder), or when something that is not a file is at <installed>.old (a
// link, a pipe, a folder): it stays where it is, nothing is made in the
// missing file's place, a box says so, and the start cannot go on.
// Defined below the checks.
bool PutBackMissingDatabase(const wxString& installed, Kind kind, wxString* movedAside = nullptr);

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
    if (name.StartsWith(CInit::GetUserDBFileName()))
        return Kind::BatchStore;
    if (name.StartsWith(CInit::GetProductDBFileName()))
        return Kind::Catalogue;
    return Kind::MarineZones;
}

// The account's sentences, or `none` when this start moved nothing.
wxString MovedOrNone(const wxString& none)
{
    const wxString moved = CInit::MovedSentences();
    return moved.empty() ? none : moved;
}

// A pending update proven damaged is moved to `bad` (KeptName: <pending>.bad,
// or the first free <pending>.badN, so that one moved aside before is never
// written over) so that it is not tried again at every start, and the box
// `moved` says so. The box is recorded beside that name (<bad>.notice)
// before the move, so that a start stopped between the move and the box
// leaves it to the next start (TellDamagedUpdateMovedBefore). When the
// update cannot be moved, the box `stays` says that instead. `detail` (what
// was found) goes to the log.
void MoveAsideDamagedUpdate(const wxString& pending, const wxString& bad, const wxString& moved,
                            const wxString& stays, const wxString& detail)
{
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
    if (const int error = KeepAsideWithJournals(pending, bad)) {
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
    const wxString bad = KeptName(pending);
    MoveAsideDamagedUpdate(pending, bad,
                           wxS("The downloaded database update ") + pending + wxS(" cannot be installed (") + why +
                               wxS("); it was moved to ") + KeptWords(pending, bad) +
                               wxS(" and the installed database stays in use."),
                           wxS("The downloaded database update ") + pending + wxS(" cannot be installed (") + why +
                               wxS(") and could not be moved aside; the installed database stays in use."),
                           detail);
}

// Shows the box of a damaged update that a start stopped before it was
// shown moved to `bad` (MoveAsideDamagedUpdate), and removes its record; a
// record whose move was not done is forgotten untold (the update is checked
// again). One that cannot be read now stays for a later start.
void TellDamagedUpdateMovedTo(const wxString& bad)
{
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

// The same for every name a damaged update of `pending` was moved to
// (<pending>.bad, <pending>.bad2 ...) that has a record beside it, in the
// order of the names: every record in the folder, also past a name that
// holds nothing now (a file kept before that the user removed).
void TellDamagedUpdateMovedBefore(const wxString& pending)
{
    const wxString prefix = wxFileName(pending).GetFullName() + wxS(".bad");
    const wxString suffix = NoticeRecordPath(wxString());
    std::vector<std::pair<unsigned long, wxString>> kept;
    DIR* dir = opendir(FolderOf(pending).fn_str());
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir)) {
        const wxString name(entry->d_name, *wxConvFileName);
        if (!name.StartsWith(prefix) || !name.EndsWith(suffix))
            continue;
        const wxString number = name.Mid(prefix.length(), name.length() - prefix.length() - suffix.length());
        unsigned long n = 1;
        // Only the names KeptName gives: no number, or one from 2 on
        // written without a leading zero.
        const bool digits =
            std::all_of(number.begin(), number.end(), [](wxUniChar c) { return c >= '0' && c <= '9'; });
        if (!number.empty() && (!digits || number[0] == '0' || !number.ToULong(&n) || n < 2))
            continue;
        kept.emplace_back(n, pending + wxS(".bad") + number);
    }
    closedir(dir);
    std::sort(kept.begin(), kept.end());
    for (const auto& [n, bad] : kept)
        TellDamagedUpdateMovedTo(bad);
}

// Tells in one box that the update of `name` was not installed at this
// start for a reason that says nothing of the files (`why`, in words; the
// database's own text, `detail`, goes to the log): nothing was moved, and
// the update is tried again at the next start. An installed file that
// proved damaged (`installedDamaged`) is not said to stay in use: the rest
// of the start deals with it as with any damaged file, in a box of its own.
void TellNotInstalledNow(const wxString& name, const wxString& why, const wxString& detail,
                         bool installedDamaged = false)
{
    const wxString told = wxS("The update of the ") + name + wxS(" could not be installed now: ") + why +
                          (installedDamaged ? wxS(". The update is kept and will be tried again at the next start.")
                                            : wxS(". The installed database is unchanged and stays in use; the update "
                                                  "is kept and will be tried again at the next start."));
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
// A marine-zones update that proved damaged while the selections were put
// into its copy (the installed database was not touched): it is moved to
// <pending>.bad so that it is not tried again at every start, and one box
// says so. `problem` (what was found) goes to the log.
void RefuseDamagedZonesUpdate(const wxString& pending, const wxString& problem)
{
    const wxString told = wxS("The update of the ") + DatabaseName(Kind::MarineZones) +
                          wxS(" is damaged and was not installed. The installed database is unchanged and stays in "
                              "use with the zones and buoys you chose; ");
    const wxString bad = KeptName(pending);
    MoveAsideDamagedUpdate(pending, bad,
                           told + wxS("the damaged update was moved to ") + KeptWords(pending, bad) +
                               wxS(". Use Update File List to download it again."),
                           told + wxS("the damaged update could not be moved aside, so it will be tried again at the "
                                      "next start."),
                           problem);
}

// What became of the choices read from a damaged marine-zones database
// (`kept`, each table read as far as `read` says) in the new file at
// `installed`, which does not offer `dropped` of them: the sentences of the
// box (CarriedSentences), the choices not offered listed in the log.
wxString CarriedPastDamage(const wxString& installed, const Selections& kept, const ChoicesRead (&read)[2],
                           const Selections& dropped)
{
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
        LogDetail(wxS("The new ") + installed + wxS(" does not offer these choices of the damaged one: ") + listed);
    }
    return CarriedSentences(read, carried, notOffered);
}

} // namespace

wxString CInit::KeptName(const wxString& installedPath)
{
    return ::KeptName(installedPath);
}

wxString CInit::KeptWords(const wxString& installedPath)
{
    return ::KeptWords(installedPath, ::KeptName(installedPath));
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
    case AtName::InTheWay: {
        // Not the program's: never followed or moved into the name, and no
        // new file is made in its place while the name where the previous
        // version is kept holds it. Removing it ends this.
        const wxString told = wxS("The ") + DatabaseName(kind) + wxS(" is missing, and ") + InTheWayAt(old, mode) +
                              wxS(", where its previous version is kept, so the program cannot start. ") +
                              MovedOrNone(wxS("Nothing was moved or changed.")) + wxS(" ") + RemoveItAdvice(old);
        LogDetail(told);
        Tell(told, true);
        return false;
    }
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
            Tell(told, true);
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
        Tell(told, true);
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
    // A link at the database's name is moved aside as a file is, never
    // followed: the name it is kept under holds what was there.
    mode_t installedMode = 0;
    const AtName atInstalled = LookAt(installedPath, &installedMode);
    const bool keepAside = atInstalled == AtName::File || (atInstalled == AtName::InTheWay && S_ISLNK(installedMode));
    if (const int error = keepAside ? KeepAsideWithJournals(installedPath, bad) : 0) {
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
int KeepAs(const wxString& installed, const wxString& kept, tw::InTheWay* inTheWay = nullptr);

// The Version of the database at `path` (0 when it is null), read-only and
// within a small bound: false when it cannot be read, as in a damaged file.
bool ReadVersion(const wxString& path, wxLongLong& version)
{
    wxSQLite3Database db;
    bool read = false;
    try {
        db.Open(path, wxString(), WXSQLITE_OPEN_READONLY);
        tw::QueryBudget budget(db, 100000, 0);
        wxSQLite3ResultSet rs = db.ExecuteQuery("SELECT Version FROM Version");
        if (rs.NextRow()) {
            version = rs.GetInt64(0);
            read = true;
        }
    } catch (const wxSQLite3Exception& e) {
        LogDetail(path + wxS(": its version could not be read: ") + e.GetMessage());
    }
    CloseQuietly(db);
    return read;
}

// Why a journal that goes with a damaged file (`journal`) may not be moved
// with it, the rename having failed with EPERM or EACCES in a folder the
// program may write: it is marked unchangeable or append-only, or it is
// another user's in a folder that keeps files to their owners. `advice`
// gets what ends it. Empty when none of these is found.
wxString WhyItMayNotBeMoved(const wxString& journal, wxString& advice)
{
    struct stat st {};
    if (::lstat(journal.fn_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return wxString();
    const int fd = ::open(journal.fn_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    int flags = 0;
    const bool flagsRead = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (fd >= 0)
        ::close(fd);
    if (flagsRead && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0) {
        const bool immutable = (flags & FS_IMMUTABLE_FL) != 0;
        advice = wxString(wxS("Please have the administrator remove that mark (chattr ")) +
                 (immutable ? wxS("-i ") : wxS("-a ")) + journal + wxS("), then start the program again.");
        return immutable ? wxString(wxS("it is marked unchangeable")) : wxString(wxS("it is marked append-only"));
    }
    struct stat folder {};
    if (st.st_uid != ::geteuid() && ::lstat(FolderOf(journal).fn_str(), &folder) == 0 &&
        (folder.st_mode & S_ISVTX) != 0) {
        advice = wxS("Please have its owner or the administrator remove it, then start the program again.");
        return wxS("it is another user's, in a folder that keeps files to their owners");
    }
    return wxString();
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
    // What stands at a name the new file is made, recorded or kept under
    // (not the program's, or a file it may not remove) is named, with what
    // ends it.
    auto inTheWay = [&](int error, const tw::InTheWay& way, const wxString& detail) {
        return notMade(error, way.words, detail + wxS(": ") + SystemText(error), RemoveItAdvice(way.at));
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
    // The names the new file is made, recorded and kept under are looked at
    // first: something there that is not the program's own leftover is
    // never opened, followed or removed, and nothing moves.
    {
        wxString at;
        const wxString inTheWay =
            FirstInTheWay({part, part + wxS("-journal"), NoticeRecordPath(installed),
                           NoticeRecordPath(installed) + wxS(".part"), bad + wxS(".part")},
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
    // The journals a copy of the program's own left beside the copy's name
    // go first; anything else there is named.
    tw::InTheWay way;
    for (const wxString& suffix : kJournalSuffixes)
        if (const int error = tw::MakeRoomAt(part + suffix, &way)) {
            if (way)
                return inTheWay(error, way, part + suffix);
            break;
        }
    // A disk too full for the copy fails here, before anything is moved.
    if (const int error = CopyAndSync(seed, part, &way))
        return way ? inTheWay(error, way, part) : notMade(error, WriteFailureReason(error), SystemText(error));
    SetNormalFilePermissions(part);
    Step(installed, "seed copied");

    if (kind == Kind::MarineZones) {
        // The choices that can still be read go into the copy: each table
        // read twice before what could not be read is given up; a read that
        // fails for another reason than damage moves nothing.
        Selections kept;
        ChoicesRead read[2] = {ChoicesRead::None, ChoicesRead::None};
        {
            wxString unread;
            wxString detail;
            bool tooLong = false;
            const Found found = ReadChoicesPastDamage(installed, kept, read, unread, detail, tooLong);
            if (found != Found::Usable) {
                clear();
                out.result = SeedReplacement::NotNow;
                out.verdict = found;
                out.why = unread;
                out.tooLong = tooLong;
                return out;
            }
        }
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
        out.carried = CarriedPastDamage(installed, kept, read, dropped);
        Step(installed, "seed carried");
    } else if (kind == Kind::Catalogue) {
        // The copy that comes with the program is as old as the program:
        // updates installed since go with the damaged file. Its version
        // tells whether there were any; when it cannot be read, the box
        // says what is true either way.
        wxLongLong had = 0;
        wxLongLong ships = 0;
        if (!ReadVersion(installed, had) || !ReadVersion(seed, ships))
            out.carried = wxS("If updates of it were installed since the program was installed, they are gone with "
                              "it: use Update File List to download them again.");
        else if (had != ships)
            out.carried = wxS("The updates of it installed since the program was installed are gone with it. Use "
                              "Update File List to download them again.");
    }
    if (!SyncToDisk(part)) {
        const int error = errno;
        return notMade(error, WriteFailureReason(error), SystemText(error));
    }
    Step(installed, "seed written");

    out.notice = ReplacedSentences(what, why, out.kept, TookItsPlace::SeedUsed, installed, out.carried);
    // The box is recorded before anything moves: a start stopped after the
    // copy took the name shows it; one stopped before forgets it.
    tw::init_files::NoticeRecord record;
    record.placed = IdentityOf(part);
    if (!record.placed.known) {
        const int error = errno;
        return notMade(error, wxS("the new file could not be found on the disk"), SystemText(error));
    }
    record.text = out.notice;
    if (const int error = WriteNoticeRecord(installed, record, &way))
        return way ? inTheWay(error, way, NoticeRecordPath(installed))
                   : notMade(error, WriteFailureReason(error),
                             NoticeRecordPath(installed) + wxS(": ") + SystemText(error));
    Step(installed, "seed recorded");
    // The damaged file gets its second name first: the installed name
    // holds it until the copy takes its place.
    const bool keptBefore = SecondNameOf(installed, bad);
    if (const int error = KeepAs(installed, bad, false, &way))
        return way ? inTheWay(error, way, bad)
                   : notMade(error, WriteFailureReason(error), bad + wxS(": ") + SystemText(error));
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
            // file that stayed is named, with why it stayed and what ends it.
            const bool refused = error == EPERM || error == EACCES;
            wxString advice;
            const wxString held = refused ? WhyItMayNotBeMoved(journal, advice) : wxString();
            wxString stayed;
            if (!held.empty()) {
                stayed = journal + wxS(" could not be moved with the damaged file: ") + held;
            } else if (refused) {
                stayed = journal + wxS(" could not be moved with the damaged file: this program may not move it");
                advice = wxS("Please make sure ") + journal + wxS(" may be moved, then start the program again.");
            } else {
                stayed = journal + wxS(" could not be moved with the damaged file: ") + WriteFailureReason(error);
            }
            return notMade(error, stayed, journal + wxS(": ") + SystemText(error), advice);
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

wxString CInit::ReplacedWords(TookItsPlace way, const wxString& installedPath)
{
    const wxString seed = wxS("the one that comes with the program");
    switch (way) {
    case TookItsPlace::PreviousVersion:
    case TookItsPlace::PreviousVersionUsed:
        return wxS("its previous version, kept at its last update (") + installedPath + wxS(".old), was put back") +
               (way == TookItsPlace::PreviousVersionUsed ? wxS(" and is used instead") : wxS(" in its place"));
    case TookItsPlace::SeedInItsPlace:
        return wxS("a new one was made in its place from ") + seed;
    case TookItsPlace::SeedUsed:
        return wxS("a new one was made from ") + seed + wxS(" and is used instead");
    case TookItsPlace::Update: return wxS("its update was installed in its place");
    case TookItsPlace::Seed:
        break;
    }
    return wxS("a new one was made from ") + seed;
}

wxString CInit::ReplacedSentences(const wxString& what, const wxString& why, const wxString& kept, TookItsPlace way,
                                  const wxString& installedPath, const wxString& carried)
{
    return what + wxS(" cannot be used: ") + why + wxS(". It was kept as ") + kept + wxS(", and ") +
           ReplacedWords(way, installedPath) + wxS(".") + (carried.empty() ? wxString() : wxS(" ") + carried);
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
// left. 0, or the system's error number (EEXIST: something is in the way);
// `inTheWay` names what stands at <kept>.part, or at a previous version
// that may not be replaced, when that is why.
int KeepAs(const wxString& installed, const wxString& kept, bool replace, tw::InTheWay* inTheWay)
{
    const wxString tmp = kept + wxS(".part");
    if (const int error = tw::MakeRoomAt(tmp, inTheWay))
        return error;
    if (SecondNameOf(installed, kept))
        return 0;
    if (!replace) {
        if (link(installed.fn_str(), kept.fn_str()) == 0)
            return 0;
        if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK)
            return errno;
        return CopyWhole(installed, kept, false, inTheWay);
    }
    if (LookAt(kept) == AtName::InTheWay) {
        if (inTheWay)
            *inTheWay = tw::NotAFileAt(kept);
        return EEXIST;
    }
    if (link(installed.fn_str(), tmp.fn_str()) != 0)
        return CopyWhole(installed, kept, true, inTheWay);
    if (!RenameInOneStep(tmp, kept)) {
        const int error = errno;
        unlink(tmp.fn_str());
        if (inTheWay && LookAt(kept) == AtName::File)
            *inTheWay = tw::NotRemovableAt(kept, error);
        return error;
    }
    return 0;
}

int KeepAs(const wxString& installed, const wxString& kept, tw::InTheWay* inTheWay)
{
    return KeepAs(installed, kept, true, inTheWay);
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
    // What stands at a name the copy is made, recorded or kept under (not
    // the program's, or a file it may not remove) is named, and the update
    // waits until it is removed.
    auto blocked = [&](const wxString& inTheWay, const wxString& at) {
        LogDetail(installed + wxS(": ") + inTheWay);
        const wxString told = wxS("The update of the ") + name + wxS(" could not be installed: ") + inTheWay +
                              wxS(". The installed database is unchanged and stays in use; the update is kept "
                                  "and will be installed at the first start after ") +
                              at + wxS(" is removed.");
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
        if (!inTheWay.empty())
            return blocked(inTheWay, at);
    }
    tw::InTheWay way;
    // The journals a copy of the program's own left beside the copy's name
    // go first; anything else there is named.
    for (const wxString& suffix : kJournalSuffixes)
        if (const int error = tw::MakeRoomAt(part + suffix, &way)) {
            LogDetail(part + suffix + wxS(": ") + SystemText(error));
            if (way)
                return blocked(way.words, way.at);
            break;
        }
    auto failed = [&](const char* step, int error) {
        if (way) {
            clear();
            LogDetail(installed + wxS(": ") + wxString(step) + wxS(": ") + SystemText(error));
            return blocked(way.words, way.at);
        }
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
    if (const int error = CopyAndSync(pending, part, &way))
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
    if (const int error = WriteNoticeRecord(installed, record, &way))
        return failed("recording the installation", error);
    Step(installed, "recorded");
    if (const int error = damagedKept.empty() ? KeepAs(installed, installed + wxS(".old"), true, &way)
                                              : KeepAs(installed, damagedKept, false, &way))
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
        // proved damaged gives those that can still be read past its
        // damaged pages; one that gives none at all leaves the update as it
        // came.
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
        // How far each table of a damaged file could be read row by row.
        ChoicesRead read[2] = {ChoicesRead::None, ChoicesRead::None};
        const bool installedDamaged = mzDamaged || selections == Found::Damaged;
        if (selections == Found::Damaged) {
            LogDetail(mzInstalled + wxS(": ") + detail);
            wxString why;
            wxString walkDetail;
            bool walkTooLong = false;
            const Found walked = ReadChoicesPastDamage(mzInstalled, kept, read, why, walkDetail, walkTooLong);
            // A walk that failed for another reason than damage is told as
            // a whole read that did.
            if (walked != Found::Usable) {
                selections = walked;
                unreadable = why;
                detail = walkDetail;
            }
        }
        const bool partly =
            selections == Found::Damaged && (read[0] != ChoicesRead::None || read[1] != ChoicesRead::None);
        const bool carry = selections == Found::Usable || partly;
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
                                mzInstalled + wxS(": ") + detail, installedDamaged);
            return replaced;
        }
        // Without the selections, with only those that could be read, or
        // with some the update no longer offers, the box that says so is
        // recorded before the update takes the installed name, and shown
        // once it has.
        const wxString keptAt = selections == Found::Usable && !mzDamaged ? wxString() : ::KeptName(mzInstalled);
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
                                        part + wxS(": ") + e.GetMessage(), installedDamaged);
                    break;
                }
                return false;
            }
            Step(mzInstalled, "carried");
            if (partly) {
                notice = ReplacedSentences(WhatAt(Kind::MarineZones, mzInstalled), unreadable, keptWords,
                                           TookItsPlace::Update, mzInstalled,
                                           CarriedPastDamage(mzInstalled, kept, read, dropped));
                return true;
            }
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

// ---------------------------------------------------------------- shared file steps

// The steps above that the race archive and the seeds of a first run (Init.cpp) share.
namespace tw::init_files {

void SettleJournal(const wxString& installed) { ::SettleJournal(installed); }
int KeepAs(const wxString& installed, const wxString& kept, tw::InTheWay* inTheWay)
{
    return ::KeepAs(installed, kept, inTheWay);
}
bool PutBackMissingDatabase(const wxString& installed, Kind kind, wxString* movedAside)
{
    return ::PutBackMissingDatabase(installed, kind, movedAside);
}
wxString WhatAt(Kind kind, const wxString& path) { return ::WhatAt(kind, path); }

} // namespace tw::init_files
