// The wizard frame: what it reads when it is built, where a run starts,
// jumping between pages, the commit, and what Cancel gives back.
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include <wx/fileconf.h>

#include "WizardFixtures.h"
#include "core/Init.h"
#include "core/UnwritableFolder.h"
#include "support/KilledChild.h"
#include "support/SeenBoxes.h"
#include "windows/map/MapPanel.h"
#include "windows/wizard/ContentWizardLauncher.h"
#include "windows/wizard/WizardRules.h"
#include "windows/wizard/accountpage.h"
#include "windows/wizard/buoyspage.h"
#include "windows/wizard/contentpages.h"
#include "windows/wizard/homepage.h"
#include "windows/wizard/preferencespage.h"
#include "windows/wizard/textforecastspage.h"
#include "windows/wizard/gpspage.h"
#include "windows/wizard/wizardnavigator.h"

using namespace wizard_test;
using tw::test::BoxShown;
using tw::test::Ui;

namespace {

// What a database tells its hooks, in order: "U <table>" per changed row,
// "C" per commit, "R" per rollback.
class Recorder : public wxSQLite3Hook
{
public:
    bool CommitCallback() override
    {
        events.push_back("C");
        return false;
    }
    void RollbackCallback() override { events.push_back("R"); }
    void UpdateCallback(wxUpdateType, const wxString&, const wxString& table, wxLongLong) override
    {
        events.push_back("U " + std::string(table.utf8_str()));
    }
    std::vector<std::string> events;
};

// Every download preference as the settings file would hold it.
std::string AllPreferences(DLPrefs prefs)
{
    tw::test::TempHome scratch;
    prefs.WriteRegistry();
    return tw::test::ReadFile(CRegistry::UserFileName());
}

int SelectedBuoy(wxSQLite3Database& db, const wxString& station)
{
    wxSQLite3Statement q = db.PrepareStatement("SELECT selected FROM Buoys WHERE StationID = ?");
    q.Bind(1, station);
    wxSQLite3ResultSet rs = q.ExecuteQuery();
    return rs.NextRow() ? rs.GetInt(0) : -1;
}

} // namespace

// A left click with the real pointer (the X server's test extension,
// through xdotool) in the middle of a shown button.
static bool PointerClick(wxWindow* button)
{
    if (!button || !tw::test::WaitFor([&] { return button->IsShownOnScreen(); }))
        return false;
    tw::test::Pump(20);
    const wxRect area = button->GetScreenRect();
    const wxPoint at(area.x + area.width / 2, area.y + area.height / 2);
    // Away first: a move to where the pointer already is never ends.
    const std::string args = "mousemove 0 0 mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y) +
                             " click 1";
    return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()) == 0;
}

class WizardFrameTest : public WizardTest
{
};

TEST_F(WizardFrameTest, ReadsItsListsWhenBuilt)
{
    Zones().ExecuteUpdate("INSERT INTO RadarCities (City, RadarType, Latitude, Longitude) "
                          "VALUES ('Aardvark, ZZ', 'WSR', 1, 2)");
    ContentWizard* w = MakeWizard();
    EXPECT_TRUE(Ui().boxes.empty());

    EXPECT_EQ(w->m_nexradNames.size(), 57u);
    EXPECT_EQ(w->m_tdwrNames.size(), 20u);
    EXPECT_EQ(w->m_nexradPositions.GetCount(), w->m_nexradNames.size());
    EXPECT_EQ(w->m_tdwrPositions.GetCount(), w->m_tdwrNames.size());
    EXPECT_EQ(w->m_nexradNames.Index("Aardvark, ZZ"), wxNOT_FOUND) << "neither NEXRAD nor TDWR";
    EXPECT_EQ(w->m_tdwrNames.Index("Aardvark, ZZ"), wxNOT_FOUND);
    for (size_t i = 1; i < w->m_nexradNames.size(); ++i)
        EXPECT_LE(w->m_nexradNames[i - 1], w->m_nexradNames[i]) << "by city name";

    // Name and position lists stay parallel: each position is its city's row.
    for (size_t i = 0; i < w->m_nexradNames.size(); i += 7) {
        wxSQLite3Statement q = Zones().PrepareStatement("SELECT ID, Latitude, Longitude FROM RadarCities WHERE City=?");
        q.Bind(1, w->m_nexradNames[i]);
        wxSQLite3ResultSet rs = q.ExecuteQuery();
        ASSERT_TRUE(rs.NextRow());
        EXPECT_EQ(w->m_nexradPositions[i].ID, rs.GetInt(0));
        EXPECT_DOUBLE_EQ(w->m_nexradPositions[i].m_lat, rs.GetDouble(1));
        EXPECT_DOUBLE_EQ(w->m_nexradPositions[i].m_lon, rs.GetDouble(2));
    }

    const wxArrayString hosts = w->m_hostNames;
    ASSERT_EQ(hosts.size(), 4u);
    EXPECT_EQ(hosts[0], "gateway.tidewright.net");
    EXPECT_EQ(hosts[3], "localhost");
    ASSERT_EQ(w->m_ports.size(), 5u);
    EXPECT_EQ(w->m_ports[0], "443");
    EXPECT_EQ(w->m_ports[4], "5057");
    ASSERT_EQ(w->m_connectionTypes.size(), 3u);
    EXPECT_EQ(w->m_connectionTypes[1], "Dezavuviv Odirir");
    EXPECT_EQ(w->m_connectionDescriptions[2],
              "Connection for Westinghouse/Mitsubishi/G2 and 'Push-To-Talk' users.");

    EXPECT_EQ(w->GetTitle(), "TALVO Tidewright Content Wizard");
    EXPECT_EQ(w->GetId(), ID_CONTENTWIZARD);
    EXPECT_TRUE(w->GetBitmapResource("res/WizardPage-LeftCol.png").IsOk());
    EXPECT_FALSE(w->GetBitmapResource("res/wiz_Buoy.png").IsOk());
    EXPECT_TRUE(w->GetIconResource("Icons/rivol.ico").IsOk());
    EXPECT_FALSE(w->GetIconResource("Icons/other.ico").IsOk());

    // The chain: each page's neighbours, no page before the welcome page and
    // none after the account page.
    for (int place = 0; place < tw::wizard::kChainLength; ++place) {
        wxWizardPageSimple* page = w->GetChainPage(place);
        ASSERT_NE(page, nullptr) << place;
        EXPECT_EQ(page->GetPrev(), place > 0 ? w->GetChainPage(place - 1) : nullptr);
        EXPECT_EQ(page->GetNext(), place < 11 ? w->GetChainPage(place + 1) : nullptr);
        if (place > 0) {
            EXPECT_EQ(w->GetPage(tw::wizard::PageNumberAtPlace(place)), page);
        }
    }
}

