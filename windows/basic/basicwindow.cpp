/*
 * Runs the Basic-mode main frame: a personality (region) chosen from a menu fills ten toggle
 * buttons per page with products read from the catalogue database, and pressing a toggle adds its
 * product to the Basic batch in the user database and appends a matching row to the product list.
 * A box dragged on the map becomes the batch's download area, which is limited, stored and
 * re-shown; Download hands the batch's active files and that area to the shell's file transfer,
 * and OnTransferDone reloads the stored state afterwards. The parallel vectors m_buttonTexts,
 * m_buttonRecids and the array m_buttonSelected are all indexed by the product index that
 * ProductIndex derives from the page and button position, and each list row carries that index as
 * its item data. Init must run before Create, and CreateControls builds the personality menu
 * before LoadCurrentPersonality, which relies on m_personalities and m_catalogueDb.
 */
#include "windows/basic/basicwindow.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/filefn.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>
#include <wx/wxsqlite3.h>

#include "core/Init.h"
#include "windows/common/Shell.h"
#include "core/Editions.h"
#include "model/BasicBatch.h"
#include "model/BatchDB.h"
#include "model/LocalCopy.h"
#include "windows/map/MapPanel.h"
#include "windows/map/ShellMapInputs.h"
#include "platform/Accessible.h"
#include "platform/Locations.h"
#include "platform/UiHooks.h"
#include "windows/transfer/connsettings.h"
#include "windows/common/ErrorGate.h"
#include "windows/common/PictureButton.h"
#include "windows/wizard/ContentWizardLauncher.h"

using namespace tw::basic;

// Gives BasicWindow wx runtime type information with wxFrame as its base class.
wxIMPLEMENT_CLASS(BasicWindow, wxFrame);

// Static routing for the ten toggles and the picture and text buttons, by control id; menu
// commands are bound dynamically in CreateControls instead.
wxBEGIN_EVENT_TABLE(BasicWindow, wxFrame)
    EVT_TOGGLEBUTTON(ID_BASIC_TOGGLE_1, BasicWindow::OnTogglebutton1Click)
    EVT_TOGGLEBUTTON(ID_BASIC_TOGGLE_2, BasicWindow::OnTogglebutton2Click)
    EVT_TOGGLEBUTTON(ID_BASIC_TOGGLE_3, BasicWindow::OnTogglebutton3Click)
    EVT_TOGGLEBUTTON(ID_BASIC_TOGGLE_4, BasicWindow::OnTogglebutton4Click)
    EVT_TOGGLEBUTTON(ID_BASIC_TOGGLE_5, BasicWindow::OnTogglebutton5Click)
    EVT_TOGGLEBUTTON(ID_BASIC_TOGGLE_6, BasicWindow::OnTogglebutton6Click)
    EVT_TOGGLEBUTTON(ID_BASIC_TOGGLE_7, BasicWindow::OnTogglebutton7Click)
    EVT_TOGGLEBUTTON(ID_BASIC_TOGGLE_8, BasicWindow::OnTogglebutton8Click)
    EVT_TOGGLEBUTTON(ID_BASIC_TOGGLE_9, BasicWindow::OnTogglebutton9Click)
    EVT_TOGGLEBUTTON(ID_BASIC_TOGGLE_10, BasicWindow::OnTogglebutton10Click)
    EVT_BUTTON(ID_BASIC_PAGE_BUTTON, BasicWindow::OnWeatherPageButtonClick)
    EVT_BUTTON(ID_BASIC_LIBRARY_BUTTON, BasicWindow::OnMoreProductsButtonClick)
    EVT_BUTTON(ID_BASIC_UPDATE_BUTTON, BasicWindow::OnChkUpdatesButtonClick)
    EVT_BUTTON(ID_BASIC_PORTAL_BUTTON, BasicWindow::OnPortalButtonClick)
    EVT_BUTTON(ID_BASIC_SETTINGS_BUTTON, BasicWindow::OnSettingsButtonClick)
    EVT_BUTTON(ID_BASIC_PROPERTIES_BUTTON, BasicWindow::OnPropertiesButtonClick)
    EVT_BUTTON(ID_BASIC_HELP_BUTTON, BasicWindow::OnHelpButtonClick)
    EVT_BUTTON(ID_BASIC_DOWNLOAD_BUTTON, BasicWindow::OnDownloadButtonClick)
    EVT_BUTTON(ID_BASIC_CHANGE_MAP_BUTTON, BasicWindow::OnChangeMapViewButtonClick)
    EVT_BUTTON(ID_BASIC_ZOOM_IN, BasicWindow::OnZoomInClick)
    EVT_BUTTON(ID_BASIC_ZOOM_OUT, BasicWindow::OnZoomOutClick)
    EVT_BUTTON(ID_BASIC_VIEW_BUTTON, BasicWindow::OnViewButtonClick)
wxEND_EVENT_TABLE()

