// The text forecasts page's zone pickers under Xvfb, driven through the
// dialogs they open: the coastal and offshore loop (region picker, zone
// map, region picker again), the high seas, the METAREAs, Unselect All, and
// the marine-zones database failing under them.
#include <gtest/gtest.h>

#include <set>

#include "WizardFixtures.h"
#include "support/SeenBoxes.h"
#include "windows/map/MapPanel.h"
#include "windows/map/USZonesDialog.h"
#include "windows/map/ZoneRegions.h"
#include "windows/map/metzonesdialog.h"
#include "windows/map/weatherzonedialog.h"
#include "windows/wizard/textforecastspage.h"

using namespace wizard_test;
using tw::test::AnswerBox;
using tw::test::BoxShown;
using tw::test::Ui;
using tw::test::WaitFor;
using tw::wizard::CheckRow;

namespace {

// Collects every zcode whose region column equals `region`, as a set so that row order and
// duplicates do not matter when it is compared with what a map showed. A region with no rows gives
// an empty set.
std::set<wxString> RegionCodes(wxSQLite3Database& db, const wxString& region)
{
    std::set<wxString> codes;
    wxSQLite3Statement q = db.PrepareStatement("SELECT zcode FROM MZones WHERE region = ?");
    q.Bind(1, region);
    wxSQLite3ResultSet rs = q.ExecuteQuery();
    while (rs.NextRow())
        codes.insert(rs.GetAsString(0));
    return codes;
}

// Returns the zone row's selected column, or -1 when no row has that zcode. A missing zone
// therefore never compares equal to the 0 or 1 that the tests expect.
int Selected(wxSQLite3Database& db, const wxString& zcode)
{
    wxSQLite3Statement q = db.PrepareStatement("SELECT selected FROM MZones WHERE zcode = ?");
    q.Bind(1, zcode);
    wxSQLite3ResultSet rs = q.ExecuteQuery();
    return rs.NextRow() ? rs.GetInt(0) : -1;
}

// Counts rows with any nonzero selected value. It gives -1 only if the COUNT query yields no row.
int SelectedCount(wxSQLite3Database& db)
{
    wxSQLite3ResultSet rs = db.ExecuteQuery("SELECT COUNT(*) FROM MZones WHERE selected <> 0");
    return rs.NextRow() ? rs.GetInt(0) : -1;
}

// What a zone map showed.
struct ZoneMapSeen {
    // Every zcode held by the map panel's zone array when the step ran. This is compared with
    // RegionCodes to show which region the map was opened on.
    std::set<wxString> codes;
    // The three zoom values are copied from the map panel before any button is pressed.
    double minZoom = 0.0;
    double maxZoom = 0.0;
    double zoom = 0.0;
    wxString title;
    wxString toggled;       // the zone the step toggled
    // The toggled zone's state before the flip. Tests expect the opposite value in the database
    // when the store succeeded, and this same value when it was refused.
    bool wasSelected = false;
};

// A zone map step: remembers what it shows, toggles the first zone when
// asked, and ends with `result`: wxID_OK as the user gives it, by Accept
// Changes (which stores), then Cancel when a refused store kept it open.
std::function<void(WeatherZoneDialog*)> ZoneMap(ZoneMapSeen& seen, int result, bool toggle)
{
    // `seen` is captured by reference, so the ZoneMapSeen must outlive the script run. `result`
    // and `toggle` are copied into the step.
    return [&seen, result, toggle](WeatherZoneDialog* d) {
        wxMapPanel* map = d->m_mapPanel;
        for (size_t i = 0; i < map->m_zones.GetCount(); ++i)
            seen.codes.insert(map->m_zones[i].m_zcode);
        seen.minZoom = map->m_minZoom;
        seen.maxZoom = map->m_maxZoom;
        seen.zoom = map->m_zoom;
        seen.title = d->GetTitle();
        // Only the first zone is flipped, and it is marked changed along with its selection. With
        // no zones nothing is toggled and `toggled` stays empty, which the tests' ASSERT_FALSE on
        // `toggled` catches.
        if (toggle && map->m_zones.GetCount() > 0) {
            WeatherZone& z = map->m_zones[0];
            seen.toggled = z.m_zcode;
            seen.wasSelected = z.m_selected;
            z.m_selected = !z.m_selected;
            z.m_changed = true;
        }
        // Any answer other than wxID_OK ends the dialog directly with that code, so no store is
        // attempted.
        if (result != wxID_OK) {
            d->EndModal(result);
            return;
        }
        // OK is pressed as a real button click so the dialog's own handler runs the store. If the
        // dialog is still modal afterwards, the store was refused and Cancel closes it so the
        // script can move on.
        Click(d->FindWindow(ID_WZ_OK));
        if (d->IsModal())
            Click(d->FindWindow(ID_WZ_CANCEL));
    };
}

} // namespace