TEST_F(WizardFrameTest, UnreadableTablesAreToldOnceAndTheWizardStillWorks)
{
    Zones().ExecuteUpdate("DROP TABLE RadarCities");
    Zones().ExecuteUpdate("DROP TABLE Buoys");
    ContentWizard* w = MakeWizard();

    ASSERT_EQ(Ui().boxes.size(), 1u);
    EXPECT_EQ(Ui().boxes[0].caption, "Error");
    EXPECT_TRUE(Ui().boxes[0].message.Contains("Radar cities"));
    EXPECT_TRUE(Ui().boxes[0].message.Contains("Buoys"));
    EXPECT_TRUE(w->m_nexradNames.empty());
    EXPECT_TRUE(w->m_tdwrPositions.IsEmpty());
    EXPECT_EQ(w->m_buoysPage->GetMapPanel()->m_buoys.GetCount(), 0u);
    EXPECT_TRUE(Zones().GetAutoCommit());

    // Every page can be shown and the run finished.
    app.dlPrefs.Satellite_City = 3;
    const bool finished = RunWizard(*w, 1, [&] {
        for (int i = 0; i < 11; ++i)
            Next(*w);
    });
    EXPECT_TRUE(finished);
    EXPECT_EQ(app.dlPrefs.Satellite_City, 3) << "no city list: the stored city stays";
}

// Gateway lists that cannot be read from the catalogue (none open, or
// another program holding it) leave the lists empty and are told in the
// wizard's one box of what could not be read; the query errors, with the
// database's text, are in the log only.
TEST_F(WizardFrameTest, HostAndPortFailuresAreLoggedAndLeaveEmptyLists)
{
    struct Case {
        const char* name;
        std::function<std::function<void()>()> fail;   // returns the undo
        const char* told;
    };
    const Case cases[] = {
        {"the catalogue held by another program",
         [this] {
             auto holder = std::make_shared<wxSQLite3Database>();
             holder->Open(dir / "zir.db");
             holder->ExecuteUpdate("BEGIN EXCLUSIVE");
             return [holder] {
                 holder->ExecuteUpdate("ROLLBACK");
                 holder->Close();
             };
         },
         "Gateways and ports: The product database (zir.db) is in use by another program"},
        // Last: the catalogue stays closed.
        {"no catalogue open",
         [this] {
             app.productDb.reset();
             return [] {};
         },
         "Gateways and ports: catalogue database not open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tw::test::ResetUi();
        tw::test::ClearLog();
        ContentWizard* w = nullptr;
        {
            tw::test::SeenBoxes seen;
            const std::function<void()> undo = c.fail();
            w = MakeWizard();
            undo();
            EXPECT_TRUE(tw::test::RunLoopUntilIdle());
            const std::vector<wxString> boxes = seen.All();
            ASSERT_EQ(boxes.size(), 1u) << tw::test::SeenBoxes::Listed(boxes);
            EXPECT_TRUE(boxes[0].StartsWith("Error: Part of the content wizard's data could not be read:"))
                << boxes[0];
            EXPECT_TRUE(boxes[0].Contains(c.told)) << boxes[0];
            EXPECT_FALSE(boxes[0].Contains("SQL '")) << boxes[0];
        }
        EXPECT_TRUE(w->m_hostNames.empty());
        EXPECT_TRUE(w->m_ports.empty());
        EXPECT_TRUE(tw::test::LogContains("SQL 'hosts' query error '"));
        EXPECT_TRUE(tw::test::LogContains("SQL 'ports' query error '"));
        EXPECT_EQ(w->m_nexradNames.size(), 57u);
    }
}

TEST_F(WizardFrameTest, RunFromPageStartsWhereItsNumberSays)
{
    struct Case {
        int page;
        int place;   // of the first page shown
    } cases[] = {
        {1, 1}, {12, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 9}, {9, 10}, {10, 8}, {11, 11},
        {13, 0}, {-1, 0},
    };
    ContentWizard* w = MakeWizard();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        wxWizardPage* shown = nullptr;
        EXPECT_FALSE(RunWizard(*w, c.page, [&] {
            shown = w->GetCurrentPage();
            Cancel(*w);
        }));
        EXPECT_EQ(shown, w->GetChainPage(c.place));
    }

    DialogScript script;
    EXPECT_FALSE(w->RunFromPage(0));
    EXPECT_TRUE(script.Shown().empty()) << "page 0 shows nothing";
}