namespace {

// Maps toggle position 0..kButtonsPerPage-1 to its control id; CreateControls creates each toggle
// with this id, so the event table entry for that id reaches the handler that passes the same
// position.
const int kToggleIds[kButtonsPerPage] = {ID_BASIC_TOGGLE_1, ID_BASIC_TOGGLE_2, ID_BASIC_TOGGLE_3, ID_BASIC_TOGGLE_4,
                                         ID_BASIC_TOGGLE_5, ID_BASIC_TOGGLE_6, ID_BASIC_TOGGLE_7, ID_BASIC_TOGGLE_8,
                                         ID_BASIC_TOGGLE_9, ID_BASIC_TOGGLE_10};

// The pictures the window loads by name.
const char* const kPictureNames[] = {
    "res/tool_library.png", "res/tool_library_over.png",
    "res/tool_UpdateFileListLrg.png", "res/tool_UpdateFileListLrg_over.png",
    "res/tool_portal.png", "res/tool_portal_over.png",
    "res/tool_Gateway.png", "res/tool_Gateway_over.png",
    "res/tool_DataManage.png", "res/tool_DataManage_over.png",
    "res/tool_help_basic.png", "res/tool_help_over_basic.png",
    "res/btn_Download_Basic.png", "res/btn_Download_over_Basic.png",
    "Icons/Rivol Alaska.png", "res/btn_ChangeMapView.png",
    "res/btn_ChangeMapView_over.png", "res/btn_ZoomIn_basic.png",
    "res/btn_ZoomIn_over_basic.png", "res/ZoomStripes.png",
    "res/btn_ZoomOut_basic.png", "res/btn_ZoomOut_over_basic.png",
    "res/btn_View.png", "res/btn_View_over.png",
    "res/PointerCoordinates.png"
};

// Region picture used when a personality has no loadable graphic; it is also in kPictureNames, so
// GetBitmapResource accepts it.
const wxString kDefaultRegionPicture = wxS("Icons/Rivol Alaska.png");
// The only name GetIconResource loads; any other name gives wxNullIcon.
const wxString kWindowIcon = wxS("Icons/rivol.ico");

// The white field of the pointer-coordinates picture that the pointer
// label sits in (picture pixels, right and bottom edges included).
const wxRect kPointerField(180, 4, 123, 23);
// The widest text the map writes into the pointer label.
const wxString kWidestPointerText = wxS("90.00S - 180.00W");

// Product list columns: title, width the layout gives it, and the widest
// text it must show.
struct Column {
    const char* title;
    int width;
    // The last column's sample is empty because its width comes from the space left over, not from
    // measuring.
    const char* widest;
};
// The first three widths are minimums that measuring can only raise; the last is a floor for the
// leftover width.
const Column kColumns[] = {{"Download Date", 110, "88-88-88 88:88"},
                           {"Size", 50, "99999Kb"},
                           {"Price", 50, "$99.99"},
                           {"Product Description", 370, ""}};

// A function-local static, so it is built on first use and shared by every BasicWindow;
// SetBatchDialogRunner swaps it, and while it is empty OnPropertiesButtonClick uses the shell's
// own batch dialog.
BasicWindow::BatchDialogRunner& DialogRunner()
{
    static BasicWindow::BatchDialogRunner runner;
    return runner;
}

// A picture of the resources folder, quietly empty when it is missing.
wxBitmap LoadPicture(const wxString& relative)
{
    // Paths are relative to the resources folder, so "res/btn_View.png" becomes ResourcesDir() +
    // "/res/btn_View.png".
    const wxString path = tw::ResourcesDir() + "/" + relative;
    wxBitmap bitmap;
    // A missing file never reaches LoadFile; wxLogNull silences wx's own load errors so that only
    // the single warning below is logged.
    if (wxFileExists(path)) {
        wxLogNull quiet;
        bitmap.LoadFile(path, wxBITMAP_TYPE_PNG);
    }
    // A missing file and an unreadable file both end here, and the caller gets the invalid bitmap.
    if (!bitmap.IsOk())
        wxLogWarning("Cannot load the picture %s.", path);
    return bitmap;
}

// Shared by the instructions and the product list, and the starting size that the pointer label's
// font is shrunk from.
wxFont TextFont()
{
    return wxFont(wxFontInfo(11).Family(wxFONTFAMILY_SWISS).FaceName(wxS("Tahoma")));
}

// Both pictures go through GetBitmapResource, so only names listed in kPictureNames load; any
// other name yields wxNullBitmap. The tooltip is set only when it is non-empty and ShowToolTips
// allows it.
wxPictureButton* PictureButton(wxWindow* parent, int id, const wxString& normal, const wxString& hover,
                               const wxString& tip)
{
    auto* button = new wxPictureButton(parent, id, BasicWindow::GetBitmapResource(normal), wxDefaultPosition,
                                       wxDefaultSize, wxBORDER_NONE);
    button->SetBitmapCurrent(BasicWindow::GetBitmapResource(hover));
    if (!tip.empty() && BasicWindow::ShowToolTips())
        button->SetToolTip(tip);
    return button;
}

// "res/x.png" -> "res/x_over.png".
wxString OverName(const wxString& name)
{
    // Without a dot in the name, BeforeLast returns an empty string and AfterLast the whole name,
    // so "abc" becomes "_over.abc".
    return name.BeforeLast('.') + wxS("_over.") + name.AfterLast('.');
}

} // namespace

// For two-step creation: only the members are reset here, and Create must follow before the window
// is used.
BasicWindow::BasicWindow()
{
    Init();
}

BasicWindow::BasicWindow(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                         const wxSize& size, long style)
{
    Init();
    // Init must come first because CreateControls reads the sized vectors and m_batchFolder that
    // it sets up.
    Create(parent, id, caption, pos, size, style);
}

// Child controls and the menus handed to the menu bar are destroyed by wx along with the frame.
BasicWindow::~BasicWindow() = default;

// Puts every member into its empty state. The text and recid vectors get kButtonCount empty
// entries, so indexing them by product index stays in range before any personality has loaded.
void BasicWindow::Init()
{
    m_personalityCount = 0;
    m_buttonTexts.assign(kButtonCount, wxString());
    m_buttonRecids.assign(kButtonCount, wxString());
    std::fill(std::begin(m_buttonSelected), std::end(m_buttonSelected), 0);
    // Pages are numbered from 1, as the box labels show.
    m_page = 1;
    // Until the stored area is read: the area a damaged one is repaired to.
    m_lat = static_cast<float>(kDefaultLat);
    m_lon = static_cast<float>(kDefaultLon);
    m_width = static_cast<float>(kDefaultWidth);
    m_wizardRequests = 0;
    m_panel = nullptr;
    std::fill(std::begin(m_toggleButtons), std::end(m_toggleButtons), nullptr);
    m_pageBox = nullptr;
    m_otherPageBox = nullptr;
    m_pageButton = nullptr;
    m_regionPicture = nullptr;
    m_productList = nullptr;
    m_mapPanel = nullptr;
    m_pointerPicture = nullptr;
    m_pointerLabel = nullptr;
    m_downloadButton = nullptr;
    m_modeMenu = nullptr;
    m_personalityMenu = nullptr;
    m_catalogueDb = nullptr;
    m_personalitiesUnread = false;
    m_areaPending = false;
    m_areaKnown = false;
    m_pendingZoom = 0;
    // The batch folder works on the same user database that LoadCurrentPersonality and
    // UpdateCoords read and write.
    m_batchFolder = CBatchFolder::Instance();
    m_batchFolder->SetDatabase(tw::TheShell().GetUserDb());
}

bool BasicWindow::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                         const wxSize& size, long style)
{
    // If the frame cannot be created, no controls are built and the caller gets false.
    if (!wxFrame::Create(parent, id, caption, pos, size, style, wxS("frame")))
        return false;
    SetBackgroundColour(wxColour(190, 190, 190));
    CreateControls();
    const wxIcon icon = GetIconResource(kWindowIcon);
    if (icon.IsOk())
        SetIcon(icon);
    // Size hints stop the frame from shrinking below what its sizer needs.
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    // The pointer label sits outside the sizers, so it can only be placed once SetSizeHints has
    // given the picture a position.
    PlacePointerLabel();
    Centre(wxBOTH);
    return true;
}

// ---------------------------------------------------------------- resources

wxBitmap BasicWindow::GetBitmapResource(const wxString& name)
{
    // An exact string match against the whitelist: "res/ZoomStripes.png" loads from disk, while
    // any unlisted name returns wxNullBitmap without touching the disk.
    for (const char* known : kPictureNames)
        if (name == known)
            return LoadPicture(name);
    return wxNullBitmap;
}

wxIcon BasicWindow::GetIconResource(const wxString& name)
{
    // Only the window icon is known; Create checks IsOk, so a null icon leaves the frame's icon
    // unset.
    if (name != kWindowIcon)
        return wxNullIcon;
    const wxString path = tw::ResourcesDir() + "/" + name;
    wxIcon icon;
    if (wxFileExists(path)) {
        wxLogNull quiet;
        // A missing file leaves the icon invalid, with wx's load errors silenced.
        icon.LoadFile(path, wxBITMAP_TYPE_ICO);
    }
    return icon;
}

// ---------------------------------------------------------------- construction