class TextForecastsTest : public WizardTest
{
protected:
    // Runs the wizard on the text forecasts page; `steps` acts on the page.
    void OnPage(const std::function<void(ContentWizard&, WizardPage3&)>& steps)
    {
        // The steps run inside the wizard's modal run. If they did not finish the wizard
        // themselves, it is cancelled afterwards so RunWizard returns.
        ContentWizard* w = MakeWizard();
        RunWizard(*w, 3, [&] {
            steps(*w, *w->m_textForecastsPage);
            if (w->IsModal())
                Cancel(*w);
        });
    }

    // dynamic_cast yields null when the id names a window that is not a wxButton.
    static wxButton* Button(WizardPage3& page, int id) { return dynamic_cast<wxButton*>(page.FindWindow(id)); }
};

TEST_F(TextForecastsTest, CoastalLoopPicksARegionAZoneAndOffersThePickerAgain)
{
    ZoneMapSeen seen;
    DialogScript script;
    // Three steps make one loop: the region picker, checked to offer the coastal area list and
    // answered with 1; a zone map accepted with one zone toggled; then the picker again, cancelled
    // to end the loop.
    script.Then<USZonesDialog>([](USZonesDialog* d) {
              EXPECT_FALSE(d->GetAreas().empty());
              EXPECT_EQ(d->GetAreas()[0].name, "West") << "the coastal face";
              d->EndModal(1);
          })
        .Then<WeatherZoneDialog>(ZoneMap(seen, wxID_OK, true))
        .End<USZonesDialog>(wxID_CANCEL);

    OnPage([&](ContentWizard& w, WizardPage3& page) {
        // The coastal box starts unticked, so a tick after the loop can only come from the
        // accepted map.
        EXPECT_FALSE(page.GetCheckBox(WizardPage3::ID_COASTAL)->GetValue());
        Click(Button(page, WizardPage3::ID_COASTAL_MAP));
        // The second picker comes from the posted click, after the handler returned.
        EXPECT_TRUE(WaitFor([&] { return script.Done(); }));
        EXPECT_TRUE(page.GetCheckBox(WizardPage3::ID_COASTAL)->GetValue());
        // Ticking the box changes only the page. dlPrefs is written when Next leaves the page.
        EXPECT_FALSE(app.dlPrefs.WxForecast_Coastal) << "the box reaches the preferences when the page is left";
        Next(w);
        EXPECT_TRUE(app.dlPrefs.WxForecast_Coastal);
    });

    EXPECT_TRUE(script.Done());
    // Answer 1 opens a map holding exactly the WEST rows, within the zoom bounds 1.3 to 7.0
    // checked below.
    EXPECT_EQ(seen.codes, RegionCodes(Zones(), "WEST"));
    EXPECT_DOUBLE_EQ(seen.minZoom, 1.3);
    EXPECT_DOUBLE_EQ(seen.maxZoom, 7.0);
    EXPECT_EQ(seen.title, "World Chart - Click and Drag on Chart to Select Region");
    ASSERT_FALSE(seen.toggled.empty());
    // The flipped selection is in the database even though the loop ended with Cancel.
    EXPECT_EQ(Selected(Zones(), seen.toggled), seen.wasSelected ? 0 : 1) << "stored at once, and kept after Cancel";
}

