// A damaged catalogue or marine-zones database without a sound previous
// version: the damaged file is kept aside and the copy that comes with the
// program takes its place, with the zone and buoy choices that can still be
// read, through real starts of the program with the state on disk; kills at
// every step, a disk too full or read-only for the copy. And the one account
// of what a start moved, which every box that ends or reports a start tells
// from.
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <set>

#include <wx/dir.h>

#include "platform/Locations.h"
#include "startup/StartupFixtures.h"
#include "support/FailingFiles.h"
#include "support/HangGuard.h"
#include "support/ImmutableFolder.h"
#include "support/KilledChild.h"
#include "support/SeenBoxes.h"
#include "support/SmallDisk.h"
#include "windows/wizard/ContentWizardLauncher.h"

using namespace startup_test;
using tw::test::FailingFiles;

namespace {

// What the box of a catalogue made anew says of the updates it held: when
// its version differs from the one that comes with the program, and when
// its version cannot be read (none is said when they are the same).
const char kUpdatesGone[] = " The updates of it installed since the program was installed are gone with it. Use "
                            "Update File List to download them again.";
const char kUpdatesMaybeGone[] = " If updates of it were installed since the program was installed, they are gone "
                                 "with it: use Update File List to download them again.";

// An update installed over the catalogue at `path`: its Version above the
// one that comes with the program.
void UpdateInstalled(const wxString& path)
{
    Exec(path, "UPDATE Version SET Version = Version + 1");
}

// Fills the root page of `table` with zeros: its rows can no longer be
// read, while the other tables can.
void ZeroRootPage(const wxString& path, const wxString& table)
{
    const std::vector<wxString> root =
        QueryTexts(path, "SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = '" + table + "'");
    long page = 0;
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(root[0].ToLong(&page));
    ZeroPage(path, page);
}

// The number `sql` reads from the database at `path`; -1 when it cannot be
// read.
int NumberOrNone(const wxString& path, const wxString& sql)
{
    try {
        return QueryInt(path, sql);
    } catch (const wxSQLite3Exception&) {
        return -1;
    }
}

// The Version of the database at `path`; -1 when it cannot be read.
int VersionOrNone(const wxString& path)
{
    return NumberOrNone(path, "SELECT Version FROM Version");
}

// Sets the immutable and append-only flags of the file at `path` to
// `mark` (FS_IMMUTABLE_FL, FS_APPEND_FL or 0); false when it could not.
bool Mark(const wxString& path, int mark)
{
    const int fd = ::open(path.fn_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = (flags & ~(FS_IMMUTABLE_FL | FS_APPEND_FL)) | mark;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

// A user id that is not the test's own.
constexpr uid_t kOtherUser = 54321;

// Root meeting a folder that keeps files to their owners (the sticky bit)
// as a plain user does: while the object lives, the calling thread works
// without the capability that lets root act as any file's owner
// (CAP_FOWNER). Only the calling thread changes: the program's start runs
// on it.
class WithoutOwnersRight
{
public:
    WithoutOwnersRight()
    {
        if (::geteuid() != 0 || !Caps(SYS_capget, m_was))
            return;
        __user_cap_data_struct lowered[_LINUX_CAPABILITY_U32S_3];
        std::copy(std::begin(m_was), std::end(m_was), lowered);
        lowered[CAP_TO_INDEX(CAP_FOWNER)].effective &= ~CAP_TO_MASK(CAP_FOWNER);
        m_active = Caps(SYS_capset, lowered);
    }
    ~WithoutOwnersRight()
    {
        if (m_active)
            Caps(SYS_capset, m_was);
    }
    WithoutOwnersRight(const WithoutOwnersRight&) = delete;
    WithoutOwnersRight& operator=(const WithoutOwnersRight&) = delete;
    bool Active() const { return m_active; }

private:
    static bool Caps(long call, __user_cap_data_struct* data)
    {
        __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(call, &header, data) == 0;
    }
    __user_cap_data_struct m_was[_LINUX_CAPABILITY_U32S_3] {};
    bool m_active = false;
};

// The leaf pages of `table` in the database at `path`, in the order of
// their row ids.
std::vector<long> LeavesOf(const wxString& path, const wxString& table)
{
    std::vector<long> leaves;
    for (const wxString& text : QueryTexts(path, "SELECT pageno FROM dbstat WHERE name = '" + table +
                                                     "' AND pagetype = 'leaf' ORDER BY path")) {
        long page = 0;
        if (text.ToLong(&page))
            leaves.push_back(page);
    }
    return leaves;
}

// Writes the bytes of page `from` of the database at `path` over its page
// `to`, as a page written to the wrong place would.
void CopyPage(const wxString& path, long from, long to)
{
    const int pageSize = QueryInt(path, "PRAGMA page_size");
    ASSERT_GT(pageSize, 0);
    std::fstream file(path.fn_str(), std::ios::binary | std::ios::in | std::ios::out);
    std::string bytes(static_cast<size_t>(pageSize), '\0');
    file.seekg(static_cast<std::streamoff>(from - 1) * pageSize);
    file.read(&bytes[0], pageSize);
    file.seekp(static_cast<std::streamoff>(to - 1) * pageSize);
    file.write(bytes.data(), pageSize);
    ASSERT_TRUE(file.good());
}

class ReplacedFromSeedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetApp();
        m_wizard = tw::SetContentWizardRunner([](wxWindow*, int) { return false; });
        WriteSetting("General/DefaultView", "Basic");
        ASSERT_TRUE(CInit::InitializeAppFolders());
        db = CInit::GetUserDBDir();
        zones = db + "/MarineZones.db";
        products = db + "/zir.db";
        Exec(zones, "UPDATE Buoys SET selected = rowid % 4 = 0; UPDATE MZones SET selected = rowid % 3 = 0");
        chosenZones = Chosen(zones, "MZones", "zcode");
        ASSERT_GT(chosenZones.size(), 1u);
        ASSERT_GT(Chosen(zones, "Buoys", "StationID").size(), 1u);
        ResetApp();
        tw::test::ClearLog();
        tw::test::ResetUi();
    }
    void TearDown() override
    {
        CInit::SetInstallStepHook({});
        ResetApp();
        tw::SetContentWizardRunner(m_wizard);
    }

    static std::vector<wxString> Chosen(const wxString& path, const wxString& table, const wxString& key)
    {
        return QueryTexts(path, "SELECT " + key + " FROM " + table + " WHERE selected=1 ORDER BY 1");
    }
    static int SeedVersion(const wxString& name)
    {
        return QueryInt(tw::test::ResourcesDir() + "/" + name, "SELECT Version FROM Version");
    }
    static int Version(const wxString& path) { return VersionOrNone(path); }

    // A start of the program; its boxes are counted by the caller. The
    // window it opens is closed again as the program's end would close it.
    bool Start()
    {
        const bool started = app.Startup();
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        ResetApp();
        return started;
    }

    // Nothing a replacement leaves while it is under way is left behind.
    void ExpectNothingHalfMade(const wxString& installed)
    {
        for (const char* suffix : {".part", ".part-journal", ".notice", ".notice.part", ".bad.part", ".old.part"})
            EXPECT_FALSE(wxFileExists(installed + suffix)) << suffix;
    }

    TidewrightApp& app = wxGetApp();
    tw::test::TempHome home;
    tw::ContentWizardRunner m_wizard;
    wxString db;
    wxString zones;
    wxString products;
    std::vector<wxString> chosenZones;
};

} // namespace

// A damaged database with no previous version, or one that is itself
// damaged: the damaged file is kept as <name>.bad, the copy that comes with
// the program takes its place, and the program starts on it with one box
// that says so; the zones chosen in a marine-zones database whose Buoys
// cannot be read stay chosen. The next start shows no box.
TEST_F(ReplacedFromSeedTest, ADamagedDatabaseWithoutASoundPreviousVersionGivesWayToTheSeed)
{
    const wxString seedNotice = ". It was kept as <path>.bad, and a new one was made from the one that comes with the "
                                "program and is used instead.";
    const struct {
        const char* name;
        const char* file;
        void (*damage)(const wxString& path);
        bool damagedPrevious;   // else none
        const char* box;        // <path>: the damaged file
        bool zonesKept;         // the zones chosen are chosen in the new file
    } cases[] = {
        {"zones, Buoys unreadable, no previous version", "MarineZones.db",
         [](const wxString& p) { ZeroRootPage(p, "Buoys"); }, false,
         "Notice: The marine-zones database (<path>) cannot be used: the database is damaged<seed> The zones chosen "
         "in it are still chosen; the buoys chosen in it could not be read, so no buoy is chosen now.",
         true},
        {"zones, Buoys unreadable, the previous version damaged", "MarineZones.db",
         [](const wxString& p) { ZeroRootPage(p, "Buoys"); }, true,
         "Notice: The marine-zones database (<path>) cannot be used: the database is damaged<seed> The zones chosen "
         "in it are still chosen; the buoys chosen in it could not be read, so no buoy is chosen now.",
         true},
        {"zones, not a database", "MarineZones.db",
         [](const wxString& p) { tw::test::WriteFile(p, std::string(8192, 'x')); }, false,
         "Notice: The marine-zones database (<path>) cannot be used: it is not a database file<seed> The zones and "
         "buoys chosen in it could not be read, so no zone or buoy is chosen now.",
         false},
        {"catalogue, products unreadable, an update installed", "zir.db",
         [](const wxString& p) {
             UpdateInstalled(p);
             ZeroRootPage(p, "products");
         },
         false, "Notice: The product database (<path>) cannot be used: the database is damaged<seed><updates>", false},
        {"catalogue, products unreadable, no update installed", "zir.db",
         [](const wxString& p) { ZeroRootPage(p, "products"); }, false,
         "Notice: The product database (<path>) cannot be used: the database is damaged<seed>", false},
        {"catalogue, not a database (its version cannot be read), the previous version damaged", "zir.db",
         [](const wxString& p) { tw::test::WriteFile(p, std::string(4096, 'x')); }, true,
         "Notice: The product database (<path>) cannot be used: it is not a database file<seed><maybe>", false},
    };
    const wxString before = home.Path() + "/before";
    CopyFolder(db, before);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartCase(before, db);
        const wxString path = db + "/" + c.file;
        c.damage(path);
        const std::string damaged = tw::test::ReadFile(path);
        const std::string previous(8192, 'q');
        if (c.damagedPrevious)
            tw::test::WriteFile(path + ".old", previous);

        {
            tw::test::SeenBoxes seen;
            EXPECT_TRUE(Start()) << FailureLines();
            wxString expected = c.box;
            expected.Replace("<seed>", seedNotice);
            expected.Replace("<updates>", kUpdatesGone);
            expected.Replace("<maybe>", kUpdatesMaybeGone);
            expected.Replace("<path>", path);
            EXPECT_EQ(tw::test::SeenBoxes::Listed(seen.All()), tw::test::SeenBoxes::Listed({expected}))
                << FailureLines();
        }
        EXPECT_TRUE(tw::test::ReadFile(path + ".bad") == damaged) << "the damaged file is kept";
        EXPECT_EQ(Version(path), SeedVersion(c.file));
        EXPECT_EQ(QueryTexts(path, "PRAGMA integrity_check"), std::vector<wxString>{"ok"});
        if (c.damagedPrevious) {
            EXPECT_TRUE(tw::test::ReadFile(path + ".old") == previous) << "the previous version stays as it was";
        } else {
            EXPECT_FALSE(wxFileExists(path + ".old"));
        }
        if (std::string(c.file) == "MarineZones.db") {
            EXPECT_EQ(Chosen(path, "MZones", "zcode"), c.zonesKept ? chosenZones : std::vector<wxString>());
            EXPECT_EQ(Chosen(path, "Buoys", "StationID"), std::vector<wxString>());
        }
        ExpectNothingHalfMade(path);

        // The next start runs on it and says nothing.
        const std::map<wxString, std::string> files = FilesOf(db);
        tw::test::ResetUi();
        {
            tw::test::SeenBoxes seen;
            EXPECT_TRUE(Start());
            EXPECT_EQ(tw::test::SeenBoxes::Listed(seen.All()), "");
        }
        EXPECT_TRUE(FilesOf(db) == files) << "nothing moved at the next start";
    }
}

