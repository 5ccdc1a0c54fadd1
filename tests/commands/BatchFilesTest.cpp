// Batch files from the Library window, through the file-chooser hook into a
// temporary folder: export and import, backup and restore, a corrupt file,
// write failures, and the sample batches that ship with the program.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/dir.h>
#include <wx/filedlg.h>

#include "CommandsFixtures.h"
#include "model/BatchFile.h"
#include "support/EnvGuard.h"
#include "support/SeenBoxes.h"

using namespace commands_test;
using tw::test::AnswerBox;
using tw::test::AnswerChooser;
using tw::test::BoxShown;
using tw::test::Ui;

namespace {

class SeedLibraryApp : public LibraryApp
{
protected:
    SeedLibraryApp() { ownCatalogue = false; }
};

namespace fs = std::filesystem;

// What a folder holds: each entry's name and kind, a link with the text
// it leads to, a plain file with its content.
std::map<std::string, std::string> Entries(const wxString& folder)
{
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& e : fs::directory_iterator(folder.utf8_string())) {
        const fs::file_status st = e.symlink_status();
        std::string what = "other";
        if (fs::is_symlink(st))
            what = "link to " + fs::read_symlink(e.path()).string();
        else if (fs::is_regular_file(st))
            what = "file: " + tw::test::ReadFile(wxString::FromUTF8(e.path().string()));
        else if (fs::is_directory(st))
            what = "folder";
        else if (fs::is_fifo(st))
            what = "pipe";
        entries[e.path().filename().string()] = what;
    }
    return entries;
}

// The process id and start time of a process that has ended, as the
// program's temporary files name their writer: "<id>-<start time>".
std::string EndedWriter()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    // Until it is waited for, the ended process is still listed.
    const std::string start = tw::test::ProcessStartText(child);
    waitpid(child, nullptr, 0);
    return std::to_string(child) + "-" + start;
}

// The first line of what Export Batch (of batch 4) and Backup Batches write.
struct FileCommand {
    const char* name;
    int command;
    const char* starts;
};
const FileCommand kFileCommands[] = {
    {"export", ID_BATCH_EXPORT_BATCH, "[batch]\n"},
    {"backup", ID_BATCH_BACKUP_BATCHES, "[global]\n"},
};

} // namespace

// Export writes the selected batch; Import appends what the file holds as a
// new last row, with the same items.
TEST_F(LibraryApp, ExportThenImportAppends)
{
    tw::test::TempDir dir;
    const wxString path = dir / "passage.rvl";
    Select(3);
    AnswerChooser(path);
    Command(ID_BATCH_EXPORT_BATCH);
    ASSERT_EQ(Ui().choosers.size(), 1u);
    const tw::FileChooserRequest& save = Ui().choosers[0];
    EXPECT_EQ(save.message, "Export Batch File");
    EXPECT_EQ(save.defaultDir, Folder("Batches"));
    EXPECT_EQ(save.defaultFile, "batch.rvl");
    EXPECT_EQ(save.wildcard, "Tidewright Batch (*.rvl)|*.rvl");
    EXPECT_TRUE(save.style & wxFD_SAVE);
    EXPECT_EQ(save.parent, library);
    ASSERT_TRUE(wxFileExists(path));
    EXPECT_TRUE(Ui().boxes.empty());

    const std::vector<int> before = Ids();
    AnswerChooser(path);
    Command(ID_BATCH_IMPORT_BATCH);
    const tw::FileChooserRequest& open = Ui().choosers.back();
    EXPECT_EQ(open.message, "Select Batch File");
    EXPECT_EQ(open.wildcard, "Batch Files (*.rvl)|*.rvl");
    EXPECT_TRUE(open.style & wxFD_OPEN);
    const std::vector<int> after = Ids();
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(std::vector<int>(after.begin(), after.end() - 1), before);
    EXPECT_EQ(Titles().back(), "Passage");
    const int id = Ids().back();
    EXPECT_GT(id, 5);
    EXPECT_EQ(Query(wxString::Format("SELECT count(*) FROM batch_items WHERE batchID=%d", id)), 3);
    EXPECT_EQ(Query(wxString::Format("SELECT status FROM batch_items WHERE batchID=%d AND productID='TW-SFC2'", id)),
              0);
    EXPECT_EQ(library->SelectedBatchRow(), -1) << "import deselects every batch";
    EXPECT_TRUE(Ui().boxes.empty());
}

