/*
 * Runs the dialog that updates the product and marine-zones databases, either by asking the server
 * on a worker thread or by taking files from disc. A check builds a CIPUpdates job from the basis
 * and runs Entry on the thread. The queued exit event brings the result back to OnThreadExit,
 * which compares versions and shows sizes and notes. Cancel marks the dialog and signals the job,
 * then closes the connection after a short wait; the exit event ends the dialog. An import keeps
 * the chosen files with known names and, on OK, stages, checks and renames them into the updates
 * folder, all or none.
 */
#include "windows/transfer/updatestatus.h"

#include <algorithm>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/file.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include "core/Init.h"
#include "core/Registry.h"
#include "platform/Locations.h"
#include "platform/UiHooks.h"
#include "windows/common/ErrorGate.h"
#include "engine/transfer/IPUpdates.h"
#include "engine/transfer/bzip.h"

wxIMPLEMENT_CLASS(UpdateStatus, wxDialog);

wxBEGIN_EVENT_TABLE(UpdateStatus, wxDialog)
    EVT_BUTTON(UpdateStatus::ID_OK_BUTTON, UpdateStatus::OnOKButtonClick)
    EVT_BUTTON(UpdateStatus::ID_IMPORT_BUTTON, UpdateStatus::OnImportFromDiscButtonClick)
    EVT_BUTTON(UpdateStatus::ID_CHECK_BUTTON, UpdateStatus::OnCheckForUpdatesButtonClick)
    EVT_BUTTON(UpdateStatus::ID_CANCEL_BUTTON, UpdateStatus::OnCancelButtonClick)
    EVT_THREAD(CSimpleThreadHelper::kUpdatesExitEventId, UpdateStatus::OnThreadExit)
    EVT_TIMER(UpdateStatus::ID_CANCEL_TIMER, UpdateStatus::OnCancelTimer)
wxEND_EVENT_TABLE()

namespace {

// Server text (8-bit) for showing: UTF-8 when it is, else byte for byte.
wxString FromServer(const std::string& bytes)
{
    // FromUTF8 gives an empty string for bytes that are not valid UTF-8; the Latin-1 fallback maps
    // each byte to one character, so non-empty server text never shows as empty.
    wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    if (text.empty() && !bytes.empty())
        text = wxString(bytes.data(), wxConvISO8859_1, bytes.size());
    return text;
}

void RemoveQuietly(const wxString& path)
{
    wxLogNull quiet;
    // wxLogNull above keeps a failing removal from logging or showing a box; this helper only
    // tidies up after a failure that has already been reported.
    if (wxFileExists(path))
        wxRemoveFile(path);
}

// Kilobytes of a byte count as shown ("%u" of the integer quotient).
unsigned Kb(long long bytes)
{
    // Truncates rather than rounds: 1536 bytes show as 1 Kb and 1023 bytes as 0 Kb. Callers clamp
    // sizes to at least zero first, so the cast never sees a negative quotient.
    return static_cast<unsigned>(bytes / 1024);
}

} // namespace

UpdateStatus::UpdateStatus(bool brief, bool offer, const CTransferJobBasis& basis)
    : m_basis(basis), m_cancelTimer(this, ID_CANCEL_TIMER)
{
    Init();
    m_brief = brief;
    m_offer = offer;
}

UpdateStatus::~UpdateStatus()
{
    // The timer is stopped first so that OnCancelTimer cannot fire into a half-destroyed dialog;
    // the job is then signalled and, if still running, its connection aborted, so StopAndWait does
    // not block on the network.
    m_cancelTimer.Stop();
    // The job uses this object's members: end it first. A read blocked on
    // the network is ended by closing the connection.
    SignalIfActive();
    if (m_updates && GetRunState() != 0)
        m_updates->Abort();
    StopAndWait();
}

void UpdateStatus::Init()
{
    m_statusLabel = nullptr;
    m_report = nullptr;
    m_okButton = nullptr;
    m_importButton = nullptr;
    m_checkButton = nullptr;
    m_cancelButton = nullptr;
    m_updates.reset();
    m_cancelled = false;
    m_newProductDBSize = 0;
    m_newMarineZonesSize = 0;
    m_imported = false;
    m_checkSucceeded = false;
    // The import chooser first opens in the documents folder; after each import it opens where the
    // last files came from.
    m_lastFolder = tw::DocumentsDir();
    m_chosenFiles.clear();
}

bool UpdateStatus::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                          const wxSize& size, long style)
{
    // Set before the window is created so that command events from the dialog's buttons stop here
    // instead of reaching the parent.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style);
    CreateControls();
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre();
    SetEventSink(this);
    return true;
}

