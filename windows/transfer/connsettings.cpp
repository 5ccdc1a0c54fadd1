/*
 * Builds and runs a modal dialog that edits a CRegistry snapshot held in m_settings. Create reads
 * the host and port lists from the product database before CreateControls runs, because
 * CreateControls fills the drop-downs from those lists. CreateControls also binds validators to
 * the snapshot's fields and copies the stored values into the controls. On OK, the validators copy
 * the text fields back, then ApplyChanges reads the port and the list choices and writes the
 * snapshot; a port that does not parse keeps the dialog open. The drop-down widths are fitted once
 * at creation and again after the dialog is on screen.
 */
#include "windows/transfer/connsettings.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <optional>

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>
#include <wx/wxsqlite3.h>

#include "core/Editions.h"
#include "core/Numbers.h"
#include "core/DatabaseFailure.h"
#include "windows/common/ErrorGate.h"
#include "windows/common/Shell.h"
#include "platform/UiHooks.h"

namespace {

// Runs one of the dialog's two list queries; a failure is logged and the
// rows read so far are kept. The first failure is kept in `failure`; with
// one, the log line goes to the log file only (the caller tells it).
template <typename Row>
void ReadTable(wxSQLite3Database* db, const char* table, const wxString& sql, Row row,
               std::optional<wxSQLite3Exception>* failure)
{
    // A null or closed database is thrown as an exception so it takes the same logging and failure
    // path as a query error.
    try {
        if (!db || !db->IsOpen())
            throw wxSQLite3Exception(WXSQLITE_ERROR, "catalogue database not open");
        // Rows are handed to `row` one at a time, so a failure partway through leaves the rows
        // already added in the caller's arrays.
        wxSQLite3ResultSet rows = db->ExecuteQuery(sql);
        while (rows.NextRow())
            row(rows);
    } catch (wxSQLite3Exception& e) {
        // With no out-parameter, the error goes to the active log target the usual way and nothing
        // is kept.
        if (!failure) {
            wxLogError("SQL '%s' query error '%s'.", table, e.GetMessage());
            return;
        }
        {
            // The guard lives only in this block, so only this one log line is kept out of a box;
            // later log calls behave normally.
            const tw::LogWithoutBox told;
            wxLogError("SQL '%s' query error '%s'.", table, e.GetMessage());
        }
        // Only the first failure is kept: if both the hosts and the ports queries fail, the hosts
        // exception is the one the dialog reports.
        if (!*failure)
            *failure = e;
    }
}

} // namespace

// Writes the bound int as decimal text; returning false makes the window's data transfer report
// failure.
bool SecondsValidator::TransferToWindow()
{
    auto* text = dynamic_cast<wxTextCtrl*>(GetWindow());
    if (!text || !m_value)
        return false;
    // For example, a stored 45 shows as "45".
    text->SetValue(wxString::Format("%d", *m_value));
    return true;
}

bool SecondsValidator::TransferFromWindow()
{
    // The same two checks as TransferToWindow, so an unbound validator fails here as well.
    auto* text = dynamic_cast<wxTextCtrl*>(GetWindow());
    if (!text || !m_value)
        return false;
    // The number the text starts with counts: "45s" gives 45, while "0", "-5" or text with no
    // number store m_fallback instead.
    const int seconds = tw::LeadingInt(text->GetValue());
    *m_value = seconds > 0 ? seconds : m_fallback;
    return true;
}

// Lets wx create the dialog by class name through the default constructor; SetProductDb and Create
// must follow before use.
wxIMPLEMENT_DYNAMIC_CLASS(ConnSettings, wxDialog);

// The OK and Cancel buttons carry this dialog's own ids, so the handlers below validate and end
// the dialog themselves.
wxBEGIN_EVENT_TABLE(ConnSettings, wxDialog)
    EVT_CHOICE(ID_CONNECTION_TYPE, ConnSettings::OnDefaultConnectionSelected)
    EVT_BUTTON(ID_CONFIGURE_DIALER, ConnSettings::OnSatDialerButtonClick)
    EVT_BUTTON(ID_OK, ConnSettings::OnOkButtonClick)
    EVT_BUTTON(ID_CANCEL, ConnSettings::OnCancelButtonClick)
wxEND_EVENT_TABLE()

const wxArrayString& ConnSettings::ConnectionTypes()
{
    // The list is built once, on the first call. The index of a type here is also its index in the
    // wxChoice and in ConnectionDescriptions.
    static const wxArrayString types = [] {
        wxArrayString a;
        a.Add("Network Connection");
        a.Add("Dezavuviv Odirir");
        a.Add("MSAT Dialer");
        return a;
    }();
    return types;
}