// Leaf pages of MZones (or of Buoys) damaged, no previous version: the first
// one, one in the middle, the first and a later one, or one that holds the
// rows of another (as a page written to the wrong place), alone or beside
// one zeroed.
// The new file keeps chosen every zone (or buoy) chosen in the rows that can
// still be read, as reading the damaged file row by row from outside finds
// them, and the box tells that some could not be read and how many are still
// chosen, each counted once. The next start shows no box.
TEST_F(ReplacedFromSeedTest, AChoiceOnAPageThatCanStillBeReadIsCarriedPastADamagedOne)
{
    // A leaf page (by its place among the table's leaves; -1 the one in the
    // middle) filled with zeros, or with the bytes of another leaf.
    struct Damage {
        int leaf;
        int copyOf;   // < 0: zeros
    };
    const struct {
        const char* name;
        const char* table;
        const char* key;
        std::vector<Damage> damage;
        const char* whole;   // the other table's sentence
        const char* what;    // as the box says it
    } cases[] = {
        {"MZones, a page in the middle", "MZones", "zcode", {{-1, -1}}, "The buoys chosen in it are still chosen",
         "zones"},
        {"MZones, the first page", "MZones", "zcode", {{0, -1}}, "The buoys chosen in it are still chosen", "zones"},
        {"MZones, the first page and a later one", "MZones", "zcode", {{0, -1}, {2, -1}},
         "The buoys chosen in it are still chosen", "zones"},
        {"MZones, the second page holds the rows of the first, the third zeroed", "MZones", "zcode",
         {{1, 0}, {2, -1}}, "The buoys chosen in it are still chosen", "zones"},
        {"MZones, the second page holds the rows of the first", "MZones", "zcode", {{1, 0}},
         "The buoys chosen in it are still chosen", "zones"},
        {"Buoys, a page in the middle", "Buoys", "StationID", {{-1, -1}}, "The zones chosen in it are still chosen",
         "buoys"},
        {"Buoys, the first page and a later one", "Buoys", "StationID", {{0, -1}, {3, -1}},
         "The zones chosen in it are still chosen", "buoys"},
    };
    const wxString before = home.Path() + "/before";
    CopyFolder(db, before);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartCase(before, db);
        const std::vector<wxString> chosen = Chosen(zones, c.table, c.key);
        const std::vector<wxString> rowids = QueryTexts(zones, wxString("SELECT rowid FROM ") + c.table);
        const std::vector<long> leaves = LeavesOf(zones, c.table);
        ASSERT_GE(leaves.size(), 4u) << "pages on both sides of those damaged";
        for (const Damage& d : c.damage) {
            const long page = leaves[d.leaf < 0 ? leaves.size() / 2 : static_cast<size_t>(d.leaf)];
            if (d.copyOf < 0) {
                ZeroPage(zones, page);
            } else {
                CopyPage(zones, leaves[static_cast<size_t>(d.copyOf)], page);
            }
        }

        // What can be read of it from outside.
        const std::vector<wxString> readable = ChosenRowByRow(zones, c.table, c.key, rowids);
        ASSERT_GT(readable.size(), 1u);
        ASSERT_LT(readable.size(), chosen.size()) << "the damaged page held chosen rows";

        {
            tw::test::SeenBoxes seen;
            EXPECT_TRUE(Start()) << FailureLines();
            EXPECT_EQ(tw::test::SeenBoxes::Listed(seen.All()),
                      tw::test::SeenBoxes::Listed(
                          {"Notice: The marine-zones database (" + zones + ") cannot be used: the database is "
                           "damaged. It was kept as " + zones + ".bad, and a new one was made from the one that "
                           "comes with the program and is used instead. " + c.whole + "; some of the " + c.what +
                           " in it could not be read, but the " + wxString::Format("%zu", readable.size()) + " " +
                           c.what + " chosen among the others are still chosen."}))
                << FailureLines();
        }
        EXPECT_EQ(Chosen(zones, c.table, c.key), readable);
        const char* other = std::string(c.table) == "MZones" ? "Buoys" : "MZones";
        EXPECT_EQ(Chosen(zones, other, std::string(c.table) == "MZones" ? "StationID" : "zcode"),
                  Chosen(before + "/MarineZones.db", other, std::string(c.table) == "MZones" ? "StationID" : "zcode"));
        tw::test::ResetUi();
        {
            tw::test::SeenBoxes seen;
            EXPECT_TRUE(Start());
            EXPECT_EQ(tw::test::SeenBoxes::Listed(seen.All()), "");
        }
    }
}

// The same damage with a sound update of the zones file waiting: the
// update is installed over the damaged file, which is kept as <name>.bad,
// and every zone (or buoy) chosen in the rows that can still be read, as
// reading the damaged file row by row from outside finds them, is chosen
// in it, but for those the update no longer offers; the other table's
// choices and the number of the last change stored with them go too. So
// also in a table of any size with many pages damaged: all of it is walked;
// and with a page that holds another's rows as the only damage, which a
// read of the choices meets without an error. One box tells it with the
// true count; the next start shows no box.
TEST_F(ReplacedFromSeedTest, AChoiceOnAPageThatCanStillBeReadIsCarriedIntoAnUpdatePastADamagedOne)
{
    const struct {
        const char* name;
        const char* table;
        const char* key;
        long rows;           // the table made this long (0: as it comes)
        int every;           // every so many leaf pages zeroed (0: the one in the middle)
        int pages;           // else this many leaf pages zeroed, spread over the table
        bool secondHoldsFirst;   // instead, the second leaf holds the bytes of the first
        size_t notOffered;   // readable chosen rows the update leaves out
        const char* whole;   // the other table's sentence
        const char* what;    // as the box says it
    } cases[] = {
        {"MZones", "MZones", "zcode", 0, 0, 0, false, 0, "The buoys chosen in it are still chosen", "zones"},
        {"Buoys", "Buoys", "StationID", 0, 0, 0, false, 2, "The zones chosen in it are still chosen", "buoys"},
        {"MZones of 200,000 rows, every 20th page zeroed", "MZones", "zcode", 200000, 20, 0, false, 0,
         "The buoys chosen in it are still chosen", "zones"},
        {"MZones of 100,000 rows, 100 pages zeroed", "MZones", "zcode", 100000, 0, 100, false, 0,
         "The buoys chosen in it are still chosen", "zones"},
        {"MZones, the second page holds the rows of the first, nothing else damaged", "MZones", "zcode", 0, 0, 0,
         true, 0, "The buoys chosen in it are still chosen", "zones"},
    };
    const wxString pending = CInit::GetMarineZonesDBUpdatesPath();
    Exec(zones, "PRAGMA user_version = 7");
    const wxString before = home.Path() + "/before";
    CopyFolder(db, before);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartCase(before, db);
        if (c.rows > 0) {
            // Zones of its own up to the length, one in 50 chosen.
            const long last = QueryInt(zones, "SELECT max(ID) FROM MZones");
            const long more = c.rows - QueryInt(zones, "SELECT count(*) FROM MZones");
            Exec(zones, wxString::Format("WITH RECURSIVE n(i) AS (SELECT %ld UNION ALL SELECT i + 1 FROM n WHERE i < "
                                         "%ld) INSERT INTO MZones (ID, zcode, region, description, Map, selected) "
                                         "SELECT i, 'Z' || i, 'R', 'zone ' || i, 'M', i %% 50 = 0 FROM n",
                                         last + 1, last + more));
            ASSERT_EQ(QueryInt(zones, "SELECT count(*) FROM MZones"), c.rows);
        }
        const char* other = std::string(c.table) == "MZones" ? "Buoys" : "MZones";
        const char* otherKey = std::string(c.table) == "MZones" ? "StationID" : "zcode";
        const std::vector<wxString> otherChosen = Chosen(zones, other, otherKey);
        const std::vector<wxString> chosen = Chosen(zones, c.table, c.key);
        const std::vector<wxString> rowids = QueryTexts(zones, wxString("SELECT rowid FROM ") + c.table);
        const std::vector<long> leaves = LeavesOf(zones, c.table);
        ASSERT_GE(leaves.size(), 3u) << "a page with pages on both sides";
        std::vector<long> damagedPages;
        if (c.secondHoldsFirst) {
            // No page zeroed: the second leaf is written over below.
        } else if (c.every > 0) {
            for (size_t i = static_cast<size_t>(c.every) / 2; i < leaves.size(); i += static_cast<size_t>(c.every))
                damagedPages.push_back(leaves[i]);
        } else if (c.pages > 0) {
            ASSERT_GT(leaves.size(), static_cast<size_t>(c.pages) * 2);
            for (int i = 0; i < c.pages; ++i)
                damagedPages.push_back(leaves[(2 * static_cast<size_t>(i) + 1) * leaves.size() / (2 * c.pages)]);
        } else {
            damagedPages.push_back(leaves[leaves.size() / 2]);
        }

        // A sound update of the zones file, nothing chosen in it.
        ASSERT_TRUE(wxCopyFile(zones, pending));
        Exec(pending, "UPDATE Version SET Version = Version + 1; UPDATE Buoys SET selected = 0; "
                      "UPDATE MZones SET selected = 0; PRAGMA user_version = 0");
        const int updateVersion = Version(pending);

        for (long page : damagedPages)
            ZeroPage(zones, page);
        if (c.secondHoldsFirst)
            CopyPage(zones, leaves[0], leaves[1]);
        const std::string damaged = tw::test::ReadFile(zones);
        std::vector<wxString> readable = ChosenRowByRow(zones, c.table, c.key, rowids);
        ASSERT_GT(readable.size(), c.notOffered + 1);
        ASSERT_LT(readable.size(), chosen.size()) << "the damaged pages held chosen rows";
        for (size_t i = 0; i < c.notOffered; ++i) {
            Exec(pending, wxString("DELETE FROM ") + c.table + " WHERE " + c.key + " = '" + readable.back() + "'");
            readable.pop_back();
        }

        {
            tw::test::SeenBoxes seen;
            EXPECT_TRUE(Start()) << FailureLines();
            EXPECT_EQ(tw::test::SeenBoxes::Listed(seen.All()),
                      tw::test::SeenBoxes::Listed(
                          {"Notice: The marine-zones database (" + zones + ") cannot be used: the database is "
                           "damaged. It was kept as " + zones + ".bad, and its update was installed in its place. " +
                           c.whole + "; some of the " + c.what + " in it could not be read, but the " +
                           wxString::Format("%zu", readable.size()) + " " + c.what + " chosen among the others are "
                           "still chosen." +
                           (c.notOffered == 0 ? wxString()
                                              : wxString::Format(" The new one does not offer %zu of the zones and "
                                                                 "buoys chosen in it, so they are no longer chosen "
                                                                 "(the log file lists them).",
                                                                 c.notOffered))}))
                << FailureLines();
        }
        EXPECT_EQ(Version(zones), updateVersion);
        EXPECT_FALSE(wxFileExists(pending));
        EXPECT_TRUE(tw::test::ReadFile(zones + ".bad") == damaged) << "the damaged file is kept as it was";
        EXPECT_EQ(Chosen(zones, c.table, c.key), readable);
        EXPECT_EQ(Chosen(zones, other, otherKey), otherChosen);
        EXPECT_EQ(NumberOrNone(zones, "PRAGMA user_version"), 7);
        ExpectNothingHalfMade(zones);
        tw::test::ResetUi();
        {
            tw::test::SeenBoxes seen;
            EXPECT_TRUE(Start());
            EXPECT_EQ(tw::test::SeenBoxes::Listed(seen.All()), "");
        }
    }
}

