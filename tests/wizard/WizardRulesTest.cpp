// The wizard's rules that need no window: the chain and its page numbers,
// where a run starts, the strip's buttons, the GPS settings behind each
// choice and the port list, what the home page opens on, the content box and
// the typed position, the zone regions.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "windows/wizard/WizardRules.h"

using namespace tw::wizard;

// Place is a position in the chain and page number is the wizard's own page id. The two differ
// only where the preferences page (10) comes before 8 and 9. So place 8 gives page 10, page 10
// gives place 8, and page 8 gives place 9.
TEST(WizardChain, PagesStandInTheirPlacesAndNumbersFindThemBack)
{
    // place -> wizard page number; the preferences page (10) stands ninth.
    const int chain[] = {0, 1, 2, 3, 4, 5, 6, 7, 10, 8, 9, 11};
    // The loop reads chain[place], so it relies on kChainLength being no more than the twelve
    // entries listed.
    for (int place = 0; place < kChainLength; ++place) {
        EXPECT_EQ(PageNumberAtPlace(place), chain[place]) << place;
        // Place 0 is skipped because page 0 does not map back to place 0; it gives -1, as checked
        // below.
        if (place > 0) {
            EXPECT_EQ(PlaceOfPageNumber(chain[place]), place);
        }
    }
    // Pages 1 and 12 share place 1, so the reverse lookup is not one-to-one. PageNumberAtPlace(1)
    // still answers 1.
    EXPECT_EQ(PlaceOfPageNumber(12), 1) << "12 is the GRIB weather page too";
    for (int n : {0, -1, 13, 99})
        EXPECT_EQ(PlaceOfPageNumber(n), -1) << n;
    // A place outside the chain falls back to page 0 rather than failing.
    EXPECT_EQ(PageNumberAtPlace(12), 0);
    EXPECT_EQ(PageNumberAtPlace(-1), 0);
}

// StartPlace differs from PlaceOfPageNumber in two ways. Page 0 means no run at all (-1). Any
// unknown page, such as 13, -1 or 1000, starts on the welcome place 0, where PlaceOfPageNumber
// gives -1.
TEST(WizardChain, WhereARunStarts)
{
    struct Case {
        int page;
        int place;
    } cases[] = {
        {0, -1},                           // not at all
        {1, 1}, {12, 1},                   // GRIB weather
        {2, 2}, {7, 7}, {8, 9}, {9, 10}, {10, 8}, {11, 11},
        {13, 0}, {-1, 0}, {1000, 0},       // welcome page
    };
    for (const Case& c : cases)
        EXPECT_EQ(StartPlace(c.page), c.place) << c.page;
}

// The strip covers places 1 onward, so the welcome page 0 and the GRIB alias 12 get no button.
// Buttons step 54 pixels from x=13, so with eleven buttons the last stands at 13+54*10=553, and
// ending at 589 implies a button size of 36.
TEST(WizardStrip, ButtonsStandLeftToRightInChainOrder)
{
    std::set<int> ids;
    for (int i = 0; i < kStripButtons; ++i) {
        const StripButton& b = StripButtons()[i];
        EXPECT_EQ(b.place, i + 1);
        EXPECT_EQ(b.x, 13 + 54 * i);
        // With ids of 10135 plus the page number, preferences (10) is 10145. The id 10147 would
        // belong to page 12, which has no button.
        EXPECT_EQ(b.id, 10135 + b.pageNumber) << "ids follow the page numbers";
        EXPECT_EQ(PageNumberAtPlace(b.place), b.pageNumber) << "the strip follows the chain";
        // Comparing pointers checks that both lookups return the very entry in StripButtons(), not
        // an equal copy.
        EXPECT_EQ(StripButtonOfPage(b.pageNumber), &b);
        EXPECT_EQ(StripButtonOfId(b.id), &b);
        ids.insert(b.id);
    }
    EXPECT_EQ(ids.size(), 11u);
    const StripButton& last = StripButtons()[kStripButtons - 1];
    EXPECT_EQ(last.x + kStripButtonSize, 589);
    EXPECT_LE(last.x + kStripButtonSize, kStripWidth);
    EXPECT_EQ(StripButtonOfPage(0), nullptr);
    EXPECT_EQ(StripButtonOfPage(12), nullptr);
    EXPECT_EQ(StripButtonOfId(10147), nullptr);

    // Each face is built from one base name, with _select and _over suffixes for the other two
    // states.
    const StripButton* prefs = StripButtonOfPage(10);
    ASSERT_NE(prefs, nullptr);
    EXPECT_EQ(prefs->place, 8);
    EXPECT_EQ(StripFace(*prefs), "res/tool_Preferences.png");
    EXPECT_EQ(StripSelectFace(*prefs), "res/tool_Preferences_select.png");
    EXPECT_EQ(StripOverFace(*prefs), "res/tool_Preferences_over.png");
    EXPECT_EQ(StripFace(*StripButtonOfPage(8)), "res/tool_Home.png");
    EXPECT_EQ(StripButtonOfPage(8)->place, 9);
}