// Import Batch of a batch whose download folder cannot be made (a file
// stands where it belongs): the batch is imported and listed, and the
// import's own notice names it, the folder and what is in the way.
TEST_F(LibraryApp, ImportNamesABatchFolderThatCannotBeMade)
{
    tw::test::TempDir dir;
    const wxString path = dir / "passage.rvl";
    Select(3);
    AnswerChooser(path);
    Command(ID_BATCH_EXPORT_BATCH);
    ASSERT_TRUE(wxFileExists(path));
    std::string text = tw::test::ReadFile(path);
    text.replace(text.find("name=Passage"), 12, "name=Blocked");
    ASSERT_TRUE(tw::test::WriteFile(path, text));
    ASSERT_TRUE(tw::test::WriteFile(Folder("Blocked"), "a file, not a folder"));

    tw::test::ResetUi();
    AnswerChooser(path);
    Command(ID_BATCH_IMPORT_BATCH);
    EXPECT_EQ(Titles().back(), "Blocked") << "imported and listed";
    ASSERT_EQ(Ui().boxes.size(), 1u);
    EXPECT_EQ(Ui().boxes[0].caption, "Notice");
    EXPECT_TRUE(Ui().boxes[0].message.Contains("could not be made")) << Ui().boxes[0].message;
    EXPECT_TRUE(Ui().boxes[0].message.EndsWith("Batch 'Blocked' (record 1 of the file): " + Folder("Blocked") +
                                               " (the file " + Folder("Blocked") + " is in the way)"))
        << Ui().boxes[0].message;
}