// A damaged zones file with its update waiting, whose choices the update
// cannot take within the bounds of a store of selections (its table too
// long for them): the update is kept for the next start, the damaged file
// gives way to the copy that comes with the program as any damaged file
// does, and the boxes of the start tell one account of it: none says that
// the damaged file stays in use.
TEST_F(ReplacedFromSeedTest, AnUpdateThatCannotTakeTheChoicesOfADamagedFileNowDoesNotSayItStaysInUse)
{
    const wxString pending = CInit::GetMarineZonesDBUpdatesPath();
    const long last = QueryInt(zones, "SELECT max(ID) FROM MZones");
    Exec(zones, wxString::Format("WITH RECURSIVE n(i) AS (SELECT %ld UNION ALL SELECT i + 1 FROM n WHERE i < %ld) "
                                 "INSERT INTO MZones (ID, zcode, region, description, Map, selected) SELECT i, 'Z' "
                                 "|| i, 'R', 'zone ' || i, 'M', 0 FROM n",
                                 last + 1, last + 600000));
    ASSERT_TRUE(wxCopyFile(zones, pending));
    Exec(pending, "UPDATE Version SET Version = Version + 1; UPDATE MZones SET selected = 0");
    const std::string update = tw::test::ReadFile(pending);
    const std::vector<wxString> rowids = QueryTexts(zones, "SELECT rowid FROM MZones WHERE rowid <= " +
                                                               wxString::Format("%ld", last));
    const std::vector<long> leaves = LeavesOf(zones, "MZones");
    ASSERT_GE(leaves.size(), 3u);
    ZeroPage(zones, leaves[1]);
    const std::string damaged = tw::test::ReadFile(zones);
    // The zones chosen are among the rows the program comes with (up to
    // `last`): those on pages that can still be read are carried into the
    // copy that comes with the program.
    const std::vector<wxString> readable = ChosenRowByRow(zones, "MZones", "zcode", rowids);
    ASSERT_GT(readable.size(), 1u);
    ASSERT_LT(readable.size(), chosenZones.size());
    {
        tw::test::SeenBoxes seen;
        EXPECT_TRUE(Start()) << FailureLines();
        EXPECT_EQ(tw::test::SeenBoxes::Listed(seen.All()),
                  tw::test::SeenBoxes::Listed(
                      {"Notice: The marine-zones database (" + zones + ") cannot be used: the database is damaged. "
                       "It was kept as " + zones + ".bad, and a new one was made from the one that comes with the "
                       "program and is used instead. The buoys chosen in it are still chosen; some of the zones in "
                       "it could not be read, but the " + wxString::Format("%zu", readable.size()) + " zones chosen "
                       "among the others are still chosen.",
                       "Notice: The update of the marine-zones database (MarineZones.db) could not be installed now: "
                       "the zones and buoys you chose could not be put into it (copying the selections took too "
                       "long). The update is kept and will be tried again at the next start."}))
            << FailureLines();
    }
    EXPECT_TRUE(tw::test::ReadFile(zones + ".bad") == damaged) << "the damaged file is kept as it was";
    EXPECT_TRUE(tw::test::ReadFile(pending) == update) << "the update waits as it came";
    EXPECT_EQ(Version(zones), SeedVersion("MarineZones.db"));
    EXPECT_EQ(Chosen(zones, "MZones", "zcode"), readable);
    ExpectNothingHalfMade(zones);
}

// A table whose root page cannot be read (zeroed: nothing of it can be
// read, the commonest damage of all) costs its start about what one more
// read of the table costs, not a refused read for each of many stretches
// of row ids: the file is read through a file layer that counts its reads,
// and the whole start, which opens it several times, reads it no more than
// ten times the number of its pages (a walk of stretches made thousands of
// reads). The box tells what it always told.
TEST_F(ReplacedFromSeedTest, ATableWhoseRootCannotBeReadCostsAboutOneReadOfIt)
{
    const struct {
        const char* table;
        const char* told;
    } cases[] = {
        {"MZones", "The buoys chosen in it are still chosen; the zones chosen in it could not be read, so no zone is "
                   "chosen now."},
        {"Buoys", "The zones chosen in it are still chosen; the buoys chosen in it could not be read, so no buoy is "
                  "chosen now."},
    };
    const wxString before = home.Path() + "/before";
    CopyFolder(db, before);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        StartCase(before, db);
        ZeroRootPage(zones, c.table);
        const int pages = QueryInt(zones, "PRAGMA page_count");
        int reads = 0;
        {
            FailingFiles disk;
            disk.FailOnce(zones, 0, SQLITE_OK, 0, -1);
            tw::test::SeenBoxes seen;
            EXPECT_TRUE(Start()) << FailureLines();
            reads = disk.Reads();
            EXPECT_EQ(tw::test::SeenBoxes::Listed(seen.All()),
                      tw::test::SeenBoxes::Listed(
                          {"Notice: The marine-zones database (" + zones + ") cannot be used: the database is "
                           "damaged. It was kept as " + zones + ".bad, and a new one was made from the one that "
                           "comes with the program and is used instead. " + c.told}))
                << FailureLines();
        }
        EXPECT_GT(reads, 0) << "the reads are counted";
        EXPECT_LE(reads, 10 * pages) << "reads of a file of " << pages << " pages";
    }
}

// A catalogue damaged in a table or an index the program reads that the
// start's own checks of its tables do not read (the root page of each
// zeroed): the start replaces it as any damaged catalogue, from a sound
// previous version or else from the copy that comes with the program, in
// one box, whichever window the start opens; the next start says nothing.
TEST_F(ReplacedFromSeedTest, ACatalogueDamagedInAnyPartTheProgramReadsIsReplacedAtTheStart)
{
    const struct {
        const char* damaged;   // a table or an index
        bool previous;         // a sound previous version beside it
        const char* view;
        bool updated = true;   // an update was installed over the one that comes with the program
    } cases[] = {
        {"buttons", false, "Basic"},      {"buttons", true, "Basic"},   {"hosts", false, "Batch"},
        {"ports", false, "LoadWindow"},   {"MetHighSeasZones", false, "Basic"},
        {"products_fileid", false, "Batch"}, {"buttons", false, "Basic", false},
    };
    const wxString before = home.Path() + "/before";
    CopyFolder(db, before);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.damaged) + (c.previous ? ", a previous version" : "") + ", " + c.view +
                     (c.updated ? "" : ", no update installed"));
        StartCase(before, db);
        WriteSetting("General/DefaultView", c.view);
        if (c.previous) {
            ASSERT_TRUE(wxCopyFile(products, products + ".old"));
        }
        if (c.updated)
            UpdateInstalled(products);
        const std::vector<wxString> root =
            QueryTexts(products, wxString("SELECT rootpage FROM sqlite_master WHERE name = '") + c.damaged + "'");
        long page = 0;
        ASSERT_TRUE(!root.empty() && root[0].ToLong(&page));
        ZeroPage(products, page);
        const std::string damaged = tw::test::ReadFile(products);
        const std::string previous = c.previous ? tw::test::ReadFile(products + ".old") : std::string();
        {
            tw::test::SeenBoxes seen;
            EXPECT_TRUE(Start()) << FailureLines();
            EXPECT_EQ(tw::test::SeenBoxes::Listed(seen.All()),
                      tw::test::SeenBoxes::Listed(
                          {"Notice: The product database (" + products + ") cannot be used: the database is "
                           "damaged. It was kept as " + products + ".bad, and " +
                           (c.previous ? "its previous version, kept at its last update (" + products +
                                             ".old), was put back and is used instead."
                                       : wxString("a new one was made from the one that comes with the program and "
                                                  "is used instead.") +
                                             (c.updated ? kUpdatesGone : ""))}))
                << FailureLines();
        }
        EXPECT_TRUE(tw::test::ReadFile(products + ".bad") == damaged) << "the damaged file is kept";
        if (c.previous) {
            EXPECT_TRUE(tw::test::ReadFile(products) == previous);
        } else {
            EXPECT_EQ(Version(products), SeedVersion("zir.db"));
        }
        EXPECT_EQ(QueryTexts(products, "PRAGMA integrity_check"), std::vector<wxString>{"ok"});

        const std::map<wxString, std::string> files = FilesOf(db);
        tw::test::ResetUi();
        {
            tw::test::SeenBoxes seen;
            EXPECT_TRUE(Start());
            EXPECT_EQ(tw::test::SeenBoxes::Listed(seen.All()), "");
        }
        EXPECT_TRUE(FilesOf(db) == files) << "nothing moved at the next start";
    }
}

