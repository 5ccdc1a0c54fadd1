// The Library window's batch commands sent as menu commands, checked on the
// batches list and the store: delete, enable and disable (one, all), delete
// the disabled ones, properties, the wizard's defaults, the archive switch,
// the content wizard and the windows the commands open.
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/aboutdlg.h>
#include <wx/dialog.h>
#include <wx/dir.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "CommandsFixtures.h"
#include "core/UnwritableFolder.h"
#include "library/ModalDriver.h"
#include "support/KilledChild.h"
#include "support/SmallDisk.h"
#include "support/SeenBoxes.h"
#include "windows/library/find.h"
#include "windows/library/wizardtreewindow.h"
#include "windows/transfer/connsettings.h"

using namespace commands_test;
using tw::test::AnswerBox;
using tw::test::BoxShown;
using tw::test::Ui;

namespace {

template <class T>
std::vector<T*> TopLevel()
{
    std::vector<T*> found;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* t = dynamic_cast<T*>(w); t && !t->IsBeingDeleted())
            found.push_back(t);
    return found;
}

// How a traced child ended (KilledInsideAWriteTo).
enum class KilledInsideAWrite { Killed, NeverWrote, NotTraced };

// Runs `command` in a child of this program that the test traces, and
// kills it (SIGKILL) as it enters a write to the file at `path`, before one
// byte of it is written.
KilledInsideAWrite KilledInsideAWriteTo(const wxString& path, const std::function<void()>& command)
{
    const pid_t pid = fork();
    if (pid < 0)
        return KilledInsideAWrite::NotTraced;
    if (pid == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            _exit(4);
        raise(SIGSTOP);
        command();
        _exit(3);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return KilledInsideAWrite::NotTraced;
    }
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int pass = 0;   // a signal the child got, passed on
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, pid, nullptr, pass) != 0 || waitpid(pid, &status, 0) != pid)
            break;
        if (!WIFSTOPPED(status))
            return WIFEXITED(status) && WEXITSTATUS(status) == 4 ? KilledInsideAWrite::NotTraced
                                                                 : KilledInsideAWrite::NeverWrote;
        pass = 0;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            pass = WSTOPSIG(status) == SIGSTOP ? 0 : WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info info {};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0 || info.op != PTRACE_SYSCALL_INFO_ENTRY)
            continue;
        const auto nr = info.entry.nr;
        if (nr != SYS_write && nr != SYS_pwrite64 && nr != SYS_writev)
            continue;
        char target[4096];
        const wxString fd = wxString::Format("/proc/%d/fd/%llu", static_cast<int>(pid),
                                             static_cast<unsigned long long>(info.entry.args[0]));
        const ssize_t n = readlink(fd.fn_str(), target, sizeof target - 1);
        if (n > 0 && wxString::FromUTF8(target, static_cast<size_t>(n)) == path) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return KilledInsideAWrite::Killed;
        }
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return KilledInsideAWrite::NeverWrote;
}

} // namespace

