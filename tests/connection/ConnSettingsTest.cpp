// The connection settings dialog, run modally under Xvfb and driven through
// its controls.
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/socket.h>
#include <wx/textctrl.h>
#include <wx/wxsqlite3.h>

#include "core/Registry.h"
#include "core/UnwritableFolder.h"
#include "app/tidewrightapp.h"
#include "support/DialerSim.h"
#include "support/SeenBoxes.h"
#include "windows/transfer/connsettings.h"

using tw::test::DialerSim;
using tw::test::Ui;
using tw::test::WaitFor;

namespace {

// Fixture for every test below. SetUp opens a read-only copy of the seed catalogue as the app's
// product database and clears the dialer-version flag, so a test can watch the dialog's version
// request set it again. TearDown stops the autodialer status and closes the databases, so no test
// inherits an open catalogue. Each test gets its own TempHome, TempDir and DialerSim.
class ConnSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Initialize is called only when sockets are not yet initialised, so this check also
        // passes in every test after the first.
        ASSERT_TRUE(wxSocketBase::IsInitialized() || wxSocketBase::Initialize());
        // A read-only copy of the seed catalogue stands in for the open one.
        const wxString copy = dir / "zir.db";
        // The copy lives in the fixture's TempDir, so a test that locks or replaces the catalogue
        // never touches the shared resource file.
        ASSERT_TRUE(wxCopyFile(tw::test::ResourcesDir() + "/zir.db", copy));
        app.productDb = std::make_unique<wxSQLite3Database>();
        // Opened read-only, so the dialog can only read the copy.
        app.productDb->Open(copy, wxString(), WXSQLITE_OPEN_READONLY);
        // Cleared here so that WaitFor in the first test proves the dialer's answer came after the
        // dialog asked for the version.
        app.dialerVersionKnown = false;
        app.dialerVersion = 3.76;
    }
    void TearDown() override
    {
        // Undoes what the dialog and SetUp started, in this order, before the temporary folders go
        // away.
        app.TerminateAutodialerStatus();
        app.CloseDatabases();
    }

    // Stores the settings the dialog is to show.
    void Store(const std::function<void(CRegistry&)>& change)
    {
        // A CRegistry built with no arguments holds the stored settings; the tests read them back
        // the same way. sim.Configure runs first, so each test's `change` can override anything it
        // sets, and WriteInfo saves the result for the dialog to read.
        CRegistry settings;
        sim.Configure(settings);
        change(settings);
        settings.WriteInfo();
    }

    // Runs the dialog modally; `act` runs while it is shown, and must end it.
    int RunModal(ConnSettings& dialog, const std::function<void(ConnSettings&)>& act)
    {
        // CallAfter queues the lambda on the event loop that ShowModal starts, so `act` runs only
        // once the dialog is modal. The dialog is captured by reference, and `act` is captured by
        // copy.
        dialog.CallAfter([&dialog, act] {
            tw::test::Pump(50);
            act(dialog);
            if (dialog.IsModal())
                dialog.EndModal(wxID_ABORT);   // the test forgot to end it
        });
        // The tests expect wxID_OK or wxID_CANCEL after clicking OK or Cancel. wxID_ABORT marks a
        // dialog that `act` left open.
        return dialog.ShowModal(false);
    }

    static void Click(ConnSettings& dialog, int id)
    {
        // ASSERT_NE in a helper returns only from Click, not from the test, so a missing button
        // shows as a failure and the caller carries on.
        wxWindow* button = dialog.FindWindow(id);
        ASSERT_NE(button, nullptr);
        // This is the same wxEVT_BUTTON a real click sends, processed by the button's own handler,
        // so the dialog's OK and Cancel code runs before Click returns.
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }

    static void Choose(wxChoice* choice, int index)
    {
        // SetSelection alone sends no event, so a wxEVT_CHOICE carrying the index is processed by
        // hand. That event is what makes the dialog update the Configure Dialer button and the
        // tooltip.
        choice->SetSelection(index);
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetEventObject(choice);
        event.SetInt(index);
        choice->GetEventHandler()->ProcessEvent(event);
    }

    tw::test::TempHome home;
    tw::test::TempDir dir;
    DialerSim sim;
    // The running application; the tests change its product database and dialer fields directly.
    TidewrightApp& app = wxGetApp();
};

} // namespace

