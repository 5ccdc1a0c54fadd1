// The forecast-zone map: zones of a region on its sub-map, clicks and tips on
// zones, the zoom buttons, storing the changed selections, and database
// failures that leave a usable map.
#include <functional>
#include <memory>
#include <set>

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/stattext.h>

#include "map/MapFixtures.h"
#include "windows/map/weatherzonedialog.h"

using namespace map_test;

namespace {

// Exercises the forecast-zone dialog through the same steps its launcher takes: View packs a
// sub-map's zoom, top-left latitude and longitude, scale, picture size and centre into a
// panel_init_vars, and the fixture's Open builds the dialog from it and shows it. Each test then
// drives the shown map with synthetic mouse or button events, reads the panel's members directly,
// and checks pixels of Picture snapshots or rows of the marine-zones database. The fixture owns
// the dialog and map pointers: tests that reopen a dialog destroy it and null the pointer first,
// so TearDown destroys only the one still open. The store tests call StoreZoneSelections and
// StoreBuoySelections straight on the database and check both the rows written and that no
// transaction is left open after a failure.
panel_init_vars View(double zoom, double top, double left, int cx, int cy, double ppd = 11.37, int w = 800,
                     int h = 400)
{
    panel_init_vars v;
    v.zoom = zoom;
    v.topLat = top;
    v.leftLon = left;
    v.pixelsPerDegree = ppd;
    v.width = w;
    v.height = h;
    v.centreX = cx;
    v.centreY = cy;
    return v;
}

// The West region's view: zoom 1.3, picture top-left at 51.3 N 132.5 W, centre at logical (94,
// 107), and by the defaults 11.37 pixels per degree on an 800 x 400 picture; most tests here open
// this view.
const panel_init_vars kWest = View(1.3, 51.3, -132.5, 94, 107);

class ZoneDialogTest : public MapTest
{
protected:
    // The dialog filled the way its launcher fills it, and shown.
    WeatherZoneDialog* Open(const wxString& picture, const panel_init_vars& view, const wxArrayString& codes)
    {
        // The order follows the launcher: zoom bounds before InitWeatherzones, centring after the
        // zones and picture are loaded, showing last. WaitFor's result is not checked here, so a
        // map slow to appear fails later, not in Open.
        dialog = new WeatherZoneDialog(frame, ID_WEATHERZONEDIALOG, "World Chart - Click and Drag on Chart to Select Region");
        map = dialog->m_mapPanel;
        // The view's own zoom becomes the lower bound, which is why zoom out starts disabled in
        // the zoom test.
        map->m_minZoom = view.zoom;
        map->m_maxZoom = 7.0;
        map->InitWeatherzones(picture, view, codes);
        map->CenterOnLogicalPoint(wxPoint(view.centreX, view.centreY));
        dialog->Show();
        tw::test::WaitFor([this] { return map->IsShownOnScreen(); });
        return dialog;
    }

    void TearDown() override
    {
        // Tests that destroyed their dialog set it to nullptr, so it is destroyed once.
        if (dialog)
            dialog->Destroy();
        MapTest::TearDown();
    }

    int ZoneIndex(const wxString& zcode) const
    {
        // Linear search; returns -1 when no zone has the code, as for a listed code without
        // outline rows.
        for (size_t i = 0; i < map->m_zones.GetCount(); ++i)
            if (map->m_zones[i].m_zcode == zcode)
                return int(i);
        return -1;
    }

    // Zooms in on a zone and returns a device point inside it.
    wxPoint ZoomOnto(const wxString& zcode, double zoom = 7.0)
    {
        const int i = ZoneIndex(zcode);
        EXPECT_GE(i, 0) << zcode;
        // The centre is the plain average of the vertices: for corners at 47 and 46.6 N and 125
        // and 124.6 W it is 46.8 N 124.8 W.
        double lat = 0, lon = 0;
        const PositionArray& outline = map->m_zones[i].m_outline;
        for (size_t k = 0; k < outline.GetCount(); ++k) {
            lat += outline[k].m_lat / outline.GetCount();
            lon += outline[k].m_lon / outline.GetCount();
        }
        map->m_zoom = zoom;
        // Scroll is zeroed before centring so the logical point is computed against an unscrolled
        // map; the vertex check in the regional test resets it for the same reason.
        map->m_scrollX = map->m_scrollY = 0;
        map->CenterOnLogicalPoint(map->SubMapToLogical(lat, lon));
        // The map is painted before m_region is read, as every test here does after changing the
        // view; the returned point is the middle of the region's bounding box.
        Picture(map);
        const mapgeo::MapRect b = map->m_zones[i].m_region.Bounds();
        return wxPoint(b.x + b.width / 2, b.y + b.height / 2);
    }