// Each setting has its own mapping. Indexes outside 0..4 get 2 s, 4800 baud, 8 data bits, 1 stop
// bit and parity 0. Index 4 differs from that only in parity 4, and parity otherwise equals the
// index.
TEST(WizardGpsSettings, EachChoiceGivesItsValue)
{
    struct Case {
        int index;
        int timeout, baud, dataBits, stopBits, parity;
    } cases[] = {
        {-1, 2, 4800, 8, 1, 0},
        {0, 1, 2400, 7, 0, 0},
        {1, 2, 4800, 8, 1, 1},
        {2, 5, 9600, 8, 2, 2},
        {3, 10, 19200, 8, 1, 3},
        {4, 2, 4800, 8, 1, 4},
        {5, 2, 4800, 8, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(TimeOutSecondsForIndex(c.index), c.timeout);
        EXPECT_EQ(BaudForIndex(c.index), c.baud);
        EXPECT_EQ(DataBitsForIndex(c.index), c.dataBits);
        EXPECT_EQ(StopBitsForIndex(c.index), c.stopBits);
        EXPECT_EQ(ParityForIndex(c.index), c.parity);
    }
}

// The port in use is always among the entries and chosen: one the system
// does not list (not plugged in, a pseudo-terminal) comes after its ports.
TEST(WizardGpsSettings, PortEntriesHoldTheStoredPort)
{
    // These stand for the ports the system lists; most cases reuse them.
    wxArrayString system;
    system.Add("/dev/ttyS0");
    system.Add("/dev/ttyUSB0");
    struct Case {
        const char* what;
        wxArrayString listed;
        const char* stored;
        std::vector<wxString> entries;
        int selected;
    } cases[] = {
        {"listed", system, "/dev/ttyUSB0", {"/dev/ttyS0", "/dev/ttyUSB0"}, 1},
        {"not plugged in", system, "/dev/ttyUSB7", {"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyUSB7"}, 2},
        {"a pseudo-terminal, no system ports", wxArrayString(), "/dev/pts/3", {"/dev/pts/3"}, 0},
        {"another case is another device", system, "/dev/TTYS0", {"/dev/ttyS0", "/dev/ttyUSB0", "/dev/TTYS0"}, 2},
        {"none stored", system, "", {"/dev/ttyS0", "/dev/ttyUSB0"}, -1},
        {"none at all", wxArrayString(), "", {}, -1},
    };
    // A stored port the system does not list is appended after the listed ones and selected. The
    // match is case-sensitive, so /dev/TTYS0 is added beside /dev/ttyS0. An empty stored port adds
    // nothing and selects -1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from 99 proves the function writes -1 itself when nothing is chosen, instead of
        // leaving the value untouched.
        int selected = 99;
        const wxArrayString entries = GpsPortEntries(c.listed, c.stored, selected);
        EXPECT_EQ(std::vector<wxString>(entries.begin(), entries.end()), c.entries);
        EXPECT_EQ(selected, c.selected);
    }
}

