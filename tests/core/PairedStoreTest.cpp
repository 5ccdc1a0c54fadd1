// A change of the settings file and the marine-zones database together
// (CUserConfig::StoreWith): all of it or none of it when either store
// refuses, and when the program is killed at any step, once the next start
// (CInit::CompleteSettingsChange) has run.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include <wx/filename.h>
#include <wx/wxsqlite3.h>

#include "SettingsFixture.h"
#include "UnwritableFolder.h"
#include "core/Init.h"
#include "support/ImmutableFolder.h"
#include "support/KilledChild.h"
#include "support/SmallDisk.h"

namespace {

constexpr int kBuoys = 379;
constexpr int kZones = 167;

// What a start finds of the two stores.
struct Found {
    std::string contentBox;   // the changed preference
    int buoysChosen;
    int zonesChosen;
    std::string other;        // a setting the change does not touch
    bool operator==(const Found& o) const
    {
        return contentBox == o.contentBox && buoysChosen == o.buoysChosen && zonesChosen == o.zonesChosen &&
               other == o.other;
    }
};

std::ostream& operator<<(std::ostream& out, const Found& f)
{
    return out << "{ContentBox " << f.contentBox << ", buoys " << f.buoysChosen << ", zones " << f.zonesChosen
               << ", username " << f.other << "}";
}

const Found kNone {"40", kBuoys, kZones, "skipper"};
const Found kWhole {"15", 0, 0, "skipper"};

class PairedStoreTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        // The marine-zones database the program comes with (a start
        // completes a change only in a sound one), every buoy and zone chosen.
        zones = CInit::GetMarineZonesDBPath();
        ASSERT_TRUE(wxCopyFile(tw::test::ResourcesDir() + "/MarineZones.db", zones, true));
        tw::test::Exec(zones, "UPDATE Buoys SET selected=1; UPDATE MZones SET selected=1");
        ASSERT_EQ(tw::test::QueryInt(zones, "SELECT count(*) FROM Buoys"), kBuoys);
        ASSERT_EQ(tw::test::QueryInt(zones, "SELECT count(*) FROM MZones"), kZones);
        RawWrite("HomeLocation/ContentBox", "40");
        RawWrite("Gateway/username", "skipper");
        settings = CRegistry::UserFileName();
    }

    Found Now()
    {
        return {RawRead("HomeLocation/ContentBox").utf8_string(),
                tw::test::QueryInt(zones, "SELECT count(*) FROM Buoys WHERE selected<>0"),
                tw::test::QueryInt(zones, "SELECT count(*) FROM MZones WHERE selected<>0"),
                RawRead("Gateway/username").utf8_string()};
    }

    // The command as the Library window's reset runs it: a preference back
    // to its default, every selection cleared.
    static tw::PairedStore Reset(wxSQLite3Database& db)
    {
        CUserConfig file;
        file.WriteText("HomeLocation/ContentBox", "15");
        return file.StoreWith(db, [&] {
            db.ExecuteUpdate("UPDATE Buoys SET selected=0 WHERE 1");
            db.ExecuteUpdate("UPDATE MZones SET selected=0 WHERE 1");
        });
    }

    wxString zones;
    wxString settings;
};

struct ToldFailures {
    ToldFailures()
        : previous(tw::SetSettingsFailureTeller(
              [this](const std::vector<wxString>& lines, const wxString& box) { calls.push_back({lines, box}); }))
    {
    }
    ~ToldFailures() { tw::SetSettingsFailureTeller(previous); }
    struct Call {
        std::vector<wxString> lines;
        wxString box;
    };
    std::vector<Call> calls;
    tw::SettingsFailureTeller previous;
};

} // namespace