TEST_F(TextForecastsTest, CoastalMapsLeaveOutTheOuterWaters)
{
    ZoneMapSeen east, prvi;
    DialogScript script;
    // Answers 2 and 8 each open a zone map that is cancelled, each followed by the picker again.
    // The final Cancel closes the loop.
    script.End<USZonesDialog>(2)
        .Then<WeatherZoneDialog>(ZoneMap(east, wxID_CANCEL, false))
        .End<USZonesDialog>(8)
        .Then<WeatherZoneDialog>(ZoneMap(prvi, wxID_CANCEL, false))
        .End<USZonesDialog>(wxID_CANCEL);
    OnPage([&](ContentWizard&, WizardPage3& page) {
        Click(Button(page, WizardPage3::ID_COASTAL_MAP));
        EXPECT_TRUE(WaitFor([&] { return script.Done(); }));
        EXPECT_FALSE(page.GetCheckBox(WizardPage3::ID_COASTAL)->GetValue()) << "cancelled maps tick nothing";
    });
    // The expected set is the EAST rows minus the outer waters. ANZ070 must be among those rows
    // first, so the exclusion is shown to remove something that is really listed.
    std::set<wxString> expected = RegionCodes(Zones(), "EAST");
    ASSERT_TRUE(expected.count("ANZ070"));
    for (const wxString& outer : tw::wizard::CoastalExcludedZones())
        expected.erase(outer);
    expected.erase("LMZ080");   // listed without an outline: the map shows nothing of it
    // LMZ080 is dropped from what the map held as well, so its presence or absence does not decide
    // the comparison.
    std::set<wxString> shown = east.codes;
    shown.erase("LMZ080");
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(prvi.codes.empty());
    // For answer 8 the minimum zoom and the starting zoom are both 7.0.
    EXPECT_DOUBLE_EQ(prvi.minZoom, 7.0) << "region 8: both bounds 7";
    EXPECT_DOUBLE_EQ(prvi.zoom, 7.0);
}

TEST_F(TextForecastsTest, OffshoreRegionsAndCodesOutsideTheTable)
{
    ZoneMapSeen gulf;
    DialogScript script;
    // The picker shows the offshore area list and is answered with 5, whose map holds the
    // OFFSHORE_Gulf rows. It is accepted untouched, and then the picker is answered with 7.
    script.Then<USZonesDialog>([](USZonesDialog* d) {
              EXPECT_EQ(d->GetAreas()[0].name, "West Coast") << "the offshore face";
              d->EndModal(5);
          })
        .Then<WeatherZoneDialog>(ZoneMap(gulf, wxID_OK, false))
        .End<USZonesDialog>(7);   // no offshore region: told, and the loop ends
    OnPage([&](ContentWizard&, WizardPage3& page) {
        Click(Button(page, WizardPage3::ID_OFFSHORE_MAP));
        // The wait covers both the script's end and the "Unknown Zone" box shown after answer 7.
        EXPECT_TRUE(WaitFor([&] { return script.Done() && BoxShown("Unknown Zone"); }));
        // Pending events are pumped so the box's tick has been applied before it is read.
        tw::test::Pump(100);
        EXPECT_TRUE(page.GetCheckBox(WizardPage3::ID_OFFSHORE)->GetValue()) << "accepted without a change";
    });
    EXPECT_EQ(gulf.codes, RegionCodes(Zones(), "OFFSHORE_Gulf"));
    EXPECT_FALSE(gulf.codes.empty());
    EXPECT_DOUBLE_EQ(gulf.minZoom, 1.0);
    // The unknown answer shows exactly one box, captioned "Message", and no error.
    ASSERT_EQ(Ui().boxes.size(), 1u);
    EXPECT_EQ(Ui().boxes[0].caption, "Message");
    // Shown() counts the wizard itself as well as every dialog the script answered.
    EXPECT_EQ(script.Shown().size(), 4u) << "wizard, picker, zone map, picker: no picker after the unknown code";
}

