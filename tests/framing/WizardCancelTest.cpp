// The content wizard under a real window manager, driven as a user drives it
// (pointer and keys through the X server's test extension): a run ended with
// Cancel, Escape or Back-then-Cancel stores nothing, whatever page-strip
// buttons were clicked on the way; Finish (a page's Finish button, or Next
// on the last page) stores everything, once.
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/wxsqlite3.h>

#include "app/tidewrightapp.h"
#include "core/DownloadPreferences.h"
#include "core/Registry.h"
#include "platform/Launcher.h"
#include "support/DesktopFrame.h"
#include "support/SeenBoxes.h"
#include "support/TestSupport.h"
#include "windows/common/PictureButton.h"
#include "windows/map/MapPanel.h"
#include "windows/wizard/accountpage.h"
#include "windows/wizard/buoyspage.h"
#include "windows/wizard/contentpages.h"
#include "windows/wizard/contentwizard.h"
#include "windows/wizard/gpspage.h"
#include "windows/wizard/homepage.h"
#include "windows/wizard/wizardnavigator.h"
#include "windows/wizard/wizardpagebase.h"

namespace {

using tw::test::Pump;
using tw::test::Ui;
using tw::test::WaitFor;

wxString Resource(const wxString& name)
{
    return tw::test::ResourcesDir() + "/" + name;
}

// What MarineZones.db tells its hooks: "U <table>" per changed row, "C" per
// commit, "R" per rollback.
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

void OnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    ADD_FAILURE() << "toolkit assertion " << cond.utf8_str() << " (" << msg.utf8_str() << ") in "
                  << func.utf8_str() << " at " << file.utf8_str() << ":" << line;
}

// The lines of `after` that `before` does not have, and the other way round.
std::string ChangedLines(const std::string& before, const std::string& after)
{
    const wxArrayString a = wxSplit(wxString::FromUTF8(before), '\n', 0);
    const wxArrayString b = wxSplit(wxString::FromUTF8(after), '\n', 0);
    std::string changed;
    for (const wxString& line : a)
        if (b.Index(line) == wxNOT_FOUND)
            changed += "-" + line.utf8_string() + " ";
    for (const wxString& line : b)
        if (a.Index(line) == wxNOT_FOUND)
            changed += "+" + line.utf8_string() + " ";
    return changed;
}

// The account name, the GRIB wind answer and the buoy the user changes.
const char kStoredName[] = "mariner";
const char kTypedName[] = "skipper";

class WizardCancelTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        REQUIRE_WINDOW_MANAGER();
        if (tw::FindExecutable("xdotool").empty())
            GTEST_SKIP() << "xdotool is not installed";
        wxSetAssertHandler(OnAssert);
        if (!app.worldMapBitmap.IsOk())
            app.worldMapBitmap.LoadFile(Resource("res/WorldmapTiff.PNG"), wxBITMAP_TYPE_PNG);
        if (!app.worldMapAntiBitmap.IsOk())
            app.worldMapAntiBitmap.LoadFile(Resource("res/WorldmapTiffAnti.PNG"), wxBITMAP_TYPE_PNG);
        for (const char* name : {"MarineZones.db", "zir_user.db", "zir.db"})
            ASSERT_TRUE(wxCopyFile(Resource(name), dir / name)) << name;
        app.marineZonesDb.reset(Open("MarineZones.db", WXSQLITE_OPEN_READWRITE));
        app.userDb.reset(Open("zir_user.db", WXSQLITE_OPEN_READWRITE));
        app.productDb.reset(Open("zir.db", WXSQLITE_OPEN_READONLY));
        app.homePosition = HomePosition();
        app.dialerVersionKnown = true;   // no dialer query

        // What the user stored before: the wizard's starting answers and an
        // account.
        DLPrefs stored;
        stored.SetDefaults();
        stored.WriteRegistry();
        CRegistry account;
        account.m_gatewayInfo.username = kStoredName;
        account.WriteInfo();
        app.dlPrefs = DLPrefs();
        settingsBefore = tw::test::ReadFile(CRegistry::UserFileName());
        ASSERT_FALSE(settingsBefore.empty());
        buoysBefore = BuoySelections();
        windBefore = app.dlPrefs.GRIB_Wind;
        tw::test::ClearLog();
    }

    void TearDown() override
    {
        tw::SetMessageBoxHandler({});
        tw::test::ResetUi();
        for (ContentWizard* w : wizards)
            w->Destroy();
        wizards.clear();
        Pump(20);
        app.gpsQuery.StopQuery();
        app.TerminateAutodialerStatus();
        app.dialerVersionKnown = false;
        app.CloseDatabases();
        app.dlPrefs = DLPrefs();
    }

    wxSQLite3Database* Open(const char* name, int flags)
    {
        auto* db = new wxSQLite3Database;
        db->Open(dir / name, wxString(), flags);
        db->SetBusyTimeout(50);
        return db;
    }

    // The selected buoys, as the file holds them.
    std::string BuoySelections() const
    {
        std::string all;
        for (const wxString& station : tw::test::QueryTexts(
                 dir / "MarineZones.db", "SELECT StationID FROM Buoys WHERE selected <> 0 ORDER BY StationID"))
            all += station.utf8_string() + " ";
        return all;
    }
    int SelectedBuoy(const wxString& station) const
    {
        return tw::test::QueryInt(dir / "MarineZones.db",
                                  "SELECT selected FROM Buoys WHERE StationID = '" + station + "'");
    }

    ContentWizard* MakeWizard()
    {
        auto* w = new ContentWizard(nullptr, ID_CONTENTWIZARD, wxDefaultPosition);
        wizards.push_back(w);
        return w;
    }

    // Runs the wizard modally from `page` with `steps` inside its loop once
    // it is on the screen; the steps end the run. One they leave open is
    // cancelled once the hang guard has passed after them and fails the test.
    bool RunWizard(ContentWizard& wizard, int page, const std::function<void()>& steps)
    {
        bool timedOut = false;
        wxTimer guard;
        guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (wizard.IsModal()) {
                timedOut = true;
                wizard.EndModal(wxID_CANCEL);
            }
        });
        wizard.CallAfter([&wizard, &guard, steps] {
            WaitFor([&wizard] { return wizard.IsShownOnScreen() && wizard.IsActive(); });
            Pump(100);
            steps();
            if (wizard.IsModal())
                guard.StartOnce(tw::test::kHangGuardMs);
        });
        const bool finished = wizard.RunFromPage(page);
        guard.Stop();
        EXPECT_FALSE(timedOut) << "the steps left the wizard open";
        return finished;
    }

    // The pointer moved onto the middle of `window` and clicked there.
    void ClickOn(wxWindow* window)
    {
        ASSERT_NE(window, nullptr);
        const wxSize size = window->GetClientSize();
        ClickAt(window, wxPoint(size.x / 2, size.y / 2));
    }
    void ClickAt(wxWindow* window, const wxPoint& client)
    {
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->IsShownOnScreen()) << window->GetName();
        wxUIActionSimulator user;
        user.MouseMove(window->ClientToScreen(client));
        Pump(30);
        user.MouseClick();
        Pump(30);
    }

    // A page-strip button of the page shown, clicked; waits for `expected`
    // to be the current page.
    void StripTo(ContentWizard& w, int pageNumber, wxWizardPage* expected)
    {
        auto* shown = dynamic_cast<ContentWizardPage*>(w.GetCurrentPage());
        ASSERT_NE(shown, nullptr);
        ClickOn(shown->GetNavigator()->GetPageButton(pageNumber));
        ASSERT_TRUE(WaitFor([&] { return w.GetCurrentPage() == expected; }))
            << "strip button " << pageNumber << " did not show its page";
        Pump(50);
    }

    void Press(ContentWizard& w, int id)
    {
        auto* button = dynamic_cast<wxButton*>(w.FindWindow(id));
        ASSERT_NE(button, nullptr);
        ClickOn(button);
    }

    // The user's edits: the GRIB wind box ticked on the GRIB page, a buoy
    // clicked on the buoys page, then the account page with a new name
    // typed. Ends on the account page.
    void EditEverything(ContentWizard& w)
    {
        ASSERT_EQ(w.GetCurrentPage(), w.m_gribPage);
        auto* wind = dynamic_cast<wxCheckBox*>(w.m_gribPage->FindWindow(WizardPage1::kRows[0].id));
        ASSERT_NE(wind, nullptr);
        ClickOn(wind);
        ASSERT_TRUE(WaitFor([&] { return wind->GetValue() != windBefore; })) << "the wind box was ticked";

        StripTo(w, 5, w.m_buoysPage);
        ClickBuoy(w);

        StripTo(w, 11, w.m_accountPage);
        wxTextCtrl* name = w.m_accountPage->m_userName;
        ASSERT_EQ(name->GetValue(), kStoredName);
        ClickOn(name);
        ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == name; })) << "the name field has the keys";
        wxUIActionSimulator keys;
        keys.Char('a', wxMOD_CONTROL);
        keys.Text(kTypedName);
        ASSERT_TRUE(WaitFor([&] { return name->GetValue() == kTypedName; }))
            << "typed: " << name->GetValue().utf8_string();
    }

    // A buoy that no other one overlaps, well inside the map, clicked.
    void ClickBuoy(ContentWizard& w)
    {
        wxMapPanel* map = w.m_buoysPage->GetMapPanel();
        ASSERT_TRUE(WaitFor([&] { return map->IsShownOnScreen(); }));
        BuoyArray& buoys = map->m_buoys;
        // Painted: the buoys know where they are.
        ASSERT_TRUE(WaitFor([&] {
            for (size_t i = 0; i < buoys.GetCount(); ++i)
                if (!buoys[i].m_hitRect.IsEmpty())
                    return true;
            return false;
        }));
        const wxRect inside = wxRect(map->GetClientSize()).Deflate(20);
        int pick = -1;
        for (size_t i = 0; i < buoys.GetCount() && pick < 0; ++i) {
            wxRect around = buoys[i].m_hitRect;
            around.Inflate(6);
            if (!inside.Contains(around))
                continue;
            bool alone = true;
            for (size_t j = 0; j < buoys.GetCount() && alone; ++j)
                alone = j == i || !around.Intersects(buoys[j].m_hitRect);
            if (alone)
                pick = static_cast<int>(i);
        }
        ASSERT_GE(pick, 0) << "no buoy stands alone on the map";
        station = buoys[pick].m_stationID;
        const bool was = buoys[pick].m_selected;
        stationBefore = SelectedBuoy(station);
        ASSERT_EQ(stationBefore, was ? 1 : 0);
        ClickAt(map, wxPoint(buoys[pick].m_x, buoys[pick].m_y));
        ASSERT_TRUE(WaitFor([&] { return buoys[pick].m_selected != was; })) << "the buoy was clicked";
        // Off the map again, so that its tip closes.
        wxUIActionSimulator user;
        user.MouseMove(w.GetScreenRect().GetTopLeft() + wxPoint(5, 5));
        Pump(50);
    }

    // Nothing stored: the settings file as it was, every buoy as it was,
    // the download preferences given back.
    void ExpectNothingStored()
    {
        const std::string settings = tw::test::ReadFile(CRegistry::UserFileName());
        EXPECT_EQ(ChangedLines(settingsBefore, settings), "") << "the settings file changed";
        EXPECT_TRUE(settings == settingsBefore) << "the settings file is not byte for byte as it was";
        EXPECT_EQ(BuoySelections(), buoysBefore) << "a buoy was stored";
        EXPECT_EQ(app.dlPrefs.GRIB_Wind, windBefore);
    }
    // Everything stored, the buoy once.
    void ExpectEverythingStored(const Recorder& hook)
    {
        EXPECT_EQ(hook.events, (std::vector<std::string>{"U Buoys", "C"})) << "the buoy stored once";
        CUserConfig file;
        EXPECT_EQ(file.ReadText("Gateway/username"), kTypedName);
        EXPECT_EQ(file.ReadText("GRIB/Wind"), windBefore ? "0" : "1");
        EXPECT_EQ(SelectedBuoy(station), 1 - stationBefore);
    }

    // The settings file and MarineZones.db as the user had them, and the
    // answers read afresh.
    void StartAgain()
    {
        ASSERT_TRUE(tw::test::WriteFile(CRegistry::UserFileName(), settingsBefore));
        app.marineZonesDb.reset();
        ASSERT_TRUE(wxCopyFile(Resource("MarineZones.db"), dir / "MarineZones.db"));
        app.marineZonesDb.reset(Open("MarineZones.db", WXSQLITE_OPEN_READWRITE));
        app.dlPrefs = DLPrefs();
    }

    TidewrightApp& app = wxGetApp();
    tw::test::TempHome home;
    tw::test::TempDir dir;
    std::vector<ContentWizard*> wizards;
    std::string settingsBefore;
    std::string buoysBefore;
    bool windBefore = false;
    wxString station;   // the buoy clicked
    int stationBefore = -1;   // and its selected flag in the file before
};

} // namespace