void UpdateStatus::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    auto* box = new wxStaticBox(this, ID_AVAILABLE_BOX, _("Available Updates"));
    auto* boxSizer = new wxStaticBoxSizer(box, wxVERTICAL);
    top->Add(boxSizer, 0, wxEXPAND | wxALL, 5);
    m_statusLabel = new wxStaticText(boxSizer->GetStaticBox(), wxID_STATIC, wxString(), wxDefaultPosition,
                                     wxSize(480, -1), 0);
    boxSizer->Add(m_statusLabel, 0, wxEXPAND | wxALL, 5);

    m_report = new wxTextCtrl(this, ID_REPORT, wxString(), wxDefaultPosition, wxSize(500, 300),
                              wxTE_MULTILINE | wxTE_READONLY);
    top->Add(m_report, 1, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    m_okButton = new wxButton(this, ID_OK_BUTTON, _("OK"));
    row->Add(m_okButton, 0, wxALL, 5);
    m_importButton = new wxButton(this, ID_IMPORT_BUTTON, _("Import from Disc"));
    row->Add(m_importButton, 0, wxALL, 5);
    m_checkButton = new wxButton(this, ID_CHECK_BUTTON, _("Check for Updates"));
    row->Add(m_checkButton, 0, wxALL, 5);
    m_cancelButton = new wxButton(this, ID_CANCEL_BUTTON, _("Cancel"));
    row->Add(m_cancelButton, 0, wxALL, 5);

    // OK stays disabled until a check succeeds or files are chosen, since until then there is
    // nothing to confirm.
    m_okButton->Disable();
    m_report->SetValue(
        "*** Press the 'Import' button to load Product Database updates from disk, or press the 'Check Updates' "
        "button to check for updates on the server. ***\r\n");
}

void UpdateStatus::Finish(int code)
{
    // Works for both modal and modeless use: a modeless dialog is only hidden, and its return code
    // is kept for the caller to read.
    if (IsModal()) {
        EndModal(code);
    } else {
        SetReturnCode(code);
        Hide();
    }
}

// ------------------------------------------------------------ status texts

void UpdateStatus::OutputStatusMessage(const wxString& text)
{
    if (m_report)
        m_report->SetValue(text);
}

void UpdateStatus::OnThreadStatusUpdate(wxThreadEvent& event)
{
    CSimpleThreadHelper::OnThreadStatusUpdate(event);
}

// ------------------------------------------------------------ the check

void UpdateStatus::OnCheckForUpdatesButtonClick(wxCommandEvent&)
{
    // Results of an earlier check or import are dropped, so OK and the caller see only what this
    // check finds.
    m_newProductDBSize = 0;
    m_newMarineZonesSize = 0;
    m_imported = false;
    m_checkSucceeded = false;
    m_statusLabel->SetLabel(wxString());
    m_chosenFiles.clear();
    if (m_offer)
        m_importButton->Disable();

    // The job is built from the basis now, with the settings as they are at this click.
    m_updates = std::make_unique<CIPUpdates>(static_cast<IThreadResource*>(this), m_basis.MakeJob());
    // On success the check button stays disabled for the life of the dialog, because m_updates is
    // kept after the check ends.
    if (RunThread("Updates")) {
        m_checkButton->Disable();
    } else {
        // Without a thread the job is dropped, so a failed start leaves the dialog as if no check
        // had been asked for.
        m_updates.reset();
        wxLogError("%s", LastError());
    }
}

void* UpdateStatus::Entry()
{
    JobStarted();
    bool result = false;
    // Both installed databases must exist before the server is asked; when either is missing the
    // result stays false and the exit event still goes out.
    if (!wxFileExists(CInit::GetProductDBPath())) {
        TrMessageBox("Installation problem (zir.db). Please re-install Tidewright and try again.", "Notice", wxOK);
    } else if (!wxFileExists(CInit::GetMarineZonesDBPath())) {
        TrMessageBox("Installation problem (marinezones.db). Please re-install Tidewright and try again.", "Notice",
                     wxOK);
    } else {
        StatusMessage("Contacting server to check updates.  Please wait ...");
        // A check the user stopped ends without an error box: closing its
        // connection is what made it fail.
        try {
            result = m_updates->QueryUpdate(m_brief);
        } catch (const CBlockingSocketException& e) {
            // TestDestroy is true once the dialog asked the job to stop; the failure then comes
            // from the closed connection and gets no error box.
            if (!TestDestroy())
                TrErrorBox(e.GetErrorText());
        } catch (const std::string& text) {
            if (!TestDestroy())
                TrErrorBox(FromServer(text));
        } catch (...) {
            if (!TestDestroy())
                TrErrorBox("Unknown exception occurred during Update request.");
        }
    }
    // The job is marked ended before the event is queued, so OnThreadExit can always reap the
    // thread. The event's int carries the outcome: 1 for a successful query, else 0.
    JobEnded();
    auto* done = new wxThreadEvent(wxEVT_THREAD, kUpdatesExitEventId);
    done->SetInt(result ? 1 : 0);
    wxQueueEvent(this, done);
    return nullptr;
}

