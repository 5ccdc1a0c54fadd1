/*
 * Builds the forecast-zone dialog: a map panel in its zone sub-map mode, a status label that the
 * panel writes the pointer position into, two zoom buttons, Accept Changes and Cancel. Zoom Out
 * starts disabled, is enabled by any Zoom In and disabled again when the panel's ZoomOut returns
 * false. Accept Changes runs the store step, if one was given, on the panel's zones and ends the
 * modal loop only when it succeeds or is absent.
 */
#include "windows/map/weatherzonedialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "windows/map/MapPanel.h"
#include "windows/map/ShellMapInputs.h"

wxIMPLEMENT_DYNAMIC_CLASS(WeatherZoneDialog, wxDialog);

wxBEGIN_EVENT_TABLE(WeatherZoneDialog, wxDialog)
    EVT_BUTTON(ID_WZ_ZOOM_IN, WeatherZoneDialog::OnWzZoomInClick)
    EVT_BUTTON(ID_WZ_ZOOM_OUT, WeatherZoneDialog::OnWzZoomOutClick)
    EVT_BUTTON(ID_WZ_OK, WeatherZoneDialog::OnButtonWzOkClick)
    EVT_BUTTON(ID_WZ_CANCEL, WeatherZoneDialog::OnButtonWzCancelClick)
wxEND_EVENT_TABLE()

WeatherZoneDialog::WeatherZoneDialog()
{
    Init();
}

WeatherZoneDialog::WeatherZoneDialog(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                     const wxSize& size, long style)
{
    Init();
    // Init first, so every control pointer is null until CreateControls sets it.
    Create(parent, id, caption, pos, size, style);
}

WeatherZoneDialog::~WeatherZoneDialog() = default;

void WeatherZoneDialog::Init()
{
    m_mapPanel = nullptr;
    m_positionLabel = nullptr;
    m_zoomOutButton = nullptr;
}

bool WeatherZoneDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                               const wxSize& size, long style)
{
    SetExtraStyle(wxWS_EX_VALIDATE_RECURSIVELY);
    if (!wxDialog::Create(parent, id, caption, pos, size, style, wxS("dialog")))
        return false;
    CreateControls();
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre();
    return true;
}

void WeatherZoneDialog::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    // The panel takes its picture and the application's current inputs at creation; the launcher
    // fills its zones later.
    m_mapPanel = new wxMapPanel(this, wxS("res/WorldmapTiff.PNG"), wxBITMAP_TYPE_PNG, wxMapPanel::kZoneSubMap,
                                tw::ShellMapInputs());
    top->Add(m_mapPanel, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 2);
    auto* statusBox = new wxStaticBoxSizer(wxHORIZONTAL, this, _("Status"));
    row->Add(statusBox, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    m_positionLabel = new wxStaticText(statusBox->GetStaticBox(), wxID_STATIC, _("Position: "), wxDefaultPosition,
                                       wxSize(150, -1), 0);
    wxMapPanel::FitStatusLabel(m_positionLabel);
    statusBox->Add(m_positionLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    // A 45 by 5 spacer between the status box and the buttons.
    row->Add(45, 5, 0, wxALIGN_CENTER_VERTICAL, 0);

    row->Add(new wxButton(this, ID_WZ_ZOOM_IN, _("Zoom In")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_zoomOutButton = new wxButton(this, ID_WZ_ZOOM_OUT, _("Zoom Out"));
    // Disabled until a Zoom In has made a zoom out possible.
    m_zoomOutButton->Enable(false);
    row->Add(m_zoomOutButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(new wxButton(this, ID_WZ_OK, _("Accept Changes"), wxDefaultPosition, wxDefaultSize, 0,
                          wxDefaultValidator, wxS("WZOK")),
             0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(new wxButton(this, ID_WZ_CANCEL, _("Cancel")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    // Set after the label exists; from here on the panel writes the pointer position into it.
    m_mapPanel->m_statusLabel = m_positionLabel;
}

wxBitmap WeatherZoneDialog::GetBitmapResource(const wxString&)
{
    // No bitmap resources: every name gives the null bitmap.
    return wxNullBitmap;
}

wxIcon WeatherZoneDialog::GetIconResource(const wxString&)
{
    return wxNullIcon;
}

void WeatherZoneDialog::OnWzZoomInClick(wxCommandEvent&)
{
    m_mapPanel->ZoomIn();
    m_zoomOutButton->Enable(true);
}

void WeatherZoneDialog::OnWzZoomOutClick(wxCommandEvent&)
{
    // Enabled state follows the panel: in, in, out (true, stays enabled), out (false, disabled).
    if (!m_mapPanel->ZoomOut())
        m_zoomOutButton->Enable(false);
}

void WeatherZoneDialog::OnButtonWzOkClick(wxCommandEvent&)
{
    // A store that fails keeps the dialog, and the zones as chosen, for
    // another Accept Changes or Cancel.
    if (m_store && !m_store(m_mapPanel->m_zones))
        return;
    // EndModal, so this dialog expects to be run with ShowModal.
    EndModal(wxID_OK);
}

void WeatherZoneDialog::OnButtonWzCancelClick(wxCommandEvent&)
{
    // Cancel runs no store step; the zones toggled on the panel are not stored.
    EndModal(wxID_CANCEL);
}