// On the last page, after the edits, a click on any page-strip button shows
// that page and stores nothing; a Cancel then ends the run with nothing
// stored, no box shown, and the answers given back.
TEST_F(WizardCancelTest, AStripJumpFromTheLastPageThenCancelStoresNothing)
{
    const struct {
        int page;          // the strip button clicked on the account page
        const char* name;
    } targets[] = {
        {1, "GRIB weather"}, {2, "weather charts"}, {3, "text forecasts"}, {4, "satellite imagery"},
        {5, "buoys"},        {6, "ocean data"},     {7, "fishing data"},   {10, "content preferences"},
        {8, "home location"}, {9, "GPS setup"},     {11, "account settings (the page shown)"},
    };
    for (const auto& t : targets) {
        SCOPED_TRACE(t.name);
        tw::test::ResetUi();
        ContentWizard* w = MakeWizard();
        tw::test::SeenBoxes seen;
        const bool finished = RunWizard(*w, 1, [&] {
            EditEverything(*w);
            if (HasFatalFailure())
                return w->EndModal(wxID_CANCEL);
            StripTo(*w, t.page, w->GetPage(t.page));
            EXPECT_EQ(w->GetCurrentPage(), w->GetPage(t.page));
            Press(*w, wxID_CANCEL);
            EXPECT_TRUE(WaitFor([&] { return !w->IsModal(); })) << "Cancel ended the run";
        });
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        EXPECT_FALSE(finished);
        EXPECT_FALSE(w->HasCommitted());
        ExpectNothingStored();
        EXPECT_TRUE(seen.All().empty()) << tw::test::SeenBoxes::Listed(seen.All());
        if (HasFatalFailure())
            return;
        StartAgain();
    }
}

