/*
 * Tests the settings kept by CRegistry in the user's settings file: defaults when no file exists,
 * exact read-back of written groups, private file mode, tolerant number parsing, the transfer-rate
 * pair, login prefixes and edition flags, parking a login across edition switches, and how failed
 * writes are logged and told. Each test sets keys through the fixture's RawWrite, RawRead and
 * RawHas, which touch the file directly. It then builds a fresh CRegistry, which sees values
 * written before it was built, and compares fields or raw keys. A tw::test::TempHome inside a loop
 * gives each case an empty home, so no case sees another's file.
 */
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include <wx/dir.h>
#include <wx/log.h>
#include <wx/filename.h>

#include "SettingsFixture.h"
#include "UnwritableFolder.h"
#include "core/Init.h"
#include "core/Editions.h"

namespace {

// Adds nothing to SettingsFixture; it exists so these tests are grouped under their own name.
class RegistryTest : public SettingsFixture
{
};

// Returns only the permission bits, e.g. st_mode 0100600 & 0777 gives 0600. A failed stat gives 0,
// which matches none of the modes expected here.
mode_t FileMode(const wxString& path)
{
    struct stat st {};
    if (::stat(path.fn_str(), &st) != 0)
        return 0;
    return st.st_mode & 0777;
}

} // namespace

TEST_F(RegistryTest, WithoutAnyFileEveryDefaultApplies)
{
    CRegistry reg;
    EXPECT_EQ(reg.m_gatewayInfo.username, "");
    EXPECT_EQ(reg.m_gatewayInfo.password, "");
    EXPECT_EQ(reg.m_gatewayInfo.gateway, CRegistry::kDefaultGateway);
    // Only non-emptiness is checked, so the constant may change without breaking this test.
    EXPECT_FALSE(reg.m_gatewayInfo.gateway.empty());
    EXPECT_EQ(reg.m_gatewayInfo.autodialhost, "localhost");
    EXPECT_EQ(reg.m_gatewayPort, 443);
    EXPECT_EQ(reg.m_autodialPort, 3020);
    EXPECT_EQ(reg.m_connectionTimeout, 60);
    EXPECT_EQ(reg.m_xferTimeout, 30);
    EXPECT_TRUE(reg.m_autodialLogin);
    EXPECT_EQ(reg.m_dunInfo.connection, "Network Connection");
    EXPECT_EQ(reg.m_units, "e");
    EXPECT_EQ(reg.m_readme, "");
    EXPECT_EQ(reg.m_xferRate, "0 0");
    EXPECT_EQ(reg.m_mapOffset, 180);
    EXPECT_TRUE(reg.m_archive);
    EXPECT_EQ(reg.m_evType, EVT_NONE);
    EXPECT_EQ(reg.m_evPrevious, EVT_NONE);
    EXPECT_TRUE(reg.IsNetwork());
    // With the default network connection and stored pair "0 0", the network number is 0, so the
    // fallback rate of 256000 applies.
    EXPECT_EQ(reg.GetTransferRate(), 256000);
    EXPECT_FALSE(tw::IsRace());
    EXPECT_FALSE(tw::IsInstalledEventVersion());
    // Reading creates nothing.
    EXPECT_FALSE(wxFileName::FileExists(CRegistry::UserFileName()));
}

