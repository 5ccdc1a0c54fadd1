// The file steps that the start-up's database files (the installation of
// updates, the put-back and the replacement of a damaged file), its notice
// records and the race archive share (defined in Init.cpp, and those marked
// so in DatabaseFiles.cpp). For the files of this layer that do those steps;
// nothing above core uses them.
#pragma once

#include <sys/types.h>

#include <initializer_list>

#include <wx/string.h>

#include "core/DatabaseVerdict.h"
#include "core/SideFile.h"

class wxSQLite3Database;
class wxSQLite3Exception;

namespace tw::init_files {

// What is at a side name of a database (the copy made beside it, the name
// it is kept under, the record beside it), looked at with lstat: a link is
// not followed, and nothing is opened.
enum class AtName {
    Nothing,    // no name
    File,       // a file: a leftover of the program's own, or a file it kept
    InTheWay,   // something else (a folder, a link, a pipe, a socket, a device file): not the program's
    Unknown     // it could not be looked at (errno)
};

// The files SQLite keeps beside a database while it is written to.
inline const wxString kJournalSuffixes[] = {wxS("-journal"), wxS("-wal"), wxS("-shm")};

// Writes what the system holds of a file (or of a folder's list of names)
// to the disk. False leaves the system's error number in errno.
bool SyncToDisk(const wxString& path, bool folder = false);
// The folder a path names a file in.
wxString FolderOf(const wxString& path);
// rename(2), which replaces `to` in one step. False leaves errno.
bool RenameInOneStep(const wxString& from, const wxString& to);
// Copies src to dst (made afresh, tw::CreateAfresh) and writes dst to the
// disk: 0 or the system's error number; `inTheWay` names what stands at dst
// when that is why.
int CopyAndSync(const wxString& src, const wxString& dst, tw::InTheWay* inTheWay = nullptr);
// Copies src to dst by way of <dst>.part, so that dst is absent, unchanged
// or complete: 0 or the system's error number (EEXIST: dst exists and is
// not to be overwritten); `inTheWay` names what stands at <dst>.part, or a
// file at dst that may not be replaced, when that is why.
int CopyWhole(const wxString& src, const wxString& dst, bool overwrite, tw::InTheWay* inTheWay = nullptr);
// Why a file could not be copied, written or renamed, in words for the user.
wxString WriteFailureReason(int error);
// The system's own text of an error number, for the log.
wxString SystemText(int error);
// Removes the files SQLite keeps beside a database while it is written to.
void RemoveJournals(const wxString& db);
// Calls the install step hook with "<file name of installed>: <step>".
void Step(const wxString& installed, const char* step);
// The database's or the system's own text of a failure the user is told of in words.
void LogDetail(const wxString& text);
// One box of the start-up's file steps; an error box when the start ends with it.
void Tell(const wxString& message, bool endsStart = false);
// What is at a side name, looked at with lstat (`mode`: what lstat gives).
AtName LookAt(const wxString& path, mode_t* mode = nullptr);
// Words for the user that name something other than a file at a side name:
// "a pipe is in the way at <path>".
wxString InTheWayAt(const wxString& path, mode_t mode);
// The words that name the first of `names` that holds something other than
// a file (InTheWayAt), and that name in `at`; empty when none does.
wxString FirstInTheWay(std::initializer_list<wxString> names, wxString* at = nullptr);
// What ends a refusal for something in the way at `path`.
wxString RemoveItAdvice(const wxString& path);
// Gives `from` the name `to` when nothing has that name, never over a file
// there: 0, or the system's error number (EEXIST: `to` is taken).
int MoveWithoutReplacing(const wxString& from, const wxString& to);
// Closes a database, a failure only logged.
void CloseQuietly(wxSQLite3Database& db);
// What a box calls a database: "product database (zir.db)".
wxString DatabaseName(tw::Database kind);
// What a failure of reading a file says of it (tw::VerdictOf).
tw::DatabaseVerdict FoundOf(const wxSQLite3Exception& e);

// In DatabaseFiles.cpp:
// Plays back the journal the database was left with. Throws wxSQLite3Exception.
void SettleJournal(const wxString& installed);
// Makes `kept` a second name (or a copy) of `installed`: 0 or the system's
// error number; `inTheWay` names what stands at a name it needs, when that
// is why.
int KeepAs(const wxString& installed, const wxString& kept, tw::InTheWay* inTheWay = nullptr);
// Puts <installed>.old back when a start finds the installed database
// missing beside it, when that version is usable; a damaged one is moved
// aside (`movedAside` gets the sentences that say so). False when the
// start cannot go on: a box said why.
bool PutBackMissingDatabase(const wxString& installed, tw::Database kind, wxString* movedAside = nullptr);
// What a box calls a database at `path`, at the beginning of a sentence:
// "The marine-zones database (<path>)".
wxString WhatAt(tw::Database kind, const wxString& path);

} // namespace tw::init_files
