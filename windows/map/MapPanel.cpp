/*
 * Draws a map bitmap and its overlays from the view state the panel carries as a mapgeo::CMapView,
 * and turns mouse input into changes of that state. Painting layers the map, the highlight box,
 * forecast zones, buoys and the home marker, in that order. A left drag draws a rubber band that
 * FinishBand turns into a box, which SendBox reports as wxEVT_MAP_BOX; a left click without a box
 * toggles the items under it, and a double click zooms. A right drag pans, with m_panState going 0
 * (idle), 1 (pressed), 2 (panning). Hovering opens one tip at a time, tracked by m_tipWindow,
 * m_tipBound and m_hoverIndex.
 */
#include "windows/map/MapPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/wizard.h>

#include "core/PositionText.h"
#include "platform/Locations.h"
#include "windows/common/TextFit.h"

// Sent by SendBox with the write-back centre and the side of the box FinishBand made.
wxDEFINE_EVENT(wxEVT_MAP_BOX, MapBoxEvent);

namespace {

using mapgeo::MapPoint;

MapPoint ToMapPoint(const wxPoint& p)
{
    return MapPoint {p.x, p.y};
}

// The mapgeo texts are UTF-8 std::strings; these two helpers convert them to and from wxString.
wxString FromUtf8(const std::string& s)
{
    return wxString::FromUTF8(s.c_str());
}

std::string ToUtf8(const wxString& s)
{
    return std::string(s.utf8_str());
}

// A picture named relative to the resources folder, or an absolute path.
wxString ResourcePath(const wxString& name)
{
    // An absolute name is returned unchanged; any other name is joined to tw::ResourcesDir() with
    // a '/'.
    if (wxFileName(name).IsAbsolute())
        return name;
    return tw::ResourcesDir() + "/" + name;
}

// Indexed by m_inputs.homeIconIndex; Init loads no icon for an index outside these five.
const char* const kHomeIcons[] = {
    "res/PointerIcon-Crosshair-25.png", "res/PointerIcon-Yacht-25.png", "res/PointerIcon-Sailboat-25.png",
    "res/PointerIcon-Home-25.png", "res/PointerIcon-Hiker-25.png",
};

} // namespace

// ---------------------------------------------------------------- construction

wxBEGIN_EVENT_TABLE(wxMapPanel, wxPanel)
    EVT_MOTION(wxMapPanel::OnMoveMouse)
    EVT_LEFT_DOWN(wxMapPanel::OnLeftDownMouse)
    EVT_LEFT_UP(wxMapPanel::OnLeftUpMouse)
    EVT_LEFT_DCLICK(wxMapPanel::OnLeftDClick)
    EVT_MOUSE_EVENTS(wxMapPanel::OnMouse)
    EVT_PAINT(wxMapPanel::paintEvent)
    EVT_SIZE(wxMapPanel::OnSize)
    EVT_MOUSE_CAPTURE_LOST(wxMapPanel::OnCaptureLost)
wxEND_EVENT_TABLE()

wxMapPanel::wxMapPanel(wxWizardPageSimple* parent, const wxString&, wxBitmapType, int mode,
                       const MapInputs& inputs)
    : m_inputs(inputs)
{
    // The wizard-page form also shows buoys, because InitBuoys runs InitWorldZoom and then sets
    // m_showBuoys.
    Construct(parent, wxSize(600, 300), mode);
    InitBuoys();
}

// Unlike the other forms, this one sets up no world map; the bitmap and geometry stay as Init
// leaves them until the owner calls, for example, InitWeatherzones.
wxMapPanel::wxMapPanel(wxDialog* parent, const wxString&, wxBitmapType, int mode, const MapInputs& inputs)
    : m_inputs(inputs)
{
    Construct(parent, wxSize(600, 300), mode);
}

wxMapPanel::wxMapPanel(wxDialog* parent, const wxString&, wxBitmapType, const MapInputs& inputs)
    : m_inputs(inputs)
{
    // Always in kCentreWidthPicker mode, on the whole world.
    Construct(parent, wxSize(600, 300), kCentreWidthPicker);
    InitWorldZoom();
}

wxMapPanel::wxMapPanel(wxFrame* parent, const wxString&, wxBitmapType, int mode, int width, int height,
                       const MapInputs& inputs)
    : m_inputs(inputs)
{
    Construct(parent, wxSize(width, height), mode);
    InitWorldZoom();
}