void BasicWindow::CreateControls()
{
    tw::Shell& app = tw::TheShell();
    const wxFont textFont = TextFont();

    // Every control lives on this panel; the frame's own sizer, set further down, only stretches
    // the panel.
    m_panel = new wxPanel(this, wxID_ANY);
    m_panel->SetBackgroundColour(wxColour(190, 190, 190));
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* right = new wxBoxSizer(wxVERTICAL);
    // Both columns have proportion 0, so each keeps its natural width and the frame's width
    // follows from them.
    top->Add(left, 0, wxALL, 5);
    top->Add(right, 0, wxALL, 5);

    // Left column: the ten toggles, the page button, the commands, Download.
    auto* pageSizer = new wxStaticBoxSizer(wxVERTICAL, m_panel, _("Weather Page 1"));
    // Kept so SetProductButtons can relabel the box with the current page number.
    m_pageBox = pageSizer->GetStaticBox();
    for (int p = 0; p < kButtonsPerPage; ++p) {
        // The labels "1".."10" are placeholders; SetProductButtons replaces them with product
        // texts and enables only buttons that have a product.
        m_toggleButtons[p] = new wxToggleButton(m_pageBox, kToggleIds[p], wxString::Format("%d", p + 1));
        m_toggleButtons[p]->SetValue(false);
        pageSizer->Add(m_toggleButtons[p], 0, wxEXPAND | wxALL, 2);
    }
    left->Add(pageSizer, 0, wxEXPAND);
    left->AddSpacer(15);

    // Starts with the same label as the first box; SetProductButtons relabels it with the other
    // page's number.
    auto* otherSizer = new wxStaticBoxSizer(wxVERTICAL, m_panel, _("Weather Page 1"));
    m_otherPageBox = otherSizer->GetStaticBox();
    m_otherPageBox->SetFont(wxFont(wxFontInfo(8).Family(wxFONTFAMILY_SWISS).FaceName(wxS("Tahoma"))));
    m_pageButton = new wxButton(m_otherPageBox, ID_BASIC_PAGE_BUTTON, _("Goto Weather Page 2"));
    if (ShowToolTips())
        m_pageButton->SetToolTip(_("Move to a second page of 10 content buttons"));
    otherSizer->Add(m_pageButton, 0, wxEXPAND | wxALL, 2);
    left->Add(otherSizer, 0, wxEXPAND);
    left->AddSpacer(15);

    auto* controlSizer = new wxStaticBoxSizer(wxVERTICAL, m_panel, _("Control"));
    wxStaticBox* controlBox = controlSizer->GetStaticBox();
    // Two rows of three cells, with a 10-pixel vertical and 13-pixel horizontal gap, hold the six
    // commands below.
    auto* grid = new wxFlexGridSizer(2, 3, 10, 13);
    struct Command {
        int id;
        const char* picture;
        const char* hover;
        const char* tip;
    };
    const Command commands[] = {
        {ID_BASIC_LIBRARY_BUTTON, "res/tool_library.png", nullptr, "Launches the Tidewright Library Mode"},
        {ID_BASIC_UPDATE_BUTTON, "res/tool_UpdateFileListLrg.png", nullptr, "Update File List: checks for and updates the File List"},
        {ID_BASIC_PORTAL_BUTTON, "res/tool_portal.png", nullptr, "Launches the Tidewright Portal Mode"},
        {ID_BASIC_SETTINGS_BUTTON, "res/tool_Gateway.png", nullptr, "Tidewright account control settings"},
        {ID_BASIC_PROPERTIES_BUTTON, "res/tool_DataManage.png", nullptr, "Data management preferences"},
        {ID_BASIC_HELP_BUTTON, "res/tool_help_basic.png", "res/tool_help_over_basic.png", "Launch the Help window"},
    };
    for (const Command& c : commands) {
        const wxString normal = c.picture;
        // Hover names default to OverName; help needs an explicit one because
        // OverName("res/tool_help_basic.png") gives "res/tool_help_basic_over.png", which is not
        // in kPictureNames.
        const wxString hover = c.hover ? wxString(c.hover) : OverName(normal);
        // The tips are plain char strings in the table, so they are translated here at run time.
        grid->Add(PictureButton(controlBox, c.id, normal, hover, wxGetTranslation(c.tip)), 0,
                  wxALIGN_CENTER);
    }
    controlSizer->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    left->Add(controlSizer, 0, wxEXPAND);
    left->AddSpacer(15);

    m_downloadButton = PictureButton(m_panel, ID_BASIC_DOWNLOAD_BUTTON, wxS("res/btn_Download_Basic.png"),
                                     wxS("res/btn_Download_over_Basic.png"),
                                     _("Launch File Transfer module to retrieve content"));
    left->Add(m_downloadButton, 0, wxALIGN_CENTER_HORIZONTAL);

    // Right column: instructions and personality picture, product list,
    // instructions and Change Map View, the map, zoom and view commands.
    const int mapWidth = 600;
    auto* headRow = new wxBoxSizer(wxHORIZONTAL);
    auto* instruction = new wxStaticText(m_panel, wxID_STATIC,
                                         _("Click on Weather buttons to add/remove product from the list below"));
    instruction->SetFont(textFont);
    const wxBitmap regionBitmap = GetBitmapResource(kDefaultRegionPicture);
    m_regionPicture = new wxStaticBitmap(m_panel, wxID_STATIC, regionBitmap, wxDefaultPosition, wxSize(175, 30));
    // The wrap width leaves room for the 50-pixel spacer and the picture; with the picture at 175
    // pixels wide, the text wraps at 600 - 50 - 175 = 375 pixels.
    instruction->Wrap(mapWidth - 50 - m_regionPicture->GetSize().x);
    headRow->Add(instruction, 0, wxALIGN_CENTER_VERTICAL);
    // A stretch spacer with proportion 1 pushes the region picture to the right edge of the row.
    headRow->Add(50, 5, 1);
    headRow->Add(m_regionPicture, 0, wxALIGN_CENTER_VERTICAL);
    right->Add(headRow, 0, wxEXPAND | wxBOTTOM, 3);

    // The list is as wide as the map, so the column widths computed below fill it.
    m_productList = new wxListCtrl(m_panel, ID_BASIC_PRODUCT_LIST, wxDefaultPosition, wxSize(mapWidth, 150),
                                   wxLC_REPORT | wxBORDER_NONE);
    m_productList->SetBackgroundColour(wxColour(255, 255, 255));
    m_productList->SetFont(textFont);
    tw::SetAccessible(m_productList, tw::AccessibleRole::List, _("Product list"));
    right->Add(m_productList, 0, wxEXPAND);

    auto* mapRow = new wxBoxSizer(wxHORIZONTAL);
    auto* mapInstruction = new wxStaticText(
        m_panel, wxID_STATIC, _("Click and drag a box around a region for which you want to download weather"));
    mapInstruction->SetFont(textFont);
    auto* changeMap = PictureButton(m_panel, ID_BASIC_CHANGE_MAP_BUTTON, wxS("res/btn_ChangeMapView.png"),
                                    wxS("res/btn_ChangeMapView_over.png"),
                                    _("Changes map center from Atlantic to Pacific"));
    // The same scheme as the row above, using the button's best width and a 10-pixel spacer.
    mapInstruction->Wrap(mapWidth - 10 - changeMap->GetBestSize().x);
    mapRow->Add(mapInstruction, 0, wxALIGN_CENTER_VERTICAL);
    mapRow->Add(10, 33, 1);
    mapRow->Add(changeMap, 0, wxALIGN_CENTER_VERTICAL);
    right->Add(mapRow, 0, wxEXPAND | wxTOP | wxBOTTOM, 3);

    // The map is created at a fixed 600 by 300 pixels, and wxFIXED_MINSIZE below keeps the sizer
    // from shrinking it.
    m_mapPanel = new wxMapPanel(m_panel, wxS("res/WorldmapTiff.PNG"), wxBITMAP_TYPE_PNG, wxMapPanel::kMainWindow,
                                mapWidth, 300, tw::ShellMapInputs());
    m_mapPanel->SetName(wxS("Map Window"));
    tw::SetAccessible(m_mapPanel, tw::AccessibleRole::Map, _("Download area map"));
    right->Add(m_mapPanel, 0, wxFIXED_MINSIZE);
    right->Add(5, 10);

    auto* zoomRow = new wxBoxSizer(wxHORIZONTAL);
    auto* zoomIn = PictureButton(m_panel, ID_BASIC_ZOOM_IN, wxS("res/btn_ZoomIn_basic.png"),
                                 wxS("res/btn_ZoomIn_over_basic.png"), wxString());
    auto* stripes = new wxStaticBitmap(m_panel, wxID_STATIC, GetBitmapResource(wxS("res/ZoomStripes.png")));
    auto* zoomOut = PictureButton(m_panel, ID_BASIC_ZOOM_OUT, wxS("res/btn_ZoomOut_basic.png"),
                                  wxS("res/btn_ZoomOut_over_basic.png"), wxString());
    // The zoom buttons get an empty tip, so accessible names are the only names they carry.
    zoomIn->SetAccessibleName(_("Zoom in"));
    zoomOut->SetAccessibleName(_("Zoom out"));
    auto* view = PictureButton(m_panel, ID_BASIC_VIEW_BUTTON, wxS("res/btn_View.png"), wxS("res/btn_View_over.png"),
                               _("View downloaded files highlighted in download list"));
    m_pointerPicture =
        new wxStaticBitmap(m_panel, wxID_STATIC, GetBitmapResource(wxS("res/PointerCoordinates.png")));
    zoomRow->Add(zoomIn, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 2);
    zoomRow->Add(stripes, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
    zoomRow->Add(zoomOut, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 15);
    zoomRow->Add(view, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 15);
    zoomRow->Add(m_pointerPicture, 0, wxALIGN_CENTER_VERTICAL);
    right->Add(zoomRow, 0, wxALIGN_CENTER_HORIZONTAL);

    // The pointer label lies over the white field of the pointer picture;
    // it is placed there whenever the layout changes. Its font is made small
    // enough for the widest position the map writes.
    m_pointerLabel = new wxStaticText(m_panel, ID_BASIC_POINTER_LABEL, _("Pointer:"), wxDefaultPosition,
                                      wxDefaultSize, wxBORDER_NONE | wxST_NO_AUTORESIZE);
    // White, to blend into the white field of the picture beneath it.
    m_pointerLabel->SetBackgroundColour(wxColour(255, 255, 255));
    wxFont labelFont = textFont;
    // A 2-pixel inset on each side, the same inset PlacePointerLabel uses: 123 - 4 = 119 pixels.
    const int fieldWidth = kPointerField.width - 4;
    // Shrinks the font one point at a time from 11 until the widest text fits, never going below 6
    // points; if the text measured 130 pixels at 11 points and 118 at 10, the label would use 10
    // points.
    while (labelFont.GetPointSize() > 6) {
        wxClientDC dc(m_pointerLabel);
        dc.SetFont(labelFont);
        if (dc.GetTextExtent(kWidestPointerText).x <= fieldWidth)
            break;
        labelFont.SetPointSize(labelFont.GetPointSize() - 1);
    }
    m_pointerLabel->SetFont(labelFont);

    m_panel->SetSizer(top);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(m_panel, 1, wxEXPAND);
    SetSizer(frameSizer);
    // The handler lays out the panel itself and then re-places the label, which no sizer manages.
    m_panel->Bind(wxEVT_SIZE, [this](wxSizeEvent&) {
        m_panel->Layout();
        PlacePointerLabel();
    });

    // The map of the Basic batch's area.
    m_mapPanel->m_statusLabel = m_pointerLabel;
    m_mapPanel->Bind(wxEVT_MAP_BOX, &BasicWindow::OnMapBox, this);
    // The zoom limits that the map's own zoom controls work within.
    m_mapPanel->m_maxZoom = 7.0;
    m_mapPanel->m_minZoom = 0.146484375;
    // Skip lets the map handle its resize as usual; if ShowArea deferred an area because the map
    // had no client size yet, it is applied now with the saved zoom.
    m_mapPanel->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        if (m_areaPending)
            ShowArea(m_pendingZoom);
    });

    // Double clicks on the product list open its product.
    m_productList->Bind(wxEVT_LEFT_DCLICK, &BasicWindow::OnLeftDClick, this);

    // Menus.
    m_modeMenu = new wxMenu;
    m_modeMenu->Append(ID_BASIC_LAUNCH_WIZARD, _("Launch Wizard"));
    m_modeMenu->Append(ID_BASIC_LIBRARY_MODE, _("Switch to Library Mode"));
    m_modeMenu->Append(ID_BASIC_PORTAL_MODE, _("Switch to Portal Mode"));
    auto* menuBar = new wxMenuBar;
    menuBar->Append(m_modeMenu, _("Mode"));
    m_personalityMenu = new wxMenu;
    // Must be set before BuildPersonalityMenu, which leaves the menu empty when there is no
    // catalogue.
    m_catalogueDb = app.GetProductDb();
    BuildPersonalityMenu();
    menuBar->Append(m_personalityMenu, _("Personality"));
    SetMenuBar(menuBar);

    // The catch-all first: later bindings are searched before it.
    Bind(wxEVT_MENU, &BasicWindow::onPersonalityMenuItemClick, this, wxID_ANY);
    Bind(wxEVT_MENU, &BasicWindow::OnMenuBatchModeClick, this, ID_BASIC_LIBRARY_MODE);
    Bind(wxEVT_MENU, &BasicWindow::OnMenuContentWizardClick, this, ID_BASIC_LAUNCH_WIZARD);
    Bind(wxEVT_MENU, &BasicWindow::OnMenuLoadWindowClick, this, ID_BASIC_PORTAL_MODE);
    Bind(wxEVT_MENU, &BasicWindow::OnQuit, this, wxID_EXIT);

    // Product list columns, wide enough for their texts in this font.
    {
        wxClientDC dc(m_productList);
        dc.SetFont(textFont);
        int used = 0;
        const int count = static_cast<int>(sizeof kColumns / sizeof kColumns[0]);
        for (int c = 0; c < count; ++c) {
            int width = kColumns[c].width;
            // Every column but the last takes the largest of its layout width and its sample and
            // title widths plus 12 pixels of padding; for example "Size" becomes 67 pixels if
            // "99999Kb" measures 55.
            if (c < count - 1) {
                width = std::max({width, dc.GetTextExtent(kColumns[c].widest).x + 12,
                                  dc.GetTextExtent(kColumns[c].title).x + 12});
                used += width;
            } else {
                // The last column takes what is left of the map width less 20 pixels, but no less
                // than 370; with 110 + 67 + 50 = 227 pixels used, 600 - 227 - 20 = 353, so it gets
                // 370.
                width = std::max(width, mapWidth - used - 20);
            }
            m_productList->AppendColumn(wxGetTranslation(kColumns[c].title), wxLIST_FORMAT_LEFT, width);
        }
    }

    // The stored state; a personality that cannot be restored gives way to
    // the first one of the menu.
    bool restored = false;
    try {
        restored = LoadCurrentPersonality(true);
        // The fallback goes through GetNewPersonality, so the stored batch is switched to the
        // first menu entry as well.
        if (!restored && !m_personalities.empty())
            GetNewPersonality(m_personalities.front().regionName);
    } catch (const wxSQLite3Exception& e) {
        // A catalogue that could not give the menu has been told already.
        const auto* named = dynamic_cast<const tw::NamedDatabaseFailure*>(&e);
        // Only a failure of the catalogue that BuildPersonalityMenu already reported is logged
        // quietly; every other database failure gets the normal error display.
        if (m_personalitiesUnread && named && named->Which() == tw::Database::Catalogue) {
            const tw::LogWithoutBox told;
            wxLogError("%s", e.GetMessage());
        } else {
            tw::ShowError(e, this);
        }
    }
    // Runs even after a failure, so toggles without a product are disabled and the frame fits its
    // labels.
    SetProductButtons();

    // A first run opens the content wizard once the window is shown.
    if (app.firstRun) {
        // Once the wizard has been offered the first run is over, whatever
        // ends this session.
        app.firstRun = false;
        CallAfter([this] {
            // A window closed before this ran (a termination signal, say)
            // offers nothing: the wizard would be destroyed with it while up.
            if (IsBeingDeleted() || wxTheApp->IsScheduledForDestruction(this))
                return;
            wxCommandEvent launch(wxEVT_MENU, ID_BASIC_LAUNCH_WIZARD);
            launch.SetEventObject(this);
            // SafelyProcessEvent sends the command through the normal handler chain, so the wizard
            // binding handles it exactly like the menu item, and exceptions from the handler are
            // handled by wx rather than escaping the deferred call.
            GetEventHandler()->SafelyProcessEvent(launch);
            tw::TheShell().RecordViewMode();
        });
    }
}