// What the home page opens on: the chosen source always shows the home in
// use. A city index outside the list shows the first city, unless that city
// lies elsewhere than the stored city home: then the stored position shows
// as a manual entry.
TEST(WizardHome, TheChosenSourceShowsTheHomeInUse)
{
    // These three cities are latitude/longitude pairs; only the first matters when an index falls
    // outside the list.
    const std::vector<CityPlace> cities = {{33.65, -84.26}, {39.09, -76.63}, {42.16, -70.93}};
    struct Case {
        const char* what;
        int source, index;
        double cityLat, cityLon;
        std::vector<CityPlace> list;
        int shownSource, shownIndex;
        bool manual;
    } cases[] = {
        {"a city of the list", 1, 2, 42.16, -70.93, cities, 1, 2, false},
        {"first run: 766 and a home far from the first city", 1, 766, 47.4019, -122.323, cities, 2, 0, true},
        {"an index beyond the list at the first city's place", 1, 5, 33.6512, -84.2573, cities, 1, 0, false},
        {"a negative index", 1, -3, 10.0, 20.0, cities, 2, 0, true},
        {"no city list", 1, 0, 47.4, -122.3, {}, 2, -1, true},
        {"GPS in use, an index beyond the list", 0, 766, 47.4, -122.3, cities, 0, 0, false},
        {"manual in use, no city list", 2, 766, 47.4, -122.3, {}, 2, -1, false},
        {"an unknown source is manual entry", 7, 1, 0.0, 0.0, cities, 2, 1, false},
    };
    // Worked case: source 1 with index 766 is outside the three cities, and the stored home
    // 47.4019,-122.323 is far from the first city 33.65,-84.26. The view therefore switches to
    // manual (2) at index 0, showing the stored city as manual. At 33.6512,-84.2573 it counts as
    // the first city and stays on source 1. GPS (0) keeps its source with index 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HomeView view = HomeViewOf(c.source, c.index, c.cityLat, c.cityLon, c.list);
        EXPECT_EQ(view.source, c.shownSource);
        EXPECT_EQ(view.cityIndex, c.shownIndex);
        EXPECT_EQ(view.storedCityAsManual, c.manual);
    }
}

// Leading digits are read and trailing text is ignored, so "25x" gives 25. A leading space is
// allowed, but "x25" has no number and returns the stored 17. Numbers are clamped, so 999 gives
// 180 and -5 gives 1.
TEST(WizardHome, ContentBoxIsClampedAndAnEmptyAnswerKeepsTheStoredOne)
{
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"25", 25}, {"25x", 25}, {" 30", 30}, {"180", 180}, {"181", 180}, {"999", 180},
        {"0", 1}, {"-5", 1}, {"1", 1}, {"", 17}, {"abc", 17}, {"x25", 17},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContentBoxFromText(c.text, 17), c.expected) << c.text;
}

// A typed box beyond 1..180 is refused with the range; no number is no answer.
TEST(WizardHome, ContentBoxOutOfRangeIsNamed)
{
    // Here a number outside 1..180 is refused even though ContentBoxFromText would clamp it. " 0x"
    // reads as 0. Text with no number gives no message, matching the silent fallback to the stored
    // value.
    for (const char* text : {"0", "-5", "181", "999", " 0x"})
        EXPECT_EQ(ContentBoxProblem(text), "The content box size must be a number of degrees from 1 to 180.") << text;
    for (const char* text : {"1", "25x", "180", " 30", "", "abc", "x999"})
        EXPECT_TRUE(ContentBoxProblem(text).empty()) << text;
}

