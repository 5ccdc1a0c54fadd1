// The record of a step of the start-up's database files that moves a file
// into a database's name (an update installed, a previous version put back),
// kept on the disk beside the database (<installed>.notice) from before the
// step until what follows it is done: which file the name holds once the
// step is done, which downloaded update it installs, and the box that tells
// it. A start stopped in between (a kill, a power cut) leaves it for the
// next start, which finishes the step when it was done (the update is not
// installed a second time) and shows its box, or forgets the record when
// the step was not done: a box is shown only when what it says happened.
#pragma once

#include <functional>

#include <wx/string.h>

#include "core/SideFile.h"

namespace tw::init_files {

// Which file a name holds: its device and inode, and, for a file that is
// to be found unchanged, its size and modification time.
struct FileIdentity {
    bool known = false;
    unsigned long long device = 0;
    unsigned long long inode = 0;
    long long size = 0;
    long long modifiedSeconds = 0;
    long long modifiedNanoseconds = 0;
};
// The identity of the file at `path`; not known when it cannot be read.
FileIdentity IdentityOf(const wxString& path);
// The same file object, whatever it holds now.
bool SameObject(const FileIdentity& a, const FileIdentity& b);
// The same file object, unchanged.
bool SameUnchanged(const FileIdentity& a, const FileIdentity& b);

struct NoticeRecord {
    FileIdentity placed;   // what the database's name holds once the step is done
    FileIdentity update;   // the downloaded update the step installs, when it installs one
    wxString text;         // the box that tells the step; empty for none
};

// Where the record of the database at `installed` lives.
wxString NoticeRecordPath(const wxString& installed);
// Writes the record by way of a copy beside it, written to the disk and
// renamed in one step, so that the record is whole or absent. 0, or the
// system's error number; `inTheWay` names what stands at the record's name
// or its copy's, when that is why.
int WriteNoticeRecord(const wxString& installed, const NoticeRecord& record, tw::InTheWay* inTheWay = nullptr);
// Reads the record of the database at `installed`; false when there is
// none, or one that cannot be read now or is not whole (`problem` says
// why). `unreadable` tells the first apart: a record that could not be
// opened or read (a disk error, a refused open) may be whole.
bool ReadNoticeRecord(const wxString& installed, NoticeRecord& record, wxString* problem = nullptr,
                      bool* unreadable = nullptr);
// Whether the step a record tells is done: the database's name holds the
// file the step put there.
bool StepDone(const wxString& installed, const NoticeRecord& record);
// Removes the record and what a write of it cut short left.
void RemoveNoticeRecord(const wxString& installed);

// What follows a step that moved a file into the database's name at
// `installed`, once it is done: `placed` runs and the update the step
// installed (`pending`, when it is still that file) is removed, then the
// box is shown. The record goes after that; when the update cannot be
// removed, it is kept without its box, so that the next start does not
// install the update once more. Calls the install step hook with
// "removed".
void EndRecordedStep(const wxString& pending, const wxString& installed, NoticeRecord record,
                     const std::function<void()>& placed);
// Finishes the step that a start stopped before its end recorded for the
// database at `installed`: when it was done, as EndRecordedStep; when it
// was not, the record is forgotten and nothing of it is told. A record
// beside a missing database stays (the previous version put back by the
// next start may finish it), and so does one that cannot be read now: what
// it says is not known, so nothing is installed at this start. True when
// the pending update is the one that step installed, or may be (the record
// cannot be read now): it is not to be installed again.
bool FinishRecordedStep(const wxString& pending, const wxString& installed, const std::function<void()>& placed);

} // namespace tw::init_files
