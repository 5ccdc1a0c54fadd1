// What the update flow does with a database it downloaded and checks at
// once: only one proven damaged is removed; one that cannot be checked now
// or that this version cannot use stays for the next start. One box says
// so, with the database's own text in the log only.
#include <gtest/gtest.h>

#include "support/FailingFiles.h"
#include "support/OddDatabases.h"
#include "support/SeenBoxes.h"
#include "tests/updates/AppUpdateFixture.h"
#include "windows/transfer/filexfer.h"

using namespace update_test;
using tw::test::FailingFiles;

namespace {

class DownloadVerdict : public AppUpdateFixture
{
protected:
    void TearDown() override
    {
        app.restartRequested = false;
        app.transferList.Clear();
    }

    // The transfer of `name` ended well, and the file it placed is checked.
    void DownloadEnds(const wxString& name)
    {
        app.transferList.Clear();
        app.transferList.Add("/" + name + ".bz2", updates + "/tmp/" + name + ".bz2", updates + "/" + name + ".bz2",
                             name + ".bz2", "", "0", false, 0, 0, 0);
        app.updateFilesScheduled.clear();
        app.updateFilesScheduled.Add(name);
        app.updateStartedAt = static_cast<long long>(wxDateTime::Now().GetTicks());
        wxCommandEvent done(wxEVT_TRANSFER_DONE);
        done.SetInt(1);
        app.OnUpdateDBDone(done);
    }
};

} // namespace

TEST_F(DownloadVerdict, OnlyADamagedDownloadIsRemovedAndEachIsToldInOneBox)
{
    enum How { Garbage, Collation, NewerFormat, ReadsFail };
    const struct {
        const char* name;
        const char* file;
        How how;
        bool kept;
        const char* said;     // in the box, after "<file>: "
        const char* logged;   // the database's own text, in the log only
    } cases[] = {
        {"reads fail", "zir.db", ReadsFail, true,
         "it could not be checked now (the file cannot be read); it is kept and will be checked again at the next "
         "start",
         "disk I/O error"},
        {"catalogue with an index the program cannot order", "zir.db", Collation, true,
         "this version of the program cannot use it; it is kept in ", "no such collation sequence"},
        {"zones database of a newer schema format", "MarineZones.db", NewerFormat, true,
         "this version of the program cannot use it; it is kept in ", "unsupported file format"},
        {"not a database", "zir.db", Garbage, false, "it is not a usable database (it is not a database file)",
         "file is not a database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tw::test::ResetUi();
        tw::test::ClearLog();
        const wxString path = updates + "/" + c.file;
        if (c.how == Garbage) {
            tw::test::WriteFile(path, std::string(8192, 'q'));
        } else {
            tw::test::WriteFile(path, Newer(c.file, 501));
            if (c.how == Collation)
                tw::test::AddIndexWithUnknownCollation(path, "products", "Title");
            if (c.how == NewerFormat)
                tw::test::MarkNewerSchemaFormat(path);
        }
        const std::string arrived = tw::test::ReadFile(path);

        tw::test::SeenBoxes seen;
        {
            FailingFiles disk;
            if (c.how == ReadsFail)
                disk.Fail(path, FailingFiles::Way::Read, SQLITE_IOERR_READ);
            DownloadEnds(c.file);
        }
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());

        const std::vector<wxString> boxes = seen.All();
        ASSERT_EQ(boxes.size(), 1u) << tw::test::SeenBoxes::Listed(boxes);
        EXPECT_TRUE(boxes[0].StartsWith("Notice: The Product Database update failed.")) << boxes[0];
        EXPECT_TRUE(boxes[0].Contains(wxString(c.file) + ": " + c.said)) << boxes[0];
        EXPECT_FALSE(boxes[0].Contains(c.logged)) << boxes[0];
        EXPECT_FALSE(boxes[0].Contains("]: ")) << boxes[0];
        EXPECT_TRUE(tw::test::LogContains(c.logged));
        if (c.kept) {
            EXPECT_TRUE(wxFileExists(path) && tw::test::ReadFile(path) == arrived) << "kept as it arrived";
        } else {
            EXPECT_FALSE(wxFileExists(path));
        }
        if (wxFileExists(path))
            wxRemoveFile(path);
    }
}
