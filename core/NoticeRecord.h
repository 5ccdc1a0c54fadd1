// The record of a box the start-up still has to show, kept on the disk
// beside the database it speaks of (<installed>.notice), so that a start
// stopped before the box was shown (a kill, a power cut) leaves it for the
// next start to show. Used by the installation of database updates.
#pragma once

#include <wx/string.h>

namespace tw::init_files {

// Where the record of the database at `installed` lives.
wxString NoticeRecord(const wxString& installed);
// Writes the record of a box still to show by way of a copy beside it,
// written to the disk and renamed in one step, so that the record is whole
// or absent. 0, or the system's error number.
int WriteNoticeRecord(const wxString& installed, const wxString& text);
// Removes the record of a box and what a write of it cut short left.
void RemoveNoticeRecord(const wxString& installed);
// Shows the box a record holds, or `text` when there is no record that can
// be read, and then removes the record: a stop while the box shows leaves
// it to be shown once more at the next start.
void TellNoticeRecord(const wxString& installed, wxString text);

} // namespace tw::init_files