TEST_F(WizardFrameTest, GoToPageReadsThePageBackAndMovesOnlyToAnotherPage)
{
    ContentWizard* w = MakeWizard();
    WizardPage2* charts = w->m_chartsPage;
    RunWizard(*w, 2, [&] {
        auto* wind = dynamic_cast<wxCheckBox*>(charts->FindWindow(10173));
        wind->SetValue(true);

        // 0: nothing read back.
        EXPECT_FALSE(w->GoToPage(0));
        EXPECT_FALSE(charts->m_values[2]);

        // The page shown now: read back, no page change, no leaving copy.
        EXPECT_FALSE(w->GoToPage(2));
        EXPECT_TRUE(charts->m_values[2]);
        EXPECT_FALSE(app.dlPrefs.WxChart_Wind);
        EXPECT_EQ(w->GetCurrentPage(), charts);

        // A number of no page: read back, no change.
        wind->SetValue(false);
        EXPECT_FALSE(w->GoToPage(99));
        EXPECT_FALSE(charts->m_values[2]);
        wind->SetValue(true);

        // Another page: read back, left (leaving copy), shown.
        EXPECT_TRUE(w->GoToPage(10));
        EXPECT_EQ(w->GetCurrentPage(), w->m_preferencesPage);
        EXPECT_TRUE(app.dlPrefs.WxChart_Wind);

        EXPECT_TRUE(w->GoToPage(12));
        EXPECT_EQ(w->GetCurrentPage(), w->m_gribPage);
        EXPECT_FALSE(w->GoToPage(12)) << "12 is the GRIB page, shown already";
        EXPECT_FALSE(w->GoToPage(1));
        Cancel(*w);
    });
}

// The marine-zones database held by another program while the wizard is
// made: the one box names the database and its file for each part that
// could not be read; the database's text is in the log only.
TEST_F(WizardFrameTest, AHeldMarineZonesDatabaseIsToldInWordsWhenTheWizardIsMade)
{
    const std::function<void()> undo = FailZoneStores("held", "MZones");
    tw::test::ClearLog();
    ContentWizard* w = MakeWizard();
    undo();
    ASSERT_EQ(Ui().boxes.size(), 1u);
    EXPECT_EQ(Ui().boxes[0].caption, "Error");
    const wxString held = ZoneStoreFailureText("held");
    EXPECT_EQ(Ui().boxes[0].message, "Part of the content wizard's data could not be read:\nRadar cities: " + held +
                                         "\nBuoys: " + held);
    EXPECT_TRUE(tw::test::LogContains("Radar cities: "));
    EXPECT_TRUE(tw::test::LogContains("database is locked"));
    EXPECT_EQ(w->m_buoysPage->GetMapPanel()->m_buoys.GetCount(), 0u);
}

TEST_F(WizardFrameTest, FinishOnTheLastPageCommitsOnce)
{
    ContentWizard* w = MakeWizard();
    Recorder hook;
    BuoyArray& buoys = w->m_buoysPage->GetMapPanel()->m_buoys;
    ASSERT_GT(buoys.GetCount(), 2u);
    const wxString station = buoys[1].m_stationID;
    const int before = SelectedBuoy(Zones(), station);
    buoys[1].m_selected = !buoys[1].m_selected;
    buoys[1].m_changed = true;
    Zones().SetCommitHook(&hook);
    Zones().SetUpdateHook(&hook);

    const bool finished = RunWizard(*w, 11, [&] {
        EXPECT_EQ(WizardButton(*w, wxID_FORWARD)->GetLabel(), "&Finish");
        w->m_accountPage->m_userName->ChangeValue("skipper");
        Next(*w);
    });
    Zones().SetCommitHook(nullptr);
    Zones().SetUpdateHook(nullptr);

    EXPECT_TRUE(finished);
    EXPECT_TRUE(w->HasCommitted());
    EXPECT_EQ(hook.events, (std::vector<std::string>{"U Buoys", "C"})) << "one update, one transaction, once";
    EXPECT_EQ(SelectedBuoy(Zones(), station), 1 - before);
    EXPECT_EQ(SettingText("Gateway/username"), "skipper");
    EXPECT_TRUE(HasSetting("WizPrefs/GRIB_Wind_Continent,"));
}

