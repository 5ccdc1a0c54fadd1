// The file steps that the start-up's installation of database updates, its
// notice records and the race archive share (defined in Init.cpp). For the
// files of this layer that do those steps; nothing above core uses them.
#pragma once

#include <wx/string.h>

namespace tw::init_files {

// Writes what the system holds of a file (or of a folder's list of names)
// to the disk. False leaves the system's error number in errno.
bool SyncToDisk(const wxString& path, bool folder = false);
// The folder a path names a file in.
wxString FolderOf(const wxString& path);
// rename(2), which replaces `to` in one step. False leaves errno.
bool RenameInOneStep(const wxString& from, const wxString& to);
// Copies src to dst and writes dst to the disk: 0 or the system's error number.
int CopyAndSync(const wxString& src, const wxString& dst);
// Copies src to dst by way of <dst>.part, so that dst is absent, unchanged
// or complete: 0 or the system's error number (EEXIST: dst exists and is
// not to be overwritten).
int CopyWhole(const wxString& src, const wxString& dst, bool overwrite);
// Why a file could not be copied, written or renamed, in words for the user.
wxString WriteFailureReason(int error);
// The system's own text of an error number, for the log.
wxString SystemText(int error);
// Removes the files SQLite keeps beside a database while it is written to.
void RemoveJournals(const wxString& db);
// Plays back the journal the database was left with. Throws wxSQLite3Exception.
void SettleJournal(const wxString& installed);
// Makes `kept` a second name (or a copy) of `installed`: 0 or the system's error number.
int KeepAs(const wxString& installed, const wxString& kept);
// Calls the install step hook with "<file name of installed>: <step>".
void Step(const wxString& installed, const char* step);
// The database's or the system's own text of a failure the user is told of in words.
void LogDetail(const wxString& text);
// One box of the start-up's file steps.
void Tell(const wxString& message);

} // namespace tw::init_files