// In the race edition, a damaged catalogue without a previous version: one
// box tells that the copy that comes with the program took its place (none
// that the barred items could not be marked in the damaged file), those
// items are withheld in that run, and the next start, saying nothing,
// marks them in the stored catalogue as every start of the race edition
// does; the archive copy the race keeps holds the new catalogue with every
// file id, not the damaged file.
TEST_F(ReplacedFromSeedTest, InTheRaceEditionTheNewCatalogueIsPreparedByTheNextStart)
{
    FakeResources race(2002, "Fastnet Race");
    // The windows' pictures, as the program's resources hold them.
    for (const char* folder : {"res", "Icons"})
        ASSERT_EQ(::symlink((tw::test::ResourcesDir() + "/" + folder).fn_str(), (race / folder).fn_str()), 0);
    UpdateInstalled(products);
    ZeroRootPage(products, "products");
    const wxString archive = CInit::GetProductDBArchivePath();
    ASSERT_FALSE(wxFileExists(archive));
    const wxString seed = race / "zir.db";
    const wxString barredWithId = "SELECT count(*) FROM products WHERE RaceDisable = 1 AND FileID <> ''";
    const int barred = QueryInt(seed, barredWithId);
    ASSERT_GT(barred, 0);
    const int withoutId = QueryInt(seed, "SELECT count(*) FROM products WHERE FileID = '' OR RaceDisable = 1");

    {
        tw::test::SeenBoxes seen;
        ASSERT_TRUE(app.Startup()) << FailureLines();
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        EXPECT_EQ(tw::test::SeenBoxes::Listed(seen.All()),
                  tw::test::SeenBoxes::Listed(
                      {"Notice: The product database (" + products + ") cannot be used: the database is damaged. It "
                       "was kept as " + products + ".bad, and a new one was made from the one that comes with the "
                       "program and is used instead." + kUpdatesGone}));
        int withheld = 0;
        for (size_t c = 0; c < app.catalogue.GetCount(); ++c)
            for (size_t r = 0; r < app.catalogue[c].regions.GetCount(); ++r)
                for (size_t t = 0; t < app.catalogue[c].regions[r].chartTypes.GetCount(); ++t)
                    for (size_t i = 0; i < app.catalogue[c].regions[r].chartTypes[t].files.GetCount(); ++i)
                        withheld += app.catalogue[c].regions[r].chartTypes[t].files[i].info.FileID.empty() ? 1 : 0;
        EXPECT_EQ(withheld, withoutId) << "withheld in this run";
        ResetApp();
    }
    EXPECT_EQ(NumberOrNone(archive, barredWithId), barred) << "the archive keeps every file id";

    tw::test::ResetUi();
    {
        tw::test::SeenBoxes seen;
        EXPECT_TRUE(Start());
        EXPECT_EQ(tw::test::SeenBoxes::Listed(seen.All()), "");
    }
    EXPECT_EQ(NumberOrNone(products, barredWithId), 0) << "marked in the stored catalogue";
    EXPECT_EQ(NumberOrNone(archive, barredWithId), barred);
}

// The same start killed at each of its steps (SIGKILL, as a kill or a power
// cut), and two more starts: the program runs on the new file, the box is
// shown once in all, the zones chosen stay chosen, the damaged file is
// kept, and nothing half made is left.
TEST_F(ReplacedFromSeedTest, AReplacementKilledAtAnyStepLosesNothingAndIsToldOnce)
{
    const struct {
        const char* file;
        const char* table;   // its root page zeroed
        const char* told;    // <path>: the damaged file
    } cases[] = {
        {"MarineZones.db", "Buoys",
         "Notice: The marine-zones database (<path>) cannot be used: the database is damaged. It was kept as "
         "<path>.bad, and a new one was made from the one that comes with the program and is used instead. The zones "
         "chosen in it are still chosen; the buoys chosen in it could not be read, so no buoy is chosen now."},
        {"zir.db", "products",
         "Notice: The product database (<path>) cannot be used: the database is damaged. It was kept as <path>.bad, "
         "and a new one was made from the one that comes with the program and is used instead.<updates>"},
    };
    // The part of a start that moves database files, in a child of this
    // program (no window: it shares this program's line to the display).
    auto startTheDatabases = [] {
        CInit::CompleteSettingsChange();
        if (CInit::InitializeAppFolders()) {
            CRegistry settings;
            wxGetApp().InitDB(settings);
        }
    };
    const wxString sound = home.Path() + "/sound";
    CopyFolder(db, sound);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        CopyFolder(sound, db);
        const wxString path = db + "/" + c.file;
        if (path == products)
            UpdateInstalled(path);
        ZeroRootPage(path, c.table);
        const std::string damaged = tw::test::ReadFile(path);
        const wxString before = home.Path() + "/before";
        CopyFolder(db, before);
        std::vector<wxString> steps;
        CInit::SetInstallStepHook([&](const wxString& step) { steps.push_back(step); });
        startTheDatabases();
        CInit::SetInstallStepHook({});
        ResetApp();
        std::vector<wxString> expected = {"seed copied", "seed written", "seed recorded", "seed kept", "seed placed"};
        if (std::string(c.file) == "MarineZones.db")
            expected.insert(expected.begin() + 1, {"carrying", "seed carried"});
        for (const wxString& step : expected)
            EXPECT_NE(std::find(steps.begin(), steps.end(), c.file + (": " + step)), steps.end()) << step;
        wxString told = c.told;
        told.Replace("<path>", path);
        told.Replace("<updates>", kUpdatesGone);

        for (const wxString& stop : steps) {
            SCOPED_TRACE(stop);
            StartCase(before, db);
            tw::test::SeenBoxes seen;
            ASSERT_TRUE(KilledAt(stop, startTheDatabases));
            EXPECT_TRUE(Start()) << FailureLines();
            EXPECT_TRUE(Start()) << FailureLines();
            EXPECT_EQ(tw::test::SeenBoxes::Listed(seen.All()), tw::test::SeenBoxes::Listed({told}));
            EXPECT_TRUE(tw::test::ReadFile(path + ".bad") == damaged);
            EXPECT_EQ(Version(path), SeedVersion(c.file));
            EXPECT_EQ(Chosen(zones, "MZones", "zcode"), chosenZones);
            EXPECT_EQ(QueryTexts(path, "PRAGMA integrity_check"), std::vector<wxString>{"ok"});
            ExpectNothingHalfMade(path);
        }
    }
}

// A disk too full for the new copy, or read-only: the start ends with one
// box that says what ends it and that nothing was moved, and nothing was;
// the next start with room, or on a writable disk, puts the new copy in
// place.
TEST_F(ReplacedFromSeedTest, ASeedThatCannotBeCopiedMovesNothingAndSaysWhatEndsTheStart)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a file system needs root";
    ZeroRootPage(zones, "Buoys");
    const std::string damaged = tw::test::ReadFile(zones);
    // As every start before left it: with its updates folder.
    ASSERT_TRUE(wxDirExists(CInit::GetProductDBUpdatesDir()));
    const wxString staged = home.Path() + "/staged";
    CopyFolder(db, staged);
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "a full disk" : "a read-only disk");
        ResetApp();
        tw::test::ClearLog();
        tw::test::ResetUi();
        tw::test::SmallDisk disk(db, "size=8m,mode=0755");
        ASSERT_TRUE(disk.Ready()) << disk.Reason();
        for (const auto& entry : std::filesystem::directory_iterator(std::string(staged.fn_str())))
            std::filesystem::copy(entry.path(), std::string((db + "/").fn_str()) / entry.path().filename(),
                                  std::filesystem::copy_options::recursive);
        const wxString filler = db + "/filler";
        if (full) {
            // Every block of the disk taken.
            const std::string block(4096, 'f');
            FILE* out = std::fopen(filler.fn_str(), "wb");
            ASSERT_NE(out, nullptr);
            while (std::fwrite(block.data(), 1, block.size(), out) == block.size() && std::fflush(out) == 0) {
            }
            std::fclose(out);
        } else {
            ASSERT_TRUE(disk.Remount(true)) << std::strerror(errno);
        }
        const std::map<wxString, std::string> files = FilesOf(db);
        {
            tw::test::SeenBoxes seen;
            EXPECT_FALSE(Start());
            EXPECT_EQ(tw::test::SeenBoxes::Listed(seen.All()),
                      tw::test::SeenBoxes::Listed(
                          {"Notice: Cannot open MarineZones.db (" + zones + "), program will terminate. It could not "
                           "be used (the database is damaged), and a new one could not be made from the one that "
                           "comes with the program (" +
                           (full ? wxString("there is not enough room on the disk); nothing was moved. Please make "
                                            "room on the disk, then start the program again.")
                                 : wxString("the disk is read-only); nothing was moved. Please make the disk "
                                            "writable, then start the program again."))}))
                << FailureLines();
        }
        EXPECT_TRUE(FilesOf(db) == files) << "every file stays as it was";

        // Room, or a writable disk: the next start puts the copy in place.
        tw::test::ResetUi();
        if (full) {
            ASSERT_TRUE(wxRemoveFile(filler));
        } else {
            ASSERT_TRUE(disk.Remount(false)) << std::strerror(errno);
        }
        {
            tw::test::SeenBoxes seen;
            EXPECT_TRUE(Start()) << FailureLines();
            ASSERT_EQ(seen.All().size(), 1u) << tw::test::SeenBoxes::Listed(seen.All());
            EXPECT_TRUE(seen.All()[0].Contains("It was kept as " + zones + ".bad, and a new one was made"))
                << seen.All()[0];
        }
        EXPECT_TRUE(tw::test::ReadFile(zones + ".bad") == damaged);
        EXPECT_EQ(Chosen(zones, "MZones", "zcode"), chosenZones);
        ResetApp();
    }
}

// The copy that comes with the program damaged too (a table the start
// checks, or one the zones and buoys chosen go into): the start ends with one
// box that says to install the program again, and moves nothing, at every
// start, so the damaged file is never put aside over the one kept before.
// With the program installed again, the next start puts the new copy in
// place.
TEST_F(ReplacedFromSeedTest, AProgramWhoseOwnCopyIsDamagedTooMovesNothingAndSaysToInstallItAgain)
{
    const struct {
        const char* file;
        const char* damaged;     // its root page zeroed
        const char* seedTable;   // in the program's copy
    } cases[] = {
        {"MarineZones.db", "Buoys", "RadarCities"},
        {"MarineZones.db", "Buoys", "Buoys"},
        {"zir.db", "products", "products"},
    };
    const wxString before = home.Path() + "/before";
    CopyFolder(db, before);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ", the program's " + c.seedTable);
        StartCase(before, db);
        FakeResources resources;
        for (const char* folder : {"res", "Icons"})
            ASSERT_EQ(::symlink((tw::test::ResourcesDir() + "/" + folder).fn_str(), (resources / folder).fn_str()), 0);
        ZeroRootPage(resources / c.file, c.seedTable);
        const wxString path = db + "/" + c.file;
        ZeroRootPage(path, c.damaged);
        const std::string damaged = tw::test::ReadFile(path);
        const std::map<wxString, std::string> files = FilesOf(db);
        const wxString ends = "Notice: Cannot open " + wxString(c.file) + " (" + path +
                              "), program will terminate. It could not be used (the database is damaged), and a new "
                              "one could not be made from the one that comes with the program (that copy is "
                              "damaged); nothing was moved. Please install the program again.";
        for (const char* start : {"first", "second"}) {
            SCOPED_TRACE(start);
            tw::test::ResetUi();
            tw::test::SeenBoxes seen;
            EXPECT_FALSE(Start());
            EXPECT_EQ(tw::test::SeenBoxes::Listed(seen.All()), tw::test::SeenBoxes::Listed({ends}))
                << FailureLines();
            EXPECT_TRUE(FilesOf(db) == files) << "every file stays as it was";
        }

        // The program installed again.
        ASSERT_TRUE(wxCopyFile(tw::test::ResourcesDir() + "/" + c.file, resources / c.file, true));
        tw::test::ResetUi();
        tw::test::SeenBoxes seen;
        EXPECT_TRUE(Start()) << FailureLines();
        ASSERT_EQ(seen.All().size(), 1u) << tw::test::SeenBoxes::Listed(seen.All());
        EXPECT_TRUE(seen.All()[0].Contains("It was kept as " + path + ".bad, and a new one was made")) << seen.All()[0];
        EXPECT_TRUE(tw::test::ReadFile(path + ".bad") == damaged) << "the damaged file is kept";
        EXPECT_EQ(Version(path), SeedVersion(c.file));
    }
}

