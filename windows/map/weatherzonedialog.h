// The modal forecast-zone map: a map control on a regional sub-map whose
// zones the user toggles by clicking, a position label and the zoom, accept
// and cancel buttons. Its launcher fills the map (InitWeatherzones,
// CenterOnLogicalPoint) before ShowModal and gives it the step that stores
// the changed zones (SetStoreStep; StoreZoneSelections in
// windows/map/MapPanel.h), which Accept Changes runs before the dialog ends.
#pragma once

#include <functional>

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/icon.h>

#include "windows/map/MapItems.h"

class wxButton;
class wxMapPanel;
class wxStaticText;

enum {
    ID_WEATHERZONEDIALOG = 10241,
    ID_WZ_ZOOM_IN = 10247,
    ID_WZ_ZOOM_OUT = 10248,
    ID_WZ_OK = 10243,
    ID_WZ_CANCEL = 10244
};

class WeatherZoneDialog : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(WeatherZoneDialog);

public:
    WeatherZoneDialog();
    WeatherZoneDialog(wxWindow* parent, wxWindowID id = ID_WEATHERZONEDIALOG,
                      const wxString& caption = wxS("World Chart - Click and Drag on Chart to Select Region"),
                      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(700, 400),
                      long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
    ~WeatherZoneDialog() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                long style);
    void Init();
    void CreateControls();

    // What Accept Changes runs on the map's zones before the dialog ends
    // (the launcher storing the changed ones): when it returns false (it
    // has told the user why), the dialog stays open with the zones as the
    // user left them. None: Accept Changes ends the dialog at once.
    void SetStoreStep(std::function<bool(const WeatherZoneArray&)> store) { m_store = std::move(store); }

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString& name);
    wxIcon GetIconResource(const wxString& name);

    wxMapPanel* m_mapPanel;          // mode 3; its m_zones hold the selection
    wxStaticText* m_positionLabel;
    wxButton* m_zoomOutButton;

private:
    void OnWzZoomInClick(wxCommandEvent& event);
    void OnWzZoomOutClick(wxCommandEvent& event);
    void OnButtonWzOkClick(wxCommandEvent& event);
    void OnButtonWzCancelClick(wxCommandEvent& event);

    std::function<bool(const WeatherZoneArray&)> m_store;

    wxDECLARE_EVENT_TABLE();
};
