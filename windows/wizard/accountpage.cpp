/*
 * Builds the account settings page of the content wizard: username, password, gateway host and
 * port, two network timeouts and the default connection, each in its own group. When the page
 * finds its wizard, the text fields are bound through validators to fields of the wizard's working
 * settings copy (m_registry), and the port combo box is bound to the stored port through
 * PortValidator. The host and connection lists are filled from the wizard's lists with the stored
 * value selected. CopyToPrefs writes the host, port and connection choice back to that copy.
 * Without a wizard the controls are created but neither bound nor filled.
 */
#include "windows/wizard/accountpage.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "core/Editions.h"
#include "core/Numbers.h"
#include "windows/common/Shell.h"
#include "windows/map/PickerSupport.h"
#include "platform/UiHooks.h"
#include "windows/transfer/connsettings.h"
#include "windows/common/ErrorGate.h"
#include "windows/wizard/contentwizard.h"

namespace {

// The frame that both constructors hand to ContentWizardPage.
const ContentWizardPage::Frame kFrame = {11, WizardPage10::ID_WIZARDPAGE10_STRIP, WizardPage10::ID_ACCOUNT_FINISH,
                                         "res/wiz_Account-Settings.png", nullptr};

// The port field bound to the working copy's port: shows it whatever it is
// (its list entry, else as typed text) and refuses to let the page go on
// with a text that is no port from 1 to 65535.
class PortValidator : public wxValidator
{
public:
    explicit PortValidator(int* port) : m_port(port) {}
    PortValidator(const PortValidator&) = default;
    wxObject* Clone() const override { return new PortValidator(*this); }