const wxArrayString& ConnSettings::ConnectionDescriptions()
{
    // Kept parallel to ConnectionTypes: entry i describes type i and becomes the choice's tooltip.
    static const wxArrayString descriptions = [] {
        wxArrayString a;
        a.Add("Connect directly to Ethernet or public Wi-Fi.");
        a.Add("Use satellite dialer to manage network, satellite or Bandwick connections.");
        a.Add("Connection for Westinghouse/Mitsubishi/G2 and 'Push-To-Talk' users.");
        return a;
    }();
    return descriptions;
}

ConnSettings::ConnSettings()
{
    // m_productDb stays null until SetProductDb; with a null database both list queries fail and
    // that failure is reported.
    Init();
}

ConnSettings::ConnSettings(wxWindow* parent, wxSQLite3Database* productDb, wxWindowID id, const wxString& caption,
                           const wxPoint& pos, const wxSize& size, long style)
    : m_productDb(productDb)
{
    // Init has to run before Create, because CreateControls fills the type choice from
    // m_connectionTypes.
    Init();
    Create(parent, id, caption, pos, size, style);
}

ConnSettings::~ConnSettings() = default;

bool ConnSettings::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                          const wxSize& size, long style)
{
    // Command events from the controls stop at this dialog instead of travelling on to the parent
    // window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style);
    // The failure is only collected here; it is shown once the dialog has been laid out and
    // centred.
    std::optional<wxSQLite3Exception> failure;
    ReadGatewayLists(m_productDb, m_hostNames, m_portTexts, &failure);
    CreateControls();
    // The sizer's minimum becomes the dialog's minimum size and the dialog is fitted to it.
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre();
    // The box appears before the caller's ShowModal, over the parent that BoxParent picks.
    if (failure)
        tw::MessageBox(GatewayListsFailureText(*failure), wxS("Error"), wxOK | wxICON_ERROR, tw::BoxParent(parent));
    return true;
}

void ConnSettings::ReadGatewayLists(wxSQLite3Database* productDb, wxArrayString& hostNames,
                                    wxArrayString& portTexts, std::optional<wxSQLite3Exception>* failure)
{
    // Both arrays are emptied first, so a second call replaces the lists rather than adding to
    // them.
    hostNames.clear();
    portTexts.clear();
    ReadTable(
        productDb, "hosts", "SELECT * FROM hosts ORDER BY disp_order",
        [&hostNames](wxSQLite3ResultSet& row) { hostNames.Add(row.GetString("hostname", wxEmptyString)); },
        failure);
    ReadTable(
        productDb, "ports", "SELECT * FROM ports ORDER BY disp_order",
        [&portTexts](wxSQLite3ResultSet& row) {
            // A NULL port becomes "0".
            portTexts.Add(wxString::Format("%u", static_cast<unsigned>(row.GetInt("port", 0))));
        },
        failure);
}

wxString ConnSettings::GatewayListsFailureText(const wxSQLite3Exception& e)
{
    // Only the reason chosen by HeldElsewhere is shown; the exception's own message text never
    // reaches the user.
    const wxString why =
        tw::HeldElsewhere(e)
            ? wxS("it is in use by another program. Open this dialog again in a moment to choose from them")
            : wxS("it could not be read; the file may be damaged");
    return wxS("The lists of gateways and ports could not be read from the product database (zir.db): ") + why
           + wxS(".\n\nThe gateway and port stored in the settings are shown and can be changed by hand.");
}

void ConnSettings::Init()
{
    // Each dialog takes its own copies of the static lists.
    m_connectionTypes = ConnectionTypes();
    m_connectionDescriptions = ConnectionDescriptions();
}

namespace {

// The gateway field's width as made.
constexpr int kGatewayWidth = 175;

} // namespace