wxMapPanel::wxMapPanel(wxPanel* parent, const wxString&, wxBitmapType, int mode, int width, int height,
                       const MapInputs& inputs)
    : m_inputs(inputs)
{
    Construct(parent, wxSize(width, height), mode);
    InitWorldZoom();
}

wxMapPanel::wxMapPanel(wxFrame* parent, const wxString&, wxBitmapType, const MapInputs& inputs)
    : m_inputs(inputs)
{
    Construct(parent, wxSize(600, 300), kMainWindow);
    InitWorldZoom();
}

void wxMapPanel::Construct(wxWindow* parent, const wxSize& size, int mode)
{
    m_bandActive = false;
    m_panState = 0;
    m_tipWindow = nullptr;
    m_showZones = false;
    m_showBuoys = false;
    m_mode = mode;
    m_statusLabel = nullptr;
    m_hoverIndex = -1;
    // With wxBG_STYLE_PAINT nothing erases the background, so every paint path covers the whole
    // client area itself: DrawMapLayer and the pan path clear it, and the band path draws a
    // full-size snapshot.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    wxPanel::Create(parent, wxID_ANY, wxDefaultPosition, size, wxTAB_TRAVERSAL | wxBORDER_NONE);
    SetInitialSize(size);
    // Bound to this panel, so it is assigned only after Create has made the window.
    m_rubberBand = wxRubberBand(this);
    Init();
}

wxMapPanel::~wxMapPanel()
{
    // The tip and any mouse capture from a pan in progress are released before the window goes
    // away.
    CloseTip();
    if (HasCapture())
        ReleaseMouse();
}

wxSize wxMapPanel::ClientSize() const
{
    return GetClientSize();
}

// ---------------------------------------------------------------- view state

void wxMapPanel::Init()
{
    m_bandActive = false;
    CloseTip();
    // The zoom returns to the world minimum, but the scroll and map size are left for SetWorld or
    // SetSubMap to set.
    m_zoom = kWorldMinZoom;
    m_panState = 0;
    m_dragBitmap = wxNullBitmap;
    m_frameBitmap = wxNullBitmap;
    m_hoverIndex = -1;

    const int icon = m_inputs.homeIconIndex;
    // An index outside the table, or a file that fails to load, leaves m_homeImage and
    // m_homeBitmap as they were.
    if (icon >= 0 && icon < int(WXSIZEOF(kHomeIcons))) {
        wxImage image;
        if (image.LoadFile(ResourcePath(kHomeIcons[icon]), wxBITMAP_TYPE_PNG)) {
            // A masked PNG without alpha gets an alpha channel built from its mask.
            if (image.HasMask() && !image.HasAlpha())
                image.InitAlpha();
            m_homeImage = image;
            m_homeBitmap = wxBitmap(m_homeImage);
        }
    }

    // Ten fixed colours copied into m_zonePalette.
    static const unsigned char palette[10][3] = {
        {255, 182, 193}, {255, 131, 250}, {224, 102, 255}, {171, 130, 255}, {176, 196, 222},
        {152, 245, 255}, {0, 255, 127},   {255, 255, 0},   {255, 250, 205}, {238, 149, 114},
    };
    for (int i = 0; i < 10; ++i)
        m_zonePalette[i] = wxColour(palette[i][0], palette[i][1], palette[i][2]);
}

void wxMapPanel::InitWorldZoom()
{
    m_mapBitmap = m_inputs.worldMap;   // shared, never copied
    // SetWorld gives the Greenwich-centred 4096 x 2048 geometry with no scroll; zones and buoys
    // are then hidden.
    SetWorld();
    m_showZones = false;
    m_showBuoys = false;
}

void wxMapPanel::InitBuoys()
{
    InitWorldZoom();
    m_showBuoys = true;
}

void wxMapPanel::InitWeatherzones(wxString bitmapName, panel_init_vars vars, wxArrayString zcodes)
{
    // The two world names reuse the shared bitmaps; any other name is loaded from the resources
    // folder, and a failed load leaves a null bitmap, which DrawMapLayer draws as an empty
    // background.
    if (bitmapName == wxS("res/WorldmapTiffAnti.png")) {
        m_mapBitmap = m_inputs.worldMapAnti;
    } else if (bitmapName == wxS("res/WorldmapTiff.png")) {
        m_mapBitmap = m_inputs.worldMap;
    } else {
        wxBitmap loaded;
        if (loaded.LoadFile(ResourcePath(bitmapName), wxBITMAP_TYPE_PNG))
            m_mapBitmap = loaded;
        else
            m_mapBitmap = wxNullBitmap;
    }
    // The sub-map geometry is taken from vars whether or not the picture loaded.
    SetSubMap(vars.zoom, vars.topLat, vars.leftLon, vars.pixelsPerDegree, vars.width, vars.height);
    CreateWeatherZoneArray(zcodes);
    m_showZones = true;
    m_showBuoys = false;
}

