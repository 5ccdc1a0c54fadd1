// The map control's arithmetic without a window: conversions, zoom, centring,
// the highlight box, the dragged box and its write-back values, panning, the
// home-marker test, zone hit areas and texts.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "windows/map/MapGeometry.h"

using namespace mapgeo;

namespace {

// World view as SetWorld leaves it, longitude offset included. Tests that need a particular layout
// set m_lonOffset themselves. The conversion cases use 180 for the layout with longitude 0 in the
// middle, so 0/0 lands at map pixel (0 + 180) × 4096/360 = 2048 and (90 − 0) × 2048/180 = 1024.
CMapView Greenwich()
{
    CMapView v;
    v.SetWorld();
    return v;
}

// The same world view with offset 0, so longitudes run 0..360 from the left edge. 90 W becomes 270
// and lands at 270 × 4096/360 = 3072.
CMapView Pacific()
{
    CMapView v;
    v.SetWorld();
    v.m_lonOffset = 0.0;
    return v;
}

// A sub-map view as the zone map's launcher sets it up.
CMapView SubMap(double zoom, double top, double left, double ppd = 11.37, int width = 800, int height = 400)
{
    CMapView v;
    v.m_minZoom = zoom;
    // Pixels per degree default to 11.37 and the client to 800 × 400; the owner's minimum zoom is
    // the sub-map's own zoom.
    v.SetSubMap(zoom, top, left, ppd, width, height);
    return v;
}

} // namespace

TEST(MapGeometry, WorldConversionsOfTheWorkedExamples)
{
    struct Case {
        const char* name;
        double lonOffset;
        double lat, lon;
        MapPoint pixel;
    } cases[] = {
        {"Greenwich north-west corner", 180, 90, -180, {0, 0}},
        {"Greenwich 0/0", 180, 0, 0, {2048, 1024}},
        {"Pacific 0 N 90 W", 0, 0, -90, {3072, 1024}},
        {"Pacific longitudes above 180 are not reduced", 0, 0, 190, {2161, 1024}},
        {"Pacific 10 W wraps to 350", 0, 0, -10, {3982, 1024}},
    };
    // Pixels are cut down, not rounded. Longitude 190 with offset 0 gives 190 × 11.378 ≈ 2161.8
    // and is expected at 2161. 10 W becomes 350, and 350 × 11.378 ≈ 3982.2 gives 3982.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMapView v = Greenwich();
        v.m_lonOffset = c.lonOffset;
        EXPECT_EQ(v.WorldToView(c.lat, c.lon), c.pixel);
    }

    double lat = 0, lon = 0;
    // The last map pixel reads back as its top-left corner: 4095 × 360/4096 − 180 = 179.912109375
    // and 90 − 2047 × 180/2048 = −89.912109375.
    Greenwich().ViewToWorld(4095, 2047, lat, lon);
    EXPECT_DOUBLE_EQ(lon, 179.912109375);
    EXPECT_DOUBLE_EQ(lat, -89.912109375);
    // With offset 0, pixel 3072 is 270 degrees, and it is expected back as −90, so read-back
    // longitudes stay within −180..180.
    Pacific().ViewToWorld(3072, 1024, lat, lon);
    EXPECT_DOUBLE_EQ(lon, -90.0) << "270 reduced by 360";
    EXPECT_DOUBLE_EQ(lat, 0.0);

    // The scroll is subtracted from view pixels and added back.
    CMapView scrolled = Greenwich();
    // The scroll is subtracted from map pixels and the zoom does not enter view pixels: 2048 −
    // 1000 = 1048 and 1024 − 500 = 524.
    scrolled.m_scrollX = 1000;
    scrolled.m_scrollY = 500;
    EXPECT_EQ(scrolled.WorldToView(0, 0), (MapPoint {1048, 524}));
    scrolled.ViewToWorld(1048, 524, lat, lon);
    EXPECT_DOUBLE_EQ(lon, 0.0);
    EXPECT_DOUBLE_EQ(lat, 0.0);
}

