// The METAREA picker under Xvfb: areas read from a marine-zones database of
// the test's own, toggled by synthesised clicks on the picture, stored by
// OK; database failures reported once and survived.
#include <gtest/gtest.h>

#include <set>

#include <wx/filefn.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/utils.h>

#include "windows/map/ZoneRegions.h"
#include "windows/map/metzonesdialog.h"
#include "PickerFixtures.h"

using namespace pickers_test;
using tw::test::Ui;

namespace {

// Of these MZones rows only region WMA rows with an integer ID that has an outline are shown:
// "5.7" reads as 5 and the text '12' as 12, while NULL, 1e300, 9, 27 and the EAST row are left
// out.
const std::vector<ZoneRow> kRows = {
    {"1", "MA01", "WMA", "North East Atlantic", 0},
    {"2", "MA01B", "WMA", "Baltic Sea", 1},
    {"5.7", "MA04", "WMA", "North West Atlantic", 0},   // read as 5
    {"'12'", "MA09", "WMA", "Arabian Sea", 0},          // text, read as 12
    {"9", "MA9X", "WMA", "No outline", 0},
    {"27", "MA27", "WMA", "No outline", 0},
    {"NULL", "MA00", "WMA", "No ID", 0},
    {"1e300", "MABIG", "WMA", "ID beyond any int", 0},
    {"14", "MA11N", "WMA", "North West Pacific", 0},
    {"15", "MA11S", "WMA", "South China Sea", 0},
    {"26", "MA08", "WMA", "Indian Ocean", 0},
    {"3", "ANZ930", "EAST", "A coastal zone", 0},
};

// Every METAREA, described by the service that issues its forecasts.
const std::vector<ZoneRow> kAllAreas = {
    {"1", "MA01", "WMA", "UK", 0},           {"2", "MA01B", "WMA", "Sweden", 0},
    {"3", "MA02", "WMA", "France", 0},       {"4", "MA03", "WMA", "Greece", 0},
    {"5", "MA04", "WMA", "USA", 0},          {"6", "MA05", "WMA", "Brazil", 0},
    {"7", "MA06", "WMA", "Argentina", 0},    {"8", "MA07", "WMA", "South Africa", 0},
    {"12", "MA09", "WMA", "Pakistan", 0},    {"13", "MA10", "WMA", "Australia", 0},
    {"14", "MA11N", "WMA", "Japan", 0},      {"15", "MA11S", "WMA", "China", 0},
    {"16", "MA12", "WMA", "USA", 0},         {"17", "MA13", "WMA", "Russia", 0},
    {"18", "MA14", "WMA", "New Zealand", 0}, {"19", "MA15", "WMA", "Chile", 0},
    {"20", "MA16", "WMA", "Peru", 0},        {"21", "MA17", "WMA", "Canada", 0},
    {"22", "MA18", "WMA", "Canada", 0},      {"23", "MA19", "WMA", "Norway", 0},
    {"24", "MA20", "WMA", "Russia", 0},      {"25", "MA21", "WMA", "Russia", 0},
    {"26", "MA08", "WMA", "India", 1},
};

// A picture point inside the area with that ID: beside its label anchor.
wxPoint Inside(int id)
{
    // The point two pixels right of and below the label anchor, checked to lie inside the area's
    // outline, so a click there hits that area.
    const tw::zones::MetAreaShape* shape = tw::zones::FindMetArea(id);
    EXPECT_NE(shape, nullptr) << id;
    EXPECT_TRUE(shape->ContainsPixel(shape->labelX + 2, shape->labelY + 2)) << id;
    return wxPoint(shape->labelX + 2, shape->labelY + 2);
}

// A point of the picture outside every area (west of Greenland).
const wxPoint kNowhere(20, 50);

void ClickArea(MetZonesDialog& dialog, const wxPoint& at)
{
    // A toggle takes both the press and the release at the same point on the image panel.
    Mouse(dialog.GetImagePanel(), wxEVT_LEFT_DOWN, at.x, at.y);
    Mouse(dialog.GetImagePanel(), wxEVT_LEFT_UP, at.x, at.y);
}

// Records every row the picker updates, in order.
void LogUpdates(ZonesDb& zones)
{
    // The trigger copies each update of MZones into updates as it happens, so a test sees which
    // rows OK wrote, in what order, and that nothing was written earlier.
    zones.db.ExecuteUpdate("CREATE TABLE updates (zcode TEXT, selected INTEGER)");
    zones.db.ExecuteUpdate("CREATE TRIGGER log_updates AFTER UPDATE ON MZones BEGIN "
                           "INSERT INTO updates VALUES (new.zcode, new.selected); END");
}

std::vector<wxString> Updates(ZonesDb& zones)
{
    std::vector<wxString> out;
    // Ordering by rowid gives the order in which the updates ran.
    wxSQLite3ResultSet rs = zones.db.ExecuteQuery("SELECT zcode, selected FROM updates ORDER BY rowid");
    while (rs.NextRow())
        out.push_back(rs.GetAsString(0) + "=" + rs.GetAsString(1));
    return out;
}

// One shown area as the dialog must hold it: ID, numeral, zcode, description and selection.
struct Expected {
    int id;
    const char* numeral;
    const char* zcode;
    const char* description;
    bool selected;
};

} // namespace

