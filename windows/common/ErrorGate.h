// How the windows meet a failure they cannot mend, above all a database that
// refuses a statement (held by another program, full disk, damaged file):
// the command is abandoned, the user is shown one "Error" box, one line goes
// to the log, and the program runs on. The box tells a database failure in
// the words of core/DatabaseFailure.h (DatabaseFailureText): the database
// by its name and file, and what the failure means for the user (held by
// another program, a full disk, a damaged file...), never the database's
// own text; a failure the program raised itself in its own sentence. The
// log line keeps the database's own message.
//
// Every event handler that touches a store runs its work through Guarded().
// What still escapes a handler reaches the application's last net
// (ReportEscapedException), which reports it the same way once the handler
// is over.
#pragma once

#include <functional>

#include <wx/string.h>

#include "core/DatabaseFailure.h"
#include "core/Registry.h"

class wxLog;
class wxWindow;

namespace tw {

// The window a message box belongs to: the active top-level window (a modal
// dialog while one is up), else the top-level window of `near`, else the
// application's main window. On GTK a box without the right parent can open
// behind the window the user works in.
wxWindow* BoxParent(wxWindow* near);

// Logs `message` at error level and shows it in one "Error" box.
void ShowError(const wxString& message, wxWindow* near);
// The same for a failure of database `db`, between the words `before` and
// `after`: the box tells it in words (DatabaseFailureText), the log keeps
// the database's message.
void ShowError(const wxSQLite3Exception& e, Database db, wxWindow* near, const wxString& before = wxString(),
               const wxString& after = wxString());
// The same for a failure of the batch store.
void ShowError(const wxSQLite3Exception& e, wxWindow* near, const wxString& before = wxString(),
               const wxString& after = wxString());

// Tells in one "Error" box a store of the settings with a database whose
// database part was stored and whose settings could not take their place:
// `done` says what was stored and names the settings ("..., but the
// preferences"); `waiting` ends the sentence when the settings wait beside
// the file to take their place later, `kept` when they keep what they had.
// The system's text goes to the log.
void TellSettingsNotPutInPlace(const PairedStore& stored, const wxString& done, const wxString& waiting,
                               const wxString& kept, wxWindow* near);

// The same once the current event is over: for failures met inside a
// toolkit callback that must not open a modal box (a drop, a drag loop).
void ShowErrorLater(const wxString& message);

// Makes `folder` and every folder above it that is missing, as the transfer
// makes a download folder. When it cannot: the system's words go to the log
// only, `why` says what stands in the way in the user's words (a file or a
// link to nowhere at a name on the way, a read-only disk; empty when there
// is nothing to say), for the caller's one box, and the result is false.
bool MakeFolderOrSayWhy(const wxString& folder, wxString& why);

// How Guarded reports what it caught.
enum class ErrorTiming { Now, AfterEvent };

// Runs `work`, whose statements go to the batch store (a failure that names
// another database is told by that name). A database error (or any other
// exception) it throws is reported (ShowError, or ShowErrorLater with
// ErrorTiming::AfterEvent) and false is returned; true when `work` ran to
// its end.
bool Guarded(wxWindow* near, const std::function<void()>& work, ErrorTiming timing = ErrorTiming::Now);

// While one lives, what is logged at error or warning level goes to the log
// only and gets no box of its own from the program's log target: the caller
// shows the failure in its own box (the gate's own line, a store that logs
// the failure it then returns). Main thread.
class LogWithoutBox
{
public:
    LogWithoutBox();
    ~LogWithoutBox();
    LogWithoutBox(const LogWithoutBox&) = delete;
    LogWithoutBox& operator=(const LogWithoutBox&) = delete;
};

// The program's log target (the application hands it to the toolkit): the
// toolkit's own, which shows what was logged at error or warning level in a
// box once the loop is idle, except for the lines logged under a
// LogWithoutBox, which go to the standard error stream. Once the program is
// closing (tw::DismissMessageBoxes) its one-line box is ended like every
// message box, and what it still holds goes to the standard error stream.
wxLog* NewLogTarget();

// The message of the exception being handled (call inside a catch block):
// the database's message for a database error, what() for a standard
// exception, a fixed text otherwise.
wxString CurrentExceptionMessage();

// The application's net for an exception that left an event handler: logs
// it and shows it once the handler is over (a database failure by the
// name of the database it carries, else as one of the program's databases:
// which one is not known here); the loop runs on.
void ReportEscapedException();

} // namespace tw