// Export of "New Batch" is refused with its own message; a file that
// cannot be written is named; declining the overwrite question is not a
// failure; a cancelled chooser does nothing.
TEST_F(LibraryApp, ExportAndBackupFailures)
{
    tw::test::TempDir dir;
    Select(-1);
    AnswerChooser(dir / "new.rvl");
    Command(ID_BATCH_EXPORT_BATCH);
    ASSERT_EQ(Ui().boxes.size(), 1u);
    EXPECT_EQ(Ui().boxes[0].message, "Cannot export New Batch");
    EXPECT_FALSE(wxFileExists(dir / "new.rvl"));

    struct Case {
        const char* name;
        int command;
        wxString path;
        int answer;            // to the overwrite question (0: none asked)
        const char* message;   // the last box shown, or none
    };
    const wxString missing = dir / "no/such/folder/out.rvl";
    const wxString existing = dir / "existing.rvl";
    ASSERT_TRUE(tw::test::WriteFile(existing, "keep me"));
    const Case cases[] = {
        {"export into a missing folder", ID_BATCH_EXPORT_BATCH, missing, 0, "Could not write "},
        {"backup into a missing folder", ID_BATCH_BACKUP_BATCHES, missing, 0, "Could not write "},
        {"export declined over a file", ID_BATCH_EXPORT_BATCH, existing, wxNO, "File existing already exists"},
        {"export cancelled", ID_BATCH_EXPORT_BATCH, wxString(), 0, nullptr},
        {"backup cancelled", ID_BATCH_BACKUP_BATCHES, wxString(), 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tw::test::ResetUi();
        Select(4);
        AnswerChooser(c.path);
        if (c.answer)
            AnswerBox(c.answer);
        Command(c.command);
        if (c.message) {
            ASSERT_EQ(Ui().boxes.size(), 1u);
            EXPECT_TRUE(Ui().boxes[0].message.StartsWith(c.message)) << Ui().boxes[0].message;
            if (wxString(c.message) == "Could not write ") {
                EXPECT_TRUE(Ui().boxes[0].message.StartsWith("Could not write " + c.path + ": "))
                    << Ui().boxes[0].message;
            }
        } else {
            EXPECT_TRUE(Ui().boxes.empty());
        }
    }
    EXPECT_EQ(tw::test::ReadFile(existing), "keep me");

    // Backup asks before it replaces a file (the chooser does).
    Select(4);
    AnswerChooser(dir / "b.rvl");
    Command(ID_BATCH_BACKUP_BATCHES);
    EXPECT_EQ(Ui().choosers.back().message, "Backup Batches");
    EXPECT_EQ(Ui().choosers.back().defaultFile, "batches_backup.rvl");
    EXPECT_TRUE(Ui().choosers.back().style & wxFD_OVERWRITE_PROMPT);
    EXPECT_TRUE(wxFileExists(dir / "b.rvl"));
}

// A failed Export Batch or Backup Batches is one box that names the file
// and says why in the user's words (the system's own words are in the log
// only): a plain file where a folder of the path belongs, a missing folder,
// a folder that may not be written, and a batch another program deleted
// after it was chosen, which is no longer there to export. No file is left
// behind.
TEST_F(LibraryApp, AFailedExportOrBackupIsOneBoxNamingTheFileAndWhy)
{
    tw::test::TempDir dir;
    ASSERT_TRUE(tw::test::WriteFile(dir / "plain", "a file, not a folder"));
    const wxString locked = dir / "locked";
    ASSERT_TRUE(wxMkdir(locked));
    ASSERT_EQ(chmod(locked.fn_str(), 0500), 0);
    const bool lockedHolds = access(locked.fn_str(), W_OK) != 0;   // not for the super-user

    const wxString underFile = dir / "plain/out.rvl";
    const wxString missing = dir / "no/such/out.rvl";
    const wxString gone = dir / "gone.rvl";
    auto create = [](const wxString& path, int err) {
        return "Could not create " + path + ": " + wxString(std::strerror(err));
    };
    struct Case {
        const char* name;
        int command;
        wxString path;
        wxString box;      // the text of the one box
        wxString logged;   // a line of the log
        bool deleteBatch;  // by another program, after the batch was chosen
    };
    const Case cases[] = {
        {"export under a plain file", ID_BATCH_EXPORT_BATCH, underFile,
         "Could not write " + underFile + ": the file " + dir / "plain" + " is in the way of its folder.",
         create(underFile, ENOTDIR), false},
        {"backup under a plain file", ID_BATCH_BACKUP_BATCHES, underFile,
         "Could not write " + underFile + ": the file " + dir / "plain" + " is in the way of its folder.",
         create(underFile, ENOTDIR), false},
        {"export into a missing folder", ID_BATCH_EXPORT_BATCH, missing,
         "Could not write " + missing + ": the folder " + dir / "no/such" + " does not exist.",
         create(missing, ENOENT), false},
        {"backup into a folder that may not be written", ID_BATCH_BACKUP_BATCHES, locked + "/out.rvl",
         "Could not write " + locked + "/out.rvl: you may not write in the folder " + locked + ".",
         create(locked + "/out.rvl", EACCES), false},
        {"export of a batch deleted meanwhile", ID_BATCH_EXPORT_BATCH, gone,
         "The batch is no longer in the batch store (zir_user.db): another program may have deleted it. "
         "Nothing was written to " +
             gone + ".",
         "Could not export batch 4: there is no such batch.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.path.StartsWith(locked) && !lockedHolds)
            continue;
        Select(4);
        tw::test::ResetUi();
        tw::test::ClearLog();
        if (c.deleteBatch)
            tw::test::Exec(UserDbPath(), "DELETE FROM batch_items WHERE batchID=4; DELETE FROM batches WHERE ID=4");
        {
            tw::test::SeenBoxes seen;
            AnswerChooser(c.path);
            Command(c.command);
            EXPECT_TRUE(tw::test::RunLoopUntilIdle());
            EXPECT_EQ(tw::test::SeenBoxes::Listed(seen.Failures()), tw::test::SeenBoxes::Listed({"Error: " + c.box}));
        }
        bool logged = false;
        for (const auto& entry : tw::test::CapturedLog())
            logged = logged || (entry.level == wxLOG_Error && entry.text.Contains(c.logged));
        EXPECT_TRUE(logged) << "the log keeps " << c.logged;
        EXPECT_FALSE(wxFileExists(c.path));
    }
    chmod(locked.fn_str(), 0700);
    for (const wxString& folder : {dir.Path(), locked}) {
        wxArrayString left;
        wxDir::GetAllFiles(folder, &left, wxString(), wxDIR_FILES);
        EXPECT_EQ(left.size(), folder == locked ? 0u : 1u) << "only the plain file is in " << folder;
    }
}

// Export Batch and Backup Batches to a symbolic link write the file it
// leads to (in another folder, the link relative): the link stays a link,
// the file keeps its permissions, and nothing else is left in either
// folder. Export asks before it replaces that file, as for any file.
TEST_F(LibraryApp, ExportAndBackupThroughALinkWriteTheFileItLeadsTo)
{
    tw::test::TempDir dir;
    const wxString links = dir / "links";
    const wxString files = dir / "files";
    ASSERT_TRUE(wxMkdir(links));
    ASSERT_TRUE(wxMkdir(files));
    const wxString file = files + "/real.rvl";
    const wxString link = links + "/chosen.rvl";
    ASSERT_EQ(symlink("../files/real.rvl", link.fn_str()), 0);
    for (const FileCommand& c : kFileCommands) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(tw::test::WriteFile(file, "old content"));
        ASSERT_EQ(chmod(file.fn_str(), 0640), 0);
        Select(4);
        tw::test::ResetUi();
        {
            tw::test::SeenBoxes seen;
            AnswerChooser(link);
            if (c.command == ID_BATCH_EXPORT_BATCH)
                AnswerBox(wxYES);
            Command(c.command);
            EXPECT_TRUE(tw::test::RunLoopUntilIdle());
            EXPECT_EQ(tw::test::SeenBoxes::Listed(seen.Failures()), "");
        }
        if (c.command == ID_BATCH_EXPORT_BATCH) {
            EXPECT_TRUE(BoxShown("File chosen already exists. Overwrite?"));
        }
        EXPECT_EQ(Entries(links), (std::map<std::string, std::string>{{"chosen.rvl", "link to ../files/real.rvl"}}));
        const std::map<std::string, std::string> written = Entries(files);
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written.begin()->second.rfind(std::string("file: ") + c.starts, 0), 0u) << written.begin()->second;
        struct stat st {};
        ASSERT_EQ(stat(file.fn_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
}

// Export Batch and Backup Batches to a path that names no file it may
// replace refuse it: one box that names the path and says why, no
// overwrite question, and nothing written or replaced (a pipe is not opened,
// which would wait for a reader).
TEST_F(LibraryApp, ExportAndBackupRefuseAPathThatIsNoFile)
{
    tw::test::TempDir dir;
    const wxString folder = dir / "folder.rvl";
    ASSERT_TRUE(wxMkdir(folder));
    const wxString pipe = dir / "pipe.rvl";
    ASSERT_EQ(mkfifo(pipe.fn_str(), 0600), 0);
    const wxString dangling = dir / "dangling.rvl";
    ASSERT_EQ(symlink("gone/lost.rvl", dangling.fn_str()), 0);
    const wxString toFolder = dir / "to-folder.rvl";
    ASSERT_EQ(symlink("folder.rvl", toFolder.fn_str()), 0);
    const wxString toPipe = dir / "to-pipe.rvl";
    ASSERT_EQ(symlink("pipe.rvl", toPipe.fn_str()), 0);
    const wxString loop = dir / "loop.rvl";
    ASSERT_EQ(symlink("loop.rvl", loop.fn_str()), 0);
    const std::map<std::string, std::string> before = Entries(dir.Path());

    const struct {
        const char* name;
        wxString path;
        const char* why;
    } cases[] = {
        {"a folder", folder, "it is a folder, not a file"},
        {"a folder, ending in /", folder + "/", "it is a folder, not a file"},
        {"a pipe", pipe, "it is a pipe, not a file"},
        {"a link to nothing", dangling, "it is a link to gone/lost.rvl, which does not exist"},
        {"a link to a folder", toFolder, "it is a link to a folder, not to a file"},
        {"a link to a pipe", toPipe, "it is a link to a pipe, not to a file"},
        {"a link to itself", loop, "it is a link that leads back to itself"},
    };
    for (const FileCommand& command : kFileCommands) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(command.name) + " to " + c.name);
            Select(4);
            tw::test::ResetUi();
            {
                tw::test::SeenBoxes seen;
                AnswerChooser(c.path);
                Command(command.command);
                EXPECT_TRUE(tw::test::RunLoopUntilIdle());
                EXPECT_EQ(tw::test::SeenBoxes::Listed(seen.All()),
                          tw::test::SeenBoxes::Listed({"Error: Could not write " + c.path + ": " + c.why + "."}));
            }
            EXPECT_EQ(Entries(dir.Path()), before);
            EXPECT_TRUE(Entries(folder).empty());
        }
    }
}