TEST(MapGeometry, RoundTripsStayWithinOneMapPixelAndInTheirHemisphere)
{
    struct Map {
        const char* name;
        CMapView view;
        double latFrom, latTo, lonFrom, lonTo;   // lonTo may pass 180 on maps across the date line
        bool subMap;
    } maps[] = {
        {"Greenwich world", Greenwich(), -89.9, 89.9, -179.95, 179.95, false},
        {"Pacific world", Pacific(), -89.9, 89.9, -179.95, 179.95, false},
        {"Alaska sub-map", SubMap(0.775, 82.8, 162.8), 47.7, 82.7, 162.9, 233.0, true},
        {"US sub-map", SubMap(1.3, 51.3, -132.5), 16.2, 51.2, -132.4, -62.2, true},
    };
    for (Map& m : maps) {
        SCOPED_TRACE(m.name);
        for (int scroll : {0, 137}) {
            m.view.m_scrollX = scroll;
            m.view.m_scrollY = scroll / 2;
            // One map pixel in degrees is 1/ppd. On the world map that is 360/4096 ≈ 0.0879
            // degrees. The added 1e-9 lets an error of exactly one pixel pass despite floating
            // rounding.
            const double ppd = m.subMap ? m.view.m_pixelsPerDegree : 4096.0 / 360.0;
            const double onePixel = 1.0 / ppd + 1e-9;
            int checked = 0;
            // The world grid gives about 244 × 587 points and each sub-map about 48 × 115, all
            // well over the 1000 required below.
            for (double lat = m.latFrom; lat <= m.latTo; lat += 0.737) {
                for (double lon = m.lonFrom; lon <= m.lonTo; lon += 0.613) {
                    // Sub-map ranges can pass 180 (Alaska runs to 233). Such longitudes are handed
                    // over as, for example, 233 − 360 = −127, the form read back.
                    const double wantLon = lon > 180 ? lon - 360 : lon;
                    const MapPoint p = m.subMap ? m.view.SubMapToView(lat, wantLon) : m.view.WorldToView(lat, wantLon);
                    double backLat = 0, backLon = 0;
                    if (m.subMap)
                        m.view.ViewToSubMap(p.x, p.y, backLat, backLon);
                    else
                        m.view.ViewToWorld(p.x, p.y, backLat, backLon);
                    double dLon = std::fabs(backLon - wantLon);
                    // 179.99 read back as −179.99 differs by 359.98, yet is one pixel away, so the
                    // shorter way round the globe is measured.
                    dLon = std::min(dLon, 360.0 - dLon);
                    ASSERT_LE(dLon, onePixel) << lat << "/" << wantLon << " -> " << p.x << "," << p.y;
                    ASSERT_LE(std::fabs(backLat - lat), onePixel) << lat << "/" << wantLon;
                    // Never the wrong hemisphere (beyond a pixel's width of the equator or a meridian edge).
                    if (std::fabs(lat) > onePixel) {
                        ASSERT_EQ(backLat < 0, lat < 0) << lat << "/" << wantLon;
                    }
                    // The sign is not judged within a pixel of the prime meridian or of ±180,
                    // where either sign is one pixel away.
                    if (std::fabs(wantLon) > onePixel && std::fabs(std::fabs(wantLon) - 180) > onePixel) {
                        ASSERT_EQ(backLon < 0, wantLon < 0) << lat << "/" << wantLon;
                    }
                    // And the pixel read back lands on the same pixel or its neighbour.
                    const MapPoint again =
                        m.subMap ? m.view.SubMapToView(backLat, backLon) : m.view.WorldToView(backLat, backLon);
                    // Converting the read-back position again may move the point by one pixel in
                    // each direction, never more.
                    ASSERT_LE(std::abs(again.x - p.x), 1) << lat << "/" << wantLon;
                    ASSERT_LE(std::abs(again.y - p.y), 1) << lat << "/" << wantLon;
                    ++checked;
                }
            }
            EXPECT_GT(checked, 1000);
        }
    }
}

