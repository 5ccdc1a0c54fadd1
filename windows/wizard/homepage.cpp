/*
 * Builds the home location page: three sources for the home position, the content box size and the
 * home marker icon. The sources are the last GPS fix, a city from the wizard's m_tdwrNames list,
 * or a typed latitude and longitude with hemispheres. CreateControls fills the page from the
 * download preferences through HomeViewOf, which decides the source and city shown. The typed
 * position and box size are kept in members, moved into their fields when the page is shown and
 * read back when it is left. Validate refuses a bad manual position or box size before the page
 * may be left, and CopyToPrefs writes the answers. While shown, the page follows the shell's GPS
 * query to keep its position label current.
 */
#include "windows/wizard/homepage.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>

#include "core/PositionText.h"
#include "windows/common/Shell.h"
#include "windows/map/PickerSupport.h"
#include "platform/Locations.h"
#include "platform/UiHooks.h"
#include "windows/common/ErrorGate.h"
#include "windows/wizard/WizardRules.h"
#include "windows/wizard/contentwizard.h"

using tw::wizard::PageFont;

namespace {

// The frame both constructors hand to ContentWizardPage.
const ContentWizardPage::Frame kFrame = {8, WizardPage8::ID_WIZARDPAGE8_STRIP, WizardPage8::ID_HOME_FINISH,
                                         "res/wiz_Home-Location.png", nullptr};

// Begins both the label's first text and every text GpsPositionText builds.
const wxString kGpsPrefix = wxS("Most Recent GPS Position: ");

// Typing into a position field: digits, a point and a sign only.
void NumbersOnly(wxKeyEvent& event)
{
    // Keys that pass go on through Skip; any other key is swallowed. Control codes below space,
    // Delete and the special keys beyond WXK_START (arrows, Home, End and the like) pass, so
    // editing still works. A typed letter such as 'x' never reaches the field.
    const int key = event.GetKeyCode();
    if (key < WXK_SPACE || key == WXK_DELETE || key > WXK_START || (key >= '0' && key <= '9') || key == '.'
        || key == '-' || key == '+')
        event.Skip();
}

// A position field at least wide enough for the longest text it holds
// ("180.00", or a typed "-180.00") in its own font, whatever the text size,
// with a digit to spare for the cursor.
void FitPositionField(wxTextCtrl* field)
{
    // GetTextExtent measures the text in the field's own font and GetSizeFromTextSize adds the
    // control's border; the minimum never goes below the width the field was created with.
    const int width = field->GetSizeFromTextSize(field->GetTextExtent(wxS("-180.000"))).x;
    field->SetMinSize(wxSize(std::max(field->GetSize().x, width), -1));
}

} // namespace

// The order is the icon index: radio ID_ICON_0 + i shows kIcons[i], and HomeLocation_IconIdx
// stores i. GetBitmapResource loads only these names itself.
const char* const WizardPage8::kIcons[5] = {
    "res/PointerIcon-Crosshair-25.png", "res/PointerIcon-Yacht-25.png", "res/PointerIcon-Sailboat-25.png",
    "res/PointerIcon-Home-25.png", "res/PointerIcon-Hiker-25.png",
};

wxIMPLEMENT_DYNAMIC_CLASS(WizardPage8, ContentWizardPage);

wxBEGIN_EVENT_TABLE(WizardPage8, ContentWizardPage)
    EVT_RADIOBUTTON(ID_SOURCE_GPS, WizardPage8::OnHomeGpsRadioSelected)
    EVT_RADIOBUTTON(ID_SOURCE_CITY, WizardPage8::OnHomeCityRadioSelected)
    EVT_RADIOBUTTON(ID_SOURCE_MANUAL, WizardPage8::OnHomeManualRadioSelected)
wxEND_EVENT_TABLE()

WizardPage8::WizardPage8()
    : ContentWizardPage(kFrame)
{
}

WizardPage8::WizardPage8(wxWizard* parent)
    : ContentWizardPage(kFrame)
{
    Create(parent);
}

WizardPage8::~WizardPage8()
{
    // Ends the subscription taken when the page was shown; Subscribe ignores this when the page
    // was already left.
    Subscribe(false);
}

void WizardPage8::Subscribe(bool on)
{
    // m_subscribed keeps Notify to one call per change of state, however often the page is shown,
    // left or destroyed.
    if (on == m_subscribed)
        return;
    tw::TheShell().gpsQuery.Notify(on, wxCommandEventHandler(WizardPage8::OnGPSThreadUpdate), this);
    m_subscribed = on;
}