// The loaded areas are the qualifying rows in ascending ID, each with its selection and not yet
// changed.
TEST(MetZonesDialog, ReadsTheMetAreaRowsThatHaveAnOutline)
{
    ZonesDb zones(kRows);
    MetZonesDialog dialog(nullptr, &zones.db);
    EXPECT_TRUE(Ui().boxes.empty());
    const Expected expected[] = {
        {1, "I", "MA01", "North East Atlantic", false}, {2, "IB", "MA01B", "Baltic Sea", true},
        {5, "IV", "MA04", "North West Atlantic", false}, {12, "IX", "MA09", "Arabian Sea", false},
        {14, "XI", "MA11N", "North West Pacific", false}, {15, "XI", "MA11S", "South China Sea", false},
        {26, "VIII", "MA08", "Indian Ocean", false},
    };
    // The numeral comes from the area's outline, so IDs 14 and 15 both show "XI" and differ only
    // in zcode and description.
    const MetAreaObjArray& areas = dialog.GetAreas();
    ASSERT_EQ(areas.size(), std::size(expected));
    for (size_t i = 0; i < areas.size(); ++i) {
        const Expected& e = expected[i];
        const tw::zones::MetAreaShape* shape = tw::zones::FindMetArea(e.id);
        EXPECT_EQ(areas[i].ID, e.id);
        EXPECT_EQ(areas[i].name, e.numeral);
        EXPECT_EQ(areas[i].zcode, e.zcode);
        EXPECT_EQ(areas[i].description, e.description);
        EXPECT_EQ(areas[i].selected, e.selected) << e.zcode;
        EXPECT_FALSE(areas[i].changed);
        // Each area points at the outline FindMetArea gives for its ID and is placed at that
        // outline's label anchor.
        EXPECT_EQ(areas[i].shape, shape);
        EXPECT_EQ(areas[i].x, shape->labelX);
        EXPECT_EQ(areas[i].y, shape->labelY);
    }
}

// Every click on an area flips its selection and marks it changed; OK writes only changed areas,
// in area order, one update each.
TEST(MetZonesDialog, ClicksToggleAndOkStoresOnlyTheToggledAreas)
{
    ZonesDb zones(kRows);
    LogUpdates(zones);
    MetZonesDialog dialog(nullptr, &zones.db);
    const int result = RunModal(dialog, [&] {
        ClickArea(dialog, Inside(2));    // selected -> clear
        // Clicking twice restores the selection but leaves the area marked changed, so OK still
        // writes it.
        ClickArea(dialog, Inside(14));   // twice: back as it was, but changed
        ClickArea(dialog, Inside(14));
        ClickArea(dialog, Inside(26));   // clear -> selected
        ClickArea(dialog, kNowhere);     // nothing
        const MetAreaObjArray& a = dialog.GetAreas();
        EXPECT_FALSE(a[1].selected);
        EXPECT_TRUE(a[1].changed);
        EXPECT_FALSE(a[4].selected);
        EXPECT_TRUE(a[4].changed);
        EXPECT_TRUE(a[6].selected);
        EXPECT_FALSE(a[0].changed);
        EXPECT_FALSE(a[5].changed);
        EXPECT_TRUE(Updates(zones).empty()) << "nothing is stored before OK";
        PressButton(dialog, ID_METZONES_OK);
    });
    EXPECT_EQ(result, wxID_OK);
    // MA11N is written with its old value because it was changed, while the unclicked areas are
    // not written.
    EXPECT_EQ(Updates(zones), (std::vector<wxString>{"MA01B=0", "MA11N=0", "MA08=1"}));
    // Rows the dialog never showed keep their stored selection.
    EXPECT_EQ(zones.Selections(),
              (std::vector<wxString>{"MA01=0", "MA01B=0", "MA04=0", "MA09=0", "MA9X=0", "MA27=0", "MA00=0",
                                     "MABIG=0", "MA11N=0", "MA11S=0", "MA08=1", "ANZ930=0"}));
    EXPECT_TRUE(Ui().boxes.empty());
}