// A name as long as a folder takes (250 and 255 bytes, the longest) is
// written by Export Batch and Backup Batches, new or replaced, and nothing
// else is left beside it.
TEST_F(LibraryApp, ExportAndBackupWriteTheLongestNames)
{
    for (const size_t length : {250u, 255u}) {
        for (const FileCommand& c : kFileCommands) {
            SCOPED_TRACE(std::string(c.name) + " to a name of " + std::to_string(length) + " bytes");
            tw::test::TempDir dir;
            const std::string name = std::string(length - 4, 'n') + ".rvl";
            const wxString path = dir / wxString::FromUTF8(name);
            for (const bool replacing : {false, true}) {
                Select(4);
                tw::test::ResetUi();
                tw::test::SeenBoxes seen;
                AnswerChooser(path);
                if (replacing && c.command == ID_BATCH_EXPORT_BATCH)
                    AnswerBox(wxYES);
                Command(c.command);
                EXPECT_TRUE(tw::test::RunLoopUntilIdle());
                EXPECT_EQ(tw::test::SeenBoxes::Listed(seen.Failures()), "") << (replacing ? "replacing" : "new");
                const std::map<std::string, std::string> written = Entries(dir.Path());
                ASSERT_EQ(written.size(), 1u);
                EXPECT_EQ(written.begin()->first, name);
                EXPECT_EQ(written.begin()->second.rfind(std::string("file: ") + c.starts, 0), 0u);
            }
        }
    }
}

