/*
 * A modal dialog for picking a centre and a width: a mode-1 map above fields for latitude, N/S,
 * longitude, E/W and width in degrees, with OK, Cancel, zoom and view buttons. The caller fills it
 * with InitializePosition, which also zooms the map to the box or shows the whole world. A box
 * drawn on the map arrives as wxEVT_MAP_BOX, and OnMapBox rewrites the fields from it. After the
 * dialog closes, RetrievePosition parses the fields back into signed degrees. Validators tie the
 * three text fields to m_latText, m_lonText and m_widthText.
 */
#include "windows/map/mapdialog.h"

#include <cmath>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "core/Numbers.h"
#include "windows/common/Shell.h"
#include "core/PositionText.h"
#include "windows/map/MapGeometry.h"
#include "windows/map/MapPanel.h"
#include "windows/map/PickerSupport.h"
#include "windows/map/ShellMapInputs.h"
#include "platform/UiHooks.h"
#include "windows/common/ErrorGate.h"

wxIMPLEMENT_DYNAMIC_CLASS(MapDialog, wxDialog);

wxBEGIN_EVENT_TABLE(MapDialog, wxDialog)
    EVT_BUTTON(ID_MAPDIALOG_OK, MapDialog::OnButtonOkClick)
    EVT_BUTTON(ID_MAPDIALOG_CANCEL, MapDialog::OnButtonCancelClick)
    EVT_BUTTON(ID_MAPDIALOG_ZOOM_IN, MapDialog::OnButtonZoomInClick)
    EVT_BUTTON(ID_MAPDIALOG_ZOOM_OUT, MapDialog::OnButtonZoomOutClick)
    EVT_BUTTON(ID_MAPDIALOG_CHANGE_VIEW, MapDialog::OnButtonChangeViewClick)
wxEND_EVENT_TABLE()

MapDialog::MapDialog()
{
    // The pointers start null so the handlers' null checks hold before Create has run.
    Init();
}

MapDialog::MapDialog(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                     const wxSize& size, long style)
{
    Init();
    // Two-step creation: Init first, then the window and its controls.
    Create(parent, id, caption, pos, size, style);
}

MapDialog::~MapDialog() = default;

void MapDialog::Init()
{
    m_mapPanel = nullptr;
    m_positionLabel = nullptr;
    m_latCtrl = nullptr;
    m_nsChoice = nullptr;
    m_lonCtrl = nullptr;
    m_ewChoice = nullptr;
    m_widthCtrl = nullptr;
}

bool MapDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                       const wxSize& size, long style)
{
    // Recursive validation reaches the validators of fields placed inside the static boxes.
    SetExtraStyle(wxWS_EX_VALIDATE_RECURSIVELY | wxWS_EX_BLOCK_EVENTS);
    if (!wxDialog::Create(parent, id, caption, pos, size, style, wxS("dialog")))
        return false;
    CreateControls();
    // Sizes the dialog to fit its sizer's minimum.
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre();
    return true;
}

namespace {
// Wide enough for "151.172" in the toolkit's text fields.
constexpr int kFieldWidth = 80;
}