// Reads the personality count and picture rows from the catalogue, then appends one menu item per
// entry returned by MenuPersonalities, recording each item's id so a click can be mapped back to
// its region.
void BasicWindow::BuildPersonalityMenu()
{
    m_personalities.clear();
    m_personalityCount = 0;
    // With no catalogue the menu stays empty and no message is shown.
    if (!m_catalogueDb)
        return;
    std::vector<PictureRow> pictureRows;
    try {
        m_personalityCount = ReadPersonalityCount(m_catalogueDb);
        if (m_personalityCount > 0)
            pictureRows = ReadPictureRows(m_catalogueDb);
    } catch (const wxSQLite3Exception& e) {
        m_personalityCount = 0;
        // CreateControls checks this flag so that a second failure of the same catalogue is only
        // logged, not shown in a box again.
        m_personalitiesUnread = true;
        {
            const tw::LogWithoutBox told;
            wxLogError("Cannot read the personalities: %s", e.GetMessage());
        }
        // The message depends on whether the database is held by another program or could not be
        // read.
        const wxString why = tw::HeldElsewhere(e)
                                 ? wxS("it is in use by another program.\n\nThe Personality menu stays empty "
                                       "until the Basic window is opened again: switch to another mode and back "
                                       "to Basic in a moment.")
                                 : wxS("it could not be read; the file may be damaged.\n\nThe Personality menu "
                                       "stays empty.");
        tw::MessageBox(wxS("The personalities could not be read from the product database (zir.db): ") + why,
                       wxS("Error"), wxOK | wxICON_ERROR, tw::BoxParent(this));
        return;
    }
    // A catalogue that reads without error but has no personalities gets its own message.
    if (m_personalityCount <= 0) {
        tw::MessageBox(wxS("Error: Buttons not found in Database"), wxS("Error"), wxOK, tw::BoxParent(this));
        return;
    }
    for (const PictureRow& row : MenuPersonalities(pictureRows, m_personalityCount)) {
        struct_PersonalityIDs entry;
        entry.regionName = row.region;
        entry.graphicName = row.graphic;
        // The label shows the name as it is: an ampersand is no mnemonic.
        wxMenuItem* item = m_personalityMenu->Append(wxID_ANY, wxControl::EscapeMnemonics(row.region));
        // wxID_ANY makes wx assign a fresh id, which onPersonalityMenuItemClick compares against
        // to find the region.
        entry.menuId = item->GetId();
        m_personalities.push_back(entry);
    }
}