// The flows around it, by the same real input after the same edits (the
// run ends on the account page with the name typed, the wind box ticked and
// a buoy clicked).
TEST_F(WizardCancelTest, FinishStoresOnceAndEveryOtherEndStoresNothing)
{
    struct Flow {
        const char* name;
        std::function<void(WizardCancelTest&, ContentWizard&)> act;
        bool stores;
    };
    const Flow flows[] = {
        {"the last page's Finish button",
         [](WizardCancelTest& t, ContentWizard& w) { t.ClickOn(w.m_accountPage->GetFinishButton()); }, true},
        {"the last page's Next, which reads Finish",
         [](WizardCancelTest& t, ContentWizard& w) {
             EXPECT_EQ(dynamic_cast<wxButton*>(w.FindWindow(wxID_FORWARD))->GetLabel(), "&Finish");
             t.Press(w, wxID_FORWARD);
         },
         true},
        {"Return on the last page (its Next)",
         [](WizardCancelTest&, ContentWizard&) {
             wxUIActionSimulator keys;
             keys.Char(WXK_RETURN);
         },
         true},
        {"a strip jump back to the GRIB page, then its Finish",
         [](WizardCancelTest& t, ContentWizard& w) {
             t.StripTo(w, 1, w.m_gribPage);
             t.ClickOn(w.m_gribPage->GetFinishButton());
         },
         true},
        {"a strip jump back to the buoys page, Next through to the last page, then Next",
         [](WizardCancelTest& t, ContentWizard& w) {
             t.StripTo(w, 5, w.m_buoysPage);
             while (w.GetCurrentPage() != w.m_accountPage) {
                 wxWizardPage* from = w.GetCurrentPage();
                 t.Press(w, wxID_FORWARD);
                 ASSERT_TRUE(WaitFor([&] { return w.GetCurrentPage() != from; }));
             }
             t.Press(w, wxID_FORWARD);
         },
         true},
        {"Back, then Cancel",
         [](WizardCancelTest& t, ContentWizard& w) {
             t.Press(w, wxID_BACKWARD);
             ASSERT_TRUE(WaitFor([&] { return w.GetCurrentPage() == w.m_gpsPage; }));
             t.Press(w, wxID_CANCEL);
         },
         false},
        {"a strip jump, then Escape",
         [](WizardCancelTest& t, ContentWizard& w) {
             t.StripTo(w, 8, w.m_homePage);
             wxUIActionSimulator keys;
             keys.Char(WXK_ESCAPE);
         },
         false},
    };
    for (const Flow& f : flows) {
        SCOPED_TRACE(f.name);
        tw::test::ResetUi();
        ContentWizard* w = MakeWizard();
        Recorder hook;
        tw::test::SeenBoxes seen;
        const bool finished = RunWizard(*w, 1, [&] {
            EditEverything(*w);
            if (HasFatalFailure())
                return w->EndModal(wxID_CANCEL);
            app.marineZonesDb->SetCommitHook(&hook);
            app.marineZonesDb->SetUpdateHook(&hook);
            f.act(*this, *w);
            EXPECT_TRUE(WaitFor([&] { return !w->IsModal(); })) << "the run ended";
        });
        app.marineZonesDb->SetCommitHook(nullptr);
        app.marineZonesDb->SetUpdateHook(nullptr);
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        EXPECT_EQ(finished, f.stores);
        EXPECT_EQ(w->HasCommitted(), f.stores);
        if (f.stores) {
            ExpectEverythingStored(hook);
        } else {
            EXPECT_TRUE(hook.events.empty());
            ExpectNothingStored();
        }
        EXPECT_TRUE(seen.All().empty()) << tw::test::SeenBoxes::Listed(seen.All());
        if (HasFatalFailure())
            return;
        // Each flow starts from what the user had stored.
        StartAgain();
    }
}