TEST_F(ConnSettingsTest, FieldsShowTheSettingsAndTheCatalogueLists)
{
    Store([](CRegistry& s) {
        s.m_gatewayInfo.username = "skipper";
        s.m_gatewayInfo.password = "pa ss";
        s.m_gatewayInfo.gateway = "sat.tidewright.net";
        s.m_gatewayPort = 8080;
        s.m_connectionTimeout = 45;
        s.m_xferTimeout = 20;
        s.m_dunInfo.connection = "MSAT Dialer";
    });
    // The dialog reads the stored settings and the catalogue's hosts and ports when it is built,
    // so these checks need no modal loop.
    ConnSettings dialog(nullptr, app.GetProductDb());
    EXPECT_EQ(dialog.GetId(), 10093);
    EXPECT_EQ(dialog.m_userName->GetValue(), "skipper");
    EXPECT_EQ(dialog.m_password->GetValue(), "pa ss");
    EXPECT_EQ(dialog.m_connectionTimeout->GetValue(), "45");
    EXPECT_EQ(dialog.m_xferTimeout->GetValue(), "20");

    ASSERT_EQ(dialog.m_gateway->GetCount(), 4u);
    EXPECT_EQ(dialog.m_gateway->GetString(0), "gateway.tidewright.net");
    EXPECT_EQ(dialog.m_gateway->GetString(3), "localhost");
    // The stored gateway is the catalogue's third host, so it shows as selected at index 2 rather
    // than as typed text.
    EXPECT_EQ(dialog.m_gateway->GetSelection(), 2);

    ASSERT_EQ(dialog.m_port->GetCount(), 5u);
    EXPECT_EQ(dialog.m_port->GetString(0), "443");
    // 8080 is one of the catalogue's five ports, so it is selected in the list.
    EXPECT_EQ(dialog.m_port->GetStringSelection(), "8080");

    EXPECT_EQ(dialog.m_connectionType->GetCount(), 3u);
    EXPECT_EQ(dialog.m_connectionType->GetStringSelection(), "MSAT Dialer");
    EXPECT_EQ(dialog.m_connectionType->GetToolTipText(),
              "Connection for Westinghouse/Mitsubishi/G2 and 'Push-To-Talk' users.");
    EXPECT_TRUE(dialog.m_configureDialer->IsEnabled());
    // A dialer type asks the dialer for its version.
    EXPECT_TRUE(sim.WaitForRequest("version"));
    EXPECT_TRUE(WaitFor([&] { return app.dialerVersionKnown; }));

    const int result = RunModal(dialog, [](ConnSettings& d) {
        const wxString shot = wxString(TIDEWRIGHT_TEST_BINARY_DIR) + "/screens/connsettings.png";
        // wxPATH_MKDIR_FULL creates the screens folder and any missing parents, so the screenshot
        // can be written into a fresh build folder.
        wxFileName::Mkdir(wxFileName(shot).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        tw::test::Screenshot(&d, shot);
        Click(d, ConnSettings::ID_CANCEL);
    });
    EXPECT_EQ(result, wxID_CANCEL);
}

TEST_F(ConnSettingsTest, OkWritesTheEdits)
{
    Store([](CRegistry& s) {
        s.m_gatewayInfo.username = "old";
        s.m_gatewayInfo.password = "old";
        s.m_dunInfo.connection = "Network Connection";
        s.m_readme = "kept";
    });
    ConnSettings dialog(nullptr, app.GetProductDb());
    // A direct connection needs no dialer.
    EXPECT_FALSE(dialog.m_configureDialer->IsEnabled());
    // Pumping events gives the dialog time to contact the dialer; the simulator must still have
    // seen no connect request.
    tw::test::Pump(100);
    EXPECT_EQ(sim.Count("<connect>"), 0);

    const int result = RunModal(dialog, [&](ConnSettings& d) {
        d.m_userName->SetValue("mariner");
        d.m_password->SetValue("s3cret pass");
        d.m_gateway->SetSelection(1);
        d.m_port->SetStringSelection("80");
        // "45 seconds" is stored as 45 (see below): the leading number is taken and the rest is
        // ignored.
        d.m_connectionTimeout->SetValue("45 seconds");
        d.m_xferTimeout->SetValue("90");
        // Choose rather than SetSelection, so the dialog reacts to the new type: it enables the
        // button, changes the tooltip and asks the dialer for its version.
        Choose(d.m_connectionType, 1);
        EXPECT_TRUE(d.m_configureDialer->IsEnabled());
        EXPECT_EQ(d.m_connectionType->GetToolTipText(),
                  "Use satellite dialer to manage network, satellite or Bandwick connections.");
        EXPECT_TRUE(sim.WaitForRequest("version"));
        Click(d, ConnSettings::ID_OK);
    });
    EXPECT_EQ(result, wxID_OK);

    // A fresh CRegistry reads back what OK wrote. m_readme was never shown in the dialog and must
    // survive the write, and m_autodialPort ends up as the simulator's port.
    CRegistry stored;
    EXPECT_EQ(stored.m_gatewayInfo.username, "mariner");
    EXPECT_EQ(stored.m_gatewayInfo.password, "s3cret pass");
    EXPECT_EQ(stored.m_gatewayInfo.gateway, "gateway2.tidewright.net");
    EXPECT_EQ(stored.m_gatewayPort, 80);
    EXPECT_EQ(stored.m_connectionTimeout, 45);
    EXPECT_EQ(stored.m_xferTimeout, 90);
    EXPECT_EQ(stored.m_dunInfo.connection, "Dezavuviv Odirir");
    EXPECT_EQ(stored.m_readme, "kept");
    EXPECT_EQ(stored.m_autodialPort, sim.Port());
}

TEST_F(ConnSettingsTest, ValuesOutsideTheListsAndEmptyFields)
{
    const struct {
        const char* name;
        const char* gatewayTyped;      // null: leave the field as loaded
        const char* connectionTimeout;
        const char* xferTimeout;
        const char* gateway;           // stored afterwards
        int connection;
        int xfer;
    } cases[] = {
        {"kept as loaded", nullptr, "30", "15", "my.own.host", 30, 15},
        {"emptied gateway", "", "30", "15", "", 30, 15},
        {"typed gateway", "relay.example.org", "30", "15", "relay.example.org", 30, 15},
        // A time-out of 0 or no number at all would make every connection
        // fail at once: the usual value is stored instead.
        {"zero time-outs", nullptr, "0", "0", "my.own.host", 60, 30},
        {"letters only", nullptr, "abc", "-5", "my.own.host", 60, 30},
    };
    // Each case stores its settings again and builds a new dialog, so one case's OK does not feed
    // the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Store([](CRegistry& s) {
            s.m_gatewayInfo.gateway = "my.own.host";
            s.m_gatewayPort = 4444;
            s.m_dunInfo.connection = "Satellite Phone";
        });
        ConnSettings dialog(nullptr, app.GetProductDb());
        // A stored gateway and port that are not in the catalogue lists leave both combos
        // unselected while showing the stored text.
        EXPECT_EQ(dialog.m_gateway->GetSelection(), wxNOT_FOUND);
        EXPECT_EQ(dialog.m_gateway->GetValue(), "my.own.host");
        EXPECT_EQ(dialog.m_port->GetSelection(), wxNOT_FOUND);
        EXPECT_EQ(dialog.m_port->GetValue(), "4444") << "a port not in the list shows as it is";
        // An unknown connection type selects nothing and leaves the button on.
        EXPECT_EQ(dialog.m_connectionType->GetSelection(), wxNOT_FOUND);
        EXPECT_TRUE(dialog.m_configureDialer->IsEnabled());

        EXPECT_EQ(RunModal(dialog,
                           [&](ConnSettings& d) {
                               if (c.gatewayTyped)
                                   d.m_gateway->SetValue(c.gatewayTyped);
                               d.m_connectionTimeout->SetValue(c.connectionTimeout);
                               // For "letters only", "abc" has no number and "-5" is below zero,
                               // so both fall back to 60 and 30, the same values stored for 0.
                               d.m_xferTimeout->SetValue(c.xferTimeout);
                               Click(d, ConnSettings::ID_OK);
                           }),
                  wxID_OK);
        CRegistry stored;
        EXPECT_EQ(stored.m_gatewayInfo.gateway, c.gateway);
        EXPECT_EQ(stored.m_gatewayPort, 4444);
        EXPECT_EQ(stored.m_connectionTimeout, c.connection);
        EXPECT_EQ(stored.m_xferTimeout, c.xfer);
        EXPECT_EQ(stored.m_dunInfo.connection, "Satellite Phone");
    }
}