// Delete (10025) by table: no row, the reserved rows, a user batch answered
// No and Yes.
TEST_F(LibraryApp, DeleteTable)
{
    struct Case {
        const char* name;
        int select;            // -2: none
        int answer;            // to the question, when asked
        const char* message;   // the notice or question shown
        const char* caption;
        bool deleted;
    };
    const Case cases[] = {
        {"no row", -2, 0, "No batch is selected", "Notice", false},
        {"the Wizard batch", 2, 0, "Cannot delete Wizard Batch", "Notice", false},
        {"the New Batch row", -1, 0, "Cannot delete New Batch", "Notice", false},
        {"a batch, answered No", 4, wxNO, "Delete Charts and everything in it?", "Confirm Delete", false},
        {"a batch, answered Yes", 4, wxYES, "Delete Charts and everything in it?", "Confirm Delete", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tw::test::ResetUi();
        library->DeselectAllBatches();
        if (c.select != -2)
            Select(c.select);
        if (c.answer)
            AnswerBox(c.answer);
        Command(ID_BATCH_DELETE_BATCH);
        ASSERT_EQ(Ui().boxes.size(), 1u);
        EXPECT_EQ(Ui().boxes[0].message, c.message);
        EXPECT_EQ(Ui().boxes[0].caption, c.caption);
        EXPECT_EQ(RowOf(4) < 0, c.deleted);
        EXPECT_EQ(Query("SELECT count(*) FROM batches WHERE ID=4"), c.deleted ? 0 : 1);
        EXPECT_EQ(Query("SELECT count(*) FROM batch_items WHERE batchID=4"), c.deleted ? 0 : 2);
    }
    EXPECT_EQ(Ids(), std::vector<int>({-1, 2, 3, 5}));
    EXPECT_EQ(library->m_currentBatchId, -2) << "the deleted batch's items are no longer shown";
    EXPECT_EQ(library->m_itemsList->GetItemCount(), 0);
}

// Enable All, Disable All and Delete All Disabled, from a table of starting
// states: the Wizard batch and "New Batch" always survive, and nothing is asked.
TEST_F(LibraryApp, EnableDisableAndDeleteDisabledTables)
{
    struct Case {
        const char* name;
        std::vector<int> start;      // stored statuses of batches 2, 3, 4, 5
        std::vector<int> commands;
        std::vector<int> rows;       // ids of the rows afterwards
        std::vector<int> after;      // stored statuses of 2, 3, 4, 5 (-1: deleted)
    };
    const std::vector<Case> cases = {
        {"enable all", {0, 1, 1, 0}, {ID_BATCH_CTX_ENABLE_ALL}, {-1, 2, 3, 4, 5}, {1, 1, 1, 1}},
        {"disable all", {1, 1, 1, 1}, {ID_BATCH_CTX_DISABLE_ALL}, {-1, 2, 3, 4, 5}, {0, 0, 0, 0}},
        {"delete the disabled", {0, 1, 0, 0}, {ID_BATCH_CTX_DELETE_DISABLED}, {-1, 2, 3}, {0, 1, -1, -1}},
        {"disable all, then delete", {1, 1, 1, 1}, {ID_BATCH_CTX_DISABLE_ALL, ID_BATCH_CTX_DELETE_DISABLED},
         {-1, 2}, {0, -1, -1, -1}},
        {"no user batch disabled", {0, 1, 1, 1}, {ID_BATCH_CTX_DELETE_DISABLED}, {-1, 2, 3, 4, 5}, {0, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The three user batches again, with the starting statuses, listed.
        app.GetUserDb()->ExecuteUpdate("DELETE FROM batches WHERE ID>2");
        for (const UserBatch& b : UserBatches())
            app.GetUserDb()->ExecuteUpdate(wxString::Format(
                "INSERT INTO batches (ID,title,status,create_date) VALUES (%d,'%s',1,1710496800)", b.id, b.title));
        for (int i = 0; i < 4; ++i)
            CBatchFolder::Instance()->SetBatchStatus(i + 2, c.start[i]);
        library->m_batchesList->DeleteAllItems();
        library->ForgetCurrentBatch();
        library->PopulateBatchesList();
        library->InsertNewBatchItem();
        tw::test::ResetUi();

        for (int id : c.commands)
            Command(id);
        EXPECT_EQ(Ids(), c.rows);
        std::vector<int> statuses;
        for (int id : {2, 3, 4, 5})
            statuses.push_back(Status(id));
        EXPECT_EQ(statuses, c.after);
        for (long row = 1; row < library->m_batchesList->GetItemCount(); ++row)
            EXPECT_EQ(RowImage(row), Status(library->BatchIdOfRow(row))) << "row " << row;
        EXPECT_TRUE(Ui().boxes.empty()) << "these commands ask nothing";
    }
}

// Enable/Disable (10064) flips the selected batch; with no row it says so;
// on "New Batch" nothing happens.
TEST_F(LibraryApp, EnableDisableOne)
{
    Select(4);
    Command(ID_BATCH_ENABLE_TOGGLE);
    EXPECT_EQ(Status(4), 0);
    EXPECT_EQ(RowImage(RowOf(4)), 0);
    Select(-1);
    Command(ID_BATCH_ENABLE_TOGGLE);
    EXPECT_TRUE(Ui().boxes.empty());
    library->DeselectAllBatches();
    Command(ID_BATCH_ENABLE_TOGGLE);
    EXPECT_TRUE(BoxShown("No batch is selected"));
}

// Properties (10065), Rename (10063), the context menu's Properties (9990)
// and Global Properties (10066).
TEST_F(LibraryApp, PropertiesCommands)
{
    const wxString created = library->m_batchesList->GetItemText(RowOf(3), 2);
    onDialog = [](CBatch& batch, bool) {
        batch.info.title += " (edited)";
        batch.info.description = "Edited";
        return static_cast<int>(wxID_OK);
    };
    // No row, and the "New Batch" row: messages for the menu items, silence
    // for the context menu's item; no dialog.
    library->DeselectAllBatches();
    for (int id : {ID_BATCH_PROPERTIES, ID_BATCH_RENAME_BATCH, ID_BATCH_CTX_PROPERTIES})
        Command(id);
    Select(-1);
    for (int id : {ID_BATCH_PROPERTIES, ID_BATCH_RENAME_BATCH, ID_BATCH_CTX_PROPERTIES})
        Command(id);
    ASSERT_EQ(Ui().boxes.size(), 4u);
    EXPECT_EQ(Ui().boxes[0].message, "No batch is selected");
    EXPECT_EQ(Ui().boxes[1].message, "No batch is selected");
    EXPECT_EQ(Ui().boxes[2].message, "Cannot change properties of New Batch");
    EXPECT_EQ(Ui().boxes[3].message, "Cannot change properties of New Batch");
    EXPECT_TRUE(dialogs.empty());

    // A user batch: stored and its row rewritten, with its creation date.
    Select(3);
    Command(ID_BATCH_RENAME_BATCH);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].id, 3);
    EXPECT_FALSE(dialogs[0].isNew);
    EXPECT_EQ(library->m_batchesList->GetItemText(RowOf(3), 1), "Passage (edited)");
    EXPECT_EQ(library->m_batchesList->GetItemText(RowOf(3), 3), "Edited");
    EXPECT_EQ(library->m_batchesList->GetItemText(RowOf(3), 2), created);
    EXPECT_EQ(Query("SELECT count(*) FROM batches WHERE ID=3 AND title='Passage (edited)' AND "
                    "create_date=1710496800"),
              1);
    Command(ID_BATCH_CTX_PROPERTIES);
    EXPECT_EQ(library->m_batchesList->GetItemText(RowOf(3), 1), "Passage (edited) (edited)");

    // Cancel stores nothing.
    onDialog = nullptr;
    Command(ID_BATCH_PROPERTIES);
    EXPECT_EQ(library->m_batchesList->GetItemText(RowOf(3), 1), "Passage (edited) (edited)");

    // The global batch: id 0, stored, no row.
    onDialog = [](CBatch& batch, bool) {
        batch.info.description = "Global edited";
        return static_cast<int>(wxID_OK);
    };
    const std::vector<int> rows = Ids();
    Command(ID_BATCH_GLOBAL_PROPERTIES);
    EXPECT_EQ(dialogs.back().id, 0);
    EXPECT_EQ(Query("SELECT count(*) FROM batches WHERE ID=0 AND description='Global edited'"), 1);
    EXPECT_EQ(Ids(), rows);
}

// New Batch (10058) through the real dialog's runner default: the real
// dialog, driven through its modal run, stores and lists the batch.
TEST_F(LibraryApp, NewBatchThroughTheRealDialog)
{
    BatchWindow::SetBatchDialogRunner({});
    library_test::ModalDriver driver;
    driver.On("NewBatch", [](wxDialog* d) {
        auto* name = dynamic_cast<wxTextCtrl*>(d->FindWindow(10034));
        name->ChangeValue("Offshore");
        library_test::Press(d, 10055);
    });
    Command(ID_BATCH_NEW_BATCH);
    ASSERT_EQ(driver.shown.size(), 1u);
    EXPECT_EQ(Titles().back(), "Offshore");
    const int id = Ids().back();
    EXPECT_GT(id, 5);
    EXPECT_TRUE(wxDirExists(Folder("Offshore")));
    EXPECT_EQ(Query(wxString::Format("SELECT count(*) FROM batches WHERE ID=%d AND folder='%s'", id,
                                     SqlEscape(Folder("Offshore")))),
              1);
}

// New Batch while the global download folder is a link to a place that does
// not exist: the batch's folder cannot be made there, and the user hears of
// it in one box (the toolkit's own log boxes counted too), in the words the
// transfer uses for such a folder; the system's text goes to the log. The
// dialog stays open with the name entered, and no batch is stored.
TEST_F(LibraryApp, NewBatchUnderAGlobalFolderLinkingNowhereIsToldInOneBox)
{
    const wxString link = home.Documents() + "/Boat Files";
    ASSERT_EQ(::symlink((home.Documents() + "/unplugged drive/Weather Files").fn_str(), link.fn_str()), 0);
    app.SetTransferFolder(link, false);
    BatchWindow::SetBatchDialogRunner({});
    const std::vector<int> before = Ids();
    library_test::ModalDriver driver;
    tw::test::SeenBoxes seen;   // asked first: it counts the toolkit's boxes
    tw::test::ClearLog();
    bool stayedOpen = false;
    wxString nameAfter;
    driver.On("NewBatch", [&](wxDialog* d) {
        auto* name = dynamic_cast<wxTextCtrl*>(d->FindWindow(10034));
        name->ChangeValue("Offshore");
        library_test::Press(d, 10055);
        stayedOpen = d->IsModal();
        nameAfter = name->GetValue();
        library_test::Press(d, 10056);
    });
    Command(ID_BATCH_NEW_BATCH);
    tw::test::RunLoopUntilIdle();

    ASSERT_EQ(driver.shown.size(), 1u);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(nameAfter, "Offshore");
    EXPECT_EQ(seen.All(), std::vector<wxString>({"Error: Could not create folder " + link + "/Offshore (" + link
                                                 + " is a link to a place that does not exist)"}))
        << tw::test::SeenBoxes::Listed(seen.All());
    EXPECT_TRUE(tw::test::LogContains("File exists")) << "the system's own words are in the log";
    EXPECT_EQ(Ids(), before);
    EXPECT_EQ(Query("SELECT count(*) FROM batches WHERE title='Offshore'"), 0);
}

// A batch whose download folder cannot be made (under a link to a place that
// does not exist, a file at its name, on a read-only disk), selected with a
// click and opened with Properties, its name changed and OK pressed: the
// user hears of the folder once, in the properties' box that says what
// stands in the way (the toolkit's own log boxes counted too); the system's
// words go to the log. The dialog stays open with the new name, and the
// store keeps the batch as it was.
TEST_F(LibraryApp, PropertiesOfABatchWhoseFolderCannotBeMadeAreToldInOneBox)
{
    enum class Way { LinkToNowhere, FileAtItsName, ReadOnlyDisk };
    struct Case {
        const char* name;
        Way way;
        const char* why;   // %s: the folder that holds the batch's folder
    };
    const Case cases[] = {
        {"under a link to nowhere", Way::LinkToNowhere, "%s is a link to a place that does not exist"},
        {"a file at its name", Way::FileAtItsName, "%s/Passage is a file, not a folder"},
        {"on a read-only disk", Way::ReadOnlyDisk, "its disk is read-only"},
    };
    BatchWindow::SetBatchDialogRunner({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tw::test::TempDir dir;
        const wxString holder = dir.Path() + "/Boat Files";
        std::unique_ptr<tw::test::UnwritableFolder> readOnly;
        switch (c.way) {
        case Way::LinkToNowhere:
            ASSERT_EQ(::symlink((dir.Path() + "/unplugged drive").fn_str(), holder.fn_str()), 0);
            break;
        case Way::FileAtItsName:
            ASSERT_TRUE(wxMkdir(holder));
            tw::test::WriteFile(holder + "/Passage", "not a folder");
            break;
        case Way::ReadOnlyDisk:
            readOnly = std::make_unique<tw::test::UnwritableFolder>(holder, tw::test::UnwritableFolder::ReadOnly);
            ASSERT_TRUE(readOnly->Ready()) << readOnly->Reason();
            break;
        }
        const wxString folder = holder + "/Passage";
        tw::test::Exec(UserDbPath(), "UPDATE batches SET folder='" + SqlEscape(folder) + "' WHERE ID=3");
        Select(4);
        tw::test::ResetUi();
        tw::test::SeenBoxes seen;   // asked first: it counts the toolkit's boxes
        tw::test::ClearLog();
        library_test::ModalDriver driver;
        bool stayedOpen = false;
        wxString nameAfter;
        driver.On("NewBatch", [&](wxDialog* d) {
            auto* name = dynamic_cast<wxTextCtrl*>(d->FindWindow(10034));
            name->ChangeValue("Passage North");
            library_test::Press(d, 10055);
            stayedOpen = d->IsModal();
            nameAfter = name->GetValue();
            library_test::Press(d, 10056);
        });
        Select(3);
        Command(ID_BATCH_PROPERTIES);
        tw::test::RunLoopUntilIdle();

        ASSERT_EQ(std::count_if(driver.shown.begin(), driver.shown.end(),
                                [](const auto& shown) { return shown.className == "NewBatch"; }),
                  1);
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(nameAfter, "Passage North");
        wxString why = c.why;
        why.Replace("%s", holder);
        EXPECT_EQ(seen.All(), std::vector<wxString>({"Error: Could not create folder " + folder + " (" + why + ")"}))
            << tw::test::SeenBoxes::Listed(seen.All());
        EXPECT_TRUE(tw::test::LogContains("Making the folder " + folder + " failed")) << "the system's words";
        EXPECT_EQ(Query("SELECT count(*) FROM batches WHERE ID=3 AND title='Passage' AND folder='" +
                        SqlEscape(folder) + "'"),
                  1);
    }
    tw::test::Exec(UserDbPath(), "UPDATE batches SET folder='' WHERE ID=3");
}

// Reset Content Wizard Defaults: preferences written with their defaults,
// every buoy and zone unselected, nothing asked.
TEST_F(LibraryApp, ResetContentWizardDefaults)
{
    wxSQLite3Database* zones = app.GetMarineZonesDb();
    ASSERT_NE(zones, nullptr);
    zones->ExecuteUpdate("UPDATE Buoys SET selected=1");
    zones->ExecuteUpdate("UPDATE MZones SET selected=1");
    startup_test::WriteSetting("HomeLocation/ContentBox", "40");
    app.dlPrefs = DLPrefs();
    Command(ID_BATCH_WIZARD_DEFAULTS);
    EXPECT_EQ(startup_test::ReadSetting("HomeLocation/ContentBox"), "15");
    EXPECT_EQ(tw::test::QueryInt(tw::UserDataDir() + "/DB/MarineZones.db", "SELECT count(*) FROM Buoys WHERE selected<>0"),
              0);
    EXPECT_EQ(tw::test::QueryInt(tw::UserDataDir() + "/DB/MarineZones.db", "SELECT count(*) FROM MZones WHERE selected<>0"),
              0);
    EXPECT_GT(tw::test::QueryInt(tw::UserDataDir() + "/DB/MarineZones.db", "SELECT count(*) FROM Buoys"), 0);
    EXPECT_TRUE(Ui().boxes.empty());
}

// Reset Content Wizard Defaults on a marine-zones database whose store runs
// too long, or that another program holds: one box with the sentence alone
// (no code of the database's), and nothing done: every selection as it was,
// the settings file byte for byte as it was and the preferences in memory
// too. Pressed again once the database is free, it resets both.
TEST_F(LibraryApp, ResetContentWizardDefaultsOnAFailingZoneStoreIsToldInWords)
{
    wxSQLite3Database* zones = app.GetMarineZonesDb();
    ASSERT_NE(zones, nullptr);
    zones->SetBusyTimeout(20);
    const wxString path = tw::UserDataDir() + "/DB/MarineZones.db";
    const wxString settings = CRegistry::UserFileName();
    const struct {
        const char* name;
        const char* setUp;     // on the program's own connection, or nullptr: held by another
        const char* shown;
        const char* logged;
    } cases[] = {
        {"a store that runs too long",
         "CREATE TEMP VIEW spin AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000000) "
         "SELECT count(*) FROM n; CREATE TEMP TRIGGER slow AFTER UPDATE ON main.Buoys BEGIN SELECT * FROM spin; END",
         "storing them took too long and was stopped; nothing was changed", "WXSQLITE_ERROR"},
        {"held by another program", nullptr,
         "The marine-zones database (MarineZones.db) is in use by another program, so this could not be done. Please "
         "try again in a moment.",
         "database is locked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zones->ExecuteUpdate("UPDATE Buoys SET selected=1");
        zones->ExecuteUpdate("UPDATE MZones SET selected=1");
        startup_test::WriteSetting("HomeLocation/ContentBox", "40");
        app.dlPrefs = DLPrefs();
        const std::string settingsBefore = tw::test::ReadFile(settings);
        ASSERT_FALSE(settingsBefore.empty());
        tw::test::ResetUi();
        tw::test::ClearLog();
        wxSQLite3Database holder;
        if (c.setUp) {
            zones->ExecuteUpdate(c.setUp);
        } else {
            holder.Open(path);
            holder.ExecuteUpdate("BEGIN EXCLUSIVE");
        }
        {
            tw::test::SeenBoxes seen;
            Command(ID_BATCH_WIZARD_DEFAULTS);
            EXPECT_TRUE(tw::test::RunLoopUntilIdle());
            EXPECT_EQ(seen.All().size(), 1u) << tw::test::SeenBoxes::Listed(seen.All());
        }
        if (c.setUp) {
            zones->ExecuteUpdate("DROP TRIGGER temp.slow; DROP VIEW temp.spin");
        } else {
            holder.ExecuteUpdate("ROLLBACK");
            holder.Close();
        }
        ASSERT_EQ(Ui().boxes.size(), 1u);
        EXPECT_EQ(Ui().boxes[0].caption, "Error");
        EXPECT_EQ(Ui().boxes[0].message, c.shown);
        EXPECT_TRUE(tw::test::LogContains(c.logged)) << "the database's message is logged";
        EXPECT_EQ(tw::test::QueryInt(path, "SELECT count(*) FROM Buoys WHERE selected=0"), 0);
        EXPECT_EQ(tw::test::QueryInt(path, "SELECT count(*) FROM MZones WHERE selected=0"), 0);
        EXPECT_EQ(tw::test::ReadFile(settings), settingsBefore) << "no preference was reset";
        EXPECT_EQ(app.dlPrefs.HomeLocation_ContentBox, 40) << "nor in memory";

        // Again, with the database free: everything is reset, nothing told.
        tw::test::ResetUi();
        Command(ID_BATCH_WIZARD_DEFAULTS);
        EXPECT_TRUE(Ui().boxes.empty());
        EXPECT_EQ(startup_test::ReadSetting("HomeLocation/ContentBox"), "15");
        EXPECT_EQ(app.dlPrefs.HomeLocation_ContentBox, 15);
        EXPECT_EQ(tw::test::QueryInt(path, "SELECT count(*) FROM Buoys WHERE selected<>0"), 0);
        EXPECT_EQ(tw::test::QueryInt(path, "SELECT count(*) FROM MZones WHERE selected<>0"), 0);
    }
}

// Reset Content Wizard Defaults with the settings file on a read-only or a
// full file system: nothing is reset, neither the selections (all 379 buoys
// and 167 zones of the shipped database still chosen) nor the preferences
// (the settings file byte for byte as it was, the record in memory as it
// was), and one box says that the change was not kept and why.
TEST_F(LibraryApp, ResetContentWizardDefaultsWithTheSettingsFileUnwritableChangesNothing)
{
    const wxString path = tw::UserDataDir() + "/DB/MarineZones.db";
    const wxString settings = CRegistry::UserFileName();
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
        wxSQLite3Database* zones = app.GetMarineZonesDb();
        ASSERT_NE(zones, nullptr);
        zones->ExecuteUpdate("UPDATE Buoys SET selected=1");
        zones->ExecuteUpdate("UPDATE MZones SET selected=1");
        const int buoys = tw::test::QueryInt(path, "SELECT count(*) FROM Buoys");
        const int zoneCount = tw::test::QueryInt(path, "SELECT count(*) FROM MZones");
        ASSERT_GT(buoys, 0);
        ASSERT_GT(zoneCount, 0);
        startup_test::WriteSetting("HomeLocation/ContentBox", "40");
        app.dlPrefs = DLPrefs();
        const std::string before = tw::test::ReadFile(settings);
        ASSERT_FALSE(before.empty());
        tw::test::UnwritableFolder unwritable(home.ConfigHome(), c.kind,
                                              [&] { tw::test::WriteFile(settings, before); });
        if (!unwritable.Ready())
            GTEST_SKIP() << unwritable.Reason();
        tw::test::ResetUi();
        {
            tw::test::SeenBoxes seen;
            Command(ID_BATCH_WIZARD_DEFAULTS);
            EXPECT_TRUE(tw::test::RunLoopUntilIdle());
            EXPECT_EQ(seen.All().size(), 1u) << tw::test::SeenBoxes::Listed(seen.All());
        }
        ASSERT_EQ(Ui().boxes.size(), 1u);
        EXPECT_EQ(Ui().boxes[0].caption, "Error");
        EXPECT_TRUE(Ui().boxes[0].message.StartsWith("The settings could not be saved to " + settings + ": " +
                                                     c.reason + ". The change was not kept"))
            << Ui().boxes[0].message;
        EXPECT_EQ(tw::test::QueryInt(path, "SELECT count(*) FROM Buoys WHERE selected=1"), buoys)
            << "no buoy selection cleared";
        EXPECT_EQ(tw::test::QueryInt(path, "SELECT count(*) FROM MZones WHERE selected=1"), zoneCount)
            << "no zone selection cleared";
        EXPECT_EQ(tw::test::ReadFile(settings), before);
        EXPECT_FALSE(wxFileExists(settings + ".new"));
        EXPECT_EQ(app.dlPrefs.HomeLocation_ContentBox, 40) << "nor in memory";
    }
}

// Reset Content Wizard Defaults whose settings folder turns read-only
// between the selections' commit and the settings file's rename (a real
// file system remounted at that step): one box says exactly what was done
// (the selections cleared, the preferences saved once the file can be
// written), the preferences in use are the defaults, and they reach the
// file as soon as it can be written again.
TEST_F(LibraryApp, ResetContentWizardDefaultsWhoseSettingsCannotTakeTheirPlaceSaysWhatWasDone)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "remounting a file system needs root";
    }
    const wxString path = tw::UserDataDir() + "/DB/MarineZones.db";
    const wxString settings = CRegistry::UserFileName();
    wxSQLite3Database* zones = app.GetMarineZonesDb();
    ASSERT_NE(zones, nullptr);
    zones->ExecuteUpdate("UPDATE Buoys SET selected=1");
    zones->ExecuteUpdate("UPDATE MZones SET selected=1");
    startup_test::WriteSetting("HomeLocation/ContentBox", "40");
    app.dlPrefs = DLPrefs();
    const std::string before = tw::test::ReadFile(settings);
    tw::test::SmallDisk disk(home.ConfigHome(), "size=64k,mode=0700");
    ASSERT_TRUE(disk.Ready()) << disk.Reason();
    ASSERT_TRUE(tw::test::WriteFile(settings, before));
    tw::SetSettingsChangeStepHook([&](const char* step) {
        if (std::string(step) == "database committed") {
            ASSERT_TRUE(disk.Remount(true));
        }
    });
    tw::test::ResetUi();
    {
        tw::test::SeenBoxes seen;
        Command(ID_BATCH_WIZARD_DEFAULTS);
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        EXPECT_EQ(seen.All().size(), 1u) << tw::test::SeenBoxes::Listed(seen.All());
    }
    tw::SetSettingsChangeStepHook({});
    ASSERT_EQ(Ui().boxes.size(), 1u);
    EXPECT_EQ(Ui().boxes[0].caption, "Error");
    EXPECT_EQ(Ui().boxes[0].message,
              "Every zone and buoy selection was cleared, but the content wizard's preferences could not be saved to " +
                  settings +
                  ": the file or its folder cannot be written. They are saved with their defaults as soon as that "
                  "file can be written again.");
    EXPECT_EQ(tw::test::QueryInt(path, "SELECT count(*) FROM Buoys WHERE selected<>0"), 0);
    EXPECT_EQ(tw::test::QueryInt(path, "SELECT count(*) FROM MZones WHERE selected<>0"), 0);
    EXPECT_EQ(tw::test::ReadFile(settings), before);
    EXPECT_EQ(app.dlPrefs.HomeLocation_ContentBox, 15) << "the defaults are in use";
    ASSERT_TRUE(disk.Remount(false));
    EXPECT_EQ(startup_test::ReadSetting("HomeLocation/ContentBox"), "15") << "and reach the file";
    EXPECT_FALSE(wxFileExists(settings + ".new"));
    tw::test::ResetUi();
}