// The writer lives in its own scope, so the values below come from a second object reading the
// file, not from the first object's memory.
TEST_F(RegistryTest, WrittenGroupsReadBackExactlyAndStayPrivate)
{
    {
        CRegistry reg;
        reg.m_gatewayInfo.username = "Skipper1";
        // Characters the file format quotes or escapes, and text that looks
        // like an environment variable, come back unchanged.
        reg.m_gatewayInfo.password = " p$HOME;#=\"x\\y%PATH% ";
        reg.m_gatewayInfo.gateway = "gw.example.org";
        reg.m_gatewayPort = 8443;
        reg.m_connectionTimeout = 90;
        reg.m_xferTimeout = 45;
        reg.m_autodialPort = 3021;
        reg.m_dunInfo.connection = "MSAT Dialer";
        reg.m_speed = 6;
        reg.m_course = 270;
        reg.m_mapOffset = 0;
        reg.m_units = "m";
        reg.m_readme = "hello";
        reg.m_archive = false;
        reg.m_xferRate = "5000 700";
        reg.m_evPrevious = EVT_RACE;
        reg.WriteInfo();
    }
    CRegistry back;
    EXPECT_EQ(back.m_gatewayInfo.username, "Skipper1");
    EXPECT_EQ(back.m_gatewayInfo.password, " p$HOME;#=\"x\\y%PATH% ");
    EXPECT_EQ(back.m_gatewayInfo.gateway, "gw.example.org");
    EXPECT_EQ(back.m_gatewayPort, 8443);
    EXPECT_EQ(back.m_connectionTimeout, 90);
    EXPECT_EQ(back.m_xferTimeout, 45);
    EXPECT_EQ(back.m_autodialPort, 3021);
    EXPECT_EQ(back.m_dunInfo.connection, "MSAT Dialer");
    EXPECT_EQ(back.m_speed, 6);
    EXPECT_EQ(back.m_course, 270);
    EXPECT_EQ(back.m_mapOffset, 0);
    EXPECT_EQ(back.m_units, "m");
    EXPECT_EQ(back.m_readme, "hello");
    EXPECT_FALSE(back.m_archive);
    EXPECT_EQ(back.m_evPrevious, EVT_RACE);
    // The connection is no longer "Network Connection", so it counts as a dialer and the rate
    // comes from the second number of "5000 700".
    EXPECT_FALSE(back.IsNetwork());
    EXPECT_EQ(back.GetTransferRate(), 700);

    // The file holds the password: nobody else may read it.
    EXPECT_EQ(FileMode(CRegistry::UserFileName()), 0600);
    // The raw text shows the stored format: integers as decimal text and booleans as "0" or "1".
    EXPECT_EQ(RawRead("Gateway/port"), "8443");
    EXPECT_EQ(RawRead("Misc/archive"), "0");
}

// The next write must narrow the mode back to 0600 and keep keys it did not set: the object read
// username "old" and wrote only the dial-up group.
TEST_F(RegistryTest, AFileOthersCouldReadIsMadePrivateOnTheNextWrite)
{
    RawWrite("Gateway/username", "old");
    ::chmod(CRegistry::UserFileName().fn_str(), 0644);
    // If the chmod had not taken effect, the later 0600 check would prove nothing.
    ASSERT_EQ(FileMode(CRegistry::UserFileName()), 0644);
    CRegistry reg;
    reg.WriteDUNInfo();
    EXPECT_EQ(FileMode(CRegistry::UserFileName()), 0600);
    EXPECT_EQ(RawRead("Gateway/username"), "old");
}

// Non-digit text, a trailing unit, a number too big for any integer type, and an empty value each
// fall back to the field's default instead of failing.
TEST_F(RegistryTest, UnparsableNumbersReadAsTheirDefaults)
{
    RawWrite("Gateway/port", "eighty");
    RawWrite("Gateway/xfer_timeout", "30s");
    RawWrite("Gateway/autodialport", "99999999999999999999");
    RawWrite("Misc/mapoffset", "");
    CRegistry reg;
    EXPECT_EQ(reg.m_gatewayPort, 443);
    EXPECT_EQ(reg.m_xferTimeout, 30);
    EXPECT_EQ(reg.m_autodialPort, 3020);
    EXPECT_EQ(reg.m_mapOffset, 180);
}

// Per the table, "Network Connection" uses the first number of the pair and falls back to 256000
// when it is 0, missing or unparsable. Any other name uses the second number and falls back to
// 600. A lone "1000" sets only the network number.
TEST_F(RegistryTest, TransferRatePairParsing)
{
    struct Case {
        const char* stored;     // Misc/xfer_rate, nullptr: absent
        const char* connection;
        int expected;
    };
    const Case cases[] = {
        {nullptr, "Network Connection", 256000},
        {nullptr, "MSAT Dialer", 600},
        {"0 0", "Network Connection", 256000},
        {"0 0", "Dezavuviv Odirir", 600},
        {"1000", "Network Connection", 1000},
        {"1000", "MSAT Dialer", 600},
        {"5000 700", "Network Connection", 5000},
        {"5000 700", "MSAT Dialer", 700},
        {"abc 700", "Network Connection", 256000},
        {"abc 700", "MSAT Dialer", 700},
        {"5000 x", "MSAT Dialer", 600},
        {"", "Network Connection", 256000},
        {"5000 700", "network connection", 700},   // case matters: a dialer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wxString::Format("%s / %s", c.stored ? c.stored : "(absent)", c.connection).ToStdString());
        // A new home per case, so an absent rate key is really absent rather than left by an
        // earlier case.
        tw::test::TempHome home;
        if (c.stored)
            RawWrite("Misc/xfer_rate", c.stored);
        RawWrite("Connection/connection", c.connection);
        CRegistry reg;
        EXPECT_EQ(reg.GetTransferRate(), c.expected);
    }
}