// A damaged database that another program is writing to (it holds the
// right to write it): nothing is put in its place while it does, since the
// journal that program keeps beside the file by its name would be played
// into the new one. The start ends with one box that says what ends it;
// once the other program is done, the next start puts the previous version
// back, or makes a new one.
TEST_F(ReplacedFromSeedTest, ADamagedDatabaseAnotherProgramIsWritingToIsLeftUntilItIsDone)
{
    const struct {
        const char* file;
        const char* table;   // its root page zeroed
        bool previous;       // a sound previous version is kept
        const char* later;   // the box of the start after
    } cases[] = {
        {"MarineZones.db", "Buoys", false, "and a new one was made from the one that comes with the program"},
        {"MarineZones.db", "Buoys", true, "and its previous version, kept at its last update"},
        {"zir.db", "products", false, "and a new one was made from the one that comes with the program"},
    };
    const wxString before = home.Path() + "/before";
    CopyFolder(db, before);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.previous ? ", a previous version" : ""));
        StartCase(before, db);
        const wxString path = db + "/" + c.file;
        if (c.previous) {
            ASSERT_TRUE(wxCopyFile(path, path + ".old"));
        }
        ZeroRootPage(path, c.table);
        const std::string damaged = tw::test::ReadFile(path);
        const std::map<wxString, std::string> files = FilesOf(db);
        {
            wxSQLite3Database other;
            other.Open(path);
            other.ExecuteUpdate("BEGIN IMMEDIATE");
            tw::test::SeenBoxes seen;
            EXPECT_FALSE(Start());
            EXPECT_EQ(tw::test::SeenBoxes::Listed(seen.All()),
                      tw::test::SeenBoxes::Listed(
                          {"Notice: Cannot open " + wxString(c.file) + " (" + path + "), program will terminate. It "
                           "could not be used (the database is damaged), and another program is writing to it, so "
                           "nothing could be put in its place; nothing was moved. Please close the other program, or "
                           "wait until it is done, and start again."}))
                << FailureLines();
            EXPECT_TRUE(FilesOf(db) == files) << "every file stays as it was";
            other.ExecuteUpdate("ROLLBACK");
            other.Close();
        }
        tw::test::ResetUi();
        tw::test::SeenBoxes seen;
        EXPECT_TRUE(Start()) << FailureLines();
        ASSERT_EQ(seen.All().size(), 1u) << tw::test::SeenBoxes::Listed(seen.All());
        EXPECT_TRUE(seen.All()[0].Contains("It was kept as " + path + ".bad, " + c.later)) << seen.All()[0];
        EXPECT_TRUE(tw::test::ReadFile(path + ".bad") == damaged) << "the damaged file is kept";
    }
}

// A batch store that cannot be opened ends the start, as ever (the user's
// batches cannot be made anew); its box names the file, not its folder.
TEST_F(ReplacedFromSeedTest, ABatchStoreThatCannotBeOpenedIsNamedInItsBox)
{
    const wxString userDb = db + "/zir_user.db";
    ASSERT_TRUE(wxRemoveFile(userDb));
    ASSERT_EQ(::mkdir(userDb.fn_str(), 0700), 0);
    tw::test::SeenBoxes seen;
    EXPECT_FALSE(Start());
    EXPECT_EQ(tw::test::SeenBoxes::Listed(seen.All()),
              tw::test::SeenBoxes::Listed(
                  {"Notice: Cannot open zir_user.db (" + userDb + "), program will terminate. It could not be read "
                   "now (the file cannot be opened); nothing was moved or changed. Please make sure the file can be "
                   "read (the disk, its permissions), then start the program again."}))
        << FailureLines();
    EXPECT_TRUE(wxDirExists(userDb));
}

namespace {

// What stands at a name of the database folder, as far as a box's words can
// tell it apart: a sound database by its Version, anything else by its bytes.
struct Held {
    int version = -1;
    std::string bytes;
    bool operator==(const Held& o) const { return version == o.version && (version >= 0 || bytes == o.bytes); }
};

std::string Described(const Held& h)
{
    if (h.version >= 0)
        return "version " + std::to_string(h.version);
    return std::to_string(h.bytes.size()) + " bytes";
}

// What a name of the database folder holds now (no journals, no batch
// store).
std::map<wxString, Held> WhatIsThere(const wxString& db)
{
    wxArrayString names;
    wxDir::GetAllFiles(db, &names);
    std::map<wxString, Held> there;
    for (const wxString& name : names) {
        if (name.Contains("zir_user.db") || name.EndsWith("-journal") || name.EndsWith("-wal") ||
            name.EndsWith("-shm"))
            continue;
        Held held;
        held.version = VersionOrNone(name);
        if (held.version < 0)
            held.bytes = tw::test::ReadFile(name);
        there[name] = held;
    }
    return there;
}

// The moves the boxes of a start tell, applied one after another to what
// the database folder held before it: a sentence tells the same move in
// every box it is in.
class ToldMoves
{
public:
    ToldMoves(const std::map<wxString, Held>& before, const wxString& db) : m_model(before), m_db(db) {}

    // Applies what `box` says was moved; false, with why, when it says so
    // and that nothing was moved.
    bool Apply(const wxString& box, std::string& problem)
    {
        const std::string text = box.utf8_string();
        int moves = 0;
        auto each = [&](const char* pattern, const std::function<void(const std::smatch&)>& move) {
            const std::regex re(pattern);
            for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it) {
                ++moves;
                move(*it);
            }
        };
        auto at = [](const std::smatch& m, int i) { return wxString::FromUTF8(m[i].str()); };
        each(R"(The update of the (?:product|marine-zones) database \((\S+)\) was installed at this start; )"
             R"(the file it replaced was kept as (\S+?)(?: \([^)]*\))?\.(?=\s|$))",
             [&](const std::smatch& m) { Install(at(m, 1), at(m, 2)); });
        each(R"(\((\S+)\) could not be read \([^)]*\), so the zones and buoys chosen in it could not be )"
             R"(carried over into its update\. The update was installed; the file that could not be read was )"
             R"(kept as (\S+?)(?: \([^)]*\))?\.(?=\s|$))",
             [&](const std::smatch& m) { Install(at(m, 1), at(m, 2)); });
        each(R"(\((\S+)\) cannot be used: .*?\. It was kept as (\S+?)(?: \([^)]*\))?, and its update was )"
             R"(installed in its place\.)",
             [&](const std::smatch& m) { Install(at(m, 1), at(m, 2)); });
        each(R"(\((\S+)\) cannot be used: .*?\. It was kept as (\S+?)(?: \([^)]*\))?, and its previous )"
             R"(version, kept at its last update \((\S+)\.old\), was put back)",
             [&](const std::smatch& m) {
                 const wxString p = at(m, 1);
                 if (Once("put back " + p)) {
                     Move(p, at(m, 2));
                     Move(p + ".old", p);
                 }
             });
        each(R"(\((\S+)\) cannot be used: .*?\. It was kept as (\S+?)(?: \([^)]*\))?, and a new one was )"
             R"(made (?:in its place )?from the one that comes with the program)",
             [&](const std::smatch& m) {
                 const wxString p = at(m, 1);
                 if (Once("seeded " + p)) {
                     Move(p, at(m, 2));
                     m_model[p] = Seed(p);
                 }
             });
        each(R"(\((\S+)\) was missing, and its previous version \((\S+)\) was put back in its place at this start\.)",
             [&](const std::smatch& m) { Move(at(m, 2), at(m, 1)); });
        each(R"(The database (\S+) was missing; its previous version (\S+) was put back\.)",
             [&](const std::smatch& m) { Move(at(m, 2), at(m, 1)); });
        each(R"(was missing, and its previous version (\S+) cannot be used: .*?\. )"
             R"(That file was moved to (\S+?)(?: \([^)]*\))?\.(?=\s|$))",
             [&](const std::smatch& m) { Move(at(m, 1), at(m, 2)); });
        each(R"(A new (\S+) was made from the one that comes with the program\.)", [&](const std::smatch& m) {
            if (Once("made " + at(m, 1)))
                m_model[m_db + "/" + at(m, 1)] = Seed(at(m, 1));
        });
        each(R"(The downloaded update (\S+) was moved to (\S+?)\.(?=\s|$))",
             [&](const std::smatch& m) { Move(at(m, 1), at(m, 2)); });
        each(R"(The downloaded database update (\S+) cannot be installed \(.*?\); it was moved to (\S+) and)",
             [&](const std::smatch& m) { Move(at(m, 1), at(m, 2)); });
        m_told += moves;
        if (box.Lower().Contains("nothing was moved")) {
            m_nothing = true;
            if (moves > 0) {
                problem = "it says that nothing was moved, and that something was";
                return false;
            }
        }
        return true;
    }

    // A silent installation of an update the start went on after: a
    // sound update that the name holds now, the file before kept as .old
    // or (damaged) .bad.
    void ApplySilentInstallations(const std::map<wxString, Held>& after)
    {
        for (const wxString name : {"zir.db", "MarineZones.db"}) {
            const wxString pending = m_db + "/Updates/" + name;
            const wxString installed = m_db + "/" + name;
            if (!m_model.count(pending) || after.count(pending) || !after.count(installed))
                continue;
            if (!(after.at(installed) == m_model[pending]))
                continue;
            // Over a database made where there was none.
            if (!m_model.count(installed))
                m_model[installed] = Seed(installed);
            for (const wxString& kept : {installed + ".old", installed + ".bad", installed + ".bad2", installed + ".bad3"})
                if (m_model.count(installed) && after.count(kept) && after.at(kept) == m_model[installed]) {
                    Install(installed, kept);
                    break;
                }
        }
    }