    WeatherZoneDialog* dialog = nullptr;
    wxMapPanel* map = nullptr;
};

void ClickButton(wxWindow* dialog, int id)
{
    // ASSERT_NE in this void helper returns only from the helper, not from the calling test.
    auto* button = dynamic_cast<wxButton*>(dialog->FindWindow(id));
    ASSERT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    // The event goes through the button's own handler with the button as its object, so the
    // dialog's handlers run as for a real click without moving the pointer.
    button->GetEventHandler()->ProcessEvent(click);
}

} // namespace

TEST_F(ZoneDialogTest, ShowsTheZonesOfARegionOnItsSubMap)
{
    wxArrayString codes = QueryTexts(*app.marineZonesDb, "SELECT zcode FROM MZones WHERE region='WEST' ORDER BY ID");
    ASSERT_GE(codes.GetCount(), 10u);
    // Neither inserted code becomes a zone, but each still takes a place in the list, which
    // matters for the colours checked below.
    codes.Insert("LMZ080", 3);     // listed, without outline
    codes.Insert("NOSUCH", 5);     // not in the table
    Open("res/US800_400.png", kWest, codes);

    EXPECT_EQ(map->GetMode(), wxMapPanel::kZoneSubMap);
    EXPECT_EQ(map->m_mapBitmap.GetSize(), wxSize(800, 400));
    EXPECT_TRUE(map->m_showZones);
    EXPECT_FALSE(map->m_showBuoys);
    EXPECT_DOUBLE_EQ(map->m_zoom, 1.3);
    EXPECT_EQ(map->m_scrollX, 0) << "centred near the corner: clamped";
    EXPECT_EQ(map->m_scrollY, 0);
    EXPECT_EQ(map->m_statusLabel, dialog->m_positionLabel);

    // Every code with an outline is a zone; each code takes the next colour.
    ASSERT_EQ(map->m_zones.GetCount(), codes.GetCount() - 2);
    // i walks the codes and z the zones; the palette index is the code's place in the list, not
    // the zone's, so a code at place 12 gets palette entry 12 % 10 = 2 whether or not codes before
    // it were skipped.
    for (size_t i = 0, z = 0; i < codes.GetCount(); ++i) {
        if (codes[i] == "LMZ080" || codes[i] == "NOSUCH")
            continue;
        const WeatherZone& zone = map->m_zones[z++];
        EXPECT_EQ(zone.m_zcode, codes[i]);
        EXPECT_EQ(zone.m_colour, map->m_zonePalette[i % 10]) << codes[i];
        EXPECT_FALSE(zone.m_description.empty());
    }

    // The position under the pointer comes from the sub-map.
    map->m_zoom = 1.0;
    // At zoom 1 with no scroll, device (0, 0) is the picture's corner, 51.30N 132.50W; (800, 400)
    // lies 400 / 11.37 = 35.18 degrees south and 800 / 11.37 = 70.36 degrees east of it, giving
    // 16.12N 62.14W.
    map->m_scrollX = map->m_scrollY = 0;
    Mouse(map, wxEVT_MOTION, wxPoint(0, 0));
    EXPECT_EQ(dialog->m_positionLabel->GetLabel(), "51.30N - 132.50W");
    Mouse(map, wxEVT_MOTION, wxPoint(800, 400));
    EXPECT_EQ(dialog->m_positionLabel->GetLabel(), "16.12N - 62.14W");

    // An outline with a repeated vertex gives one point of the hit area.
    Picture(map);
    const WeatherZone& bay = map->m_zones[ZoneIndex("PZZ530")];
    EXPECT_EQ(bay.m_region.Points().size(), bay.m_outline.GetCount() - 1);

    // The picture lies under the zones: a zone's colour is drawn where its
    // outline puts it on the coast.
    const wxPoint inside = ZoomOnto("PZZ250");
    const wxImage picture = Picture(map);
    // A colour distance of at most 30 is taken as the zone's own colour.
    EXPECT_LE(Distance(At(picture, inside.x, inside.y), map->m_zones[ZoneIndex("PZZ250")].m_colour), 30);
    // The screenshot is for inspection by eye; nothing is asserted on it.
    tw::test::Screenshot(dialog, wxFileName::GetTempDir() + "/tw-map-zones-west.png");
}