// "Logical" here means view pixels; these four wrappers only change the point type.
wxPoint wxMapPanel::MapToLogical(double lat, double lon) const
{
    const MapPoint p = WorldToView(lat, lon);
    return wxPoint(p.x, p.y);
}

void wxMapPanel::LogicalToMap(int x, int y, double& lat, double& lon) const
{
    ViewToWorld(x, y, lat, lon);
}

wxPoint wxMapPanel::SubMapToLogical(double lat, double lon) const
{
    const MapPoint p = SubMapToView(lat, lon);
    return wxPoint(p.x, p.y);
}

void wxMapPanel::LogicalToSubMap(int x, int y, double& lat, double& lon) const
{
    ViewToSubMap(x, y, lat, lon);
}

void wxMapPanel::ZoomIn()
{
    const wxSize s = ClientSize();
    ZoomInBy(s.x, s.y);
    Refresh();
}

bool wxMapPanel::ZoomOut()
{
    const wxSize s = ClientSize();
    // When the zoom is already at the owner's minimum nothing changes and no repaint is asked for.
    if (!ZoomOutBy(s.x, s.y))
        return false;
    Refresh();
    return true;
}

void wxMapPanel::CenterOnLogicalPoint(wxPoint p)
{
    const wxSize s = ClientSize();
    // No Refresh here: the caller repaints.
    CentreOn(ToMapPoint(p), s.x, s.y);
}

wxPoint wxMapPanel::GetCurrentCenterInLogicalUnits() const
{
    const wxSize s = GetClientSize();
    const MapPoint p = CentreInMap(s.x, s.y);
    return wxPoint(p.x, p.y);
}

void wxMapPanel::SetZoom0Rect(float lat, float lon, float sizeDeg, int ewFlag, int nsFlag, int zoom)
{
    const wxSize s = ClientSize();
    // A negative zoom makes SetBox fit the box; zero or more is used as given.
    SetBox(lat, lon, sizeDeg, ewFlag, nsFlag, zoom, s.x, s.y);
    Refresh();
}

void wxMapPanel::LoadWorldMap(double zoom)
{
    SwitchWorld(zoom);
    // SwitchWorld has already flipped m_lonOffset; 0 means the Pacific-centred map, drawn from
    // worldMapAnti.
    m_mapBitmap = m_lonOffset == 0.0 ? m_inputs.worldMapAnti : m_inputs.worldMap;
    Refresh();
}

// ---------------------------------------------------------------- painting

void wxMapPanel::DrawMapLayer(wxDC& dc)
{
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    // Without a bitmap only the background is drawn.
    if (!m_mapBitmap.IsOk())
        return;
    if (m_zoom > 1.0) {
        // Enlarged: the part in view, scaled smoothly. Drawn through the
        // zoom, every map pixel would become a block.
        const wxBitmap view = EnlargedView();
        // A null result, meaning nothing of the map is in view, falls through to the scaled draw
        // below.
        if (view.IsOk()) {
            dc.DrawBitmap(view, 0, 0, false);
            return;
        }
    }
    // The shared bitmap is drawn through the zoom; it is never copied or
    // selected into a context of its own.
    dc.SetUserScale(m_zoom, m_zoom);
    // A negative scroll is drawn as 0, as everywhere else in the panel.
    dc.DrawBitmap(m_mapBitmap, -std::max(m_scrollX, 0), -std::max(m_scrollY, 0), false);
    // Reset so that the later layers draw in device pixels.
    dc.SetUserScale(1.0, 1.0);
}