    const std::map<wxString, Held>& Model() const { return m_model; }
    bool SaidNothingMoved() const { return m_nothing; }
    bool SaidAnyMove() const { return m_told > 0; }

private:
    static Held Seed(const wxString& path)
    {
        Held seed;
        seed.version = QueryInt(tw::test::ResourcesDir() + "/" + wxFileName(path).GetFullName(),
                                "SELECT Version FROM Version");
        return seed;
    }
    // Whether the move `what` was not told before (the same move is told
    // in more than one box, in other words).
    bool Once(const wxString& what) { return m_applied.insert(what.utf8_string()).second; }
    void Move(const wxString& from, const wxString& to)
    {
        if (!Once("moved " + from + " to " + to) || !m_model.count(from))
            return;
        m_model[to] = m_model[from];
        m_model.erase(from);
    }
    void Install(const wxString& installed, const wxString& kept)
    {
        if (!Once("installed " + installed + " keeping " + kept))
            return;
        const wxString pending = m_db + "/Updates/" + wxFileName(installed).GetFullName();
        if (m_model.count(installed))
            m_model[kept] = m_model[installed];
        if (m_model.count(pending)) {
            m_model[installed] = m_model[pending];
            m_model.erase(pending);
        }
    }

    std::map<wxString, Held> m_model;
    wxString m_db;
    std::set<std::string> m_applied;
    int m_told = 0;
    bool m_nothing = false;
};

} // namespace

// Starts from a seeded random mix of states on disk (updates waiting, sound
// or damaged; databases missing, damaged, unreadable or held by another
// program; previous versions kept or not, sound or damaged): every box says
// what its start moved and no sentence contradicts another. What the boxes
// tell, applied to what the folder held before, is what it holds after; a
// start that ended told everything it moved (a database made where there
// was none moved nothing of the user's), and one that went on moved nothing
// but what its boxes tell and the updates it installed.
TEST_F(ReplacedFromSeedTest, EveryBoxOfAStartTellsWhatThatStartMoved)
{
    enum Installed { Sound, Damaged, Unreadable, Missing, Locked };
    enum Other { None, Good, Bad };
    std::mt19937 random(20240611);
    auto pick = [&](std::initializer_list<double> weights) {
        std::discrete_distribution<int> d(weights);
        return d(random);
    };
    const int starts = 120;
    int ended = 0;
    int told = 0;
    for (int n = 0; n < starts; ++n) {
        ResetApp();
        tw::test::ClearLog();
        tw::test::ResetUi();
        tw::test::TempHome caseHome;
        WriteSetting("General/DefaultView", "Basic");
        ASSERT_TRUE(CInit::InitializeAppFolders());
        ResetApp();
        const wxString dir = CInit::GetUserDBDir();
        const wxString updates = CInit::GetProductDBUpdatesDir();
        Exec(dir + "/zir.db", "UPDATE Version SET Version=100");
        Exec(dir + "/MarineZones.db", "UPDATE Version SET Version=200; UPDATE MZones SET selected = rowid % 3 = 0");

        std::string state;
        bool unreadableTaken = false;
        wxString unreadable;
        std::vector<wxString> locked;
        for (const wxString name : {"zir.db", "MarineZones.db"}) {
            const wxString path = dir + "/" + name;
            const bool catalogue = name == "zir.db";
            const int installed = pick({60, 14, unreadableTaken ? 0.0 : 10.0, 10, 4});
            const int old = pick({50, 35, 15});
            const int pending = pick({55, 32, 13});
            state += wxString::Format("%s: installed %d, old %d, pending %d; ", name, installed, old, pending)
                         .utf8_string();
            if (old != None) {
                ASSERT_TRUE(wxCopyFile(path, path + ".old"));
                if (old == Good)
                    Exec(path + ".old", wxString::Format("UPDATE Version SET Version=%d", catalogue ? 110 : 150));
                else
                    tw::test::WriteFile(path + ".old", std::string(4096, 'o'));
            }
            if (pending != None) {
                ASSERT_TRUE(wxCopyFile(path, updates + "/" + name));
                if (pending == Good)
                    Exec(updates + "/" + name,
                         wxString::Format("UPDATE Version SET Version=%d", catalogue ? 300 : 301));
                else
                    tw::test::WriteFile(updates + "/" + name, std::string(8192, 'u'));
            }
            switch (installed) {
            case Damaged:
                if (pick({1, 1}) == 0)
                    ZeroRootPage(path, catalogue ? "products" : "Buoys");
                else
                    tw::test::WriteFile(path, std::string(4096, 'd'));
                break;
            case Unreadable:
                unreadableTaken = true;
                unreadable = path;
                break;
            case Missing:
                ASSERT_TRUE(wxRemoveFile(path));
                break;
            case Locked:
                locked.push_back(path);
                break;
            default:
                break;
            }
        }
        if (!unreadableTaken && pick({90, 10}) == 1) {
            const wxString user = dir + "/zir_user.db";
            ASSERT_TRUE(wxRenameFile(user, user + ".old"));
            state += "zir_user.db missing beside its previous version; ";
        }
        SCOPED_TRACE(wxString::Format("start %d: ", n) + wxString::FromUTF8(state));
        const std::map<wxString, Held> before = WhatIsThere(dir);

        tw::test::SeenBoxes seen;
        bool started = false;
        {
            std::vector<std::unique_ptr<wxSQLite3Database>> holders;
            for (const wxString& path : locked) {
                holders.push_back(std::make_unique<wxSQLite3Database>());
                holders.back()->Open(path);
                holders.back()->ExecuteUpdate("BEGIN EXCLUSIVE");
            }
            FailingFiles disk;
            if (!unreadable.empty())
                disk.Fail(unreadable, FailingFiles::Way::Read, SQLITE_IOERR_READ,
                          QueryInt(unreadable, "PRAGMA page_size"));
            started = app.Startup();
            EXPECT_TRUE(tw::test::RunLoopUntilIdle());
            ResetApp();
            disk.Clear();
            for (auto& holder : holders) {
                holder->ExecuteUpdate("ROLLBACK");
                holder->Close();
            }
        }
        ended += started ? 0 : 1;
        // The program's own boxes, and what its log shows in a box.
        std::vector<wxString> boxes = seen.All();
        for (const tw::test::LogEntry& entry : tw::test::CapturedLog())
            if (entry.level == wxLOG_Warning)
                boxes.push_back("Warning: " + entry.text);
        told += static_cast<int>(boxes.size());
        const std::map<wxString, Held> after = WhatIsThere(dir);

        ToldMoves moves(before, dir);
        for (const wxString& box : boxes) {
            std::string problem;
            EXPECT_TRUE(moves.Apply(box, problem)) << problem << ": " << box;
        }
        if (started)
            moves.ApplySilentInstallations(after);
        std::map<wxString, Held> expected = moves.Model();
        // A database made where there was none is no move of the user's.
        for (const auto& [name, held] : after)
            if (!before.count(name) && !expected.count(name) && !name.Contains("/Updates/") &&
                !name.EndsWith(".bad") && !name.EndsWith(".old"))
                expected[name] = held;
        std::string differs;
        for (const auto& [name, held] : expected)
            if (!after.count(name))
                differs += "\n  told, not there: " + name.utf8_string();
            else if (!(after.at(name) == held))
                differs += "\n  " + name.utf8_string() + ": told " + Described(held) + ", there " +
                           Described(after.at(name));
        for (const auto& [name, held] : after)
            if (!expected.count(name))
                differs += "\n  there, not told: " + name.utf8_string();
        EXPECT_EQ(differs, "") << tw::test::SeenBoxes::Listed(boxes) << FailureLines();
        EXPECT_FALSE(moves.SaidNothingMoved() && moves.SaidAnyMove())
            << "a box says that nothing was moved, another that something was: "
            << tw::test::SeenBoxes::Listed(boxes);
        for (const wxString& box : boxes)
            EXPECT_FALSE(box.Contains("]: ") || box.Contains("malformed")) << box;
    }
    // The mix met both ends of a start, and boxes.
    EXPECT_GT(ended, 10);
    EXPECT_LT(ended, starts - 10);
    EXPECT_GT(told, starts / 2);
}

// A second damage: the file kept the first time stays as it was, the new
// damaged file is kept under the next free name, and the box says which
// name holds what; the same when a sound previous version is put back.
TEST_F(ReplacedFromSeedTest, ASecondDamageKeepsTheFileKeptBeforeAndSaysWhichNameHoldsWhat)
{
    const struct {
        const char* file;
        const char* table;   // its root page zeroed
        bool previous;       // a sound previous version is kept for the second start
        const char* then;    // how the box goes on after the kept names
    } cases[] = {
        {"MarineZones.db", "Buoys", false, ", and a new one was made from the one that comes with the program"},
        {"zir.db", "products", false, ", and a new one was made from the one that comes with the program"},
        {"MarineZones.db", "Buoys", true, ", and its previous version, kept at its last update"},
        {"zir.db", "products", true, ", and its previous version, kept at its last update"},
    };
    const wxString before = home.Path() + "/before";
    CopyFolder(db, before);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.previous ? ", a previous version" : ""));
        StartCase(before, db);
        const wxString path = db + "/" + c.file;
        ZeroRootPage(path, c.table);
        const std::string first = tw::test::ReadFile(path);
        EXPECT_TRUE(Start()) << FailureLines();
        ASSERT_TRUE(tw::test::ReadFile(path + ".bad") == first);

        if (c.previous) {
            ASSERT_TRUE(wxCopyFile(path, path + ".old"));
        }
        ZeroRootPage(path, c.table);
        const std::string second = tw::test::ReadFile(path);
        tw::test::ResetUi();
        {
            tw::test::SeenBoxes seen;
            EXPECT_TRUE(Start()) << FailureLines();
            ASSERT_EQ(seen.All().size(), 1u) << tw::test::SeenBoxes::Listed(seen.All());
            EXPECT_TRUE(seen.All()[0].Contains("It was kept as " + path + ".bad2 (" + path +
                                               ".bad holds the one kept before)" + c.then))
                << seen.All()[0];
        }
        EXPECT_TRUE(tw::test::ReadFile(path + ".bad") == first) << "the file kept before is as it was";
        EXPECT_TRUE(tw::test::ReadFile(path + ".bad2") == second) << "the second damaged file is kept";
        EXPECT_EQ(QueryTexts(path, "PRAGMA integrity_check"), std::vector<wxString>{"ok"});
        ExpectNothingHalfMade(path);
    }
}

