/*
 * Runs one file transfer at a time on a CFileXferWorker thread and shows its progress in a frame.
 * The worker reports through a CXferObserverQueue that the frame and the worker share. Each thread
 * event makes OnThreadUpdate take the pending values and update the labels, gauges, log, message
 * button and questions. Closing moves m_close from Open through Waiting (the worker is given a
 * countdown), Ending (hidden, outcome pending) and Ended: FinishClose sends wxEVT_TRANSFER_DONE
 * and a later timer tick destroys the frame. Two file-scope sets, keyed by list pointer and
 * guarded by one mutex, record for callers which lists' positions a closing window found unchanged
 * and which windows were ended by force.
 */
#include "windows/transfer/filexfer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <new>
#include <set>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/valtext.h>

#include "windows/common/ErrorGate.h"
#include "core/Editions.h"
#include "core/Numbers.h"
#include "core/PositionText.h"
#include "core/Registry.h"
#include "windows/common/Shell.h"
#include "model/FileList.h"
#include "windows/map/MapPanel.h"
#include "windows/map/mapdialog.h"
#include "windows/common/PictureButton.h"
#include "platform/Locations.h"
#include "platform/UiHooks.h"
#include "engine/transfer/XferWorkers.h"
#include "windows/transfer/connsettings.h"

// Sent by FinishClose to this window's handlers. Its int is 1 for a successful transfer and 0
// otherwise; its extra long carries the last transfer rate.
wxDEFINE_EVENT(wxEVT_TRANSFER_DONE, wxCommandEvent);

namespace {

// These hold the close pause and the countdown tick in milliseconds; every window shares them, and
// SetCloseTimings changes them for all windows.
std::atomic<int> g_pauseMs {100};
std::atomic<int> g_countdownTickMs {300};

// Lists whose position a closing window found unchanged, and lists whose
// window the user ended by force.
std::mutex g_handBackLock;
// Entries compare list pointers, not list contents.
std::set<const CFileList*> g_withdrawn;
std::set<const CFileList*> g_forced;

// true marks the list's position as unchanged at close; false clears that mark.
void Withdraw(const CFileList* list, bool withdrawn)
{
    std::lock_guard<std::mutex> lock(g_handBackLock);
    if (withdrawn)
        g_withdrawn.insert(list);
    else
        g_withdrawn.erase(list);
}

// Minutes and seconds of a span; 90 seconds shows as "01:30".
wxString SpanText(const wxTimeSpan& span)
{
    return span.Format(wxS("%M:%S"));
}

} // namespace

wxIMPLEMENT_CLASS(FileXfer, wxFrame);

wxBEGIN_EVENT_TABLE(FileXfer, wxFrame)
    EVT_THREAD(ID_TRANSFER_THREAD_UPDATE, FileXfer::OnThreadUpdate)
    EVT_THREAD(ID_TRANSFER_WORKER_ENDED, FileXfer::OnWorkerEnded)
    EVT_TIMER(ID_TIMER_TRANSFER_AGENT, FileXfer::OnTimerTransferAgent)
    EVT_TIMER(ID_TIMER_BLINK_UPDATE, FileXfer::OnTimerBlinkUpdate)
    EVT_TIMER(ID_TIMER_STATUS_UPDATE, FileXfer::OnTimerStatusUpdate)
    EVT_IDLE(FileXfer::OnIdle)
    EVT_BUTTON(FileXfer::ID_UPDATE_BUTTON, FileXfer::OnUpdatebuttonClick)
    EVT_CLOSE(FileXfer::OnCloseWindow)
    EVT_BUTTON(FileXfer::ID_CLOSE_BUTTON, FileXfer::OnCloseButtonClick)
    EVT_MENU(FileXfer::ID_MENUITEM_DONE, FileXfer::OnMenuitemDoneClick)
    EVT_MENU(FileXfer::ID_MENUITEM_FORCE_DISCONNECT, FileXfer::OnForceDisconnectClick)
    EVT_MENU(wxID_EXIT, FileXfer::OnQuit)
    EVT_BUTTON(FileXfer::ID_GO_BUTTON, FileXfer::OnGoButtonClick)
    EVT_MENU(FileXfer::ID_MENUITEM_START, FileXfer::OnMenuitemStartClick)
    EVT_MENU(FileXfer::ID_MENUITEM_SETTINGS, FileXfer::OnMenuitemSettingsClick)
    EVT_BUTTON(FileXfer::ID_SETTINGS_BUTTON, FileXfer::OnSettingsButtonClick)
    EVT_BUTTON(FileXfer::ID_SATELLITE_DIALER_BUTTON, FileXfer::OnSatelliteDialerButtonClick)
    EVT_MENU(FileXfer::ID_MENUITEM_HELP, FileXfer::OnMenuitemHelpClick)
    EVT_BUTTON(FileXfer::ID_HELP_BUTTON, FileXfer::OnHelpButtonClick)
    EVT_BUTTON(FileXfer::ID_MAP_BUTTON, FileXfer::OnMapButtonClick)
    EVT_CHECKBOX(FileXfer::ID_DISABLE_COMPRESSION, FileXfer::OnDisableCompressionCheckboxClick)
    EVT_SIZE(FileXfer::OnSize)
    EVT_COMMAND(wxID_ANY, wxEVT_TRANSFER_DONE, FileXfer::OnTransferDone)
wxEND_EVENT_TABLE()

FileXfer::FileXfer()
    : m_agentTimer(this, ID_TIMER_TRANSFER_AGENT),
      m_blinkTimer(this, ID_TIMER_BLINK_UPDATE),
      m_statusTimer(this, ID_TIMER_STATUS_UPDATE)
{
    // All pointers are nulled and the shared queue is made here, before Create builds anything.
    Init();
}

FileXfer::~FileXfer()
{
    // The timers are stopped so none fires on a window being taken apart.
    m_agentTimer.Stop();
    m_blinkTimer.Stop();
    m_statusTimer.Stop();
    // After this, the worker's reports are no longer sent to this window.
    m_queue->DetachTarget();
    // A worker still attached (the window destroyed without its close
    // sequence) must not wait for an answer nor report to this window.
    m_queue->CancelQuestions();
    // true stops the worker by force rather than asking it to end.
    m_queue->StopWorker(true);
}

