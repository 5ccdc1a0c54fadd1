// The Library window's commands with the user database held or read by
// another program, or on a full disk: every command leaves the program
// running, says so in one "Error" box, and the store and the lists keep
// agreeing (nothing removed from a list that is still stored, nothing
// listed that was not stored).
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "library/LibraryFixtures.h"
#include "ModalDriver.h"

#include "model/BatchFile.h"
#include "windows/common/ErrorGate.h"
#include "windows/library/BatchDialog.h"

#include <wx/wxsqlite3.h>

namespace library_test {
namespace {

using tw::test::Ui;

class LockedStoreTest : public LibraryTest
{
public:
    // Everything the store holds, as text.
    wxString StoredState()
    {
        wxString text;
        for (const char* sql : {"SELECT ID,title,status FROM batches ORDER BY ID",
                                "SELECT batchID,productID,status FROM batch_items ORDER BY ID"}) {
            wxSQLite3ResultSet rs = app.userDb->ExecuteQuery(sql);
            while (rs.NextRow())
                text << rs.GetAsString(0) << "|" << rs.GetAsString(1) << "|" << rs.GetAsString(2) << "\n";
            rs.Finalize();
            text << "--\n";
        }
        return text;
    }
    // What both lists show: ids and their check or status pictures.
    wxString ListedState(bool items = true) const
    {
        wxString text;
        const wxListCtrl* batches = window->m_batchesList;
        for (long row = 0; row < batches->GetItemCount(); ++row)
            text << window->BatchIdOfRow(row) << ":" << Image(batches, row) << " ";
        text << "| ";
        if (!items)
            return text;
        const wxListCtrl* list = window->m_itemsList;
        for (long row = 0; row < list->GetItemCount(); ++row)
            text << reinterpret_cast<CFileInfo*>(list->GetItemData(row))->info.FileID << ":" << Image(list, row)
                 << " ";
        return text;
    }
    void Lock()
    {
        locker.Open(dir / "zir_user.db");
        locker.ExecuteUpdate("BEGIN EXCLUSIVE");
        // The program's own wait for a lock, shortened for the test.
        app.userDb->SetBusyTimeout(20);
    }
    void Unlock()
    {
        locker.ExecuteUpdate("ROLLBACK");
        locker.Close();
    }
    // Another program reading the store (a backup tool, a database
    // browser): a read transaction kept open on a second connection, so
    // that no commit can take the file meanwhile. Ended by Unlock().
    void StartReading()
    {
        locker.Open(dir / "zir_user.db");
        locker.ExecuteUpdate("BEGIN");
        locker.ExecuteScalar("SELECT count(*) FROM batches");
        app.userDb->SetBusyTimeout(20);
    }
    // A full disk for the store: from the `failing`th row that the
    // program's connection inserts, updates or deletes in `batches` or
    // `batch_items` on, the write needs room that the disk does not have
    // and fails as on a full disk (SQLITE_FULL, "database or disk is full").
    void FillDisk(int failing = 1)
    {
        wxSQLite3Database& db = *app.userDb;
        db.ExecuteUpdate("CREATE TEMP TABLE writes (n)");
        db.ExecuteUpdate("CREATE TEMP TABLE ballast (b)");
        db.ExecuteUpdate("PRAGMA temp.max_page_count = 64");
        for (const char* table : {"batches", "batch_items"})
            for (const char* change : {"INSERT", "UPDATE", "DELETE"})
                db.ExecuteUpdate(wxString::Format(
                    "CREATE TEMP TRIGGER full_%s_%s AFTER %s ON main.%s BEGIN "
                    "INSERT INTO writes VALUES (1); "
                    "INSERT INTO ballast SELECT zeroblob(1000000) WHERE (SELECT count(*) FROM writes) >= %d; END",
                    table, change, change, table, failing));
    }
    void FreeDisk()
    {
        wxSQLite3Database& db = *app.userDb;
        for (const char* table : {"batches", "batch_items"})
            for (const char* change : {"INSERT", "UPDATE", "DELETE"})
                db.ExecuteUpdate(wxString::Format("DROP TRIGGER IF EXISTS temp.full_%s_%s", table, change));
        db.ExecuteUpdate("DROP TABLE IF EXISTS temp.writes");
        db.ExecuteUpdate("DROP TABLE IF EXISTS temp.ballast");
    }
    // Ends what StartReading, Lock or FillDisk began.
    void Release()
    {
        if (locker.IsOpen())
            Unlock();
        FreeDisk();
    }
    static int ErrorBoxes()
    {
        int n = 0;
        for (const auto& box : Ui().boxes)
            n += box.caption == "Error";
        return n;
    }
    void DropOn(wxListCtrl* list, const wxPoint& at, const wxString& text)
    {
        auto* target = static_cast<wxTextDropTarget*>(list->GetDropTarget());
        EXPECT_FALSE(target->OnDropText(at.x, at.y, text)) << "a drop the store refused is not taken";
        EXPECT_EQ(ErrorBoxes(), 0) << "no box while the drag holds the pointer";
    }