TEST_F(ZoneDialogTest, ClicksToggleZonesAndSelectedZonesAreHatched)
{
    wxArrayString codes = QueryTexts(*app.marineZonesDb, "SELECT zcode FROM MZones WHERE region='WEST' ORDER BY ID");
    Open("res/US800_400.png", kWest, codes);
    const int i = ZoneIndex("PZZ250");
    ASSERT_GE(i, 0);
    const wxPoint inside = ZoomOnto("PZZ250");
    const mapgeo::MapRect b = map->m_zones[i].m_region.Bounds();
    // The zone's bounds shrunk by 3 pixels on each side, so outline strokes along the border are
    // not counted as hatching.
    const wxRect box(b.x + 3, b.y + 3, b.width - 6, b.height - 6);
    // Black pixels within a tolerance of 60 are counted before the click, so the hatching is
    // measured as an increase over what the picture already had.
    const int blackBefore = CountNear(Picture(map), box, *wxBLACK, 60);

    Click(map, inside);
    EXPECT_TRUE(map->m_zones[i].m_selected);
    EXPECT_TRUE(map->m_zones[i].m_changed);
    const wxImage hatched = Picture(map);
    const int blackAfter = CountNear(hatched, box, *wxBLACK, 60);
    // More than 50 additional near-black pixels inside the box is taken as hatching.
    EXPECT_GT(blackAfter, blackBefore + 50) << "a selected zone is hatched";

    // Hovering shows the zone's tip.
    Mouse(map, wxEVT_MOTION, inside);
    EXPECT_EQ(map->m_hoverIndex, i);
    EXPECT_NE(map->m_tipWindow, nullptr);
    // The pointer moves off the zone before the next click.
    Mouse(map, wxEVT_MOTION, wxPoint(2, 2));

    // Ctrl-click toggles back; a second toggle keeps the zone marked changed.
    Click(map, inside, true);
    EXPECT_FALSE(map->m_zones[i].m_selected);
    EXPECT_TRUE(map->m_zones[i].m_changed);
    // A box only zooms (here at the largest zoom already): no toggle.
    const mapgeo::MapRect boxBefore = map->m_highlightBox;
    LeftDrag(map, inside - wxPoint(20, 20), inside + wxPoint(40, 40));
    EXPECT_FALSE(map->m_zones[i].m_selected);
    // The highlight box still changes even though the zoom cannot rise past 7.0.
    EXPECT_FALSE(map->m_highlightBox == boxBefore);
    EXPECT_DOUBLE_EQ(map->m_zoom, 7.0);
}