wxBitmap wxMapPanel::EnlargedView() const
{
    const wxSize s = ClientSize();
    // Within the picture as it is, whatever size the view was given for it.
    mapgeo::CMapView view = *this;
    // The source rectangle is clipped to the bitmap's real size: a sub-map declared 1000 wide with
    // an 800-pixel picture takes its source only from the first 800 columns.
    view.m_mapWidth = std::min(m_mapWidth, m_mapBitmap.GetWidth());
    view.m_mapHeight = std::min(m_mapHeight, m_mapBitmap.GetHeight());
    const mapgeo::EnlargedPart part = mapgeo::EnlargedPartOf(view, s.x, s.y);
    // Nothing of the map in view: a null bitmap tells DrawMapLayer to fall back.
    if (part.source.width <= 0)
        return wxNullBitmap;
    const mapgeo::MapRect& r = part.source;
    // The sub-bitmap becomes an image because only wxImage offers the bilinear Scale.
    const wxImage piece = m_mapBitmap.GetSubBitmap(wxRect(r.x, r.y, r.width, r.height)).ConvertToImage();
    return wxBitmap(piece.Scale(part.width, part.height, wxIMAGE_QUALITY_BILINEAR));
}

void wxMapPanel::DrawHighlightBox(wxDC& dc)
{
    const mapgeo::MapRect& b = m_highlightBox;
    if (b.width <= 0 || b.height <= 0)
        return;
    // The box goes from map pixels to device pixels through view pixels; x1 and y1 use the box's
    // last pixel. With zoom 2, scroll 50, box x 100 and width 10: vx 50, x0 100, x1
    // ViewToDevice(59) = 118, width 19.
    const int vx = b.x - std::max(m_scrollX, 0);
    const int vy = b.y - std::max(m_scrollY, 0);
    const int x0 = mapgeo::ViewToDevice(vx, m_zoom);
    const int y0 = mapgeo::ViewToDevice(vy, m_zoom);
    const int x1 = mapgeo::ViewToDevice(vx + b.width - 1, m_zoom);
    const int y1 = mapgeo::ViewToDevice(vy + b.height - 1, m_zoom);
    // One map pixel wide, never thinner than one device pixel.
    dc.SetPen(wxPen(wxColour(255, 0, 0), std::max(1, mapgeo::Nearest(m_zoom)), wxPENSTYLE_SOLID));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // At zooms below 1 several map pixels share one device pixel, so a narrow box could get a
    // width of 0; it is kept at least 1.
    dc.DrawRectangle(x0, y0, std::max(1, x1 - x0 + 1), std::max(1, y1 - y0 + 1));
}

void wxMapPanel::Render(wxDC& dc)
{
    DrawMapLayer(dc);
    DrawHighlightBox(dc);
    const wxRect client(wxPoint(0, 0), ClientSize());
    if (m_showZones) {
        // The device polygons are recomputed before culling, and they also serve as the click and
        // tip areas until the next paint.
        UpdateWeatherZoneCoords();
        for (size_t i = 0; i < m_zones.GetCount(); ++i) {
            const mapgeo::MapRect r = m_zones[i].m_region.Bounds();
            // Widened by one so that the outline's last row and column count as inside the client
            // area.
            if (wxRect(r.x, r.y, r.width + 1, r.height + 1).Intersects(client))
                DrawWeatherZone(int(i), &dc);
        }
    }
    if (m_showBuoys) {
        // Buoy device positions and hit rects are refreshed from the current view before they are
        // culled.
        UpdateBuoyCoords();
        for (size_t i = 0; i < m_buoys.GetCount(); ++i)
            if (m_buoys[i].m_hitRect.Intersects(client))
                DrawBuoy(int(i), &dc);
    }
    // The marker needs a home from the inputs and a pass of HomeDrawn, which applies the sub-map
    // test only in kZoneSubMap mode.
    if (const HomePosition* home = m_inputs.home)
        if (HomeDrawn(home->lat, home->lon, home->valid, m_mode == kZoneSubMap))
            DrawHome(home->lat, home->lon, &dc);
    dc.SetUserScale(1.0, 1.0);
}

wxBitmap wxMapPanel::Snapshot(bool mapOnly)
{
    const wxSize s = ClientSize();
    // At least 1 x 1, so a zero-size client area still gives a valid bitmap.
    wxBitmap bitmap(std::max(1, s.x), std::max(1, s.y), 24);
    wxMemoryDC mem(bitmap);
    // mapOnly takes the map without overlays (the pan picture); otherwise everything is drawn (the
    // frame under a rubber band).
    if (mapOnly)
        DrawMapLayer(mem);
    else
        Render(mem);
    // Deselected so that the bitmap can be drawn from another context.
    mem.SelectObject(wxNullBitmap);
    return bitmap;
}