// A box drawn on the map becomes the Basic batch's area: stored first, then
// shown.
void BasicWindow::OnMapBox(MapBoxEvent& event)
{
    // The new box is taken into the members first, because UpdateCoords limits and stores the
    // members, not the event.
    m_lat = static_cast<float>(event.GetLat());
    m_lon = static_cast<float>(event.GetLon());
    m_width = static_cast<float>(event.GetWidth());
    try {
        // A database failure is reported here rather than escaping the event handler.
        UpdateCoords();
    } catch (const wxSQLite3Exception& e) {
        tw::ShowError(e, this);
    }
}

// ---------------------------------------------------------------- layout

void BasicWindow::PlacePointerLabel()
{
    // Returns until both controls exist.
    if (!m_pointerLabel || !m_pointerPicture)
        return;
    const wxPoint picture = m_pointerPicture->GetPosition();
    // The label's best height is capped at the field height less 2, which is 21 pixels.
    const int height = std::min(m_pointerLabel->GetBestSize().y, kPointerField.height - 2);
    // Inset 2 pixels horizontally and centred vertically in the field: with the picture at (300,
    // 500) and a 15-pixel label, the rectangle is (482, 508, 119, 15), since 500 + 4 + (23 - 15) /
    // 2 = 508.
    const wxRect field(picture.x + kPointerField.x + 2, picture.y + kPointerField.y + (kPointerField.height - height) / 2,
                       kPointerField.width - 4, height);
    // Only a changed rectangle is applied, so repeated layouts leave an already placed label
    // alone.
    if (m_pointerLabel->GetRect() != field)
        m_pointerLabel->SetSize(field);
}

// New button and box labels can need more room; this recomputes the fitting size and grows the
// frame to it.
void BasicWindow::FitToContent()
{
    if (!GetSizer() || !m_panel)
        return;
    // The panel's best size is cached, so it has to be invalidated before the new labels can be
    // measured.
    m_panel->InvalidateBestSize();
    const wxSize fit = GetSizer()->ComputeFittingWindowSize(this);
    SetMinSize(fit);
    const wxSize now = GetSize();
    // The frame only grows: at 800 by 600 with a fit of 820 by 580 it becomes 820 by 600.
    if (now.x < fit.x || now.y < fit.y)
        SetSize(wxSize(std::max(now.x, fit.x), std::max(now.y, fit.y)));
    m_panel->Layout();
    PlacePointerLabel();
}

// ---------------------------------------------------------------- personalities

