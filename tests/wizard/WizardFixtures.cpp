/*
 * Sets up and drives content-wizard tests. `WizardTest::SetUp` turns toolkit assertions into test
 * failures and loads the world maps if they are missing. It then copies the three seed databases
 * into the test's folder, opens the copies as the application's databases, and resets the
 * preferences and home position. `TearDown` destroys every wizard `MakeWizard` created, stops GPS
 * polling and the dialer status, and closes the databases. `RunWizard` runs a wizard modally and
 * feeds test steps into its loop, with a timer that ends a run left open. The input helpers set a
 * control and send its command event, and `DialogScript` acts on dialogs as they go modal.
 */
#include "WizardFixtures.h"

#include <wx/app.h>
#include <wx/fileconf.h>

#include "engine/gps/GPSQuery.h"

namespace wizard_test {

namespace {

// `ADD_FAILURE` records a non-fatal failure, so the test goes on and the assertion dialog is never
// shown.
void OnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    ADD_FAILURE() << "toolkit assertion " << cond.utf8_str() << " (" << msg.utf8_str() << ") in "
                  << func.utf8_str() << " at " << file.utf8_str() << ":" << line;
}

void LoadWorldMaps()
{
    TidewrightApp& app = wxGetApp();
    // Each bitmap is loaded only when it is not yet valid, so later tests reuse what is already
    // held in the application object.
    if (!app.worldMapBitmap.IsOk())
        app.worldMapBitmap.LoadFile(Resource("res/WorldmapTiff.PNG"), wxBITMAP_TYPE_PNG);
    if (!app.worldMapAntiBitmap.IsOk())
        app.worldMapAntiBitmap.LoadFile(Resource("res/WorldmapTiffAnti.PNG"), wxBITMAP_TYPE_PNG);
}

} // namespace

void FailOnAssertions()
{
    wxSetAssertHandler(OnAssert);
}

void WizardTest::SetUp()
{
    FailOnAssertions();
    LoadWorldMaps();
    ASSERT_TRUE(app.worldMapBitmap.IsOk());
    // The `ASSERT` stops `SetUp` at the first copy that fails, and the streamed name says which
    // file it was.
    for (const char* name : {"MarineZones.db", "zir_user.db", "zir.db"})
        ASSERT_TRUE(wxCopyFile(Resource(name), dir / name)) << name;
    app.marineZonesDb.reset(OpenCopy("MarineZones.db"));
    app.userDb.reset(OpenCopy("zir_user.db"));
    app.productDb.reset(OpenCopy("zir.db", WXSQLITE_OPEN_READONLY));
    app.dlPrefs = DLPrefs();
    app.homePosition = HomePosition();
    app.dialerVersionKnown = true;   // no dialer query unless a test asks for one
}

void WizardTest::TearDown()
{
    for (ContentWizard* w : wizards)
        w->Destroy();
    wizards.clear();
    // The toolkit deletes destroyed top-level windows later, so pumping lets that happen before
    // the GPS query and the databases they may use are shut down.
    tw::test::Pump(20);
    app.gpsQuery.StopQuery();
    app.TerminateAutodialerStatus();
    app.dialerVersionKnown = false;
    app.CloseDatabases();
    app.dlPrefs = DLPrefs();
}

wxSQLite3Database* WizardTest::OpenCopy(const char* name, int flags)
{
    auto* db = new wxSQLite3Database;
    db->Open(dir / name, wxString(), flags);
    // With a 50 ms busy timeout, a file held by another connection fails fast instead of stalling
    // the test.
    db->SetBusyTimeout(50);
    return db;
}

std::function<void()> WizardTest::FailZoneStores(const std::string& how, const char* table)
{
    if (how == "slow") {
        // The recursive query counts to 3,000,000, and the trigger runs it after every updated row
        // of `table`. Each store therefore spins on the program's own connection. The undo drops
        // the trigger before the view it selects from.
        Zones().ExecuteUpdate("CREATE TEMP VIEW spin AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                              "FROM n WHERE i < 3000000) SELECT count(*) FROM n");
        Zones().ExecuteUpdate(wxString("CREATE TEMP TRIGGER slow AFTER UPDATE ON main.") + table +
                              " BEGIN SELECT * FROM spin; END");
        return [this] {
            Zones().ExecuteUpdate("DROP TRIGGER temp.slow");
            Zones().ExecuteUpdate("DROP VIEW temp.spin");
        };
    }
    // A second connection's exclusive transaction locks the file against the program's writes. The
    // `shared_ptr` keeps that connection alive inside the undo until it rolls back.
    auto holder = std::make_shared<wxSQLite3Database>();
    holder->Open(dir / "MarineZones.db");
    holder->ExecuteUpdate("BEGIN EXCLUSIVE");
    return [holder] {
        holder->ExecuteUpdate("ROLLBACK");
        holder->Close();
    };
}

