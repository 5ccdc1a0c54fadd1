/*
 * Builds the content wizard's preferences page: three two-choice radio pairs and two check-box
 * matrices, GRIB weather products by model and ocean products by source, each tied to a DLPrefs
 * bool field through member pointers in static tables. A matrix cell at row r, column c maps to
 * slot r * Columns + c of m_gribValues or m_oceanValues, and each check box gets a
 * wxGenericValidator on its slot. CreateControls lays the page out first and only then loads the
 * prefs into the slots and sets the radios. CopyToPrefs writes slots and radios back, so it needs
 * CreateControls to have run. Cells without a box still carry their field through load and store
 * unchanged.
 */
#include "windows/wizard/preferencespage.h"

#include <algorithm>

#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/valgen.h>

#include "platform/Accessible.h"
#include "windows/common/Shell.h"

using tw::wizard::MatrixCell;
using tw::wizard::MatrixColumn;
using tw::wizard::MatrixRow;
using tw::wizard::PageFont;
using tw::wizard::RadioPair;

namespace {

// A cell with neither a check box (id 0) nor a field: BuildMatrix puts a spacer there, LoadMatrix
// sets its slot false and StoreMatrix skips it.
constexpr MatrixCell None = {0, nullptr};

// A cell with a field but no check box. Its slot is loaded from the field and, with no validator
// to change it, is stored back unchanged, so the pref passes through the page as it was.
constexpr MatrixCell Carried(bool DLPrefs::*field)
{
    return {0, field};
}

// Page frame handed to ContentWizardPage by both constructors; it names this page's strip and
// Finish-button ids and its side image.
const ContentWizardPage::Frame kFrame = {10, WizardPage0::ID_WIZARDPAGE0_STRIP, WizardPage0::ID_PREFERENCES_FINISH,
                                         "res/wiz_Content-Preferences.png", nullptr};

constexpr const char* kRegional =
    " but at high and low spatial resolutions. High res file size is roughly 3x larger than low res for same "
    "area. 4 forecasts per day out 5 days.";

} // namespace

using P = DLPrefs;

// Header texts and tooltips for the nine GRIB columns, in the order the cells of kGribRows follow;
// BuildMatrix pairs headers[c] with cells[c], so the two tables must stay in step.
const MatrixColumn WizardPage0::kGribHeaders[kGribColumns] = {
    {"GFS", "The GFS GRIB model is a global model. As such, it models across land and sea (but does not model wave "
            "data). Moderate resolution outputs with 4 forecasts per day out to 7 days."},
    {"NMG", "The NMG model is a mix of models run by the Navy but does produce outputs across land and sea. "
            "Excellent for a second opinion to the GFS. Moderate resolution with 4 forecasts per day out to 7 days."},
    {"WW3", "The WW3 is an ocean-only model. Very good wind and wave outputs. Moderate resolution with 4 forecasts "
            "per day out to 7 days."},
    {"Mediterranean", "A regional model which forecasts wind and wave conditions only for the Mediterrenean but at "
                      "high and low spatial resolutions. High res file size is roughly 3x larger than low res for "
                      "same area. 4 forecasts per day out 5 days."},
    {"Baltic Sea", "A regional model which forecasts wind and wave conditions only for the Baltic Sea but at high "
                   "and low spatial resolutions. High res file size is roughly 3x larger than low res for same "
                   "area. 4 forecasts per day out 5 days."},
    {"Barents/Kara Seas", "A regional model which forecasts wind and wave conditions only for the Barents/Kara "
                          "Seas but at high and low spatial resolutions. High res file size is roughly 3x larger "
                          "than low res for same area. 4 forecasts per day out 5 days."},
    {"North Sea", "A regional model which forecasts wind and wave conditions only for the North Sea but at high and "
                  "low spatial resolutions. High res file size is roughly 3x larger than low res for same area. 4 "
                  "forecasts per day out 5 days."},
    {"Polar Regions", "A regional model which forecasts weather conditions for the European polar regions at high "
                      "and low spatial resolutions. High res file size is roughly 3x larger than low res for same "
                      "area. 4 forecasts per day out 5 days."},
    {"Continent", "A regional model which models the weather on the European continent at high and low spatial "
                  "resolutions.  High res file size is roughly 3x larger than low res for same area. 4 forecasts "
                  "per day out 5 days."},
};