bool BasicWindow::LoadPersonality(const wxString& region)
{
    // The page and selections are reset before reading, so no earlier selection survives, even
    // when loading fails.
    m_page = 1;
    std::fill(std::begin(m_buttonSelected), std::end(m_buttonSelected), 0);
    const std::vector<ButtonRow> rows = ReadPersonalityButtons(m_catalogueDb, region);
    // The race edition flag is passed through to MakeButtons.
    const ButtonSet buttons = MakeButtons(rows, tw::IsRace());
    // The texts and recids are replaced even when the set is incomplete, so the toggles show what
    // was read.
    m_buttonTexts = buttons.texts;
    m_buttonRecids = buttons.recids;
    if (!buttons.Complete()) {
        // Without a catalogue, or without any buttons in it (already said),
        // there is nothing to tell.
        if (m_catalogueDb && m_personalityCount > 0)
            tw::MessageBox(wxS("Buttons not found for ") + region, wxS("Notice"), wxOK, tw::BoxParent(this));
        // An incomplete set leaves the region picture unchanged and returns false.
        return false;
    }
    ShowRegionPicture(region);
    return true;
}

void BasicWindow::ShowRegionPicture(const wxString& region)
{
    if (!m_regionPicture)
        return;
    wxBitmap picture;
    for (const struct_PersonalityIDs& p : m_personalities)
        if (p.regionName == region) {
            // Uses the first personality with this region name; the graphic is loaded directly,
            // without the kPictureNames whitelist.
            picture = LoadPicture(wxS("Icons/") + p.graphicName);
            break;
        }
    if (!picture.IsOk())
        picture = GetBitmapResource(kDefaultRegionPicture);
    m_regionPicture->SetBitmap(picture);
}

void BasicWindow::GetNewPersonality(const wxString& region)
{
    // The batch loses its products and takes the new name together.
    SwitchBasicPersonality(tw::TheShell().GetUserDb(), region);
    // The batch's products are gone, so their rows go too.
    if (m_productList)
        m_productList->DeleteAllItems();
    // Whether or not the buttons load, SetProductButtons refreshes the toggles from whatever the
    // vectors now hold.
    LoadPersonality(region);
    SetProductButtons();
}

void BasicWindow::onPersonalityMenuItemClick(wxCommandEvent& event)
{
    for (const struct_PersonalityIDs& p : m_personalities) {
        if (p.menuId != event.GetId())
            continue;
        const wxString region = p.regionName;   // the entries stay, but keep our own copy
        try {
            GetNewPersonality(region);
        } catch (const wxSQLite3Exception& e) {
            tw::ShowError(e, this);
        }
        // A matched personality stops the event here; only ids that match none are skipped on.
        return;
    }
    // Not a personality: the command's own handler, if any, takes it.
    event.Skip();
}

// Restores the stored Basic batch: first its area, then its personality's buttons, then a list row
// and pressed state for each stored product. Returns true only when the personality loaded; zoom
// decides whether the area is shown on the map at zoom 0.
bool BasicWindow::LoadCurrentPersonality(bool zoom)
{
    wxSQLite3Database* db = tw::TheShell().GetUserDb();
    // Without a user database nothing changes and the result is false.
    if (!db)
        return false;
    BasicBatchRow stored;
    const bool haveRow = ReadBasicBatch(db, stored);
    const wxString& description = stored.description;

    // The area, repaired and stored again when it is out of range. It is
    // taken before the personality, whose loading may fail: the window must
    // never send an area the user did not choose.
    if (haveRow) {
        m_lat = static_cast<float>(stored.lat);
        m_lon = static_cast<float>(stored.lon);
        m_width = static_cast<float>(stored.width);
        m_areaKnown = true;
        double rlat = m_lat, rlon = m_lon, rwidth = m_width;
        // RepairArea reports whether it changed the values; only a repaired area is written back
        // through UpdateCoords.
        if (RepairArea(rlat, rlon, rwidth)) {
            m_lat = static_cast<float>(rlat);
            m_lon = static_cast<float>(rlon);
            m_width = static_cast<float>(rwidth);
            UpdateCoords();
        }
    }

    bool loaded = false;
    if (m_productList)
        m_productList->DeleteAllItems();
    if (!description.empty()) {
        loaded = LoadPersonality(description);
        if (loaded) {
            // The batch is read once and shared by all the rows appended below.
            CBatch batch = m_batchFolder->GetBatchByIndex(kBasicBatchId);
            const wxArrayString ids = BasicItemIds(db);
            for (const wxString& id : ids) {
                CFileInfo item;
                // A stored id missing from the file list gets its own message box and is skipped,
                // so several missing ids give several boxes.
                if (!tw::TheShell().FindFileInfo(item, id)) {
                    tw::MessageBox(wxS("Cannot find in list: ") + id, wxS("Error"), wxOK, tw::BoxParent(this));
                    continue;
                }
                // A negative index means the stored product matches none of the personality's
                // buttons, and it gets no row.
                const int k = GetButtonIdxFromRecid(id);
                // One row per product, also when its item was stored twice.
                if (k >= 0 && !m_buttonSelected[k]) {
                    m_buttonSelected[k] = 1;
                    AppendRow(batch, item, k);
                }
            }
            SetProductButtons();
        }
    }

    if (zoom)
        ShowArea(0);
    return loaded;
}

void BasicWindow::ShowArea(int zoom)
{
    if (!m_mapPanel)
        return;
    // The map centres the box in its client area: until the map has one
    // (a window not yet shown) the box waits for it.
    const wxSize client = m_mapPanel->GetClientSize();
    // Before the map has a client area, the request is saved and the map's size handler repeats it
    // with the same zoom.
    if (client.x <= 0 || client.y <= 0) {
        m_areaPending = true;
        m_pendingZoom = zoom;
        return;
    }
    m_areaPending = false;
    // The map takes magnitudes plus hemisphere flags, 1 for a negative longitude or latitude: lat
    // -33.9 and lon 18.4 are passed as 33.9, 18.4, width, 0, 1, zoom.
    m_mapPanel->SetZoom0Rect(std::fabs(m_lat), std::fabs(m_lon), m_width, m_lon < 0 ? 1 : 0, m_lat < 0 ? 1 : 0,
                             zoom);
}

// ---------------------------------------------------------------- product buttons

void BasicWindow::SetProductButtons()
{
    for (int p = 0; p < kButtonsPerPage; ++p) {
        wxToggleButton* toggle = m_toggleButtons[p];
        // The product index comes from the page and the button's position; a negative index leaves
        // that button untouched.
        const int k = ProductIndex(m_page, p);
        if (!toggle || k < 0)
            continue;
        // Both lookups are bounds-checked, so an index past a vector's end gives an empty label
        // and a disabled button.
        const wxString text = k < static_cast<int>(m_buttonTexts.size()) ? m_buttonTexts[k] : wxString();
        const wxString id = k < static_cast<int>(m_buttonRecids.size()) ? m_buttonRecids[k] : wxString();
        toggle->SetLabelText(text);
        toggle->SetValue(m_buttonSelected[k] != 0);
        // A button without a product has nothing to offer.
        toggle->Enable(!id.empty());
    }
    const int other = OtherPage(m_page);
    if (m_pageBox)
        m_pageBox->SetLabel(wxString::Format(_("Weather Page %i"), m_page));
    if (m_otherPageBox)
        m_otherPageBox->SetLabel(wxString::Format(_("Weather Page %i"), other));
    if (m_pageButton)
        m_pageButton->SetLabel(wxString::Format(_("GoTo Weather Page %i"), other));
    // New labels can change the sizes the layout needs.
    FitToContent();
}

void BasicWindow::OnWeatherPageButtonClick(wxCommandEvent&)
{
    // Flips to the other page and redraws the buttons for it; selections are kept per product
    // index, not per button.
    m_page = OtherPage(m_page);
    SetProductButtons();
}