// "Port #" shows the stored port whatever it is, offers the catalogue's
// ports and takes any typed port from 1 to 65535; anything else is refused
// with a message, the dialog stays open and nothing is written.
TEST_F(ConnSettingsTest, PortFieldShowsAndTakesAnyValidPort)
{
    // Ports are trimmed, so " 2525 " stores 2525. Only 1 to 65535 is taken. "+80", "80x", an empty
    // field, and "99999999999" (far beyond int) are all refused.
    const struct {
        const char* typed;   // null: choose the list's second entry
        int stored;          // 0: refused
    } cases[] = {
        {nullptr, 80}, {"5057", 5057}, {"8443", 8443}, {" 2525 ", 2525}, {"1", 1}, {"65535", 65535},
        {"0", 0}, {"65536", 0}, {"-80", 0}, {"+80", 0}, {"80x", 0}, {"abc", 0}, {"", 0}, {"99999999999", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "(list)");
        Store([](CRegistry& s) { s.m_gatewayPort = 31337; });
        // The file's bytes before the dialog opens, kept so a refused port can be shown to leave
        // the file unchanged.
        const std::string before = tw::test::ReadFile(CRegistry::UserFileName());
        // Clears the recorded boxes, so each case counts only the box its own OK raised.
        tw::test::ResetUi();
        ConnSettings dialog(nullptr, app.GetProductDb());
        EXPECT_EQ(dialog.m_port->GetValue(), "31337");
        ASSERT_EQ(dialog.m_port->GetCount(), 5u) << "the presets stay in the list";
        bool stayedOpen = false;
        const int result = RunModal(dialog, [&](ConnSettings& d) {
            if (c.typed)
                d.m_port->SetValue(c.typed);
            else
                d.m_port->SetSelection(1);
            Click(d, ConnSettings::ID_OK);
            // After a refused OK the dialog is still modal. Cancel then ends it, so RunModal
            // returns wxID_CANCEL rather than wxID_ABORT.
            stayedOpen = d.IsModal();
            if (stayedOpen)
                Click(d, ConnSettings::ID_CANCEL);
        });
        if (c.stored) {
            EXPECT_EQ(result, wxID_OK);
            EXPECT_TRUE(tw::test::Ui().boxes.empty());
            EXPECT_EQ(CRegistry().m_gatewayPort, c.stored);
        } else {
            EXPECT_TRUE(stayedOpen);
            EXPECT_EQ(result, wxID_CANCEL);
            ASSERT_EQ(tw::test::Ui().boxes.size(), 1u);
            EXPECT_TRUE(tw::test::Ui().boxes[0].message.Contains(ConnSettings::kPortRefused));
            EXPECT_EQ(tw::test::ReadFile(CRegistry::UserFileName()), before) << "nothing written";
        }
    }
}