TEST_F(TextForecastsTest, HighSeasRunsOnceOnTheWholeWorld)
{
    ZoneMapSeen seen;
    DialogScript script;
    // Only a zone map step is scripted. No region picker comes before or after it.
    script.Then<WeatherZoneDialog>(ZoneMap(seen, wxID_OK, true));
    OnPage([&](ContentWizard&, WizardPage3& page) {
        Click(Button(page, WizardPage3::ID_HIGHSEAS_MAP));
        // Done is checked straight after the click without waiting, so the whole map step has run
        // by the time Click returns.
        EXPECT_TRUE(script.Done());
        tw::test::Pump(100);
        EXPECT_TRUE(page.GetCheckBox(WizardPage3::ID_HIGHSEAS)->GetValue());
    });
    EXPECT_EQ(seen.codes, RegionCodes(Zones(), "HIGHSEAS"));
    EXPECT_EQ(seen.title, "World Chart - Ctrl-Click on Chart to Select Region");
    // Two dialogs were shown: the wizard and the one map.
    EXPECT_EQ(script.Shown().size(), 2u) << "no picker before or after";
    ASSERT_FALSE(seen.toggled.empty());
    EXPECT_EQ(Selected(Zones(), seen.toggled), seen.wasSelected ? 0 : 1);
}

TEST_F(TextForecastsTest, MetAreaIsTickedWhateverThePickerAnswers)
{
    DialogScript script;
    // The METAREA picker is cancelled, yet the page still ticks its box.
    script.End<MetZonesDialog>(wxID_CANCEL);
    OnPage([&](ContentWizard&, WizardPage3& page) {
        Click(Button(page, WizardPage3::ID_METAREA_MAP));
        EXPECT_TRUE(script.Done());
        EXPECT_TRUE(page.GetCheckBox(WizardPage3::ID_METAREA)->GetValue());
    });
}

TEST_F(TextForecastsTest, UnselectAllClearsEveryZoneAndTheFourZoneBoxes)
{
    // Every third row is marked selected so there is something to clear. The count is kept to show
    // that the "No" answer changes nothing.
    Zones().ExecuteUpdate("UPDATE MZones SET selected = 1 WHERE rowid % 3 = 0");
    const int selectedBefore = SelectedCount(Zones());
    ASSERT_GT(selectedBefore, 0);
    OnPage([&](ContentWizard&, WizardPage3& page) {
        // Every row's box is ticked, non-zone ones included, so the check below can show that only
        // the zone boxes are cleared.
        for (const CheckRow& row : WizardPage3::kRows)
            page.GetCheckBox(row.id)->SetValue(true);
        // No: nothing changes.
        Click(Button(page, WizardPage3::ID_UNSELECT_ZONES));
        // The confirmation carries wxNO_DEFAULT, so the unanswered box gives No here.
        EXPECT_TRUE(BoxShown("Deselect All Zones?"));
        EXPECT_EQ(Ui().boxes.back().caption, "Confirm Deselect All");
        EXPECT_TRUE(Ui().boxes.back().style & wxNO_DEFAULT);
        EXPECT_EQ(SelectedCount(Zones()), selectedBefore);
        EXPECT_TRUE(page.GetCheckBox(WizardPage3::ID_COASTAL)->GetValue());
        // Yes: every zone, and the four zone boxes only.
        AnswerBox(wxYES);
        Click(Button(page, WizardPage3::ID_UNSELECT_ZONES));
        EXPECT_EQ(SelectedCount(Zones()), 0);
        for (const CheckRow& row : WizardPage3::kRows) {
            // Exactly these four ids count as zone kinds. Every other box must stay ticked.
            const bool zoneKind = row.id == WizardPage3::ID_COASTAL || row.id == WizardPage3::ID_OFFSHORE
                                  || row.id == WizardPage3::ID_HIGHSEAS || row.id == WizardPage3::ID_METAREA;
            EXPECT_EQ(page.GetCheckBox(row.id)->GetValue(), !zoneKind) << row.label;
        }
    });
}