void WizardPage8::CreateControls()
{
    wxBoxSizer* main = BeginPage();
    const wxFont font = PageFont(12, false);

    auto* headingRow = new wxBoxSizer(wxHORIZONTAL);
    main->Add(headingRow, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto* heading = new wxStaticText(this, wxID_STATIC,
                                     _("Your Home Location is used by Tidewright as your geo-reference\nfor content "
                                       "downloads.  Your Home Location will be obtained from:"));
    heading->SetFont(PageFont(12, true));
    headingRow->Add(heading, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    auto* column = new wxBoxSizer(wxVERTICAL);
    main->Add(column, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto text = [&](const wxString& label, int width = -1) {
        auto* t = new wxStaticText(this, wxID_STATIC, label, wxDefaultPosition, wxSize(width, -1));
        t->SetFont(font);
        return t;
    };
    // Every radio starts unset; the group it joins follows from wxRB_GROUP and the order of
    // creation.
    auto radio = [&](int id, const wxString& label, long style = 0) {
        auto* r = new wxRadioButton(this, id, label, wxDefaultPosition, wxDefaultSize, style);
        r->SetValue(false);
        r->SetFont(font);
        return r;
    };

    // GPS
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    column->Add(row, 0, wxALL, 5);
    // wxRB_GROUP starts the source group. GPS, City List and Manual Lat/Lon Entry are created in
    // that order, before any other group flag, and so form one exclusive set.
    wxRadioButton* gps = radio(ID_SOURCE_GPS, _("GPS"), wxRB_GROUP);
    if (ShowToolTips())
        gps->SetToolTip(_("Use your GPS to provide home location information. GPS feed must be dedicated or "
                          "repeated to Tidewright port specified on upcoming GPS setup screen."));
    row->Add(gps, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(50, 5, 0, wxALIGN_CENTER_VERTICAL, 0);
    m_gpsLabel = text(kGpsPrefix);
    m_gpsLabel->Bind(wxEVT_LEFT_DOWN, [](wxMouseEvent& e) { e.Skip(); });
    row->Add(m_gpsLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    row = new wxBoxSizer(wxHORIZONTAL);
    column->Add(row, 0, wxALL, 5);
    row->Add(30, 5, 0, wxALIGN_CENTER_VERTICAL, 0);
    m_useLastGpsBox = new wxCheckBox(this, ID_USE_LAST_GPS,
                                     _("If GPS is disconnected, use last GPS positon as my Home Location"));
    m_useLastGpsBox->SetValue(false);
    m_useLastGpsBox->SetFont(font);
    row->Add(m_useLastGpsBox, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    // City
    wxRadioButton* city = radio(ID_SOURCE_CITY, _("City List"));
    if (ShowToolTips())
        city->SetToolTip(_("Click on the city list pulldown and select for your home location."));
    column->Add(city, 0, wxALL, 5);
    row = new wxBoxSizer(wxHORIZONTAL);
    column->Add(row, 0, wxALL, 5);
    row->Add(20, 5, 0, wxALIGN_CENTER_VERTICAL, 0);
    // Filled with the wizard's m_tdwrNames at the end of CreateControls; its index is also the
    // index into m_tdwrPositions.
    m_city = new wxChoice(this, ID_CITY);
    row->Add(m_city, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(text(_("Select City from List")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    // Manual position
    column->Add(radio(ID_SOURCE_MANUAL, _("Manual Lat/Lon Entry")), 0, wxALL, 5);
    struct Coordinate {
        const char* prompt;
        int textId;
        wxTextCtrl** text;
        int firstId;
        const char* first;
        int secondId;
        const char* second;
    };
    const Coordinate coordinates[] = {
        {"Latitude (xx.x)", ID_MANUAL_LAT, &m_latText, ID_NORTH, "N", ID_SOUTH, "S"},
        {"Longitude (yyy.y)", ID_MANUAL_LON, &m_lonText, ID_EAST, "E", ID_WEST, "W"},
    };
    // The two rows in a grid, so that the fields line up whatever the font.
    auto* grid = new wxFlexGridSizer(2, 5, 0, 0);
    column->Add(grid, 0, wxALL, 0);
    for (const Coordinate& c : coordinates) {
        // Each row holds a spacer, the prompt at 90 pixels wide, the field, and the two hemisphere
        // radios.
        grid->Add(20, 5, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
        grid->Add(text(wxGetTranslation(c.prompt), 90), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
        *c.text = new wxTextCtrl(this, c.textId, wxEmptyString, wxDefaultPosition, wxSize(75, -1));
        FitPositionField(*c.text);
        (*c.text)->Bind(wxEVT_CHAR, NumbersOnly);
        grid->Add(*c.text, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
        // The first hemisphere radio of each row starts its own group, so N/S and E/W are separate
        // pairs and neither joins the source group.
        grid->Add(radio(c.firstId, wxGetTranslation(c.first), wxRB_GROUP), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
        grid->Add(radio(c.secondId, wxGetTranslation(c.second)), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    }

    // Content box
    row = new wxBoxSizer(wxHORIZONTAL);
    column->Add(row, 0, wxALL, 5);
    wxStaticText* boxPrompt = text(_("Content Box Size (degrees, square)"));
    if (ShowToolTips())
        boxPrompt->SetToolTip(_("Specify the size of the square box within which you want Tidewright to search for "
                                "weather and ocean content possibly applicable to you. Your home location will be at "
                                "center of this box. A 20 to 30 degree box is recommended. A 30 degree box would "
                                "place 15 degrees to the east, west, north and south of your home location."));
    row->Add(boxPrompt, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_contentBoxText = new wxTextCtrl(this, ID_CONTENT_BOX, wxEmptyString, wxDefaultPosition, wxSize(60, -1));
    // Three characters at most, e.g. 30; ContentBoxProblem checks the value in Validate.
    m_contentBoxText->SetMaxLength(3);
    row->Add(m_contentBoxText, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    // Home marker
    wxStaticText* iconPrompt = text(_("Home Location Icon:"));
    if (ShowToolTips())
        iconPrompt->SetToolTip(_("This home location icon will appear on your Portal and Basic mode maps."));
    column->Add(iconPrompt, 0, wxALL, 5);
    row = new wxBoxSizer(wxHORIZONTAL);
    column->Add(row, 0, wxALL, 5);
    for (int i = 0; i < 5; ++i) {
        // The first icon radio starts the icon group, apart from the E/W pair made just before it.
        row->Add(radio(ID_ICON_0 + i, wxEmptyString, i == 0 ? wxRB_GROUP : 0), 0, wxALIGN_CENTER_VERTICAL | wxALL,
                 5);
        row->Add(new wxStaticBitmap(this, wxID_STATIC, GetBitmapResource(kIcons[i]), wxDefaultPosition,
                                    wxSize(25, 25)),
                 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    }

    AddFinishRow(main);

    // These validators move m_useLastGps and m_cityIndex in and out of their controls when the
    // base class transfers data on show and leave.
    m_useLastGpsBox->SetValidator(wxGenericValidator(&m_useLastGps));
    m_city->SetValidator(tw::wizard::ChoiceIndexValidator(&m_cityIndex));
    EndPage();

    const DLPrefs& prefs = Prefs();
    ContentWizard* wizard = GetContentWizard();
    m_city->Clear();
    std::vector<tw::wizard::CityPlace> cities;
    // Names and positions come from the same wizard arrays, so a list index matches an entry in
    // cities; with no wizard, both are empty.
    if (wizard) {
        m_city->Append(wizard->m_tdwrNames);
        for (size_t i = 0; i < wizard->m_tdwrPositions.GetCount(); ++i)
            cities.push_back({wizard->m_tdwrPositions[i].m_lat, wizard->m_tdwrPositions[i].m_lon});
    }
    m_useLastGps = prefs.HomeLocation_UseLastGPS;
    // The chosen source shows the home in use: a stored city that is not in
    // the list shows the first city, or, when that would move the home, the
    // stored city position as a manual entry.
    const tw::wizard::HomeView view = tw::wizard::HomeViewOf(
        prefs.HomeLocation_Source, prefs.HomeLocation_CityIdx, prefs.HomeLocation_CityLat,
        prefs.HomeLocation_CityLon, cities);
    // HomeViewOf picks both the city shown and the source, so m_source may be manual even though
    // the stored source was the city list.
    m_cityIndex = view.cityIndex;
    m_source = view.source;

    // When the stored city becomes a manual entry, the manual fields show the city's coordinates
    // instead of the stored manual ones.
    const double manualLat = view.storedCityAsManual ? prefs.HomeLocation_CityLat : prefs.HomeLocation_ManualLat;
    const double manualLon = view.storedCityAsManual ? prefs.HomeLocation_CityLon : prefs.HomeLocation_ManualLon;
    wxString lonText, ew, latText, ns;
    // FormatPosition takes longitude first and gives each number's text and hemisphere letter;
    // anything but "S" shows north and anything but "W" shows east.
    tw::FormatPosition(manualLon, manualLat, lonText, ew, latText, ns);
    m_manualLat = latText;
    m_manualLon = lonText;
    GetRadio(ns == "S" ? ID_SOUTH : ID_NORTH)->SetValue(true);
    GetRadio(ew == "W" ? ID_WEST : ID_EAST)->SetValue(true);

    // The stored last GPS fix, joined by " - "; live updates later use " -- ".
    m_gpsLabel->SetLabel(GpsPositionText(prefs.HomeLocation_GPSLat, prefs.HomeLocation_GPSLon, wxS(" - ")));

    SelectSource(m_source);

    m_contentBox = prefs.HomeLocation_ContentBox;
    m_iconIndex = prefs.HomeLocation_IconIdx;
    // An icon index outside 0 to 4 sets no radio here; CopyToPrefs then stores 0 when none reads
    // as set.
    if (m_iconIndex >= 0 && m_iconIndex < 5)
        GetRadio(ID_ICON_0 + m_iconIndex)->SetValue(true);
}

wxString WizardPage8::GpsPositionText(double lat, double lon, const wxString& separator)
{
    // Rejects NaN, infinity and out-of-range values: lat 95 or lon -181 gives "Most Recent GPS
    // Position: Not Available.". A valid fix reads latitude, hemisphere, separator, longitude,
    // hemisphere.
    if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90.0 || std::fabs(lon) > 180.0)
        return kGpsPrefix + "Not Available.";
    wxString lonText, ew, latText, ns;
    tw::FormatPosition(lon, lat, lonText, ew, latText, ns);
    return kGpsPrefix + latText + " " + ns + separator + lonText + " " + ew;
}

wxRadioButton* WizardPage8::GetRadio(int id) const
{
    return dynamic_cast<wxRadioButton*>(FindWindow(id));
}

void WizardPage8::SelectSource(int source)
{
    // Any source other than 0 or 1 is treated as manual, e.g. 2 or an unexpected 7.
    const int radio = source == 0 ? ID_SOURCE_GPS : source == 1 ? ID_SOURCE_CITY : ID_SOURCE_MANUAL;
    GetRadio(radio)->SetValue(true);
    m_useLastGpsBox->Enable(source == 0);
    m_city->Enable(source == 1);
    // Only the chosen source's controls are enabled: the last-GPS box for GPS, the city choice for
    // the city list, and the two fields and four hemisphere radios for manual entry.
    for (int id : {ID_MANUAL_LAT, ID_MANUAL_LON, ID_NORTH, ID_SOUTH, ID_EAST, ID_WEST})
        FindWindow(id)->Enable(source == 2);
}

void WizardPage8::OnHomeGpsRadioSelected(wxCommandEvent&)
{
    SelectSource(0);
}

void WizardPage8::OnHomeCityRadioSelected(wxCommandEvent&)
{
    SelectSource(1);
}

void WizardPage8::OnHomeManualRadioSelected(wxCommandEvent&)
{
    SelectSource(2);
}

bool WizardPage8::TransferDataToWindow()
{
    Subscribe(true);
    // The base transfer runs the validators first. The fields are then set with ChangeValue, which
    // sends no text event, from the members kept while the page was away.
    const bool ok = ContentWizardPage::TransferDataToWindow();
    m_latText->ChangeValue(m_manualLat);
    m_lonText->ChangeValue(m_manualLon);
    m_contentBoxText->ChangeValue(wxString::Format("%d", m_contentBox));
    return ok;
}

bool WizardPage8::TransferDataFromWindow()
{
    // Leaving stops the live updates of the GPS label.
    Subscribe(false);
    const bool ok = ContentWizardPage::TransferDataFromWindow();
    m_manualLat = m_latText->GetValue();
    m_manualLon = m_lonText->GetValue();
    // The typed text is parsed with the current size passed in as well.
    m_contentBox = tw::wizard::ContentBoxFromText(m_contentBoxText->GetValue(), m_contentBox);
    return ok;
}

bool WizardPage8::Validate()
{
    // The typed position is checked only when the manual source is chosen; the content box is
    // checked for every source.
    if (GetRadio(ID_SOURCE_MANUAL)->GetValue()) {
        const tw::wizard::ManualPosition p = tw::wizard::ReadManualPosition(
            m_latText->GetValue(), m_lonText->GetValue(), GetRadio(ID_NORTH)->GetValue(), GetRadio(ID_EAST)->GetValue());
        const wxString problem = tw::wizard::ManualPositionProblem(p);
        if (!problem.empty()) {
            // After the warning, focus goes to the field to fix: the latitude when it failed,
            // otherwise the longitude.
            tw::MessageBox(problem, wxS("Warning"), wxOK | wxICON_WARNING | wxCENTRE,
                           tw::BoxParent(this));
            (p.latOk ? m_lonText : m_latText)->SetFocus();
            return false;
        }
    }
    const wxString boxProblem = tw::wizard::ContentBoxProblem(m_contentBoxText->GetValue());
    if (!boxProblem.empty()) {
        tw::MessageBox(boxProblem, wxS("Warning"), wxOK | wxICON_WARNING | wxCENTRE, tw::BoxParent(this));
        m_contentBoxText->SetFocus();
        // False keeps the wizard on this page.
        return false;
    }
    return ContentWizardPage::Validate();
}

void WizardPage8::CopyToPrefs()
{
    DLPrefs& prefs = Prefs();
    prefs.HomeLocation_UseLastGPS = m_useLastGps;
    ContentWizard* wizard = GetContentWizard();
    // The city position is stored only for an index inside the wizard's m_tdwrPositions; otherwise
    // the stored city stays as it was.
    if (wizard && m_cityIndex >= 0 && m_cityIndex < static_cast<int>(wizard->m_tdwrPositions.GetCount())) {
        prefs.HomeLocation_CityIdx = m_cityIndex;
        prefs.HomeLocation_CityLat = wizard->m_tdwrPositions[m_cityIndex].m_lat;
        prefs.HomeLocation_CityLon = wizard->m_tdwrPositions[m_cityIndex].m_lon;
    }
    // City List set, or no source radio set at all, stores 1.
    if (GetRadio(ID_SOURCE_GPS)->GetValue())
        prefs.HomeLocation_Source = 0;
    else if (GetRadio(ID_SOURCE_MANUAL)->GetValue())
        prefs.HomeLocation_Source = 2;
    else
        prefs.HomeLocation_Source = 1;

    // Stored whatever the source; a coordinate out of range (typed while
    // another source was chosen) keeps the stored one.
    const tw::wizard::ManualPosition p = tw::wizard::ReadManualPosition(
        m_manualLat, m_manualLon, GetRadio(ID_NORTH)->GetValue(), GetRadio(ID_EAST)->GetValue());
    if (p.latOk)
        prefs.HomeLocation_ManualLat = p.lat;
    if (p.lonOk)
        prefs.HomeLocation_ManualLon = p.lon;

    prefs.HomeLocation_ContentBox = m_contentBox;
    // Defaults to 0 and takes the first icon radio that reads as set.
    prefs.HomeLocation_IconIdx = 0;
    for (int i = 0; i < 5; ++i) {
        if (GetRadio(ID_ICON_0 + i)->GetValue()) {
            prefs.HomeLocation_IconIdx = i;
            break;
        }
    }
}

void WizardPage8::OnGPSThreadUpdate(wxCommandEvent& event)
{
    event.Skip();   // every subscriber is told
    // A zero int carries no position; the label keeps its last text.
    if (event.GetInt() == 0)
        return;
    double lat = 0.0;
    double lon = 0.0;
    wxString text;
    if (!tw::TheShell().gpsQuery.GetPosition(lat, lon, text)) {
        // On failure the label shows the query's text instead of a position.
        m_gpsLabel->SetLabel("GPS Error: " + text);
    } else {
        m_gpsLabel->SetLabel(GpsPositionText(lat, lon, wxS(" -- ")));
    }
    // The label's length changes with each text, so the page is laid out again.
    Layout();
}

wxBitmap WizardPage8::GetBitmapResource(const wxString& name)
{
    // Only the five marker pictures are loaded here, as PNG files from the resources directory;
    // any other name goes to the base page.
    for (const char* icon : kIcons) {
        if (name == icon) {
            wxBitmap bitmap;
            bitmap.LoadFile(tw::ResourcesDir() + "/" + name, wxBITMAP_TYPE_PNG);
            return bitmap;
        }
    }
    return ContentWizardPage::GetBitmapResource(name);
}