// The temporary files that an Export Batch or Backup Batches cut short by a
// kill left beside the file (the program's mark, the writer's process id
// and start time, a number) are gone after the next write of that file. The
// one of a process still running (which may be writing it now) stays, so do
// those of other files, and so do the user's own files, also those named
// "<file>.tmp<number>-<number>" after a process that has ended.
TEST_F(LibraryApp, ExportAndBackupRemoveWhatAKilledWriteLeft)
{
    const std::string ended = EndedWriter();
    const std::string endedId = ended.substr(0, ended.find('-'));
    ASSERT_GT(ended.size(), endedId.size() + 1);
    const std::string running = std::to_string(getppid()) + "-" + tw::test::ProcessStartText(getppid());
    const std::string mark = ".tidewright-tmp-";
    for (const FileCommand& c : kFileCommands) {
        SCOPED_TRACE(c.name);
        tw::test::TempDir dir;
        const wxString path = dir / "passage.rvl";
        const std::map<std::string, std::string> kept = {
            {"passage.rvl" + mark + running + "-0", "file: [batch]\nwritten now"},
            {"other.rvl" + mark + ended + "-0", "file: [batch]\nof another file"},
            {"passage.rvl.tmp", "file: the user's own"},
            {"passage.rvl.tmp" + endedId + "-0", "file: [batch]\nthe user's own copy"},
            {"passage.rvl.tmp" + endedId + "-1", "file: "},
        };
        const std::map<std::string, std::string> left = {
            {"passage.rvl" + mark + ended + "-0", "file: [batch]\nhalf a batch"},
            {"passage.rvl" + mark + ended + "-1", "file: "},
        };
        for (const auto* files : {&kept, &left})
            for (const auto& [name, content] : *files)
                ASSERT_TRUE(tw::test::WriteFile(dir / wxString::FromUTF8(name), content.substr(6)));
        Select(4);
        tw::test::ResetUi();
        {
            tw::test::SeenBoxes seen;
            AnswerChooser(path);
            Command(c.command);
            EXPECT_TRUE(tw::test::RunLoopUntilIdle());
            EXPECT_EQ(tw::test::SeenBoxes::Listed(seen.All()), "");
        }
        std::map<std::string, std::string> after = Entries(dir.Path());
        ASSERT_EQ(after.count("passage.rvl"), 1u);
        EXPECT_EQ(after["passage.rvl"].rfind(std::string("file: ") + c.starts, 0), 0u);
        after.erase("passage.rvl");
        EXPECT_EQ(after, kept);
    }
}