TEST_F(ZoneDialogTest, OnlyChangedZonesAreStoredWithTheirCodesBound)
{
    wxSQLite3Database& db = *app.marineZonesDb;
    // A code with an apostrophe is read and written as it is.
    db.ExecuteUpdate("INSERT INTO MZones (ID, zcode, region, description, Map) "
                     "VALUES (9001, 'PZZ''9', 'WEST', 'Test ''Bay''', 'Coastal')");
    // Four vertices of a square with the quoted code, so the apostrophe must survive both the
    // outline query and the description query.
    db.ExecuteUpdate("INSERT INTO MZonesPos (zcode, lat, lon, part) VALUES ('PZZ''9', 47.0, -125.0, 1), "
                     "('PZZ''9', 47.0, -124.6, 1), ('PZZ''9', 46.6, -124.6, 1), ('PZZ''9', 46.6, -125.0, 1)");
    wxArrayString codes;
    for (const char* c : {"PZZ130", "PZZ131", "PZZ135", "PZZ'9"})
        codes.Add(c);
    Open("res/US800_400.png", kWest, codes);
    ASSERT_EQ(map->m_zones.GetCount(), 4u);
    EXPECT_EQ(map->m_zones[3].m_description, "Test 'Bay'");

    map->m_zones[0].m_selected = true;       // toggled once
    map->m_zones[0].m_changed = true;
    map->m_zones[3].m_selected = true;
    map->m_zones[3].m_changed = true;
    map->m_zones[1].m_changed = true;        // toggled twice: back to 0, still written
    // Not toggled: written by somebody else meanwhile, and left alone.
    db.ExecuteUpdate("UPDATE MZones SET selected=1 WHERE zcode='PZZ135'");

    // PZZ130, PZZ131 and PZZ'9 are changed, PZZ135 is not, so a correct store writes three rows
    // and leaves PZZ135's outside write in place.
    const WeatherZoneArray copy = map->m_zones;
    // Refused at the second changed zone: the first one is not kept either.
    db.ExecuteUpdate("CREATE TRIGGER refuse_second BEFORE UPDATE ON MZones WHEN new.zcode='PZZ131' "
                     "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_THROW(StoreZoneSelections(db, copy), wxSQLite3Exception);
    // An open transaction left behind by the throw would show as auto-commit off, and the retry
    // below would then run inside it.
    EXPECT_TRUE(db.GetAutoCommit()) << "the transaction ended";
    EXPECT_EQ(QueryInt(db, "SELECT selected FROM MZones WHERE zcode='PZZ130'"), 0);
    EXPECT_EQ(QueryInt(db, "SELECT selected FROM MZones WHERE zcode='PZZ''9'"), 0);
    db.ExecuteUpdate("DROP TRIGGER refuse_second");
    // 3 counts the changed zones written: PZZ130 and PZZ'9 to 1, PZZ131 to 0; with PZZ135's
    // outside 1 that leaves three rows selected.
    EXPECT_EQ(StoreZoneSelections(db, copy), 3);
    EXPECT_EQ(QueryInt(db, "SELECT selected FROM MZones WHERE zcode='PZZ130'"), 1);
    EXPECT_EQ(QueryInt(db, "SELECT selected FROM MZones WHERE zcode='PZZ131'"), 0);
    EXPECT_EQ(QueryInt(db, "SELECT selected FROM MZones WHERE zcode='PZZ135'"), 1);
    EXPECT_EQ(QueryInt(db, "SELECT selected FROM MZones WHERE zcode='PZZ''9'"), 1);
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM MZones WHERE selected=1"), 3);

    // The next map shows the stored selection.
    dialog->Destroy();
    dialog = nullptr;
    // The fresh map reads selected from the database and starts with every zone unchanged.
    Open("res/US800_400.png", kWest, codes);
    EXPECT_TRUE(map->m_zones[0].m_selected);
    EXPECT_FALSE(map->m_zones[0].m_changed);
    EXPECT_TRUE(map->m_zones[3].m_selected);

    // Buoys: one transaction for the changed ones, none when nothing changed.
    db.ExecuteUpdate("INSERT INTO Buoys (StationID, BuoyName, Latitude, Longitude, selected) "
                     "VALUES ('O''NEIL1', 'Quoted', 10, 10, 0)");
    BuoyArray buoys;
    Buoy b;
    b.m_stationID = "O'NEIL1";
    b.m_selected = true;
    buoys.Add(b);
    // With m_changed false the buoy is skipped, even though m_selected differs from the stored 0.
    EXPECT_EQ(StoreBuoySelections(db, buoys), 0) << "nothing changed";
    EXPECT_EQ(QueryInt(db, "SELECT selected FROM Buoys WHERE StationID='O''NEIL1'"), 0);
    buoys[0].m_changed = true;
    EXPECT_EQ(StoreBuoySelections(db, buoys), 1);
    EXPECT_EQ(QueryInt(db, "SELECT selected FROM Buoys WHERE StationID='O''NEIL1'"), 1);
    EXPECT_TRUE(db.GetAutoCommit()) << "the transaction ended";
}

// A store whose statements run long (here a trigger of the connection's own
// that counts to three million at every row) is stopped within its bounds
// and rolled back: a clear error, the stored selections as they were.
TEST_F(ZoneDialogTest, StoresThatRunLongAreStoppedAndRolledBack)
{
    wxSQLite3Database& db = *app.marineZonesDb;
    // A recursive count to three million; the trigger below runs it once for each updated row.
    db.ExecuteUpdate("CREATE TEMP VIEW spin AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                     "WHERE i < 3000000) SELECT count(*) FROM n");
    WeatherZoneArray zones;
    WeatherZone zone;
    zone.m_zcode = "PZZ130";
    zone.m_selected = true;
    zone.m_changed = true;
    zones.Add(zone);
    zone.m_zcode = "PZZ131";
    zones.Add(zone);
    BuoyArray buoys;
    Buoy buoy;
    // The first real buoy in the table, so the update touches a row and fires the trigger.
    buoy.m_stationID = QueryTexts(db, "SELECT StationID FROM Buoys ORDER BY ROWID LIMIT 1")[0];
    buoy.m_selected = true;
    buoy.m_changed = true;
    buoys.Add(buoy);
    const struct {
        const char* table;
        std::function<int()> store;
    } stores[] = {
        {"MZones", [&] { return StoreZoneSelections(db, zones); }},
        {"Buoys", [&] { return StoreBuoySelections(db, buoys); }},
    };
    // Each store meets the same trigger on its own table; dropping it after each case keeps the
    // other store from being slowed.
    for (const auto& s : stores) {
        SCOPED_TRACE(s.table);
        db.ExecuteUpdate(wxString("CREATE TEMP TRIGGER slow AFTER UPDATE ON main.") + s.table +
                         " BEGIN SELECT * FROM spin; END");
        try {
            s.store();
            ADD_FAILURE() << "stored";
        } catch (const wxSQLite3Exception& e) {
            // The message must name the time limit, not just any failure.
            EXPECT_TRUE(e.GetMessage().Contains("took too long")) << e.GetMessage();
        }
        EXPECT_TRUE(db.GetAutoCommit()) << "the transaction ended";
        // A count of 0 shows that no selection from the stopped store survived.
        EXPECT_EQ(QueryInt(db, wxString("SELECT count(*) FROM ") + s.table + " WHERE selected = 1"), 0);
        db.ExecuteUpdate("DROP TRIGGER temp.slow");
    }
    // Without the trigger each is stored.
    EXPECT_EQ(StoreZoneSelections(db, zones), 2);
    EXPECT_EQ(StoreBuoySelections(db, buoys), 1);
    db.ExecuteUpdate("DROP VIEW temp.spin");
}

TEST_F(ZoneDialogTest, ZoomOutIsDisabledOnlyByAClickAtTheMinimum)
{
    wxArrayString codes = QueryTexts(*app.marineZonesDb, "SELECT zcode FROM MZones WHERE region='GULF'");
    // The Gulf view opens at zoom 2.0, which is also its minimum.
    Open("res/Carribean_800_400.png", View(2.0, 41.045, -113.467, 290, 170), codes);
    wxWindow* zoomOut = dialog->FindWindow(ID_WZ_ZOOM_OUT);
    ASSERT_NE(zoomOut, nullptr);
    EXPECT_FALSE(zoomOut->IsEnabled());
    ClickButton(dialog, ID_WZ_ZOOM_IN);
    EXPECT_TRUE(zoomOut->IsEnabled());
    // One zoom in takes 2.0 to 2.4.
    EXPECT_NEAR(map->m_zoom, 2.4, 1e-9);
    int clicks = 0;
    // At most five clicks, so a button that never disables ends the loop; while it is still
    // enabled the zoom must not have fallen below the minimum.
    while (zoomOut->IsEnabled() && clicks < 5) {
        ClickButton(dialog, ID_WZ_ZOOM_OUT);
        ++clicks;
        if (zoomOut->IsEnabled()) {
            EXPECT_GE(map->m_zoom, 2.0);
        }
    }
    EXPECT_GE(clicks, 2) << "the click that reaches the minimum leaves the button enabled";
    EXPECT_FALSE(zoomOut->IsEnabled());
    EXPECT_DOUBLE_EQ(map->m_zoom, 2.0);
    ClickButton(dialog, ID_WZ_ZOOM_IN);
    EXPECT_TRUE(zoomOut->IsEnabled());
    tw::test::Screenshot(dialog, wxFileName::GetTempDir() + "/tw-map-zones-gulf.png");

    // Below the map's own lower bound (the high-seas view) the minimum is
    // never reached exactly and the button stays enabled.
    dialog->Destroy();
    dialog = nullptr;
    codes = QueryTexts(*app.marineZonesDb, "SELECT zcode FROM MZones WHERE region='HIGHSEAS'");
    Open("res/WorldmapTiffAnti.png", View(0.1, 90.0, 0.001, 2048, 1024, 4096.0 / 360.0, 4096, 2048), codes);
    // IsSameAs checks that the map uses the bitmap the application has already loaded.
    EXPECT_TRUE(map->m_mapBitmap.IsSameAs(app.worldMapAntiBitmap));
    EXPECT_EQ(map->m_zones.GetCount(), codes.GetCount());
    zoomOut = dialog->FindWindow(ID_WZ_ZOOM_OUT);
    // One step in and four out: more outward steps than inward, so the zoom is pushed to its
    // floor.
    ClickButton(dialog, ID_WZ_ZOOM_IN);
    for (int k = 0; k < 4; ++k)
        ClickButton(dialog, ID_WZ_ZOOM_OUT);
    EXPECT_TRUE(zoomOut->IsEnabled());
    EXPECT_DOUBLE_EQ(map->m_zoom, wxMapPanel::kWorldMinZoom);
    tw::test::Screenshot(dialog, wxFileName::GetTempDir() + "/tw-map-zones-highseas.png");
}

TEST_F(ZoneDialogTest, EveryRegionalMapShowsItsZonesOnItsPicture)
{
    struct Region {
        const char* region;
        const char* picture;
        panel_init_vars view;
    } regions[] = {
        {"ALASKA", "res/Alaska_800_400.png", View(0.775, 82.8, 162.8, 400, 200)},
        {"PACIFIC_ISLANDS", "res/Pacific_Hawaii_800_400.png", View(0.8, 32.9, 139.8, 400, 200)},
        {"OFFSHORE_Hawaii", "res/Pacific_Hawaii_800_400.png", View(0.8, 32.9, 139.8, 400, 200)},
        {"PR_VI", "res/Carribean_800_400.png", View(7.0, 41.045, -113.467, 540, 260)},
        {"EAST", "res/US800_400.png", View(2.5, 51.3, -132.5, 665, 130)},
    };
    // Two regions share the Hawaii picture and view; each region's codes come from the table.
    for (const Region& r : regions) {
        SCOPED_TRACE(r.region);
        const wxArrayString codes =
            QueryTexts(*app.marineZonesDb, wxString("SELECT zcode FROM MZones WHERE region='") + r.region + "'");
        Open(r.picture, r.view, codes);
        EXPECT_EQ(map->m_mapBitmap.GetSize(), wxSize(800, 400));
        EXPECT_EQ(map->m_zones.GetCount(), codes.GetCount());
        // Every vertex lies on the picture.
        Picture(map);
        for (size_t i = 0; i < map->m_zones.GetCount(); ++i)
            for (size_t k = 0; k < map->m_zones[i].m_outline.GetCount(); ++k) {
                const Position& p = map->m_zones[i].m_outline[k];
                // Scroll is reset for every vertex so SubMapToLogical gives picture coordinates,
                // which must lie within the 800 x 400 picture.
                map->m_scrollX = map->m_scrollY = 0;
                const wxPoint v = map->SubMapToLogical(p.m_lat, p.m_lon);
                EXPECT_TRUE(v.x >= 0 && v.x < 800 && v.y >= 0 && v.y < 400)
                    << map->m_zones[i].m_zcode << " " << p.m_lat << "/" << p.m_lon;
            }
        // Recentred for the screenshot after the vertex loop left the scroll at zero.
        map->CenterOnLogicalPoint(wxPoint(r.view.centreX, r.view.centreY));
        map->Refresh();
        tw::test::Screenshot(dialog, wxFileName::GetTempDir() + "/tw-map-zones-" + wxString(r.region).Lower() +
                                         ".png");
        dialog->Destroy();
        dialog = nullptr;
        tw::test::Pump(10);
    }
    // The zone in two parts is drawn as two areas: the Johnston Atoll part
    // has the zone's colour.
    const wxArrayString hawaii = QueryTexts(*app.marineZonesDb, "SELECT zcode FROM MZones WHERE zcode='PHZ180'");
    // PHZ180 alone: one zone whose outline has two parts.
    Open("res/Pacific_Hawaii_800_400.png", View(0.8, 32.9, 139.8, 400, 200), hawaii);
    map->m_zoom = 1.0;
    // Zoom and scroll are fixed before both points are converted, so they match the painted
    // picture.
    map->m_scrollX = 200;
    map->m_scrollY = 0;
    const wxPoint johnston = map->SubMapToLogical(16.7, -169.5);
    const wxPoint honolulu = map->SubMapToLogical(21.0, -158.0);
    const wxImage picture = Picture(map);
    EXPECT_LE(Distance(At(picture, johnston.x, johnston.y), map->m_zones[0].m_colour), 30);
    EXPECT_LE(Distance(At(picture, honolulu.x, honolulu.y), map->m_zones[0].m_colour), 30);
}

TEST_F(ZoneDialogTest, ZoneOutlinesBeyondTheLeftOrTopEdgeStayOffTheMap)
{
    wxSQLite3Database& db = *app.marineZonesDb;
    db.ExecuteUpdate("INSERT INTO MZones (ID, zcode, region, description, Map) "
                     "VALUES (9002, 'EDGE1', 'WEST', 'Across the corner', 'Offshore')");
    // A square from 53 to 49 N and 136 to 128 W: its north-west corner lies beyond the picture's
    // corner at 51.3 N 132.5 W, so its first point is negative on both axes.
    db.ExecuteUpdate("INSERT INTO MZonesPos (zcode, lat, lon, part) VALUES ('EDGE1', 53.0, -136.0, 1), "
                     "('EDGE1', 53.0, -128.0, 1), ('EDGE1', 49.0, -128.0, 1), ('EDGE1', 49.0, -136.0, 1)");
    wxArrayString codes;
    codes.Add("EDGE1");
    Open("res/US800_400.png", kWest, codes);
    map->m_zoom = 1.0;
    map->m_scrollX = map->m_scrollY = 0;
    const wxImage picture = Picture(map);
    const mapgeo::MapPolygon& area = map->m_zones[0].m_region;
    ASSERT_EQ(area.Points().size(), 4u);
    EXPECT_LT(area.Points()[0].x, 0);
    EXPECT_LT(area.Points()[0].y, 0);
    // Drawn from the corner to 128 W and 49 N only; nothing mirrored beyond.
    const wxColour colour = map->m_zones[0].m_colour;
    // (5, 5) lies inside the part of the square that is on the map.
    EXPECT_LE(Distance(At(picture, 5, 5), colour), 30);
    const wxPoint corner = map->SubMapToLogical(49.0, -128.0);
    // Ten pixels past the square's east edge, and ten below its south edge, must not carry the
    // zone's colour.
    EXPECT_GT(Distance(At(picture, corner.x + 10, 5), colour), 30);
    EXPECT_GT(Distance(At(picture, 5, corner.y + 10), colour), 30);
}

TEST_F(ZoneDialogTest, DatabaseFailuresLeaveAUsableMapWithoutZones)
{
    const wxArrayString codes = QueryTexts(*app.marineZonesDb, "SELECT zcode FROM MZones WHERE region='WEST'");
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        const char* message;
        const char* caption;
    };
    // A second connection kept across cases: the locked case opens it and takes an exclusive lock,
    // and the no-database case ends that lock and closes it.
    std::unique_ptr<wxSQLite3Database> other;
    // The cases run in order and build on one another: the locked case first renames the outline
    // table back, and the last releases the lock before the app closes its databases.
    const Case cases[] = {
        {"missing outline table", [&] { app.marineZonesDb->ExecuteUpdate("ALTER TABLE MZonesPos RENAME TO gone"); },
         "The marine-zones database (MarineZones.db) is not as the program expects it", "Error"},
        {"locked database",
         [&] {
             app.marineZonesDb->ExecuteUpdate("ALTER TABLE gone RENAME TO MZonesPos");
             other = std::make_unique<wxSQLite3Database>();
             other->Open(dir / "MarineZones.db");
             other->ExecuteUpdate("BEGIN EXCLUSIVE");
         },
         "The marine-zones database (MarineZones.db) is in use by another program, so this could not be done. "
         "Please try again in a moment.",
         "Error"},
        {"no database",
         [&] {
             other->ExecuteUpdate("ROLLBACK");
             other->Close();
             app.CloseDatabases();
         },
         "NULL common MarineZones database object.", "Notice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.breakIt();
        // Recorded message boxes are cleared so each case counts only its own.
        tw::test::ResetUi();
        Open("res/US800_400.png", kWest, codes);
        ASSERT_EQ(tw::test::Ui().boxes.size(), 1u) << "one box, not one per zone";
        EXPECT_EQ(tw::test::Ui().boxes[0].caption, c.caption);
        EXPECT_TRUE(tw::test::Ui().boxes[0].message.Contains(c.message)) << tw::test::Ui().boxes[0].message;
        EXPECT_FALSE(tw::test::Ui().boxes[0].message.Contains("]: ")) << "the database's code is for the log";
        EXPECT_FALSE(tw::test::Ui().boxes[0].message.Contains("database is locked")) << "and so is its text";
        EXPECT_FALSE(tw::test::Ui().boxes[0].message.Contains("no such table")) << "and so is its text";
        // No zones are loaded, yet the checks below require the map to work without them.
        EXPECT_EQ(map->m_zones.GetCount(), 0u);
        // Still a map: it zooms, pans, paints and takes clicks.
        ClickButton(dialog, ID_WZ_ZOOM_IN);
        EXPECT_TRUE(dialog->FindWindow(ID_WZ_ZOOM_OUT)->IsEnabled());
        Click(map, wxPoint(100, 100));
        Picture(map);
        dialog->Destroy();
        dialog = nullptr;
        tw::test::Pump(10);
    }
}

TEST_F(ZoneDialogTest, ButtonsAndTheCloseBoxEndTheDialog)
{
    const wxArrayString codes = QueryTexts(*app.marineZonesDb, "SELECT zcode FROM MZones WHERE region='WEST'");
    struct Case {
        int id;    // 0: the close box
        int result;
    } cases[] = {{ID_WZ_OK, wxID_OK}, {ID_WZ_CANCEL, wxID_CANCEL}, {0, wxID_CANCEL}};
    for (const Case& c : cases) {
        // A stack dialog with no parent; the click or close is queued with CallAfter so it runs
        // inside ShowModal's loop, which then returns the dialog's result.
        WeatherZoneDialog dlg(nullptr);
        dlg.m_mapPanel->m_minZoom = kWest.zoom;
        dlg.m_mapPanel->InitWeatherzones("res/US800_400.png", kWest, codes);
        // The OK button is found by id and must carry the name WZOK.
        EXPECT_EQ(dlg.FindWindow(ID_WZ_OK)->GetName(), "WZOK");
        dlg.CallAfter([&dlg, c] {
            if (c.id)
                ClickButton(&dlg, c.id);
            else
                dlg.Close();
        });
        EXPECT_EQ(dlg.ShowModal(), c.result) << c.id;
    }
}