// The command killed (SIGKILL) at each of its steps in a child process; the
// next start finds the whole change or none of it, and nothing beside the
// settings file. Before the start, a kill after the database's commit
// leaves the half that only the start can mend.
TEST_F(PairedStoreTest, KilledAtAnyStepTheNextStartFindsAllOrNothing)
{
    const struct {
        const char* step;
        Found beforeStart;   // what the kill left
        Found afterStart;
    } cases[] = {
        {"written beside", kNone, kNone},
        {"database changed", kNone, kNone},
        {"database committed", {"40", 0, 0, "skipper"}, kWhole},
        {"put in place", kWhole, kWhole},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        tw::test::Exec(zones, "UPDATE Buoys SET selected=1; UPDATE MZones SET selected=1");
        RawWrite("HomeLocation/ContentBox", "40");
        ASSERT_EQ(Now(), kNone);
        ASSERT_TRUE(tw::test::KilledAtSettingsChangeStep(c.step, [this] {
            wxSQLite3Database db;
            db.Open(zones);
            Reset(db);
        }));
        EXPECT_EQ(Now(), c.beforeStart);

        CInit::CompleteSettingsChange();
        EXPECT_EQ(Now(), c.afterStart);
        EXPECT_FALSE(wxFileExists(settings + ".new"));
        if (c.afterStart == kWhole) {
            struct stat st {};
            ASSERT_EQ(::stat(settings.fn_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u) << "the settings keep their privacy";
        }
        // A second start changes nothing more.
        CInit::CompleteSettingsChange();
        EXPECT_EQ(Now(), c.afterStart);
    }
}

// Without a kill: both stored, nothing beside; the line naming the change
// goes with the next plain write of the file.
TEST_F(PairedStoreTest, BothStoredAndTheChangesLineGoesWithTheNextWrite)
{
    wxSQLite3Database db;
    db.Open(zones);
    const tw::PairedStore stored = Reset(db);
    EXPECT_EQ(stored.result, tw::PairedStore::Stored);
    EXPECT_EQ(Now(), kWhole);
    EXPECT_FALSE(wxFileExists(settings + ".new"));
    EXPECT_TRUE(db.GetAutoCommit());
    EXPECT_NE(tw::test::ReadFile(settings).find("#tidewright-change "), std::string::npos);
    CRegistry().WriteDUNInfo();
    EXPECT_EQ(tw::test::ReadFile(settings).find("#tidewright-change "), std::string::npos);
    EXPECT_EQ(Now(), kWhole);
}

// The settings file on a read-only or full file system: nothing is stored
// (no selection cleared, the file byte for byte as it was, nothing left
// beside it), and the failure is told once, in words, at the command's end.
TEST_F(PairedStoreTest, ARefusedSettingsWriteStoresNeither)
{
    const struct {
        tw::test::UnwritableFolder::Kind kind;
        const char* reason;
    } cases[] = {
        {tw::test::UnwritableFolder::ReadOnly, "the file or its folder cannot be written"},
        {tw::test::UnwritableFolder::Full, "the disk is full"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        std::string before;
        tw::test::UnwritableFolder unwritable(m_home.ConfigHome(), c.kind, [&] {
            RawWrite("HomeLocation/ContentBox", "40");
            RawWrite("Gateway/username", "skipper");
            before = tw::test::ReadFile(settings);
        });
        if (!unwritable.Ready())
            GTEST_SKIP() << unwritable.Reason();
        const int version = tw::test::QueryInt(zones, "PRAGMA user_version");
        ToldFailures told;
        tw::PairedStore stored;
        {
            const tw::SettingsCommand command;
            wxSQLite3Database db;
            db.Open(zones);
            stored = Reset(db);
            EXPECT_TRUE(db.GetAutoCommit());
        }
        EXPECT_EQ(stored.result, tw::PairedStore::SettingsRefused);
        EXPECT_EQ(Now(), kNone);
        EXPECT_EQ(tw::test::QueryInt(zones, "PRAGMA user_version"), version);
        EXPECT_EQ(tw::test::ReadFile(settings), before);
        EXPECT_FALSE(wxFileExists(settings + ".new"));
        ASSERT_EQ(told.calls.size(), 1u);
        EXPECT_EQ(told.calls[0].lines.size(), 1u);
        EXPECT_TRUE(told.calls[0].box.StartsWith("The settings could not be saved to " + settings + ": " + c.reason +
                                                 ". The change was not kept"))
            << told.calls[0].box;
    }
}

// The database refused (another program holds it): it throws, and the
// settings file is as it was, with nothing beside it.
TEST_F(PairedStoreTest, ARefusedDatabaseStoresNeither)
{
    const std::string before = tw::test::ReadFile(settings);
    wxSQLite3Database holder;
    holder.Open(zones);
    holder.ExecuteUpdate("BEGIN EXCLUSIVE");
    wxSQLite3Database db;
    db.Open(zones);
    db.SetBusyTimeout(20);
    EXPECT_THROW(Reset(db), wxSQLite3Exception);
    EXPECT_TRUE(db.GetAutoCommit()) << "no transaction left open";
    holder.ExecuteUpdate("ROLLBACK");
    holder.Close();
    EXPECT_EQ(Now(), kNone);
    EXPECT_EQ(tw::test::ReadFile(settings), before);
    EXPECT_FALSE(wxFileExists(settings + ".new"));
    // A start after it finds nothing to do.
    CInit::CompleteSettingsChange();
    EXPECT_EQ(tw::test::ReadFile(settings), before);
}

// Whether anything (a file, a pipe, a folder) is at `path`.
bool Exists(const wxString& path)
{
    struct stat st {};
    return ::lstat(path.fn_str(), &st) == 0;
}

// What a start does with a file beside the settings file, by what it holds
// and what the database says. Only a file read whole that names no change,
// or a change the database proves was not stored, is dropped; what cannot
// be read now waits for the next start, and what is not a plain file is
// not this program's to remove.
TEST_F(PairedStoreTest, WhatAStartDoesWithAFileBesideTheSettings)
{
    const std::string changed = "[HomeLocation]\nContentBox=15\n[Gateway]\nusername=skipper\n";
    enum Make { Text, Pipe, Folder, Oversized };
    enum Database { Present, Missing, Unreachable };   // Unreachable: its folder a loop of links
    const struct {
        const char* name;
        std::string beside;
        int version;        // the database's user_version
        bool holdDatabase;  // another program holds it
        bool putInPlace;
        bool kept;          // left for the next start
        Make make = Text;
        Database database = Present;
    } cases[] = {
        {"a plain write cut short", changed, 7, false, false, false},
        {"a change's line cut short", changed + "#tidewright-change 7", 7, false, false, false},
        {"a change the database does not hold", changed + "#tidewright-change 7\n", 5, false, false, false},
        {"a change without its database", changed + "#tidewright-change 7\n", 7, false, false, false, Text, Missing},
        {"a change the database holds", changed + "#tidewright-change 7\n", 7, false, true, false},
        {"a change whose database is held", changed + "#tidewright-change 7\n", 7, true, false, true},
        {"a change whose database cannot be looked up", changed + "#tidewright-change 7\n", 7, false, false, true,
         Text, Unreachable},
        {"a file too large to read", changed + "#tidewright-change 7\n", 7, false, false, true, Oversized},
        {"a pipe", std::string(), 7, false, false, true, Pipe},
        {"a folder", std::string(), 7, false, false, true, Folder},
    };
    const wxString dbFolder = wxFileName(zones).GetPath();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawWrite("HomeLocation/ContentBox", "40");
        const std::string before = tw::test::ReadFile(settings);
        const wxString beside = settings + ".new";
        switch (c.make) {
        case Text:
            ASSERT_TRUE(tw::test::WriteFile(beside, c.beside));
            break;
        case Oversized:
            ASSERT_TRUE(tw::test::WriteFile(beside, c.beside));
            ASSERT_EQ(::truncate(beside.fn_str(), 17 << 20), 0);
            break;
        case Pipe:
            ASSERT_EQ(::mkfifo(beside.fn_str(), 0600), 0);
            break;
        case Folder:
            ASSERT_EQ(::mkdir(beside.fn_str(), 0700), 0);
            break;
        }
        const std::string besideBefore = c.make == Text ? tw::test::ReadFile(beside) : "";
        tw::test::Exec(zones, wxString::Format("PRAGMA user_version = %d", c.version));
        const wxString moved = dbFolder + ".away";
        if (c.database == Missing) {
            ASSERT_TRUE(wxRenameFile(zones, zones + ".away"));
        } else if (c.database == Unreachable) {
            ASSERT_TRUE(wxRenameFile(dbFolder, moved));
            ASSERT_EQ(::symlink(dbFolder.fn_str(), dbFolder.fn_str()), 0);
        }
        wxSQLite3Database holder;
        if (c.holdDatabase) {
            holder.Open(zones);
            holder.ExecuteUpdate("BEGIN EXCLUSIVE");
        }
        CInit::CompleteSettingsChange();
        if (c.holdDatabase) {
            holder.ExecuteUpdate("ROLLBACK");
            holder.Close();
        }
        if (c.database == Missing) {
            ASSERT_TRUE(wxRenameFile(zones + ".away", zones));
        } else if (c.database == Unreachable) {
            ASSERT_EQ(::unlink(dbFolder.fn_str()), 0);
            ASSERT_TRUE(wxRenameFile(moved, dbFolder));
        }
        EXPECT_EQ(tw::test::ReadFile(settings), c.putInPlace ? c.beside : before);
        EXPECT_EQ(RawRead("HomeLocation/ContentBox"), c.putInPlace ? "15" : "40");
        EXPECT_EQ(RawRead("Gateway/username"), "skipper");
        // What waits for the next start outlives the plain writes of this run.
        CRegistry().WriteDUNInfo();
        EXPECT_EQ(RawRead("Connection/connection"), CRegistry::kNetworkConnection);
        EXPECT_FALSE(Exists(settings + ".tmp"));
        EXPECT_EQ(Exists(beside), c.kept);
        if (c.kept && c.make == Text) {
            EXPECT_EQ(tw::test::ReadFile(beside), besideBefore);
        }
        if (c.kept && c.make == Oversized) {
            EXPECT_EQ(wxFileName::GetSize(beside), wxULongLong(17 << 20));
        }
        if (c.make == Folder) {
            ::rmdir(beside.fn_str());
        } else {
            ::unlink(beside.fn_str());
        }
    }
}

// The settings' folder turns read-only between the database's commit and
// the rename (a real file system remounted at that step): the selections
// are cleared, the new settings wait beside the file, no other write
// replaces them, and they take their place as soon as the folder can be
// written again, within the same run.
TEST_F(PairedStoreTest, SettingsThatCannotTakeTheirPlaceYetDoSoOnceTheyCan)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "remounting a file system needs root";
    }
    tw::test::SmallDisk disk(m_home.ConfigHome(), "size=64k,mode=0700");
    ASSERT_TRUE(disk.Ready()) << disk.Reason();
    RawWrite("HomeLocation/ContentBox", "40");
    RawWrite("Gateway/username", "skipper");
    const std::string before = tw::test::ReadFile(settings);
    tw::SetSettingsChangeStepHook([&](const char* step) {
        if (std::string(step) == "database committed") {
            ASSERT_TRUE(disk.Remount(true)) << std::strerror(errno);
        }
    });
    wxSQLite3Database db;
    db.Open(zones);
    const tw::PairedStore stored = Reset(db);
    tw::SetSettingsChangeStepHook({});
    EXPECT_EQ(stored.result, tw::PairedStore::NotPutInPlace);
    EXPECT_EQ(stored.error, EROFS);
    EXPECT_TRUE(stored.completedLater);
    EXPECT_EQ(Now(), (Found {"40", 0, 0, "skipper"}));
    EXPECT_TRUE(wxFileExists(settings + ".new"));

    // Another write meanwhile fails and leaves the waiting text alone.
    ToldFailures told;
    CRegistry().WriteDUNInfo();
    tw::TellSettingsFailures();
    EXPECT_EQ(told.calls.size(), 1u);
    EXPECT_EQ(tw::test::ReadFile(settings), before);
    EXPECT_TRUE(wxFileExists(settings + ".new"));

    // Writable again: the next use of the file puts them in place first.
    ASSERT_TRUE(disk.Remount(false)) << std::strerror(errno);
    CRegistry reg;
    EXPECT_EQ(Now(), kWhole);
    EXPECT_FALSE(wxFileExists(settings + ".new"));
    reg.m_gatewayInfo.username = "mate";
    reg.WriteGatewayInfo();
    EXPECT_EQ(RawRead("HomeLocation/ContentBox"), "15") << "a later write keeps the change";
    EXPECT_EQ(RawRead("Gateway/username"), "mate");
}