// Restore asks first, then replaces the user batches with the file's and
// rebuilds the list, "New Batch" first, the items list empty; No leaves
// everything; a corrupt file leaves the store as it was.
TEST_F(LibraryApp, RestoreReplacesOnlyAfterAskingAndOnlyAWholeFile)
{
    tw::test::TempDir dir;
    const wxString backup = dir / "backup.rvl";
    AnswerChooser(backup);
    Command(ID_BATCH_BACKUP_BATCHES);
    ASSERT_TRUE(wxFileExists(backup));

    // Change the batches after the backup.
    Select(5);
    AnswerBox(wxYES);
    Command(ID_BATCH_DELETE_BATCH);
    app.GetUserDb()->ExecuteUpdate("INSERT INTO batches (ID,title,status) VALUES (9,'Later',1)");
    const std::vector<wxString> changed = StoredTitles();
    Select(3);
    ASSERT_EQ(ItemIds().size(), 3u);

    // No: nothing changes.
    tw::test::ResetUi();
    AnswerChooser(backup);
    AnswerBox(wxNO);
    Command(ID_BATCH_RESTORE_BATCHES);
    ASSERT_EQ(Ui().boxes.size(), 1u);
    EXPECT_EQ(Ui().boxes[0].caption, "Confirm Restore");
    EXPECT_TRUE(Ui().boxes[0].message.Contains(backup));
    EXPECT_EQ(StoredTitles(), changed);
    EXPECT_EQ(Ui().choosers.back().message, "Restore Batches");
    EXPECT_EQ(Ui().choosers.back().defaultFile, "batches_backup.rvl");

    // A corrupt file: the store as it was, the list rebuilt from it.
    const wxString corrupt = dir / "corrupt.rvl";
    std::string text = tw::test::ReadFile(backup);
    text = text.substr(0, text.rfind("[batch]")) + "not an item line\n[batch]\n";
    ASSERT_TRUE(tw::test::WriteFile(corrupt, text));
    tw::test::ResetUi();
    AnswerChooser(corrupt);
    AnswerBox(wxYES);
    Command(ID_BATCH_RESTORE_BATCHES);
    EXPECT_TRUE(BoxShown("is corrupted"));
    EXPECT_EQ(StoredTitles(), changed);
    EXPECT_EQ(Titles(), std::vector<wxString>({"New Batch", "Wizard Batch", "Passage", "Charts", "Later"}));

    // Yes with the good file: the user batches of the file, rebuilt.
    tw::test::ResetUi();
    AnswerChooser(backup);
    AnswerBox(wxYES);
    Command(ID_BATCH_RESTORE_BATCHES);
    EXPECT_EQ(Ui().boxes.size(), 1u) << "only the question";
    EXPECT_EQ(Titles(), std::vector<wxString>({"New Batch", "Wizard Batch", "Passage", "Charts", "Idle"}));
    EXPECT_EQ(library->BatchIdOfRow(0), -1);
    EXPECT_EQ(library->m_itemsList->GetItemCount(), 0);
    EXPECT_EQ(library->m_currentBatchId, -2);
    EXPECT_EQ(Query("SELECT count(*) FROM batches WHERE title='Later'"), 0);
    EXPECT_EQ(Query("SELECT count(*) FROM batches WHERE ID>2"), 3);
    const int idle = library->BatchIdOfRow(4);
    EXPECT_EQ(Query(wxString::Format("SELECT count(*) FROM batch_items WHERE batchID=%d", idle)), 1);
}