TEST_F(TextForecastsTest, ADatabaseFailureIsToldAndTheLoopGoesOn)
{
    ZoneMapSeen seen;
    DialogScript script;
    script.End<USZonesDialog>(3)
        .Then<WeatherZoneDialog>(ZoneMap(seen, wxID_OK, false))
        .End<USZonesDialog>(wxID_CANCEL);
    OnPage([&](ContentWizard&, WizardPage3& page) {
        // Renaming the table makes every MZones query fail while the loop runs. It is renamed back
        // inside the steps, before the fixture's later use.
        Zones().ExecuteUpdate("ALTER TABLE MZones RENAME TO MZonesGone");
        Click(Button(page, WizardPage3::ID_COASTAL_MAP));
        // The loop still reaches its last step: after the error, the map opens and the picker is
        // offered again.
        EXPECT_TRUE(WaitFor([&] { return script.Done(); }));
        Zones().ExecuteUpdate("ALTER TABLE MZonesGone RENAME TO MZones");
    });
    ASSERT_GE(Ui().boxes.size(), 1u);
    EXPECT_EQ(Ui().boxes[0].caption, "Error");
    // Answer 3 is the choice whose error names GREAT_LAKES.
    EXPECT_TRUE(Ui().boxes[0].message.Contains("GREAT_LAKES"));
    EXPECT_TRUE(seen.codes.empty()) << "a map without zones";
    // Autocommit being on means no transaction was left open by the failed read.
    EXPECT_TRUE(Zones().GetAutoCommit());
}

// The zone pickers on a marine-zones database another program holds: each
// box says what could not be read and names the database and its file; the
// database's text is in the log only, and the loop goes on.
TEST_F(TextForecastsTest, AHeldDatabaseUnderThePickersIsToldInWords)
{
    ZoneMapSeen seen;
    DialogScript script;
    script.End<USZonesDialog>(3)
        .Then<WeatherZoneDialog>(ZoneMap(seen, wxID_OK, false))
        .End<USZonesDialog>(wxID_CANCEL);
    // The log is cleared so that LogContains sees only this run.
    tw::test::ClearLog();
    OnPage([&](ContentWizard&, WizardPage3& page) {
        // FailZoneStores returns the function that lifts the failure. It is called inside the
        // steps, before the wizard is cancelled.
        const std::function<void()> undo = FailZoneStores("held", "MZones");
        Click(Button(page, WizardPage3::ID_COASTAL_MAP));
        EXPECT_TRUE(WaitFor([&] { return script.Done(); }));
        undo();
    });
    std::vector<wxString> errors;
    for (const auto& box : Ui().boxes)
        if (box.caption == "Error")
            errors.push_back(box.message);
    ASSERT_FALSE(errors.empty());
    for (const wxString& error : errors) {
        // Every error box ends with the held-database sentence and never carries SQLite's own
        // "locked" wording. That wording is expected in the log instead.
        EXPECT_TRUE(error.EndsWith(ZoneStoreFailureText("held"))) << error;
        EXPECT_FALSE(error.Contains("locked")) << error;
    }
    EXPECT_TRUE(errors[0].StartsWith("The forecast zones of GREAT_LAKES could not be read.")) << errors[0];
    EXPECT_TRUE(tw::test::LogContains("database is locked"));
    EXPECT_TRUE(seen.codes.empty()) << "a map without zones";
}

TEST_F(TextForecastsTest, AStoreThatFailsIsToldAndLeavesNoTransaction)
{
    // The trigger aborts every UPDATE on MZones with the text "refused". The map store and the
    // clear therefore fail the same way.
    Zones().ExecuteUpdate("CREATE TRIGGER refuse BEFORE UPDATE ON MZones BEGIN SELECT RAISE(ABORT, 'refused'); END");
    ZoneMapSeen seen;
    DialogScript script;
    script.Then<WeatherZoneDialog>(ZoneMap(seen, wxID_OK, true));
    OnPage([&](ContentWizard&, WizardPage3& page) {
        // Ticked by an earlier selection that was stored.
        page.GetCheckBox(WizardPage3::ID_HIGHSEAS)->SetValue(true);
        // The map toggles a zone and presses OK. The refused store shows one error, and ZoneMap
        // then presses Cancel.
        Click(Button(page, WizardPage3::ID_HIGHSEAS_MAP));
        AnswerBox(wxYES);
        Click(Button(page, WizardPage3::ID_UNSELECT_ZONES));
        EXPECT_TRUE(page.GetCheckBox(WizardPage3::ID_HIGHSEAS)->GetValue()) << "a failed clear clears no box";
    });
    int errors = 0;
    for (const auto& box : Ui().boxes)
        errors += box.caption == "Error" && box.message.Contains("refused");
    EXPECT_EQ(errors, 2);
    // Both aborted updates leave the database in autocommit, with no open transaction.
    EXPECT_TRUE(Zones().GetAutoCommit());
}

