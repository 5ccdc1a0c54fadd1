/*
 * Builds the GPS page of the content wizard: the position source, a time-out, the serial line
 * settings and the NMEA sentences. CreateControls fills these from the download preferences, and
 * CopyToPrefs writes them back. Each change of a choice or of the source goes through LeavePage at
 * once. While the page is shown it is subscribed to the shell's GPS query, so the Test GPS button
 * can start a query and the update that follows is reported in a box. Leaving the page or
 * destroying it ends the subscription.
 */
#include "windows/wizard/gpspage.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "windows/common/Shell.h"
#include "windows/map/PickerSupport.h"
#include "platform/SerialPort.h"
#include "platform/UiHooks.h"
#include "windows/common/ErrorGate.h"
#include "windows/wizard/WizardRules.h"

namespace {

// The frame both constructors hand to ContentWizardPage.
const ContentWizardPage::Frame kFrame = {9, WizardPage9::ID_WIZARDPAGE9_STRIP, WizardPage9::ID_GPS_FINISH,
                                         "res/wiz_GPS.png", nullptr};

// Selects an entry when there is one of that index; otherwise none.
void SelectIndex(wxChoice* choice, int index)
{
    // Out of range means none, not a clamp: a stored index 5 on the four baud rates leaves the
    // baud choice empty, and CopyToPrefs then reads wxNOT_FOUND back for it.
    choice->SetSelection(index >= 0 && index < static_cast<int>(choice->GetCount()) ? index : wxNOT_FOUND);
}

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(WizardPage9, ContentWizardPage);

wxBEGIN_EVENT_TABLE(WizardPage9, ContentWizardPage)
    EVT_RADIOBOX(wxID_ANY, WizardPage9::OnGPS_SourceSelected)
    EVT_CHOICE(ID_GPS_PORT, WizardPage9::OnGPSPortSelected)
    EVT_CHOICE(ID_GPS_BAUD, WizardPage9::OnGPSBaudSelected)
    EVT_CHOICE(ID_GPS_DATABITS, WizardPage9::OnGPSDataBitsSelected)
    EVT_CHOICE(ID_GPS_STOPBITS, WizardPage9::OnGPSStopBitsSelected)
    EVT_CHOICE(ID_GPS_PARITY, WizardPage9::OnGPSParitySelected)
    EVT_BUTTON(ID_GPS_TEST, WizardPage9::OnButtonTestGpsClick)
wxEND_EVENT_TABLE()

WizardPage9::WizardPage9()
    : ContentWizardPage(kFrame)
{
}

WizardPage9::WizardPage9(wxWizard* parent)
    : ContentWizardPage(kFrame)
{
    Create(parent);
}

WizardPage9::~WizardPage9()
{
    // Ends the subscription the page took when it was shown; this does nothing when the page was
    // already left.
    Subscribe(false);
}

void WizardPage9::Subscribe(bool on)
{
    // m_subscribed turns each call into a change of state only, so Notify runs once per subscribe
    // and once per unsubscribe however often the page is shown, left or destroyed.
    if (on == m_subscribed)
        return;
    tw::TheShell().gpsQuery.Notify(on, wxCommandEventHandler(WizardPage9::OnGPSThreadUpdate), this);
    m_subscribed = on;
}

void WizardPage9::CreateControls()
{
    wxBoxSizer* main = BeginPage();

    auto* content = new wxBoxSizer(wxVERTICAL);
    main->Add(content, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    // Neither part grows: a proportion here would make the column as tall
    // as twice its taller part.
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    content->Add(top, 0, wxGROW | wxALL, 5);

    // Source and time-out
    auto* left = new wxBoxSizer(wxVERTICAL);
    // Only the left column takes the row's spare width; the protocol box keeps its natural width.
    top->Add(left, 1, wxGROW | wxALL, 0);
    wxArrayString sources;
    sources.Add(_("&Global Positioning System"));
    sources.Add(_("&TALVO Software Positional Packet"));
    sources.Add(_("&Nobeltec Positional Packet"));
    m_source = new wxRadioBox(this, wxID_ANY, _("Source"), wxDefaultPosition, wxDefaultSize, sources, 1,
                              wxRA_SPECIFY_COLS);
    m_source->SetForegroundColour(wxColour(0, 70, 213));
    m_source->SetBackgroundColour(wxColour(220, 221, 222));
    m_source->SetSelection(0);
    left->Add(m_source, 0, wxGROW | wxALL, 5);

    auto* timeoutBox = new wxStaticBoxSizer(wxHORIZONTAL, this, _("Timeout"));
    left->Add(timeoutBox, 0, wxGROW | wxALL, 5);
    timeoutBox->Add(new wxStaticText(timeoutBox->GetStaticBox(), wxID_STATIC, _("Time out after ")), 0,
                    wxALIGN_CENTER_VERTICAL | wxALL, 5);
    wxArrayString timeouts;
    timeouts.Add(_("1 second"));
    timeouts.Add(_("2 seconds"));
    timeouts.Add(_("5 seconds"));
    timeouts.Add(_("10 seconds"));
    auto* timeout = new wxChoice(timeoutBox->GetStaticBox(), ID_GPS_TIMEOUT, wxDefaultPosition, wxDefaultSize,
                                 timeouts);
    // Ten seconds stands only until the stored time-out index is applied at the end of
    // CreateControls.
    timeout->SetSelection(3);
    timeoutBox->Add(timeout, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    // Line settings
    auto* protocol = new wxStaticBoxSizer(wxVERTICAL, this, _("Communication Protocol"));
    top->Add(protocol, 0, wxGROW | wxALL, 5);
    // Five rows of prompt and choice; both columns can grow, and the choices are aligned to the
    // right.
    auto* grid = new wxFlexGridSizer(5, 2, 0, 0);
    grid->AddGrowableCol(0);
    grid->AddGrowableCol(1);
    protocol->Add(grid, 1, wxGROW | wxALL, 0);
    wxWindow* box = protocol->GetStaticBox();
    auto line = [&](const wxString& prompt, int id, const wxArrayString& entries) {
        grid->Add(new wxStaticText(box, wxID_STATIC, prompt), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT | wxTOP | wxBOTTOM,
                  9);
        auto* choice = new wxChoice(box, id, wxDefaultPosition, wxDefaultSize, entries);
        grid->Add(choice, 0, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT | wxALL, 5);
    };
    // Each entry goes through wxGetTranslation; the order of the entries is the index stored in
    // the preferences and mapped to a value by the wizard rules.
    auto list = [](std::initializer_list<const char*> texts) {
        wxArrayString a;
        for (const char* t : texts)
            a.Add(wxGetTranslation(t));
        return a;
    };
    // The port list starts empty and is filled from the serial ports found once the page is laid
    // out.
    line(_("Port"), ID_GPS_PORT, wxArrayString());
    line(_("Baud Rate"), ID_GPS_BAUD, list({"2400", "4800", "9600", "19200"}));
    line(_("Data Bits"), ID_GPS_DATABITS, list({"7-Bit", "8-Bit"}));
    line(_("Stop Bits"), ID_GPS_STOPBITS, list({"0-Bit", "1-Bit", "2-Bit"}));
    line(_("Parity"), ID_GPS_PARITY, list({"None", "Odd", "Even", "Mark", "Space"}));

    // Sentences and the test
    auto* sentences = new wxStaticBoxSizer(wxHORIZONTAL, this, _("NMEA 0183 Sentences"));
    content->Add(sentences, 0, wxGROW | wxALL, 5);
    auto* checks = new wxBoxSizer(wxVERTICAL);
    sentences->Add(checks, 0, wxALIGN_CENTER_VERTICAL | wxALL, 0);
    wxWindow* sentenceBox = sentences->GetStaticBox();
    for (auto [id, label] : {std::pair<int, const char*>{ID_GPS_GGA, "GGA - Global Positioning System Fix Data"},
                             {ID_GPS_GLL, "GLL - Geographical Position"},
                             {ID_GPS_RMC, "RMC - Recommended Minimum Specific GPS/TRANSIT Data"}}) {
        auto* check = new wxCheckBox(sentenceBox, id, wxGetTranslation(label));
        check->SetValue(false);
        checks->Add(check, 0, wxLEFT | wxTOP | wxBOTTOM, 5);
    }
    // The spacers on both sides centre the test button in the room the checkboxes leave.
    sentences->AddStretchSpacer();
    m_test = new wxButton(sentenceBox, ID_GPS_TEST, _("Test GPS..."));
    sentences->Add(m_test, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    sentences->AddStretchSpacer();

    AddFinishRow(main);
    EndPage();

    // The user can pick only the GPS source; the two packet sources stay disabled, though a stored
    // source index of 1 or 2 still selects them below.
    m_source->Enable(1, false);
    m_source->Enable(2, false);

    const DLPrefs& prefs = Prefs();
    wxChoice* port = GetChoice(ID_GPS_PORT);
    port->Clear();
    // storedPort stays -1, so no port is selected, unless GpsPortEntries gives back an index for
    // the stored port name among the entries it returns.
    int storedPort = -1;
    port->Append(tw::wizard::GpsPortEntries(tw::ListSerialPorts(), prefs.GPS_Port, storedPort));
    SelectIndex(port, storedPort);
    SelectIndex(GetChoice(ID_GPS_STOPBITS), prefs.GPS_StopBitsIdx);
    SelectIndex(GetChoice(ID_GPS_DATABITS), prefs.GPS_DataBitsIdx);
    SelectIndex(GetChoice(ID_GPS_PARITY), prefs.GPS_ParityIdx);
    SelectIndex(GetChoice(ID_GPS_BAUD), prefs.GPS_BaudIdx);
    GetSentenceBox(ID_GPS_GGA)->SetValue(prefs.GPS_GGA);
    GetSentenceBox(ID_GPS_GLL)->SetValue(prefs.GPS_GLL);
    GetSentenceBox(ID_GPS_RMC)->SetValue(prefs.GPS_RMC);
    SelectIndex(GetChoice(ID_GPS_TIMEOUT), prefs.GPS_TimeOutIdx);
    // A stored source outside the three entries keeps the default GPS selection.
    if (prefs.GPS_SourceIdx >= 0 && prefs.GPS_SourceIdx < static_cast<int>(m_source->GetCount()))
        m_source->SetSelection(prefs.GPS_SourceIdx);
}

wxChoice* WizardPage9::GetChoice(int id) const
{
    return dynamic_cast<wxChoice*>(FindWindow(id));
}

wxCheckBox* WizardPage9::GetSentenceBox(int id) const
{
    return dynamic_cast<wxCheckBox*>(FindWindow(id));
}

void WizardPage9::CopyToPrefs()
{
    DLPrefs& prefs = Prefs();
    // The list holds the stored port too; with no port at all nothing is
    // chosen and nothing changes.
    wxChoice* port = GetChoice(ID_GPS_PORT);
    const int portIndex = port->GetSelection();
    if (portIndex != wxNOT_FOUND) {
        // Index and name are stored together; the name is the text the list showed at that index.
        prefs.GPS_PortIdx = portIndex;
        prefs.GPS_Port = port->GetString(portIndex);
    }

    // Each index is stored as chosen and its value is derived from it by the wizard rules; an
    // empty choice passes wxNOT_FOUND to both.
    auto index = [this](int id) { return GetChoice(id)->GetSelection(); };
    prefs.GPS_StopBitsIdx = index(ID_GPS_STOPBITS);
    prefs.GPS_StopBits = tw::wizard::StopBitsForIndex(prefs.GPS_StopBitsIdx);
    prefs.GPS_DataBitsIdx = index(ID_GPS_DATABITS);
    prefs.GPS_DataBits = tw::wizard::DataBitsForIndex(prefs.GPS_DataBitsIdx);
    prefs.GPS_ParityIdx = index(ID_GPS_PARITY);
    prefs.GPS_Parity = tw::wizard::ParityForIndex(prefs.GPS_ParityIdx);
    prefs.GPS_BaudIdx = index(ID_GPS_BAUD);
    prefs.GPS_Baud = tw::wizard::BaudForIndex(prefs.GPS_BaudIdx);

    prefs.GPS_GGA = GetSentenceBox(ID_GPS_GGA)->GetValue();
    prefs.GPS_GLL = GetSentenceBox(ID_GPS_GLL)->GetValue();
    prefs.GPS_RMC = GetSentenceBox(ID_GPS_RMC)->GetValue();

    prefs.GPS_SourceIdx = m_source->GetSelection();
    prefs.GPS_TimeOutIdx = index(ID_GPS_TIMEOUT);
    prefs.GPS_TimeOutSecs = tw::wizard::TimeOutSecondsForIndex(prefs.GPS_TimeOutIdx);
}

void WizardPage9::OnGPS_SourceSelected(wxCommandEvent&)
{
    // Any radio box event on the page lands here, and the source box is the only one. Like the
    // choice handlers below, it runs LeavePage as soon as the selection changes rather than
    // waiting for the page to be left.
    LeavePage();
}

void WizardPage9::OnGPSPortSelected(wxCommandEvent&)
{
    LeavePage();
}

void WizardPage9::OnGPSBaudSelected(wxCommandEvent&)
{
    LeavePage();
}

void WizardPage9::OnGPSDataBitsSelected(wxCommandEvent&)
{
    LeavePage();
}

void WizardPage9::OnGPSStopBitsSelected(wxCommandEvent&)
{
    LeavePage();
}

void WizardPage9::OnGPSParitySelected(wxCommandEvent&)
{
    LeavePage();
}

void WizardPage9::OnButtonTestGpsClick(wxCommandEvent&)
{
    // Pending is set before the query starts, so the update that follows is taken as the test's
    // answer whenever it arrives. When RunQuery gives false, pending is cleared and the button
    // stays enabled.
    m_testPending = true;
    if (tw::TheShell().gpsQuery.RunQuery())
        m_test->Enable(false);
    else
        m_testPending = false;
}

void WizardPage9::OnGPSThreadUpdate(wxCommandEvent& event)
{
    event.Skip();   // every subscriber is told
    CGPSQuery& reader = tw::TheShell().gpsQuery;
    wxString report;
    // A nonzero int carries a position, read here for its report text; with zero, only a test asks
    // for the error text.
    if (event.GetInt() != 0) {
        double lat = 0.0;
        double lon = 0.0;
        reader.GetPosition(lat, lon, report);
    } else if (m_testPending) {
        report = reader.GetPositionError();
    }
    wxString message;
    if (!report.empty())
        message = report + "\r\n";
    if (!m_testPending)
        return;   // a regular poll: nothing to tell
    m_testPending = false;
    // Raw text is added only for the GPS source, and the source is read from the stored
    // preferences, not from the radio box. For example, a failed test with the GPS source shows
    // the error, a blank line, then the raw text or "(no data)".
    if (Prefs().GPS_SourceIdx == 0) {
        message += "\r\nRaw data received:\r\n";
        message += reader.GetRawText().empty() ? wxString("(no data)") : reader.GetRawText();
    }
    tw::MessageBox(message, wxS("'Test GPS' Results"), wxOK | wxICON_INFORMATION | wxCENTRE,
                   tw::BoxParent(this));
    // The button comes back only after the result has been shown.
    m_test->Enable(true);
}

bool WizardPage9::TransferDataToWindow()
{
    // Showing the page drops any test left over from an earlier visit and gives the button back,
    // since the page was unsubscribed while away.
    m_testPending = false;
    m_test->Enable(true);
    Subscribe(true);
    return ContentWizardPage::TransferDataToWindow();
}

bool WizardPage9::TransferDataFromWindow()
{
    // Leaving cancels a test in progress and unsubscribes, so its answer is not reported on a page
    // that is no longer shown.
    m_testPending = false;
    Subscribe(false);
    return ContentWizardPage::TransferDataFromWindow();
}