// Reset Content Wizard Defaults killed (SIGKILL) at each step of its store,
// in a child of the running program; the program started again then has
// the whole reset (the preference at its default in the file and in memory,
// no buoy or zone chosen) or none of it (the preference and every selection
// as they were), and tells nothing.
TEST_F(LibraryApp, ResetContentWizardDefaultsKilledAtAnyStepIsWholeOrNoneAtTheNextStart)
{
    const wxString path = tw::UserDataDir() + "/DB/MarineZones.db";
    const wxString settings = CRegistry::UserFileName();
    const struct {
        const char* step;
        bool whole;
    } cases[] = {
        {"written beside", false},
        {"database changed", false},
        {"database committed", true},
        {"put in place", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        wxSQLite3Database* zones = app.GetMarineZonesDb();
        ASSERT_NE(zones, nullptr);
        zones->ExecuteUpdate("UPDATE Buoys SET selected=1");
        zones->ExecuteUpdate("UPDATE MZones SET selected=1");
        const int buoys = tw::test::QueryInt(path, "SELECT count(*) FROM Buoys");
        const int zoneCount = tw::test::QueryInt(path, "SELECT count(*) FROM MZones");
        startup_test::WriteSetting("HomeLocation/ContentBox", "40");
        startup_test::WriteSetting("Gateway/username", "skipper");
        app.dlPrefs = DLPrefs();
        ASSERT_TRUE(tw::test::KilledAtSettingsChangeStep(c.step, [this] { Command(ID_BATCH_WIZARD_DEFAULTS); }));

        // This program ends as the killed one did: without writing anything
        // (what its windows write as they close is kept out of the way).
        const wxString beside = settings + ".new";
        const bool besideLeft = wxFileExists(beside);
        if (besideLeft) {
            ASSERT_TRUE(wxRenameFile(beside, beside + ".kept"));
        }
        const std::string settingsLeft = tw::test::ReadFile(settings);
        startup_test::ResetApp();
        ASSERT_TRUE(tw::test::WriteFile(settings, settingsLeft));
        if (besideLeft) {
            ASSERT_TRUE(wxRenameFile(beside + ".kept", beside));
        }

        tw::test::ResetUi();
        tw::test::SeenBoxes seen;
        ASSERT_TRUE(app.Startup());
        library = dynamic_cast<BatchWindow*>(app.topWindow);
        ASSERT_NE(library, nullptr);
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        EXPECT_TRUE(seen.All().empty()) << tw::test::SeenBoxes::Listed(seen.All());
        EXPECT_EQ(startup_test::ReadSetting("HomeLocation/ContentBox"), c.whole ? "15" : "40");
        EXPECT_EQ(app.dlPrefs.HomeLocation_ContentBox, c.whole ? 15 : 40);
        EXPECT_EQ(startup_test::ReadSetting("Gateway/username"), "skipper") << "other settings kept";
        EXPECT_EQ(tw::test::QueryInt(path, "SELECT count(*) FROM Buoys WHERE selected=1"), c.whole ? 0 : buoys);
        EXPECT_EQ(tw::test::QueryInt(path, "SELECT count(*) FROM MZones WHERE selected=1"), c.whole ? 0 : zoneCount);
        EXPECT_FALSE(wxFileExists(beside));
    }
}

// Reset Content Wizard Defaults killed (SIGKILL) while it writes the
// settings file, in a child of the running program: the child is traced,
// and killed as it enters its first write of the file beside the settings,
// which it has made (empty) by then. The program started again has none of
// the reset (or the whole of it), never the selections cleared with the
// preferences kept.
TEST_F(LibraryApp, ResetContentWizardDefaultsKilledWhileWritingTheSettingsIsWholeOrNone)
{
    const wxString path = tw::UserDataDir() + "/DB/MarineZones.db";
    const wxString settings = CRegistry::UserFileName();
    const wxString beside = settings + ".new";
    wxSQLite3Database* zones = app.GetMarineZonesDb();
    ASSERT_NE(zones, nullptr);
    zones->ExecuteUpdate("UPDATE Buoys SET selected=1");
    zones->ExecuteUpdate("UPDATE MZones SET selected=1");
    const int buoys = tw::test::QueryInt(path, "SELECT count(*) FROM Buoys");
    const int zoneCount = tw::test::QueryInt(path, "SELECT count(*) FROM MZones");
    startup_test::WriteSetting("HomeLocation/ContentBox", "40");
    startup_test::WriteSetting("Gateway/username", "skipper");
    app.dlPrefs = DLPrefs();

    const KilledInsideAWrite killed = KilledInsideAWriteTo(beside, [this] {
        // Without turning the loop: the child shares this program's line
        // to the display.
        wxCommandEvent event(wxEVT_MENU, ID_BATCH_WIZARD_DEFAULTS);
        event.SetEventObject(library);
        library->GetEventHandler()->ProcessEvent(event);
    });
    if (killed == KilledInsideAWrite::NotTraced) {
        GTEST_SKIP() << "a child cannot be traced here";
    }
    ASSERT_EQ(killed, KilledInsideAWrite::Killed) << "the child never wrote the settings";
    ASSERT_TRUE(wxFileExists(beside));
    EXPECT_EQ(wxFileName::GetSize(beside), wxULongLong(0)) << "what the kill leaves of the file: the file, empty";

    // This program ends as the killed one did: without writing anything.
    const std::string settingsLeft = tw::test::ReadFile(settings);
    const std::string besideLeft = tw::test::ReadFile(beside);
    startup_test::ResetApp();
    ASSERT_TRUE(tw::test::WriteFile(settings, settingsLeft));
    ASSERT_TRUE(tw::test::WriteFile(beside, besideLeft));

    tw::test::ResetUi();
    tw::test::SeenBoxes seen;
    ASSERT_TRUE(app.Startup());
    library = dynamic_cast<BatchWindow*>(app.topWindow);
    ASSERT_NE(library, nullptr);
    EXPECT_TRUE(tw::test::RunLoopUntilIdle());
    EXPECT_TRUE(seen.All().empty()) << tw::test::SeenBoxes::Listed(seen.All());
    const bool whole = startup_test::ReadSetting("HomeLocation/ContentBox") == "15";
    EXPECT_EQ(startup_test::ReadSetting("HomeLocation/ContentBox"), whole ? "15" : "40");
    EXPECT_EQ(app.dlPrefs.HomeLocation_ContentBox, whole ? 15 : 40);
    EXPECT_EQ(startup_test::ReadSetting("Gateway/username"), "skipper");
    EXPECT_EQ(tw::test::QueryInt(path, "SELECT count(*) FROM Buoys WHERE selected=1"), whole ? 0 : buoys)
        << (whole ? "the preferences reset, the buoys not" : "the buoys cleared, the preferences kept");
    EXPECT_EQ(tw::test::QueryInt(path, "SELECT count(*) FROM MZones WHERE selected=1"), whole ? 0 : zoneCount);
    EXPECT_FALSE(wxFileExists(beside));
}

// The archive switch: toggled twice the stored value is back; the tick
// always shows the stored value, also after the file changed elsewhere.
TEST_F(LibraryApp, ArchiveSwitchFollowsTheStoredSetting)
{
    auto tick = [this] {
        wxUpdateUIEvent update(ID_BATCH_ARCHIVE_FILES);
        update.SetEventObject(library);
        library->GetEventHandler()->ProcessEvent(update);
        EXPECT_TRUE(update.GetSetChecked());
        return update.GetChecked();
    };
    const bool before = CRegistry().m_archive;
    EXPECT_EQ(tick(), before);
    Command(ID_BATCH_ARCHIVE_FILES);
    EXPECT_EQ(CRegistry().m_archive, !before);
    EXPECT_EQ(tick(), !before);
    Command(ID_BATCH_ARCHIVE_FILES);
    EXPECT_EQ(CRegistry().m_archive, before);
    EXPECT_EQ(tick(), before);
    startup_test::WriteSetting("Misc/archive", before ? "0" : "1");
    EXPECT_EQ(tick(), !before);
}

// The content wizard: cancelled, the Library stays; finished, the saved
// Basic area is forgotten and the Portal replaces the Library.
TEST_F(LibraryApp, ContentWizard)
{
    app.SetBasicHomePosition(47, -122, 15);
    Command(ID_BATCH_TOOL_WIZARD);
    ASSERT_EQ(wizardCalls.size(), 1u);
    EXPECT_EQ(wizardCalls[0].parent, library);
    EXPECT_EQ(wizardCalls[0].page, 0);
    EXPECT_EQ(app.topWindow, library);
    EXPECT_TRUE(app.HasBasicHomePosition());

    wizardFinishes = true;
    wxWeakRef<wxFrame> ref(library);
    Command(ID_BATCH_CONTENT_WIZARD);
    EXPECT_TRUE(WaitFor([&] { return !ref; }));
    EXPECT_EQ(app.viewMode, TidewrightApp::kModePortal);
    EXPECT_FALSE(app.HasBasicHomePosition());
    EXPECT_NE(app.topWindow, nullptr);
    library = nullptr;
}

// The windows and dialogs the commands open.
TEST_F(LibraryApp, CommandsOpenTheirWindows)
{
    // Find (menu and tool): a new modeless dialog each time.
    Command(ID_BATCH_FIND);
    Command(ID_BATCH_TOOL_FIND);
    const std::vector<Find*> finds = TopLevel<Find>();
    ASSERT_EQ(finds.size(), 2u);
    for (Find* f : finds) {
        EXPECT_EQ(f->GetId(), ID_FIND);
        EXPECT_EQ(f->GetTitle(), "Find");
        EXPECT_EQ(f->GetParent(), library);
        EXPECT_TRUE(f->IsShown());
        EXPECT_FALSE(f->IsModal());
    }

    // Launch Wizard Download: the suggestions window, modeless.
    Command(ID_BATCH_WIZARD_DOWNLOAD);
    const std::vector<WizardTreeWindow*> trees = TopLevel<WizardTreeWindow>();
    ASSERT_EQ(trees.size(), 1u);
    EXPECT_EQ(trees[0]->GetId(), ID_WIZARDTREEWINDOW);
    EXPECT_EQ(trees[0]->GetTitle(), "Wizard Content Suggestions");
    EXPECT_EQ(trees[0]->GetParent(), library);
    EXPECT_EQ(trees[0]->GetSize(), wxSize(700, 540));

    // Settings: the connection settings dialog, modal, then gone.
    {
        library_test::ModalDriver driver;
        Command(ID_BATCH_SETTINGS);
        ASSERT_EQ(driver.shown.size(), 1u);
        EXPECT_EQ(driver.shown[0].className, "ConnSettings");
        EXPECT_EQ(driver.shown[0].id, 10093);
        EXPECT_EQ(driver.shown[0].title, "Connection Settings");
    }
    EXPECT_TRUE(TopLevel<ConnSettings>().empty());

    // User Guide: no guide is installed here, which the user is told.
    Command(ID_BATCH_USER_GUIDE);
    EXPECT_EQ(Ui().boxes.size(), 1u);

    // The About box's record.
    const wxAboutDialogInfo about = BatchWindow::AboutInformation();
    EXPECT_EQ(about.GetName(), "TALVO Tidewright");
    EXPECT_EQ(about.GetVersion(), "3.05");
    EXPECT_EQ(about.GetDescription(),
              "Easy, reliable access to thousands of weather and ocean data spanning the globe         ");
    EXPECT_TRUE(about.HasCopyright());
    EXPECT_TRUE(about.HasWebSite());
    EXPECT_EQ(about.GetDevelopers().size(), 3u);
}

// Basic and Portal (menus and tools) leave the Library; Portal forgets the
// saved Basic area, Basic keeps it.
TEST_F(LibraryApp, ModeSwitches)
{
    app.SetBasicHomePosition(47, -122, 15);
    wxWeakRef<wxFrame> ref(library);
    Command(ID_BATCH_TOOL_BASIC);
    EXPECT_TRUE(WaitFor([&] { return !ref; }));
    EXPECT_EQ(app.viewMode, TidewrightApp::kModeBasic);
    EXPECT_TRUE(app.HasBasicHomePosition());

    app.ChangeWindowMode(TidewrightApp::kModeLibrary);
    library = dynamic_cast<BatchWindow*>(app.topWindow);
    ASSERT_NE(library, nullptr);
    ref = library;
    Command(ID_BATCH_PORTAL_MODE);
    EXPECT_TRUE(WaitFor([&] { return !ref; }));
    EXPECT_EQ(app.viewMode, TidewrightApp::kModePortal);
    EXPECT_FALSE(app.HasBasicHomePosition());
    library = nullptr;
}

// The window opens with the keyboard in the batches list: a Return typed
// right after the start stays in the Library and does not act as the first
// tool (Basic mode).
TEST_F(LibraryApp, OpensWithTheKeyboardInTheBatchesList)
{
    auto inBatchesList = [this] {
        for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
            if (w == library->m_batchesList)
                return true;
        return false;
    };
    // Without a window manager the keyboard goes where the pointer is: it
    // rests over the window (no click) as a user's would.
    library->Raise();
    wxUIActionSimulator keys;
    keys.MouseMove(library->GetScreenRect().GetBottomRight() - wxPoint(20, 20));
    EXPECT_TRUE(WaitFor([&] {
        return wxWindow::FindFocus() && wxGetTopLevelParent(wxWindow::FindFocus()) == library;
    })) << "no control of the window has the keyboard focus";
    EXPECT_TRUE(inBatchesList()) << "focus on "
                                 << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetClassInfo()->GetClassName()
                                                           : L"nothing");

    wxWeakRef<wxFrame> ref(library);
    keys.Char(WXK_RETURN);
    Pump(300);
    ASSERT_TRUE(ref) << "Return switched the mode";
    EXPECT_EQ(app.topWindow, library);
    EXPECT_EQ(app.viewMode, TidewrightApp::kModeLibrary);
}