void MapDialog::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    // The three-argument dialog constructor makes a mode-1, 600 x 300 map. The file name is
    // ignored, and the world maps come from ShellMapInputs.
    m_mapPanel = new wxMapPanel(this, wxS("res/WorldmapTiff.PNG"), wxBITMAP_TYPE_PNG, tw::ShellMapInputs());
    top->Add(m_mapPanel, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 0, wxALL, 5);
    auto* statusBox = new wxStaticBoxSizer(wxHORIZONTAL, this, _("Status"));
    row->Add(statusBox, 0, wxALIGN_CENTER_VERTICAL);
    m_positionLabel = new wxStaticText(statusBox->GetStaticBox(), ID_MAPDIALOG_POSITION, _("Position: "),
                                       wxDefaultPosition, wxSize(150, -1));
    // The label is widened so that any position the map writes fits.
    wxMapPanel::FitStatusLabel(m_positionLabel);
    statusBox->Add(m_positionLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->AddSpacer(5);

    auto* params = new wxStaticBoxSizer(wxHORIZONTAL, this, _("Interactive Weather Parameters"));
    row->Add(params, 0, wxALIGN_CENTER_VERTICAL);
    wxWindow* box = params->GetStaticBox();
    params->Add(new wxStaticText(box, wxID_STATIC, _("Lat:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    // The validator copies m_latText into this field on TransferDataToWindow, and back on
    // TransferDataFromWindow.
    m_latCtrl = new wxTextCtrl(box, ID_MAPDIALOG_LAT, wxEmptyString, wxDefaultPosition, wxSize(kFieldWidth, -1), 0,
                               wxTextValidator(wxFILTER_NONE, &m_latText));
    params->Add(m_latCtrl, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    const wxString ns[] = {_("N"), _("S")};
    // Index 0 is N and 1 is S. The index is passed straight to SetZoom0Rect as nsFlag, and the E/W
    // index likewise as ewFlag.
    m_nsChoice = new wxChoice(box, ID_MAPDIALOG_NS, wxDefaultPosition, wxDefaultSize, 2, ns);
    m_nsChoice->SetSelection(0);
    params->Add(m_nsChoice, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    params->Add(new wxStaticText(box, wxID_STATIC, _("Lon: ")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    m_lonCtrl = new wxTextCtrl(box, ID_MAPDIALOG_LON, wxEmptyString, wxDefaultPosition, wxSize(kFieldWidth, -1), 0,
                               wxTextValidator(wxFILTER_NONE, &m_lonText));
    params->Add(m_lonCtrl, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    const wxString ew[] = {_("E"), _("W")};
    m_ewChoice = new wxChoice(box, ID_MAPDIALOG_EW, wxDefaultPosition, wxDefaultSize, 2, ew);
    m_ewChoice->SetSelection(0);
    params->Add(m_ewChoice, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    params->Add(new wxStaticText(box, wxID_STATIC, _("Width (Deg)")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    // The bound string and the field both start at 010, so an early TransferDataToWindow keeps
    // that width.
    m_widthText = wxS("010");
    m_widthCtrl = new wxTextCtrl(box, ID_MAPDIALOG_WIDTH, wxS("010"), wxDefaultPosition, wxSize(45, -1), 0,
                                 wxTextValidator(wxFILTER_NONE, &m_widthText));
    params->Add(m_widthCtrl, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto* ok = new wxButton(this, ID_MAPDIALOG_OK, _("OK"), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, wxS("OK"));
    buttons->Add(ok, 0, wxALL, 5);
    buttons->Add(new wxButton(this, ID_MAPDIALOG_CANCEL, _("Cancel")), 0, wxALL, 5);
    buttons->Add(new wxButton(this, ID_MAPDIALOG_ZOOM_IN, _("Zoom In")), 0, wxALL, 5);
    buttons->Add(new wxButton(this, ID_MAPDIALOG_ZOOM_OUT, _("Zoom Out")), 0, wxALL, 5);
    buttons->Add(new wxButton(this, ID_MAPDIALOG_CHANGE_VIEW, _("Change View")), 0, wxALL, 5);

    // The map writes the position under the pointer into this label.
    m_mapPanel->m_statusLabel = m_positionLabel;
    // Each box drawn on the map calls OnMapBox here.
    m_mapPanel->Bind(wxEVT_MAP_BOX, &MapDialog::OnMapBox, this);
}

void MapDialog::OnMapBox(MapBoxEvent& event)
{
    // Box events are ignored until the controls exist.
    if (!m_latCtrl)
        return;
    // The signed centre and width are turned into unsigned texts and the N/S and E/W choice
    // indices.
    const mapgeo::PickerFields f = mapgeo::PickerFieldsOf(event.GetLat(), event.GetLon(), event.GetWidth());
    m_latCtrl->SetValue(wxString::FromUTF8(f.latText.c_str()));
    m_lonCtrl->SetValue(wxString::FromUTF8(f.lonText.c_str()));
    m_nsChoice->SetSelection(f.nsIndex);
    m_ewChoice->SetSelection(f.ewIndex);
    m_widthCtrl->SetValue(wxString::FromUTF8(f.widthText.c_str()));
}

void MapDialog::InitializePosition(double lat, double lon, double width)
{
    m_widthText = wxString::FromUTF8(mapgeo::WidthFieldText(width).c_str());
    wxString lonText, ewLetter, latText, nsLetter;
    // The signed position is split into unsigned texts and letters; note that longitude comes
    // first.
    tw::FormatPosition(lon, lat, lonText, ewLetter, latText, nsLetter);
    m_latText = latText;
    m_lonText = lonText;
    // This selects by letter, so the letters must match the choices' strings.
    m_nsChoice->SetStringSelection(nsLetter);
    m_ewChoice->SetStringSelection(ewLetter);
    // Pushes the three bound strings into their fields.
    TransferDataToWindow();
    if (!m_mapPanel)
        return;
    // No area yet: the whole world, to find the area on.
    if (!mapgeo::PickerHasArea(width)) {
        m_mapPanel->ShowWholeWorld();
        m_mapPanel->Refresh();
        return;
    }
    // The box is given as magnitudes plus the hemisphere indices chosen just above, with zoom -1.
    m_mapPanel->SetZoom0Rect(static_cast<float>(std::fabs(lat)), static_cast<float>(std::fabs(lon)),
                             static_cast<float>(width), m_ewChoice->GetSelection(), m_nsChoice->GetSelection(), -1);
}

void MapDialog::RetrievePosition(double& lat, double& lon, double& width) const
{
    // The leading number of the field (whatever follows it is ignored); a
    // field that does not begin with one leaves the caller's value.
    tw::LeadingDouble(m_widthCtrl->GetValue(), width);
    // The signed position is rebuilt from the field texts and the selected letters, longitude
    // first.
    tw::UnFormatPosition(lon, lat, m_lonCtrl->GetValue(), m_latCtrl->GetValue(),
                                    m_ewChoice->GetStringSelection(), m_nsChoice->GetStringSelection());
}

wxBitmap MapDialog::GetBitmapResource(const wxString&)
{
    // No bitmap resources are used.
    return wxNullBitmap;
}

wxIcon MapDialog::GetIconResource(const wxString&)
{
    return wxNullIcon;
}

void MapDialog::OnButtonOkClick(wxCommandEvent&)
{
    // A width beyond the picker's range is refused and the dialog stays; a
    // field without a number leaves the caller's width as it was.
    double width = 0.0;
    // Only a width that parses and lies out of range is refused. Focus and selection are then put
    // on the width field.
    if (tw::LeadingDouble(m_widthCtrl->GetValue(), width) && !mapgeo::BoxWidthInRange(width)) {
        tw::MessageBox(wxString::FromUTF8(mapgeo::BoxWidthRefusal().c_str()), wxS("Error"), wxOK | wxICON_ERROR,
                       tw::BoxParent(this));
        m_widthCtrl->SetFocus();
        m_widthCtrl->SelectAll();
        return;
    }
    EndModal(wxID_OK);
}

void MapDialog::OnButtonCancelClick(wxCommandEvent&)
{
    EndModal(wxID_CANCEL);
}

void MapDialog::OnButtonZoomInClick(wxCommandEvent&)
{
    if (m_mapPanel)
        m_mapPanel->ZoomIn();
}

void MapDialog::OnButtonZoomOutClick(wxCommandEvent&)
{
    if (m_mapPanel)
        m_mapPanel->ZoomOut();
}

void MapDialog::OnButtonChangeViewClick(wxCommandEvent&)
{
    // Reloads the world map at the lowest world zoom.
    if (m_mapPanel)
        m_mapPanel->LoadWorldMap(wxMapPanel::kWorldMinZoom);
}