TEST_F(ConnSettingsTest, CancelWritesNothing)
{
    Store([](CRegistry& s) {
        s.m_gatewayInfo.username = "skipper";
        s.m_gatewayPort = 443;
    });
    const std::string before = tw::test::ReadFile(CRegistry::UserFileName());
    // A non-empty file makes the comparison below meaningful; an empty `before` would match a file
    // that was never written.
    ASSERT_FALSE(before.empty());

    ConnSettings dialog(nullptr, app.GetProductDb());
    EXPECT_EQ(RunModal(dialog,
                       [&](ConnSettings& d) {
                           d.m_userName->SetValue("someone else");
                           // Every kind of edit is made, including a connection type through its
                           // event, so Cancel has something to discard.
                           d.m_port->SetSelection(4);
                           d.m_gateway->SetValue("elsewhere");
                           Choose(d.m_connectionType, 2);
                           Click(d, ConnSettings::ID_CANCEL);
                       }),
              wxID_CANCEL);
    EXPECT_EQ(tw::test::ReadFile(CRegistry::UserFileName()), before);
}

// A catalogue without the two tables, or one that another program holds:
// the Part's log lines, with the database's own text, go to the log file;
// the user sees one box naming the catalogue and why; the dialog still opens
// with the stored gateway.
TEST_F(ConnSettingsTest, MissingTablesAreLoggedAndTheDialogStillOpens)
{
    const struct {
        const char* what;
        const char* why;       // in the box
        const char* logged;    // the database's own text, in the log only
    } cases[] = {
        {"missing tables", "it could not be read; the file may be damaged", "no such table"},
        {"held by another program", "it is in use by another program", "database is locked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Picks the case by comparing its name, so the two setups below stay in step with the case
        // table.
        const bool held = std::string(c.what) == "held by another program";
        std::unique_ptr<wxSQLite3Database> catalogue;
        wxSQLite3Database holder;
        if (held) {
            // A short busy timeout makes the dialog's queries give up quickly against the
            // exclusive lock instead of waiting.
            app.productDb->SetBusyTimeout(50);
            holder.Open(dir / "zir.db");
            // An exclusive transaction on a second connection to the same copy blocks the dialog's
            // reads of the catalogue.
            holder.ExecuteUpdate("BEGIN EXCLUSIVE");
        } else {
            // The real catalogue is moved aside and an empty database opened in its place. It is
            // moved back after the dialog, so TearDown closes it as usual.
            catalogue = std::move(app.productDb);
            app.productDb = std::make_unique<wxSQLite3Database>();
            app.productDb->Open(dir / "empty.db");
        }
        tw::test::ResetUi();
        tw::test::ClearLog();
        tw::test::SeenBoxes seen;
        ConnSettings dialog(nullptr, app.GetProductDb());
        // Lets events queued while the dialog was built run, including any error box, while the
        // catalogue is still unreadable.
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        if (held) {
            // The lock is released and the catalogue restored before any check can fail, so a
            // failed ASSERT cannot leave the next case locked out.
            holder.ExecuteUpdate("ROLLBACK");
            holder.Close();
        } else {
            app.CloseDatabases();
            app.productDb = std::move(catalogue);
        }
        EXPECT_TRUE(tw::test::LogContains("SQL 'hosts' query error '"));
        EXPECT_TRUE(tw::test::LogContains("SQL 'ports' query error '"));
        EXPECT_TRUE(tw::test::LogContains(c.logged));
        // Both records of boxes must hold exactly one, so a second box about the same failure
        // would be caught.
        ASSERT_EQ(seen.All().size(), 1u) << tw::test::SeenBoxes::Listed(seen.All());
        ASSERT_EQ(Ui().boxes.size(), 1u);
        const wxString box = Ui().boxes[0].message;
        EXPECT_EQ(Ui().boxes[0].caption, "Error");
        EXPECT_TRUE(box.StartsWith(wxString("The lists of gateways and ports could not be read from the product "
                                            "database (zir.db): ") + c.why))
            << box;
        // The database's own words, the word SQL and the wrapper's bracketed code stay out of what
        // the user sees.
        for (const char* technical : {"SQL", c.logged, "[", "query error"})
            EXPECT_FALSE(box.Contains(technical)) << box;
        // With the lists unread, both combos are empty, but the gateway field still shows the
        // stored value.
        EXPECT_EQ(dialog.m_gateway->GetCount(), 0u);
        EXPECT_EQ(dialog.m_port->GetCount(), 0u);
        EXPECT_EQ(dialog.m_gateway->GetValue(), CRegistry().m_gatewayInfo.gateway);
        EXPECT_EQ(RunModal(dialog, [](ConnSettings& d) { Click(d, ConnSettings::ID_CANCEL); }), wxID_CANCEL);
    }
}

// OK with a settings file on a full or read-only file system: the dialog
// closes, the change is lost, and each OK is told in one box naming the file
// and the reason; the system's words go to the log only.
TEST_F(ConnSettingsTest, OkOnASettingsFileThatCannotBeWrittenIsToldOnce)
{
    const struct {
        tw::test::UnwritableFolder::Kind kind;
        const char* reason;
    } cases[] = {
        // Read-only first: without root only that one can be made.
        {tw::test::UnwritableFolder::ReadOnly, "the file or its folder cannot be written"},
        {tw::test::UnwritableFolder::Full, "the disk is full"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        tw::test::TempHome fresh;
        // Store runs inside UnwritableFolder's callback, so the old settings are written while the
        // folder is being prepared. If it cannot be prepared, the case is skipped with its reason.
        tw::test::UnwritableFolder unwritable(fresh.ConfigHome(), c.kind, [&] {
            Store([](CRegistry& s) { s.m_gatewayInfo.username = "old"; });
        });
        if (!unwritable.Ready())
            GTEST_SKIP() << unwritable.Reason();
        const std::string before = tw::test::ReadFile(CRegistry::UserFileName());
        // Two OKs in a row: each must give exactly one box, so the failure is told every time and
        // never twice for one OK.
        for (int command = 1; command <= 2; ++command) {
            SCOPED_TRACE(command);
            tw::test::ResetUi();
            tw::test::ClearLog();
            tw::test::SeenBoxes seen;
            ConnSettings dialog(nullptr, app.GetProductDb());
            EXPECT_EQ(RunModal(dialog,
                               [](ConnSettings& d) {
                                   d.m_userName->SetValue("mariner");
                                   Click(d, ConnSettings::ID_OK);
                               }),
                      wxID_OK);
            // Runs any box queued after the dialog closed, so late boxes are counted too.
            EXPECT_TRUE(tw::test::RunLoopUntilIdle());
            ASSERT_EQ(seen.All().size(), 1u) << tw::test::SeenBoxes::Listed(seen.All());
            ASSERT_EQ(Ui().boxes.size(), 1u);
            const wxString box = Ui().boxes[0].message;
            EXPECT_EQ(Ui().boxes[0].caption, "Error");
            EXPECT_TRUE(box.StartsWith("The settings could not be saved to " + CRegistry::UserFileName() + ": "
                                       + c.reason + "."))
                << box;
            for (const char* technical : {"error", "can't", "configuration file"})
                EXPECT_FALSE(box.Contains(technical)) << box;
            EXPECT_TRUE(tw::test::LogContains("Could not write the settings file " + CRegistry::UserFileName()));
            EXPECT_EQ(tw::test::ReadFile(CRegistry::UserFileName()), before);
            // The file is unchanged, and reading it back still gives the old username, not the one
            // typed.
            EXPECT_EQ(CRegistry().m_gatewayInfo.username, "old");
        }
    }
}

TEST_F(ConnSettingsTest, EventEditionKeepsTheAccount)
{
    Store([](CRegistry& s) {
        s.m_gatewayInfo.username = "racer";
        s.m_gatewayInfo.password = "fleet";
    });
    // An installation whose defaults file names the race edition.
    tw::test::TempDir resources;
    // A defaults file that names an event edition, found through TIDEWRIGHT_RESOURCES for this
    // test. IsInstalledEventVersion must then report the event edition before the dialog is built.
    ASSERT_TRUE(tw::test::WriteFile(resources / "Tidewright.conf", "[Default]\nevt=2002\nevn=Blue Water\n"));
    tw::test::ScopedEnv env("TIDEWRIGHT_RESOURCES", resources.Path());
    ASSERT_TRUE(TidewrightApp::IsInstalledEventVersion());

    ConnSettings dialog(nullptr, app.GetProductDb());
    EXPECT_EQ(RunModal(dialog,
                       [](ConnSettings& d) {
                           // In the event edition the account fields are disabled. OK still keeps
                           // the stored account and writes the other edit.
                           EXPECT_FALSE(d.m_userName->IsEnabled());
                           EXPECT_FALSE(d.m_password->IsEnabled());
                           d.m_xferTimeout->SetValue("25");
                           Click(d, ConnSettings::ID_OK);
                       }),
              wxID_OK);
    CRegistry stored;
    EXPECT_EQ(stored.m_gatewayInfo.username, "racer");
    EXPECT_EQ(stored.m_gatewayInfo.password, "fleet");
    EXPECT_EQ(stored.m_xferTimeout, 25);
}