// A stored change whose settings could not take their name waits beside
// the file, whether the command's own rename or a start's was refused: the
// start tells so in one box, no other command writes over it (a paired
// store is refused before it writes anything, a plain write fails), and it
// takes its place as soon as the file can be written.
TEST_F(PairedStoreTest, AChangeWaitingBesideTheSettingsOutlivesOtherWritesUntilItTakesItsPlace)
{
    enum Refused { AtTheCommand, AtTheStart };
    const struct {
        const char* name;
        Refused where;
    } cases[] = {
        {"the command's rename refused", AtTheCommand},
        {"the start's rename refused", AtTheStart},
    };
    const wxString folder = m_home.ConfigHome();
    if (!tw::test::SetImmutable(folder, true) || !tw::test::SetImmutable(folder, false)) {
        GTEST_SKIP() << "no immutable flag here";
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tw::test::Exec(zones, "UPDATE Buoys SET selected=1; UPDATE MZones SET selected=1");
        RawWrite("HomeLocation/ContentBox", "40");
        const std::string before = tw::test::ReadFile(settings);
        // What the refusal holds fast: the folder, or the file itself.
        const wxString held = c.where == AtTheCommand ? folder : settings;
        struct Release {
            wxString path;
            ~Release() { tw::test::SetImmutable(path, false); }
        } release {held};
        tw::test::ResetUi();
        if (c.where == AtTheCommand) {
            tw::SetSettingsChangeStepHook([&](const char* step) {
                if (std::string(step) == "database committed") {
                    ASSERT_TRUE(tw::test::SetImmutable(held, true));
                }
            });
            wxSQLite3Database db;
            db.Open(zones);
            const tw::PairedStore stored = Reset(db);
            tw::SetSettingsChangeStepHook({});
            EXPECT_EQ(stored.result, tw::PairedStore::NotPutInPlace);
            EXPECT_EQ(stored.error, EPERM);
            EXPECT_TRUE(stored.completedLater);
        } else {
            ASSERT_TRUE(tw::test::WriteFile(settings + ".new", "[HomeLocation]\nContentBox=15\n[Gateway]\n"
                                                               "username=skipper\n#tidewright-change 7\n"));
            tw::test::Exec(zones, "UPDATE Buoys SET selected=0; UPDATE MZones SET selected=0;"
                                  "PRAGMA user_version = 7");
            ASSERT_TRUE(tw::test::SetImmutable(held, true));
            CInit::CompleteSettingsChange();
            ASSERT_EQ(tw::test::Ui().boxes.size(), 1u);
            EXPECT_EQ(tw::test::Ui().boxes[0].message,
                      "The last change of the zone and buoy selections was stored, but the settings that go with it "
                      "could not be saved to " +
                          settings +
                          ": the file or its folder cannot be written. They will take their place as soon as that "
                          "file can be written.");
        }
        const Found stored {"40", 0, 0, "skipper"};
        EXPECT_EQ(Now(), stored);
        const std::string waiting = tw::test::ReadFile(settings + ".new");
        ASSERT_NE(tw::SettingsChangeNumber(waiting), 0);
        const int version = tw::test::QueryInt(zones, "PRAGMA user_version");

        // Another paired change is refused before it writes anything.
        {
            ToldFailures told;
            tw::PairedStore again;
            {
                const tw::SettingsCommand command;
                wxSQLite3Database db;
                db.Open(zones);
                CUserConfig file;
                file.WriteText("HomeLocation/ContentBox", "22");
                again = file.StoreWith(db, [&] { db.ExecuteUpdate("UPDATE Buoys SET selected=1 WHERE 1"); });
            }
            EXPECT_EQ(again.result, tw::PairedStore::SettingsRefused);
            EXPECT_EQ(again.error, EPERM);
            ASSERT_EQ(told.calls.size(), 1u);
            EXPECT_TRUE(told.calls[0].box.StartsWith("The settings could not be saved to " + settings +
                                                     ": the file or its folder cannot be written. The change was "
                                                     "not kept"))
                << told.calls[0].box;
            // And a plain write fails.
            CRegistry().WriteDUNInfo();
            tw::TellSettingsFailures();
            EXPECT_EQ(told.calls.size(), 2u);
        }
        EXPECT_EQ(Now(), stored);
        EXPECT_EQ(tw::test::QueryInt(zones, "PRAGMA user_version"), version);
        EXPECT_EQ(tw::test::ReadFile(settings), before);
        EXPECT_EQ(tw::test::ReadFile(settings + ".new"), waiting);

        // Writable again while a write of the file is open: the change takes
        // its place first, and that write is refused saying so.
        {
            ToldFailures told;
            {
                const tw::SettingsCommand command;
                CUserConfig file;
                file.WriteText("Gateway/username", "mate");
                ASSERT_TRUE(tw::test::SetImmutable(held, false));
                EXPECT_FALSE(file.Flush());
            }
            ASSERT_EQ(told.calls.size(), 1u);
            EXPECT_TRUE(told.calls[0].box.StartsWith("The settings could not be saved to " + settings +
                                                     ": an earlier change of the settings, waiting until then, "
                                                     "took its place first. The change was not kept"))
                << told.calls[0].box;
        }
        CRegistry();
        EXPECT_EQ(Now(), kWhole);
        EXPECT_FALSE(wxFileExists(settings + ".new"));
        tw::test::ResetUi();
    }
}
