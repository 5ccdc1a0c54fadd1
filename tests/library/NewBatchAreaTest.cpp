// The centre-and-width picker as a new batch opens it: the Library's New
// Batch, Override, then Map, with no area yet (width 0).
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/textctrl.h>

#include "LibraryFixtures.h"
#include "ModalDriver.h"
#include "map/MapFixtures.h"
#include "windows/library/BatchDialog.h"
#include "windows/map/MapGeometry.h"
#include "windows/map/mapdialog.h"

using namespace library_test;

// With no area yet the picker opens on the whole world, as Change View shows
// it; Zoom Out has nothing further to show, and a box drawn on it has a
// width the batch can take.
TEST_F(LibraryTest, NewBatchMapWithoutAnAreaOpensOnTheWholeWorld)
{
    map_test::LoadWorldMaps();
    Open();
    BatchWindow::SetBatchDialogRunner({});   // the real batch dialog
    ModalDriver driver;
    bool pickerSeen = false;
    wxString widthAfterDrag;
    driver.On("NewBatch", [&](wxDialog* d) {
        auto* batch = static_cast<NewBatch*>(d);
        const wxString width = batch->m_width->GetValue();
        EXPECT_TRUE(width.empty() || width == "0") << "a new batch has no area yet: " << width;
        batch->m_override->SetValue(true);
        Press(d, ID_NEWBATCH_OVERRIDE, wxEVT_CHECKBOX);
        Press(d, ID_NEWBATCH_MAP);
        d->EndModal(wxID_CANCEL);
    });
    driver.On("MapDialog", [&](wxDialog* d) {
        pickerSeen = true;
        auto* picker = static_cast<MapDialog*>(d);
        wxMapPanel* map = picker->GetMapPanel();
        EXPECT_TRUE(WaitFor([map] { return map->IsShownOnScreen(); }));
        Pump(100);
        const char* folder = std::getenv("TW_SCREENSHOTS");
        tw::test::Screenshot(d, (folder ? wxString::FromUTF8(folder) : wxFileName::GetTempDir()) +
                                    "/new_batch_area_picker.png");

        // The whole world in view, no box: what Change View shows.
        const wxSize client = map->GetClientSize();
        auto wholeWorld = [&] {
            EXPECT_DOUBLE_EQ(map->m_zoom, mapgeo::kWorldMinZoom);
            EXPECT_EQ(map->m_scrollX, 0);
            EXPECT_EQ(map->m_scrollY, 0);
            EXPECT_GE(mapgeo::DeviceToView(client.x, map->m_zoom), mapgeo::kWorldMapWidth - 1);
            EXPECT_GE(mapgeo::DeviceToView(client.y, map->m_zoom), mapgeo::kWorldMapHeight - 1);
        };
        wholeWorld();
        EXPECT_EQ(map->m_highlightBox.width, 0);
        for (int i = 0; i < 6; ++i)
            Press(d, ID_MAPDIALOG_ZOOM_OUT);
        wholeWorld();
        Press(d, ID_MAPDIALOG_CHANGE_VIEW);
        wholeWorld();
        Press(d, ID_MAPDIALOG_CHANGE_VIEW);

        // A box drawn a sixth of the map wide: some sixty degrees.
        const wxPoint from(client.x / 3, client.y / 3);
        map_test::LeftDrag(map, from, from + wxPoint(client.x / 6, client.x / 6));
        widthAfterDrag = picker->m_widthCtrl->GetValue();
        Press(d, ID_MAPDIALOG_CANCEL);
    });
    wxCommandEvent newBatch(wxEVT_MENU, ID_BATCH_NEW_BATCH);
    newBatch.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(newBatch);

    ASSERT_TRUE(pickerSeen);
    long width = 0;
    ASSERT_TRUE(widthAfterDrag.ToLong(&width)) << widthAfterDrag;
    EXPECT_GE(width, 50);
    EXPECT_LE(width, 70);
    for (const auto& shown : driver.shown)
        EXPECT_NE(shown.className, "wxMessageDialog") << shown.title;
}