void UpdateStatus::OnThreadExit(wxThreadEvent& event)
{
    // The job has ended: reap its thread.
    StopAndWait();
    const bool ok = event.GetInt() != 0;
    if (!ok) {
        m_report->SetValue("Check update was interrupted or failed.");
    } else if (m_updates) {
        m_newProductDBSize = 0;
        m_newMarineZonesSize = 0;
        m_imported = false;
        m_checkSucceeded = true;

        wxString summary;
        // A size the server cannot mean is taken as nothing to fetch.
        const wxInt32 productSize = std::max(0, m_updates->GetProductDBSize());
        const wxInt32 zonesSize = std::max(0, m_updates->GetMarineZonesSize());
        // Only a strictly newer server version counts; an equal or older one adds nothing to the
        // summary or the sizes.
        if (m_basis.productDbVersion < m_updates->GetProductDBVersion()) {
            summary << wxString::Format("File List: %u Kb", Kb(productSize));
            m_newProductDBSize = productSize;
        }
        if (m_basis.marineZonesDbVersion < m_updates->GetMarineZonesVersion()) {
            if (!summary.empty())
                summary << "        ";
            summary << wxString::Format("Zones List: %u Kb", Kb(zonesSize));
            m_newMarineZonesSize = zonesSize;
        }
        // Summed in long long so two large 32-bit sizes cannot overflow. For example 3,000,000 +
        // 500,000 = 3,500,000 bytes, shown as 3417 Kb.
        const long long total = static_cast<long long>(m_newProductDBSize) + m_newMarineZonesSize;
        if (total == 0)
            summary = "No updates required at this time";
        m_statusLabel->SetLabel(summary);

        wxString report;
        if (total > 0 && m_offer) {
            report << "*** Press the OK button to continue with Product Database Update ***\r\n";
            CRegistry settings;
            if (settings.IsAutoDialer())
                report << "NOTE: Your connection to the server is configured as a low-speed device, such as a "
                          "satellite phone, "
                       << wxString::Format("which may make this data transfer of %u Kb very slow and expensive.",
                                           Kb(total))
                       << "\r\n\r\n";
        }
        // Server notes are shown only in the full mode; when an offer text is already there, a
        // line of 47 dashes separates the two.
        if (!m_brief) {
            if (!report.empty())
                report << "\r\n" << wxString('-', 47) << "\r\n";
            report << FromServer(m_updates->GetNotes()) << "\r\n";
        }
        m_report->SetValue(report);
        Layout();
    }

    // A cancelled check still fills in its results above, but the dialog then closes with
    // wxID_CANCEL and the buttons are left as they are.
    if (m_cancelled) {
        m_cancelled = false;
        Finish(wxID_CANCEL);
        return;
    }
    if (ok) {
        m_okButton->Enable();
        // When the dialog makes no offer, OK becomes the only way to close it after a successful
        // check.
        if (!m_offer)
            m_cancelButton->Disable();
    }
}

void UpdateStatus::OnCancelButtonClick(wxCommandEvent&)
{
    // While the job runs, Cancel only asks it to stop; OnThreadExit sees m_cancelled and closes
    // the dialog. A second click does not restart a timer that is already running, and the wait is
    // at least 1 ms.
    if (GetThread() && GetRunState() != 0) {
        m_cancelled = true;
        // The check gets a moment to stop by itself; the window goes on
        // meanwhile, and the job's end event closes the dialog.
        if (SignalIfActive() && !m_cancelTimer.IsRunning())
            m_cancelTimer.StartOnce(std::max(1, cancelWaitMs));
        return;
    }
    Finish(wxID_CANCEL);
}

void UpdateStatus::OnCancelTimer(wxTimerEvent&)
{
    // Still waiting on the network: close the connection, so that the
    // blocked read returns and the job ends.
    if (GetRunState() != 0 && m_updates)
        m_updates->Abort();
}