// Storing the rate already in effect writes nothing. A raw change made after the object was built
// survives, proving the file was not rewritten.
TEST_F(RegistryTest, StoringTheSameRateLeavesTheFileAlone)
{
    RawWrite("Misc/xfer_rate", "5000 700");
    CRegistry reg;
    // Written after reg read the file, so reg still holds units "e". Any rewrite of Misc from reg
    // would lose this text.
    RawWrite("Misc/units", "changed elsewhere");
    reg.SetTransferRate(5000);
    EXPECT_EQ(RawRead("Misc/units"), "changed elsewhere");
    EXPECT_EQ(RawRead("Misc/xfer_rate"), "5000 700");

    // A new rate replaces only the current kind's number and rewrites the
    // whole Misc group from the object.
    reg.SetTransferRate(12345);
    // Only the network number changes because the connection is the default network one; 700 is
    // kept from the pair reg read.
    EXPECT_EQ(RawRead("Misc/xfer_rate"), "12345 700");
    // The whole Misc group was rewritten from reg, so its "e" replaced the raw change.
    EXPECT_EQ(RawRead("Misc/units"), "e");

    // Set before dialer is built, so dialer counts as a dialer and its rate goes into the second
    // number: "12345 800".
    RawWrite("Connection/connection", "MSAT Dialer");
    CRegistry dialer;
    dialer.SetTransferRate(800);
    EXPECT_EQ(RawRead("Misc/xfer_rate"), "12345 800");
    EXPECT_EQ(CRegistry().GetTransferRate(), 800);
}

// Per the table, with evt 2002 or 3003 and a non-blank event name, the login is the name
// lowercased with spaces removed, then "_", then the user. For example, " Blue  Water " with
// Skipper1 gives "bluewater_Skipper1", while a tab stays. The result is false when user or
// password is empty. IsRace holds only for 2002 with a name, and IsInstalledEventVersion holds for
// 2002 and 3003.
TEST_F(RegistryTest, LoginNamePrefixAndEditions)
{
    struct Case {
        long evt;
        bool evtPresent;
        const char* evn;
        const char* user;
        const char* pass;
        const char* login;
        bool result;
        bool race;
        bool event;
    };
    const Case cases[] = {
        {1000, true, "", "Skipper1", "pw", "Skipper1", true, false, false},
        {1000, true, "Blue Water Rally", "Skipper1", "pw", "Skipper1", true, false, false},
        {2002, true, "Blue Water Rally", "Skipper1", "pw", "bluewaterrally_Skipper1", true, true, true},
        {3003, true, "Blue Water Rally", "Skipper1", "pw", "bluewaterrally_Skipper1", true, false, true},
        {2002, true, "", "Skipper1", "pw", "Skipper1", true, false, true},
        {3003, true, " Blue  Water ", "Skipper1", "pw", "bluewater_Skipper1", true, false, true},
        {2002, true, "Blue\tWater", "x", "pw", "blue\twater_x", true, true, true},   // only blanks go
        {2002, true, "Rally", "", "pw", "rally_", true, true, true},
        {1000, true, "", "", "pw", "", false, false, false},
        {1000, true, "", "Skipper1", "", "Skipper1", false, false, false},
        {0, false, "Rally", "Skipper1", "pw", "Skipper1", true, false, false},
        {4004, true, "Rally", "Skipper1", "pw", "Skipper1", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wxString::Format("evt %ld evn '%s' user '%s'", c.evt, c.evn, c.user).ToStdString());
        tw::test::TempHome home;
        // The third argument is the evtPresent column. When it is false, no event type is written,
        // and the case acts like one without an edition.
        WriteDefaults(c.evt, c.evn, c.evtPresent);
        RawWrite("Gateway/username", c.user);
        RawWrite("Gateway/password", c.pass);

        CRegistry reg;
        // The seed shows the login is always overwritten, even when the call returns false with an
        // empty user.
        wxString login = "untouched";
        wxString password;
        EXPECT_EQ(tw::GetLoginNameAndPassword(reg, login, password), c.result);
        EXPECT_EQ(login, wxString(c.login));
        EXPECT_EQ(password, wxString(c.pass));
        EXPECT_EQ(tw::IsRace(reg), c.race);
        // The form without a registry must agree with the one given reg, so it reads the same
        // defaults file.
        EXPECT_EQ(tw::IsRace(), c.race);
        EXPECT_EQ(tw::IsInstalledEventVersion(), c.event);
    }

    // Without an event name the prefix text is left as it was.
    tw::test::TempHome home;
    // Edition 2002 with no event name: the prefix call fails and keeps the caller's text.
    WriteDefaults(2002, "");
    CRegistry reg;
    wxString prefix = "keep";
    EXPECT_FALSE(tw::MakeEventNameUserPrefix(prefix, reg));
    EXPECT_EQ(prefix, "keep");
}