void wxMapPanel::paintEvent(wxPaintEvent&)
{
    wxPaintDC dc(this);
    // Only in state 2; a pending press in state 1 still paints normally.
    if (m_panState == 2 && m_dragBitmap.IsOk()) {
        // While panning the picture of the map taken at the start moves with
        // the pointer; the map itself is drawn again at the release.
        dc.SetBackground(wxBrush(GetBackgroundColour()));
        dc.Clear();
        dc.DrawBitmap(m_dragBitmap, m_panDelta.x, m_panDelta.y, false);
        return;
    }
    if (m_bandActive && m_rubberBand.IsShown() && m_frameBitmap.IsOk()) {
        // While a band is drawn the map is not drawn again.
        dc.DrawBitmap(m_frameBitmap, 0, 0, false);
        // The band is drawn over the frozen frame taken when it first appeared.
        m_rubberBand.Draw(dc);
        return;
    }
    Render(dc);
}

void wxMapPanel::OnSize(wxSizeEvent& event)
{
    // The whole area is repainted because the enlarged view and the culling of zones and buoys
    // depend on the client size.
    Refresh(true);
    event.Skip();
}

// ---------------------------------------------------------------- mouse

void wxMapPanel::OnLeftDownMouse(wxMouseEvent& event)
{
    // A press closes the tip, as on any tool tip; the press itself is the map's.
    CloseTip();
    // A press with Ctrl (Command on macOS) only selects at its release.
    if (event.ControlDown())
        return;
    // Start and end are the same point, so a release without a move gives FinishBand an empty
    // drag, no box, and a toggle instead.
    m_bandStart = m_bandEnd = event.GetPosition();
    m_bandActive = true;
}

void wxMapPanel::OnMoveMouse(wxMouseEvent& event)
{
    const wxPoint p = event.GetPosition();
    // Updated on every move, but read only at a release while a band is active.
    m_bandEnd = p;
    if (event.LeftIsDown() && m_bandActive) {
        // The frame is taken before the band is first shown, so it holds no band.
        if (!m_rubberBand.IsShown())
            m_frameBitmap = Snapshot(false);
        // A drag up or left gives a negative width or height; FinishBand makes no box from such a
        // drag.
        m_rubberBand.SetGeometry(m_bandStart.x, m_bandStart.y, p.x - m_bandStart.x, p.y - m_bandStart.y);
    } else if (m_rubberBand.IsShown()) {
        // The button went up where this window did not see it: the band
        // disappears and the map is drawn live again.
        m_rubberBand.ClearOldRubberRect();
        m_frameBitmap = wxNullBitmap;
    }
    ShowStatus(p);
    // EVT_MOTION comes before EVT_MOUSE_EVENTS in the table and this handler does not skip, so
    // motion reaches OnMouse only through this call.
    OnMouse(event);
}

void wxMapPanel::FitStatusLabel(wxStaticText* label)
{
    if (!label)
        return;
    wxScreenDC dc;
    dc.SetFont(label->GetFont());
    wxString widest;
    // Each candidate is measured in the label's own font, and the widest in pixels, not in
    // characters, is passed to tw::FitLabel.
    int widestWidth = -1;
    for (const std::string& text : mapgeo::WidestStatusTexts()) {
        const wxString shown = FromUtf8(text);
        const int width = dc.GetTextExtent(shown).x;
        if (width > widestWidth) {
            widest = shown;
            widestWidth = width;
        }
    }
    tw::FitLabel(label, dc, widest);
}

void wxMapPanel::ShowStatus(const wxPoint& p)
{
    if (!m_statusLabel)
        return;
    double lat = 0.0, lon = 0.0;
    // Sub-map coordinates are used only in kZoneSubMap mode.
    PointerPosition(ToMapPoint(p), m_mode == kZoneSubMap, lat, lon);
    wxString lonText, ew, latText, ns;
    // FormatPosition takes longitude before latitude; StatusText then orders them latitude first.
    tw::FormatPosition(lon, lat, lonText, ew, latText, ns);
    m_statusLabel->SetLabel(FromUtf8(mapgeo::StatusText(ToUtf8(latText), ToUtf8(ns), ToUtf8(lonText), ToUtf8(ew))));
}