// Finish while another program holds MarineZones.db: one box, nothing
// stored, the wizard open on the last page. A strip jump then shows its
// page without trying again, and Cancel ends the run with nothing stored
// and no further box.
TEST_F(WizardCancelTest, AFinishRefusedByAHeldDatabaseThenAStripJumpAndCancelStoreNothing)
{
    ContentWizard* w = MakeWizard();
    tw::test::SeenBoxes seen;
    wxSQLite3Database holder;
    const bool finished = RunWizard(*w, 1, [&] {
        EditEverything(*w);
        if (HasFatalFailure())
            return w->EndModal(wxID_CANCEL);
        holder.Open(dir / "MarineZones.db");
        holder.ExecuteUpdate("BEGIN EXCLUSIVE");
        ClickOn(w->m_accountPage->GetFinishButton());
        EXPECT_TRUE(WaitFor([&] { return Ui().boxes.size() == 1; }));
        EXPECT_TRUE(w->IsModal()) << "the wizard stays open";
        EXPECT_EQ(w->GetCurrentPage(), w->m_accountPage);
        StripTo(*w, 2, w->m_chartsPage);
        Press(*w, wxID_CANCEL);
        EXPECT_TRUE(WaitFor([&] { return !w->IsModal(); })) << "Cancel ended the run";
    });
    EXPECT_TRUE(tw::test::RunLoopUntilIdle());
    if (holder.IsOpen()) {
        holder.ExecuteUpdate("ROLLBACK");
        holder.Close();
    }
    EXPECT_FALSE(finished);
    EXPECT_FALSE(w->HasCommitted());
    ExpectNothingStored();
    ASSERT_EQ(seen.All().size(), 1u) << tw::test::SeenBoxes::Listed(seen.All());
    EXPECT_TRUE(seen.All()[0].StartsWith("Error: The buoy selections could not be stored, and nothing else was "
                                         "saved: "))
        << seen.All()[0].utf8_string();
}