TEST(MapGeometry, SubMapPositionsBeyondTheLeftOrTopEdgeLieOffTheMap)
{
    struct Case {
        const char* name;
        double top, left, lat, lon;
        bool xOff, yOff;
    } cases[] = {
        {"US map, west of its left edge", 51.3, -132.5, 45.0, -140.0, true, false},
        {"US map, north of its top edge", 51.3, -132.5, 55.0, -120.0, false, true},
        {"Alaska map, west of 162.8 E", 82.8, 162.8, 60.0, 150.0, true, false},
        {"Alaska map, 150 W moved east by 360", 82.8, 162.8, 60.0, -150.0, false, false},
        {"Pacific map, north-west of both edges", 32.9, 139.8, 40.0, 130.0, true, true},
        {"US map, the corner itself", 51.3, -132.5, 51.3, -132.5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Minimum zoom 1.0 and 11.37 pixels per degree. In the Alaska cases, 150 W taken as −150 +
        // 360 = 210 lies east of the 162.8 edge, so its x is not negative.
        const CMapView v = SubMap(1.0, c.top, c.left);
        const MapPoint p = v.SubMapToView(c.lat, c.lon);
        EXPECT_EQ(p.x < 0, c.xOff) << p.x;
        EXPECT_EQ(p.y < 0, c.yOff) << p.y;
    }
    // A point one degree inside each edge lies 11 pixels in.
    const CMapView us = SubMap(1.0, 51.3, -132.5);
    // One degree inside each edge is 1 × 11.37 = 11.37 pixels, cut to 11.
    EXPECT_EQ(us.SubMapToView(50.3, -131.5), (MapPoint {11, 11}));
    // Reading a view pixel back gives the position, longitudes within -180..180.
    const CMapView alaska = SubMap(1.0, 82.8, 162.8);
    double lat = 0, lon = 0;
    // 400/11.37 ≈ 35.18 gives 162.8 + 35.18 = 197.98, expected as 197.98 − 360 = −162.02.
    // 200/11.37 ≈ 17.59 gives 82.8 − 17.59 = 65.21.
    alaska.ViewToSubMap(400, 200, lat, lon);
    EXPECT_NEAR(lon, 162.8 + 400 / 11.37 - 360, 1e-9);
    EXPECT_NEAR(lat, 82.8 - 200 / 11.37, 1e-9);
}

TEST(MapGeometry, ZoomLimitsAndZoomSteps)
{
    struct Case {
        double minZoom, maxZoom, zoom, limited;
    } cases[] = {
        {kWorldMinZoom, 7.0, 8.4, 7.0},
        {kWorldMinZoom, 7.0, 0.1, kWorldMinZoom},
        {0.3, 7.0, 0.2, 0.3},
        {0.1, 7.0, 0.1, kWorldMinZoom},    // the absolute bounds apply last
        {kWorldMinZoom, 9.0, 8.0, 7.0},
        {0.5, 2.0, 3.0, 2.0},
    };
    for (const Case& c : cases) {
        CMapView v = Greenwich();
        v.m_minZoom = c.minZoom;
        v.m_maxZoom = c.maxZoom;
        v.m_zoom = c.zoom;
        // The owner's bounds apply first, then the fixed ones. An owner minimum of 0.1 still ends
        // at kWorldMinZoom, and an owner maximum of 9 still ends at 7.0.
        v.LimitZoom();
        EXPECT_DOUBLE_EQ(v.m_zoom, c.limited) << c.zoom;
    }

    // Zoom Out stops at the owner's minimum, then answers false.
    CMapView out = Greenwich();
    out.m_minZoom = 0.3;
    out.m_zoom = 0.33;
    // The first step out from 0.33 is cut to the owner's 0.3 and answers true. A second step
    // changes nothing and answers false.
    EXPECT_TRUE(out.ZoomOutBy(600, 300));
    EXPECT_DOUBLE_EQ(out.m_zoom, 0.3);
    EXPECT_FALSE(out.ZoomOutBy(600, 300));
    EXPECT_DOUBLE_EQ(out.m_zoom, 0.3);

    // Below the fixed lower bound the minimum is never reached exactly.
    CMapView highSeas = SubMap(0.1, 90.0, 0.001, 4096.0 / 360.0, 4096, 2048);
    highSeas.ZoomInBy(600, 300);
    EXPECT_TRUE(highSeas.ZoomOutBy(600, 300));
    EXPECT_TRUE(highSeas.ZoomOutBy(600, 300));

    // Zoom In stops at 7 and keeps the centre (up to rounding).
    CMapView in = Greenwich();
    in.m_zoom = 6.5;
    // The view is centred before zooming so that the centre can be compared after Zoom In is
    // capped from 6.5 at 7.0.
    in.CentreOn(MapPoint {1500, 700}, 600, 300);
    const MapPoint before = in.CentreInMap(600, 300);
    in.ZoomInBy(600, 300);
    EXPECT_DOUBLE_EQ(in.m_zoom, 7.0);
    const MapPoint after = in.CentreInMap(600, 300);
    EXPECT_LE(std::abs(after.x - before.x), 1);
    EXPECT_LE(std::abs(after.y - before.y), 1);
}

TEST(MapGeometry, HighlightBoxFromCentreAndSide)
{
    struct Case {
        const char* name;
        float lat, lon, side;
        int ew, ns, zoom;
        int clientW, clientH;
        MapRect box;
        double expectZoom;
        int scrollX, scrollY;
    } cases[] = {
        {"Seattle, 15 degrees, automatic zoom", 47.4019f, 122.323f, 15, 1, 0, -1, 708, 510, {570, 399, 172, 172},
         179.2 / 172, 315, 239},
        {"Seattle, 20 degrees", 47.4019f, 122.323f, 20, 1, 0, -1, 708, 510, {542, 370, 229, 229}, 0.7825327510917031,
         -1, -1},
        {"1 degree at 0/0, zoom 0", 0, 0, 1, 0, 0, 0, 600, 300, {2042, 1018, 12, 12}, kWorldMinZoom, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMapView v = Greenwich();
        // A stale scroll is set first. The expected scroll in the automatic-zoom and zoom-0 cases
        // shows that SetBox replaces it.
        v.m_scrollX = 999;   // whatever it was before
        v.m_scrollY = 333;
        // A zoom argument of −1 is the automatic zoom and 0 gives kWorldMinZoom. In the third case
        // a 12-pixel box centred on (2048, 1024) starts at 2048 − 6 = 2042 and 1024 − 6 = 1018.
        v.SetBox(c.lat, c.lon, c.side, c.ew, c.ns, c.zoom, c.clientW, c.clientH);
        EXPECT_EQ(v.m_highlightBox, c.box) << v.m_highlightBox.x << "," << v.m_highlightBox.y << " "
                                           << v.m_highlightBox.width << "x" << v.m_highlightBox.height;
        EXPECT_NEAR(v.m_zoom, c.expectZoom, 1e-9);
        if (c.scrollX >= 0) {
            EXPECT_EQ(v.m_scrollX, c.scrollX);
            EXPECT_EQ(v.m_scrollY, c.scrollY);
        }
    }

    // The flags give the signs: the same box south-east.
    CMapView v = Greenwich();
    // The flags carry the signs: ns 1 is south and ew 0 is east, so the box lies right of 2048 and
    // below 1024. Seattle's cases pass ew 1 with a positive 122.323 for west.
    v.SetBox(33.9f, 151.2f, 12.7f, 0, 1, -1, 600, 300);
    EXPECT_GT(v.m_highlightBox.x, 2048);
    EXPECT_GT(v.m_highlightBox.y, 1024);
    double lat = 0, lon = 0;
    // The box centre in map pixels minus the scroll gives the view pixel that ViewToWorld takes.
    v.ViewToWorld(v.m_highlightBox.x + v.m_highlightBox.width / 2 - v.m_scrollX,
                  v.m_highlightBox.y + v.m_highlightBox.height / 2 - v.m_scrollY, lat, lon);
    EXPECT_NEAR(lat, -33.9, 0.1);
    EXPECT_NEAR(lon, 151.2, 0.1);
}

// Widths far beyond the map (typed into a width field) place the box of the
// whole world; nothing in the pixel arithmetic overflows.
TEST(MapGeometry, BoxWiderThanTheWorldIsTheWholeWorld)
{
    CMapView world = Greenwich();
    // The reference is the largest accepted width, 360. Every wider, infinite or hugely negative
    // side is expected to give this same box, zoom and scroll.
    world.SetBox(10.0f, 20.0f, 360.0f, 0, 0, -1, 600, 300);
    for (float side : {361.0f, 3e9f, 1e30f, std::numeric_limits<float>::infinity(), -3e9f}) {
        SCOPED_TRACE(side);
        CMapView v = Greenwich();
        v.SetBox(10.0f, 20.0f, side, 0, 0, -1, 600, 300);
        EXPECT_EQ(v.m_highlightBox, world.m_highlightBox);
        EXPECT_DOUBLE_EQ(v.m_zoom, world.m_zoom);
        EXPECT_EQ(v.m_scrollX, world.m_scrollX);
    }
    CMapView far = Greenwich();
    // A centre far outside any valid latitude or longitude still yields a box of positive width
    // and a scroll of zero or more.
    far.SetBox(3e9f, -3e9f, 3e9f, 1, 1, -1, 600, 300);
    EXPECT_GT(far.m_highlightBox.width, 0);
    EXPECT_GE(far.m_scrollX, 0);
}

// A width below the smallest box is no area: the picker shows the whole
// world then, at the smallest zoom its bounds allow, without a box, on the
// world map it shows.
TEST(MapGeometry, NoAreaShowsTheWholeWorld)
{
    // Widths below 1 degree and NaN count as no area. Any width of 1 or more does, 999 included.
    for (double width : {0.0, -5.0, 0.5, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_FALSE(PickerHasArea(width)) << width;
    for (double width : {1.0, 12.7, 360.0, 999.0})
        EXPECT_TRUE(PickerHasArea(width)) << width;

    for (double offset : {180.0, 0.0}) {
        SCOPED_TRACE(offset);
        CMapView v = Greenwich();
        v.m_lonOffset = offset;
        // A side of 0 drives the automatic zoom above 1. This gives ShowWholeWorld something to
        // undo; it must also keep the longitude offset.
        v.SetBox(0.0f, 0.0f, 0.0f, 0, 0, -1, 600, 300);   // a box of no size: the closest zoom
        ASSERT_GT(v.m_zoom, 1.0);
        v.ShowWholeWorld();
        EXPECT_DOUBLE_EQ(v.m_zoom, kWorldMinZoom);
        EXPECT_EQ(v.m_scrollX, 0);
        EXPECT_EQ(v.m_scrollY, 0);
        EXPECT_EQ(v.m_highlightBox.width, 0);
        EXPECT_DOUBLE_EQ(v.m_lonOffset, offset);
        EXPECT_FALSE(v.ZoomOutBy(600, 300)) << "nothing further out";
    }
}

// The picker takes 1 to 360 degrees; a width field shows any width as its
// whole degrees, truncated toward zero, however large.
TEST(MapGeometry, WidthRangeAndWidthFieldText)
{
    const struct {
        double width;
        bool inRange;
        const char* text;
    } cases[] = {
        {1.0, true, "1"},          {360.0, true, "360"},          {12.7, true, "12"},
        {0.99, false, "0"},        {360.01, false, "360"},        {0.0, false, "0"},
        {-0.5, false, "0"},        {-12.7, false, "-12"},         {999.0, false, "999"},
        {3e9, false, "3000000000"}, {-3e9, false, "-3000000000"}, {std::nan(""), false, "0"},
        {1e20, false, "100000000000000000000"},
    };
    // The range check takes 1..360 inclusive, so 0.99 and 360.01 fail. The text truncates toward
    // zero: 12.7 gives "12", −12.7 gives "-12", −0.5 gives "0". NaN also gives "0", and 1e20 is
    // written out in full digits.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(BoxWidthInRange(c.width), c.inRange);
        EXPECT_EQ(WidthFieldText(c.width), c.text);
    }
    EXPECT_EQ(BoxWidthRefusal(), "Width must be a number of degrees from 1 to 360.");

    CMapView huge = Greenwich();
    huge.m_boxSizeDeg = 3e9;
    // PickerFieldsOf writes the view's m_boxSizeDeg with the same width text.
    EXPECT_EQ(PickerFieldsOf(huge).widthText, "3000000000");
}

// The part of the map an enlarged view is made of: from the scroll to just
// past the client area, within the map, scaled to where the zoom puts it.
TEST(MapGeometry, EnlargedPartCoversTheClientAreaWithinTheMap)
{
    const struct {
        const char* name;
        int scrollX, scrollY;
        double zoom;
        int clientW, clientH;
        MapRect source;
        int width, height;
    } cases[] = {
        {"zoom 2", 100, 50, 2.0, 600, 300, {100, 50, 301, 151}, 602, 302},
        {"zoom 7, the Portal's size", 1800, 700, 7.0, 708, 510, {1800, 700, 103, 74}, 721, 518},
        {"a zoom between whole numbers", 0, 0, 3.3, 600, 300, {0, 0, 183, 92}, 604, 304},
        {"at the right and bottom edges", 4000, 2000, 2.0, 600, 300, {4000, 2000, 96, 48}, 192, 96},
        {"a negative scroll starts at the map's edge", -10, -5, 2.0, 600, 300, {0, 0, 301, 151}, 602, 302},
        {"scrolled past the map", 5000, 100, 2.0, 600, 300, {0, 0, 0, 0}, 0, 0},
        {"no client area", 0, 0, 2.0, 0, 300, {0, 0, 0, 0}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMapView v = Greenwich();
        v.m_scrollX = c.scrollX;
        v.m_scrollY = c.scrollY;
        v.m_zoom = c.zoom;
        // At zoom 2 the source is 600/2 + 1 = 301 by 300/2 + 1 = 151, drawn 602 × 302. At zoom 7,
        // 708/7 ≈ 101.1 and 510/7 ≈ 72.9 give 103 × 74 (rounded up plus one), drawn 721 × 518. At
        // zoom 3.3, 183 × 3.3 = 603.9 is drawn as 604. At the edges only 4096 − 4000 = 96 by 2048
        // − 2000 = 48 remain. A negative scroll starts at 0 but keeps the full 301.
        const EnlargedPart part = EnlargedPartOf(v, c.clientW, c.clientH);
        EXPECT_EQ(part.source, c.source) << part.source.x << "," << part.source.y << " " << part.source.width << "x"
                                         << part.source.height;
        EXPECT_EQ(part.width, c.width);
        EXPECT_EQ(part.height, c.height);
    }
}

TEST(MapGeometry, SwitchingWorldMapsMovesTheBoxAndBack)
{
    CMapView v = Greenwich();
    v.m_highlightBox = MapRect {100, 50, 30, 40};
    v.m_scrollX = 500;
    // Going to offset 0 moves the box by half the 4096-pixel map, 100 + 2048 = 2148. The scroll
    // returns to 0 and the zoom given is taken; switching back subtracts the 2048 again.
    v.SwitchWorld(0.2);
    EXPECT_DOUBLE_EQ(v.m_lonOffset, 0.0);
    EXPECT_EQ(v.m_highlightBox, (MapRect {2148, 50, 30, 40}));
    EXPECT_EQ(v.m_scrollX, 0);
    EXPECT_DOUBLE_EQ(v.m_zoom, 0.2);
    v.SwitchWorld(kWorldMinZoom);
    EXPECT_DOUBLE_EQ(v.m_lonOffset, 180.0);
    EXPECT_EQ(v.m_highlightBox, (MapRect {100, 50, 30, 40}));
}

TEST(MapGeometry, CentringClampsOnlyAtTheTopLeft)
{
    CMapView v = Greenwich();
    v.m_zoom = 1.0;
    // At zoom 1 with a 600 × 300 client: 4000 − 300 = 3700 and 2000 − 150 = 1850, with no clamp at
    // the right (3700 + 600 = 4300 > 4096). Centring on (100, 100) gives −200 and −50, clamped to
    // 0.
    v.CentreOn(MapPoint {4000, 2000}, 600, 300);
    EXPECT_EQ(v.m_scrollX, 3700);
    EXPECT_EQ(v.m_scrollY, 1850);
    EXPECT_GT(v.m_scrollX + 600, v.m_mapWidth) << "empty space shows right of the map";
    v.CentreOn(MapPoint {100, 100}, 600, 300);
    EXPECT_EQ(v.m_scrollX, 0);
    EXPECT_EQ(v.m_scrollY, 0);
}

TEST(MapGeometry, DraggedBoxAndItsWriteBackValues)
{
    // Band thresholds: at least 6 pixels right and down.
    struct Threshold {
        MapPoint start, end;
        bool box;
    } thresholds[] = {
        {{100, 100}, {106, 106}, true}, {{100, 100}, {105, 150}, false}, {{100, 100}, {150, 105}, false},
        {{100, 100}, {40, 160}, false}, {{100, 100}, {160, 40}, false},  {{100, 100}, {50, 50}, false},
    };
    for (const Threshold& t : thresholds) {
        CMapView v = Greenwich();
        // A band needs at least 6 pixels both right and down. 5 on either axis, or any leftward or
        // upward drag, makes no box.
        EXPECT_EQ(v.FinishBand(t.start, t.end, 600, 300), t.box) << t.end.x << "," << t.end.y;
    }

    // 100 x 40 view pixels at view (200, 100), scroll 0 and zoom 1: the
    // square (198, 68) with side 105 around (250, 120).
    CMapView v = Greenwich();
    v.m_zoom = 1.0;
    // The band's centre is (250, 120) and its side is expected as 105, giving corner 250 − 52 =
    // 198 and 120 − 52 = 68. The zoom 300/105 fits the side into the client height, and the width
    // is 105 × 360/4096 ≈ 9.23 degrees.
    ASSERT_TRUE(v.FinishBand(MapPoint {200, 100}, MapPoint {300, 140}, 600, 300));
    EXPECT_EQ(v.m_highlightBox, (MapRect {198, 68, 105, 105}));
    EXPECT_DOUBLE_EQ(v.m_zoom, 300.0 / 105);
    EXPECT_DOUBLE_EQ(v.m_boxSizeDeg, 105 * 360.0 / 4096);
    const MapPoint centre = v.CentreInMap(600, 300);
    EXPECT_LE(std::abs(centre.x - 250), 1);
    EXPECT_LE(std::abs(centre.y - 120), 1);

    // A box centred on map pixel (3768, 1410) with side 145 in the picker:
    // 33.926 S, 151.172 E, width 12.
    CMapView picker = Greenwich();
    picker.m_zoom = 1.0;
    picker.m_scrollX = 3000;
    picker.m_scrollY = 1000;
    // The band's view centre (768, 410) plus the scroll (3000, 1000) is map pixel (3768, 1410).
    // The expected side 145 puts the corner at 3768 − 72 = 3696 and 1410 − 72 = 1338. The width is
    // 145 × 360/4096 = 12.744140625. The centre lies at 90 − 1410 × 180/2048 = −33.92578125 and
    // 3768 × 360/4096 − 180 = 151.171875.
    ASSERT_TRUE(picker.FinishBand(MapPoint {698, 340}, MapPoint {838, 480}, 900, 600));
    EXPECT_EQ(picker.m_highlightBox, (MapRect {3696, 1338, 145, 145}));
    EXPECT_DOUBLE_EQ(picker.m_boxSizeDeg, 12.744140625);
    EXPECT_DOUBLE_EQ(picker.m_boxCentreLat, -33.92578125);
    EXPECT_DOUBLE_EQ(picker.m_boxCentreLon, 151.171875);
    // m_nsFlag 1 is south and m_ewFlag 2 is east. The fields give the latitude's size to three
    // places with south as index 1, east as index 0, and the width truncated to "12".
    EXPECT_EQ(picker.m_nsFlag, 1);
    EXPECT_EQ(picker.m_ewFlag, 2);
    const PickerFields f = PickerFieldsOf(picker);
    EXPECT_EQ(f.latText, "33.926");
    EXPECT_EQ(f.nsIndex, 1);
    EXPECT_EQ(f.lonText, "151.172");
    EXPECT_EQ(f.ewIndex, 0);
    EXPECT_EQ(f.widthText, "12");

    // North-west: the flags and indexes turn.
    CMapView nw = Greenwich();
    nw.m_zoom = 1.0;
    // The centre (530, 320) lies at about 530 × 360/4096 − 180 ≈ −133.4 and 90 − 320 × 180/2048 ≈
    // 61.9, so north-west: flags 0 and 3, indexes 0 and 1.
    ASSERT_TRUE(nw.FinishBand(MapPoint {500, 300}, MapPoint {560, 340}, 900, 600));
    EXPECT_EQ(nw.m_nsFlag, 0);
    EXPECT_EQ(nw.m_ewFlag, 3);
    const PickerFields g = PickerFieldsOf(nw);
    EXPECT_EQ(g.nsIndex, 0);
    EXPECT_EQ(g.ewIndex, 1);
}

// The picker fills its fields from the box its map reports (centre and side):
// the same fields as from the view that drew the box, in every quarter.
TEST(MapGeometry, PickerFieldsOfAReportedBoxAreThoseOfItsView)
{
    const struct {
        const char* name;
        MapPoint from, to;
    } cases[] = {
        {"north-east", {600, 100}, {700, 200}},
        {"north-west", {100, 100}, {200, 200}},
        {"south-east", {600, 540}, {700, 590}},
        {"south-west", {100, 540}, {200, 590}},
    };
    // At scroll (1500, 500) the eastern bands centre at x 650 + 1500 = 2150 and the western at
    // 1650, either side of 2048. The northern bands centre at y 650 and the southern at 1065,
    // either side of 1024. name[0] and name[6] read 's' and 'w' from "south-west".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMapView view = Greenwich();
        view.m_zoom = 1.0;
        view.m_scrollX = 1500;
        view.m_scrollY = 500;
        ASSERT_TRUE(view.FinishBand(c.from, c.to, 900, 600));
        const PickerFields expected = PickerFieldsOf(view);
        EXPECT_EQ(view.m_nsFlag, c.name[0] == 's' ? 1 : 0);
        EXPECT_EQ(view.m_ewFlag, c.name[6] == 'w' ? 3 : 2);
        // The three-argument form rebuilds the fields from centre and width alone and must match
        // the view-based fields text for text.
        const PickerFields f = PickerFieldsOf(view.m_centreLat, view.m_centreLon, view.m_boxSizeDeg);
        EXPECT_EQ(f.latText, expected.latText);
        EXPECT_EQ(f.nsIndex, expected.nsIndex);
        EXPECT_EQ(f.lonText, expected.lonText);
        EXPECT_EQ(f.ewIndex, expected.ewIndex);
        EXPECT_EQ(f.widthText, expected.widthText);
    }
}

TEST(MapGeometry, DoubleClickZoomsByTwoAboutThePoint)
{
    CMapView v = Greenwich();
    // The zoom doubles from 0.146484375 (= 600/4096) to 0.29296875. The click at client (300, 150)
    // was map (2048, 1024) before the zoom. Now 600/0.29296875 = 2048 and 300/0.29296875 = 1024
    // view pixels show, so the scroll is 2048 − 1024 = 1024 and 1024 − 512 = 512.
    v.ZoomAtClick(MapPoint {300, 150}, 600, 300);
    EXPECT_DOUBLE_EQ(v.m_zoom, 0.29296875);
    EXPECT_EQ(v.CentreInMap(600, 300), (MapPoint {2048, 1024}));
    EXPECT_EQ(v.m_scrollX, 1024);
    EXPECT_EQ(v.m_scrollY, 512);
}

TEST(MapGeometry, PanningNeverShowsSpaceRightOrBelowALargerMap)
{
    struct Case {
        const char* name;
        double zoom;
        int scrollX, scrollY;
        MapPoint delta;
        int wantX, wantY;
    } cases[] = {
        {"drag left by 100 at zoom 1", 1.0, 1000, 500, {-100, 0}, 1100, 500},
        {"drag right past the left edge", 1.0, 50, 50, {200, 200}, 0, 0},
        {"drag left past the right edge", 1.0, 3400, 1700, {-400, -300}, 3496, 1748},
        {"no movement", 2.0, 700, 300, {0, 0}, 700, 300},
        {"map smaller than the panel", kWorldMinZoom, 0, 0, {-300, -100}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMapView v = Greenwich();
        v.m_zoom = c.zoom;
        v.m_scrollX = c.scrollX;
        v.m_scrollY = c.scrollY;
        // The drag delta is subtracted from the scroll: 1000 − (−100) = 1100. The result is
        // clamped at 0 and at map size minus client, 4096 − 600 = 3496 and 2048 − 300 = 1748 at
        // zoom 1.
        v.FinishPan(c.delta, 600, 300);
        EXPECT_EQ(v.m_scrollX, c.wantX);
        EXPECT_EQ(v.m_scrollY, c.wantY);
        EXPECT_GE(v.m_scrollX, 0);
        EXPECT_GE(v.m_scrollY, 0);
    }
}

TEST(MapGeometry, HomeMarkerIsDrawnOnlyAtPlausiblePositions)
{
    struct Case {
        const char* name;
        bool subMap;
        double top, left;
        double lat, lon;
        bool plot;
        bool drawn;
    } cases[] = {
        {"ordinary", false, 0, 0, 47.4, -122.3, true, true},
        {"plotting switched off", false, 0, 0, 47.4, -122.3, false, false},
        {"on the equator", false, 0, 0, 0.0, 10.0, true, false},
        {"on the prime meridian", false, 0, 0, 10.0, 0.0, true, false},
        {"longitude 180.5", false, 0, 0, 10.0, 180.5, true, true},
        {"longitude 181", false, 0, 0, 10.0, 181.0, true, false},
        {"latitude -89.9", false, 0, 0, -89.9, 10.0, true, false},
        {"sub-map, inside", true, 51.3, -132.5, 40.0, -100.0, true, true},
        {"sub-map, west of its left edge", true, 51.3, -132.5, 40.0, -140.0, true, false},
        {"sub-map, north of its top edge", true, 51.3, -132.5, 55.0, -100.0, true, false},
        {"Alaska map, Anchorage across the date line", true, 82.8, 162.8, 61.2, -149.9, true, true},
        {"high-seas map, a western home", true, 90.0, 0.001, 47.4, -122.3, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CMapView v = c.subMap ? SubMap(1.0, c.top, c.left) : Greenwich();
        // Not drawn: a latitude or longitude of exactly 0, longitude 181 (180.5 still is),
        // latitude −89.9, or a sub-map position past its left or top edge. Anchorage at −149.9 is
        // drawn on the Alaska map across the date line.
        EXPECT_EQ(v.HomeDrawn(c.lat, c.lon, c.plot, c.subMap), c.drawn);
    }
}

TEST(MapGeometry, ZoneHitAreaFollowsTheEvenOddRule)
{
    MapPolygon square;
    for (MapPoint p : {MapPoint {10, 10}, MapPoint {30, 10}, MapPoint {30, 30}, MapPoint {10, 30}})
        square.Add(p);
    // The bounds span from the first corner to the far one: 30 − 10 = 20 each way.
    EXPECT_EQ(square.Bounds(), (MapRect {10, 10, 20, 20}));

    // Two triangles joined into one outline (a zone in two parts) and a
    // concave outline.
    MapPolygon twoParts;
    // The two triangles share one outline. The even-odd rule still counts a point inside either
    // triangle as inside, such as (8, 3) and (55, 45).
    for (MapPoint p : {MapPoint {0, 0}, MapPoint {20, 0}, MapPoint {0, 20}, MapPoint {40, 40}, MapPoint {60, 40},
                       MapPoint {60, 60}})
        twoParts.Add(p);
    MapPolygon notch;
    for (MapPoint p : {MapPoint {0, 0}, MapPoint {40, 0}, MapPoint {40, 40}, MapPoint {20, 10}, MapPoint {0, 40}})
        notch.Add(p);

    struct Case {
        const MapPolygon* polygon;
        MapPoint p;
        bool inside;
    } cases[] = {
        {&square, {20, 20}, true},    {&square, {10, 10}, true},  {&square, {29, 29}, true},
        {&square, {30, 20}, false},   {&square, {9, 20}, false},  {&square, {20, 30}, false},
        {&twoParts, {8, 3}, true},    {&twoParts, {55, 45}, true}, {&notch, {20, 5}, true},
        {&notch, {20, 30}, false},    {&notch, {5, 30}, true},     {&notch, {100, 100}, false},
    };
    // On the square, points on the left and top edges (x or y = 10) count as inside and those on
    // the right and bottom (30) as outside. On the notch, (20, 30) lies below the inner vertex
    // (20, 10), in the cut between the lobes.
    for (const Case& c : cases)
        EXPECT_EQ(c.polygon->Contains(c.p), c.inside) << c.p.x << "," << c.p.y;

    MapPolygon line;
    line.Add(MapPoint {0, 0});
    line.Add(MapPoint {10, 10});
    // A polygon needs at least three points to contain anything, and an empty one contains
    // nothing.
    EXPECT_FALSE(line.Contains(MapPoint {5, 5})) << "fewer than three points enclose nothing";
    MapPolygon empty;
    EXPECT_TRUE(empty.Empty());
    EXPECT_FALSE(empty.Contains(MapPoint {0, 0}));
}

TEST(MapGeometryLocale, TextsUseAPointWhateverTheLocale)
{
    // Fixed places round 33.92578125 to "33.926", pad 5.5 to "5.500", and keep the minus on a
    // value that rounds to zero.
    EXPECT_EQ(FormatFixed(33.92578125, 3), "33.926");
    EXPECT_EQ(FormatFixed(5.5, 3), "5.500");
    EXPECT_EQ(FormatFixed(-0.00001, 4), "-0.0000");
    // A buoy tip has three lines: its id, its name, and latitude/longitude to four places joined
    // by "/".
    EXPECT_EQ(BuoyTipText("46001", "Gulf of Alaska", 56.3, -148.021), "46001\nGulf of Alaska\n56.3000/-148.0210");
    EXPECT_EQ(ZoneTipText("PZZ135", "Puget Sound"), "PZZ135\nPuget Sound");
    // The status line joins latitude and longitude with " - ", the home tip with a single space.
    EXPECT_EQ(StatusText("47.40", "N", "122.32", "W"), "47.40N - 122.32W");
    EXPECT_EQ(HomeTipText("47.40", "N", "122.32", "W"), "47.40N 122.32W");
}
