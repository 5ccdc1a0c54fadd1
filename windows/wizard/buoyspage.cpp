/*
 * Builds the buoy-picking wizard page: a map panel in its buoy-picker mode, help texts, a
 * cursor-coordinates label, zoom buttons, an unselect-all button and the Finish button. Once the
 * controls exist, the page gives the map its label and zoom limits and fills the map's buoy list
 * from the marine-zones database's Buoys table. The buttons act only on that panel. The wizard's
 * commit copies the panel's buoy list and stores buoy selections only when some buoy is marked
 * changed.
 */
#include "windows/wizard/buoyspage.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/wxsqlite3.h>

#include "windows/common/Shell.h"
#include "windows/map/MapPanel.h"
#include "windows/map/PickerSupport.h"
#include "windows/map/ShellMapInputs.h"
#include "platform/UiHooks.h"
#include "windows/common/ErrorGate.h"
#include "windows/wizard/contentwizard.h"

using tw::wizard::PageFont;

namespace {

// The values the base page is built from: the number 5, the strip and Finish control ids, and the
// side picture.
const ContentWizardPage::Frame kFrame = {5, WizardPage5::ID_WIZARDPAGE5_STRIP, WizardPage5::ID_BUOYS_FINISH,
                                         "res/wiz_Buoy.png", nullptr};

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(WizardPage5, ContentWizardPage);

wxBEGIN_EVENT_TABLE(WizardPage5, ContentWizardPage)
    EVT_BUTTON(ID_BUOY_ZOOM_IN, WizardPage5::OnZoomBuoyInClick)
    EVT_BUTTON(ID_BUOY_ZOOM_OUT, WizardPage5::OnZoomBuoyOutClick)
    EVT_BUTTON(ID_UNSELECT_BUOYS, WizardPage5::OnUnselectAllBuoys)
wxEND_EVENT_TABLE()

WizardPage5::WizardPage5()
    : ContentWizardPage(kFrame)
{
}

// The default constructor leaves the page for a later Create, as the dynamic-class machinery
// needs; this one builds the controls at once.
WizardPage5::WizardPage5(wxWizard* parent)
    : ContentWizardPage(kFrame)
{
    Create(parent);
}

void WizardPage5::CreateControls()
{
    wxBoxSizer* main = BeginPage();
    const wxFont font = PageFont(12, false);

    auto* promptRow = new wxBoxSizer(wxHORIZONTAL);
    main->Add(promptRow, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto* prompt = new wxStaticText(
        this, wxID_STATIC,
        _("Choose the Buoys from which you would like to receive reports, or click Next to skip:"));
    prompt->SetFont(PageFont(12, true));
    promptRow->Add(prompt, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    auto* column = new wxBoxSizer(wxVERTICAL);
    main->Add(column, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    m_mapPanel = new wxMapPanel(this, wxS("res/WorldmapTiff.PNG"), wxBITMAP_TYPE_PNG, wxMapPanel::kBuoyPicker,
                                tw::ShellMapInputs());
    column->Add(m_mapPanel, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    // These literals are not marked with _(), so each is translated at run time through
    // wxGetTranslation.
    for (const char* help : {"Left click on the buoy you wish to select (selected icons turn from yellow to green).",
                             "Right click and drag to move the map in any direction.",
                             "Double left click to zoom into the map."}) {
        auto* text = new wxStaticText(this, wxID_STATIC, wxGetTranslation(help));
        text->SetFont(font);
        column->Add(text, 0, wxALIGN_LEFT | wxLEFT | wxRIGHT, 5);
    }

    auto* zoomRow = new wxBoxSizer(wxHORIZONTAL);
    main->Add(zoomRow, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 2);
    auto* coordinatesPrompt = new wxStaticText(this, wxID_STATIC, _("Mouse Cursor Coordinates:"));
    coordinatesPrompt->SetFont(font);
    zoomRow->Add(coordinatesPrompt, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // A fixed width that does not follow the text keeps the zoom buttons from shifting as the
    // coordinates change under the mouse.
    m_coordinates = new wxStaticText(this, wxID_STATIC, wxEmptyString, wxDefaultPosition, wxSize(150, -1),
                                     wxST_NO_AUTORESIZE);
    m_coordinates->SetFont(font);
    // Room for the widest position the map writes, in the label's font.
    wxMapPanel::FitStatusLabel(m_coordinates);
    zoomRow->Add(m_coordinates, 0, wxALIGN_CENTER_VERTICAL | wxALL, 0);
    // A 100-pixel gap between the coordinates and the zoom buttons.
    zoomRow->Add(100, 5, 0, wxALIGN_CENTER_VERTICAL, 0);
    auto* zoomIn = new wxButton(this, ID_BUOY_ZOOM_IN, _("Zoom In"));
    if (ShowToolTips())
        zoomIn->SetToolTip(_("Click here or double-click or draw box on map to zoom in"));
    zoomRow->Add(zoomIn, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    zoomRow->Add(5, 5, 0, wxALIGN_CENTER_VERTICAL, 0);
    auto* zoomOut = new wxButton(this, ID_BUOY_ZOOM_OUT, _("Zoom Out"));
    if (ShowToolTips())
        zoomOut->SetToolTip(_("Zoom out"));
    zoomRow->Add(zoomOut, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    main->Add(bottom, 0, wxALIGN_RIGHT | wxALL, 0);
    // A 175-pixel spacer pushes the unselect button in from the right-aligned row's start.
    bottom->Add(175, 5, 0, wxALIGN_CENTER_VERTICAL, 0);
    auto* unselect = new wxButton(this, ID_UNSELECT_BUOYS, _("Unselect All Buoys"));
    if (ShowToolTips())
        unselect->SetToolTip(_("Unselect all previously selected buoys"));
    bottom->Add(unselect, 0, wxALIGN_BOTTOM | wxALL, 0);
    bottom->Add(5, 5, 0, wxALIGN_CENTER_VERTICAL, 0);
    auto* finishColumn = new wxBoxSizer(wxVERTICAL);
    bottom->Add(finishColumn, 0, wxALIGN_CENTER_VERTICAL | wxALL, 0);
    finishColumn->Add(5, 5, 0, wxALIGN_CENTER_HORIZONTAL, 0);
    finishColumn->Add(MakeFinishButton(), 0, wxALIGN_CENTER_HORIZONTAL | wxRIGHT, 10);

    EndPage();

    // Wired after EndPage, so the map writes the cursor position into the label and zooms within
    // the page's limits. The buoys come last, once the panel exists.
    m_mapPanel->m_statusLabel = m_coordinates;
    m_mapPanel->m_minZoom = kMinZoom;
    m_mapPanel->m_maxZoom = kMaxZoom;
    LoadBuoys();
}

void WizardPage5::LoadBuoys()
{
    // Emptied first, so a second load replaces the list rather than adding every buoy again.
    m_mapPanel->m_buoys.Empty();
    wxSQLite3Database* db = tw::TheShell().GetMarineZonesDb();
    try {
        if (!db || !db->IsOpen())
            throw wxSQLite3Exception(WXSQLITE_ERROR, _("the marine-zones database is not open"));
        {
            // Room for every buoy before the list is filled.
            wxSQLite3ResultSet count = db->ExecuteQuery("SELECT COUNT(*) AS rows FROM Buoys");
            // An empty count result gives 0 and no reservation. Alloc only reserves room, so a
            // count that differs from the rows read costs nothing but a reallocation.
            const int rows = count.NextRow() ? count.GetInt("rows", 0) : 0;
            if (rows > 0)
                m_mapPanel->m_buoys.Alloc(rows);
        }
        wxSQLite3ResultSet rows = db->ExecuteQuery("SELECT * FROM Buoys");
        // The map places each buoy from its own view; it draws nothing here
        // (the page is not shown yet).
        while (rows.NextRow()) {
            // A missing column reads as its default: "selected" as 0, so the buoy starts
            // unselected, and the position as 0.0.
            const bool selected = rows.GetInt("selected", 0) != 0;
            const wxString station = rows.GetString("StationID");
            const wxString name = rows.GetString("BuoyName");
            const double lon = rows.GetDouble("Longitude", 0.0);
            const double lat = rows.GetDouble("Latitude", 0.0);
            m_mapPanel->CreateBuoy(lat, lon, name, station, selected, nullptr);
        }
    } catch (wxSQLite3Exception& e) {
        // A map without buoys rather than a part of them.
        m_mapPanel->m_buoys.Empty();
        // Without a wizard parent, the failure leaves only the empty list. With one, it joins the
        // wizard's single box of what could not be read.
        if (ContentWizard* wizard = GetContentWizard())
            wizard->AddLoadError(_("Buoys: "), e);
    }
}

void WizardPage5::OnZoomBuoyInClick(wxCommandEvent&)
{
    m_mapPanel->ZoomIn();
}

void WizardPage5::OnZoomBuoyOutClick(wxCommandEvent&)
{
    m_mapPanel->ZoomOut();
}

void WizardPage5::OnUnselectAllBuoys(wxCommandEvent&)
{
    // No is the default button; any answer but Yes leaves every selection as it was.
    if (tw::MessageBox(wxS("Deselect All Buoys?"), wxS("Confirm Deselect All"), wxYES_NO | wxNO_DEFAULT,
                       tw::BoxParent(this))
        != wxYES)
        return;
    BuoyArray& buoys = m_mapPanel->m_buoys;
    for (size_t i = 0; i < buoys.GetCount(); ++i) {
        // Only buoys that were selected get the changed mark. With none selected, nothing is
        // marked, and the commit writes the settings file without touching the database.
        if (buoys[i].m_selected) {
            buoys[i].m_selected = false;
            buoys[i].m_changed = true;
        }
    }
    // The markers turn yellow at the next paint, asked for at once.
    m_mapPanel->DrawAllBuoys(nullptr);
}