TEST_F(WizardFrameTest, EachPagesFinishCommitsWithoutTheLaterPages)
{
    for (int page = 1; page <= 11; ++page) {
        SCOPED_TRACE(page);
        tw::test::TempHome fresh;
        app.dlPrefs = DLPrefs();
        ContentWizard* w = MakeWizard();
        // Answers waiting on a later page were loaded and are committed as loaded.
        app.dlPrefs.GPS_BaudIdx = 2;
        const bool finished = RunWizard(*w, page, [&] {
            ContentWizardPage* p = w->GetPage(page);
            EXPECT_EQ(w->GetCurrentPage(), p);
            Click(p->GetFinishButton());
        });
        EXPECT_TRUE(finished);
        EXPECT_TRUE(w->HasCommitted());
        EXPECT_TRUE(HasSetting("GRIB/Wind"));
        if (page == 9)
            EXPECT_EQ(app.dlPrefs.GPS_BaudIdx, 0) << "the GPS page copies what it loaded";
        else
            EXPECT_EQ(SettingText("GPS/BaudIdx"), "2");
    }
}

TEST_F(WizardFrameTest, CancelGivesBackEveryPreferenceAndWritesNothing)
{
    app.dlPrefs.SetDefaults();
    app.dlPrefs.HomeLocation_CityIdx = 3;
    const DLPrefs before = app.dlPrefs;
    ContentWizard* w = MakeWizard();

    const bool finished = RunWizard(*w, 1, [&] {
        // Change something on every page, leaving each by Next.
        for (int i = 0; i < 11; ++i) {
            wxWindow* page = w->GetCurrentPage();
            for (wxWindow* child : page->GetChildren()) {
                if (auto* box = dynamic_cast<wxCheckBox*>(child))
                    if (box->IsEnabled())
                        box->SetValue(!box->GetValue());
            }
            if (page == w->m_homePage) {
                Pick(w->m_homePage->GetRadio(WizardPage8::ID_SOURCE_MANUAL));
                w->m_homePage->GetContentBoxText()->ChangeValue("44");
            }
            if (page == w->m_accountPage)
                break;
            Next(*w);
        }
        EXPECT_NE(AllPreferences(app.dlPrefs), AllPreferences(before)) << "the pages did copy";
        // A GPS fix while the wizard runs belongs to the reader.
        app.dlPrefs.HomeLocation_GPSLat = 12.5;
        app.dlPrefs.HomeLocation_GPSLon = -8.25;
        Cancel(*w);
    });

    EXPECT_FALSE(finished);
    EXPECT_FALSE(w->HasCommitted());
    EXPECT_FALSE(wxFileExists(CRegistry::UserFileName())) << "nothing written";
    EXPECT_DOUBLE_EQ(app.dlPrefs.HomeLocation_GPSLat, 12.5);
    EXPECT_DOUBLE_EQ(app.dlPrefs.HomeLocation_GPSLon, -8.25);
    DLPrefs expected = before;
    expected.HomeLocation_GPSLat = 12.5;
    expected.HomeLocation_GPSLon = -8.25;
    EXPECT_EQ(AllPreferences(app.dlPrefs), AllPreferences(expected));
}

TEST_F(WizardFrameTest, CommitWritesPreferencesAccountAndHome)
{
    app.dlPrefs.HomeLocation_Source = 2;
    app.dlPrefs.HomeLocation_ManualLat = -33.5;
    app.dlPrefs.HomeLocation_ManualLon = 151.25;
    app.dlPrefs.HomeLocation_ContentBox = 25;
    app.dlPrefs.GRIB_Swell = true;
    ContentWizard* w = MakeWizard();
    w->m_registry.m_gatewayPort = 8080;
    w->m_registry.m_dunInfo.connection = "MSAT Dialer";
    wxWizardEvent event;
    w->OnContentwizardFinished(event);

    EXPECT_EQ(SettingText("GRIB/Swell"), "1");
    EXPECT_EQ(SettingText("Gateway/port"), "8080");
    EXPECT_EQ(SettingText("Connection/connection"), "MSAT Dialer");
    EXPECT_DOUBLE_EQ(app.homePosition.lat, -33.5);
    EXPECT_DOUBLE_EQ(app.homePosition.lon, 151.25);
    EXPECT_EQ(app.homePosition.width, 25);
}