// A file that holds no batch record is no backup: after Yes the user is told
// so and every batch stays, in the store and in the list.
TEST_F(LibraryApp, RestoreOfAFileWithoutBatchesReplacesNothing)
{
    tw::test::TempDir dir;
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty file", ""},
        {"one line without a line end", "hello"},
        {"a byte-order mark only", "\xEF\xBB\xBF"},
    };
    const std::vector<wxString> stored = StoredTitles();
    const std::vector<wxString> listed = Titles();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString path = dir / "nothing.rvl";
        ASSERT_TRUE(tw::test::WriteFile(path, c.text));
        tw::test::ResetUi();
        AnswerChooser(path);
        AnswerBox(wxYES);
        Command(ID_BATCH_RESTORE_BATCHES);
        EXPECT_TRUE(BoxShown(path + " holds no batches.")) << "boxes: " << Ui().boxes.size();
        EXPECT_EQ(StoredTitles(), stored);
        EXPECT_EQ(Titles(), listed);
    }
}

// The sample batches: a missing folder is named and the chooser still
// opens; every shipped file imports whole against our catalogue, each as a
// new row with all its items.
TEST_F(SeedLibraryApp, SampleBatchesInstall)
{
    const wxString folder = BatchWindow::SampleBatchFolder();
    EXPECT_EQ(folder, tw::ResourcesDir() + "/Sample Batches");
    wxArrayString files;
    ASSERT_GT(wxDir::GetAllFiles(folder, &files, "*.rvl", wxDIR_FILES), 2u);
    files.Sort();

    wxString chosen;
    for (const wxString& f : files)
        chosen += (chosen.empty() ? "" : "\n") + f;
    const size_t rowsBefore = Ids().size();
    AnswerChooser(chosen);
    Command(ID_BATCH_TOOL_INSTALL_SAMPLES);
    ASSERT_EQ(Ui().choosers.size(), 1u);
    EXPECT_EQ(Ui().choosers[0].message, "Select Sample Batch File");
    EXPECT_EQ(Ui().choosers[0].defaultDir, folder);
    EXPECT_TRUE(Ui().choosers[0].style & wxFD_MULTIPLE);
    EXPECT_TRUE(Ui().boxes.empty()) << (Ui().boxes.empty() ? "" : Ui().boxes[0].message);
    ASSERT_EQ(Ids().size(), rowsBefore + files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].utf8_string());
        const int id = Ids()[rowsBefore + i];
        EXPECT_EQ(Titles()[rowsBefore + i], wxFileName(files[i]).GetName());
        // Every item of the file is a catalogue item.
        const std::string text = tw::test::ReadFile(files[i]);
        size_t listed = 0;
        for (size_t at = text.find("recid="); at != std::string::npos; at = text.find("recid=", at + 1))
            ++listed;
        EXPECT_GT(listed, 5u);
        const CBatch batch = CBatchFolder::Instance()->GetBatchByIndex(id);
        EXPECT_EQ(batch.items.GetCount(), listed);
        EXPECT_TRUE(wxDirExists(batch.info.folder));
    }

    // Without the folder: the notice, and the chooser all the same.
    tw::test::TempDir empty;
    tw::test::ScopedEnv resources("TIDEWRIGHT_RESOURCES", empty.Path());
    tw::test::ResetUi();
    Command(ID_BATCH_INSTALL_SAMPLES);
    ASSERT_EQ(Ui().boxes.size(), 1u);
    EXPECT_EQ(Ui().boxes[0].message, "Cannot find the sample batch folder:\n" + empty.Path() + "/Sample Batches");
    EXPECT_EQ(Ui().boxes[0].caption, "Notice");
    EXPECT_EQ(Ui().choosers.size(), 1u);
}