void wxMapPanel::OnLeftUpMouse(wxMouseEvent& event)
{
    const wxPoint p = event.GetPosition();
    bool boxMade = false;
    if (m_bandActive) {
        // The band and its frame are dropped before FinishBand, so the next paint draws the map
        // live.
        m_rubberBand.ClearOldRubberRect();
        m_frameBitmap = wxNullBitmap;
        const wxSize s = ClientSize();
        boxMade = FinishBand(ToMapPoint(m_bandStart), ToMapPoint(m_bandEnd), s.x, s.y);
        // Only a new box repaints everything; toggles repaint just their own areas.
        if (boxMade)
            Refresh();
    }
    // After a Ctrl press m_bandActive is false, so the release only toggles.
    if (boxMade)
        SendBox();
    else
        ToggleItemsAt(p);
    m_bandActive = false;
}

void wxMapPanel::SendBox()
{
    // The owner stores the box and shows it; unhandled, it changes nothing.
    MapBoxEvent event(wxEVT_MAP_BOX, GetId(), m_centreLat, m_centreLon, m_boxSizeDeg);
    event.SetEventObject(this);
    GetEventHandler()->ProcessEvent(event);
}

void wxMapPanel::ToggleItemsAt(const wxPoint& p)
{
    if (m_showBuoys) {
        for (size_t i = 0; i < m_buoys.GetCount(); ++i) {
            Buoy& b = m_buoys[i];
            // Every buoy whose rect holds the point toggles, so overlapping buoys change together;
            // zones below do the same.
            if (b.m_hitRect.Contains(p)) {
                b.m_selected = !b.m_selected;
                b.m_changed = true;
                RefreshRect(b.m_hitRect.Inflate(1), false);
            }
        }
    }
    if (m_showZones) {
        for (size_t i = 0; i < m_zones.GetCount(); ++i) {
            WeatherZone& z = m_zones[i];
            if (z.m_region.Contains(ToMapPoint(p))) {
                z.m_selected = !z.m_selected;
                z.m_changed = true;
                const mapgeo::MapRect r = z.m_region.Bounds();
                // The outline's bounds widened by one pixel on every side, plus its last row and
                // column.
                RefreshRect(wxRect(r.x - 1, r.y - 1, r.width + 3, r.height + 3), false);
            }
        }
    }
}

void wxMapPanel::OnLeftDClick(wxMouseEvent& event)
{
    const wxSize s = ClientSize();
    // The zoom doubles about the clicked map pixel.
    ZoomAtClick(ToMapPoint(event.GetPosition()), s.x, s.y);
    Refresh();
}

void wxMapPanel::EndPan(const wxPoint& p)
{
    // FinishPan clamps the scroll; the snapshot and capture go first, so the repaint shows the
    // live map.
    m_panDelta = p - m_panStart;
    if (HasCapture())
        ReleaseMouse();
    m_dragBitmap = wxNullBitmap;
    const wxSize s = ClientSize();
    FinishPan(ToMapPoint(m_panDelta), s.x, s.y);
    Refresh();
}

void wxMapPanel::OnMouse(wxMouseEvent& event)
{
    const wxPoint p = event.GetPosition();
    // Skipped so that other handlers still see the leave event.
    if (event.Leaving()) {
        // Off the map: no item is under the pointer any more.
        CloseTip();
        m_hoverIndex = -1;
        event.Skip();
        return;
    }
    if (event.RightDown()) {
        CloseTip();
        // Only a pending pan: nothing is captured or snapshotted until the pointer moves.
        m_panState = 1;
        m_panStart = p;
        return;
    }
    // A release in state 1 was a right click with no pan; in state 2 the pan ends at p.
    if (event.RightUp() && m_panState != 0) {
        const bool panning = m_panState == 2;
        m_panState = 0;
        if (panning)
            EndPan(p);
        return;
    }
    if (event.Dragging()) {
        if (m_panState == 2) {
            m_panDelta = p - m_panStart;
            Refresh(false);
            return;
        }
        if (m_panState == 1) {
            // Within 2 pixels on both axes the press stays pending; a move of (3, 0) starts the
            // pan.
            if (std::abs(p.x - m_panStart.x) <= 2 && std::abs(p.y - m_panStart.y) <= 2)
                return;
            m_panState = 2;
            // Map only, so zones, buoys and box are hidden while the picture moves.
            m_dragBitmap = Snapshot(true);
            m_panDelta = p - m_panStart;
            // Captured so that a release outside the window still ends the pan.
            if (!HasCapture())
                CaptureMouse();
            Refresh(false);
            return;
        }
    }
    if (event.Moving() || event.Dragging() || event.Entering()) {
        Hover(p, event.ControlDown());
        // A tip lasts while the pointer stays on its item (or on the home
        // marker, which never replaces an open tip).
        if (m_tipWindow && !m_tipBound.Contains(p) && !m_homeRegion.Contains(p))
            CloseTip();
    }
    event.Skip();
}