int BasicWindow::GetButtonIdxFromRecid(const wxString& recid) const
{
    // Callers treat a negative result as matching no button.
    return IndexOfRecid(m_buttonRecids, recid);
}

// wx has already flipped the toggle when this runs, so GetValue is the state the user asked for;
// every early return and every failure below sets it back so the button matches the stored batch.
void BasicWindow::OnTogglebuttonClick(wxToggleButton* button, int position)
{
    const int k = ProductIndex(m_page, position);
    if (!button || k < 0)
        return;
    const wxString recid = k < static_cast<int>(m_buttonRecids.size()) ? m_buttonRecids[k] : wxString();
    // A button without a product, or one the race edition bars, springs back.
    if (recid.empty() || recid == kRaceDisabledId) {
        button->SetValue(false);
        return;
    }
    CFileInfo item;
    if (!tw::TheShell().FindFileInfo(item, recid)) {
        tw::MessageBox(wxS("Cannot find in list: ") + recid, wxS("Error"), wxOK, tw::BoxParent(this));
        // Nothing was stored: the button must not claim the product.
        button->SetValue(false);
        return;
    }
    // True means add the product to the batch, false means remove it.
    const bool pressed = button->GetValue();
    try {
        if (pressed) {
            // What the row needs is read before the product is stored, so a
            // stored product always has its row and its pressed button.
            CBatch batch = m_batchFolder->GetBatchByIndex(kBasicBatchId);
            // Stored with a count of 1.
            m_batchFolder->AddItemToBatch(kBasicBatchId, item.info.FileID, 1);
            m_buttonSelected[k] = 1;
            AppendRow(batch, item, k);
        } else {
            m_batchFolder->DeleteBatchItem(kBasicBatchId, item.info.FileID);
            m_buttonSelected[k] = 0;
            // The row is found by the product index kept in its item data.
            RemoveFromListCtrl(&item, k);
        }
    } catch (const wxSQLite3Exception& e) {
        // The batch did not change: neither does the button.
        button->SetValue(!pressed);
        tw::ShowError(e, this);
    }
}

// Each of the ten handlers passes its own button and position 0..9 to the shared handler.
void BasicWindow::OnTogglebutton1Click(wxCommandEvent&) { OnTogglebuttonClick(m_toggleButtons[0], 0); }
void BasicWindow::OnTogglebutton2Click(wxCommandEvent&) { OnTogglebuttonClick(m_toggleButtons[1], 1); }
void BasicWindow::OnTogglebutton3Click(wxCommandEvent&) { OnTogglebuttonClick(m_toggleButtons[2], 2); }
void BasicWindow::OnTogglebutton4Click(wxCommandEvent&) { OnTogglebuttonClick(m_toggleButtons[3], 3); }
void BasicWindow::OnTogglebutton5Click(wxCommandEvent&) { OnTogglebuttonClick(m_toggleButtons[4], 4); }
void BasicWindow::OnTogglebutton6Click(wxCommandEvent&) { OnTogglebuttonClick(m_toggleButtons[5], 5); }
void BasicWindow::OnTogglebutton7Click(wxCommandEvent&) { OnTogglebuttonClick(m_toggleButtons[6], 6); }
void BasicWindow::OnTogglebutton8Click(wxCommandEvent&) { OnTogglebuttonClick(m_toggleButtons[7], 7); }
void BasicWindow::OnTogglebutton9Click(wxCommandEvent&) { OnTogglebuttonClick(m_toggleButtons[8], 8); }
void BasicWindow::OnTogglebutton10Click(wxCommandEvent&) { OnTogglebuttonClick(m_toggleButtons[9], 9); }

// ---------------------------------------------------------------- product list

void BasicWindow::AppendToListCtrl(CFileInfo* item, int index)
{
    // A null item is ignored; otherwise the batch is read and the row appended.
    if (!item)
        return;
    CBatch batch = m_batchFolder->GetBatchByIndex(kBasicBatchId);
    AppendRow(batch, *item, index);
}

void BasicWindow::AppendRow(CBatch& batch, CFileInfo& item, int index)
{
    if (!m_productList)
        return;
    const wxString& folder = batch.info.folder;
    // The batch folder is created when missing, before the date is read from the disk within it.
    if (!folder.empty() && !wxDirExists(folder))
        CInit::MakeFolderIfNotExist(folder);
    const wxString date = tw::GetDiskDate(&batch, folder, item.info.Path);
    // Appended after the last row, with the disk date in the first column.
    const long row = m_productList->InsertItem(m_productList->GetItemCount(), date);
    if (row < 0)
        return;
    // The row stores the product index, which RemoveFromListCtrl and ViewItem use to find the
    // product.
    m_productList->SetItemData(row, index);
    // The size is shown with "Kb" appended and the price with "$" in front.
    m_productList->SetItem(row, 1, item.info.CompressedSize + wxS("Kb"));
    m_productList->SetItem(row, 2, wxS("$") + item.info.Price);
    m_productList->SetItem(row, 3, item.info.Description);
}

int BasicWindow::RemoveFromListCtrl(CFileInfo*, int index)
{
    if (!m_productList)
        return -1;
    // Deletes the first row whose item data equals the product index and returns its row number,
    // or -1 when there is none or no list.
    for (int row = 0; row < m_productList->GetItemCount(); ++row) {
        if (static_cast<int>(m_productList->GetItemData(row)) == index) {
            m_productList->DeleteItem(row);
            return row;
        }
    }
    return -1;
}

void BasicWindow::ViewItem(int row)
{
    if (!m_productList || row < 0 || row >= m_productList->GetItemCount())
        return;
    // The row's item data is the product index, which selects the recid; a row or index out of
    // range does nothing.
    const int index = static_cast<int>(m_productList->GetItemData(row));
    if (index < 0 || index >= static_cast<int>(m_buttonRecids.size()))
        return;
    tw::TheShell().ViewItemGlobal(m_buttonRecids[index], kBasicBatchId);
}

void BasicWindow::OnLeftDClick(wxMouseEvent&)
{
    // Opens the first selected row, which is not necessarily the row under the pointer.
    const long row = m_productList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row >= 0)
        ViewItem(static_cast<int>(row));
    else
        tw::MessageBox(wxS("No product is selected"), wxS("Notice"), wxOK | wxICON_ERROR, tw::BoxParent(this));
}

void BasicWindow::OnViewButtonClick(wxCommandEvent&)
{
    long row = -1;
    // Starting from -1, each call returns the next selected row, so every selected product is
    // viewed in turn.
    while ((row = m_productList->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) >= 0)
        ViewItem(static_cast<int>(row));
}

// ---------------------------------------------------------------- stored area

void BasicWindow::UpdateCoords()
{
    // LimitWidth keeps the width inside the range the area allows; a narrowed box is re-shown at
    // zoom -1 before storing.
    const float limited = static_cast<float>(LimitWidth(m_width));
    if (limited != m_width) {
        // A box outside the range the area allows: the nearest one is kept
        // and shown, so the map shows what a download sends.
        m_width = limited;
        ShowArea(-1);
    }
    // The area counts as known only once it is written successfully.
    if (WriteBasicArea(tw::TheShell().GetUserDb(), m_lat, m_lon, m_width))
        m_areaKnown = true;
}

// ---------------------------------------------------------------- commands