void ConnSettings::CreateControls()
{
    // The dialog and its panel share one colour, so the panel's edge does not show.
    const wxColour background(236, 233, 216);
    SetBackgroundColour(background);

    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    // The panel takes proportion 1, so it fills the dialog when the dialog is resized.
    m_panel = new wxPanel(this, ID_PANEL, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    m_panel->SetBackgroundColour(background);
    top->Add(m_panel, 1, wxEXPAND);

    auto* column = new wxBoxSizer(wxVERTICAL);
    m_panel->SetSizer(column);

    // Makes right-aligned static labels on the panel.
    auto label = [this](wxWindowID id, const wxString& text) {
        return new wxStaticText(m_panel, id, text, wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
    };
    // Each row is right-aligned inside its group box, so rows of different lengths line up on
    // their right edge.
    auto row = [](wxStaticBoxSizer* box) {
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        box->Add(line, 0, wxALIGN_RIGHT | wxALL, 4);
        return line;
    };
    const int centre = wxALIGN_CENTER_VERTICAL | wxALL;

    // Account Information
    auto* account = new wxStaticBoxSizer(wxVERTICAL, m_panel, _("Account Information"));
    column->Add(account, 0, wxEXPAND | wxALL, 6);
    auto* line = row(account);
    line->Add(64, 5);
    line->Add(label(wxID_STATIC, _("Username: ")), 0, centre, 3);
    m_userName = new wxTextCtrl(m_panel, ID_USERNAME, wxEmptyString, wxDefaultPosition, wxSize(225, -1));
    line->Add(m_userName, 0, centre, 3);
    line = row(account);
    line->Add(label(ID_PASSWORD_LABEL, _("Password: ")), 0, centre, 3);
    m_password = new wxTextCtrl(m_panel, ID_PASSWORD, wxEmptyString, wxDefaultPosition, wxSize(225, -1),
                                wxTE_PASSWORD);
    line->Add(m_password, 0, centre, 3);

    // Weather Gateway
    auto* gateway = new wxStaticBoxSizer(wxVERTICAL, m_panel, _("Weather Gateway"));
    column->Add(gateway, 0, wxEXPAND | wxALL, 6);
    line = row(gateway);
    line->Add(label(ID_GATEWAY_LABEL, _("Gateway: ")), 0, centre, 3);
    m_gateway = new wxComboBox(m_panel, ID_GATEWAY, wxEmptyString, wxDefaultPosition, wxSize(kGatewayWidth, -1), 0, nullptr,
                               wxCB_DROPDOWN);
    line->Add(m_gateway, 0, centre, 3);
    line = row(gateway);
    line->Add(80, 5);
    line->Add(label(ID_GATEWAY_LABEL, _("Port # ")), 0, centre, 3);
    // The catalogue's ports to choose from, and any other typed; wide
    // enough for the largest port ("65535") in the font it shows, beside the
    // drop-down button.
    m_port = new wxComboBox(m_panel, ID_PORT, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                            wxCB_DROPDOWN);
    // Created at its default size; FitDropDowns sets its width once the ports are in the list.
    line->Add(m_port, 0, centre, 3);

    // Network Timeouts
    auto* timeouts = new wxStaticBoxSizer(wxVERTICAL, m_panel, _("Network Timeouts"));
    column->Add(timeouts, 0, wxEXPAND | wxALL, 6);
    line = row(timeouts);
    line->Add(72, 5);
    line->Add(label(wxID_STATIC, _("Seconds before connection time out:")), 0, centre, 3);
    m_connectionTimeout = new wxTextCtrl(m_panel, ID_CONNECTION_TIMEOUT, wxEmptyString);
    line->Add(m_connectionTimeout, 0, centre, 3);
    line = row(timeouts);
    line->Add(label(ID_XFER_TIMEOUT_LABEL, _("Seconds before receive/send time out:")), 0, centre, 3);
    m_xferTimeout = new wxTextCtrl(m_panel, ID_XFER_TIMEOUT, wxEmptyString);
    line->Add(m_xferTimeout, 0, centre, 3);

    // Connection Information
    auto* connection = new wxStaticBoxSizer(wxVERTICAL, m_panel, _("Connection Information"));
    column->Add(connection, 0, wxEXPAND | wxALL, 6);
    line = row(connection);
    line->Add(label(ID_CONNECTION_LABEL, _("Default Connection: ")), 0, centre, 3);
    // Filled and selected at the end of this method, after the gateway lists.
    m_connectionType = new wxChoice(m_panel, ID_CONNECTION_TYPE, wxDefaultPosition, wxSize(235, -1));
    line->Add(m_connectionType, 0, centre, 3);
    line = row(connection);
    // Created enabled; it stays enabled when the stored connection type is not in the list,
    // because ShowConnectionType is then never called.
    m_configureDialer = new wxButton(m_panel, ID_CONFIGURE_DIALER, _("Configure Dialer"));
    line->Add(m_configureDialer, 0, centre, 3);

    // OK and Cancel
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    column->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 6);
    auto* ok = new wxButton(m_panel, ID_OK, _("OK"));
    buttons->Add(ok, 0, wxALL, 4);
    buttons->Add(new wxButton(m_panel, ID_CANCEL, _("Cancel")), 0, wxALL, 4);
    // Pressing Enter activates OK.
    ok->SetDefault();

    // Each control gets a copy of its validator holding a pointer into m_settings. The dialog's
    // data transfers move values between the controls and the snapshot, and the pointers stay
    // valid while the dialog lives.
    m_userName->SetValidator(wxTextValidator(wxFILTER_NONE, &m_settings.m_gatewayInfo.username));
    m_password->SetValidator(wxTextValidator(wxFILTER_NONE, &m_settings.m_gatewayInfo.password));
    m_connectionTimeout->SetValidator(SecondsValidator(&m_settings.m_connectionTimeout, kDefaultConnectionTimeout));
    m_xferTimeout->SetValidator(SecondsValidator(&m_settings.m_xferTimeout, kDefaultXferTimeout));

    // Fill the fields from the snapshot.
    m_panel->TransferDataToWindow();

    // The gateway is matched case-sensitively. If it matches, its list entry is selected;
    // otherwise the stored text is shown, for example when the list is empty after a failed read.
    const wxString& host = m_settings.m_gatewayInfo.gateway;
    for (const wxString& name : m_hostNames)
        m_gateway->Append(name);
    const int hostIndex = m_hostNames.Index(host, true);
    if (hostIndex != wxNOT_FOUND)
        m_gateway->SetSelection(hostIndex);
    else
        m_gateway->SetValue(host);

    // The stored port shows whatever it is: its entry when it is one of
    // the list, else as typed text.
    int portIndex = wxNOT_FOUND;
    // Ports are compared by value, so a stored 80 matches the entry "80". When entries repeat, the
    // first match is selected.
    for (size_t i = 0; i < m_portTexts.size(); ++i) {
        m_port->Append(m_portTexts[i]);
        if (portIndex == wxNOT_FOUND && tw::LeadingLong(m_portTexts[i]) == m_settings.m_gatewayPort)
            portIndex = static_cast<int>(i);
    }
    if (portIndex != wxNOT_FOUND)
        m_port->SetSelection(portIndex);
    else
        m_port->SetValue(wxString::Format("%d", m_settings.m_gatewayPort));

    // Fitted now with the values in place; ShowModal fits them again once the dialog is shown.
    FitDropDowns();

    m_connectionType->Clear();
    for (const wxString& type : m_connectionTypes)
        m_connectionType->Append(type);
    // When the stored type matches an entry, it is selected, its description becomes the tooltip,
    // and a dialer type also asks for the dialer's status.
    const int typeIndex = m_connectionTypes.Index(m_settings.m_dunInfo.connection, true);
    if (typeIndex != wxNOT_FOUND) {
        m_connectionType->SetSelection(typeIndex);
        ShowConnectionType(typeIndex, true);
    }
}

// Shows what a chosen connection type means; a dialer type also asks the
// dialer for its version (once per run).
void ConnSettings::ShowConnectionType(int selection, bool query)
{
    // Any index outside the list, wxNOT_FOUND included, disables the dialer button and leaves the
    // tooltip as it was.
    if (selection < 0 || selection >= static_cast<int>(m_connectionTypes.size())) {
        m_configureDialer->Enable(false);
        return;
    }
    const wxString& type = m_connectionTypes[selection];
    // Every type other than the network connection counts as a dialer, which here means the second
    // and third entries.
    const bool dialer = type != CRegistry::kNetworkConnection;
    m_configureDialer->Enable(dialer);
    if (dialer && query)
        tw::TheShell().QueryAutodialerStatus(m_settings, type);
    m_connectionType->SetToolTip(m_connectionDescriptions[selection]);
}

bool ConnSettings::FitPortField(wxComboBox* port)
{
    // The text extent of "65535" is turned into a control width, which adds the control's frame
    // and its drop-down button.
    const int width = port->GetSizeFromTextSize(port->GetTextExtent(wxS("65535")).x).x;
    // The field is never narrowed: a minimum already this wide is left alone.
    if (port->GetMinSize().x >= width)
        return false;
    port->SetMinSize(wxSize(width, -1));
    return true;
}

void ConnSettings::FitDropDowns()
{
    // The port field: as wide as the largest port needs (FitPortField). The
    // gateway field: as wide as the longest host, of the list or stored,
    // needs, never narrower than it was made.
    int widestHost = m_gateway->GetTextExtent(m_gateway->GetValue()).x;
    // The scan starts from the shown value, so a stored host that is not in the list also counts.
    for (const wxString& name : m_hostNames)
        widestHost = std::max(widestHost, m_gateway->GetTextExtent(name).x);
    // The best size is measured again so that it covers the entries appended since the control was
    // made.
    m_gateway->InvalidateBestSize();
    // The widest of three widths is used: the width the field was made with, what the longest host
    // needs, and the control's own best width.
    const int gateway = std::max({kGatewayWidth, m_gateway->GetSizeFromTextSize(widestHost).x,
                                  m_gateway->GetBestSize().x});
    // Called before the gateway check, so the port field is fitted whatever happens to the
    // gateway.
    bool grew = FitPortField(m_port);
    if (m_gateway->GetMinSize().x < gateway) {
        m_gateway->SetMinSize(wxSize(gateway, -1));
        grew = true;
    }
    // Before the dialog is shown, Create's own SetSizeHints covers the layout; once it is shown,
    // only a field that grew makes the dialog fit again.
    if (grew && IsShown() && GetSizer()) {
        // Measured again once on the screen, where the desktop's styles
        // may ask for more: the dialog grows to hold them.
        GetSizer()->SetSizeHints(this);
        Layout();
    }
}

int ConnSettings::ShowModal(bool force)
{
    // The account fields are disabled, but their validators still hold the stored values.
    if (!force && tw::IsInstalledEventVersion()) {
        m_userName->Enable(false);
        m_password->Enable(false);
    }
    // This runs after the modal loop has started and the dialog is on screen, so FitDropDowns sees
    // IsShown true and can refit the dialog.
    CallAfter(&ConnSettings::FitDropDowns);
    return wxDialog::ShowModal();
}

const char* const ConnSettings::kPortRefused = "The port must be a whole number from 1 to 65535.";

bool ConnSettings::ReadPort(const wxString& text, int& port)
{
    // Spaces are trimmed from both ends, so " 8080 " reads as 8080.
    wxString trimmed = text;
    trimmed.Trim(true).Trim(false);
    int value = 0;
    // The first character must be a digit, so "+80" and "-1" are refused; "0" and "70000" fail the
    // range check.
    if (trimmed.empty() || !wxIsdigit(trimmed[0]) || !tw::ParseInt(trimmed, value) || value < 1 || value > 65535)
        return false;
    port = value;
    return true;
}

bool ConnSettings::ApplyChanges()
{
    // Checked first: on failure the stored port is untouched and nothing is written, although the
    // validators have already copied the text fields into the snapshot.
    if (!ReadPort(m_port->GetValue(), m_settings.m_gatewayPort))
        return false;

    // A selected entry is taken from the list; otherwise the typed text is used.
    const int host = m_gateway->GetSelection();
    if (host == wxNOT_FOUND)
        m_settings.m_gatewayInfo.gateway = m_gateway->GetValue();
    else
        m_settings.m_gatewayInfo.gateway = m_gateway->GetString(host);

    const int type = m_connectionType->GetSelection();
    // With no type selected, the stored connection keeps its old value.
    if (type != wxNOT_FOUND)
        m_settings.m_dunInfo.connection = m_connectionTypes[type];

    // One box for the three groups when the settings file cannot be written.
    const tw::SettingsCommand command;
    // Runs while `command` is alive; the method returns true whatever the write does.
    m_settings.WriteInfo();
    return true;
}

void ConnSettings::OnDefaultConnectionSelected(wxCommandEvent&)
{
    // Every pick asks again; ShowConnectionType decides what the query does.
    ShowConnectionType(m_connectionType->GetSelection(), true);
}

void ConnSettings::OnSatDialerButtonClick(wxCommandEvent&)
{
    tw::TheShell().OpenAutoDialerService(true);
}

void ConnSettings::OnOkButtonClick(wxCommandEvent&)
{
    // The field validators move the account and time-out values into m_settings before
    // ApplyChanges reads the list controls.
    if (!m_panel->Validate() || !m_panel->TransferDataFromWindow())
        return;
    if (!ApplyChanges()) {
        // The dialog stays open with the port field to be mended.
        tw::MessageBox(wxString::Format("\"%s\" is not a port. %s", m_port->GetValue(), kPortRefused),
                       wxS("Error"), wxOK | wxICON_ERROR, this);
        m_port->SetFocus();
        return;
    }
    // The dialog ends with wxID_OK only after the snapshot has been written.
    EndModal(wxID_OK);
}

void ConnSettings::OnCancelButtonClick(wxCommandEvent&)
{
    // Nothing is written, and the snapshot is dropped with the dialog.
    EndModal(wxID_CANCEL);
}