// ------------------------------------------------------------ from disk

void UpdateStatus::OnImportFromDiscButtonClick(wxCommandEvent&)
{
    // Cancel may have been disabled by a check in the no-offer mode; an import brings it back.
    m_cancelButton->Enable();
    tw::FileChooserRequest request;
    request.message = "Choose one or more Product Database files";
    request.defaultDir = m_lastFolder;
    request.wildcard = "DB files (*.db;*.db.bz2)|*.db;*.db.bz2";
    request.style = wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE;
    request.parent = this;
    // Several chosen files come one per line.
    const wxArrayString chosen = wxStringTokenize(tw::ChooseFile(request), "\r\n", wxTOKEN_STRTOK);

    if (!chosen.empty()) {
        m_checkButton->Disable();
        m_newProductDBSize = 0;
        m_newMarineZonesSize = 0;
        m_imported = false;
        m_checkSucceeded = false;
        m_chosenFiles.clear();
        m_statusLabel->SetLabel(wxString());
        // The chooser opens in the first chosen file's folder next time.
        m_lastFolder = wxFileName(chosen[0]).GetPath();

        const wxString names[] = {CInit::GetProductDBFileName(), CInit::GetProductBZ2FileName(),
                                  CInit::GetMarineZonesDBFileName(), CInit::GetMarineZonesBZ2FileName()};
        wxString summary = "Selected Product Database files: ";
        bool first = true;
        // Only files whose names match one of the four database names, ignoring case, are kept;
        // any others are left out of the list and the summary without a word.
        for (const wxString& path : chosen) {
            const wxString name = wxFileName(path).GetFullName();
            bool known = false;
            for (const wxString& n : names)
                known = known || name.CmpNoCase(n) == 0;
            if (!known)
                continue;
            if (!first)
                summary << ", ";
            summary << name;
            first = false;
            m_chosenFiles.Add(path);
        }
        m_statusLabel->SetLabel(summary);
        m_report->SetValue("*** Press the OK button to install the new Product Database updates. ***\r\n");
        m_okButton->Enable();
        m_importButton->Disable();
    }

    // This also covers a dismissed chooser: unless a successful check had already enabled OK, the
    // report is cleared and the label says nothing was chosen.
    if (!m_okButton->IsEnabled()) {
        m_report->SetValue(wxString());
        m_statusLabel->SetLabel("No files selected.");
    }
}