// Columns: GFS, NMG, WW3, Med, Baltic, Barents, NorthSea, Polar, Continent.
const MatrixRow<WizardPage0::kGribColumns> WizardPage0::kGribRows[7] = {
    {"Wind",
     {{10260, &P::WizPrefs_GRIB_Wind_GFS}, {10264, &P::WizPrefs_GRIB_Wind_NMG}, {10266, &P::WizPrefs_GRIB_Wind_WW3},
      {10262, &P::WizPrefs_GRIB_Wind_Med}, {10268, &P::WizPrefs_GRIB_Wind_Baltic},
      {10278, &P::WizPrefs_GRIB_Wind_Barents}, {10280, &P::WizPrefs_GRIB_Wind_NorthSea},
      {10282, &P::WizPrefs_GRIB_Wind_Polar}, {10284, &P::WizPrefs_GRIB_Wind_Continent}}},
    {"Wave",
     {Carried(&P::WizPrefs_GRIB_Wave_GFS), {10265, &P::WizPrefs_GRIB_Wave_NMG}, {10267, &P::WizPrefs_GRIB_Wave_WW3},
      {10263, &P::WizPrefs_GRIB_Wave_Med}, {10269, &P::WizPrefs_GRIB_Wave_Baltic},
      {10279, &P::WizPrefs_GRIB_Wave_Barents}, {10281, &P::WizPrefs_GRIB_Wave_NorthSea},
      Carried(&P::WizPrefs_GRIB_Wave_Polar), Carried(&P::WizPrefs_GRIB_Wave_Continent)}},
    {"Surface Pressure",
     {{10270, &P::WizPrefs_GRIB_SurfacePressure_GFS}, {10274, &P::WizPrefs_GRIB_SurfacePressure_NMG}, None, None,
      None, None, None, {10374, &P::WizPrefs_GRIB_SurfacePressure_Polar},
      {10249, &P::WizPrefs_GRIB_SurfacePressure_Continent}}},
    {"500 mb",
     {{10312, &P::WizPrefs_GRIB_500mb_GFS}, {10373, &P::WizPrefs_GRIB_500mb_NMG}, None, None, None, None, None,
      {10244, &P::WizPrefs_GRIB_500mb_Polar}, {10250, &P::WizPrefs_GRIB_500mb_Continent}}},
    {"Cloud Cover",
     {{10271, &P::WizPrefs_GRIB_CloudCover_GFS}, {10275, &P::WizPrefs_GRIB_CloudCover_NMG}, None, None, None, None,
      None, {10247, &P::WizPrefs_GRIB_CloudCover_Polar}, {10251, &P::WizPrefs_GRIB_CloudCover_Continent}}},
    {"Precipitation",
     {{10272, &P::WizPrefs_GRIB_Precipitation_GFS}, {10276, &P::WizPrefs_GRIB_Precipitation_NMG}, None, None, None,
      None, None, {10248, &P::WizPrefs_GRIB_Precipitation_Polar}, {10252, &P::WizPrefs_GRIB_Precipitation_Continent}}},
    {"Air Temperature",
     {{10273, &P::WizPrefs_GRIB_AirTemp_GFS}, {10277, &P::WizPrefs_GRIB_AirTemp_NMG}, None, None, None, None, None,
      {10322, &P::WizPrefs_GRIB_AirTemp_Polar}, {10311, &P::WizPrefs_GRIB_AirTemp_Continent}}},
};

// Ocean column headers. A leading newline pads a one-line header to two lines so it sits level
// with the two-line ones; CellName turns that newline into a space and trims it for the accessible
// name.
const MatrixColumn WizardPage0::kOceanHeaders[kOceanColumns] = {
    {"\nTerrafin", "Terrafin is high quality ocean data derived from satellite imagery and with professional "
                   "interpretation. Available for Alaska, Canada, Hawaii, US continent, Mexico and Central America. "
                   "At least daily updates."},
    {"NOAA\nHycom", "NOAA Hycom is GRIB fishing data available in low (1/4 degree) and high (1/10 degree) spatial "
                    "resolutions. High resolution file size is roughly 4x larger than low res. "},
    {"Miami Hycom\n48N to 78S", "Miami Hycom is GRIB ocean data available at high spatial resolution (1/16th of a "
                                "degree). 3 model runs each week."},
    {"\nGLBOCN", "GLBOCN is baseline GRIB ocean data at low resolution (1/4 degree). 3 model runs each week."},
    {"\nHi Res GHRSST", "High spatial resolution (1/16 degree) sea temperature and surface currents. 3 model runs "
                        "each week."},
};