// CacheLoginValues copies username and password into userstd and passstd, empties the active keys
// and sets cachestd to "1". RestoreLoginValues copies them back, deletes the parked keys and sets
// cachestd to "0".
TEST_F(RegistryTest, ParkingAndRestoringTheLogin)
{
    RawWrite("Gateway/username", "Skipper1");
    RawWrite("Gateway/password", "secret");
    {
        CRegistry reg;
        EXPECT_TRUE(reg.CacheLoginValues());
        // The object keeps its values; the file has the parked pair only.
        EXPECT_EQ(reg.m_gatewayInfo.username, "Skipper1");
    }
    // The parked values are read after reg's scope ends, so the file already held them when
    // CacheLoginValues returned.
    EXPECT_EQ(RawRead("Gateway/username"), "");
    EXPECT_EQ(RawRead("Gateway/password"), "");
    EXPECT_EQ(RawRead("Gateway/userstd"), "Skipper1");
    EXPECT_EQ(RawRead("Gateway/passstd"), "secret");
    EXPECT_EQ(RawRead("Gateway/cachestd"), "1");

    CRegistry reg;
    EXPECT_TRUE(reg.RestoreLoginValues());
    EXPECT_EQ(reg.m_gatewayInfo.username, "Skipper1");
    EXPECT_EQ(reg.m_gatewayInfo.password, "secret");
    EXPECT_EQ(RawRead("Gateway/username"), "Skipper1");
    EXPECT_EQ(RawRead("Gateway/password"), "secret");
    // RawHas tells deletion from blanking: restoring removes the parked keys outright.
    EXPECT_FALSE(RawHas("Gateway/userstd"));
    EXPECT_FALSE(RawHas("Gateway/passstd"));
    EXPECT_EQ(RawRead("Gateway/cachestd"), "0");

    // Nothing parked: nothing to restore, nothing written.
    RawWrite("Gateway/username", "other");
    EXPECT_FALSE(CRegistry().RestoreLoginValues());
    EXPECT_EQ(RawRead("Gateway/username"), "other");

    // An empty login is not parked.
    tw::test::TempHome fresh;
    EXPECT_FALSE(CRegistry().CacheLoginValues());
    EXPECT_FALSE(wxFileName::FileExists(CRegistry::UserFileName()));
}