wxString WizardTest::ZoneStoreFailureText(const std::string& how)
{
    if (how == "slow")
        return "storing them took too long and was stopped; nothing was changed";
    return "The marine-zones database (MarineZones.db) is in use by another program, so this could not be done. "
           "Please try again in a moment.";
}

ContentWizard* WizardTest::MakeWizard()
{
    auto* w = new ContentWizard(nullptr, ID_CONTENTWIZARD, wxDefaultPosition);
    wizards.push_back(w);
    return w;
}

bool RunWizard(ContentWizard& wizard, int page, const std::function<void()>& steps, int guardMs)
{
    bool timedOut = false;
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (wizard.IsModal()) {
            timedOut = true;
            wizard.EndModal(wxID_CANCEL);
        }
    });
    // This is queued before the modal run starts and runs from inside its loop. The captures by
    // reference stay valid because `Run` blocks until the loop ends.
    wizard.CallAfter([&wizard, &guard, steps, guardMs] {
        tw::test::WaitFor([&wizard] { return wizard.IsShownOnScreen(); });
        steps();
        // A run the steps left open is ended once the guard has passed.
        if (wizard.IsModal())
            guard.StartOnce(guardMs);
    });
    const bool finished = page == 0 ? wizard.Run() : wizard.RunFromPage(page);
    // Stopping the guard keeps its handler, which refers to these locals, from firing after
    // return.
    guard.Stop();
    EXPECT_FALSE(timedOut) << "the steps left the wizard open";
    return finished;
}

wxButton* WizardButton(ContentWizard& wizard, int id)
{
    return dynamic_cast<wxButton*>(wizard.FindWindow(id));
}

namespace {

void Press(wxButton* button)
{
    // An `ASSERT` in a void helper returns at once on null, so no event is sent.
    ASSERT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

} // namespace

void Next(ContentWizard& wizard)
{
    Press(WizardButton(wizard, wxID_FORWARD));
}

void Back(ContentWizard& wizard)
{
    Press(WizardButton(wizard, wxID_BACKWARD));
}

void Cancel(ContentWizard& wizard)
{
    Press(WizardButton(wizard, wxID_CANCEL));
}

void Click(wxWindow* window)
{
    ASSERT_NE(window, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, window->GetId());
    click.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(click);
}

void Tick(wxCheckBox* box, bool state)
{
    ASSERT_NE(box, nullptr);
    // The value is set before the event, because handlers read the control's state rather than the
    // event's.
    box->SetValue(state);
    wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
    click.SetEventObject(box);
    click.SetInt(state ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(click);
}

void Choose(wxChoice* choice, int index)
{
    ASSERT_NE(choice, nullptr);
    choice->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(index);
    choice->GetEventHandler()->ProcessEvent(event);
}

void Choose(wxRadioBox* box, int index)
{
    ASSERT_NE(box, nullptr);
    box->SetSelection(index);
    wxCommandEvent event(wxEVT_RADIOBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(index);
    box->GetEventHandler()->ProcessEvent(event);
}

void Pick(wxRadioButton* radio)
{
    ASSERT_NE(radio, nullptr);
    radio->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
    event.SetEventObject(radio);
    event.SetInt(1);
    radio->GetEventHandler()->ProcessEvent(event);
}

int DialogScript::Enter(wxDialog* dialog)
{
    m_shown.push_back(typeid(*dialog).name());
    // Only the front step is tried. A dialog of another class is recorded but leaves the step
    // waiting.
    if (!m_steps.empty() && m_steps.front().matches(dialog)) {
        Action action = m_steps.front().action;
        m_steps.pop_front();
        // Runs inside the dialog's own modal loop, once it is up.
        dialog->CallAfter([dialog, action] { action(dialog); });
    }
    // `wxID_NONE` lets the dialog show and run as usual.
    return wxID_NONE;
}

wxString SettingText(const wxString& key)
{
    // A new config object is made on each call, so the value comes from the file as it is now.
    CUserConfig file;
    return file.ReadText(key);
}

bool HasSetting(const wxString& key)
{
    CUserConfig file;
    return file.Has(key);
}

} // namespace wizard_test