// Columns: Terrafin, NOAA, Miami, GLBOCN, GHRSST.
const MatrixRow<WizardPage0::kOceanColumns> WizardPage0::kOceanRows[5] = {
    {"Surface Currents",
     {{10135, &P::WizPrefs_OFD_SurfaceCurrents_Terrafin}, {10291, &P::WizPrefs_OFD_SurfaceCurrents_NOAA},
      {10296, &P::WizPrefs_OFD_SurfaceCurrents_Miami}, {10301, &P::WizPrefs_OFD_SurfaceCurrents_GLBOCN},
      Carried(&P::WizPrefs_OFD_SurfaceCurrents_GHRSST)}},
    {"Sea Surface Temperature",
     {{10287, &P::WizPrefs_OFD_SurfaceTemp_Terrafin}, {10292, &P::WizPrefs_OFD_SurfaceTemp_NOAA},
      {10297, &P::WizPrefs_OFD_SurfaceTemp_Miami}, {10302, &P::WizPrefs_OFD_SurfaceTemp_GLBOCN},
      {10307, &P::WizPrefs_OFD_SurfaceTemp_GHRSST}}},
    {"Sea Surface Height",
     {{10288, &P::WizPrefs_OFD_SurfaceHeight_Terrafin}, {10293, &P::WizPrefs_OFD_SurfaceHeight_NOAA},
      {10298, &P::WizPrefs_OFD_SurfaceHeight_Miami}, {10303, &P::WizPrefs_OFD_SurfaceHeight_GLBOCN},
      {10308, &P::WizPrefs_OFD_SurfaceHeight_GHRSST}}},
    {"Mixed Layer Depth",
     {Carried(&P::WizPrefs_OFD_MixedLayerDepth_Terrafin), {10005, &P::WizPrefs_OFD_MixedLayerDepth_NOAA},
      Carried(&P::WizPrefs_OFD_MixedLayerDepth_Miami), Carried(&P::WizPrefs_OFD_MixedLayerDepth_GLBOCN),
      Carried(&P::WizPrefs_OFD_MixedLayerDepth_GHRSST)}},
    {"Salinity",
     {Carried(&P::WizPrefs_OFD_Salinity_Terrafin), {10295, &P::WizPrefs_OFD_Salinity_NOAA},
      {10300, &P::WizPrefs_OFD_Salinity_Miami}, Carried(&P::WizPrefs_OFD_Salinity_GLBOCN),
      Carried(&P::WizPrefs_OFD_Salinity_GHRSST)}},
};

// Each pair holds a group label, a tooltip, the id and text of the choice meaning true, the id and
// text of the choice meaning false, and the DLPrefs field it sets. CreateControls indexes exactly
// three of them, so the count here and there must match.
const RadioPair WizardPage0::kRadios[3] = {
    {"Grib Resolution",
     "Some GRIBS are available in high or low resolution. High res GRIBS provide better detail but are much larger "
     "files.",
     10254, "High", 10255, "Low", &P::WizPrefs_GRIBRes},
    {"Background", "Color charts are usually larger files than black and white charts.", 10256, "Color", 10257,
     "Black/White", &P::WizPrefs_Background},
    {"Include Chartloom Broadband Animations",
     "Chartloom animations group sequential weather charts in one file to provide a moving sequence of weather. "
     "They are very informative but large. Recommended for high bandwidth connections only.",
     10258, "Yes", 10259, "No", &P::WizPrefs_IncludeAnimations},
};