// A file kept before, and a replacement killed at each of its steps: the
// kept file is never written over, whether the next start finishes the
// replacement or finds nothing to replace.
TEST_F(ReplacedFromSeedTest, AReplacementKilledAtAnyStepLeavesTheFileKeptBeforeAsItWas)
{
    auto startTheDatabases = [] {
        CInit::CompleteSettingsChange();
        if (CInit::InitializeAppFolders()) {
            CRegistry settings;
            wxGetApp().InitDB(settings);
        }
    };
    const std::string keptBefore(8192, 'k');
    tw::test::WriteFile(zones + ".bad", keptBefore);
    ZeroRootPage(zones, "Buoys");
    const std::string damaged = tw::test::ReadFile(zones);
    const wxString before = home.Path() + "/before";
    CopyFolder(db, before);
    std::vector<wxString> steps;
    CInit::SetInstallStepHook([&](const wxString& step) { steps.push_back(step); });
    startTheDatabases();
    CInit::SetInstallStepHook({});
    ASSERT_FALSE(steps.empty());
    for (const wxString& stop : steps) {
        SCOPED_TRACE(stop);
        StartCase(before, db);
        tw::test::SeenBoxes seen;
        ASSERT_TRUE(KilledAt(stop, startTheDatabases));
        EXPECT_TRUE(tw::test::ReadFile(zones + ".bad") == keptBefore) << "after the kill";
        EXPECT_TRUE(Start()) << FailureLines();
        EXPECT_TRUE(Start()) << FailureLines();
        EXPECT_EQ(tw::test::SeenBoxes::Listed(seen.All()),
                  tw::test::SeenBoxes::Listed(
                      {"Notice: The marine-zones database (" + zones + ") cannot be used: the database is damaged. "
                       "It was kept as " + zones + ".bad2 (" + zones + ".bad holds the one kept before), and a new "
                       "one was made from the one that comes with the program and is used instead. The zones chosen "
                       "in it are still chosen; the buoys chosen in it could not be read, so no buoy is chosen "
                       "now."}));
        EXPECT_TRUE(tw::test::ReadFile(zones + ".bad") == keptBefore);
        EXPECT_TRUE(tw::test::ReadFile(zones + ".bad2") == damaged);
        EXPECT_FALSE(wxFileExists(zones + ".bad3"));
        EXPECT_EQ(Chosen(zones, "MZones", "zcode"), chosenZones);
        ExpectNothingHalfMade(zones);
    }
}

namespace {

// What a test puts at a name beside a database: a file held fast is one
// the system does not let even root remove (immutable).
enum class Thing { Pipe, DanglingLink, Folder, FileHeldFast };

// Puts `thing` at `path`; `outside`: where a link leads (made nowhere).
// False when a file cannot be held fast here (no root, or a file system
// without the flag).
bool PutAt(Thing thing, const wxString& path, const wxString& outside)
{
    switch (thing) {
    case Thing::Pipe: EXPECT_EQ(::mkfifo(path.fn_str(), 0600), 0) << std::strerror(errno); break;
    case Thing::DanglingLink: EXPECT_EQ(::symlink(outside.fn_str(), path.fn_str()), 0); break;
    case Thing::Folder: EXPECT_EQ(::mkdir(path.fn_str(), 0700), 0); break;
    case Thing::FileHeldFast:
        EXPECT_TRUE(tw::test::WriteFile(path, std::string(4096, 'h')));
        if (!tw::test::SetImmutable(path, true)) {
            ::unlink(path.fn_str());
            return false;
        }
        break;
    }
    return true;
}

// Removes what PutAt put at `path`; true when it is gone.
bool RemoveThing(Thing thing, const wxString& path)
{
    if (thing == Thing::FileHeldFast)
        tw::test::SetImmutable(path, false);
    return thing == Thing::Folder ? wxRmdir(path) : ::unlink(path.fn_str()) == 0;
}

// What lstat says is at `path`: its type bits, 0 when nothing is.
mode_t TypeAt(const wxString& path)
{
    struct stat st {};
    return ::lstat(path.fn_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// Whether a start of the program's database steps, in a child of this
// program, ends (within the hang guard): a start that waits on a pipe
// never does.
::testing::AssertionResult StartEndsInAChild()
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return ::testing::AssertionFailure() << "no child";
    if (pid == 0) {
        try {
            CInit::CompleteSettingsChange();
            if (CInit::InitializeAppFolders()) {
                CRegistry settings;
                wxGetApp().InitDB(settings);
            }
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    if (!tw::test::Reap(pid, status))
        return ::testing::AssertionFailure() << "the start did not end within " << tw::test::kHangGuardMs / 1000
                                             << " s";
    return ::testing::AssertionSuccess();
}

// The files of the database folder and their bytes, as FilesOf, for a
// folder that holds things other than files: only files are read.
std::map<wxString, std::string> PlainFilesOf(const wxString& db)
{
    std::map<wxString, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(db.fn_str()))) {
        const wxString name(entry.path().string());
        if (entry.is_regular_file() && !entry.is_symlink() && !name.Contains("zir_user.db"))
            files[name] = tw::test::ReadFile(name);
    }
    return files;
}

} // namespace

// Something that is not a file of the program's at a name the replacement
// of a damaged database, the installation of an update, the put-back of a
// missing database's previous version or the seed of a missing database
// makes a file under or keeps one under, or a file there that the program
// may not remove (held fast by the system): never opened, followed or
// removed. The start ends at once with one box that names it and says to
// remove it, nothing is moved or made, and nothing is written where a link
// leads; once it is removed, the next start does what was left.
TEST_F(ReplacedFromSeedTest, SomethingNotTheProgramsAtASideNameIsNamedAndNothingMoves)
{
    const wxString outside = home.Path() + "/outside.db";
    const wxString damagedEnd = "), program will terminate. It could not be used (the database is damaged), and ";
    // What the database is when the start finds the thing beside it.
    enum State { Damaged, UpdateWaits, Missing };
    const struct {
        const char* name;
        const char* file;
        const char* suffix;    // the side name
        Thing thing;
        State state;
        const char* told;      // <path>: the database; <at>: the side name; <what>: "a pipe" ...
    } cases[] = {
        {"a pipe at the zones' copy", "MarineZones.db", ".part", Thing::Pipe, Damaged,
         "Notice: Cannot open MarineZones.db (<path><damaged>a new one could not be made from the one that comes "
         "with the program (<what> is in the way at <at>); nothing was moved. Please remove <at>, then start the "
         "program again."},
        {"a dangling link at the zones' copy", "MarineZones.db", ".part", Thing::DanglingLink, Damaged,
         "Notice: Cannot open MarineZones.db (<path><damaged>a new one could not be made from the one that comes "
         "with the program (<what> is in the way at <at>); nothing was moved. Please remove <at>, then start the "
         "program again."},
        {"a pipe at the catalogue's copy", "zir.db", ".part", Thing::Pipe, Damaged,
         "Notice: Cannot open zir.db (<path><damaged>a new one could not be made from the one that comes with the "
         "program (<what> is in the way at <at>); nothing was moved. Please remove <at>, then start the program "
         "again."},
        {"a pipe at the record", "MarineZones.db", ".notice", Thing::Pipe, Damaged,
         "Notice: Cannot open MarineZones.db (<path><damaged>a new one could not be made from the one that comes "
         "with the program (<what> is in the way at <at>); nothing was moved. Please remove <at>, then start the "
         "program again."},
        {"a folder at the record's copy", "MarineZones.db", ".notice.part", Thing::Folder, Damaged,
         "Notice: Cannot open MarineZones.db (<path><damaged>a new one could not be made from the one that comes "
         "with the program (<what> is in the way at <at>); nothing was moved. Please remove <at>, then start the "
         "program again."},
        {"a dangling link at the previous version", "MarineZones.db", ".old", Thing::DanglingLink, Damaged,
         "Notice: Cannot open MarineZones.db (<path><damaged><what> is in the way at <at>, where its previous "
         "version is kept; nothing was moved. Please remove <at>, then start the program again."},
        {"a pipe at the update's copy", "MarineZones.db", ".part", Thing::Pipe, UpdateWaits,
         "Notice: The update of the marine-zones database (MarineZones.db) could not be installed: <what> is in the "
         "way at <at>. The installed database is unchanged and stays in use; the update is kept and will be "
         "installed at the first start after <at> is removed."},
        {"a dangling link at the update's copy", "zir.db", ".part", Thing::DanglingLink, UpdateWaits,
         "Notice: The update of the product database (zir.db) could not be installed: <what> is in the way at <at>. "
         "The installed database is unchanged and stays in use; the update is kept and will be installed at the "
         "first start after <at> is removed."},
        {"a dangling link at the previous version of a missing zones file", "MarineZones.db", ".old",
         Thing::DanglingLink, Missing,
         "Notice: The marine-zones database (MarineZones.db) is missing, and <what> is in the way at <at>, where its "
         "previous version is kept, so the program cannot start. Nothing was moved or changed. Please remove <at>, "
         "then start the program again."},
        {"a pipe at the previous version of a missing zones file", "MarineZones.db", ".old", Thing::Pipe, Missing,
         "Notice: The marine-zones database (MarineZones.db) is missing, and <what> is in the way at <at>, where its "
         "previous version is kept, so the program cannot start. Nothing was moved or changed. Please remove <at>, "
         "then start the program again."},
        {"a dangling link at the previous version of a missing catalogue", "zir.db", ".old", Thing::DanglingLink,
         Missing,
         "Notice: The product database (zir.db) is missing, and <what> is in the way at <at>, where its previous "
         "version is kept, so the program cannot start. Nothing was moved or changed. Please remove <at>, then start "
         "the program again."},
        {"a pipe at the previous version of a missing catalogue", "zir.db", ".old", Thing::Pipe, Missing,
         "Notice: The product database (zir.db) is missing, and <what> is in the way at <at>, where its previous "
         "version is kept, so the program cannot start. Nothing was moved or changed. Please remove <at>, then start "
         "the program again."},
        {"a folder at the previous version of a missing batch store", "zir_user.db", ".old", Thing::Folder, Missing,
         "Notice: The batch store (zir_user.db) is missing, and <what> is in the way at <at>, where its previous "
         "version is kept, so the program cannot start. Nothing was moved or changed. Please remove <at>, then start "
         "the program again."},
        {"a pipe at the copy of the kept name", "MarineZones.db", ".bad.part", Thing::Pipe, Damaged,
         "Notice: Cannot open MarineZones.db (<path><damaged>a new one could not be made from the one that comes "
         "with the program (<what> is in the way at <at>); nothing was moved. Please remove <at>, then start the "
         "program again."},
        {"a file held fast at the copy of the kept name", "zir.db", ".bad.part", Thing::FileHeldFast, Damaged,
         "Notice: Cannot open zir.db (<path><damaged>a new one could not be made from the one that comes with the "
         "program (<what> is in the way at <at>); nothing was moved. Please remove <at>, then start the program "
         "again."},
        {"a file held fast at the zones' copy", "MarineZones.db", ".part", Thing::FileHeldFast, Damaged,
         "Notice: Cannot open MarineZones.db (<path><damaged>a new one could not be made from the one that comes "
         "with the program (<what> is in the way at <at>); nothing was moved. Please remove <at>, then start the "
         "program again."},
        {"a file held fast at the record", "MarineZones.db", ".notice", Thing::FileHeldFast, Damaged,
         "Notice: Cannot open MarineZones.db (<path><damaged>a new one could not be made from the one that comes "
         "with the program (<what> is in the way at <at>); nothing was moved. Please remove <at>, then start the "
         "program again."},
        {"a file held fast at the update's copy", "MarineZones.db", ".part", Thing::FileHeldFast, UpdateWaits,
         "Notice: The update of the marine-zones database (MarineZones.db) could not be installed: <what> is in the "
         "way at <at>. The installed database is unchanged and stays in use; the update is kept and will be "
         "installed at the first start after <at> is removed."},
        {"a file held fast at the update's record", "zir.db", ".notice", Thing::FileHeldFast, UpdateWaits,
         "Notice: The update of the product database (zir.db) could not be installed: <what> is in the way at <at>. "
         "The installed database is unchanged and stays in use; the update is kept and will be installed at the "
         "first start after <at> is removed."},
        {"a file held fast at the update's record's copy", "MarineZones.db", ".notice.part", Thing::FileHeldFast,
         UpdateWaits,
         "Notice: The update of the marine-zones database (MarineZones.db) could not be installed: <what> is in the "
         "way at <at>. The installed database is unchanged and stays in use; the update is kept and will be "
         "installed at the first start after <at> is removed."},
        {"a file held fast at the copy of the previous version", "zir.db", ".old.part", Thing::FileHeldFast,
         UpdateWaits,
         "Notice: The update of the product database (zir.db) could not be installed: <what> is in the way at <at>. "
         "The installed database is unchanged and stays in use; the update is kept and will be installed at the "
         "first start after <at> is removed."},
        {"a file held fast at the copy of a missing batch store", "zir_user.db", ".part", Thing::FileHeldFast,
         Missing,
         "Notice: The batch store (<path>) could not be made from the one that comes with the program (<what> is in "
         "the way at <at>), so the program cannot start and will end now. Please remove <at>, then start the "
         "program again."},
    };
    const wxString before = home.Path() + "/before";
    CopyFolder(db, before);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartCase(before, db);
        const wxString path = db + "/" + c.file;
        const wxString at = path + c.suffix;
        const wxString pending = db + "/Updates/" + c.file;
        switch (c.state) {
        case UpdateWaits:
            ASSERT_TRUE(wxDirExists(db + "/Updates") || wxMkdir(db + "/Updates"));
            ASSERT_TRUE(wxCopyFile(path, pending));
            Exec(pending, "UPDATE Version SET Version = Version + 1");
            break;
        case Damaged: ZeroRootPage(path, std::string(c.file) == "zir.db" ? "products" : "Buoys"); break;
        case Missing: ASSERT_TRUE(wxRemoveFile(path)); break;
        }
        if (!PutAt(c.thing, at, outside))
            continue;   // no immutable flag here
        // Whatever the case's end, nothing held fast is left behind.
        struct Unhold {
            Thing thing;
            wxString at;
            ~Unhold()
            {
                if (thing == Thing::FileHeldFast)
                    tw::test::SetImmutable(at, false);
            }
        } unhold{c.thing, at};
        const std::map<wxString, std::string> files = PlainFilesOf(db);

        if (!StartEndsInAChild()) {
            ADD_FAILURE() << "the start did not end within " << tw::test::kHangGuardMs / 1000 << " s";
            continue;
        }
        tw::test::ResetUi();
        {
            tw::test::SeenBoxes seen;
            EXPECT_EQ(Start(), c.state == UpdateWaits);
            wxString told = c.told;
            told.Replace("<damaged>", damagedEnd);
            told.Replace("<path>", path);
            told.Replace("<at>", at);
            told.Replace("<what>", c.thing == Thing::Pipe           ? "a pipe"
                                   : c.thing == Thing::Folder       ? "a folder"
                                   : c.thing == Thing::FileHeldFast ? "a file that this program may not remove, "
                                                                      "another user's or one the system holds fast,"
                                                                    : "a link");
            EXPECT_EQ(tw::test::SeenBoxes::Listed(seen.All()), tw::test::SeenBoxes::Listed({told})) << FailureLines();
            // A box that ends the start is an error box; one that lets it
            // go on, a warning.
            ASSERT_EQ(tw::test::Ui().boxes.size(), 1u);
            EXPECT_EQ(tw::test::Ui().boxes[0].style & (wxICON_ERROR | wxICON_WARNING),
                      c.state == UpdateWaits ? wxICON_WARNING : wxICON_ERROR);
        }
        EXPECT_TRUE(PlainFilesOf(db) == files) << "every file stays as it was";
        EXPECT_EQ(TypeAt(path), c.state == Missing ? 0u : static_cast<mode_t>(S_IFREG)) << "nothing is made";
        EXPECT_EQ(TypeAt(at), c.thing == Thing::Pipe           ? static_cast<mode_t>(S_IFIFO)
                              : c.thing == Thing::Folder       ? static_cast<mode_t>(S_IFDIR)
                              : c.thing == Thing::FileHeldFast ? static_cast<mode_t>(S_IFREG)
                                                               : static_cast<mode_t>(S_IFLNK));
        EXPECT_EQ(TypeAt(outside), 0u) << "nothing is written where the link leads";

        // Removed, the next start does what was left: a damaged file is
        // replaced with one box, a waiting update installed and a missing
        // database with nothing beside it made anew, without a word.
        ASSERT_TRUE(RemoveThing(c.thing, at));
        tw::test::ResetUi();
        tw::test::SeenBoxes seen;
        EXPECT_TRUE(Start()) << FailureLines();
        EXPECT_EQ(seen.All().size(), c.state == Damaged ? 1u : 0u) << tw::test::SeenBoxes::Listed(seen.All());
        EXPECT_EQ(TypeAt(path), static_cast<mode_t>(S_IFREG));
        EXPECT_EQ(QueryTexts(path, "PRAGMA integrity_check"), std::vector<wxString>{"ok"});
        EXPECT_FALSE(wxFileExists(pending));
    }
}

