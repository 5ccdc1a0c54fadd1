#include "windows/common/ErrorGate.h"

#include <cstring>
#include <exception>
#include <string>

#include <wx/app.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>
#include <wx/toplevel.h>
#include <wx/window.h>
#include <wx/wxsqlite3.h>

#include "engine/transfer/XferSocket.h"
#include "platform/UiHooks.h"

namespace tw {

namespace {

// How many LogWithoutBox live on the main thread.
int g_withoutBox = 0;

class ProgramLog : public wxLogGui
{
protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override
    {
        const bool failure = level == wxLOG_Error || level == wxLOG_Warning;
        if (failure && g_withoutBox > 0 && wxThread::IsMain())
            wxLog::DoLogRecord(level, msg, info);   // formatted, to DoLogText
        else
            wxLogGui::DoLogRecord(level, msg, info);
    }
    void DoLogText(const wxString& line) override { wxMessageOutputStderr().Output(line); }

public:
    void Flush() override
    {
        if (!tw::MessageBoxesDismissed() || !m_bHasMessages) {
            wxLogGui::Flush();
            return;
        }
        // The program is closing and shows no box any more: what is pending
        // goes to the standard error stream.
        wxLog::Flush();
        for (const wxString& message : m_aMessages)
            DoLogText(message + wxS("\n"));
        Clear();
    }

private:
    // The box of one message, as the toolkit shows it, but ended when the
    // program closes (a termination signal) like every other box.
    void DoShowSingleLogMessage(const wxString& message, const wxString& title, int style) override
    {
        wxMessageDialog dialog(nullptr, message, title, wxOK | style);
        tw::ShowClosable(dialog);
    }
};

} // namespace

LogWithoutBox::LogWithoutBox()
{
    if (wxThread::IsMain())
        ++g_withoutBox;
}

LogWithoutBox::~LogWithoutBox()
{
    if (wxThread::IsMain())
        --g_withoutBox;
}

wxLog* NewLogTarget()
{
    return new ProgramLog;
}

wxWindow* BoxParent(wxWindow* near)
{
    if (wxWindow* active = wxGetActiveWindow())
        if (wxWindow* top = wxGetTopLevelParent(active))
            return top;
    if (near)
        if (wxWindow* top = wxGetTopLevelParent(near))
            return top;
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

namespace {

// A failure as the user is told it and as the log keeps it.
struct Failure {
    wxString shown;
    wxString logged;
};

// The failure being handled (call inside a catch block): a failure of
// database `db` is told in words, its technical text logged.
Failure CurrentFailure(Database db)
{
    try {
        throw;
    } catch (const wxSQLite3Exception& e) {
        return {DatabaseFailureText(e, db), e.GetMessage()};
    } catch (...) {
        const wxString message = CurrentExceptionMessage();
        return {message, message};
    }
}

// The log line, kept out of the log's own box, then the one box.
void Report(const Failure& failure, wxWindow* near, ErrorTiming timing)
{
    if (timing == ErrorTiming::AfterEvent && !wxTheApp) {
        wxLogError("%s", failure.logged);
        return;
    }
    {
        const LogWithoutBox boxFollows;
        wxLogError("%s", failure.logged);
    }
    const wxString shown = failure.shown;
    if (timing == ErrorTiming::Now)
        tw::MessageBox(shown, wxS("Error"), wxOK | wxICON_ERROR, BoxParent(near));
    else
        wxTheApp->CallAfter([shown] { tw::MessageBox(shown, wxS("Error"), wxOK | wxICON_ERROR, BoxParent(nullptr)); });
}

} // namespace

void ShowError(const wxString& message, wxWindow* near)
{
    Report({message, message}, near, ErrorTiming::Now);
}

void ShowError(const wxSQLite3Exception& e, Database db, wxWindow* near, const wxString& before, const wxString& after)
{
    Report({before + DatabaseFailureText(e, db) + after, before + e.GetMessage() + after}, near, ErrorTiming::Now);
}

void ShowError(const wxSQLite3Exception& e, wxWindow* near, const wxString& before, const wxString& after)
{
    ShowError(e, Database::BatchStore, near, before, after);
}

void TellSettingsNotPutInPlace(const PairedStore& stored, const wxString& done, const wxString& waiting,
                               const wxString& kept, wxWindow* near)
{
    const wxString path = CRegistry::UserFileName();
    {
        const LogWithoutBox boxFollows;
        wxLogError("%s", SettingsWriteFailureLogLine({path, stored.error, wxString()}));
    }
    MessageBox(done + wxS(" could not be saved to ") + path + wxS(": ") + SettingsWriteReason(stored.error) +
                   (stored.completedLater ? waiting : kept),
               wxS("Error"), wxOK | wxICON_ERROR, BoxParent(near));
}

void ShowErrorLater(const wxString& message)
{
    Report({message, message}, nullptr, ErrorTiming::AfterEvent);
}

bool MakeFolderOrSayWhy(const wxString& folder, wxString& why)
{
    why.clear();
    std::string failedAt;
    const int err = CXferSocketThread::MakeFolderTree(std::string(folder.fn_str()), failedAt);
    if (err == 0)
        return true;
    {
        const LogWithoutBox toldInTheBox;
        wxLogError("Making the folder %s failed at %s: %s", folder, wxString(failedAt.c_str(), wxConvFile),
                   wxString::FromUTF8(std::strerror(err)));
    }
    why = CXferSocketThread::FolderFailureWords(err, failedAt);
    return false;
}

wxString CurrentExceptionMessage()
{
    try {
        throw;
    } catch (const wxSQLite3Exception& e) {
        return e.GetMessage();
    } catch (const std::exception& e) {
        return wxString::FromUTF8(e.what());
    } catch (...) {
        return wxS("An unexpected error ended the command.");
    }
}

bool Guarded(wxWindow* near, const std::function<void()>& work, ErrorTiming timing)
{
    try {
        work();
        return true;
    } catch (...) {
        Report(CurrentFailure(Database::BatchStore), near, timing);
        return false;
    }
}

void ReportEscapedException()
{
    Report(CurrentFailure(Database::Unknown), nullptr, ErrorTiming::AfterEvent);
}

} // namespace tw