// The one question the wizard asks on the way (Deselect All on the buoys
// page, reached by a strip jump from the last page), answered by Escape on
// the real box: no buoy changes; Cancel then stores nothing.
TEST_F(WizardCancelTest, EscapeOnTheDeselectQuestionThenCancelStoresNothing)
{
    ContentWizard* w = MakeWizard();
    bool escaped = false;
    const bool finished = RunWizard(*w, 1, [&] {
        EditEverything(*w);
        if (HasFatalFailure())
            return w->EndModal(wxID_CANCEL);
        StripTo(*w, 5, w->m_buoysPage);
        const BuoyArray& buoys = w->m_buoysPage->GetMapPanel()->m_buoys;
        std::vector<bool> selected;
        for (size_t i = 0; i < buoys.GetCount(); ++i)
            selected.push_back(buoys[i].m_selected);
        // The real box: no scripted answer. The keys come from another
        // thread while the box runs its loop inside the click.
        tw::SetMessageBoxHandler({});
        std::thread user([&escaped] {
            escaped = tw::test::WindowShown("Confirm Deselect All") &&
                      tw::test::EscapeOnWindow("Confirm Deselect All");
        });
        ClickOn(w->m_buoysPage->FindWindow(WizardPage5::ID_UNSELECT_BUOYS));
        user.join();
        tw::test::ResetUi();
        EXPECT_TRUE(escaped) << "the question was shown and Escape ended it";
        for (size_t i = 0; i < buoys.GetCount(); ++i)
            EXPECT_EQ(buoys[i].m_selected, selected[i]) << buoys[i].m_stationID.utf8_string();
        EXPECT_TRUE(w->IsModal());
        tw::test::SeenBoxes seen;
        Press(*w, wxID_CANCEL);
        EXPECT_TRUE(WaitFor([&] { return !w->IsModal(); })) << "Cancel ended the run";
        EXPECT_TRUE(seen.All().empty()) << tw::test::SeenBoxes::Listed(seen.All());
    });
    EXPECT_TRUE(tw::test::RunLoopUntilIdle());
    EXPECT_FALSE(finished);
    EXPECT_FALSE(w->HasCommitted());
    ExpectNothingStored();
}

// What the user sees: the last page after the edits and a strip jump away
// and back, and, after Cancel, the wizard opened again on its last page,
// showing the account name stored before, not the one typed. (Pictures of
// the screen are left in the temporary folder, to be looked at.)
TEST_F(WizardCancelTest, OpenedAgainAfterCancelTheLastPageShowsWhatWasStored)
{
    const bool canPicture = std::system("command -v import >/dev/null 2>&1") == 0;
    const auto picture = [canPicture](ContentWizard& w, const char* name) {
        Pump(100);
        const wxString path = wxFileName::GetTempDir() + "/" + name;
        if (canPicture)
            EXPECT_EQ(std::system(("import -window root '" + path.utf8_string() + "'").c_str()), 0);
        else
            tw::test::Screenshot(&w, path);
    };
    ContentWizard* w = MakeWizard();
    tw::test::SeenBoxes seen;
    EXPECT_FALSE(RunWizard(*w, 1, [&] {
        EditEverything(*w);
        if (HasFatalFailure())
            return w->EndModal(wxID_CANCEL);
        StripTo(*w, 1, w->m_gribPage);
        StripTo(*w, 11, w->m_accountPage);
        EXPECT_EQ(w->m_accountPage->m_userName->GetValue(), kTypedName) << "the page keeps what was typed";
        picture(*w, "tw-wizard-last-page-after-a-jump.png");
        Press(*w, wxID_CANCEL);
    }));
    ExpectNothingStored();

    ContentWizard* again = MakeWizard();
    EXPECT_FALSE(RunWizard(*again, 11, [&] {
        EXPECT_EQ(again->m_accountPage->m_userName->GetValue(), kStoredName);
        EXPECT_EQ(again->m_gribPage->m_values[0], windBefore) << "the GRIB page's wind answer as stored";
        picture(*again, "tw-wizard-last-page-after-cancel.png");
        Press(*again, wxID_CANCEL);
    }));
    EXPECT_TRUE(tw::test::RunLoopUntilIdle());
    ExpectNothingStored();
    EXPECT_TRUE(seen.All().empty()) << tw::test::SeenBoxes::Listed(seen.All());
}