// A damaged database whose journal beside it cannot be moved with it, in a
// folder that may be written: the file is marked unchangeable (immutable)
// or append-only, or it is another user's in a folder that keeps files to their owners
// (the sticky bit; root meets it as a plain user, without the right to
// act as any file's owner). The box names that file and why it stays, in
// one plain clause, and what ends it; nothing is moved. Once it is moved
// away, the next start replaces the database.
TEST_F(ReplacedFromSeedTest, AJournalThatCannotBeMovedIsNamedInTheBox)
{
    const wxString shm = zones + "-shm";
    const struct {
        const char* name;
        int mark;   // the file's flag; none: another user's in a sticky folder
        wxString why;
        wxString advice;
    } cases[] = {
        {"marked unchangeable", FS_IMMUTABLE_FL, "it is marked unchangeable",
         "Please have the administrator remove that mark (chattr -i " + shm + "), then start the program again."},
        {"marked append-only", FS_APPEND_FL, "it is marked append-only",
         "Please have the administrator remove that mark (chattr -a " + shm + "), then start the program again."},
        {"another user's", 0, "it is another user's, in a folder that keeps files to their owners",
         "Please have its owner or the administrator remove it, then start the program again."},
    };
    const wxString before = home.Path() + "/before";
    CopyFolder(db, before);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartCase(before, db);
        tw::test::ResetUi();
        ZeroRootPage(zones, "Buoys");
        tw::test::WriteFile(shm, std::string(32768, '\0'));
        struct stat folderWas {};
        ASSERT_EQ(::stat(db.fn_str(), &folderWas), 0);
        struct Undo {
            wxString shm;
            wxString folder;
            struct stat was;
            ~Undo()
            {
                Mark(shm, 0);
                if (::chown(folder.fn_str(), was.st_uid, was.st_gid) != 0 ||
                    ::chmod(folder.fn_str(), was.st_mode & 07777) != 0)
                    ADD_FAILURE() << "the folder could not be given back its owner";
            }
        } undo{shm, db, folderWas};
        std::unique_ptr<WithoutOwnersRight> asPlainUser;
        if (c.mark) {
            if (!Mark(shm, c.mark))
                GTEST_SKIP() << "the file's flags need root and a file system that has them";
        } else {
            // The folder and the journal are another user's; the folder
            // may be written by anyone but keeps files to their owners.
            ASSERT_EQ(::chown(shm.fn_str(), kOtherUser, kOtherUser), 0);
            ASSERT_EQ(::chown(db.fn_str(), kOtherUser, kOtherUser), 0);
            ASSERT_EQ(::chmod(db.fn_str(), 01777), 0);
            asPlainUser = std::make_unique<WithoutOwnersRight>();
            if (!asPlainUser->Active())
                GTEST_SKIP() << "a folder that keeps files to their owners binds only a plain user";
        }
        const std::map<wxString, std::string> files = FilesOf(db);
        {
            tw::test::SeenBoxes seen;
            EXPECT_FALSE(Start());
            EXPECT_EQ(tw::test::SeenBoxes::Listed(seen.All()),
                      tw::test::SeenBoxes::Listed(
                          {"Notice: Cannot open MarineZones.db (" + zones + "), program will terminate. It could "
                           "not be used (the database is damaged), and a new one could not be made from the one "
                           "that comes with the program (" + shm + " could not be moved with the damaged file: " +
                           c.why + "); nothing was moved. " + c.advice}))
                << FailureLines();
        }
        EXPECT_TRUE(FilesOf(db) == files) << "every file stays as it was";
        ExpectNothingHalfMade(zones);

        // What the box says ends it.
        asPlainUser.reset();
        ASSERT_TRUE(Mark(shm, 0));
        ASSERT_TRUE(wxRemoveFile(shm));
        tw::test::ResetUi();
        tw::test::SeenBoxes seen;
        EXPECT_TRUE(Start()) << FailureLines();
        EXPECT_EQ(seen.All().size(), 1u) << tw::test::SeenBoxes::Listed(seen.All());
        EXPECT_EQ(QueryTexts(zones, "PRAGMA integrity_check"), std::vector<wxString>{"ok"});
    }
}

// A database missing beside its sound previous version is put back by the
// folders' step and told once in all: in the box that ends the start when
// it ends, else in one box once the databases are open.
TEST_F(ReplacedFromSeedTest, APutBackIsToldOnce)
{
    const struct {
        const char* name;
        bool ends;   // the batch store cannot be opened, so the start ends
    } cases[] = {{"the start goes on", false}, {"the start ends", true}};
    const wxString before = home.Path() + "/before";
    CopyFolder(db, before);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartCase(before, db);
        ASSERT_TRUE(wxRenameFile(products, products + ".old", false));
        if (c.ends)
            tw::test::WriteFile(db + "/zir_user.db", std::string(8192, 'x'));
        tw::test::SeenBoxes seen;
        EXPECT_EQ(Start(), !c.ends);
        const wxString putBack = "The product database (" + products + ") was missing, and its previous version (" +
                                 products + ".old) was put back in its place at this start.";
        ASSERT_EQ(seen.All().size(), 1u) << tw::test::SeenBoxes::Listed(seen.All());
        EXPECT_TRUE(seen.All()[0].StartsWith("Notice: ")) << seen.All()[0];
        EXPECT_TRUE(seen.All()[0].Contains(putBack)) << seen.All()[0];
        EXPECT_TRUE(wxFileExists(products));
        EXPECT_FALSE(wxFileExists(products + ".old"));
    }
}