void BasicWindow::OnDownloadButtonClick(wxCommandEvent&)
{
    CActiveFileList files;
    try {
        // An area that could not be read at start is read now; without it
        // nothing is sent.
        if (!m_areaKnown) {
            double lat = m_lat, lon = m_lon;
            // ReadBasicArea fills an int width, which goes back into the float member.
            int width = static_cast<int>(m_width);
            if (!ReadBasicArea(tw::TheShell().GetUserDb(), lat, lon, width)) {
                tw::ShowError(wxS("The download area of the Basic window could not be read."), this);
                return;
            }
            m_lat = static_cast<float>(lat);
            m_lon = static_cast<float>(lon);
            m_width = static_cast<float>(width);
            m_areaKnown = true;
            ShowArea(0);
        }
        // The active files of the batch, in Basic mode.
        m_batchFolder->GetActiveFileList(files, CBatchFolder::kBasicMode);
    } catch (const wxSQLite3Exception& e) {
        tw::ShowError(e, this);
        return;
    }
    // The width is truncated to whole units for the transfer.
    HomePosition area(m_lat, m_lon, static_cast<int>(m_width));
    // OnTransferDone is called when the transfer finishes; a false return means no transfer window
    // was created.
    if (!tw::TheShell().FileTransferStart(files, this, wxCommandEventHandler(BasicWindow::OnTransferDone), 0, &area))
        tw::MessageBox(wxS("Failed to create the download window."), wxS("Message"), wxOK, tw::BoxParent(this));
}

void BasicWindow::OnTransferDone(wxCommandEvent& event)
{
    // A non-zero int in the event means the transfer succeeded.
    const bool ok = event.GetInt() != 0;
    try {
        CActiveFileList files;
        m_batchFolder->GetActiveFileList(files, CBatchFolder::kBasicMode);
        HomePosition area;
        // The epilogue may hand back an area, which is applied below only if marked valid.
        tw::TheShell().FileTransferEpilogue(files, ok, &area);
        // Also after a partial transfer: the list shows what arrived.
        if (ok || !tw::TheShell().LastTransferOutcome().arrived.empty()) {
            m_productList->DeleteAllItems();
            // Reloaded without zoom, so the map view is not reset here; the block below re-shows
            // only a valid returned area.
            LoadCurrentPersonality(false);
        }
        if (area.valid) {
            m_lat = static_cast<float>(area.lat);
            m_lon = static_cast<float>(area.lon);
            m_width = static_cast<float>(area.width);
            UpdateCoords();
            ShowArea(0);
        }
    } catch (const wxSQLite3Exception& e) {
        tw::ShowError(e, this);
    }
}

BasicWindow::BatchDialogRunner BasicWindow::SetBatchDialogRunner(BatchDialogRunner runner)
{
    // Returns the previous runner, so a caller can put it back later.
    return std::exchange(DialogRunner(), std::move(runner));
}

void BasicWindow::OnPropertiesButtonClick(wxCommandEvent&)
{
    try {
        CBatch batch = m_batchFolder->GetBatchByIndex(kBasicBatchId);
        batch.info.ID = kBasicBatchId;
        // The area before the dialog, kept to detect a change afterwards.
        const float width = batch.info.width, lat = batch.info.lat, lon = batch.info.lon;
        // OK stores the answers; a store that fails is told and keeps the
        // dialog open with the entries.
        const tw::BatchStoreStep store = [this](CBatch& answers) {
            // The area's width stays within what the area allows.
            answers.info.width = static_cast<float>(LimitWidth(answers.info.width));
            // Guarded reports whether the store succeeded, which is what the result of store is
            // tested for below.
            return tw::Guarded(this, [&] { m_batchFolder->SetBatchByIndex(kBasicBatchId, &answers); });
        };
        const BatchDialogRunner runner = DialogRunner();
        // A runner gets only the batch and never stores it; the shell's dialog receives the store
        // step and calls it on OK.
        const int result = runner ? runner(&batch, false) : tw::TheShell().BatchDialog(&batch, false, store);
        // A stand-in for the dialog hands back the answers unstored.
        if (result != wxID_OK || (runner && !store(batch)))
            return;
        // An exact comparison against the saved values; only a changed area is stored again and
        // shown.
        if (batch.info.lon != lon || batch.info.lat != lat || batch.info.width != width) {
            m_lat = batch.info.lat;
            m_lon = batch.info.lon;
            m_width = batch.info.width;
            UpdateCoords();
            ShowArea(0);
        }
    } catch (const wxSQLite3Exception& e) {
        tw::ShowError(e, this);
    }
}

void BasicWindow::OnSettingsButtonClick(wxCommandEvent&)
{
    ConnSettings dialog(this, tw::TheShell().GetProductDb(), ConnSettings::ID_CONNSETTINGS, _("Connection Settings"),
                        wxDefaultPosition, wxSize(400, 700),
                        wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL);
    // Shown modally, so the Basic window waits until it closes.
    dialog.ShowModal(false);
}

void BasicWindow::OnChkUpdatesButtonClick(wxCommandEvent&)
{
    tw::TheShell().OnUpdateDB();
}

void BasicWindow::OnHelpButtonClick(wxCommandEvent&)
{
    tw::TheShell().ShowHelpViewer(HELP_SECTION_BASIC);
}

void BasicWindow::OnChangeMapViewButtonClick(wxCommandEvent&)
{
    // Reloads the world map with the same value this window sets as the map's minimum zoom.
    m_mapPanel->LoadWorldMap(0.146484375);
}

void BasicWindow::OnZoomInClick(wxCommandEvent&)
{
    m_mapPanel->ZoomIn();
}

void BasicWindow::OnZoomOutClick(wxCommandEvent&)
{
    m_mapPanel->ZoomOut();
}

// ---------------------------------------------------------------- mode changes

void BasicWindow::OnMoreProductsButtonClick(wxCommandEvent&)
{
    // The area is handed to the shell before the mode change, which presumably lets Library mode
    // start from it.
    tw::TheShell().SetBasicHomePosition(m_lat, m_lon, static_cast<int>(m_width));
    tw::TheShell().ChangeWindowMode(tw::kModeLibrary);
}

void BasicWindow::OnMenuBatchModeClick(wxCommandEvent& event)
{
    // The menu item shares the button's behaviour.
    OnMoreProductsButtonClick(event);
}

void BasicWindow::OnPortalButtonClick(wxCommandEvent&)
{
    // Going to Portal mode clears any Basic area held by the shell.
    tw::TheShell().ClearBasicHomePosition();
    tw::TheShell().ChangeWindowMode(tw::kModePortal);
}

void BasicWindow::OnMenuLoadWindowClick(wxCommandEvent& event)
{
    OnPortalButtonClick(event);
}

void BasicWindow::OnMenuContentWizardClick(wxCommandEvent&)
{
    // Counts each wizard request, including the one sent on a first run.
    ++m_wizardRequests;
    // If the wizard returns false, the window stays in Basic mode; otherwise it switches to
    // Portal.
    if (!tw::RunContentWizard(this, tw::kWizardWelcome))
        return;
    tw::TheShell().ClearBasicHomePosition();
    tw::TheShell().ChangeWindowMode(tw::kModePortal);
}

void BasicWindow::OnQuit(wxCommandEvent&)
{
    // Close(false) lets close handlers veto closing the frame.
    Close(false);
}
