/*
 * Implements the wizard rules that need no window: it maps chain places to page numbers through
 * one fixed chain table, looks strip buttons up in a fixed button table by page number or id and
 * builds their image paths, and turns GPS choice indices into line settings. It also reconciles
 * the stored home with the city list, reads and checks the typed content box and manual position,
 * and resolves region picker codes to map views through two region tables. The functions keep no
 * state between calls; the pointers and references they return point into static tables that live
 * as long as the program.
 */
#include "windows/wizard/WizardRules.h"

#include <algorithm>
#include <cmath>

#include "core/Numbers.h"
#include "core/PositionText.h"

namespace tw::wizard {

// ---------------------------------------------------------------- pages

namespace {

// The wizard page number at each place of the chain.
constexpr int kChain[kChainLength] = {0, 1, 2, 3, 4, 5, 6, 7, 10, 8, 9, 11};

} // namespace

// A place below 0 or from 12 up gives 0, the same as the welcome page at place 0, so the result
// alone cannot tell the two apart.
int PageNumberAtPlace(int place)
{
    return place >= 0 && place < kChainLength ? kChain[place] : 0;
}

int PlaceOfPageNumber(int pageNumber)
{
    // 12 is folded onto 1 before the range check, so 12 and 1 both find place 1; for example, 10
    // is found at place 8 and 8 at place 9.
    if (pageNumber == 12)
        pageNumber = 1;
    if (pageNumber < 1 || pageNumber > 11)
        return -1;
    // The search starts at place 1 because place 0 is the welcome page, which has no page number
    // to match.
    for (int place = 1; place < kChainLength; ++place)
        if (kChain[place] == pageNumber)
            return place;
    return -1;
}

// PlaceOfPageNumber never returns 0, so place > 0 separates a found page from -1; for example, 13
// gives -1 there and becomes 0, the welcome page.
int StartPlace(int pageNumber)
{
    if (pageNumber == 0)
        return -1;
    const int place = PlaceOfPageNumber(pageNumber);
    return place > 0 ? place : 0;
}

// ---------------------------------------------------------------- page strip

namespace {

// Rows follow chain places 1 to 11, so the eighth button is page 10, as kChain has it, and x grows
// by 54 per place: place 11 is at 13 + 54 * 10 = 553.
const StripButton kStrip[kStripButtons] = {
    {1, 13, 10136, "GribWeather", "GRIB Weather products", 1},
    {2, 67, 10137, "WeatherCharts", "Classical weather charts", 2},
    {3, 121, 10138, "TextForecast", "Text forecasts", 3},
    {4, 175, 10139, "SatelliteImagery", "Satellite imagery", 4},
    {5, 229, 10140, "Buoys", "Buoy reports", 5},
    {6, 283, 10141, "SurfaceCurrents", "Surface currents and ocean data", 6},
    {7, 337, 10142, "GribFishing", "GRIB Fishing products", 7},
    {8, 391, 10145, "Preferences", "GRIB model and data preferences", 10},
    {9, 445, 10143, "Home", "Home Location settings", 8},
    {10, 499, 10144, "GPS", "GPS settings", 9},
    {11, 553, 10146, "Gateway", "Tidewright account control settings", 11},
};

} // namespace

const StripButton* StripButtons()
{
    return kStrip;
}

const StripButton* StripButtonOfPage(int pageNumber)
{
    // A linear search in which the first match wins; page numbers and ids are distinct across the
    // rows, so at most one row matches.
    for (const StripButton& b : kStrip)
        if (b.pageNumber == pageNumber)
            return &b;
    return nullptr;
}

const StripButton* StripButtonOfId(int id)
{
    for (const StripButton& b : kStrip)
        if (b.id == id)
            return &b;
    return nullptr;
}

// The stem is put in unchanged: the Home button gives "res/tool_Home.png".
wxString StripFace(const StripButton& button)
{
    return wxString::Format("res/tool_%s.png", button.stem);
}

wxString StripSelectFace(const StripButton& button)
{
    return wxString::Format("res/tool_%s_select.png", button.stem);
}

wxString StripOverFace(const StripButton& button)
{
    return wxString::Format("res/tool_%s_over.png", button.stem);
}

// ---------------------------------------------------------------- GPS setup

int TimeOutSecondsForIndex(int index)
{
    // Index 1, any index above 3 and a negative one such as -1 all fall to the default, so they
    // give 2 seconds.
    switch (index) {
    case 0: return 1;
    case 2: return 5;
    case 3: return 10;
    default: return 2;
    }
}

int BaudForIndex(int index)
{
    switch (index) {
    case 0: return 2400;
    case 2: return 9600;
    case 3: return 19200;
    default: return 4800;
    }
}

int DataBitsForIndex(int index)
{
    // Every index except 0, including negative ones, gives 8 data bits.
    return index == 0 ? 7 : 8;
}

int StopBitsForIndex(int index)
{
    switch (index) {
    case 0: return 0;
    case 2: return 2;
    default: return 1;
    }
}

int ParityForIndex(int index)
{
    // Indices 1 to 4 pass through as they are; 0, negative and larger indices give 0.
    return index >= 1 && index <= 4 ? index : 0;
}

// For example, with listed {"COM1", "COM3"}: a stored "COM3" selects 1 and leaves the list as it
// is; a stored "COM5" is appended and selects 2; a stored "com3" is appended too, because the
// match is case-sensitive. An empty stored port copies the list and selects -1.
wxArrayString GpsPortEntries(const wxArrayString& listed, const wxString& stored, int& selected)
{
    wxArrayString entries = listed;
    selected = -1;
    if (stored.empty())
        return entries;
    selected = entries.Index(stored, true);   // exact case, as device names are
    if (selected == wxNOT_FOUND) {
        entries.Add(stored);
        selected = static_cast<int>(entries.size()) - 1;
    }
    return entries;
}

// ---------------------------------------------------------------- home location

namespace {

// The same place as the page shows positions: to two decimals.
bool SamePlace(double lat1, double lon1, double lat2, double lon2)
{
    constexpr double kShown = 0.005;
    // The comparison is strict and done per coordinate: 40.712 and 40.716 differ by 0.004 and
    // count as the same place, while a difference of 0.005 does not.
    return std::fabs(lat1 - lat2) < kShown && std::fabs(lon1 - lon2) < kShown;
}

} // namespace

// For example, with source 1, index 7 and 3 cities, the first city at (10, 20) and the stored
// position at (11, 20): the index becomes 0, and because the place differs the source becomes 2
// with storedCityAsManual set. A stored (10.001, 20.002) keeps source 1.
HomeView HomeViewOf(int source, int cityIndex, double cityLat, double cityLon, const std::vector<CityPlace>& cities)
{
    HomeView view;
    view.source = source == 0 || source == 1 ? source : 2;
    const int count = static_cast<int>(cities.size());
    // A valid index returns here without comparing positions, even when the city is the source.
    if (cityIndex >= 0 && cityIndex < count) {
        view.cityIndex = cityIndex;
        return view;
    }
    view.cityIndex = count > 0 ? 0 : -1;
    // count == 0 is tested first, so cities[0] is never read from an empty list.
    if (view.source == 1
        && (count == 0 || !SamePlace(cities[0].lat, cities[0].lon, cityLat, cityLon))) {
        view.source = 2;
        view.storedCityAsManual = true;
    }
    return view;
}

// For example, "250" gives 180, "0" gives 1, and a text in which LeadingInt finds no number keeps
// `previous`.
int ContentBoxFromText(const wxString& text, int previous)
{
    int value = 0;
    if (!LeadingInt(text, value))
        return previous;
    return std::clamp(value, kMinContentBox, kMaxContentBox);
}

wxString ContentBoxProblem(const wxString& text)
{
    // The value is read as long long, so a typed value outside int's range is still compared and
    // refused; "500" gives the message and "45" an empty text.
    long long value = 0;
    if (ReadInteger(text, value) == NumberRead::None)
        return wxString();
    if (value >= kMinContentBox && value <= kMaxContentBox)
        return wxString();
    return wxString::Format("The content box size must be a number of degrees from %d to %d.", kMinContentBox,
                            kMaxContentBox);
}

ManualPosition ReadManualPosition(const wxString& latText, const wxString& lonText, bool north, bool east)
{
    ManualPosition p;
    p.lat = LeadingDouble(latText);
    p.lon = LeadingDouble(lonText);
    // UnFormatPosition takes longitude first. The range checks come after it, on the signed
    // values, and isfinite also refuses NaN and infinity; for example, "95" north gives latOk
    // false.
    UnFormatPosition(p.lon, p.lat, east ? wxS("E") : wxS("W"), north ? wxS("N") : wxS("S"));
    p.latOk = std::isfinite(p.lat) && std::fabs(p.lat) <= 90.0;
    p.lonOk = std::isfinite(p.lon) && std::fabs(p.lon) <= 180.0;
    return p;
}

// When both coordinates fail, the two messages are joined by a newline.
wxString ManualPositionProblem(const ManualPosition& position)
{
    wxString text;
    if (!position.latOk)
        text += "The latitude must lie between 0 and 90 degrees north or south.";
    if (!position.lonOk) {
        if (!text.empty())
            text += "\n";
        text += "The longitude must lie between 0 and 180 degrees east or west.";
    }
    return text;
}

// ---------------------------------------------------------------- forecast zones

namespace {

// Every regional view shares this scale as its pixelsPerDegree, while each row brings its own
// zoom, corner and centre.
constexpr double kSubMapScale = 11.37;
constexpr const char* kUS = "res/US800_400.png";
constexpr const char* kCaribbean = "res/Carribean_800_400.png";
constexpr const char* kAlaska = "res/Alaska_800_400.png";
constexpr const char* kPacific = "res/Pacific_Hawaii_800_400.png";

struct RegionRow {
    int code;
    const char* region;
    const char* image;
    double zoom;
    double topLat;
    double leftLon;
    int centreX;
    int centreY;
};

const RegionRow kCoastal[] = {
    {1, "WEST", kUS, 1.3, 51.3, -132.5, 94, 107},
    {2, "EAST", kUS, 2.5, 51.3, -132.5, 665, 130},
    {3, "GREAT_LAKES", kUS, 2.0, 51.3, -132.5, 547, 61},
    {4, "SOUTH", kUS, 2.0, 51.3, -132.5, 572, 245},
    {5, "GULF", kCaribbean, 2.0, 41.045, -113.467, 290, 170},
    {6, "ALASKA", kAlaska, 0.775, 82.8, 162.8, 400, 200},
    {7, "PACIFIC_ISLANDS", kPacific, 0.8, 32.9, 139.8, 400, 200},
    {8, "PR_VI", kCaribbean, 7.0, 41.045, -113.467, 540, 260},
};

// The region name follows "OFFSHORE_".
const RegionRow kOffshore[] = {
    {5, "Gulf", kCaribbean, 1.0, 41.045, -113.467, 265, 180},
    {6, "Alaska", kAlaska, 0.775, 82.8, 162.8, 400, 200},
    {9, "West Coast", kUS, 1.0, 51.3, -132.5, 200, 100},
    {10, "Atlantic", kUS, 0.8, 51.3, -132.5, 415, 196},
    {11, "Caribbean", kCaribbean, 0.8, 41.045, -113.467, 460, 270},
    {12, "Arctic", kAlaska, 0.775, 82.8, 162.8, 400, 200},
    {13, "Hawaii", kPacific, 0.8, 32.9, 139.8, 400, 200},
};

// The first row with the code fills `out`, and the prefix goes before the table's name: offshore
// 10 gives "OFFSHORE_Atlantic" and coastal 2 gives "EAST". On a miss `out` is left untouched.
template <size_t N>
bool Find(const RegionRow (&rows)[N], int code, const char* prefix, ZoneRegion& out)
{
    for (const RegionRow& r : rows) {
        if (r.code != code)
            continue;
        out.code = code;
        out.region = wxString(prefix) + r.region;
        out.view = ZoneView{r.image, r.zoom, r.topLat, r.leftLon, kSubMapScale, 800, 400, r.centreX, r.centreY};
        return true;
    }
    return false;
}

} // namespace

bool CoastalRegion(int code, ZoneRegion& out)
{
    return Find(kCoastal, code, "", out);
}

bool OffshoreRegion(int code, ZoneRegion& out)
{
    return Find(kOffshore, code, "OFFSHORE_", out);
}

ZoneRegion HighSeasRegion()
{
    ZoneRegion r;
    r.code = 0;
    r.region = "HIGHSEAS";
    // 4096 / 360 makes a degree about 11.38 pixels wide across the 4096 by 2048 image, and the
    // centre (2048, 1024) is the middle of that image.
    r.view = ZoneView{"res/WorldmapTiffAnti.png", 0.1, 90.0, 0.001, 4096.0 / 360.0, 4096, 2048, 2048, 1024};
    return r;
}

const wxArrayString& CoastalExcludedZones()
{
    // Built once, on the first call, from twelve codes; later calls return the same array.
    static const wxArrayString codes = [] {
        wxArrayString a;
        for (const char* c : {"ANZ070", "ANZ170", "ANZ270", "ANZ271", "ANZ272", "ANZ273", "ANZ370", "ANZ470",
                              "ANZ670", "AMZ170", "AMZ270", "AMZ370"})
            a.Add(c);
        return a;
    }();
    return codes;
}

} // namespace tw::wizard