// PerformEventModeSwitch returns true in every case and stores the current edition in Misc/evp and
// m_evPrevious. Per the table, moving from 1000 or an unknown value (0, 7) to 2002 or 3003 parks
// the active login. 1000 to 4004 parks too, but 0 to 4004 does not. Leaving 2002 or 3003 for 1000
// clears and restores, moving between them only clears, and going to 4004 from them or staying put
// does nothing.
TEST_F(RegistryTest, EditionSwitchMatrix)
{
    enum Action { Nothing, Park, Clear, ClearRestore };
    struct Case {
        long previous;
        long current;
        Action action;
    };
    const Case cases[] = {
        {1000, 2002, Park}, {1000, 3003, Park}, {1000, 4004, Park},
        {2002, 1000, ClearRestore}, {2002, 3003, Clear}, {2002, 4004, Nothing},
        {3003, 1000, ClearRestore}, {3003, 2002, Clear}, {3003, 4004, Nothing},
        {0, 1000, Nothing}, {0, 2002, Park}, {0, 3003, Park}, {0, 4004, Nothing},
        {7, 1000, Nothing}, {7, 2002, Park}, {7, 3003, Park},
        {1000, 1000, Nothing}, {2002, 2002, Nothing}, {3003, 3003, Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wxString::Format("%ld -> %ld", c.previous, c.current).ToStdString());
        // Both an active and a parked login exist, so each outcome is distinct: Park overwrites
        // "parked" with "active", Clear keeps "parked", and ClearRestore brings it back.
        tw::test::TempHome home;
        // An active login and, from an earlier standard run, a parked one.
        RawWrite("Gateway/username", "active");
        RawWrite("Gateway/password", "activepw");
        RawWrite("Gateway/userstd", "parked");
        RawWrite("Gateway/passstd", "parkedpw");
        RawWrite("Gateway/cachestd", "1");
        // The edition before the switch is also stored in the file, as after an earlier run;
        // afterwards it must hold the current one.
        RawWrite("Misc/evp", wxString::Format("%ld", c.previous));
        CRegistry reg;
        EXPECT_TRUE(CInit::PerformEventModeSwitch(reg, t_evtype(c.previous), t_evtype(c.current)));
        EXPECT_EQ(RawRead("Misc/evp"), wxString::Format("%ld", c.current));
        EXPECT_EQ(reg.m_evPrevious, c.current);

        switch (c.action) {
        case Nothing:
            EXPECT_EQ(RawRead("Gateway/username"), "active");
            EXPECT_EQ(RawRead("Gateway/userstd"), "parked");
            EXPECT_EQ(RawRead("Gateway/cachestd"), "1");
            break;
        case Park:
            EXPECT_EQ(RawRead("Gateway/username"), "");
            EXPECT_EQ(RawRead("Gateway/password"), "");
            EXPECT_EQ(RawRead("Gateway/userstd"), "active");
            EXPECT_EQ(RawRead("Gateway/passstd"), "activepw");
            EXPECT_EQ(RawRead("Gateway/cachestd"), "1");
            break;
        case Clear:
            EXPECT_EQ(RawRead("Gateway/username"), "");
            EXPECT_EQ(RawRead("Gateway/password"), "");
            EXPECT_EQ(RawRead("Gateway/userstd"), "parked");
            EXPECT_EQ(RawRead("Gateway/cachestd"), "1");
            break;
        case ClearRestore:
            EXPECT_EQ(RawRead("Gateway/username"), "parked");
            EXPECT_EQ(RawRead("Gateway/password"), "parkedpw");
            EXPECT_FALSE(RawHas("Gateway/userstd"));
            EXPECT_EQ(RawRead("Gateway/cachestd"), "0");
            break;
        }
    }
}

// The three blocks share one home and run in order, so each starts from the file the previous
// block left.
TEST_F(RegistryTest, EditionSwitchEdges)
{
    // No edition in the defaults file after a race run: nothing happens.
    RawWrite("Gateway/username", "racer");
    RawWrite("Misc/evp", "2002");
    WriteDefaults(0, "", false);
    {
        CRegistry reg;
        EXPECT_EQ(reg.m_evType, EVT_NONE);
        // With no event type in the defaults file, the switch from the stored 2002 returns false
        // and leaves evp and the login as they were.
        EXPECT_FALSE(CInit::PerformEventModeSwitch(reg, t_evtype(reg.m_evPrevious), t_evtype(reg.m_evType)));
    }
    EXPECT_EQ(RawRead("Misc/evp"), "2002");
    EXPECT_EQ(RawRead("Gateway/username"), "racer");

    // Race to standard with nothing parked: the login is emptied and stays so.
    {
        CRegistry reg;
        // Nothing is parked, so after the active login is cleared it stays empty.
        EXPECT_TRUE(CInit::PerformEventModeSwitch(reg, EVT_RACE, EVT_STANDARD));
    }
    EXPECT_EQ(RawRead("Gateway/username"), "");
    EXPECT_EQ(RawRead("Misc/evp"), "1000");

    // Standard to race with an empty login: nothing parked.
    {
        CRegistry reg;
        EXPECT_TRUE(CInit::PerformEventModeSwitch(reg, EVT_STANDARD, EVT_RACE));
    }
    EXPECT_FALSE(RawHas("Gateway/userstd"));
    // Only requires that no park is flagged, whether cachestd is absent or "0".
    EXPECT_NE(RawRead("Gateway/cachestd"), "1");
    EXPECT_EQ(RawRead("Misc/evp"), "2002");
}