    // A window that is not a combo box, or a text ReadPort accepts, passes. Otherwise the user
    // sees the refusal, focus goes back to the field, and false keeps the page from going on.
    bool Validate(wxWindow* parent) override
    {
        auto* field = dynamic_cast<wxComboBox*>(GetWindow());
        int port = 0;
        if (!field || ConnSettings::ReadPort(field->GetValue(), port))
            return true;
        tw::MessageBox(wxString::Format("\"%s\" is not a port. %s", field->GetValue(), ConnSettings::kPortRefused),
                       wxS("Error"), wxOK | wxICON_ERROR, tw::BoxParent(parent));
        field->SetFocus();
        return false;
    }
    // The first entry whose leading number equals the stored port is selected: with entries "80"
    // and "8080", a stored 8080 selects entry 1, while a stored 2525 is shown as the text "2525".
    // Without a combo box or a port to read, it returns false.
    bool TransferToWindow() override
    {
        auto* field = dynamic_cast<wxComboBox*>(GetWindow());
        if (!field || !m_port)
            return false;
        for (unsigned i = 0; i < field->GetCount(); ++i) {
            if (tw::LeadingLong(field->GetString(i)) == *m_port) {
                field->SetSelection(static_cast<int>(i));
                return true;
            }
        }
        field->SetValue(wxString::Format("%d", *m_port));
        return true;
    }
    // A text that is no port leaves the stored one (going back never
    // stops at it).
    bool TransferFromWindow() override
    {
        auto* field = dynamic_cast<wxComboBox*>(GetWindow());
        if (field && m_port)
            ConnSettings::ReadPort(field->GetValue(), *m_port);
        return true;
    }

private:
    // Points into the wizard's settings copy; the validator never deletes it, so that copy must
    // outlive the field.
    int* m_port;
};

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(WizardPage10, ContentWizardPage);

wxBEGIN_EVENT_TABLE(WizardPage10, ContentWizardPage)
    EVT_CHOICE(ID_ACCOUNT_CONNECTION, WizardPage10::OnDefaultConnectionSelected)
    EVT_BUTTON(ID_ACCOUNT_DIALER, WizardPage10::OnSatDialerButtonClick)
wxEND_EVENT_TABLE()

WizardPage10::WizardPage10()
    : ContentWizardPage(kFrame)
{
}

WizardPage10::WizardPage10(wxWizard* parent)
    : ContentWizardPage(kFrame)
{
    Create(parent);
}

void WizardPage10::CreateControls()
{
    wxBoxSizer* main = BeginPage();
    ContentWizard* wizard = GetContentWizard();

    // Each group is a static box sizer centred on the page, around a vertical sizer of rows. Only
    // the last group lets its rows take proportion 1, so any extra height goes there. The box is
    // returned as the parent for that group's controls.
    auto group = [&](const wxString& title, bool last) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, title);
        main->Add(box, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
        auto* rows = new wxBoxSizer(wxVERTICAL);
        box->Add(rows, last ? 1 : 0, wxALL, 1);
        return std::make_pair(box->GetStaticBox(), rows);
    };
    // Each row is right-aligned within its group, and the spacers added beside the fields set how
    // far each row reaches.
    auto row = [](wxBoxSizer* rows) {
        auto* r = new wxBoxSizer(wxHORIZONTAL);
        rows->Add(r, 0, wxALIGN_RIGHT | wxALL, 1);
        return r;
    };
    auto label = [](wxWindow* parent, int id, const wxString& text) {
        return new wxStaticText(parent, id, text, wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
    };
    const int centre = wxALIGN_CENTER_VERTICAL | wxALL;

    // Account Information
    auto [accountBox, account] = group(_("Account Information"), false);
    wxBoxSizer* r = row(account);
    r->Add(59, 5, 0, centre, 1);
    r->Add(label(accountBox, wxID_STATIC, _("Username: ")), 0, centre, 1);
    m_userName = new wxTextCtrl(accountBox, ID_ACCOUNT_USERNAME, wxEmptyString, wxDefaultPosition, wxSize(230, -1));
    r->Add(m_userName, 1, centre, 1);
    r->Add(5, 5, 0, centre, 1);
    r = row(account);
    r->Add(label(accountBox, ID_ACCOUNT_PASSWORD_LABEL, _("Password: ")), 1, centre, 1);
    m_password = new wxTextCtrl(accountBox, ID_ACCOUNT_PASSWORD, wxEmptyString, wxDefaultPosition, wxSize(230, -1),
                                wxTE_PASSWORD);
    r->Add(m_password, 0, centre, 1);
    r->Add(5, 5, 0, centre, 1);

    // Weather Gateway
    auto [gatewayBox, gateway] = group(_("Weather Gateway"), false);
    r = row(gateway);
    r->Add(label(gatewayBox, ID_ACCOUNT_GATEWAY_LABEL, _("Gateway: ")), 0, centre, 1);
    // As wide as the longest host name needs.
    m_gateway = new wxComboBox(gatewayBox, ID_ACCOUNT_GATEWAY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                               nullptr, wxCB_DROPDOWN);
    r->Add(m_gateway, 1, centre, 1);
    r->Add(60, 5, 0, centre, 1);
    r = row(gateway);
    r->Add(80, 5, 0, centre, 1);
    r->Add(label(gatewayBox, ID_ACCOUNT_GATEWAY_LABEL, _("Port # ")), 1, centre, 1);
    // The catalogue's ports to choose from, and any other typed; as wide as
    // the largest port needs (FitPort).
    m_port = new wxComboBox(gatewayBox, ID_ACCOUNT_PORT, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                            nullptr, wxCB_DROPDOWN);
    r->Add(m_port, 0, centre, 1);
    r->Add(175, 5, 0, centre, 1);

    // Network Timeouts
    auto [timeoutBox, timeouts] = group(_("Network Timeouts"), false);
    r = row(timeouts);
    r->Add(72, 5, 0, centre, 1);
    r->Add(label(timeoutBox, wxID_STATIC, _("Seconds before connection time out:")), 0, centre, 1);
    m_connectionTimeout = new wxTextCtrl(timeoutBox, ID_ACCOUNT_CONNECTION_TIMEOUT, wxEmptyString);
    r->Add(m_connectionTimeout, 1, centre, 1);
    r->Add(1, 5, 0, centre, 1);
    r = row(timeouts);
    r->Add(label(timeoutBox, ID_ACCOUNT_XFER_TIMEOUT_LABEL, _("Seconds before receive/send time out:")), 1, centre, 1);
    m_xferTimeout = new wxTextCtrl(timeoutBox, ID_ACCOUNT_XFER_TIMEOUT, wxEmptyString);
    r->Add(m_xferTimeout, 0, centre, 1);
    r->Add(1, 5, 0, centre, 1);

    // Connection Information
    auto [connectionBox, connection] = group(_("Connection Information"), true);
    r = row(connection);
    r->Add(label(connectionBox, ID_ACCOUNT_CONNECTION_LABEL, _("Default Connection: ")), 0, centre, 1);
    m_connection = new wxChoice(connectionBox, ID_ACCOUNT_CONNECTION, wxDefaultPosition, wxSize(235, -1));
    r->Add(m_connection, 1, centre, 1);
    r->Add(17, 5, 0, centre, 1);
    auto* dialerRow = new wxBoxSizer(wxHORIZONTAL);
    connection->Add(dialerRow, 0, wxALIGN_LEFT | wxLEFT, 102);
    m_configureDialer = new wxButton(connectionBox, ID_ACCOUNT_DIALER, _("Configure Dialer"));
    dialerRow->Add(m_configureDialer, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT | wxTOP | wxBOTTOM, 2);

    AddFinishRow(main);

    // wxFILTER_NONE makes these validators only carry text to and from the settings copy, without
    // filtering what is typed.
    if (wizard) {
        CRegistry& settings = wizard->m_registry;
        m_userName->SetValidator(wxTextValidator(wxFILTER_NONE, &settings.m_gatewayInfo.username));
        m_password->SetValidator(wxTextValidator(wxFILTER_NONE, &settings.m_gatewayInfo.password));
        m_connectionTimeout->SetValidator(
            SecondsValidator(&settings.m_connectionTimeout, ConnSettings::kDefaultConnectionTimeout));
        m_xferTimeout->SetValidator(SecondsValidator(&settings.m_xferTimeout, ConnSettings::kDefaultXferTimeout));
    }
    EndPage();
    if (!wizard)
        return;

    CRegistry& settings = wizard->m_registry;
    const wxString& host = settings.m_gatewayInfo.gateway;
    bool hostListed = false;
    // The first host name equal to the stored host is selected. A stored host that is not in the
    // list is shown as typed text, so CopyToPrefs keeps it.
    for (size_t i = 0; i < wizard->m_hostNames.size(); ++i) {
        m_gateway->Append(wizard->m_hostNames[i]);
        if (!hostListed && wizard->m_hostNames[i] == host) {
            m_gateway->SetSelection(static_cast<int>(i));
            hostListed = true;
        }
    }
    if (!hostListed)
        m_gateway->SetValue(host);

    for (const wxString& port : wizard->m_ports)
        m_port->Append(port);
    // The entries are appended before the validator is set, so that TransferToWindow can find the
    // stored port among them. Calling it here shows that port at once, before FitPort sizes the
    // field to its content.
    m_port->SetValidator(PortValidator(&settings.m_gatewayPort));
    m_port->GetValidator()->TransferToWindow();
    FitPort();
    Bind(wxEVT_WIZARD_PAGE_SHOWN, &WizardPage10::OnPageShown, this);

    m_connection->Clear();
    for (const wxString& type : wizard->m_connectionTypes)
        m_connection->Append(type);
    // The match is exact and case-sensitive. When the stored connection is not listed, nothing is
    // selected and ShowConnectionType is not called, so the dialer button stays as it was created.
    const int typeIndex = wizard->m_connectionTypes.Index(settings.m_dunInfo.connection, true);
    if (typeIndex != wxNOT_FOUND) {
        m_connection->SetSelection(typeIndex);
        ShowConnectionType(typeIndex);
    }

    // Only the fields are disabled here; their validators stay bound to the username and password.
    if (tw::IsInstalledEventVersion()) {
        m_userName->Enable(false);
        m_password->Enable(false);
    }
}

void WizardPage10::FitPort()
{
    ConnSettings::FitPortField(m_port);
}

void WizardPage10::OnPageShown(wxWizardEvent& event)
{
    // Before the wizard lays the page out; once more when the loop runs
    // again, as the toolkit may measure the field anew in the page's font.
    event.Skip();
    FitPort();
    CallAfter(&WizardPage10::FitPort);
}

// A selection outside the list, such as wxNOT_FOUND, counts as not a dialer: the button is
// disabled and the tooltip is left as it was. Any listed type other than the network connection
// asks the shell for that dialer's status.
void WizardPage10::ShowConnectionType(int selection)
{
    ContentWizard* wizard = GetContentWizard();
    if (!wizard)
        return;
    const wxArrayString& types = wizard->m_connectionTypes;
    const bool known = selection >= 0 && selection < static_cast<int>(types.size());
    const bool dialer = known && types[selection] != CRegistry::kNetworkConnection;
    if (dialer)
        tw::TheShell().QueryAutodialerStatus(wizard->m_registry, types[selection]);
    m_configureDialer->Enable(dialer);
    // The tooltip is set only when the description list reaches that index and tooltips are on.
    if (known && selection < static_cast<int>(wizard->m_connectionDescriptions.size()) && ShowToolTips())
        m_connection->SetToolTip(wizard->m_connectionDescriptions[selection]);
}

void WizardPage10::OnDefaultConnectionSelected(wxCommandEvent& event)
{
    ShowConnectionType(m_connection->GetSelection());
    // Skipping lets other handlers see the choice too.
    event.Skip();
}

void WizardPage10::OnSatDialerButtonClick(wxCommandEvent& event)
{
    tw::TheShell().OpenAutoDialerService(true);
    event.Skip();
}

// Only the port, host and connection are written here; the username, password and timeouts reach
// the copy through their validators.
void WizardPage10::CopyToPrefs()
{
    ContentWizard* wizard = GetContentWizard();
    if (!wizard)
        return;
    CRegistry& settings = wizard->m_registry;

    // A text that is no port keeps the port the copy holds.
    ConnSettings::ReadPort(m_port->GetValue(), settings.m_gatewayPort);

    // With no selection, the typed host is taken unless it is empty, and an empty text keeps the
    // stored host; a selection beyond the host list changes nothing.
    const int host = m_gateway->GetSelection();
    if (host == wxNOT_FOUND) {
        const wxString typed = m_gateway->GetValue();
        if (!typed.empty())
            settings.m_gatewayInfo.gateway = typed;
    } else if (host < static_cast<int>(wizard->m_hostNames.size())) {
        settings.m_gatewayInfo.gateway = wizard->m_hostNames[host];
    }

    // Only a selection within the connection list changes the stored connection.
    const int type = m_connection->GetSelection();
    if (type != wxNOT_FOUND && type < static_cast<int>(wizard->m_connectionTypes.size()))
        settings.m_dunInfo.connection = wizard->m_connectionTypes[type];
}
