// A file made afresh at a side name: the copy a database or the settings
// are written to before they take their name, the record beside a
// database, the second name a database is kept under. One way for all of
// them: what is at the name is looked at first (lstat: a link is not
// followed, nothing is opened); a file of the program's own (left by a
// step cut short) is removed; anything else is left as it is and named,
// with one set of words, so that the user is told what stands in the way
// and where.
#pragma once

#include <sys/types.h>

#include <wx/string.h>

namespace tw {

// What stands at a side name and keeps a file from being made there.
struct InTheWay {
    wxString at;      // the name; empty when nothing there stands in the way
    mode_t mode = 0;  // what lstat gave of something not a file; 0 for a file that may not be removed
    wxString words;   // "a pipe is in the way at <at>" ...

    explicit operator bool() const { return !at.empty(); }
};

// The words that name something other than a file (`mode` as lstat gives
// it) at `path`: "a pipe is in the way at <path>".
wxString InTheWayWords(const wxString& path, mode_t mode);
// The words that name a file at `path` that this program may not remove
// (another user's in a folder that keeps its files to their owners, or one
// the system holds fast: immutable or append-only).
wxString NotRemovableWords(const wxString& path);
// What stands at `path` named, when the system refused (`error`) to remove
// the file there or to put another over it: EPERM and EBUSY say the file
// itself is held; anything else (a folder that may not be written, a full
// disk) is no fault of the file, and names nothing.
InTheWay NotRemovableAt(const wxString& path, int error);
// What stands at `path` named, when it is something other than a file;
// nothing when it is a file or nothing is there.
InTheWay NotAFileAt(const wxString& path);

// Frees `path` for a file made afresh: a file there is removed; anything
// else is left. 0 when the name is free now, else the system's error number
// (EEXIST: something other than a file is there; EPERM or EBUSY: a file
// that may not be removed); `inTheWay` then names what stands there.
int MakeRoomAt(const wxString& path, InTheWay* inTheWay = nullptr);

// Makes a file afresh at `path` (MakeRoomAt first), with the bits `mode`
// less the umask: created by this open and by no other, never through a
// link, never waiting on a pipe. The descriptor, or -1 with errno;
// `inTheWay` then names what stands at the name (also what took it between
// the look and the open).
int CreateAfresh(const wxString& path, mode_t mode, InTheWay* inTheWay = nullptr);

} // namespace tw