// Unselect All and a zone map's OK on a marine-zones database whose store
// runs too long, or that another program holds: one box says what could not
// be done and why, in a sentence without the database's code; nothing is
// stored and no box is ticked or cleared.
TEST_F(TextForecastsTest, AZoneStoreThatRunsLongOrIsHeldIsToldInItsOwnWords)
{
    Zones().ExecuteUpdate("UPDATE MZones SET selected = 1 WHERE rowid % 3 = 0");
    const int selectedBefore = SelectedCount(Zones());
    // Four runs: each failure kind with each action. The UI and log are reset every time, so each
    // run's boxes and log are judged alone.
    for (const std::string how : {"slow", "held"}) {
        for (const bool clear : {true, false}) {
            SCOPED_TRACE(how + (clear ? ", Unselect All" : ", zone map's OK"));
            tw::test::ResetUi();
            tw::test::ClearLog();
            std::function<void()> undo;
            ZoneMapSeen seen;
            DialogScript script;
            // The map reads its zones first; the store then fails.
            script.Then<WeatherZoneDialog>([&](WeatherZoneDialog* d) {
                // In the map case the failure is installed here, inside the step. In the clear
                // case it is installed at the Unselect All branch below, and the script is never
                // used.
                undo = FailZoneStores(how, "MZones");
                ZoneMap(seen, wxID_OK, true)(d);
            });
            OnPage([&](ContentWizard&, WizardPage3& page) {
                // The box starts as the opposite of what the action would leave: ticked for a
                // clear, unticked for a map. A failed store must leave it as set.
                page.GetCheckBox(WizardPage3::ID_HIGHSEAS)->SetValue(clear);
                if (clear) {
                    AnswerBox(wxYES);
                    undo = FailZoneStores(how, "MZones");
                    Click(Button(page, WizardPage3::ID_UNSELECT_ZONES));
                } else {
                    Click(Button(page, WizardPage3::ID_HIGHSEAS_MAP));
                    EXPECT_TRUE(script.Done());
                }
                // `undo` is empty if neither branch installed a failure, so it is called only when
                // set.
                if (undo)
                    undo();
                EXPECT_EQ(page.GetCheckBox(WizardPage3::ID_HIGHSEAS)->GetValue(), clear)
                    << "the box shows what is stored";
            });
            std::vector<wxString> errors;
            for (const auto& box : Ui().boxes)
                if (box.caption == "Error")
                    errors.push_back(box.message);
            const wxString what = clear ? "The zone selections could not be cleared." :
                                          "The zone selections could not be stored.";
            // Exactly one error box is shown: the action's sentence, a newline, then the failure
            // kind's text.
            EXPECT_EQ(errors, std::vector<wxString>{what + "\n" + ZoneStoreFailureText(how)});
            // The database's own wording differs per kind: WXSQLITE_ERROR for "slow" and "database
            // is locked" for "held". It appears only in the log.
            EXPECT_TRUE(tw::test::LogContains(how == "slow" ? "WXSQLITE_ERROR" : "database is locked"))
                << "the database's message is logged";
            // The selected count is still the one set before the loop, after both failure kinds
            // and both actions.
            EXPECT_EQ(SelectedCount(Zones()), selectedBefore) << "nothing stored";
            EXPECT_TRUE(Zones().GetAutoCommit());
        }
    }
}