void wxMapPanel::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // Another window took the pointer: the pan ends where it was last shown.
    if (m_panState == 2) {
        m_panState = 0;
        EndPan(m_panStart + m_panDelta);
    }
    // Also drops a pending press that never became a pan.
    m_panState = 0;
}

void wxMapPanel::Hover(const wxPoint& p, bool controlDown)
{
    // The home marker comes before any item, and its tip never replaces one already open.
    if (m_homeRegion.Contains(p) && m_inputs.home) {
        m_hoverIndex = -1;
        if (!m_tipWindow) {
            const HomePosition home = *m_inputs.home;
            wxString lonText, ew, latText, ns;
            tw::FormatPosition(home.lon, home.lat, lonText, ew, latText, ns);
            OpenTip(FromUtf8(mapgeo::HomeTipText(ToUtf8(latText), ToUtf8(ns), ToUtf8(lonText), ToUtf8(ew))),
                    m_homeRegion);
        }
        return;
    }
    // No item tips while a band is drawn or Ctrl is held.
    if (m_bandActive || controlDown)
        return;
    if (m_showBuoys) {
        const int count = int(m_buoys.GetCount());
        // Staying on the same item keeps its tip open without reopening it.
        if (m_hoverIndex >= 0 && m_hoverIndex < count && m_buoys[m_hoverIndex].m_hitRect.Contains(p))
            return;
        // The first other item under the pointer wins.
        for (int i = 0; i < count; ++i) {
            if (i == m_hoverIndex || !m_buoys[i].m_hitRect.Contains(p))
                continue;
            CloseTip();
            m_hoverIndex = i;
            const Buoy& b = m_buoys[i];
            OpenTip(FromUtf8(mapgeo::BuoyTipText(ToUtf8(b.m_stationID), ToUtf8(b.m_buoyName), b.m_lat, b.m_lon)),
                    b.m_hitRect);
            return;
        }
        // No buoy under the pointer: the index is cleared and the tip closed.
        m_hoverIndex = -1;
        CloseTip();
    } else if (m_showZones) {
        const int count = int(m_zones.GetCount());
        const MapPoint mp = ToMapPoint(p);
        if (m_hoverIndex >= 0 && m_hoverIndex < count && m_zones[m_hoverIndex].m_region.Contains(mp))
            return;
        for (int i = 0; i < count; ++i) {
            if (i == m_hoverIndex || !m_zones[i].m_region.Contains(mp))
                continue;
            CloseTip();
            m_hoverIndex = i;
            const WeatherZone& z = m_zones[i];
            const mapgeo::MapRect r = z.m_region.Bounds();
            OpenTip(FromUtf8(mapgeo::ZoneTipText(ToUtf8(z.m_zcode), ToUtf8(z.m_description))),
                    wxRect(r.x, r.y, r.width, r.height));
            return;
        }
        m_hoverIndex = -1;
        CloseTip();
    }
}

void wxMapPanel::OpenTip(const wxString& text, const wxRect& clientRect)
{
    // A hidden panel opens no tip and leaves m_tipBound unchanged.
    if (!IsShownOnScreen())
        return;
    CloseTip();
    m_tipBound = clientRect;
    // The tip gets its bound in screen coordinates and the address of m_tipWindow, while
    // m_tipBound stays in client coordinates for OnMouse.
    const wxRect bound(ClientToScreen(clientRect.GetTopLeft()), clientRect.GetSize());
    m_tipWindow = new MapTipWindow(this, text, &m_tipWindow, bound);
}

void wxMapPanel::CloseTip()
{
    if (!m_tipWindow)
        return;
    MapTipWindow* tip = m_tipWindow;
    // The pointer is cleared and the tip's link to it cut before Destroy, so the closing tip
    // leaves m_tipWindow null.
    m_tipWindow = nullptr;
    tip->SetTipWindowPtr(nullptr);
    tip->Destroy();
}