TEST(MetZonesDialog, CancelAndTheCloseBoxStoreNothing)
{
    // The close box must behave like Cancel.
    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Cancel");
        ZonesDb zones(kRows);
        LogUpdates(zones);
        MetZonesDialog dialog(nullptr, &zones.db);
        const int result = RunModal(dialog, [&] {
            ClickArea(dialog, Inside(1));
            ClickArea(dialog, Inside(5));
            if (closeBox)
                dialog.Close();
            else
                PressButton(dialog, ID_METZONES_CANCEL);
        });
        EXPECT_EQ(result, wxID_CANCEL);
        // Clicks made before the cancel never reach the database.
        EXPECT_TRUE(Updates(zones).empty());
    }
}

// Both rows with ID 14 become areas; one click inside the shared outline flips A from 0 to 1 and B
// from 1 to 0.
TEST(MetZonesDialog, AClickInsideTwoAreasTogglesBoth)
{
    // Two rows with one ID share an outline.
    ZonesDb zones({{"14", "A", "WMA", "first", 0}, {"14", "B", "WMA", "second", 1}, {"1", "C", "WMA", "other", 0}});
    MetZonesDialog dialog(nullptr, &zones.db);
    const int result = RunModal(dialog, [&] {
        ClickArea(dialog, Inside(14));
        PressButton(dialog, ID_METZONES_OK);
    });
    EXPECT_EQ(result, wxID_OK);
    ASSERT_EQ(dialog.GetAreas().size(), 3u);
    EXPECT_TRUE(dialog.GetAreas()[0].selected);
    EXPECT_FALSE(dialog.GetAreas()[1].selected);
    EXPECT_FALSE(dialog.GetAreas()[2].selected);
    // Both statements run keyed by the one ID: the second one wins.
    EXPECT_EQ(zones.Selections(), (std::vector<wxString>{"A=0", "B=0", "C=0"}));
}