TEST_F(WizardFrameTest, CommitBringsGpsPollingInLineWithTheHomeSource)
{
    ContentWizard* w = MakeWizard();
    wxWizardEvent event;
    struct Case {
        int source;
        bool pollingBefore;
        bool pollingAfter;
    } cases[] = {{0, false, true}, {1, true, false}, {2, false, false}, {0, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        app.gpsQuery.StopQuery();
        if (c.pollingBefore) {
            app.dlPrefs.HomeLocation_Source = 0;
            app.dlPrefs.GPS_SourceIdx = 1;   // a positional packet: no serial port is opened
            ASSERT_TRUE(app.gpsQuery.StartQuery(false));
        }
        ASSERT_EQ(app.gpsQuery.IsPolling(), c.pollingBefore);
        app.dlPrefs.HomeLocation_Source = c.source;
        app.dlPrefs.GPS_SourceIdx = 1;
        w->OnContentwizardFinished(event);
        EXPECT_EQ(app.gpsQuery.IsPolling(), c.pollingAfter);
    }
    app.gpsQuery.StopQuery();
}

TEST_F(WizardFrameTest, BuoysAreStoredOnlyWhenChangedAndAFailureRollsBack)
{
    ContentWizard* w = MakeWizard();
    BuoyArray& buoys = w->m_buoysPage->GetMapPanel()->m_buoys;
    Recorder hook;
    Zones().SetCommitHook(&hook);
    Zones().SetUpdateHook(&hook);
    wxWizardEvent event;

    // Nothing toggled: no statement at all.
    w->OnContentwizardFinished(event);
    EXPECT_TRUE(hook.events.empty());

    // Toggled twice: back to its value, still written; with its station id
    // holding an apostrophe, bound and not spliced.
    Zones().ExecuteUpdate("UPDATE Buoys SET StationID = 'O''Neil' WHERE rowid = 3");
    hook.events.clear();
    buoys[2].m_stationID = "O'Neil";
    buoys[2].m_changed = true;
    buoys[5].m_changed = true;
    w->OnContentwizardFinished(event);
    EXPECT_EQ(hook.events, (std::vector<std::string>{"U Buoys", "U Buoys", "C"}));
    EXPECT_EQ(SelectedBuoy(Zones(), "O'Neil"), buoys[2].m_selected ? 1 : 0);

    // A failing statement: told once, nothing stored, no transaction left open.
    Zones().SetCommitHook(nullptr);
    Zones().SetUpdateHook(nullptr);
    Zones().ExecuteUpdate("CREATE TRIGGER refuse BEFORE UPDATE ON Buoys WHEN NEW.StationID = 'O''Neil' "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    buoys[1].m_selected = !buoys[1].m_selected;
    buoys[1].m_changed = true;
    const int before = SelectedBuoy(Zones(), buoys[1].m_stationID);
    w->OnContentwizardFinished(event);
    ASSERT_EQ(Ui().boxes.size(), 1u);
    EXPECT_EQ(Ui().boxes[0].caption, "Error");
    EXPECT_TRUE(Ui().boxes[0].message.Contains("refused"));
    EXPECT_TRUE(Zones().GetAutoCommit()) << "no BEGIN left open";
    EXPECT_EQ(SelectedBuoy(Zones(), buoys[1].m_stationID), before) << "rolled back";
}

// The buoys stored at Finish on a marine-zones database whose store runs
// too long, or that another program holds: one box with the sentence alone
// (no code of the database's), nothing stored, no transaction left open.
TEST_F(WizardFrameTest, ABuoyStoreThatRunsLongOrIsHeldIsToldInItsOwnWords)
{
    ContentWizard* w = MakeWizard();
    BuoyArray& buoys = w->m_buoysPage->GetMapPanel()->m_buoys;
    ASSERT_GT(buoys.GetCount(), 1u);
    wxWizardEvent event;
    for (const std::string how : {"slow", "held"}) {
        SCOPED_TRACE(how);
        const int before = SelectedBuoy(Zones(), buoys[1].m_stationID);
        buoys[1].m_selected = before == 0;
        buoys[1].m_changed = true;
        tw::test::ResetUi();
        tw::test::ClearLog();
        const std::function<void()> undo = FailZoneStores(how, "Buoys");
        w->OnContentwizardFinished(event);
        undo();
        ASSERT_EQ(Ui().boxes.size(), 1u);
        EXPECT_EQ(Ui().boxes[0].caption, "Error");
        EXPECT_EQ(Ui().boxes[0].message,
                  "The buoy selections could not be stored, and nothing else was saved: " + ZoneStoreFailureText(how));
        EXPECT_TRUE(tw::test::LogContains(how == "slow" ? "WXSQLITE_ERROR" : "database is locked"))
            << "the database's message is logged";
        EXPECT_TRUE(Zones().GetAutoCommit()) << "no BEGIN left open";
        EXPECT_EQ(SelectedBuoy(Zones(), buoys[1].m_stationID), before) << "nothing stored";
    }
}

// Finish, by a page's own button or by the wizard's on the last page, while
// another program holds MarineZones.db and a buoy was clicked: the wizard
// stays open on its page with the buoy still chosen, one box tells why and
// that nothing else was saved, and no buoy row, setting or home position
// changes. Finish again once the database is free stores the buoy, writes
// the settings and ends the wizard.
TEST_F(WizardFrameTest, FinishOnAHeldMarineZonesDatabaseKeepsTheWizardOpenAndSavesNothing)
{
    const struct {
        const char* name;
        int page;
        bool wizardsFinish;   // else the page's Finish button
    } cases[] = {
        {"the buoys page's Finish", 5, false},
        {"the wizard's Finish on the last page", 11, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tw::test::TempHome fresh;
        tw::test::ResetUi();
        app.dlPrefs = DLPrefs();
        app.dlPrefs.GRIB_Swell = true;   // answers of pages before this one
        app.dlPrefs.HomeLocation_Source = 2;
        app.dlPrefs.HomeLocation_ManualLat = -33.5;
        app.dlPrefs.HomeLocation_ManualLon = 151.25;
        app.homePosition = HomePosition();
        ContentWizard* w = MakeWizard();
        BuoyArray& buoys = w->m_buoysPage->GetMapPanel()->m_buoys;
        ASSERT_GT(buoys.GetCount(), 2u);
        const wxString station = buoys[1].m_stationID;
        const int before = SelectedBuoy(Zones(), station);
        buoys[1].m_selected = before == 0;
        buoys[1].m_changed = true;
        tw::test::SeenBoxes seen;
        const bool finished = RunWizard(*w, c.page, [&] {
            ContentWizardPage* page = w->GetPage(c.page);
            ASSERT_EQ(w->GetCurrentPage(), page);
            if (c.page == 11)
                w->m_accountPage->m_userName->ChangeValue("skipper");
            auto finish = [&] {
                if (c.wizardsFinish)
                    Next(*w);
                else
                    Click(page->GetFinishButton());
            };
            const std::function<void()> release = FailZoneStores("held", "Buoys");
            finish();
            EXPECT_TRUE(w->IsModal()) << "the wizard stays open";
            EXPECT_EQ(w->GetCurrentPage(), page) << "on its page";
            EXPECT_FALSE(w->HasCommitted());
            EXPECT_EQ(buoys[1].m_selected, before == 0) << "with the buoy still chosen";
            EXPECT_TRUE(buoys[1].m_changed);
            EXPECT_FALSE(wxFileExists(CRegistry::UserFileName())) << "no setting written";
            EXPECT_NE(app.homePosition.lat, -33.5) << "the home position as it was";
            EXPECT_EQ(Ui().boxes.size(), 1u);
            release();
            EXPECT_EQ(SelectedBuoy(Zones(), station), before) << "no buoy stored";
            finish();
        });
        EXPECT_TRUE(finished);
        EXPECT_TRUE(w->HasCommitted());
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        EXPECT_EQ(tw::test::SeenBoxes::Listed(seen.All()),
                  tw::test::SeenBoxes::Listed({"Error: The buoy selections could not be stored, and nothing else "
                                               "was saved: " + ZoneStoreFailureText("held")}));
        EXPECT_EQ(SelectedBuoy(Zones(), station), 1 - before) << "stored at the second Finish";
        EXPECT_EQ(SettingText("GRIB/Swell"), "1");
        EXPECT_DOUBLE_EQ(app.homePosition.lat, -33.5);
        if (c.page == 11) {
            EXPECT_EQ(SettingText("Gateway/username"), "skipper");
        }
    }
}

// Finish, by a page's own button or by the wizard's on the last page, with
// a buoy clicked and the settings file on a read-only or full file system:
// nothing is stored, neither the buoy nor any setting (the file byte for
// byte as it was); the wizard stays open on its page with the buoy still
// chosen, and one box says the change was not kept and why. Finish again
// once the file can be written stores both and ends the wizard.
TEST_F(WizardFrameTest, FinishWithTheSettingsFileUnwritableKeepsTheWizardOpenAndStoresNothing)
{
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xdotool is not installed";
    }
    const struct {
        tw::test::UnwritableFolder::Kind kind;
        const char* reason;
        int page;
        bool wizardsFinish;   // else the page's Finish button
    } cases[] = {
        // Read-only first: without root only that one can be made.
        {tw::test::UnwritableFolder::ReadOnly, "the file or its folder cannot be written", 5, false},
        {tw::test::UnwritableFolder::Full, "the disk is full", 11, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        tw::test::TempHome fresh;
        tw::test::ResetUi();
        tw::test::ClearLog();
        app.dlPrefs = DLPrefs();
        app.dlPrefs.GRIB_Swell = true;   // an answer of a page before
        const wxString file = CRegistry::UserFileName();
        ContentWizard* w = MakeWizard();
        BuoyArray& buoys = w->m_buoysPage->GetMapPanel()->m_buoys;
        ASSERT_GT(buoys.GetCount(), 2u);
        const wxString station = buoys[1].m_stationID;
        const int before = SelectedBuoy(Zones(), station);
        buoys[1].m_selected = before == 0;
        buoys[1].m_changed = true;
        std::string settingsBefore;
        auto unwritable = std::make_unique<tw::test::UnwritableFolder>(fresh.ConfigHome(), c.kind, [&] {
            CUserConfig settings;
            settings.WriteText("GRIB/Swell", "0");
            settings.Flush();
            settingsBefore = tw::test::ReadFile(file);
        });
        if (!unwritable->Ready()) {
            GTEST_SKIP() << unwritable->Reason();
        }
        tw::test::SeenBoxes seen;
        const bool finished = RunWizard(*w, c.page, [&] {
            ContentWizardPage* page = w->GetPage(c.page);
            ASSERT_EQ(w->GetCurrentPage(), page);
            // Pressed with the real pointer, as a user does.
            auto finish = [&] {
                wxWindow* button = c.wizardsFinish ? WizardButton(*w, wxID_FORWARD) : page->GetFinishButton();
                ASSERT_TRUE(PointerClick(button));
            };
            finish();
            ASSERT_TRUE(tw::test::WaitFor([&] { return !Ui().boxes.empty(); }));
            EXPECT_TRUE(tw::test::RunLoopUntilIdle());
            EXPECT_TRUE(w->IsModal()) << "the wizard stays open";
            EXPECT_EQ(w->GetCurrentPage(), page) << "on its page";
            EXPECT_FALSE(w->HasCommitted());
            EXPECT_EQ(buoys[1].m_selected, before == 0) << "with the buoy still chosen";
            EXPECT_EQ(SelectedBuoy(Zones(), station), before) << "no buoy stored";
            EXPECT_EQ(tw::test::ReadFile(file), settingsBefore) << "no setting written";
            EXPECT_FALSE(wxFileExists(file + ".new"));
            EXPECT_TRUE(Zones().GetAutoCommit());
            ASSERT_EQ(Ui().boxes.size(), 1u);
            EXPECT_EQ(Ui().boxes[0].caption, "Error");
            EXPECT_TRUE(Ui().boxes[0].message.StartsWith("The settings could not be saved to " + file + ": " +
                                                         c.reason + ". The change was not kept"))
                << Ui().boxes[0].message;
            unwritable.reset();
            finish();
        });
        EXPECT_TRUE(finished);
        EXPECT_TRUE(w->HasCommitted());
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        EXPECT_EQ(seen.All().size(), 1u) << tw::test::SeenBoxes::Listed(seen.All());
        EXPECT_EQ(SelectedBuoy(Zones(), station), 1 - before) << "stored at the second Finish";
        EXPECT_EQ(SettingText("GRIB/Swell"), "1");
    }
}

// The wizard's commit killed (SIGKILL) at each step of its store, in a
// child of the running program: after the start's completion step the buoy
// and the answers are stored together or neither is.
TEST_F(WizardFrameTest, CommitKilledAtAnyStepIsWholeOrNoneAtTheNextStart)
{
    const struct {
        const char* step;
        bool whole;
    } cases[] = {
        {"written beside", false},
        {"database changed", false},
        {"database committed", true},
        {"put in place", true},
    };
    // The start looks for the database where the program keeps it: there
    // it is this test's copy, which the program has open.
    const wxString installed = CInit::GetMarineZonesDBPath();
    wxRemoveFile(installed);
    ASSERT_EQ(symlink((dir / "MarineZones.db").fn_str(), installed.fn_str()), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        wxRemoveFile(CRegistry::UserFileName());
        app.dlPrefs = DLPrefs();
        {
            CUserConfig settings;
            settings.WriteText("GRIB/Swell", "0");
            settings.WriteText("General/DefaultView", "Batch");
        }
        app.dlPrefs.GRIB_Swell = true;   // the answer given
        ContentWizard* w = MakeWizard();
        BuoyArray& buoys = w->m_buoysPage->GetMapPanel()->m_buoys;
        ASSERT_GT(buoys.GetCount(), 2u);
        const wxString station = buoys[1].m_stationID;
        const int before = SelectedBuoy(Zones(), station);
        buoys[1].m_selected = before == 0;
        buoys[1].m_changed = true;
        ASSERT_TRUE(tw::test::KilledAtSettingsChangeStep(c.step, [w] { w->Commit(); }));

        CInit::CompleteSettingsChange();
        EXPECT_EQ(SettingText("GRIB/Swell"), c.whole ? "1" : "0");
        EXPECT_EQ(SettingText("General/DefaultView"), "Batch") << "other settings kept";
        EXPECT_EQ(SelectedBuoy(Zones(), station), c.whole ? 1 - before : before);
        EXPECT_FALSE(wxFileExists(CRegistry::UserFileName() + ".new"));
        // The row as it was for the next case.
        wxSQLite3Statement back = Zones().PrepareStatement("UPDATE Buoys SET selected=? WHERE StationID=?");
        back.Bind(1, before);
        back.Bind(2, station);
        back.ExecuteUpdate();
    }
}

TEST_F(WizardFrameTest, HelpOpensTheUserGuide)
{
    ContentWizard* w = MakeWizard();
    RunWizard(*w, 4, [&] {
        Click(WizardButton(*w, wxID_HELP));
        Cancel(*w);
    });
    EXPECT_TRUE(BoxShown("user guide")) << "no guide installed under test";
}

TEST_F(WizardFrameTest, TheWindowsRunTheRealWizardThroughTheLauncher)
{
    struct Case {
        int page;
        int place;
        bool finish;
    } cases[] = {{0, 0, false}, {4, 4, true}, {10, 8, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        wxWizardPage* shown = nullptr;
        DialogScript script;
        script.Then<ContentWizard>([&](ContentWizard* w) {
            shown = w->GetCurrentPage();
            EXPECT_EQ(w->GetId(), ID_CONTENTWIZARD);
            if (c.finish)
                Click(static_cast<ContentWizardPage*>(shown)->GetFinishButton());
            else
                Cancel(*w);
        });
        EXPECT_EQ(tw::RunContentWizard(nullptr, c.page), c.finish);
        EXPECT_TRUE(script.Done());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->GetClassInfo()->GetClassName(),
                  wxString(c.place == 0 ? "WizardPage" : c.place == 4 ? "WizardPage4" : "WizardPage0"));
        tw::test::Pump(20);
    }
}

// The wizard's Finish with the settings file on a full or read-only file
// system: its write (preferences, account, home) is told in one box naming
// the file and the reason, the system's words in the log only, the file
// keeps what it held and the wizard stays open. The close that follows,
// whose own write fails the same way, tells nothing more; a close with
// nothing told before tells it once.
TEST_F(WizardFrameTest, FinishAndTheCloseTellASettingsFileThatCannotBeWrittenOnce)
{
    const struct {
        tw::test::UnwritableFolder::Kind kind;
        const char* reason;
        bool finish;   // else only the close
    } cases[] = {
        // Read-only first: without root only that one can be made.
        {tw::test::UnwritableFolder::ReadOnly, "the file or its folder cannot be written", true},
        {tw::test::UnwritableFolder::Full, "the disk is full", true},
        {tw::test::UnwritableFolder::Full, "the disk is full", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.reason) + (c.finish ? ", Finish and close" : ", close"));
        tw::test::TempHome fresh;
        tw::test::UnwritableFolder unwritable(fresh.ConfigHome(), c.kind, [&] { app.dlPrefs.WriteRegistry(); });
        if (!unwritable.Ready())
            GTEST_SKIP() << unwritable.Reason();
        const wxString file = CRegistry::UserFileName();
        const std::string before = tw::test::ReadFile(file);
        tw::test::ResetUi();
        tw::test::ClearLog();
        tw::test::SeenBoxes seen;
        if (c.finish) {
            // Nothing could be kept: the wizard stays open with the answers
            // as given, and the user cancels it.
            DialogScript script;
            script.Then<ContentWizard>([&](ContentWizard* w) {
                Click(static_cast<ContentWizardPage*>(w->GetCurrentPage())->GetFinishButton());
                EXPECT_TRUE(w->IsModal());
                EXPECT_FALSE(w->HasCommitted());
                Cancel(*w);
            });
            EXPECT_FALSE(tw::RunContentWizard(nullptr, 4));
            EXPECT_TRUE(script.Done());
            EXPECT_TRUE(tw::test::RunLoopUntilIdle());
            EXPECT_EQ(seen.All().size(), 1u) << tw::test::SeenBoxes::Listed(seen.All());
        }
        app.Shutdown();
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        ASSERT_EQ(seen.All().size(), 1u) << tw::test::SeenBoxes::Listed(seen.All());
        ASSERT_EQ(Ui().boxes.size(), 1u);
        const wxString box = Ui().boxes[0].message;
        EXPECT_EQ(Ui().boxes[0].caption, "Error");
        EXPECT_TRUE(box.StartsWith("The settings could not be saved to " + file + ": " + c.reason + ".")) << box;
        for (const char* technical : {"error", "can't", "configuration file"})
            EXPECT_FALSE(box.Contains(technical)) << box;
        int logged = 0;
        for (const tw::test::LogEntry& entry : tw::test::CapturedLog())
            logged += entry.text.StartsWith("Could not write the settings file " + file + ": ");
        EXPECT_EQ(logged, c.finish ? 2 : 1) << "the wizard's one write, then the close";
        EXPECT_EQ(tw::test::ReadFile(file), before);
        // The close closed the databases: open them again for the next case.
        app.marineZonesDb.reset(OpenCopy("MarineZones.db"));
        app.userDb.reset(OpenCopy("zir_user.db"));
        app.productDb.reset(OpenCopy("zir.db", WXSQLITE_OPEN_READONLY));
    }
}