// A zone map accepted with OK whose selection the store refuses ticks no box:
// the boxes show what is stored.
TEST_F(TextForecastsTest, AZoneSelectionThatIsNotStoredTicksNothing)
{
    // Every UPDATE on MZones is refused, so the map's OK cannot store its toggle.
    Zones().ExecuteUpdate("CREATE TRIGGER refuse BEFORE UPDATE ON MZones BEGIN SELECT RAISE(ABORT, 'refused'); END");
    ZoneMapSeen seen;
    DialogScript script;
    script.Then<WeatherZoneDialog>(ZoneMap(seen, wxID_OK, true));
    OnPage([&](ContentWizard&, WizardPage3& page) {
        Click(Button(page, WizardPage3::ID_HIGHSEAS_MAP));
        EXPECT_TRUE(script.Done());
        // Pending events are processed before the high seas box is read.
        tw::test::Pump(50);
        EXPECT_FALSE(page.GetCheckBox(WizardPage3::ID_HIGHSEAS)->GetValue());
    });
    int errors = 0;
    for (const auto& box : Ui().boxes)
        errors += box.caption == "Error";
    EXPECT_EQ(errors, 1);
    ASSERT_FALSE(seen.toggled.empty());
    // The row still holds the pre-flip value, because the refused store wrote nothing.
    EXPECT_EQ(Selected(Zones(), seen.toggled), seen.wasSelected ? 1 : 0) << "nothing stored";
}