void FileXfer::Init()
{
    m_updatesHandled = 0;
    m_transferMenu = nullptr;
    m_helpMenu = nullptr;
    m_toolSizer = nullptr;
    m_goButton = nullptr;
    m_dialerButton = nullptr;
    m_settingsButton = nullptr;
    m_closeButton = nullptr;
    m_helpButton = nullptr;
    m_updateButton = nullptr;
    m_logo = nullptr;
    m_mapButton = nullptr;
    m_latCtrl = nullptr;
    m_nsChoice = nullptr;
    m_lonCtrl = nullptr;
    m_ewChoice = nullptr;
    m_widthCtrl = nullptr;
    m_priceLabel = nullptr;
    m_disableCompression = nullptr;
    m_approxTime = nullptr;
    m_approxSize = nullptr;
    m_fileGauge = nullptr;
    m_fileElapsedLabel = nullptr;
    m_fileTimeLabel = nullptr;
    m_totalGauge = nullptr;
    m_totalElapsedLabel = nullptr;
    m_totalTimeLabel = nullptr;
    m_totalSizeLabel = nullptr;
    m_log = nullptr;
    m_sizePercent = 100;
    m_list = nullptr;
    // The queue is shared with the worker, so it outlives this window while the worker holds it.
    m_queue = std::make_shared<CXferObserverQueue>(this);
    m_close = CloseState::Open;
    m_countdown = 0;
    m_forced = false;
    m_boxDepth = 0;
    m_blinkPhase = false;
}

FileXfer* FileXfer::CreateInstance(CFileList* list, const FileXferJob& job, wxWindow* parent, int id,
                                   const wxString& title, const wxPoint& pos, const wxSize& size, long style)
{
    // A null list gives no window.
    if (!list)
        return nullptr;
    auto* window = new FileXfer;
    window->m_list = list;
    // The list and the job must be set before Create, which reads both of them.
    window->m_job = job;
    window->Create(parent, id, title, pos, size, style);
    return window;
}

void FileXfer::SetCloseTimings(int pauseMs, int countdownTickMs)
{
    // Values are clamped to at least 1 ms, so 0 gives 1.
    g_pauseMs = std::max(1, pauseMs);
    g_countdownTickMs = std::max(1, countdownTickMs);
}

int FileXfer::LiveWorkers()
{
    return CFileXferWorker::LiveWorkers();
}

bool FileXfer::WaitForWorkers(int timeoutMs)
{
    return CFileXferWorker::WaitForWorkers(timeoutMs);
}

// True only when the list has a default position and no closing window marked that position
// unchanged.
bool FileXfer::HasHandBackPosition(const CFileList& list)
{
    if (!list.HasDefaultPosition())
        return false;
    std::lock_guard<std::mutex> lock(g_handBackLock);
    return g_withdrawn.count(&list) == 0;
}

// Withdraw takes the same lock itself, so it is called before the lock is taken here; the mutex is
// not recursive.
void FileXfer::ResetHandBack(const CFileList& list)
{
    Withdraw(&list, false);
    std::lock_guard<std::mutex> lock(g_handBackLock);
    g_forced.erase(&list);
}

bool FileXfer::WasForced(const CFileList& list)
{
    std::lock_guard<std::mutex> lock(g_handBackLock);
    return g_forced.count(&list) != 0;
}

bool FileXfer::HasWorker()
{
    return m_queue->HasWorker();
}

bool FileXfer::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                      const wxSize& size, long style)
{
    // Data transfers on the frame also reach validators on nested children.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS | wxWS_EX_VALIDATE_RECURSIVELY);
    wxFrame::Create(parent, id, title, pos, size, style);
    // The later size compensation in CreateControls measures GetCharHeight with this font.
    SetFont(wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxS("Tahoma")));
    SetBackgroundColour(wxColour(190, 190, 190));

    CreateControls();
    SetIcon(GetIconResource(wxS("Icons/rivol.ico")));
    Centre(wxBOTH);

    m_dialerButton->Enable();
    // Every scheduled file counts until the worker's folder check leaves
    // some out (ShowAskedFigures).
    if (m_list)
        m_leftOut = m_list->GetLeftOut();
    ShowPrice();
    m_fileGauge->SetValue(0);
    m_totalGauge->SetValue(0);
    // Database mode forces the raw-size estimate, because the checkbox is checked and cannot be
    // changed.
    if (m_list && m_list->xferMode == XFER_MODE_DATABASE) {
        m_disableCompression->SetValue(true);
        m_disableCompression->Disable();
    }

    // The rate comes from the job; a rate of zero or less shows "--:--".
    CalculateDownloadSizeAndTime(m_job.rate);
    InitLatLon();

    // The hidden message button keeps its place in the row.
    for (wxSizerItem* item : m_toolSizer->GetChildren())
        item->SetFlag(item->GetFlag() | wxRESERVE_SPACE_EVEN_IF_HIDDEN);
    m_toolSizer->Layout();
    // Copies m_latText and m_lonText, which InitLatLon set, into their fields.
    TransferDataToWindow();
    return true;
}