// Without a database one error notice is shown, no areas are loaded, clicks change nothing, and OK
// closes the dialog with no further message.
TEST(MetZonesDialog, WithoutADatabaseItOpensWithThePictureAlone)
{
    MetZonesDialog dialog(nullptr, nullptr);
    ASSERT_EQ(Ui().boxes.size(), 1u);
    EXPECT_EQ(Ui().boxes[0].message, "NULL common MarineZones database object.");
    EXPECT_EQ(Ui().boxes[0].caption, "Notice");
    EXPECT_TRUE(Ui().boxes[0].style & wxICON_ERROR);
    EXPECT_TRUE(dialog.GetAreas().empty());
    const int result = RunModal(dialog, [&] {
        ClickArea(dialog, Inside(1));
        PressButton(dialog, ID_METZONES_OK);
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(Ui().boxes.size(), 1u);
}

// When the area query fails, one error box, parented to a window, explains the cause, and the
// dialog still opens and accepts OK without another message.
TEST(MetZonesDialog, AFailingQueryIsReportedOnceAndTheDialogStillWorks)
{
    struct Case {
        const char* what;
        bool withTable;
        bool locked;
        const char* message;
    } cases[] = {
        {"missing table", false, false,
         "The marine-zones database (MarineZones.db) is not as the program expects it (it may be damaged or from "
         "another version), so this could not be done."},
        {"locked database", true, true,
         "The marine-zones database (MarineZones.db) is in use by another program, so this could not be done. Please "
         "try again in a moment."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Boxes recorded by an earlier case are cleared so each case counts its own.
        tw::test::ResetUi();
        // For the missing-table case the database is built without the MZones table, so the query
        // fails.
        ZonesDb zones(kRows, c.withTable);
        wxSQLite3Database other;
        other.Open(zones.Path());
        if (c.locked)
            other.ExecuteUpdate("BEGIN EXCLUSIVE");
        // An owner frame gives the error box a parent to check; it is destroyed after the dialog's
        // scope has ended.
        auto* frame = new wxFrame(nullptr, wxID_ANY, "owner");
        {
            MetZonesDialog dialog(frame, &zones.db);
            ASSERT_EQ(Ui().boxes.size(), 1u);
            EXPECT_EQ(Ui().boxes[0].caption, "Error");
            EXPECT_EQ(Ui().boxes[0].message, c.message);
            EXPECT_NE(Ui().boxes[0].parent, nullptr);
            EXPECT_TRUE(dialog.GetAreas().empty());
            const int result = RunModal(dialog, [&] {
                ClickArea(dialog, Inside(1));
                PressButton(dialog, ID_METZONES_OK);
            });
            EXPECT_EQ(result, wxID_OK);
            EXPECT_EQ(Ui().boxes.size(), 1u);
        }
        // The lock is released and the second connection closed before the next case opens a new
        // database.
        if (c.locked)
            other.ExecuteUpdate("ROLLBACK");
        other.Close();
        frame->Destroy();
    }
}

// A store refused part way (the second changed area) leaves every area as
// it was: the first one's update is rolled back with the rest, and a cancel
// after it keeps the stored selection untouched.
TEST(MetZonesDialog, AStoreRefusedPartWayStoresNothing)
{
    // The trigger refuses the update of MA08, so MA01 is written first and the store then fails on
    // MA08.
    ZonesDb zones(kRows);
    LogUpdates(zones);
    zones.db.ExecuteUpdate("CREATE TRIGGER refuse_second BEFORE UPDATE ON MZones WHEN new.zcode='MA08' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    tw::test::ResetUi();
    MetZonesDialog dialog(nullptr, &zones.db);
    const int result = RunModal(dialog, [&] {
        ClickArea(dialog, Inside(1));
        ClickArea(dialog, Inside(26));
        PressButton(dialog, ID_METZONES_OK);
        // The refusal is reported in one box, whose text includes the database's message.
        ASSERT_EQ(Ui().boxes.size(), 1u);
        EXPECT_TRUE(Ui().boxes[0].message.Contains("refused")) << Ui().boxes[0].message;
        EXPECT_TRUE(dialog.IsModal());
        // Autocommit is on again, so the partial store was rolled back and not left pending.
        EXPECT_TRUE(zones.db.GetAutoCommit()) << "the transaction ended";
        PressButton(dialog, ID_METZONES_CANCEL);
    });
    EXPECT_EQ(result, wxID_CANCEL);
    // The log rows made by MA01's update were rolled back with it.
    EXPECT_EQ(Updates(zones), std::vector<wxString>{});
    wxSQLite3ResultSet rs = zones.db.ExecuteQuery("SELECT COUNT(*) FROM MZones WHERE selected=1 AND zcode IN ('MA01','MA08')");
    ASSERT_TRUE(rs.NextRow());
    EXPECT_EQ(rs.GetInt(0), 0);
}

// A store blocked by another program's lock shows the user-facing message over the dialog, logs
// the database's own text, and keeps the dialog open with its changes, so a second OK stores them.
TEST(MetZonesDialog, ARefusedStoreKeepsTheDialogOpenForAnotherTry)
{
    ZonesDb zones(kRows);
    LogUpdates(zones);
    wxSQLite3Database other;
    other.Open(zones.Path());
    MetZonesDialog dialog(nullptr, &zones.db);
    const int result = RunModal(dialog, [&] {
        ClickArea(dialog, Inside(1));
        ClickArea(dialog, Inside(26));
        // The lock is taken only after the dialog has loaded, so loading succeeds and only the
        // store is blocked.
        other.ExecuteUpdate("BEGIN EXCLUSIVE");
        PressButton(dialog, ID_METZONES_OK);
        ASSERT_EQ(Ui().boxes.size(), 1u);
        EXPECT_EQ(Ui().boxes[0].caption, "Error");
        EXPECT_EQ(Ui().boxes[0].message, "The marine-zones database (MarineZones.db) is in use by another program, "
                                          "so this could not be done. Please try again in a moment.");
        EXPECT_TRUE(tw::test::LogContains("database is locked")) << "the database's text is for the log";
        EXPECT_EQ(Ui().boxes[0].parent, &dialog);
        EXPECT_TRUE(dialog.IsModal()) << "the dialog stays open";
        // The changed flags survive the failed store, which is why the retry writes both areas.
        EXPECT_TRUE(dialog.GetAreas()[0].changed);
        other.ExecuteUpdate("ROLLBACK");
        PressButton(dialog, ID_METZONES_OK);
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(Ui().boxes.size(), 1u);
    // The retry writes both changed areas, in area order.
    EXPECT_EQ(Updates(zones), (std::vector<wxString>{"MA01=1", "MA08=1"}));
    other.Close();
}

// The hand shows only over the outline of a loaded area; ID 16 has an outline but no row in kRows.
TEST(MetZonesDialog, PointerOverAnAreaShowsTheHand)
{
    ZonesDb zones(kRows);
    MetZonesDialog dialog(nullptr, &zones.db);
    struct Case {
        wxPoint at;
        bool over;
    } cases[] = {{Inside(1), true}, {kNowhere, false}, {Inside(26), true},
                 // IX has a row, XII has none.
                 {Inside(12), true}, {Inside(16), false}};
    for (const Case& c : cases) {
        // Motion events alone update the pointer state; no click is needed.
        Mouse(dialog.GetImagePanel(), wxEVT_MOTION, c.at.x, c.at.y);
        EXPECT_EQ(dialog.IsPointerOverArea(), c.over) << c.at.x << "," << c.at.y;
    }
}

// With every METAREA loaded, the shot of the panel must show check marks for the selected areas
// only, dark label text, and the unmodified picture where no label is drawn.
TEST(MetZonesDialog, DrawsThePictureLabelsAndCheckMarks)
{
    ZonesDb zones(kAllAreas);
    MetZonesDialog dialog(nullptr, &zones.db);
    ASSERT_EQ(dialog.GetAreas().size(), 23u);
    dialog.Show();
    ASSERT_TRUE(tw::test::WaitFor([&] { return dialog.IsShownOnScreen(); }));
    const wxSize client = dialog.GetImagePanel()->GetClientSize();
    // A client size of 635 x 465 means the panel shows the whole picture inside its border.
    EXPECT_EQ(client, wxSize(635, 465)) << "the whole picture inside the border";
    ClickArea(dialog, Inside(2));   // IB selected, VIII already was
    const wxImage shot = Shot(dialog.GetImagePanel(), "tw-pickers-metzones.png");
    Shot(&dialog, "tw-pickers-metzones-dialog.png");
    ASSERT_TRUE(shot.IsOk());
    const wxImage picture = LoadPng(tw::test::ResourcesDir() + "/" + MetZonesDialog::kPicture);
    ASSERT_TRUE(picture.IsOk());

    // Red check-mark pixels in the 16 x 16 cell above the numeral.
    auto redAbove = [&](int id) {
        const tw::zones::MetAreaShape* s = tw::zones::FindMetArea(id);
        int red = 0;
        // The counted cell reaches 16 rows above labelY and runs from 10 pixels left to 30 pixels
        // right of labelX.
        for (int y = s->labelY - 16; y < s->labelY; ++y)
            for (int x = s->labelX - 10; x < s->labelX + 30; ++x)
                red += shot.GetRed(x, y) > 150 && shot.GetGreen(x, y) < 90 && shot.GetBlue(x, y) < 110;
        return red;
    };
    // 26 is selected in kAllAreas and 2 was just clicked; 1 and 14 are not selected, so no red is
    // drawn above them.
    EXPECT_GT(redAbove(26), 8);
    EXPECT_GT(redAbove(2), 8);
    EXPECT_EQ(redAbove(1), 0);
    EXPECT_EQ(redAbove(14), 0);

    // Dark label text at the numeral and the description line; the picture
    // itself where no label is.
    auto darkNear = [&](int x0, int y0, int w, int h) {
        int dark = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                dark += shot.GetRed(x, y) < 90 && shot.GetGreen(x, y) < 90 && shot.GetBlue(x, y) < 90;
        return dark;
    };
    const tw::zones::MetAreaShape* one = tw::zones::FindMetArea(1);
    // The first box covers the numeral at the anchor, the second the description line below it.
    EXPECT_GT(darkNear(one->labelX, one->labelY, 12, 12), 3);
    EXPECT_GT(darkNear(one->labelX - 40, one->labelY + 12, 90, 12), 20);
    for (auto [x, y] : {std::pair{300, 420}, {450, 300}, {600, 440}}) {
        // At these points the shot must match the picture file pixel for pixel, so nothing is
        // drawn there.
        EXPECT_EQ(shot.GetRed(x, y), picture.GetRed(x, y)) << x << "," << y;
        EXPECT_EQ(shot.GetBlue(x, y), picture.GetBlue(x, y)) << x << "," << y;
    }
}

TEST(MetZonesDialog, ShowsEveryAreaOfTheShippedDatabase)
{
    tw::test::TempDir dir;
    const wxString path = dir / "MarineZones.db";
    // The shipped database is copied so the test can read it without touching the original.
    ASSERT_TRUE(wxCopyFile(tw::test::ResourcesDir() + "/MarineZones.db", path));
    wxSQLite3Database db;
    db.Open(path);
    std::set<int> seedIds;
    {
        wxSQLite3ResultSet rs = db.ExecuteQuery("SELECT ID FROM MZones WHERE region='WMA'");
        while (rs.NextRow())
            seedIds.insert(rs.GetInt(0));
    }
    MetZonesDialog dialog(nullptr, &db);
    EXPECT_TRUE(Ui().boxes.empty());
    std::set<int> shown;
    for (const MetArea& area : dialog.GetAreas())
        EXPECT_TRUE(shown.insert(area.ID).second) << "area " << area.ID << " twice";
    std::set<int> all;
    for (const auto& shape : tw::zones::MetAreaShapes())
        all.insert(shape.id);
    // The shipped rows must cover every outline, each shown exactly once.
    EXPECT_EQ(shown, all) << "every METAREA has its row";

    // A look at it as the user sees it, with two areas ticked.
    ClickArea(dialog, Inside(3));
    ClickArea(dialog, Inside(16));
    dialog.Show();
    ASSERT_TRUE(tw::test::WaitFor([&] { return dialog.IsShownOnScreen(); }));
    EXPECT_TRUE(Shot(&dialog, "tw-pickers-metzones-seed.png").IsOk());
    db.Close();
}

TEST(MetZonesDialog, MissingPicturesAreLoggedAndClicksStillWork)
{
    tw::test::TempDir emptyResources;
    const wxString saved = wxGetenv("TIDEWRIGHT_RESOURCES");
    // The resources directory points at an empty folder only while the dialog is constructed, then
    // is restored, so only this dialog misses its pictures.
    wxSetEnv("TIDEWRIGHT_RESOURCES", emptyResources.Path());
    ZonesDb zones(kRows);
    MetZonesDialog dialog(nullptr, &zones.db);
    wxSetEnv("TIDEWRIGHT_RESOURCES", saved);
    // Both missing pictures are named in the log.
    EXPECT_TRUE(tw::test::LogContains("Cannot load the picture"));
    EXPECT_TRUE(tw::test::LogContains("WorldMetAreaMap2.png"));
    EXPECT_TRUE(tw::test::LogContains("red_check_16_16.png"));
    const int result = RunModal(dialog, [&] {
        ClickArea(dialog, Inside(1));
        dialog.Update();   // paints labels without the pictures
        PressButton(dialog, ID_METZONES_OK);
    });
    EXPECT_EQ(result, wxID_OK);
    // The first row, MA01, was clicked, so OK stores its selection even without the pictures.
    EXPECT_EQ(zones.Selections().front(), "MA01=1");
}