// The hemisphere choice negates only a value typed without a sign: "33.50" with south gives -33.5,
// while a typed minus is kept with N or E. The range is checked after the sign is applied, so 95
// south gives -95 and fails, 180 passes and 180.5 fails. Empty or non-numeric text reads as 0 and
// passes, and letters after the number are ignored.
TEST(WizardHome, TypedPositionTakesTheSignOfItsHemisphere)
{
    struct Case {
        const char* lat;
        const char* lon;
        bool north, east;
        double expectLat, expectLon;
        bool latOk, lonOk;
    } cases[] = {
        {"33.50", "151.25", false, true, -33.5, 151.25, true, true},
        {"12.5", "160", true, false, 12.5, -160.0, true, true},
        {"-12.5", "0", false, true, -12.5, 0.0, true, true},       // south stays south
        {"-12.5", "-3", true, true, -12.5, -3.0, true, true},      // a typed sign with N/E is kept
        {"90", "180", true, false, 90.0, -180.0, true, true},
        {"90.01", "180.5", true, true, 90.01, 180.5, false, false},
        {"95", "10", false, true, -95.0, 10.0, false, true},
        {"", "abc", true, true, 0.0, 0.0, true, true},
        {"45.5N", "7.25 E", true, true, 45.5, 7.25, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lat) + " / " + c.lon);
        const ManualPosition p = ReadManualPosition(c.lat, c.lon, c.north, c.east);
        EXPECT_DOUBLE_EQ(p.lat, c.expectLat);
        EXPECT_DOUBLE_EQ(p.lon, c.expectLon);
        EXPECT_EQ(p.latOk, c.latOk);
        EXPECT_EQ(p.lonOk, c.lonOk);
        // ManualPositionProblem is empty exactly when both coordinates are in range.
        EXPECT_EQ(ManualPositionProblem(p).empty(), c.latOk && c.lonOk);
    }
    // When both coordinates fail, one message names both latitude and longitude.
    const ManualPosition bad = ReadManualPosition("91", "200", true, true);
    EXPECT_TRUE(ManualPositionProblem(bad).Contains("latitude"));
    EXPECT_TRUE(ManualPositionProblem(bad).Contains("longitude"));
}

// Coastal codes run up to 8, and offshore codes have gaps such as 7 and 8. Every view found shares
// 800x400 pixels at 11.37 pixels per degree; only the image, zoom and centre differ.
TEST(WizardZones, PickerCodesNameTheirRegionsAndViews)
{
    struct Case {
        bool coastal;
        int code;
        const char* region;   // null: not in the table
        const char* image;
        double zoom;
        int cx, cy;
    } cases[] = {
        {true, 1, "WEST", "res/US800_400.png", 1.3, 94, 107},
        {true, 5, "GULF", "res/Carribean_800_400.png", 2.0, 290, 170},
        {true, 8, "PR_VI", "res/Carribean_800_400.png", 7.0, 540, 260},
        {true, 9, nullptr, nullptr, 0, 0, 0},
        {false, 5, "OFFSHORE_Gulf", "res/Carribean_800_400.png", 1.0, 265, 180},
        {false, 12, "OFFSHORE_Arctic", "res/Alaska_800_400.png", 0.775, 400, 200},
        {false, 13, "OFFSHORE_Hawaii", "res/Pacific_Hawaii_800_400.png", 0.8, 400, 200},
        {false, 7, nullptr, nullptr, 0, 0, 0},
        {false, 8, nullptr, nullptr, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ZoneRegion r;
        const bool found = c.coastal ? CoastalRegion(c.code, r) : OffshoreRegion(c.code, r);
        // ASSERT stops the test here on a mismatch, so r is never read for a code whose presence
        // in the table disagrees with the case.
        ASSERT_EQ(found, c.region != nullptr);
        if (!found)
            continue;
        EXPECT_EQ(r.region, c.region);
        EXPECT_STREQ(r.view.image, c.image);
        EXPECT_DOUBLE_EQ(r.view.zoom, c.zoom);
        EXPECT_EQ(r.view.centreX, c.cx);
        EXPECT_EQ(r.view.centreY, c.cy);
        EXPECT_DOUBLE_EQ(r.view.pixelsPerDegree, 11.37);
        EXPECT_EQ(r.view.width, 800);
        EXPECT_EQ(r.view.height, 400);
    }
    // High seas uses the world map with its own scale of about 11.3778, not the shared 11.37.
    const ZoneRegion high = HighSeasRegion();
    EXPECT_EQ(high.region, "HIGHSEAS");
    EXPECT_STREQ(high.view.image, "res/WorldmapTiffAnti.png");
    EXPECT_NEAR(high.view.pixelsPerDegree, 11.3778, 1e-4);
    EXPECT_EQ(CoastalExcludedZones().size(), 12u);
}