void FileXfer::CreateControls()
{
    auto* menuBar = new wxMenuBar;
    m_transferMenu = new wxMenu;
    m_transferMenu->Append(ID_MENUITEM_START, _("Start"));
    m_transferMenu->Append(ID_MENUITEM_FORCE_DISCONNECT, _("Force Disconnect"));
    m_transferMenu->AppendSeparator();
    m_transferMenu->Append(ID_MENUITEM_DONE, _("Done"));
    menuBar->Append(m_transferMenu, _("Transfer"));
    auto* settingsMenu = new wxMenu;
    settingsMenu->Append(ID_MENUITEM_SETTINGS, _("Settings"));
    menuBar->Append(settingsMenu, _("Settings"));
    m_helpMenu = new wxMenu;
    m_helpMenu->Append(ID_MENUITEM_HELP, _("User Guide..."));
    menuBar->Append(m_helpMenu, _("Help"));
    SetMenuBar(menuBar);

    auto* main = new wxBoxSizer(wxVERTICAL);
    SetSizer(main);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    main->Add(top, 0, wxGROW | wxTOP, 4);
    auto* left = new wxBoxSizer(wxVERTICAL);
    top->Add(left, 0, wxALIGN_TOP, 0);

    // Tool buttons.
    m_toolSizer = new wxBoxSizer(wxHORIZONTAL);
    left->Add(m_toolSizer, 0, wxRIGHT | wxTOP | wxBOTTOM, 5);
    m_toolSizer->Add(5, 5, 0);
    // hoverDisabled: the hover image also stands for the button's disabled state.
    struct Tool {
        wxPictureButton** button;
        int id;
        const char* image;
        const char* hover;
        bool hoverDisabled;
        const char* tip;
    };
    const Tool tools[] = {
        {&m_goButton, ID_GO_BUTTON, "res/tool_Go.png", "res/tool_Go_over.png", true, "Start weather transfer"},
        {&m_dialerButton, ID_SATELLITE_DIALER_BUTTON, "res/tool_SatelliteDialer.png",
         "res/tool_SatelliteDialer_over.png", true, "Open Dezavuviv Odirir"},
        {&m_settingsButton, ID_SETTINGS_BUTTON, "res/tool_Gateway-FT.png", "res/tool_Gateway-FT_over.png", false,
         "Settings"},
        {&m_closeButton, ID_CLOSE_BUTTON, "res/tool_Close.png", "res/tool_Close_over.png", true,
         "Close transfer window"},
        {&m_helpButton, ID_HELP_BUTTON, "res/tool_help-FT.png", "res/tool_help-FT_over.png", false, "User Guide"},
    };
    // Each tool adds a 5-pixel gap after its button and stores the button through t.button.
    for (const Tool& t : tools) {
        auto* button = new wxPictureButton(this, t.id, GetBitmapResource(t.image), wxDefaultPosition,
                                           wxSize(36, 36), wxBORDER_NONE);
        const wxBitmap hover = GetBitmapResource(t.hover);
        button->SetBitmapCurrent(hover);
        if (t.hoverDisabled)
            button->SetBitmapDisabled(hover);
        button->SetCursor(wxCursor(wxCURSOR_HAND));
        button->SetToolTip(wxGetTranslation(t.tip));
        m_toolSizer->Add(button, 0, wxALIGN_CENTER_VERTICAL, 0);
        m_toolSizer->Add(5, 5, 0);
        *t.button = button;
    }
    m_updateButton = new wxPictureButton(this, ID_UPDATE_BUTTON, GetBitmapResource(wxS("Icons/update.bmp")),
                                         wxDefaultPosition, wxSize(32, 32), wxBORDER_NONE);
    // Hidden until ShowMessageButton; the reserved-space flag that Create sets keeps its place in
    // the row.
    m_updateButton->Show(false);
    m_toolSizer->Add(m_updateButton, 0, wxALIGN_CENTER_VERTICAL, 0);
    m_toolSizer->Add(50, 5, 0);
    const char* logo = tw::IsInstalledEventVersion() ? "res/TidewrightLogoAlt.png"
                                                               : "res/TidewrightLogo.png";
    wxBitmap logoBitmap;
    // Loaded directly because the alternative logo is not among GetBitmapResource's names.
    logoBitmap.LoadFile(tw::ResourcesDir() + "/" + logo, wxBITMAP_TYPE_PNG);
    m_logo = new wxStaticBitmap(this, wxID_STATIC, logoBitmap, wxDefaultPosition, wxSize(156, 36), 0);
    m_toolSizer->Add(m_logo, 0, wxALIGN_CENTER_VERTICAL, 0);

    // Area of interest.
    auto* areaBox = new wxStaticBox(this, wxID_ANY, _("Interactive Weather Parameters"));
    auto* area = new wxStaticBoxSizer(areaBox, wxHORIZONTAL);
    left->Add(area, 0, wxLEFT | wxRIGHT, 5);
    m_mapButton = new wxButton(this, ID_MAP_BUTTON, _("Map"), wxDefaultPosition, wxSize(43, -1), wxBU_EXACTFIT);
    area->Add(m_mapButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    area->Add(new wxStaticText(this, wxID_STATIC, _(" Lat:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    // The lat and lon fields are bound to m_latText and m_lonText. The width field has no
    // validator and is read and written directly.
    m_latCtrl = new wxTextCtrl(this, ID_LAT, wxEmptyString, wxDefaultPosition, wxSize(60, -1), 0,
                               wxTextValidator(wxFILTER_NONE, &m_latText));
    area->Add(m_latCtrl, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    const wxString ns[] = {_("N"), _("S")};
    m_nsChoice = new wxChoice(this, ID_NS, wxDefaultPosition, wxSize(40, -1), 2, ns);
    m_nsChoice->SetSelection(0);
    area->Add(m_nsChoice, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    area->Add(new wxStaticText(this, wxID_STATIC, _(" Lon:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    m_lonCtrl = new wxTextCtrl(this, ID_LON, wxEmptyString, wxDefaultPosition, wxSize(60, -1), 0,
                               wxTextValidator(wxFILTER_NONE, &m_lonText));
    area->Add(m_lonCtrl, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    const wxString ew[] = {_("E"), _("W")};
    m_ewChoice = new wxChoice(this, ID_EW, wxDefaultPosition, wxSize(40, -1), 2, ew);
    m_ewChoice->SetSelection(0);
    area->Add(m_ewChoice, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    area->Add(new wxStaticText(this, wxID_STATIC, _(" Width (Deg):")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    m_widthCtrl = new wxTextCtrl(this, ID_WIDTH, wxS("010"), wxDefaultPosition, wxSize(45, -1), 0);
    area->Add(m_widthCtrl, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    // The choices at least 40 wide, wider where the toolkit's arrow needs it.
    for (wxChoice* choice : {m_nsChoice, m_ewChoice})
        choice->SetMinSize(wxSize(std::max(choice->GetSize().x, choice->GetBestSize().x), -1));
    // The fields are at least wide enough for the longest text they hold
    // ("179.999"), with room to spare: the toolkit reports its frame before
    // the field is shown narrower than it draws it.
    for (wxTextCtrl* field : {m_latCtrl, m_lonCtrl}) {
        // "0000.0000" is wider than "179.999", which leaves a margin over the longest value.
        const int width = field->GetSizeFromTextSize(field->GetTextExtent(wxS("0000.0000"))).x;
        field->SetMinSize(wxSize(std::max(field->GetSize().x, width), -1));
    }

    // Summary of the request.
    auto* downloadBox = new wxStaticBox(this, wxID_ANY, _("Download"));
    auto* download = new wxStaticBoxSizer(downloadBox, wxHORIZONTAL);
    top->Add(download, 0, wxLEFT | wxALIGN_TOP, 10);
    auto* summary = new wxBoxSizer(wxVERTICAL);
    download->Add(summary, 0, wxALL, 2);
    m_priceLabel = new wxStaticText(this, wxID_STATIC, _("Download Price: $00.00"), wxDefaultPosition,
                                    wxSize(130, -1), wxST_NO_AUTORESIZE);
    summary->Add(m_priceLabel, 0, wxALL, 2);
    m_disableCompression = new wxCheckBox(this, ID_DISABLE_COMPRESSION, _("Disable Compression"));
    m_disableCompression->SetValue(false);
    summary->Add(m_disableCompression, 0, wxALL, 2);
    auto* approx = new wxFlexGridSizer(2, 2, 2, 4);
    summary->Add(approx, 0, wxALL, 2);
    approx->Add(new wxStaticText(this, wxID_STATIC, _("Approx Download Time:")), 0, wxALIGN_CENTER_VERTICAL);
    m_approxTime = new wxStaticText(this, wxID_STATIC, wxS("00:00"), wxDefaultPosition, wxSize(40, -1),
                                    wxST_NO_AUTORESIZE);
    approx->Add(m_approxTime, 0, wxALIGN_CENTER_VERTICAL);
    approx->Add(new wxStaticText(this, wxID_STATIC, _("Approx Download Size:")), 0, wxALIGN_CENTER_VERTICAL);
    m_approxSize = new wxStaticText(this, wxID_STATIC, wxS("000Kb"), wxDefaultPosition, wxSize(40, -1),
                                    wxST_NO_AUTORESIZE);
    approx->Add(m_approxSize, 0, wxALIGN_CENTER_VERTICAL);

    // At least the given width, wider where the text needs it.
    auto label = [this](const wxString& text, int width) {
        auto* l = new wxStaticText(this, wxID_STATIC, text, wxDefaultPosition, wxSize(width, -1), wxST_NO_AUTORESIZE);
        l->SetMinSize(wxSize(std::max(width, l->GetBestSize().x), -1));
        return l;
    };

    // Current file.
    m_fileGauge = new wxGauge(this, ID_FILE_GAUGE, 100, wxDefaultPosition, wxSize(650, 12), wxGA_HORIZONTAL);
    main->Add(m_fileGauge, 0, wxGROW | wxLEFT | wxRIGHT | wxTOP, 5);
    auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
    main->Add(fileRow, 0, wxLEFT | wxRIGHT, 5);
    fileRow->Add(5, 5, 0);
    fileRow->Add(label(_("Current File Transfer Status:    "), 155), 0, wxALL, 2);
    m_fileElapsedLabel = label(_("File Elapsed Time: 00:00"), 155);
    fileRow->Add(m_fileElapsedLabel, 0, wxALL, 2);
    m_fileTimeLabel = label(_("File Download Time: 00:00"), 155);
    fileRow->Add(m_fileTimeLabel, 0, wxALL, 2);
    // An empty label keeps this row in line with the 175-wide size label of the total row.
    fileRow->Add(label(wxEmptyString, 175), 0, wxALL, 2);

    // Whole transfer.
    m_totalGauge = new wxGauge(this, ID_TOTAL_GAUGE, 100, wxDefaultPosition, wxSize(650, 12), wxGA_HORIZONTAL);
    main->Add(m_totalGauge, 0, wxGROW | wxLEFT | wxRIGHT | wxTOP, 5);
    auto* totalRow = new wxBoxSizer(wxHORIZONTAL);
    main->Add(totalRow, 0, wxLEFT | wxRIGHT, 5);
    totalRow->Add(5, 5, 0);
    totalRow->Add(label(_("Total File Transfer Status:"), 155), 0, wxALL, 2);
    m_totalElapsedLabel = label(_("Total Elapsed Time: 00:00"), 155);
    totalRow->Add(m_totalElapsedLabel, 0, wxALL, 2);
    m_totalTimeLabel = label(_("Total Download Time: 00:00"), 155);
    totalRow->Add(m_totalTimeLabel, 0, wxALL, 2);
    m_totalSizeLabel = label(_("Total Download Size: 0000 kb"), 175);
    totalRow->Add(m_totalSizeLabel, 0, wxALL, 2);

    m_log = new wxTextCtrl(this, ID_LOG, wxEmptyString, wxDefaultPosition, wxSize(650, 250),
                           wxTE_MULTILINE | wxTE_READONLY);
    main->Add(m_log, 1, wxGROW | wxALL, 5);

    // An empty value strips each placeholder after its colon: "Total Download Time: 00:00" becomes
    // "Total Download Time: ".
    for (wxStaticText* l : {m_totalTimeLabel, m_totalElapsedLabel, m_totalSizeLabel, m_fileTimeLabel,
                            m_fileElapsedLabel})
        AppendValueToLabel(wxEmptyString, l);

    const int h = GetCharHeight();
    // A tall font enlarges the first size: a height of 16 gives 100 + 5*100/16 = 131 percent, and
    // 12 gives 108. A height of 11 or less gives 100. OnSize applies this once.
    m_sizePercent = h >= 12 ? 100 + (h - 11) * 100 / h : 100;
}

wxBitmap FileXfer::GetBitmapResource(const wxString& name)
{
    // Only these names load as PNG; any other name returns an invalid bitmap.
    static const char* const pngs[] = {
        "res/tool_Go.png", "res/tool_Go_over.png", "res/tool_SatelliteDialer.png",
        "res/tool_SatelliteDialer_over.png", "res/tool_Gateway-FT.png", "res/tool_Gateway-FT_over.png",
        "res/tool_Close.png", "res/tool_Close_over.png", "res/tool_help-FT.png", "res/tool_help-FT_over.png",
        "res/TidewrightLogo.png",
    };
    wxBitmap bitmap;
    // The update button's image is the only one loaded as BMP.
    if (name == wxS("Icons/update.bmp")) {
        bitmap.LoadFile(tw::ResourcesDir() + "/" + name, wxBITMAP_TYPE_BMP);
        return bitmap;
    }
    for (const char* png : pngs) {
        if (name == png) {
            bitmap.LoadFile(tw::ResourcesDir() + "/" + name, wxBITMAP_TYPE_PNG);
            break;
        }
    }
    return bitmap;
}

wxIcon FileXfer::GetIconResource(const wxString& name)
{
    wxIcon icon;
    // Only this icon name loads; any other name returns an empty icon.
    if (name == wxS("Icons/rivol.ico"))
        icon.LoadFile(tw::ResourcesDir() + "/" + name, wxBITMAP_TYPE_ICO);
    return icon;
}

bool FileXfer::ShowModal()
{
    // Every other window is disabled while this frame is shown; TerminateWindow releases them by
    // resetting m_disabler.
    m_disabler.reset(new wxWindowDisabler(this));
    const bool shown = Show(true);
    if (wxMenuBar* bar = GetMenuBar()) {
        const size_t last = bar->GetMenuCount();
        if (last > 0) {
            bar->EnableTop(last - 1, false);
            bar->EnableTop(last - 1, true);
        }
    }
    // Returns Show's result straight away, without waiting for the window to close.
    return shown;
}

// ---------------------------------------------------------------- estimate and area

namespace {

// The labels keep the width they were given, and grow (the window laid out
// again) when their text needs more: a long transfer's times and sizes, a
// longer translation.
void SetLabelShown(wxStaticText* label, const wxString& text)
{
    // Labels only grow; the top-level window is laid out again only when the minimum width went
    // up.
    label->SetLabelText(text);
    label->InvalidateBestSize();
    const int need = label->GetBestSize().x;
    if (need <= label->GetMinSize().x)
        return;
    label->SetMinSize(wxSize(need, -1));
    if (wxWindow* top = wxGetTopLevelParent(label))
        top->Layout();
}

} // namespace

// Keeps the label up to and including its first colon and adds the value: "Download Price: $00.00"
// with "$12.50" becomes "Download Price: $12.50". A label with no colon is replaced whole.
void AppendValueToLabel(const wxString& value, wxStaticText* label)
{
    if (!label)
        return;
    const wxString text = label->GetLabelText();
    const int colon = text.Find(':');
    if (colon == wxNOT_FOUND)
        SetLabelShown(label, value);
    else
        SetLabelShown(label, text.Left(static_cast<size_t>(colon) + 1) + " " + value);
}

void FileXfer::ShowPrice()
{
    // The sum less the prices of the files left out; below zero is only
    // what rounding left.
    const double price = m_list ? std::max(0.0, m_list->price - m_leftOut.price) : 0.0;
    AppendValueToLabel(wxS("$") + tw::FormatFixed(price, 2), m_priceLabel);
}

void FileXfer::ShowAskedFigures()
{
    if (!m_list)
        return;
    // The left-out figures are read again, then the price and the estimate are redone from them.
    m_leftOut = m_list->GetLeftOut();
    ShowPrice();
    CalculateDownloadSizeAndTime(m_job.rate);
}

void FileXfer::CalculateDownloadSizeAndTime(long rate)
{
    if (!m_list)
        return;
    // Uses raw size when compression is disabled and compressed size otherwise, each less the
    // left-out kilobytes and clamped at 0.
    const long long size = std::max(0LL, m_disableCompression->IsChecked() ? m_list->rawSize - m_leftOut.rawKb
                                                                            : m_list->compressedSize
                                                                                  - m_leftOut.compressedKb);
    SetLabelShown(m_approxSize, wxString::Format("%lldKb", size));
    if (rate <= 0) {
        // Nothing measured to go by.
        SetLabelShown(m_approxTime, wxS("--:--"));
        return;
    }
    // The size in Kb times 1024, divided by the rate and truncated: 512 Kb at a rate of 2048 gives
    // 256 seconds, shown as "04:16".
    const long long seconds = size * 1024 / rate;
    SetLabelShown(m_approxTime, SpanText(wxTimeSpan::Milliseconds(seconds * 1000)));
}

void FileXfer::InitLatLon()
{
    // The area controls are editable only in basic and library modes and disabled in every other
    // mode.
    const bool editable = m_list && (m_list->xferMode == XFER_MODE_BASIC || m_list->xferMode == XFER_MODE_LIBRARY);
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_mapButton, m_latCtrl, m_nsChoice, m_lonCtrl, m_ewChoice,
                                                         m_widthCtrl})
        w->Enable(editable);
    if (!m_list)
        return;

    // A list without a position takes the job's home position and loses any unchanged mark. With
    // no valid home, the fields keep their empty lat and lon and the width "010".
    if (!m_list->HasDefaultPosition()) {
        const HomePosition& home = m_job.home;
        if (!home.valid)
            return;
        m_list->SetDefaultPosition(home.lat, home.lon, home.width);
        Withdraw(m_list, false);
    }
    double lat = 0.0, lon = 0.0;
    int width = 0;
    m_list->GetDefaultPosition(lat, lon, width);
    // The values are narrowed to float before formatting and before the sign test; -33.8567 shows
    // as "33.857" with S selected.
    const float flat = static_cast<float>(lat);
    const float flon = static_cast<float>(lon);
    m_latText = tw::FormatFixed(std::fabs(flat), 3);
    m_lonText = tw::FormatFixed(std::fabs(flon), 3);
    m_widthCtrl->ChangeValue(wxString::Format("%d", width));
    m_nsChoice->SetSelection(flat < 0 ? 1 : 0);
    m_ewChoice->SetSelection(flon < 0 ? 1 : 0);
    TransferDataToWindow();
}

void FileXfer::SaveLatLon(CXferLocation& location, bool update)
{
    location.m_valid = false;
    // Editable fields are read back through their validators; the N/S and E/W choices give the
    // sign, so "33.857" with S becomes -33.857.
    if (m_latCtrl->IsEnabled()) {
        TransferDataFromWindow();
        float lat = static_cast<float>(tw::LeadingDouble(m_latText));
        float lon = static_cast<float>(tw::LeadingDouble(m_lonText));
        if (m_nsChoice->GetSelection() > 0)
            lat = -lat;
        if (m_ewChoice->GetSelection() > 0)
            lon = -lon;
        // Width is the number the field's text starts with.
        const int width = tw::LeadingInt(m_widthCtrl->GetValue());
        location.m_lat = lat;
        location.m_lon = lon;
        location.m_width = width;
        location.m_valid = true;
        // Only the close path passes update. A position within 0.05 degrees and with the same
        // width, such as 10.04 against 10.00, marks the list unchanged and leaves it as it was;
        // anything else is written to the list and the mark is cleared.
        if (update && m_list && m_list->HasDefaultPosition()) {
            double listLat = 0.0, listLon = 0.0;
            int listWidth = 0;
            m_list->GetDefaultPosition(listLat, listLon, listWidth);
            if (width == listWidth && std::fabs(lat - listLat) <= 0.05 && std::fabs(lon - listLon) <= 0.05) {
                Withdraw(m_list, true);
            } else {
                m_list->SetDefaultPosition(lat, lon, width);
                Withdraw(m_list, false);
            }
        }
    } else if (m_list) {
        double lat = 0.0, lon = 0.0;
        int width = 0;
        if (m_list->GetDefaultPosition(lat, lon, width)) {
            location.m_lat = static_cast<float>(lat);
            location.m_lon = static_cast<float>(lon);
            location.m_width = width;
            location.m_valid = true;
        }
    }
    // These two fields are set whether or not a position was found.
    location.m_flag = 1;
    location.m_units = "e";
}

// ---------------------------------------------------------------- reports on the main thread

void FileXfer::SetGoEnabled(bool enabled)
{
    // Keeps the Go button and the Start menu item in step.
    m_goButton->Enable(enabled);
    if (wxMenuBar* bar = GetMenuBar())
        bar->Enable(ID_MENUITEM_START, enabled);
}

void FileXfer::OnThreadUpdate(wxThreadEvent&)
{
    // Takes everything the queue holds for the window; a field of -1 or an empty text means
    // nothing new arrived for it.
    CXferObserverQueue::Pending p = m_queue->Take();
    ++m_updatesHandled;

    if (!p.status.empty()) {
        // Text waiting already is put in when the loop is idle; new text
        // goes after it.
        const bool waiting = LogBacklog() > 0;
        for (wxString& text : p.status) {
            m_logBacklogChars += text.length();
            m_logBacklog.push_back(std::move(text));
        }
        if (!waiting)
            AppendLogSlice();
        if (LogBacklog() > 0)
            wxWakeUpIdle();
    }
    if (!p.totalEstimate.empty())
        AppendValueToLabel(p.totalEstimate, m_totalTimeLabel);
    if (!p.totalElapsed.empty())
        AppendValueToLabel(p.totalElapsed, m_totalElapsedLabel);
    // Bytes are shown in Kb, rounded down.
    if (p.totalBytes != -1)
        AppendValueToLabel(wxString::Format("%dKb", p.totalBytes / 1024), m_totalSizeLabel);
    if (!p.fileEstimate.empty())
        AppendValueToLabel(p.fileEstimate, m_fileTimeLabel);
    if (!p.fileElapsed.empty())
        AppendValueToLabel(p.fileElapsed, m_fileElapsedLabel);
    if (p.running != -1)
        SetGoEnabled(p.running == 0);
    if (p.showMessage != -1) {
        // Any report value other than -1 restarts the blinking from the normal image.
        m_blinkPhase = false;
        ShowMessageButton();
    }
    if (p.filePercent >= 0)
        m_fileGauge->SetValue(std::min(p.filePercent, m_fileGauge->GetRange()));
    if (p.totalPercent >= 0) {
        // The one-second status timer runs only while the queue state is 3 and the window is not
        // ending.
        const bool running = m_queue->State() == 3;
        if (running && !m_statusTimer.IsRunning() && !Ending())
            m_statusTimer.Start(1000);
        else if (!running && m_statusTimer.IsRunning())
            m_statusTimer.Stop();
        m_totalGauge->SetValue(std::min(p.totalPercent, m_totalGauge->GetRange()));
    }
    if (p.rate >= 0) {
        // Kept in the job for later estimates and in the settings for later windows.
        m_job.rate = p.rate;
        CRegistry settings;
        settings.SetTransferRate(p.rate);
    }
    // The worker's folder check left files out of the request (or a new
    // transfer cleared the marks): the figures show what is asked for. The
    // worker reports after its marks, so the last update of a transfer
    // sees them all.
    if (m_list && m_list->LeftOutChanges() != m_leftOut.changes)
        ShowAskedFigures();

    TransferDataToWindow();

    if (!p.messageText.empty()) {
        // A question the close sequence already answered is not shown.
        if (Ending() || m_queue->IsAnswered(p.messageId)) {
            m_queue->Answer(p.messageId, wxCANCEL);
        } else {
            ++m_boxDepth;
            const int answer = tw::MessageBox(p.messageText, p.messageCaption, p.messageStyle, this);
            --m_boxDepth;
            m_queue->Answer(p.messageId, answer);
            if (m_boxDepth == 0 && m_close == CloseState::Ending)
                CallAfter(&FileXfer::FinishClose);
        }
    }
}

// Texts that fit the remaining room are joined whole. The first text that does not fit ends the
// slice, unless the slice is still empty; then it is cut, and m_logFrontPos marks where the next
// slice resumes. With a slice size of 100, texts of 40 and 50 go together and a following 30
// waits, while a lone 250 goes as 100, 100 and 50.
void FileXfer::AppendLogSlice()
{
    // Whole texts (lines, mostly) up to the slice size; a longer one in pieces.
    wxString slice;
    while (!m_logBacklog.empty()) {
        const wxString& front = m_logBacklog.front();
        const size_t left = front.length() - m_logFrontPos;
        const size_t room = kLogSliceChars > slice.length() ? kLogSliceChars - slice.length() : 0;
        if (left <= room) {
            slice += m_logFrontPos ? front.Mid(m_logFrontPos) : front;
            m_logBacklog.pop_front();
            m_logFrontPos = 0;
            m_logBacklogChars -= left;
        } else {
            if (slice.empty()) {
                slice = front.Mid(m_logFrontPos, room);
                m_logFrontPos += room;
                m_logBacklogChars -= room;
            }
            break;
        }
    }
    if (slice.empty())
        return;
    m_log->AppendText(slice);
    // Scrolls to the end only when the slice finishes a line.
    if (slice.Find('\n') != wxNOT_FOUND)
        m_log->ShowPosition(m_log->GetLastPosition());
}

void FileXfer::OnIdle(wxIdleEvent& event)
{
    // Skipped first so other idle handlers still run.
    event.Skip();
    // Log text is no longer added once closing has begun.
    if (LogBacklog() == 0 || Ending())
        return;
    // One slice a turn: the toolkit lays it out and draws it before the next.
    AppendLogSlice();
    // More idle events are requested until the backlog is empty.
    if (LogBacklog() > 0)
        event.RequestMore();
}

void FileXfer::ShowMessageButton()
{
    // Once the user has clicked it, the button stays disabled, so later messages do not show it
    // again.
    if (!m_updateButton->IsEnabled())
        return;
    // Both images are loaded once and cached. If either fails to load, the button is not shown.
    if (!m_updateBitmap.IsOk()) {
        m_updateBitmap.LoadFile(tw::ResourcesDir() + "/Icons/update.bmp", wxBITMAP_TYPE_BMP);
        if (!m_updateBitmap.IsOk()) {
            tw::MessageBox(wxS("Failed to load standard Update button bitmap file."), wxS("Error"),
                           wxOK | wxCENTRE);
            return;
        }
    }
    if (!m_updateInvBitmap.IsOk()) {
        m_updateInvBitmap.LoadFile(tw::ResourcesDir() + "/Icons/updateinv.bmp", wxBITMAP_TYPE_BMP);
        if (!m_updateInvBitmap.IsOk()) {
            tw::MessageBox(wxS("Failed to load inverse Update button bitmap file."), wxS("Error"),
                           wxOK | wxCENTRE);
            return;
        }
    }
    m_updateButton->SetBitmapLabel(m_updateBitmap);
    m_updateButton->SetToolTip(wxS("An important message from TALVO has arrived"));
    m_updateButton->Show(true);
    m_toolSizer->Layout();
    // Alternates the images every 500 ms through OnTimerBlinkUpdate.
    m_blinkTimer.Start(500);
}

void FileXfer::OnTimerBlinkUpdate(wxTimerEvent&)
{
    if (m_blinkPhase) {
        m_updateButton->SetBitmapLabel(m_updateBitmap);
        m_blinkPhase = false;
    } else {
        m_updateButton->SetBitmapLabel(m_updateInvBitmap);
        m_blinkPhase = true;
    }
}

void FileXfer::OnUpdatebuttonClick(wxCommandEvent&)
{
    m_blinkTimer.Stop();
    m_blinkPhase = false;
    m_updateButton->SetBitmapLabel(m_updateBitmap);
    m_updateButton->Disable();
    // Tells the queue, which the worker shares, that the button was disabled.
    m_queue->SetMessageButtonDisabled();
    Refresh();
    tw::MessageBox(wxString(wxS("TALVO has an important message for you. Please execute ")) + wxS("\"")
                       + _("Update File List") + wxS("\"")
                       + wxS(" from Portal, Basic or Library mode screens to view this message."),
                   wxS("Notice"), wxOK, this);
}

void FileXfer::OnTimerStatusUpdate(wxTimerEvent&)
{
    // Passes 1000 ms to the queue on each one-second tick while the transfer runs.
    m_queue->PassTick(1000);
}

// ---------------------------------------------------------------- starting

bool FileXfer::StartTransfer()
{
    if (Ending() || HasWorker())
        return false;   // one worker at a time
    // A width beyond the map picker's range is never sent.
    double width = 0.0;
    // The width is refused only when the field is enabled and its text parses as a number outside
    // the picker's range; text with no number is not refused here.
    if (m_widthCtrl->IsEnabled() && tw::LeadingDouble(m_widthCtrl->GetValue(), width) &&
        !mapgeo::BoxWidthInRange(width)) {
        tw::MessageBox(wxString::FromUTF8(mapgeo::BoxWidthRefusal().c_str()), wxS("Error"), wxOK | wxICON_ERROR,
                       this);
        m_widthCtrl->SetFocus();
        return false;
    }
    // Timers left over from a previous run are stopped.
    m_blinkTimer.Stop();
    m_statusTimer.Stop();

    CXferLocation location;
    // false: starting a transfer never touches the list's default position or its marks.
    SaveLatLon(location, false);

    for (wxStaticText* l : {m_totalTimeLabel, m_totalElapsedLabel, m_fileTimeLabel, m_fileElapsedLabel})
        AppendValueToLabel(wxS("00:00"), l);
    AppendValueToLabel(wxEmptyString, m_totalSizeLabel);
    // The backlog is cleared with the log, so older text cannot appear after the clear.
    m_logBacklog.clear();
    m_logFrontPos = 0;
    m_logBacklogChars = 0;
    m_log->Clear();
    TransferDataToWindow();

    // With nothrow, a failed allocation gives null, which is logged instead of thrown.
    CXferSocketThread* worker = new (std::nothrow) CFileXferWorker(m_queue, m_disableCompression->IsChecked());
    if (!worker) {
        wxLogError("Failed to create transfer thread object.\n");
        return false;
    }
    // The transfer works with the settings and the gateway's address as they
    // are now, and compares the service's notices with the open databases.
    worker->SetupFileDownload(m_list, location, m_job.rate, this, m_job.basis.MakeJob());
    // The worker is registered before Create and Run, and unregistered again before it is deleted
    // if either of them fails.
    m_queue->SetWorker(worker);

    if (worker->Create() != wxTHREAD_NO_ERROR) {
        wxLogError("Creation of Transfer Agent thread failed!");
        m_queue->SetWorker(nullptr);
        delete worker;
        return false;
    }
    if (worker->Run() != wxTHREAD_NO_ERROR) {
        wxLogError("Run of Transfer Agent thread failed!");
        m_queue->SetWorker(nullptr);
        delete worker;
        return false;
    }
    return true;
}

void FileXfer::OnGoButtonClick(wxCommandEvent&)
{
    StartTransfer();
}

void FileXfer::OnMenuitemStartClick(wxCommandEvent&)
{
    StartTransfer();
}

// ---------------------------------------------------------------- closing

bool FileXfer::ShutdownTransferAgent(bool force)
{
    // A question the worker waits on is answered Cancel, so the worker can
    // see the stop request at all.
    m_queue->CancelQuestions();
    // When StopWorker(false) reports false, there is nothing to wait for and the shutdown counts
    // as done.
    if (!m_queue->StopWorker(false))
        return true;
    // A forced close does not wait here; TerminateWindow gives the worker its pause and
    // FinishClose waits for it to end.
    if (force)
        return true;
    if (!m_agentTimer.IsRunning()) {
        // The countdown of 10 lets OnTimerTransferAgent check 11 ticks before stopping the worker
        // by force: about 3.3 s at the default 300 ms tick.
        m_countdown = 10;
        m_agentTimer.Start(g_countdownTickMs);
    }
    return false;
}

void FileXfer::OnTimerTransferAgent(wxTimerEvent&)
{
    // This tick is the one-shot timer from FinishClose.
    if (m_close == CloseState::Ended) {
        Destroy();
        return;
    }
    // This tick is the one-shot pause from TerminateWindow.
    if (m_close == CloseState::Ending) {
        // The pause of a forced close is over.
        m_agentTimer.Stop();
        FinishClose();
        return;
    }
    // A close waiting for the worker: noticed at the first tick after the
    // worker let go; the worker is stopped by force at the end of the count.
    if (m_queue->HasWorker() && m_countdown-- != 0)
        return;
    m_agentTimer.Stop();
    // Reached when the worker has let go or the count has run out.
    m_queue->StopWorker(true);
    if (m_close == CloseState::Waiting)
        TerminateWindow();
}

bool FileXfer::InitiateWindowClose(bool force)
{
    // A close request that comes while the window is already ending counts as done.
    if (Ending())
        return true;
    m_blinkTimer.Stop();
    m_statusTimer.Stop();
    if (ShutdownTransferAgent(force)) {
        m_agentTimer.Stop();
        TerminateWindow();
        return true;
    }
    // Stays Waiting until OnTimerTransferAgent ends the countdown.
    m_close = CloseState::Waiting;
    return false;
}

bool FileXfer::TransferSuccess()
{
    // Only a transfer that ended well counts, in every mode; the user's
    // Force Disconnect or Quit never does.
    if (m_forced)
        return false;
    // Success is the queue state 2 alone.
    return m_queue->State() == 2;
}

void FileXfer::TerminateWindow()
{
    // Runs once; the Ending state stops any later call.
    if (Ending())
        return;
    m_close = CloseState::Ending;
    m_agentTimer.Stop();
    m_blinkTimer.Stop();
    m_statusTimer.Stop();

    CXferLocation location;
    // true: the closing window records whether the list's position changed.
    SaveLatLon(location, true);

    // The other windows are enabled again before this one hides.
    m_disabler.reset();
    if (GetParent() && GetParent()->IsTopLevel()) {
        if (wxMenuBar* bar = GetMenuBar()) {
            const size_t last = bar->GetMenuCount();
            if (last > 0) {
                bar->EnableTop(last - 1, false);
                bar->EnableTop(last - 1, true);
            }
        }
    }

    Hide();
    // The outcome reaches the bound handler after this call has returned,
    // and the window is destroyed only once that handler has run. A worker
    // still attached (a forced close) first gets the pause to end by itself;
    // the outcome is taken after it.
    if (m_queue->HasWorker())
        m_agentTimer.StartOnce(g_pauseMs);
    else
        CallAfter(&FileXfer::FinishClose);
}

void FileXfer::FinishClose()
{
    // It can be called from the pause timer, the worker's end and a returning box; the state check
    // and the Ended state ensure only one done event is sent.
    if (m_close != CloseState::Ending)
        return;
    m_agentTimer.Stop();
    // Each call stops the worker by force again.
    m_queue->StopWorker(true);
    // Closed from within one of its own message boxes: the box's caller
    // still runs on this window, and the box's end calls again.
    if (m_boxDepth > 0)
        return;
    // A worker thread still alive leaves the close to OnWorkerEnded.
    if (m_queue->WorkerAlive())
        return;
    // Set before the event is sent, so a call made during the handler returns at the first check.
    m_close = CloseState::Ended;
    if (m_list) {
        std::lock_guard<std::mutex> lock(g_handBackLock);
        // Kept for WasForced, which callers use after the window is gone.
        if (m_forced)
            g_forced.insert(m_list);
        else
            g_forced.erase(m_list);
    }
    wxCommandEvent done(wxEVT_TRANSFER_DONE, GetId());
    done.SetInt(TransferSuccess() ? 1 : 0);
    // Lets the handler keep the rate measured during the transfer.
    done.SetExtraLong(m_job.rate);
    done.SetEventObject(this);
    // This runs after the event that closed the window (queued, or from the
    // worker's end), where an exception would end the program rather than
    // reach the application: what the done-handler meets is told here.
    tw::Guarded(GetParent(), [&] { GetEventHandler()->ProcessEvent(done); });
    // No report reaches this window after the outcome has been sent.
    m_queue->DetachTarget();
    // Destroyed at a later turn of the loop: taking down the controls (a
    // log of millions of characters, after a large transfer) is not added
    // to the time the done-handler just held the loop.
    m_agentTimer.StartOnce(1);
}

void FileXfer::OnWorkerEnded(wxThreadEvent&)
{
    // With a box open, the box's return queues FinishClose instead.
    if (m_close == CloseState::Ending && m_boxDepth == 0)
        FinishClose();
}

void FileXfer::OnCloseWindow(wxCloseEvent&)
{
    // The event is neither vetoed nor skipped, so the default handler does not destroy the frame;
    // the close sequence's timer does.
    InitiateWindowClose(true);
}

void FileXfer::OnCloseButtonClick(wxCommandEvent&)
{
    // Not forced, so a live worker gets the countdown.
    InitiateWindowClose(false);
}

void FileXfer::OnMenuitemDoneClick(wxCommandEvent&)
{
    InitiateWindowClose(false);
}

void FileXfer::OnForceDisconnectClick(wxCommandEvent&)
{
    // Set before closing, so TransferSuccess reports failure.
    m_forced = true;
    InitiateWindowClose(false);
}

void FileXfer::OnQuit(wxCommandEvent& event)
{
    m_forced = true;
    InitiateWindowClose(false);
    // The quit command also reaches the parent, through a copy of the event queued to it.
    if (wxWindow* parent = GetParent())
        wxQueueEvent(parent, event.Clone());
}

void FileXfer::OnTransferDone(wxCommandEvent&)
{
    // The requesting window's handler does the work.
}

// ---------------------------------------------------------------- other controls

void FileXfer::OnMenuitemSettingsClick(wxCommandEvent&)
{
    {
        // The dialog sits in its own block, so it is destroyed before the settings are read for
        // the rate.
        ConnSettings dialog(this, m_job.basis.productDb, ID_SETTINGS_DIALOG, _("Connection Settings"),
                            wxDefaultPosition, wxSize(400, 700),
                            wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL);
        dialog.ShowModal(false);
    }
    CRegistry settings;
    // A fresh CRegistry reads the rate the dialog may have written, and the estimate is redone
    // with it.
    m_job.rate = settings.GetTransferRate();
    CalculateDownloadSizeAndTime(m_job.rate);
}

void FileXfer::OnSettingsButtonClick(wxCommandEvent&)
{
    ConnSettings dialog(this, m_job.basis.productDb, ID_SETTINGS_DIALOG, _("Connection Settings"), wxDefaultPosition,
                        wxSize(400, 700), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL);
    dialog.ShowModal(false);
}

void FileXfer::OnSatelliteDialerButtonClick(wxCommandEvent&)
{
    tw::TheShell().OpenAutoDialerService(true);
}

void FileXfer::OnMenuitemHelpClick(wxCommandEvent&)
{
    tw::TheShell().ShowHelpViewer(HELP_SECTION_TRANSFER);
}

void FileXfer::OnHelpButtonClick(wxCommandEvent&)
{
    tw::TheShell().ShowHelpViewer(HELP_SECTION_TRANSFER);
}

void FileXfer::OnDisableCompressionCheckboxClick(wxCommandEvent&)
{
    // Switching compression changes which size the estimate uses.
    CalculateDownloadSizeAndTime(m_job.rate);
}

void FileXfer::OnMapButtonClick(wxCommandEvent&)
{
    // Made with no parent window.
    MapDialog dialog(nullptr, ID_MAP_DIALOG, wxS("World Chart - Click and Drag on Chart to Select Region"),
                     wxDefaultPosition, wxSize(400, 300),
                     wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL);
    if (wxMapPanel* panel = dialog.GetMapPanel()) {
        panel->m_maxZoom = 7.0;
        panel->m_minZoom = 0.146484375;
    }
    double width = tw::LeadingDouble(m_widthCtrl->GetValue());
    double lat = 0.0, lon = 0.0;
    // Turns the current field texts and letters into signed lon and lat for the picker.
    tw::UnFormatPosition(lon, lat, m_lonCtrl->GetValue(), m_latCtrl->GetValue(), m_ewChoice->GetStringSelection(),
                         m_nsChoice->GetStringSelection());
    dialog.InitializePosition(lat, lon, width);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The picker leaves the width as it was when its field holds no number.
    dialog.RetrievePosition(lat, lon, width);
    wxString lonText, ewLetter, latText, nsLetter;
    // Formats the picked position back into texts and N/S and E/W letters for the fields.
    tw::FormatPosition(lon, lat, lonText, ewLetter, latText, nsLetter);
    m_latText = latText;
    m_lonText = lonText;
    m_latCtrl->ChangeValue(latText);
    m_lonCtrl->ChangeValue(lonText);
    m_nsChoice->SetStringSelection(nsLetter);
    m_ewChoice->SetStringSelection(ewLetter);
    m_widthCtrl->ChangeValue(wxString::FromUTF8(mapgeo::WidthFieldText(width).c_str()));
}

void FileXfer::OnSize(wxSizeEvent& event)
{
    // Only the first size event is scaled, because m_sizePercent is set to 100 before SetSize
    // raises the next one. At 131 percent, 700x500 becomes 917x655.
    if (m_sizePercent != 100) {
        const wxSize size = event.GetSize();
        const int percent = m_sizePercent;
        m_sizePercent = 100;
        SetSize(size.GetWidth() * percent / 100, size.GetHeight() * percent / 100);
    }
    // Skipped so the default handling lays the sizers out.
    event.Skip();
}