// Accept Changes of a zone map, or OK of the METAREA picker, while another
// program holds MarineZones.db: the picker stays open with the user's
// clicks, one box tells why, no row and no setting changes. Accepted again
// once the database is free, it stores every click and ends; the page ticks
// the kind's box.
TEST_F(TextForecastsTest, AHeldStoreKeepsThePickerOpenWithTheClicks)
{
    // One row per picker kind. `region` is the region picker's first answer, and 0 means no picker
    // is shown. `shown` is the text expected before the held-database sentence, and it is empty
    // for the METAREA picker.
    struct Case {
        const char* name;
        int mapButton;
        int box;
        int region;    // the region picker's answer first; 0: none
        bool metArea;  // else a zone map
        const char* shown;
    };
    const wxString held = ZoneStoreFailureText("held");
    const Case cases[] = {
        {"coastal zone map", WizardPage3::ID_COASTAL_MAP, WizardPage3::ID_COASTAL, 1, false,
         "The zone selections could not be stored.\n"},
        {"offshore zone map", WizardPage3::ID_OFFSHORE_MAP, WizardPage3::ID_OFFSHORE, 5, false,
         "The zone selections could not be stored.\n"},
        {"high seas zone map", WizardPage3::ID_HIGHSEAS_MAP, WizardPage3::ID_HIGHSEAS, 0, false,
         "The zone selections could not be stored.\n"},
        {"METAREA picker", WizardPage3::ID_METAREA_MAP, WizardPage3::ID_METAREA, 0, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tw::test::ResetUi();
        // The settings file's path, read before and after the held Accept to show that nothing was
        // written.
        const wxString settings = CRegistry::UserFileName();
        std::vector<wxString> toggled;   // the zones clicked, each once
        std::vector<int> before;         // their rows before
        // True while every clicked zone's row still has the value recorded before its click.
        auto rowsAsBefore = [&] {
            for (size_t i = 0; i < toggled.size(); ++i)
                if (Selected(Zones(), toggled[i]) != before[i])
                    return false;
            return true;
        };
        // Inside the picker: two clicks, Accept on the held database, then
        // on the free one.
        auto acceptHeldThenFree = [&](wxDialog* d, int okId, const std::function<std::vector<bool>()>& shownSelections) {
            // The settings file and the shown selections are snapshotted first. The store is then
            // held while OK is pressed once, and released before the second OK.
            const std::string settingsBefore = tw::test::ReadFile(settings);
            const std::vector<bool> chosen = shownSelections();
            const std::function<void()> release = FailZoneStores("held", "MZones");
            Click(d->FindWindow(okId));
            EXPECT_TRUE(d->IsModal()) << "the picker stays open";
            EXPECT_EQ(shownSelections(), chosen) << "with what was chosen";
            // One box exactly, counted from the ResetUi at the start of this case.
            EXPECT_EQ(Ui().boxes.size(), 1u);
            release();
            // The rows are compared only after the release, so the reads themselves are not
            // blocked.
            EXPECT_TRUE(rowsAsBefore()) << "nothing stored";
            EXPECT_EQ(tw::test::ReadFile(settings), settingsBefore) << "no setting written";
            Click(d->FindWindow(okId));
            EXPECT_FALSE(d->IsModal()) << "stored, the picker ends";
        };
        DialogScript script;
        if (c.region)
            script.End<USZonesDialog>(c.region);
        if (c.metArea) {
            script.Then<MetZonesDialog>([&](MetZonesDialog* d) {
                // For each of the two METAREA ids, a point two pixels inside its label position is
                // asserted to lie in the area's shape. The area's zcode and prior state are
                // recorded before the click.
                for (int id : {1, 26}) {
                    const tw::zones::MetAreaShape* shape = tw::zones::FindMetArea(id);
                    ASSERT_NE(shape, nullptr);
                    const wxPoint at(shape->labelX + 2, shape->labelY + 2);
                    ASSERT_TRUE(shape->ContainsPixel(at.x, at.y));
                    for (const MetArea& area : d->GetAreas())
                        if (area.ID == id) {
                            toggled.push_back(area.zcode);
                            before.push_back(area.selected ? 1 : 0);
                        }
                    // A left-down event is sent straight to the image panel's handler, the way a
                    // click on that point would reach it.
                    wxMouseEvent down(wxEVT_LEFT_DOWN);
                    down.SetEventObject(d->GetImagePanel());
                    down.SetPosition(at);
                    d->GetImagePanel()->GetEventHandler()->ProcessEvent(down);
                }
                // Two entries mean both ids matched an area the dialog lists.
                ASSERT_EQ(toggled.size(), 2u);
                acceptHeldThenFree(d, ID_METZONES_OK, [d] {
                    std::vector<bool> shown;
                    for (const MetArea& area : d->GetAreas())
                        shown.push_back(area.selected);
                    return shown;
                });
            });
        } else {
            script.Then<WeatherZoneDialog>([&](WeatherZoneDialog* d) {
                WeatherZoneArray& zones = d->m_mapPanel->m_zones;
                // At least two zones are needed so that the first and the last are different zones
                // and two clicks are recorded.
                ASSERT_GE(zones.GetCount(), 2u);
                for (size_t i : {size_t(0), zones.GetCount() - 1}) {
                    toggled.push_back(zones[i].m_zcode);
                    before.push_back(zones[i].m_selected ? 1 : 0);
                    zones[i].m_selected = !zones[i].m_selected;
                    zones[i].m_changed = true;
                }
                acceptHeldThenFree(d, ID_WZ_OK, [&zones] {
                    std::vector<bool> shown;
                    for (size_t i = 0; i < zones.GetCount(); ++i)
                        shown.push_back(zones[i].m_selected);
                    return shown;
                });
            });
        }
        // After the map ends, the region picker is offered again and is cancelled to end the loop.
        if (c.region)
            script.End<USZonesDialog>(wxID_CANCEL);
        tw::test::SeenBoxes seen;
        OnPage([&](ContentWizard&, WizardPage3& page) {
            // The box is unticked first, so a tick at the end can only come from the second
            // Accept.
            page.GetCheckBox(c.box)->SetValue(false);
            Click(Button(page, c.mapButton));
            EXPECT_TRUE(WaitFor([&] { return script.Done(); }));
            tw::test::Pump(50);
            EXPECT_TRUE(page.GetCheckBox(c.box)->GetValue());
        });
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        // Over the whole run, exactly one box is seen: "Error: " followed by the case's prefix and
        // the held sentence. For the METAREA picker the prefix is empty.
        EXPECT_EQ(tw::test::SeenBoxes::Listed(seen.All()), tw::test::SeenBoxes::Listed({wxString("Error: ") + c.shown + held}));
        ASSERT_EQ(toggled.size(), 2u);
        for (size_t i = 0; i < toggled.size(); ++i)
            EXPECT_EQ(Selected(Zones(), toggled[i]), 1 - before[i]) << toggled[i] << ": stored at the second Accept";
        EXPECT_TRUE(Zones().GetAutoCommit());
    }
}