bool UpdateStatus::PlaceChosenFiles(wxString* problem)
{
    // Works in two phases: each file is decompressed or copied to a ".import" name beside its
    // destination and checked there, and only when every file passes are all of them renamed into
    // place.
    const wxString dir = CInit::GetProductDBUpdatesDir();
    struct Placement {
        wxString source;
        wxString destination;   // the pending update's own name
        wxString temporary;     // beside it, never installed
    };
    std::vector<Placement> placements;
    // What failed, for the user (`problem`) and for the log.
    wxString told;
    wxString logged;
    for (const wxString& source : m_chosenFiles) {
        wxFileName file(source);
        const wxString shown = file.GetFullName();
        const bool compressed = file.GetExt().CmpNoCase("bz2") == 0;
        // For a compressed file the last extension is dropped, so a chosen "name.bz2" is placed as
        // "name".
        const wxString plain = compressed ? file.GetName() : file.GetFullName();
        // A file is placed under the database's own name, whatever the case
        // of the chosen name, so that the next start finds it.
        wxString name = plain;
        if (plain.CmpNoCase(CInit::GetProductDBFileName()) == 0)
            name = CInit::GetProductDBFileName();
        else if (plain.CmpNoCase(CInit::GetMarineZonesDBFileName()) == 0)
            name = CInit::GetMarineZonesDBFileName();
        // A file that is not the catalogue is checked as a marine-zones database.
        const bool catalogue = name == CInit::GetProductDBFileName();
        const wxString destination = dir + "/" + name;
        // Two chosen files for the same database share this temporary, so the later one overwrites
        // the earlier one's staged copy.
        const wxString temporary = destination + ".import";
        const wxString unusable = wxString::Format("'%s' is not a usable %s database: ", shown,
                                                   catalogue ? "catalogue" : "marine zones");
        const wxString notWritten = wxString::Format(
            "'%s' could not be written to the updates folder %s: check that the disc has room and that the "
            "folder can be written to.",
            shown, dir);

        if (compressed) {
            CBZip bzip;
            if (!bzip.Decompress(source.fn_str(), temporary.fn_str())) {
                logged = wxString::FromUTF8(bzip.LastError().c_str());
                if (bzip.SourceCorrupt())
                    told = unusable + "its compressed data is damaged or incomplete.";
                else if (bzip.WriteFailed())
                    told = notWritten;
                else
                    told = wxString::Format("'%s' could not be read.", shown);
            }
        } else {
            // The toolkit logs the system's own text; it goes to the log
            // only, the box below says what to do.
            tw::LogWithoutBox toLogOnly;
            if (!wxCopyFile(source, temporary, true))
                told = wxFile::Access(source, wxFile::read) ? notWritten
                                                            : wxString::Format("'%s' could not be read.", shown);
        }
        wxString why;
        // An empty staged file is rejected before the database check, and only when staging itself
        // did not fail.
        if (told.empty() && wxFileName::GetSize(temporary) == 0)
            told = unusable + "the file is empty.";
        if (told.empty() && !(catalogue ? CInit::IsUsableCatalogue(temporary, &why, &logged)
                                        : CInit::IsUsableDatabase(temporary, &why, &logged)))
            told = unusable + why + ".";
        if (!told.empty()) {
            RemoveQuietly(temporary);
            tw::LogWithoutBox toLogOnly;
            wxLogError("%s%s", told, logged.empty() ? wxString() : " (" + logged + ")");
            wxLogError("Failed to copy file '%s' to the destination '%s'. Aborting database imports.", shown,
                       destination);
            // The first failing file ends the loop: later files are not staged, and the rollback
            // below removes what was.
            break;
        }
        // A later file for the same database replaces an earlier one.
        bool replaced = false;
        // Keeps one placement per destination; the later source is recorded to match the temporary
        // it has just overwritten.
        for (Placement& p : placements) {
            if (p.destination == destination) {
                p.source = source;
                replaced = true;
            }
        }
        if (!replaced)
            placements.push_back({source, destination, temporary});
    }

    // Every file is good: give them their names. Anything else: none stays.
    std::vector<wxString> named;
    if (told.empty()) {
        for (const Placement& p : placements) {
            tw::LogWithoutBox toLogOnly;
            // Renaming with overwrite replaces any update already pending under that name.
            if (!wxRenameFile(p.temporary, p.destination, true)) {
                told = wxString::Format("'%s' could not be put in place in the updates folder %s: check that the "
                                        "folder can be written to.",
                                        wxFileName(p.source).GetFullName(), dir);
                wxLogError("Failed to copy file '%s' to the destination '%s'. Aborting database imports.",
                           wxFileName(p.source).GetFullName(), p.destination);
                break;
            }
            named.push_back(p.destination);
        }
    }
    // On any failure every temporary and every destination renamed in this call is removed, so no
    // partial set is left for the next start to pick up.
    if (!told.empty()) {
        for (const Placement& p : placements)
            RemoveQuietly(p.temporary);
        for (const wxString& path : named)
            RemoveQuietly(path);
    }
    if (problem)
        *problem = told;
    return told.empty();
}

void UpdateStatus::OnOKButtonClick(wxCommandEvent&)
{
    if (!m_chosenFiles.empty()) {
        m_report->SetValue("Copying new Product Database updates ...\r\n");
        m_report->Update();
        // The report is repainted and UI events are run once, so the text shows before the placing
        // blocks the main thread.
        wxTheApp->SafeYieldFor(this, wxEVT_CATEGORY_UI);
        wxString problem;
        bool placed = false;
        // What the placing cannot foresee is reported by the gate.
        const bool ran = tw::Guarded(this, [&] { placed = PlaceChosenFiles(&problem); });
        if (!placed) {
            // Nothing was imported: the dialog stays, as it was before the
            // files were chosen, so that others can be chosen (a check runs
            // once per dialog).
            m_chosenFiles.clear();
            m_statusLabel->SetLabel("No files imported.");
            m_report->SetValue((ran ? problem : wxString("Nothing was imported.")) + "\r\n");
            m_okButton->Disable();
            m_importButton->Enable();
            // A check runs only once per dialog: the check button comes back only if none has been
            // made, since m_updates is kept after it.
            m_checkButton->Enable(!m_updates);
            if (ran)
                tw::MessageBox(problem + "\r\n\r\nNothing was imported. Choose another file with Import from Disc.",
                               "Notice", wxOK | wxICON_ERROR, this);
            return;
        }
        // Files placed: the caller can read m_imported. Without chosen files, OK just closes after
        // a check, so the caller can go on with the update.
        m_imported = true;
    }
    Finish(wxID_OK);
}