    // New Batch, its dialog answered OK with a title and folder.
    void NewBatchAnsweredOk()
    {
        BatchWindow::SetBatchDialogRunner([this](CBatch& batch, bool) {
            batch.info.title = "Fresh";
            batch.info.folder = dir / "Fresh";
            return static_cast<int>(wxID_OK);
        });
        window->LaunchNewBatchDlg();
    }

    wxSQLite3Database locker;
};

TEST_F(LockedStoreTest, EveryCommandOnALockedStoreKeepsTheProgramTheStoreAndTheLists)
{
    struct Case {
        const char* name;
        std::function<void(LockedStoreTest&)> prepare;   // before the lock
        std::function<void(LockedStoreTest&)> act;       // with the store locked
        bool itemsEmptied;                               // the items list could not be read
    };
    auto none = [](LockedStoreTest&) {};
    auto selectG1 = [](LockedStoreTest& t) { t.ClickRow(t.window->m_itemsList, t.RowOfItem("G1")); };
    const Case cases[] = {
        {"Batch > Enable/Disable (10064)", none,
         [](LockedStoreTest& t) {
             wxCommandEvent e(wxEVT_MENU, ID_BATCH_ENABLE_TOGGLE);
             t.window->GetEventHandler()->ProcessEvent(e);
         },
         false},
        {"click on the status column", none,
         [](LockedStoreTest& t) {
             t.Mouse(t.window->m_batchesList, wxEVT_LEFT_DOWN, RowPoint(t.window->m_batchesList, t.RowOfBatch(3), 0));
         },
         false},
        {"click on the check column", none,
         [](LockedStoreTest& t) {
             t.Mouse(t.window->m_itemsList, wxEVT_LEFT_DOWN, RowPoint(t.window->m_itemsList, t.RowOfItem("G1"), 0));
         },
         false},
        {"Batch > Delete (10025) answered Yes", none,
         [](LockedStoreTest& t) {
             tw::test::AnswerBox(wxYES);
             wxCommandEvent e(wxEVT_MENU, ID_BATCH_DELETE_BATCH);
             t.window->GetEventHandler()->ProcessEvent(e);
         },
         false},
        {"Delete key in the batches list answered Yes", none,
         [](LockedStoreTest& t) {
             tw::test::AnswerBox(wxYES);
             t.Key(t.window->m_batchesList, WXK_DELETE);
         },
         false},
        {"Delete key in the items list answered Yes", selectG1,
         [](LockedStoreTest& t) {
             tw::test::AnswerBox(wxYES);
             t.Key(t.window->m_itemsList, WXK_DELETE);
         },
         false},
        {"Ctrl+X in the items list answered Yes", selectG1,
         [](LockedStoreTest& t) {
             tw::test::AnswerBox(wxYES);
             t.Key(t.window->m_itemsList, 'X', true);
         },
         false},
        {"paste into another batch",
         [](LockedStoreTest& t) {
             t.ClickRow(t.window->m_itemsList, t.RowOfItem("G1"));
             t.Key(t.window->m_itemsList, 'C', true);
             t.ClickRow(t.window->m_batchesList, t.RowOfBatch(5));
         },
         [](LockedStoreTest& t) { t.Key(t.window->m_itemsList, 'V', true); }, false},
        {"choosing another batch", none,
         [](LockedStoreTest& t) { t.ClickRow(t.window->m_batchesList, t.RowOfBatch(4)); }, true},
        {"drop on a batch row", none,
         [](LockedStoreTest& t) {
             t.DropOn(t.window->m_batchesList, RowPoint(t.window->m_batchesList, t.RowOfBatch(3), 1),
                      "TALVO_DATAFILE_G4");
         },
         false},
        {"drop on the items list", none,
         [](LockedStoreTest& t) { t.DropOn(t.window->m_itemsList, wxPoint(5, 5), "TALVO_DATAFILE_G4"); }, false},
        {"Start Transfer", none,
         [](LockedStoreTest& t) {
             wxCommandEvent e(wxEVT_MENU, ID_BATCH_START_TRANSFER);
             t.window->GetEventHandler()->ProcessEvent(e);
         },
         false},
        {"end of a transfer", none,
         [](LockedStoreTest& t) {
             wxCommandEvent done;
             done.SetInt(1);
             t.window->OnTransferDone(done);
         },
         false},
        {"New Batch answered OK", none,
         [](LockedStoreTest& t) { t.NewBatchAnsweredOk(); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetStore();
        Open();
        ClickRow(window->m_batchesList, RowOfBatch(3));
        c.prepare(*this);
        const wxString stored = StoredState();
        const wxString listed = ListedState(!c.itemsEmptied);
        tw::test::ResetUi();

        Lock();
        EXPECT_NO_THROW(c.act(*this));
        Pump(30);
        Unlock();

        EXPECT_EQ(ErrorBoxes(), 1);
        EXPECT_EQ(StoredState(), stored);
        EXPECT_EQ(ListedState(!c.itemsEmptied), listed);
        if (c.itemsEmptied) {
            EXPECT_EQ(window->m_itemsList->GetItemCount(), 0) << "nothing listed that the store did not give";
        }
        // No transfer window was opened.
        for (wxWindow* w : wxTopLevelWindows)
            EXPECT_TRUE(w == window || !w->IsShown()) << w->GetLabel();
        BatchWindow::SetBatchDialogRunner([](CBatch&, bool) { return static_cast<int>(wxID_CANCEL); });
    }
}

} // namespace
} // namespace library_test

namespace library_test {
namespace {

// A restore while the user database is held elsewhere: the user is told, and
// the store and the batches list keep every batch.
// A restore that another program holding or reading the store refuses
// (its commit cannot take the file) keeps every batch and row, says so in
// one box and leaves the connection outside any transaction.
TEST_F(LockedStoreTest, RestoreOnALockedStoreKeepsTheBatchesAndTheirRows)
{
    struct Case {
        const char* name;
        std::function<void(LockedStoreTest&)> start;
    };
    const Case cases[] = {
        {"another program holding the store", [](LockedStoreTest& t) { t.Lock(); }},
        {"another program reading the store", [](LockedStoreTest& t) { t.StartReading(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetStore();
        Open();
        const wxString backup = dir / "backup.rvl";
        ASSERT_TRUE(CBatchFile::BackupBatches(backup));
        ClickRow(window->m_batchesList, RowOfBatch(3));
        const wxString stored = StoredState();
        const wxString listed = ListedState(false);
        tw::test::ResetUi();
        {
            SeenBoxes seen;
            c.start(*this);
            tw::test::AnswerChooser(backup);
            tw::test::AnswerBox(wxYES);
            wxCommandEvent restore(wxEVT_MENU, ID_BATCH_RESTORE_BATCHES);
            EXPECT_NO_THROW(window->GetEventHandler()->ProcessEvent(restore));
            EXPECT_TRUE(tw::test::RunLoopUntilIdle());
            Unlock();
            const std::vector<wxString> failures = seen.Failures();
            ASSERT_EQ(failures.size(), 1u) << SeenBoxes::Listed(seen.All());
            EXPECT_TRUE(failures[0].Contains("could not be restored: The batch store (zir_user.db) is in use"))
                << failures[0];
        }
        EXPECT_FALSE(tw::test::BoxShown("imported"));
        EXPECT_TRUE(app.userDb->GetAutoCommit()) << "the connection is left inside a transaction";
        EXPECT_EQ(StoredState(), stored);
        EXPECT_EQ(ListedState(false), listed);
    }
}

// A paste the store fails part-way through stores nothing and lists
// nothing: the user sees one box and can paste again. The store fails at
// the first or at a later insert of the paste, as a full disk would.
TEST_F(LockedStoreTest, APasteCutPartWayStoresNothing)
{
    for (const int failingInsert : {1, 2, 3}) {
        SCOPED_TRACE(failingInsert);
        ResetStore();
        StoreBatches({{7, "Source", -1, 1, {{"G1", 1}, {"G2", 1}, {"W1", 0}}}});
        Open();
        ClickRow(window->m_batchesList, RowOfBatch(7));
        for (const char* id : {"G1", "G2", "W1"})
            window->m_itemsList->SetItemState(RowOfItem(id), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        Key(window->m_itemsList, 'C', true);
        ASSERT_EQ(window->m_itemClipboard.GetCount(), 3u);
        ClickRow(window->m_batchesList, RowOfBatch(5));
        const wxString stored = StoredState();
        const wxString listed = ListedState();
        tw::test::ResetUi();

        app.userDb->ExecuteUpdate(wxString::Format(
            "CREATE TEMP TRIGGER full_disk BEFORE INSERT ON main.batch_items "
            "WHEN (SELECT count(*) FROM main.batch_items WHERE batchID=5) >= %d "
            "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END",
            failingInsert - 1));
        EXPECT_NO_THROW(Key(window->m_itemsList, 'V', true));
        Pump(30);
        app.userDb->ExecuteUpdate("DROP TRIGGER temp.full_disk");

        EXPECT_EQ(ErrorBoxes(), 1);
        EXPECT_EQ(StoredState(), stored);
        EXPECT_EQ(ListedState(), listed);
        EXPECT_EQ(window->m_itemsList->GetItemCount(), 0);

        // Pasted again, all of it arrives.
        Key(window->m_itemsList, 'V', true);
        EXPECT_EQ(ErrorBoxes(), 1);
        for (const char* id : {"G1", "G2", "W1"})
            EXPECT_EQ(ItemRows(5, id), 1) << id;
        EXPECT_EQ(window->m_itemsList->GetItemCount(), 3);
    }
}

} // namespace
} // namespace library_test

namespace library_test {
namespace {

// What the user is told of a store another program holds.
constexpr const char* kHeldText = "The batch store (zir_user.db) is in use by another program";

// Every failed command is one box, in words the user can act on; the
// database's own text is in the log only, and no box of the log's own comes.
TEST_F(LockedStoreTest, AFailedCommandIsOneBoxAndOneLogLine)
{
    struct Case {
        const char* name;
        std::function<void(LockedStoreTest&)> act;
        const char* caption;   // of the one box
    };
    const Case cases[] = {
        {"Batch > Enable/Disable (10064)",
         [](LockedStoreTest& t) {
             wxCommandEvent e(wxEVT_MENU, ID_BATCH_ENABLE_TOGGLE);
             t.window->GetEventHandler()->ProcessEvent(e);
         },
         "Error"},
        {"click on the status column of another batch",
         [](LockedStoreTest& t) {
             t.Mouse(t.window->m_batchesList, wxEVT_LEFT_DOWN, RowPoint(t.window->m_batchesList, t.RowOfBatch(4), 0));
         },
         "Error"},
        {"choosing another batch",
         [](LockedStoreTest& t) { t.ClickRow(t.window->m_batchesList, t.RowOfBatch(4)); }, "Error"},
        {"New Batch answered OK",
         [](LockedStoreTest& t) { t.NewBatchAnsweredOk(); }, "Error"},
        {"New Batch dialog opened on a locked store",
         [](LockedStoreTest& t) {
             BatchWindow::SetBatchDialogRunner({});
             ModalDriver driver;
             t.window->LaunchNewBatchDlg();
         },
         "Error"},
        {"OK in the New Batch dialog itself (the dialog stays, then Cancel)",
         [](LockedStoreTest& t) {
             // The store is taken while the dialog is open.
             t.Unlock();
             BatchWindow::SetBatchDialogRunner({});
             ModalDriver driver;
             bool stayed = false;
             driver.On("NewBatch", [&](wxDialog* d) {
                 t.Lock();
                 static_cast<NewBatch*>(d)->m_name->ChangeValue("Fresh");
                 Press(d, ID_NEWBATCH_OK);
                 stayed = d->IsModal();
                 if (stayed)
                     Press(d, ID_NEWBATCH_CANCEL);
             });
             t.window->LaunchNewBatchDlg();
             EXPECT_TRUE(stayed) << "the user's entries are kept for another OK";
         },
         "Error"},
        {"Batch > Import Batch",
         [](LockedStoreTest& t) {
             tw::test::AnswerChooser(t.dir / "alpha.rvl");
             wxCommandEvent e(wxEVT_MENU, ID_BATCH_IMPORT_BATCH);
             t.window->GetEventHandler()->ProcessEvent(e);
         },
         "Notice"},
        {"Batch > Restore Batches answered Yes",
         [](LockedStoreTest& t) {
             tw::test::AnswerChooser(t.dir / "backup.rvl");
             tw::test::AnswerBox(wxYES);
             wxCommandEvent e(wxEVT_MENU, ID_BATCH_RESTORE_BATCHES);
             t.window->GetEventHandler()->ProcessEvent(e);
         },
         "Notice"},
        // The file is not touched: the store failed before anything was written.
        {"Batch > Export Batch",
         [](LockedStoreTest& t) {
             tw::test::AnswerChooser(t.dir / "exported.rvl");
             wxCommandEvent e(wxEVT_MENU, ID_BATCH_EXPORT_BATCH);
             t.window->GetEventHandler()->ProcessEvent(e);
             EXPECT_FALSE(wxFileExists(t.dir / "exported.rvl"));
         },
         "Error"},
        {"Batch > Export Batch over a file answered Yes",
         [](LockedStoreTest& t) {
             ASSERT_TRUE(tw::test::WriteFile(t.dir / "kept.rvl", "keep me"));
             tw::test::AnswerChooser(t.dir / "kept.rvl");
             tw::test::AnswerBox(wxYES);
             wxCommandEvent e(wxEVT_MENU, ID_BATCH_EXPORT_BATCH);
             t.window->GetEventHandler()->ProcessEvent(e);
             EXPECT_EQ(tw::test::ReadFile(t.dir / "kept.rvl"), "keep me");
         },
         "Error"},
        {"Batch > Backup Batches",
         [](LockedStoreTest& t) {
             tw::test::AnswerChooser(t.dir / "backed-up.rvl");
             wxCommandEvent e(wxEVT_MENU, ID_BATCH_BACKUP_BATCHES);
             t.window->GetEventHandler()->ProcessEvent(e);
             EXPECT_FALSE(wxFileExists(t.dir / "backed-up.rvl"));
         },
         "Error"},
    };
    ASSERT_TRUE(CBatchFile::ExportBatch(dir / "alpha.rvl", 3));
    ASSERT_TRUE(CBatchFile::BackupBatches(dir / "backup.rvl"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetStore();
        Open();
        ClickRow(window->m_batchesList, RowOfBatch(3));
        const wxString stored = StoredState();
        tw::test::ResetUi();
        tw::test::ClearLog();
        {
            SeenBoxes seen;
            Lock();
            EXPECT_NO_THROW(c.act(*this));
            EXPECT_TRUE(tw::test::RunLoopUntilIdle());
            Unlock();
            const std::vector<wxString> failures = seen.Failures();
            EXPECT_EQ(failures.size(), 1u) << SeenBoxes::Listed(seen.All());
            EXPECT_FALSE(Ui().boxes.empty());
            if (!Ui().boxes.empty()) {
                const auto& box = Ui().boxes.back();
                EXPECT_EQ(box.caption, c.caption);
                EXPECT_TRUE(box.message.Contains(kHeldText)) << box.message;
                EXPECT_TRUE(box.message.Contains("try again")) << box.message;
                EXPECT_FALSE(box.message.Contains("database is locked")) << box.message;
            }
        }
        int errorLines = 0;
        bool technical = false;
        for (const auto& entry : tw::test::CapturedLog()) {
            errorLines += entry.level == wxLOG_Error;
            technical = technical || entry.text.Contains("database is locked");
        }
        EXPECT_GE(errorLines, 1) << "the failure stays in the log";
        EXPECT_TRUE(technical) << "the database's own text is logged";
        EXPECT_EQ(StoredState(), stored);
        BatchWindow::SetBatchDialogRunner([](CBatch&, bool) { return static_cast<int>(wxID_CANCEL); });
    }
}

// The Edit menu's commands are queued keys, handled after the command: what
// their work meets (here the question itself fails) is told in the gate's
// box, and the program's loop runs on.
TEST_F(LockedStoreTest, AFailureInAQueuedEditCommandIsToldAndTheLoopRunsOn)
{
    ResetStore();
    Open();
    ClickRow(window->m_batchesList, RowOfBatch(3));
    ClickRow(window->m_itemsList, RowOfItem("G1"));
    tw::test::ResetUi();
    int questions = 0;
    tw::SetMessageBoxHandler([&questions](const tw::MessageBoxRequest& request) {
        Ui().boxes.push_back(request);
        if (request.caption == "Confirm Delete") {
            ++questions;
            throw wxSQLite3Exception(5, "database is locked");
        }
        return static_cast<int>(wxOK);
    });
    wxCommandEvent del(wxEVT_MENU, ID_BATCH_DELETE_ITEMS);
    window->GetEventHandler()->ProcessEvent(del);
    EXPECT_EQ(questions, 0) << "queued, not handled inside the command";
    EXPECT_NO_THROW(EXPECT_TRUE(tw::test::RunLoopUntilIdle()));
    EXPECT_EQ(questions, 1);
    int errors = 0;
    for (const auto& box : Ui().boxes)
        errors += box.caption == "Error" && box.message.Contains(kHeldText);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(ItemRows(3, "G1"), 1);
}

} // namespace
} // namespace library_test

namespace library_test {
namespace {

// A left click with the real pointer (the X server's test extension,
// through xdotool) in column 1 of a batches-list row.
bool PointerClick(wxListCtrl* list, long row)
{
    Pump(20);
    const wxPoint at = LibraryTest::RowArea(list)->ClientToScreen(LibraryTest::RowPoint(list, row, 1));
    const std::string args = "mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1";
    return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()) == 0;
}

// The list tells nothing of a click on the row already selected: once the
// store is free again, a click on the highlighted row whose items could not
// be read shows them (after a failed selection, and after a failed restore).
TEST_F(LockedStoreTest, AClickOnTheSelectedRowReadsItsItemsAgain)
{
    ASSERT_EQ(std::system("command -v xdotool >/dev/null 2>&1"), 0) << "xdotool is needed";
    struct Case {
        const char* name;
        int batch;                          // the highlighted row's
        std::function<void(LockedStoreTest&)> fail;   // with the store locked
        std::set<wxString> items;           // shown after the click
        const char* heading;
    };
    const Case cases[] = {
        {"choosing another batch failed", 4,
         [](LockedStoreTest& t) { t.ClickRow(t.window->m_batchesList, t.RowOfBatch(4)); }, {"G2", "G3"}, "beta"},
        {"Restore Batches failed", 3,
         [](LockedStoreTest& t) {
             tw::test::AnswerChooser(t.dir / "backup.rvl");
             tw::test::AnswerBox(wxYES);
             wxCommandEvent e(wxEVT_MENU, ID_BATCH_RESTORE_BATCHES);
             t.window->GetEventHandler()->ProcessEvent(e);
         },
         {"G1", "W1"}, "Alpha"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetStore();
        Open();
        window->Raise();
        ASSERT_TRUE(CBatchFile::BackupBatches(dir / "backup.rvl"));
        ClickRow(window->m_batchesList, RowOfBatch(3));
        tw::test::ResetUi();
        Lock();
        c.fail(*this);
        Unlock();
        ASSERT_EQ(Selected(window->m_batchesList), std::vector<long>({RowOfBatch(c.batch)}));
        ASSERT_EQ(window->m_itemsList->GetItemCount(), 0);
        const size_t boxes = Ui().boxes.size();

        ASSERT_TRUE(PointerClick(window->m_batchesList, RowOfBatch(c.batch)));
        EXPECT_TRUE(WaitFor([&] { return window->m_itemsList->GetItemCount() > 0; }));
        std::set<wxString> shown;
        for (long row = 0; row < window->m_itemsList->GetItemCount(); ++row)
            shown.insert(reinterpret_cast<CFileInfo*>(window->m_itemsList->GetItemData(row))->info.FileID);
        EXPECT_EQ(shown, c.items);
        wxListItem heading;
        heading.SetMask(wxLIST_MASK_TEXT);
        window->m_itemsList->GetColumn(0, heading);
        EXPECT_EQ(heading.GetText(), c.heading);
        EXPECT_EQ(Query("SELECT status FROM batches WHERE ID=" + std::to_string(c.batch)),
                  c.batch == 3 ? 1 : 0) << "the click read, it did not flip";
        EXPECT_EQ(Ui().boxes.size(), boxes);
        Close();
    }
}

} // namespace
} // namespace library_test

namespace library_test {
namespace {

// What the user is told of a store on a full disk.
constexpr const char* kFullText = "The disk holding the batch store (zir_user.db) is full, so nothing was changed.";

// A store refused by another program reading it (the commit cannot take the
// file), or by a full disk at any of the rows a command writes: every
// command that changes the store changes nothing in it and in the lists,
// says so in one "Error" box that names the store and the cause, keeps the
// database's text for the log, and leaves the store's connection outside
// any transaction (a later change is stored by itself).
TEST_F(LockedStoreTest, ACommandTheStoreRefusesChangesNothingAndIsToldOnce)
{
    struct Command {
        const char* name;
        std::function<void(LockedStoreTest&)> prepare;   // batch 3 is selected
        std::function<void(LockedStoreTest&)> act;
        int writes;   // rows the command inserts, updates or deletes
    };
    auto none = [](LockedStoreTest&) {};
    auto menu = [](int id) {
        return [id](LockedStoreTest& t) {
            wxCommandEvent e(wxEVT_MENU, id);
            t.window->GetEventHandler()->ProcessEvent(e);
        };
    };
    auto selectG1AndW1 = [](LockedStoreTest& t) {
        for (const char* id : {"G1", "W1"})
            t.window->m_itemsList->SetItemState(t.RowOfItem(id), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        t.window->m_lastSelectedList = t.window->m_itemsList;
    };
    const Command commands[] = {
        {"paste of two items into an empty batch",
         [selectG1AndW1](LockedStoreTest& t) {
             t.ClickRow(t.window->m_itemsList, t.RowOfItem("G1"));
             selectG1AndW1(t);
             t.Key(t.window->m_itemsList, 'C', true);
             t.ClickRow(t.window->m_batchesList, t.RowOfBatch(5));
         },
         [](LockedStoreTest& t) { t.Key(t.window->m_itemsList, 'V', true); }, 2},
        {"Delete key on two items answered Yes",
         [selectG1AndW1](LockedStoreTest& t) {
             t.ClickRow(t.window->m_itemsList, t.RowOfItem("G1"));
             selectG1AndW1(t);
         },
         [](LockedStoreTest& t) {
             tw::test::AnswerBox(wxYES);
             t.Key(t.window->m_itemsList, WXK_DELETE);
         },
         2},
        {"Batch > Delete answered Yes", none,
         [menu](LockedStoreTest& t) {
             tw::test::AnswerBox(wxYES);
             menu(ID_BATCH_DELETE_BATCH)(t);
         },
         4},
        {"New Batch answered OK", none, [](LockedStoreTest& t) { t.NewBatchAnsweredOk(); }, 1},
        {"Batch > Properties answered OK", none,
         [menu](LockedStoreTest& t) {
             BatchWindow::SetBatchDialogRunner([](CBatch& batch, bool) {
                 batch.info.description = "Typed";
                 batch.info.status = 0;
                 return static_cast<int>(wxID_OK);
             });
             menu(ID_BATCH_PROPERTIES)(t);
         },
         1},
        {"Disable All Batches", none, menu(ID_BATCH_CTX_DISABLE_ALL), 5},
        {"Enable All Batches", none, menu(ID_BATCH_CTX_ENABLE_ALL), 5},
        {"Delete All Disabled Batches (4 and 6)",
         [](LockedStoreTest& t) {
             t.Mouse(t.window->m_batchesList, wxEVT_LEFT_DOWN,
                     RowPoint(t.window->m_batchesList, t.RowOfBatch(6), 0));
         },
         menu(ID_BATCH_CTX_DELETE_DISABLED), 5},
    };
    struct Refusal {
        std::string name;
        std::function<void(LockedStoreTest&)> start;
        const char* told;     // in the box
        const char* logged;   // the database's own text
    };
    for (const Command& c : commands) {
        std::vector<Refusal> refusals = {
            {"another program reading the store", [](LockedStoreTest& t) { t.StartReading(); }, kHeldText,
             "database is locked"}};
        for (int n = 1; n <= c.writes; ++n)
            refusals.push_back({"a full disk at write " + std::to_string(n),
                                [n](LockedStoreTest& t) { t.FillDisk(n); }, kFullText, "database or disk is full"});
        for (const Refusal& r : refusals) {
            SCOPED_TRACE(std::string(c.name) + ", " + r.name);
            ResetStore();
            Open();
            ClickRow(window->m_batchesList, RowOfBatch(3));
            c.prepare(*this);
            const wxString stored = StoredState();
            const wxString listed = ListedState();
            tw::test::ResetUi();
            tw::test::ClearLog();
            {
                SeenBoxes seen;
                r.start(*this);
                EXPECT_NO_THROW(c.act(*this));
                EXPECT_TRUE(tw::test::RunLoopUntilIdle());
                Release();
                const std::vector<wxString> failures = seen.Failures();
                EXPECT_EQ(failures.size(), 1u) << SeenBoxes::Listed(seen.All());
                for (const wxString& box : failures) {
                    EXPECT_TRUE(box.StartsWith("Error: ")) << box;
                    EXPECT_TRUE(box.Contains(r.told)) << box;
                    EXPECT_FALSE(box.Contains(r.logged)) << box;
                }
            }
            EXPECT_TRUE(tw::test::LogContains(r.logged)) << "the database's own text is logged";
            EXPECT_TRUE(app.userDb->GetAutoCommit()) << "the connection is left inside a transaction";
            EXPECT_EQ(StoredState(), stored);
            EXPECT_EQ(ListedState(), listed);
            BatchWindow::SetBatchDialogRunner([](CBatch&, bool) { return static_cast<int>(wxID_CANCEL); });
        }
    }
}

// New Batch and Batch Properties whose OK meets a store that fails (a full
// disk, another program holding the store) keep the dialog open with what
// was typed, after one box; once the store takes it, OK stores the entries.
TEST_F(LockedStoreTest, TheBatchDialogKeepsItsEntriesWhenTheStoreFails)
{
    struct Refusal {
        const char* name;
        std::function<void(LockedStoreTest&)> start;
        const char* told;
    };
    const Refusal refusals[] = {
        {"a full disk", [](LockedStoreTest& t) { t.FillDisk(); }, kFullText},
        {"another program holding the store", [](LockedStoreTest& t) { t.Lock(); }, kHeldText},
    };
    for (const bool isNew : {true, false}) {
        for (const Refusal& r : refusals) {
            SCOPED_TRACE(std::string(isNew ? "New Batch, " : "Batch Properties of Alpha, ") + r.name);
            ResetStore();
            Open();
            ClickRow(window->m_batchesList, RowOfBatch(3));
            const int batches = Query("SELECT count(*) FROM batches");
            tw::test::ResetUi();
            BatchWindow::SetBatchDialogRunner({});
            SeenBoxes seen;
            bool stayed = false;
            size_t failures = 0;
            wxString nameShown, descriptionShown;
            {
                ModalDriver driver;
                driver.On("NewBatch", [&](wxDialog* d) {
                    auto* dialog = static_cast<NewBatch*>(d);
                    if (isNew)
                        dialog->m_name->ChangeValue("Fresh");
                    dialog->m_description->ChangeValue("Typed description");
                    r.start(*this);
                    Press(d, ID_NEWBATCH_OK);
                    stayed = d->IsModal();
                    failures = seen.Failures().size();
                    nameShown = dialog->m_name->GetValue();
                    descriptionShown = dialog->m_description->GetValue();
                    Release();
                    if (stayed)
                        Press(d, ID_NEWBATCH_OK);
                });
                wxCommandEvent e(wxEVT_MENU, isNew ? ID_BATCH_NEW_BATCH : ID_BATCH_PROPERTIES);
                window->GetEventHandler()->ProcessEvent(e);
                ASSERT_EQ(driver.shown.size(), 1u);
            }
            EXPECT_TRUE(stayed) << "the dialog closed and what was typed is lost";
            EXPECT_EQ(failures, 1u) << SeenBoxes::Listed(seen.All());
            EXPECT_EQ(seen.Failures().size(), 1u) << SeenBoxes::Listed(seen.All());
            if (!Ui().boxes.empty()) {
                EXPECT_TRUE(Ui().boxes[0].message.Contains(r.told)) << Ui().boxes[0].message;
            }
            EXPECT_EQ(nameShown, isNew ? "Fresh" : "Alpha");
            EXPECT_EQ(descriptionShown, "Typed description");
            EXPECT_TRUE(app.userDb->GetAutoCommit());
            // The second OK stored what the first could not.
            if (isNew) {
                EXPECT_EQ(Query("SELECT count(*) FROM batches"), batches + 1);
                EXPECT_EQ(Query("SELECT count(*) FROM batches WHERE title='Fresh' AND "
                                "description='Typed description'"),
                          1);
                const std::vector<wxString> titles = Column(window->m_batchesList, 1);
                EXPECT_EQ(std::count(titles.begin(), titles.end(), "Fresh"), 1);
            } else {
                EXPECT_EQ(Query("SELECT count(*) FROM batches"), batches);
                EXPECT_EQ(Query("SELECT count(*) FROM batches WHERE ID=3 AND title='Alpha' AND "
                                "description='Typed description'"),
                          1);
            }
        }
    }
    BatchWindow::SetBatchDialogRunner([](CBatch&, bool) { return static_cast<int>(wxID_CANCEL); });
}

} // namespace
} // namespace library_test