namespace {

// Values and fields of a matrix, row by row.
template <size_t Columns, size_t Rows>
void LoadMatrix(const MatrixRow<Columns> (&rows)[Rows], const DLPrefs& prefs, bool* values)
{
    // Walks row by row, column by column. For the Wave row (r = 1) and WW3 column (c = 2) of the
    // nine-column GRIB matrix the slot is 1 * 9 + 2 = 11. values must hold at least Rows * Columns
    // bools: 63 for GRIB, 25 for ocean.
    for (size_t r = 0; r < Rows; ++r)
        for (size_t c = 0; c < Columns; ++c) {
            const MatrixCell& cell = rows[r].cells[c];
            // A cell without a field reads as false.
            values[r * Columns + c] = cell.field ? prefs.*(cell.field) : false;
        }
}

template <size_t Columns, size_t Rows>
void StoreMatrix(const MatrixRow<Columns> (&rows)[Rows], const bool* values, DLPrefs& prefs)
{
    for (size_t r = 0; r < Rows; ++r)
        for (size_t c = 0; c < Columns; ++c) {
            const MatrixCell& cell = rows[r].cells[c];
            // Only cells with a field are written; a Carried cell writes back the value LoadMatrix
            // put in its slot, since no control is bound to it.
            if (cell.field)
                prefs.*(cell.field) = values[r * Columns + c];
        }
}

// What a screen reader calls a cell's check box, which shows no text of its
// own: its column and its row as the page shows them ("GFS Wind"), a header
// of two lines read as one.
wxString CellName(const char* header, const char* label)
{
    // Translate first, then flatten. For "NOAA\nHycom" and "Salinity" the name is "NOAA Hycom
    // Salinity"; for "\nTerrafin" the newline becomes a space that the two trims (left, then
    // right) remove, giving "Terrafin Salinity".
    wxString column = wxGetTranslation(header);
    column.Replace("\n", " ");
    column.Trim(false).Trim(true);
    return column + " " + wxGetTranslation(label);
}

// The matrix in a flexible grid: header row, then per product its label and
// its cells (a check box, or a spacer where the page has none).
template <size_t Columns, size_t Rows>
wxFlexGridSizer* BuildMatrix(wxWindow* page, const char* corner, const MatrixColumn (&headers)[Columns],
                             const MatrixRow<Columns> (&rows)[Rows], bool* values, size_t labelsWithoutBottom)
{
    // One row more than products, for the headers, and one column more than cells, for the row
    // labels. Items fill the grid row-major: the corner, the headers, then each label followed by
    // its cells.
    auto* grid = new wxFlexGridSizer(static_cast<int>(Rows + 1), static_cast<int>(Columns + 1), 0, 0);
    grid->Add(new wxStaticText(page, wxID_STATIC, wxGetTranslation(corner)), 0,
              wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT, 5);
    for (const MatrixColumn& column : headers) {
        auto* header = new wxStaticText(page, wxID_STATIC, wxGetTranslation(column.header), wxDefaultPosition,
                                        wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
        if (ContentWizardPage::ShowToolTips())
            header->SetToolTip(wxGetTranslation(column.tooltip));
        grid->Add(header, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    }
    for (size_t r = 0; r < Rows; ++r) {
        // The first labelsWithoutBottom labels lose their bottom border. With the ocean matrix's
        // 4, only Salinity's label keeps all four sides; the GRIB matrix passes 0, so every label
        // has all borders.
        const int labelBorder = r < labelsWithoutBottom ? (wxTOP | wxLEFT | wxRIGHT) : wxALL;
        grid->Add(new wxStaticText(page, wxID_STATIC, wxGetTranslation(rows[r].label)), 0,
                  wxALIGN_CENTER_VERTICAL | labelBorder, 2);
        for (size_t c = 0; c < Columns; ++c) {
            const MatrixCell& cell = rows[r].cells[c];
            // Id 0 marks a cell without a check box, whether or not it has a field; a 5 by 5
            // spacer still fills its grid slot so the row-major order holds.
            if (cell.id == 0) {
                grid->Add(5, 5, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
                continue;
            }
            // The box has no text, so the screen-reader name set next is what identifies it.
            auto* box = new wxCheckBox(page, cell.id, wxEmptyString);
            tw::SetAccessible(box, tw::AccessibleRole::CheckBox,
                              CellName(headers[c].header, rows[r].label));
            // Starts unchecked; the validator bound below sets the real state when the page's data
            // is transferred to its controls, after CreateControls has loaded the slots.
            box->SetValue(false);
            // The validator keeps a pointer into values, so the array must outlive the box.
            // CopyToPrefs stores the slots, so a box's state reaches the prefs only once its
            // validator has copied it back.
            box->SetValidator(wxGenericValidator(&values[r * Columns + c]));
            grid->Add(box, 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL, 2);
        }
    }
    // The caller adds the returned sizer to one of its own, which then owns it.
    return grid;
}

// Adds a prompt in PageFont(12, true) in a row of its own, indented 10 pixels inside the page's
// main sizer.
void AddPromptRow(wxWindow* page, wxSizer* main, const wxString& text)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    main->Add(row, 0, wxLEFT, 10);
    auto* prompt = new wxStaticText(page, wxID_STATIC, text);
    prompt->SetFont(PageFont(12, true));
    row->Add(prompt, 0, wxALIGN_CENTER_VERTICAL | wxTOP | wxRIGHT, 10);
}

} // namespace

// Registers the class with wx's runtime type info, which the default constructor below serves for
// two-step creation.
wxIMPLEMENT_DYNAMIC_CLASS(WizardPage0, ContentWizardPage);

// Two-step construction: the window exists only after Create is called.
WizardPage0::WizardPage0()
    : ContentWizardPage(kFrame)
{
}

WizardPage0::WizardPage0(wxWizard* parent)
    : ContentWizardPage(kFrame)
{
    Create(parent);
}

void WizardPage0::CreateControls()
{
    // BeginPage and EndPage bracket the layout; every row below is added between them.
    wxBoxSizer* main = BeginPage();
    SetFont(PageFont(8, false));

    // One row per radio pair: its label, then the true and false buttons.
    for (const RadioPair& pair : kRadios) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        main->Add(row, 0, wxLEFT, 10);
        // 210 wide, or wider where the font needs it (FitLabels).
        auto* label = new wxStaticText(this, wxID_STATIC, wxGetTranslation(pair.label));
        label->SetMinSize(wxSize(210, -1));
        if (ShowToolTips())
            label->SetToolTip(wxGetTranslation(pair.tooltip));
        row->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT, 5);
        // wxRB_GROUP starts a new group at each pair's first button and the second button joins
        // it, so the three pairs toggle independently of one another.
        auto* yes = new wxRadioButton(this, pair.trueId, wxGetTranslation(pair.trueLabel), wxDefaultPosition,
                                      wxDefaultSize, wxRB_GROUP);
        yes->SetMinSize(wxSize(50, -1));
        // Both buttons start clear; the one matching the pref is set once the prefs are loaded at
        // the end of this method.
        yes->SetValue(false);
        row->Add(yes, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        auto* no = new wxRadioButton(this, pair.falseId, wxGetTranslation(pair.falseLabel));
        no->SetValue(false);
        row->Add(no, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    }

    AddPromptRow(this, main, _("Select your preferred sources for GRIB weather data:"));
    auto* gribRow = new wxBoxSizer(wxHORIZONTAL);
    main->Add(gribRow, 0, wxLEFT, 10);
    // GRIB matrix with the corner text "Product"; 0 leaves every row label with all borders.
    gribRow->Add(BuildMatrix(this, "Product", kGribHeaders, kGribRows, m_gribValues.data(), 0), 0,
                 wxALIGN_CENTER_VERTICAL | wxALL, 5);

    // The Finish button at the right of the provider matrix, level with its
    // foot: in a row of its own below, the page would be taller than a
    // small screen holds.
    AddPromptRow(this, main, _("Select your preferred sources for ocean and fishing data:"));
    auto* oceanRow = new wxBoxSizer(wxHORIZONTAL);
    main->Add(oceanRow, 0, wxEXPAND | wxLEFT, 10);
    // The ocean corner starts with a newline to match the two-line ocean headers; 4 drops the
    // bottom border of the first four row labels.
    oceanRow->Add(BuildMatrix(this, "\nProduct", kOceanHeaders, kOceanRows, m_oceanValues.data(), 4), 0,
                  wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // With the row expanded to the page's width, the stretch spacer takes the slack between the
    // matrix and the Finish column.
    oceanRow->AddStretchSpacer(1);
    oceanRow->Add(FinishColumn(), 0, wxALIGN_BOTTOM | wxALL, 0);
    EndPage();

    // Loading comes after layout because the validators already point at these slots; the boxes
    // show the values once data is transferred to them.
    const DLPrefs& prefs = Prefs();
    LoadMatrix(kGribRows, prefs, m_gribValues.data());
    LoadMatrix(kOceanRows, prefs, m_oceanValues.data());
    // Three matches the count of kRadios.
    for (size_t i = 0; i < 3; ++i) {
        // m_radioSeeds keeps the state each pair was loaded with.
        m_radioSeeds[i] = prefs.*(kRadios[i].field);
        // Checking one button of a group clears the other. GetRadio's result is used directly, so
        // the pair's ids must be those created above.
        GetRadio(m_radioSeeds[i] ? kRadios[i].trueId : kRadios[i].falseId)->SetValue(true);
    }
}

void WizardPage0::CopyToPrefs()
{
    DLPrefs& prefs = Prefs();
    // The slots hold what the validators last copied back from the boxes; cells with no field are
    // skipped.
    StoreMatrix(kGribRows, m_gribValues.data(), prefs);
    StoreMatrix(kOceanRows, m_oceanValues.data(), prefs);
    // The radios have no validator: their state is read as it is now.
    for (const RadioPair& pair : kRadios)
        prefs.*(pair.field) = GetRadio(pair.trueId)->GetValue();
}

wxRadioButton* WizardPage0::GetRadio(int id) const
{
    // Null if no child has the id or the child is not a radio button.
    return dynamic_cast<wxRadioButton*>(FindWindow(id));
}
