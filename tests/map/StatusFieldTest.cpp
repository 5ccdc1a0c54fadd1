// The pickers' Status field, where the map writes the position under the
// pointer: every position it writes shows whole, the widest (a three-digit
// longitude) included, in either hemisphere. The suite runs on the tests'
// usual screen and again on a 1024 x 768 screen with text at 125 %.
#include <cstdlib>
#include <functional>
#include <set>

#include <wx/filename.h>
#include <wx/regex.h>
#include <wx/stattext.h>

#include "map/MapFixtures.h"
#include "support/FitCheck.h"
#include "windows/map/mapdialog.h"
#include "windows/map/weatherzonedialog.h"

using namespace map_test;

namespace {

class PickerStatusSmallScreen : public MapTest
{
protected:
    // Moves the pointer over a grid of points across the map and, at each,
    // checks that the dialog shows every text whole; returns the texts the
    // label showed, and leaves the pointer where it showed the widest.
    std::set<wxString> SweepPointer(wxDialog* dialog, wxMapPanel* map, wxStaticText* label)
    {
        std::set<wxString> shown;
        wxPoint widestAt;
        int widest = -1;
        const wxSize size = map->GetClientSize();
        const wxRegEx position("^[0-9]{1,2}\\.[0-9]{2}[NS] - [0-9]{1,3}\\.[0-9]{2}[EW]$");
        for (int row = 1; row <= 4; ++row) {
            for (int column = 1; column <= 8; ++column) {
                const wxPoint p(size.x * column / 9, size.y * row / 5);
                Mouse(map, wxEVT_MOTION, p);
                tw::test::Pump(10);
                const wxString text = label->GetLabel();
                EXPECT_TRUE(position.Matches(text)) << text;
                shown.insert(text);
                if (label->GetTextExtent(text).x > widest) {
                    widest = label->GetTextExtent(text).x;
                    widestAt = p;
                }
                const std::string clipped = tw::test::ClippedText(dialog);
                EXPECT_EQ(clipped, "") << "with the pointer at " << p.x << "," << p.y << " (" << text << ")";
                if (!clipped.empty())
                    return shown;
            }
        }
        Mouse(map, wxEVT_MOTION, widestAt);
        tw::test::Pump(10);
        return shown;
    }

    static bool HasThreeDigitLongitude(const std::set<wxString>& texts, wxChar hemisphere)
    {
        for (const wxString& text : texts)
            if (text.AfterLast(' ').length() == 7 && text.Last() == hemisphere)
                return true;
        return false;
    }

    static void Keep(wxWindow* dialog, const char* name)
    {
        if (const char* shots = std::getenv("TIDEWRIGHT_SCREENSHOTS"))
            tw::test::Screenshot(dialog, wxString(shots) + "/" + name + ".png");
    }
};

} // namespace

// Each picker with a Status field, opened as its launcher opens it: the
// forecast-zone map of the West region (latitudes in the forties north,
// longitudes past 120 west) and the centre-and-width picker over the whole
// world (both hemispheres both ways, three-digit longitudes east and west).
TEST_F(PickerStatusSmallScreen, EveryPickerShowsEveryPositionWhole)
{
    struct Opened {
        wxDialog* dialog;
        wxMapPanel* map;
        wxStaticText* label;
    };
    struct Case {
        const char* name;
        std::function<Opened()> open;
        const char* hemispheres;   // the hemispheres east or west of its three-digit longitudes
    };
    const Case cases[] = {
        {"zone-map-status",
         [this] {
             panel_init_vars west;
             west.zoom = 1.3;
             west.topLat = 51.3;
             west.leftLon = -132.5;
             west.pixelsPerDegree = 11.37;
             west.width = 800;
             west.height = 400;
             west.centreX = 94;
             west.centreY = 107;
             auto* dialog = new WeatherZoneDialog(frame, ID_WEATHERZONEDIALOG,
                                                  "World Chart - Click and Drag on Chart to Select Region");
             wxMapPanel* map = dialog->m_mapPanel;
             map->m_minZoom = west.zoom;
             map->m_maxZoom = 7.0;
             map->InitWeatherzones("res/US800_400.png", west, wxArrayString());
             map->CenterOnLogicalPoint(wxPoint(west.centreX, west.centreY));
             return Opened {dialog, map, dialog->m_positionLabel};
         },
         "W"},
        {"centre-width-status",
         [this] {
             auto* dialog = new MapDialog(frame);
             wxMapPanel* map = dialog->GetMapPanel();
             map->m_minZoom = wxMapPanel::kWorldMinZoom;
             map->m_maxZoom = 7.0;
             dialog->InitializePosition(0.0, 0.0, 0.0);   // no area yet: the whole world
             return Opened {dialog, map, dialog->m_positionLabel};
         },
         "EW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Opened opened = c.open();
        opened.dialog->Show();
        ASSERT_TRUE(tw::test::WaitFor([&] { return opened.map->IsShownOnScreen(); }));
        tw::test::Pump(50);

        const std::set<wxString> shown = SweepPointer(opened.dialog, opened.map, opened.label);
        for (const char* h = c.hemispheres; *h; ++h)
            EXPECT_TRUE(HasThreeDigitLongitude(shown, *h)) << *h;
        Keep(opened.dialog, c.name);
        opened.dialog->Destroy();
        tw::test::Pump(20);
    }
}