// InitializeAppSettings reads General/DefaultView at call time. reg was built before the raw
// write, yet the second call sees "LoadWindow". When the key is absent the mode becomes empty,
// replacing the caller's "x".
TEST_F(RegistryTest, StoredWindowMode)
{
    CRegistry reg;
    wxString mode = "x";
    EXPECT_TRUE(CInit::InitializeAppSettings(reg, mode));
    EXPECT_EQ(mode, "");
    RawWrite("General/DefaultView", "LoadWindow");
    EXPECT_TRUE(CInit::InitializeAppSettings(reg, mode));
    EXPECT_EQ(mode, "LoadWindow");
}

namespace {

// What the settings failure teller was handed, call by call.
struct ToldFailures {
    // Installs a teller that records every call and keeps the teller it replaced, which the
    // destructor puts back. The lambda captures this, so the object must stay where it was built
    // while installed. An empty box in a call means the failure was only logged.
    ToldFailures()
        : previous(tw::SetSettingsFailureTeller([this](const std::vector<wxString>& lines, const wxString& box) {
              calls.push_back({lines, box});
          }))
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

// The entries of a folder, hidden ones too.
std::vector<wxString> FolderEntries(const wxString& folder)
{
    std::vector<wxString> names;
    wxDir dir(folder);
    wxString name;
    // Hidden entries are listed too, so a leftover temporary file starting with a dot is not
    // missed.
    for (bool more = dir.GetFirst(&name, wxString(), wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN); more;
         more = dir.GetNext(&name))
        names.push_back(name);
    // Sorted so two listings of the same folder compare equal whatever order wxDir returns.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// A settings file on a full or read-only file system: the file keeps what it
// held, nothing is left beside it, and the toolkit says nothing. Every failed
// write is logged with the system's words; the user is told in plain words
// naming the file and the reason: once for the writes of one turn of the
// loop, not again while the same failure stands (a write made without a
// command), always at the end of a command, and again once a write has
// reached the file in between.
TEST_F(RegistryTest, ASettingsFileThatCannotBeWrittenIsToldOncePerCommand)
{
    const struct {
        tw::test::UnwritableFolder::Kind kind;
        const char* reason;      // in the box
        const char* system;      // in the log
    } cases[] = {
        // Read-only first: without root only that one can be made.
        {tw::test::UnwritableFolder::ReadOnly, "the file or its folder cannot be written", "(error "},
        {tw::test::UnwritableFolder::Full, "the disk is full", "No space left on device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        tw::test::TempHome home;
        const wxString folder = home.ConfigHome();
        const wxString file = CRegistry::UserFileName();
        // The settings file must lie inside the folder made unwritable, or its writes would not
        // fail.
        ASSERT_TRUE(file.StartsWith(folder));
        std::string before;
        // The callback writes the file with username "old" and keeps its bytes in before, the
        // reference for checking that failed writes change nothing.
        auto unwritable = std::make_unique<tw::test::UnwritableFolder>(folder, c.kind, [&] {
            RawWrite("Gateway/username", "old");
            before = tw::test::ReadFile(file);
        });
        // When the folder cannot be made unwritable here, the case is skipped rather than failed.
        if (!unwritable->Ready())
            GTEST_SKIP() << unwritable->Reason();
        // Listing taken before any failing write, to show later that no temporary file was left
        // behind.
        const std::vector<wxString> entries = FolderEntries(folder);
        tw::test::ClearLog();
        // The log is cleared and the teller installed only now, so the setup write above is
        // neither counted nor told.
        ToldFailures told;

        // Three groups written in one turn: three log lines, one box.
        {
            CRegistry reg;
            reg.m_gatewayInfo.username = "new";
            reg.WriteInfo();
        }
        // Nothing is told inside the writes themselves; telling waits for a later turn of the
        // event loop.
        EXPECT_TRUE(told.calls.empty()) << "told once the turn is over";
        ASSERT_TRUE(tw::test::WaitFor([&] { return !told.calls.empty(); }));
        // Extra pumping after the first call gives any second call time to arrive, so the count of
        // one is meaningful.
        tw::test::Pump(30);
        ASSERT_EQ(told.calls.size(), 1u);
        EXPECT_EQ(told.calls[0].lines.size(), 3u);
        for (const wxString& line : told.calls[0].lines) {
            EXPECT_TRUE(line.Contains(file)) << line;
            EXPECT_TRUE(line.Contains(c.system)) << line;
        }
        const wxString box = told.calls[0].box;
        EXPECT_TRUE(box.StartsWith("The settings could not be saved to " + file + ": " + c.reason + ".")) << box;
        // The box uses plain words, so the system's error wording seen in the log must not leak
        // into it.
        EXPECT_FALSE(box.Contains("error")) << box;
        EXPECT_EQ(tw::test::ReadFile(file), before) << "the file keeps what it held";
        EXPECT_EQ(FolderEntries(folder), entries) << "nothing is left beside it";
        // wx log levels grow toward detail, so every entry must be less severe than a plain
        // message: no warning or error of the toolkit's own.
        for (const tw::test::LogEntry& entry : tw::test::CapturedLog())
            EXPECT_GT(entry.level, static_cast<unsigned long>(wxLOG_Message))
                << "the toolkit logs nothing of its own: " << entry.text;

        // The same failure again outside a command: logged, not told again.
        CRegistry().ClearLoginValues();
        // ClearLoginValues writes one group outside any command, so there is one log line, and the
        // box is empty because this failure was already told.
        ASSERT_TRUE(tw::test::WaitFor([&] { return told.calls.size() == 2; }));
        EXPECT_EQ(told.calls[1].lines.size(), 1u);
        EXPECT_TRUE(told.calls[1].box.empty()) << told.calls[1].box;

        // A command: its two writes are told at its end, in one box, though
        // told before; nothing more once the loop turns.
        {
            // While the command object lives, failures are held; its destructor tells them, even
            // if they were already told.
            const tw::SettingsCommand command;
            CRegistry reg;
            reg.WriteDUNInfo();
            reg.WriteGatewayInfo();
            tw::test::Pump(30);
            EXPECT_EQ(told.calls.size(), 2u) << "held until the command ends";
        }
        ASSERT_EQ(told.calls.size(), 3u);
        EXPECT_EQ(told.calls[2].lines.size(), 2u);
        // The same wording as the first box, as the failure and file are unchanged.
        EXPECT_EQ(told.calls[2].box, box);
        tw::test::Pump(30);
        // Called with nothing pending, it must not call the teller.
        tw::TellSettingsFailures();
        EXPECT_EQ(told.calls.size(), 3u) << "nothing pending";

        // Once a write has reached the file, the failure is new again.
        unwritable.reset();
        // With the folder writable again this write succeeds, so the next failure counts as new
        // and is told once more.
        CRegistry().WriteDUNInfo();
        unwritable = std::make_unique<tw::test::UnwritableFolder>(folder, c.kind);
        ASSERT_TRUE(unwritable->Ready()) << unwritable->Reason();
        CRegistry().WriteDUNInfo();
        // Telling is forced here instead of waiting for the loop; the pumping after it must add no
        // second call.
        tw::TellSettingsFailures();
        ASSERT_EQ(told.calls.size(), 4u);
        EXPECT_EQ(told.calls[3].box, box);
        tw::test::Pump(30);
        EXPECT_EQ(told.calls.size(), 4u);
        unwritable.reset();
    }
}
