// A change of the settings stored together with the zone and buoy
// selections (Mode > Reset Content Wizard Defaults, the wizard's Finish)
// whose settings wait beside the settings file: kept by a start for the
// next one, waiting for a name the folder refuses while a zones update is
// installed, met by another command of the same run and by kills in
// between. After the next start the change is there whole or not at all.
// And what stands at the settings file's own name or at the names it is
// written under first: seen before anything is stored, named in the one
// box, never waited on.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <pthread.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

#include <wx/fileconf.h>
#include <wx/mstream.h>

#include "CommandsFixtures.h"
#include "library/ModalDriver.h"
#include "support/AsPlainUser.h"
#include "support/ImmutableFolder.h"
#include "support/KilledChild.h"
#include "support/SeenBoxes.h"
#include "support/SmallDisk.h"
#include "windows/common/ErrorGate.h"
#include "windows/map/MapPanel.h"
#include "windows/transfer/connsettings.h"
#include "windows/wizard/buoyspage.h"
#include "windows/wizard/contentwizard.h"

using namespace commands_test;
using tw::test::QueryInt;
using tw::test::SeenBoxes;

namespace {

// What the two stores hold of the commands: the preference Reset puts back
// to its default ("15"), the buoys and zones chosen, the answer the wizard's
// Finish gives ("GRIB/Swell") and a setting written on its own
// ("Misc/archive").
struct Stores {
    std::string contentBox;
    int buoys;
    int zones;
    std::string swell;
    std::string archive = "1";
    bool operator==(const Stores& o) const
    {
        return contentBox == o.contentBox && buoys == o.buoys && zones == o.zones && swell == o.swell &&
               archive == o.archive;
    }
};

std::ostream& operator<<(std::ostream& out, const Stores& s)
{
    return out << "{ContentBox " << s.contentBox << ", buoys " << s.buoys << ", zones " << s.zones << ", Swell "
               << s.swell << ", archive " << s.archive << "}";
}

bool Exists(const wxString& path)
{
    struct stat st {};
    return ::lstat(path.fn_str(), &st) == 0;
}

bool IsPlainFile(const wxString& path)
{
    struct stat st {};
    return ::lstat(path.fn_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Runs `step` on this thread. When it has not returned once the hang guard
// has passed after it began (the program is held inside a system call, such
// as the open of a pipe that nobody reads), the call is interrupted, as
// often as it takes for the step to return: false then. A program that
// would hang is found, not waited on for ever.
bool WithinTime(const std::function<void()>& step, int limitMs = tw::test::kHangGuardMs)
{
    struct sigaction interrupt {};
    interrupt.sa_handler = [](int) {};   // no SA_RESTART: the call fails with EINTR
    sigemptyset(&interrupt.sa_mask);
    struct sigaction previous {};
    sigaction(SIGALRM, &interrupt, &previous);
    const pthread_t self = pthread_self();
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    bool late = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> held(lock);
        if (ended.wait_for(held, std::chrono::milliseconds(limitMs), [&] { return done; }))
            return;
        late = true;
        while (!ended.wait_for(held, std::chrono::milliseconds(50), [&] { return done; }))
            pthread_kill(self, SIGALRM);
    });
    step();
    {
        std::lock_guard<std::mutex> held(lock);
        done = true;
    }
    ended.notify_all();
    watchdog.join();
    sigaction(SIGALRM, &previous, nullptr);
    return !late;
}

// The start-up's detail log as the program has it: to the log file only.
void ProgramsDetailLog()
{
    CInit::SetDetailLog([](const wxString& text) {
        const tw::LogWithoutBox toldElsewhere;
        wxLogError("%s", text);
    });
}

class WaitingChangeTest : public LibraryApp
{
protected:
    void TearDown() override
    {
        ProgramsDetailLog();
        tw::SetSettingsChangeStepHook({});
        CInit::SetInstallStepHook({});
        LibraryApp::TearDown();
    }

    static wxString Zones() { return tw::UserDataDir() + "/DB/MarineZones.db"; }
    static wxString Settings() { return CRegistry::UserFileName(); }

    // A setting as the file on the disk holds it.
    static std::string OnDisk(const wxString& key)
    {
        if (!IsPlainFile(Settings()))
            return "<not a file>";
        const std::string text = tw::test::ReadFile(Settings());
        wxMemoryInputStream in(text.data(), text.size());
        wxFileConfig file(in);
        wxString value;
        return file.Read(key, &value) ? value.utf8_string() : "<absent>";
    }

    Stores Now() const
    {
        return {OnDisk("HomeLocation/ContentBox"), QueryInt(Zones(), "SELECT count(*) FROM Buoys WHERE selected<>0"),
                QueryInt(Zones(), "SELECT count(*) FROM MZones WHERE selected<>0"), OnDisk("GRIB/Swell"),
                OnDisk("Misc/archive")};
    }

    // Every buoy and zone chosen, the preference and the answer as a user
    // left them, in the files and in the program's memory.
    void ChooseAll()
    {
        wxSQLite3Database* zones = app.GetMarineZonesDb();
        ASSERT_NE(zones, nullptr);
        zones->ExecuteUpdate("UPDATE Buoys SET selected=1");
        zones->ExecuteUpdate("UPDATE MZones SET selected=1");
        startup_test::WriteSetting("HomeLocation/ContentBox", "40");
        startup_test::WriteSetting("GRIB/Swell", "0");
        startup_test::WriteSetting("Misc/archive", "1");
        app.dlPrefs = DLPrefs();
        allBuoys = QueryInt(Zones(), "SELECT count(*) FROM Buoys");
        allZones = QueryInt(Zones(), "SELECT count(*) FROM MZones");
        ASSERT_GT(allBuoys, 1);
        ASSERT_GT(allZones, 0);
        ASSERT_EQ(Now(), All());
    }
    Stores All() const { return {"40", allBuoys, allZones, "0"}; }

    // A command as its menu item sends it, without turning the loop: in a
    // child of this program, which shares this program's line to the
    // display.
    void Send(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(library);
        library->GetEventHandler()->ProcessEvent(event);
    }

    // The wizard made as the Library's command makes it, with the user's
    // answers: the buoy `station` clicked on its map (chosen when it was
    // not) and "Swell" ticked on the GRIB page.
    ContentWizard* WizardWithAnswers(wxString& station)
    {
        auto* w = new ContentWizard(library, ID_CONTENTWIZARD, wxDefaultPosition);
        BuoyArray& buoys = w->m_buoysPage->GetMapPanel()->m_buoys;
        EXPECT_GT(buoys.GetCount(), 2u);
        station = buoys[1].m_stationID;
        buoys[1].m_selected = !buoys[1].m_selected;
        buoys[1].m_changed = true;
        app.dlPrefs.GRIB_Swell = true;
        return w;
    }

    // This run ends as a killed one does: what its windows write as they
    // close does not reach the settings file (when it can be written).
    void EndAsKilled()
    {
        const std::string left = IsPlainFile(Settings()) ? tw::test::ReadFile(Settings()) : std::string();
        startup_test::ResetApp();
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        if (IsPlainFile(Settings()) && tw::test::ReadFile(Settings()) != left)
            tw::test::WriteFile(Settings(), left);
        library = nullptr;
        tw::test::ResetUi();
    }

    // The program started again in the Library; the boxes it shows are
    // counted by the caller.
    bool Start()
    {
        if (!app.Startup())
            return false;
        library = dynamic_cast<BatchWindow*>(app.topWindow);
        EXPECT_NE(library, nullptr);
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        return library != nullptr;
    }

    // The same with MarineZones.db held by another program until the start
    // has looked at the change beside the settings file (so that it could
    // not be read then), and free from then on.
    bool StartWithTheZonesHeldAtFirst()
    {
        wxSQLite3Database holder;
        holder.Open(Zones());
        holder.ExecuteUpdate("BEGIN EXCLUSIVE");
        bool released = false;
        CInit::SetDetailLog([&](const wxString& text) {
            {
                const tw::LogWithoutBox toldElsewhere;
                wxLogError("%s", text);
            }
            if (!released && text.Contains(".new was kept for the next start")) {
                holder.ExecuteUpdate("ROLLBACK");
                released = true;
            }
        });
        const bool started = Start();
        ProgramsDetailLog();
        if (!released)
            holder.ExecuteUpdate("ROLLBACK");
        holder.Close();
        EXPECT_TRUE(released) << "the start never met the held database";
        return started;
    }

    // A Reset whose selections were committed and whose settings had not
    // taken their place when the program was killed: what only a start
    // can complete.
    void LeaveAKilledReset()
    {
        ASSERT_TRUE(
            tw::test::KilledAtSettingsChangeStep("database committed", [this] { Send(ID_BATCH_WIZARD_DEFAULTS); }));
        ASSERT_EQ(Now(), (Stores {"40", 0, 0, "0"}));
        ASSERT_TRUE(IsPlainFile(Settings() + ".new"));
    }

    // Settings > Connection Settings as the user saves them: the user name
    // typed, then OK.
    void SaveConnectionSettings(const wxString& user)
    {
        library_test::ModalDriver driver;
        driver.On("ConnSettings", [user](wxDialog* d) {
            static_cast<ConnSettings*>(d)->m_userName->SetValue(user);
            library_test::Press(d, ConnSettings::ID_OK);
        });
        Command(ID_BATCH_SETTINGS);
        EXPECT_EQ(driver.shown.size(), 1u);
    }

    // The Library closed and the program ended as the user ends it: what
    // the window and the program save as they go is written. The boxes
    // `seen` counted up to the end.
    std::vector<wxString> CloseAsAUserDoes(const SeenBoxes& seen)
    {
        wxFrame* frame = app.topWindow;
        app.topWindow = nullptr;
        if (frame)
            frame->Destroy();
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        app.Shutdown();
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        std::vector<wxString> boxes = seen.All();
        startup_test::ResetApp();
        library = nullptr;
        tw::test::ResetUi();
        return boxes;
    }

    // Takes `keys` out of the settings file on the disk, as a run that
    // never wrote them would have left it.
    static void DropFromDisk(const std::vector<wxString>& keys)
    {
        const std::string text = tw::test::ReadFile(Settings());
        wxMemoryInputStream in(text.data(), text.size());
        wxFileConfig file(in);
        for (const wxString& key : keys)
            file.DeleteEntry(key);
        wxMemoryOutputStream out;
        ASSERT_TRUE(file.Save(out));
        std::string saved(static_cast<size_t>(out.GetSize()), '\0');
        if (!saved.empty())
            out.CopyTo(&saved[0], saved.size());
        ASSERT_TRUE(tw::test::WriteFile(Settings(), saved));
    }

    // A socket at `path`, bound at the short `where` (the length of a
    // socket's name is limited) and moved there.
    static bool PutSocketAt(const wxString& path, const wxString& where)
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const std::string name = where.utf8_string();
        if (fd < 0 || name.size() >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return bound && ::rename(name.c_str(), path.fn_str()) == 0;
    }

    // The body of ZonesUpdateTest, from the state a run left.
    void WaitingThroughAnUpdate(const char* killedAt, bool finish, const Stores& after);

    int allBuoys = 0;
    int allZones = 0;
};

} // namespace

// A Reset killed once its selections were committed; the next start finds
// MarineZones.db held by another program when it looks at the change, and
// free a moment later. Then, in that run, another command, killed at a
// step of its own store or not; then the next start. The reset is whole
// (its preference at its default with every selection cleared), and so is
// what the later command did; nothing is told. The preferences in use in
// the run are the reset ones, so the wizard's Finish keeps them.
TEST_F(WaitingChangeTest, AChangeKeptAtTheStartIsWholeWhateverTheRunDoesNext)
{
    enum Then { Reset, Finish, SettingsWrite };
    const struct {
        const char* name;
        Then then;
        const char* killedAt;   // nullptr: not killed
        Stores after;           // after the next start
        bool buoyChosen;        // the wizard's buoy
    } cases[] = {
        {"then a Reset", Reset, nullptr, {"15", 0, 0, "0"}, false},
        {"then a Reset killed once its settings were written beside", Reset, "written beside", {"15", 0, 0, "0"},
         false},
        {"then a Finish", Finish, nullptr, {"15", 1, 0, "1"}, true},
        {"then a Finish killed once its settings were written beside", Finish, "written beside", {"15", 0, 0, "0"},
         false},
        {"then a Finish killed once its buoy was committed", Finish, "database committed", {"15", 1, 0, "1"}, true},
        {"then a settings write", SettingsWrite, nullptr, {"15", 0, 0, "0", "0"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChooseAll();
        LeaveAKilledReset();
        EndAsKilled();
        {
            SeenBoxes seen;
            ASSERT_TRUE(StartWithTheZonesHeldAtFirst());
            EXPECT_TRUE(seen.All().empty()) << SeenBoxes::Listed(seen.All());
        }
        EXPECT_EQ(app.dlPrefs.HomeLocation_ContentBox, 15) << "the preferences in use are the reset ones";

        wxString station;
        {
            SeenBoxes seen;
            switch (c.then) {
            case Reset:
                if (c.killedAt) {
                    ASSERT_TRUE(
                        tw::test::KilledAtSettingsChangeStep(c.killedAt, [this] { Send(ID_BATCH_WIZARD_DEFAULTS); }));
                } else {
                    Command(ID_BATCH_WIZARD_DEFAULTS);
                }
                break;
            case Finish: {
                ContentWizard* w = WizardWithAnswers(station);
                if (c.killedAt) {
                    ASSERT_TRUE(tw::test::KilledAtSettingsChangeStep(c.killedAt, [w] { w->Commit(); }));
                } else {
                    EXPECT_TRUE(w->Commit());
                }
                w->Destroy();
                break;
            }
            case SettingsWrite:
                Command(ID_BATCH_ARCHIVE_FILES);
                break;
            }
            EXPECT_TRUE(tw::test::RunLoopUntilIdle());
            EXPECT_TRUE(seen.All().empty()) << SeenBoxes::Listed(seen.All());
            EndAsKilled();
        }
        {
            SeenBoxes seen;
            ASSERT_TRUE(Start());
            EXPECT_TRUE(seen.All().empty()) << SeenBoxes::Listed(seen.All());
        }
        EXPECT_EQ(Now(), c.after);
        EXPECT_EQ(app.dlPrefs.HomeLocation_ContentBox, 15);
        EXPECT_EQ(app.dlPrefs.GRIB_Swell, c.after.swell == "1");
        if (c.then == Finish) {
            EXPECT_EQ(QueryInt(Zones(), "SELECT selected FROM Buoys WHERE StationID='" + station + "'"),
                      c.buoyChosen ? 1 : 0);
        }
        EXPECT_FALSE(Exists(Settings() + ".new"));
    }
}

// A Reset killed once its selections were committed, and MarineZones.db
// damaged before the next start (its Buoys cannot be read). That start
// decides the zones file first and the change after it, whole or not at
// all: the previous version put back does not hold the change, so none of
// it is kept; a new file made with the zones that could still be read holds
// it, so all of it is. One box says which; the next start says nothing.
TEST_F(WaitingChangeTest, ADamagedZonesDatabaseIsSettledBeforeTheChangeWaitingWithIt)
{
    for (const bool previous : {true, false}) {
        SCOPED_TRACE(previous ? "its previous version put back" : "a new one made");
        // The second damaged file is kept beside the first.
        const wxString damaged = "Notice: The marine-zones database (" + Zones() + ") cannot be used: the database "
                                 "is damaged. It was kept as " +
                                 (previous ? Zones() + ".bad"
                                           : Zones() + ".bad2 (" + Zones() + ".bad holds the one kept before)") +
                                 ", and ";
        ChooseAll();
        if (previous) {
            ASSERT_TRUE(wxCopyFile(Zones(), Zones() + ".old", true));
        }
        LeaveAKilledReset();
        EndAsKilled();
        const std::vector<wxString> root =
            tw::test::QueryTexts(Zones(), "SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = 'Buoys'");
        long page = 0;
        ASSERT_TRUE(!root.empty() && root[0].ToLong(&page));
        startup_test::ZeroPage(Zones(), page);
        {
            SeenBoxes seen;
            ASSERT_TRUE(Start());
            const wxString told =
                previous ? damaged + "its previous version, kept at its last update (" + Zones() +
                               ".old), was put back and is used instead. The change of the settings that was being "
                               "saved when the program last stopped was not kept, because the zones and buoys chosen "
                               "with it are not in the database now in use; the settings are as they were before it."
                         : damaged + "a new one was made from the one that comes with the program and is used "
                                     "instead. The zones chosen in it are still chosen; the buoys chosen in it could "
                                     "not be read, so no buoy is chosen now. The change of the settings that was "
                                     "being saved when the program last stopped was completed with it.";
            EXPECT_EQ(SeenBoxes::Listed(seen.All()), SeenBoxes::Listed({told}));
        }
        // Before the Reset, or all of it.
        const Stores whole = previous ? All() : Stores {"15", 0, 0, "0"};
        EXPECT_EQ(Now(), whole);
        EXPECT_EQ(app.dlPrefs.HomeLocation_ContentBox, previous ? 40 : 15) << "the preferences in use";
        EXPECT_FALSE(Exists(Settings() + ".new"));
        EndAsKilled();
        {
            SeenBoxes seen;
            ASSERT_TRUE(Start());
            EXPECT_TRUE(seen.All().empty()) << SeenBoxes::Listed(seen.All());
        }
        EXPECT_EQ(Now(), whole);
    }
}

// What a start may find at Tidewright.conf.new that is no change of the
// program's: a socket, a device file with no driver (their opens fail as an
// unreadable file's would), 17 MB the program did not write (more than any
// settings text); and a socket at Tidewright.conf.tmp. None of them stops
// the settings: the run's writes (a switch, the connection settings, the
// Library's size and the view mode at its close) are stored without a word.
// Reset and the wizard's Finish, which write Tidewright.conf.new first,
// take the plain file away; what is not a file there is left where it is,
// and each of them is refused in one box that names it and says what ends
// it, every time. The next start finds what was stored.
TEST_F(WaitingChangeTest, WhatIsBesideTheSettingsButNoChangeNeverStopsThem)
{
    enum Make { Socket, Device, Foreign };
    const struct {
        const char* name;
        Make make;
        const char* side;
        const char* inTheWay;   // of Reset and Finish; nullptr: they are stored
    } cases[] = {
        {"a socket at .new", Socket, ".new", "a socket"},
        {"a device file with no driver at .new", Device, ".new", "a device file"},
        {"17 MB the program did not write at .new", Foreign, ".new", nullptr},
        {"a socket at .tmp", Socket, ".tmp", nullptr},
    };
    tw::test::TempDir shortPath;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChooseAll();
        const wxString beside = Settings() + c.side;
        switch (c.make) {
        case Socket:
            ASSERT_TRUE(PutSocketAt(beside, shortPath / "s"));
            break;
        case Device:
            if (geteuid() != 0)
                continue;   // making a device file needs root
            ASSERT_EQ(::mknod(beside.fn_str(), S_IFCHR | 0600, makedev(240, 77)), 0) << std::strerror(errno);
            break;
        case Foreign:
            ASSERT_TRUE(tw::test::WriteFile(beside, std::string((17 << 20) + 5, 'x')));
            break;
        }
        EndAsKilled();
        {
            SeenBoxes seen;
            ASSERT_TRUE(Start());
            EXPECT_TRUE(seen.All().empty()) << SeenBoxes::Listed(seen.All());
        }
        {
            SeenBoxes seen;
            Command(ID_BATCH_ARCHIVE_FILES);
            SaveConnectionSettings("mariner");
            EXPECT_TRUE(tw::test::RunLoopUntilIdle());
            EXPECT_TRUE(seen.All().empty()) << SeenBoxes::Listed(seen.All());
        }
        EXPECT_EQ(OnDisk("Misc/archive"), "0");
        EXPECT_EQ(OnDisk("Gateway/username"), "mariner");

        std::vector<wxString> refused;
        if (c.inTheWay)
            refused.push_back(wxString::FromUTF8("Error: The settings could not be saved to " + Settings().utf8_string() +
                                                 ": " + c.inTheWay + " is in the way at " + beside.utf8_string() +
                                                 ", where they are written first; remove it, and they can be saved "
                                                 "again. The change was not kept."));
        for (const char* second : {"", " again"}) {
            SCOPED_TRACE(std::string("Reset") + second);
            tw::test::ResetUi();
            SeenBoxes seen;
            Command(ID_BATCH_WIZARD_DEFAULTS);
            EXPECT_TRUE(tw::test::RunLoopUntilIdle());
            EXPECT_EQ(SeenBoxes::Listed(seen.All()), SeenBoxes::Listed(refused));
        }
        {
            SCOPED_TRACE("Finish");
            tw::test::ResetUi();
            SeenBoxes seen;
            wxString station;
            ContentWizard* w = WizardWithAnswers(station);
            EXPECT_EQ(w->Commit(), c.inTheWay == nullptr) << "the wizard stays open only when refused";
            w->Destroy();
            EXPECT_TRUE(tw::test::RunLoopUntilIdle());
            EXPECT_EQ(SeenBoxes::Listed(seen.All()), SeenBoxes::Listed(refused));
        }
        const Stores stored = c.inTheWay ? Stores {"40", allBuoys, allZones, "0", "0"} : Stores {"15", 1, 0, "1", "0"};
        EXPECT_EQ(Now(), stored);

        // What the close writes by itself, taken off the disk first so that
        // it shows.
        DropFromDisk({"General/DefaultView", "General/Width", "General/Height"});
        {
            tw::test::ResetUi();
            SeenBoxes seen;
            const std::vector<wxString> boxes = CloseAsAUserDoes(seen);
            EXPECT_TRUE(boxes.empty()) << SeenBoxes::Listed(boxes);
        }
        EXPECT_EQ(OnDisk("General/DefaultView"), "Batch");
        EXPECT_NE(OnDisk("General/Width"), "<absent>");
        EXPECT_NE(OnDisk("General/Height"), "<absent>");
        {
            SeenBoxes seen;
            ASSERT_TRUE(Start());
            EXPECT_TRUE(seen.All().empty()) << SeenBoxes::Listed(seen.All());
        }
        EXPECT_EQ(Now(), stored);
        EXPECT_EQ(app.dlPrefs.HomeLocation_ContentBox, c.inTheWay ? 40 : 15);
        EXPECT_EQ(CRegistry().m_gatewayInfo.username, "mariner");
        struct stat st {};
        const bool left = ::lstat(beside.fn_str(), &st) == 0;
        if (c.make != Foreign) {
            EXPECT_TRUE(left && (st.st_mode & S_IFMT) == (c.make == Socket ? S_IFSOCK : S_IFCHR))
                << "what is in the way is left where it was";
        } else {
            EXPECT_FALSE(left) << "taken away, and a file of the settings given their name";
        }
        ::unlink(beside.fn_str());
        EXPECT_FALSE(Exists(Settings() + ".new"));
        EXPECT_FALSE(Exists(Settings() + ".tmp"));
    }
}

// A change of the program's left beside the settings file that the user
// cannot read (a Reset killed once its selections were committed, in a run
// under sudo: the file is another user's, mode 0600). Whether its selections
// were stored cannot be told, so no write of the settings goes ahead while it
// stays: what the program writes by itself is refused with one box in the
// run, each command of the user's with a box of its own, in words that say
// what ends it. Nothing is written over: once the file can be read, the next
// start completes the change whole. Removed instead, the next write goes
// ahead at once.
TEST_F(WaitingChangeTest, AChangeThatCannotBeReadHoldsTheSettingsSayingWhatEndsIt)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "making another user's file needs root";
    }
    enum Ending { MadeReadable, Removed };
    const struct {
        const char* name;
        Ending ending;
    } cases[] = {
        {"made readable, then a start", MadeReadable},
        {"removed in the run", Removed},
    };
    const wxString beside = Settings() + ".new";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChooseAll();
        LeaveAKilledReset();
        const std::string change = tw::test::ReadFile(beside);
        ASSERT_EQ(::chown(beside.fn_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(beside.fn_str(), 0600), 0);
        EndAsKilled();
        {
            SeenBoxes seen;
            tw::test::AsPlainUser plain;
            ASSERT_TRUE(plain.Active()) << "root here cannot lower its capabilities";
            ASSERT_TRUE(Start());
            EXPECT_TRUE(seen.All().empty()) << SeenBoxes::Listed(seen.All());
        }
        EXPECT_EQ(app.dlPrefs.HomeLocation_ContentBox, 40) << "the settings as they are";
        const Stores held {"40", 0, 0, "0"};
        const std::string settingsBefore = tw::test::ReadFile(Settings());
        const wxString refused = wxString::FromUTF8(
            "Error: The settings could not be saved to " + Settings().utf8_string() + ": the file beside it at " +
            beside.utf8_string() +
            " cannot be read and may hold an earlier change of the settings that has not taken its place yet; to "
            "save settings again, make that file readable and start the program again, or remove it. The change "
            "was not kept.");
        const struct {
            const char* name;
            std::function<void()> write;
            bool told;
        } writes[] = {
            {"the view mode", [this] { app.RecordViewMode(); }, true},
            {"the view mode again, told before", [this] { app.RecordViewMode(); }, false},
            {"the archive switch", [this] { Command(ID_BATCH_ARCHIVE_FILES); }, true},
            {"the connection settings", [this] { SaveConnectionSettings("mariner"); }, true},
            {"Reset", [this] { Command(ID_BATCH_WIZARD_DEFAULTS); }, true},
            {"Finish",
             [this] {
                 wxString station;
                 ContentWizard* w = WizardWithAnswers(station);
                 EXPECT_FALSE(w->Commit()) << "the wizard stays open";
                 w->Destroy();
                 app.dlPrefs = DLPrefs();
             },
             true},
        };
        for (const auto& w : writes) {
            SCOPED_TRACE(w.name);
            tw::test::ResetUi();
            SeenBoxes seen;
            w.write();
            EXPECT_TRUE(tw::test::RunLoopUntilIdle());
            EXPECT_EQ(SeenBoxes::Listed(seen.All()), SeenBoxes::Listed(w.told ? std::vector<wxString> {refused}
                                                                               : std::vector<wxString> {}));
            EXPECT_EQ(Now(), held);
            EXPECT_EQ(tw::test::ReadFile(Settings()), settingsBefore);
            struct stat st {};
            EXPECT_TRUE(::lstat(beside.fn_str(), &st) == 0 && st.st_uid == 65534 && st.st_mode == (S_IFREG | 0600) &&
                        tw::test::ReadFile(beside) == change)
                << "the change is not written over";
        }
        if (c.ending == Removed) {
            ASSERT_EQ(::unlink(beside.fn_str()), 0);
            tw::test::ResetUi();
            SeenBoxes seen;
            Command(ID_BATCH_ARCHIVE_FILES);
            app.RecordViewMode();
            EXPECT_TRUE(tw::test::RunLoopUntilIdle());
            EXPECT_TRUE(seen.All().empty()) << SeenBoxes::Listed(seen.All());
            EXPECT_EQ(OnDisk("Misc/archive"), "0");
            continue;
        }
        EndAsKilled();
        ASSERT_EQ(::chown(beside.fn_str(), 0, 0), 0);
        {
            SeenBoxes seen;
            ASSERT_TRUE(Start());
            EXPECT_TRUE(seen.All().empty()) << SeenBoxes::Listed(seen.All());
        }
        EXPECT_EQ(Now(), (Stores {"15", 0, 0, "0"})) << "the reset is whole";
        EXPECT_EQ(app.dlPrefs.HomeLocation_ContentBox, 15);
        EXPECT_FALSE(Exists(beside));
    }
}

// A Reset killed once its selections were committed, and a marine-zones
// update downloaded. The next start finds the settings folder read-only (a
// file system of the test's own), tells once that the settings wait to take
// their place, installs the update with the selections, and runs with the
// reset preferences (the folder may become writable in that run, and the
// wizard's Finish keep them). A start after it, the folder writable again,
// completes the reset: its preference and its cleared selections are both
// there. The same when the first of those starts is killed while it
// installs the update, before or after the update took the database's
// name. One case a test, each in a home of its own.
struct ZonesUpdateCase {
    const char* name;
    // Steps of the installation the start is killed at, one after another
    // from the same state; none: not killed.
    std::vector<const char*> killedAt;
    bool finish;   // the folder writable again in that run, then the wizard's Finish
    Stores after;
};

void PrintTo(const ZonesUpdateCase& c, std::ostream* out)
{
    *out << c.name;
}

class ZonesUpdateTest : public WaitingChangeTest, public ::testing::WithParamInterface<ZonesUpdateCase>
{
};

TEST_P(ZonesUpdateTest, AChangeWaitingForItsNameOutlivesAZonesUpdateInstalledAtTheSameStart)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a file system needs root";
    }
    const ZonesUpdateCase& c = GetParam();
    std::vector<const char*> kills = c.killedAt;
    if (kills.empty())
        kills.push_back(nullptr);
    for (const char* killedAt : kills) {
        SCOPED_TRACE(killedAt ? killedAt : "not killed");
        WaitingThroughAnUpdate(killedAt, c.finish, c.after);
        if (HasFatalFailure())
            return;
    }
}

namespace {

void WaitingChangeTest::WaitingThroughAnUpdate(const char* killedAt, bool finish, const Stores& after)
{
    const wxString update = CInit::GetMarineZonesDBUpdatesPath();
    ChooseAll();
    const int version = QueryInt(Zones(), "SELECT Version FROM Version");
    LeaveAKilledReset();
    ASSERT_TRUE(wxCopyFile(Zones(), update, true));
    tw::test::Exec(update, wxString::Format("UPDATE Version SET Version=%d; UPDATE Buoys SET selected=1; "
                                            "UPDATE MZones SET selected=1; PRAGMA user_version=4242",
                                            version + 1));
    EndAsKilled();
    const std::string settingsText = tw::test::ReadFile(Settings());
    const std::string besideText = tw::test::ReadFile(Settings() + ".new");
    tw::test::SmallDisk disk(home.ConfigHome(), "size=256k,mode=0700");
    ASSERT_TRUE(disk.Ready()) << disk.Reason();
    ASSERT_TRUE(tw::test::WriteFile(Settings(), settingsText));
    ASSERT_TRUE(tw::test::WriteFile(Settings() + ".new", besideText));
    ASSERT_TRUE(disk.Remount(true)) << std::strerror(errno);

    if (killedAt) {
        // The start's steps up to its databases, in a child of this
        // program (no window: it shares this program's display).
        const std::string step = killedAt;
        ASSERT_TRUE(tw::test::KilledInChild([step] {
            CInit::SetInstallStepHook([step](const wxString& at) {
                if (at.utf8_string() == step)
                    raise(SIGKILL);
            });
            CInit::CompleteSettingsChange();
            CRegistry settings;
            if (CInit::InitializeAppFolders())
                wxGetApp().InitDB(settings);
        }));
    } else {
        {
            SeenBoxes seen;
            ASSERT_TRUE(Start());
            EXPECT_EQ(SeenBoxes::Listed(seen.All()),
                      SeenBoxes::Listed({"Notice: The last change of the zone and buoy selections was stored, but the "
                                         "settings that go with it could not be saved to " +
                                         Settings() +
                                         ": the file or its folder cannot be written. They will take their place as "
                                         "soon as that file can be written."}));
        }
        EXPECT_EQ(QueryInt(Zones(), "SELECT Version FROM Version"), version + 1) << "the update is installed";
        EXPECT_EQ(QueryInt(Zones(), "SELECT count(*) FROM MZones WHERE selected<>0"), 0);
        EXPECT_EQ(app.dlPrefs.HomeLocation_ContentBox, 15) << "the preferences in use are the stored ones";
        if (finish) {
            ASSERT_TRUE(disk.Remount(false)) << std::strerror(errno);
            tw::test::ResetUi();
            SeenBoxes seen;
            wxString station;
            ContentWizard* w = WizardWithAnswers(station);
            EXPECT_TRUE(w->Commit());
            w->Destroy();
            EXPECT_TRUE(tw::test::RunLoopUntilIdle());
            EXPECT_TRUE(seen.All().empty()) << SeenBoxes::Listed(seen.All());
        }
        EndAsKilled();
    }

    ASSERT_TRUE(disk.Remount(false)) << std::strerror(errno);
    {
        SeenBoxes seen;
        ASSERT_TRUE(Start());
        EXPECT_TRUE(seen.All().empty()) << SeenBoxes::Listed(seen.All());
    }
    EXPECT_EQ(QueryInt(Zones(), "SELECT Version FROM Version"), version + 1);
    EXPECT_EQ(Now(), after);
    EXPECT_EQ(app.dlPrefs.HomeLocation_ContentBox, 15);
    EXPECT_FALSE(Exists(Settings() + ".new"));
    EXPECT_FALSE(Exists(update));
    // Back to the folder under the file system, with the settings as they
    // are now, and the program running.
    const std::string now = tw::test::ReadFile(Settings());
    EndAsKilled();
    disk.Unmount();
    ::unlink((Settings() + ".new").fn_str());
    ASSERT_TRUE(tw::test::WriteFile(Settings(), now));
    ASSERT_TRUE(Start());
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    WaitingChange, ZonesUpdateTest,
    ::testing::Values(ZonesUpdateCase {"Installed", {}, false, {"15", 0, 0, "0"}},
                      ZonesUpdateCase {"InstalledThenAFinishOnceTheFolderCanBeWritten", {}, true, {"15", 1, 0, "1"}},
                      // Before and after the update took the database's name.
                      ZonesUpdateCase {"KilledWhileInstalling",
                                       {"MarineZones.db: carrying", "MarineZones.db: placed"},
                                       false,
                                       {"15", 0, 0, "0"}}),
    [](const ::testing::TestParamInfo<ZonesUpdateCase>& info) { return std::string(info.param.name); });

// A chain of starts: a Reset killed after its commit waits beside the
// settings; a start with the settings' folder read-only installs a zones
// update (the previous version keeps the change with its selections); the
// installed file is then damaged, and the start that puts the previous
// version back is killed before it takes the name. The next start, the
// folder writable again, puts it back before it decides the change, and
// the change is whole: the Reset's preference with its selections.
TEST_F(WaitingChangeTest, AChangeWaitingBesideAPutBackCutShortIsDecidedAfterIt)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a file system needs root";
    }
    const wxString update = CInit::GetMarineZonesDBUpdatesPath();
    ChooseAll();
    const int version = QueryInt(Zones(), "SELECT Version FROM Version");
    LeaveAKilledReset();
    ASSERT_TRUE(wxCopyFile(Zones(), update, true));
    tw::test::Exec(update, wxString::Format("UPDATE Version SET Version=%d; UPDATE Buoys SET selected=1; "
                                            "UPDATE MZones SET selected=1; PRAGMA user_version=4242",
                                            version + 1));
    EndAsKilled();
    const std::string settingsText = tw::test::ReadFile(Settings());
    const std::string besideText = tw::test::ReadFile(Settings() + ".new");
    tw::test::SmallDisk disk(home.ConfigHome(), "size=256k,mode=0700");
    ASSERT_TRUE(disk.Ready()) << disk.Reason();
    ASSERT_TRUE(tw::test::WriteFile(Settings(), settingsText));
    ASSERT_TRUE(tw::test::WriteFile(Settings() + ".new", besideText));
    ASSERT_TRUE(disk.Remount(true)) << std::strerror(errno);
    {
        SeenBoxes seen;
        ASSERT_TRUE(Start());
        EXPECT_EQ(seen.All().size(), 1u) << SeenBoxes::Listed(seen.All());
    }
    ASSERT_EQ(QueryInt(Zones(), "SELECT Version FROM Version"), version + 1) << "the update is installed";
    ASSERT_EQ(QueryInt(Zones() + ".old", "PRAGMA user_version"), QueryInt(Zones(), "PRAGMA user_version"))
        << "the previous version holds the change too";
    EndAsKilled();

    const std::vector<wxString> root =
        tw::test::QueryTexts(Zones(), "SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = 'Buoys'");
    long page = 0;
    ASSERT_TRUE(!root.empty() && root[0].ToLong(&page));
    startup_test::ZeroPage(Zones(), page);
    ASSERT_TRUE(tw::test::KilledInChild([] {
        CInit::SetInstallStepHook([](const wxString& at) {
            if (at == "MarineZones.db: put aside")
                raise(SIGKILL);
        });
        CInit::CompleteSettingsChange();
        CRegistry settings;
        if (CInit::InitializeAppFolders())
            wxGetApp().InitDB(settings);
    }));
    ASSERT_FALSE(Exists(Zones()));
    ASSERT_TRUE(Exists(Zones() + ".old"));

    ASSERT_TRUE(disk.Remount(false)) << std::strerror(errno);
    const Stores reset = {"15", 0, 0, "0"};
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start == 1 ? "the start after the kill" : "the next start");
        {
            SeenBoxes seen;
            ASSERT_TRUE(Start());
            // The put-back the kill cut short is told, and nothing of the
            // change: it was completed as the start found it.
            EXPECT_EQ(SeenBoxes::Listed(seen.All()),
                      start == 1 ? SeenBoxes::Listed({"Notice: The marine-zones database (" + Zones() +
                                                      ") cannot be used: the database is damaged. It was kept as " +
                                                      Zones() + ".bad, and its previous version, kept at its last "
                                                      "update (" + Zones() + ".old), was put back and is used "
                                                      "instead."})
                                 : wxString());
        }
        EXPECT_EQ(QueryInt(Zones(), "SELECT Version FROM Version"), version) << "the previous version is back";
        EXPECT_EQ(Now(), reset);
        EXPECT_EQ(app.dlPrefs.HomeLocation_ContentBox, 15) << "the preferences in use";
        EXPECT_FALSE(Exists(Settings() + ".new"));
        if (start == 1)
            EndAsKilled();
    }
    // Back to the folder under the file system, with the settings as they
    // are now, and the program running.
    const std::string now = tw::test::ReadFile(Settings());
    EndAsKilled();
    disk.Unmount();
    ::unlink((Settings() + ".new").fn_str());
    ASSERT_TRUE(tw::test::WriteFile(Settings(), now));
    ASSERT_TRUE(Start());
}

// Reset and the wizard's Finish (a buoy clicked, an answer given) with a
// folder at the settings file's name, or the file held fast by the system
// (immutable): the settings could not take their place after the
// selections' commit, and the command can see it before: nothing is
// stored, neither the selections nor any setting, and one box names the
// file and says why.
TEST_F(WaitingChangeTest, ACommandWhoseSettingsCannotTakeTheirPlaceIsRefusedWhole)
{
    enum Obstacle { Folder, Immutable };
    enum Does { Reset, Finish };
    const struct {
        const char* name;
        Obstacle obstacle;
        Does command;
        const char* reason;
    } cases[] = {
        {"Reset, a folder at the name", Folder, Reset, "a folder is in its place"},
        {"Finish, a folder at the name", Folder, Finish, "a folder is in its place"},
        {"Reset, the file immutable", Immutable, Reset, "the file or its folder cannot be written"},
        {"Finish, the file immutable", Immutable, Finish, "the file or its folder cannot be written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChooseAll();
        const std::string before = tw::test::ReadFile(Settings());
        wxString station;
        ContentWizard* w = c.command == Finish ? WizardWithAnswers(station) : nullptr;
        if (c.obstacle == Folder) {
            ASSERT_TRUE(wxRenameFile(Settings(), Settings() + ".away"));
            ASSERT_EQ(::mkdir(Settings().fn_str(), 0700), 0);
        } else if (!tw::test::SetImmutable(Settings(), true)) {
            if (w)
                w->Destroy();
            GTEST_SKIP() << "no immutable flag here";
        }
        tw::test::ResetUi();
        {
            SeenBoxes seen;
            if (w) {
                EXPECT_FALSE(w->Commit()) << "the wizard stays open";
            } else {
                Command(ID_BATCH_WIZARD_DEFAULTS);
            }
            EXPECT_TRUE(tw::test::RunLoopUntilIdle());
            EXPECT_EQ(SeenBoxes::Listed(seen.All()),
                      SeenBoxes::Listed({"Error: The settings could not be saved to " + Settings() + ": " + c.reason +
                                         ". The change was not kept."}));
        }
        EXPECT_EQ(QueryInt(Zones(), "SELECT count(*) FROM Buoys WHERE selected<>0"), allBuoys)
            << "no buoy selection changed";
        EXPECT_EQ(QueryInt(Zones(), "SELECT count(*) FROM MZones WHERE selected<>0"), allZones);
        EXPECT_FALSE(Exists(Settings() + ".new"));
        if (w) {
            w->Destroy();
            app.dlPrefs = DLPrefs();
        } else {
            EXPECT_EQ(app.dlPrefs.HomeLocation_ContentBox, 40) << "nor in memory";
        }
        if (c.obstacle == Folder) {
            ASSERT_EQ(::rmdir(Settings().fn_str()), 0);
            ASSERT_TRUE(wxRenameFile(Settings() + ".away", Settings()));
        } else {
            ASSERT_TRUE(tw::test::SetImmutable(Settings(), false));
        }
        EXPECT_EQ(tw::test::ReadFile(Settings()), before) << "no setting written";
    }
}

// Something other than a file at the names the settings are written under
// first (Tidewright.conf.new for Reset and a Finish with a buoy clicked,
// Tidewright.conf.tmp for every other write): a pipe (with and without a
// program reading it), a folder, a link. Each command runs in a child of
// the program that may take 10 s: it ends at once and leaves what is at
// that name as it was. Reset and a Finish with a buoy need their name:
// they store nothing and tell in one box the file that is in the way and
// to remove it. Every other write is stored through the other name while
// nothing is there; with both names taken it is refused the same way.
TEST_F(WaitingChangeTest, SomethingOtherThanAFileAtANameBesideIsNamedAndNeverWaitedOn)
{
    enum Make { Pipe, ReadPipe, Folder, Link };
    enum Does { Reset, Finish, FinishWithoutABuoy, SettingsWrite };
    const struct {
        const char* name;
        const char* side;
        Make make;
        Does command;
        const char* what;
        bool stored;
        bool folderAtNew = false;   // .new taken too
    } cases[] = {
        {"a pipe at .new, Reset", ".new", Pipe, Reset, "a pipe", false},
        {"a pipe at .new, Finish", ".new", Pipe, Finish, "a pipe", false},
        {"a pipe a program reads at .new, Reset", ".new", ReadPipe, Reset, "a pipe", false},
        {"a folder at .new, Reset", ".new", Folder, Reset, "a folder", false},
        {"a link at .new, Finish", ".new", Link, Finish, "a link", false},
        {"a pipe at .tmp, a settings write", ".tmp", Pipe, SettingsWrite, "a pipe", true},
        {"a pipe at .tmp, Finish without a buoy", ".tmp", Pipe, FinishWithoutABuoy, "a pipe", true},
        {"a folder at .tmp, a settings write", ".tmp", Folder, SettingsWrite, "a folder", true},
        {"a link at .tmp, a settings write", ".tmp", Link, SettingsWrite, "a link", true},
        {"a pipe at .tmp and a folder at .new, a settings write", ".tmp", Pipe, SettingsWrite, "a pipe", false,
         true},
    };
    tw::test::TempDir elsewhere;
    const wxString target = elsewhere / "linked";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChooseAll();
        const std::string before = tw::test::ReadFile(Settings());
        const wxString side = Settings() + c.side;
        ASSERT_TRUE(tw::test::WriteFile(target, "the user's own file\n"));
        int reader = -1;
        switch (c.make) {
        case Pipe:
        case ReadPipe:
            ASSERT_EQ(::mkfifo(side.fn_str(), 0600), 0);
            if (c.make == ReadPipe) {
                reader = ::open(side.fn_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                ASSERT_GE(reader, 0);
            }
            break;
        case Folder:
            ASSERT_EQ(::mkdir(side.fn_str(), 0700), 0);
            break;
        case Link:
            ASSERT_EQ(::symlink(target.fn_str(), side.fn_str()), 0);
            break;
        }
        if (c.folderAtNew) {
            ASSERT_EQ(::mkdir((Settings() + ".new").fn_str(), 0700), 0);
        }
        wxString station;
        ContentWizard* w = c.command == Finish || c.command == FinishWithoutABuoy ? WizardWithAnswers(station)
                                                                                  : nullptr;
        if (c.command == FinishWithoutABuoy)
            w->m_buoysPage->GetMapPanel()->m_buoys[1].m_changed = false;
        tw::test::ResetUi();
        SeenBoxes seen;
        const bool inTime = WithinTime([&] {
            switch (c.command) {
            case Reset:
                Send(ID_BATCH_WIZARD_DEFAULTS);
                break;
            case Finish:
            case FinishWithoutABuoy:
                EXPECT_EQ(w->Commit(), c.stored) << "the wizard stays open when refused";
                break;
            case SettingsWrite:
                Send(ID_BATCH_ARCHIVE_FILES);
                break;
            }
        });
        EXPECT_TRUE(inTime) << "hung";
        if (reader >= 0)
            ::close(reader);
        // A pipe put in the file's place would hold every later read.
        const bool settingsAFile = IsPlainFile(Settings());
        if (!settingsAFile) {
            ::unlink(Settings().fn_str());
            tw::test::WriteFile(Settings(), before);
        }
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        if (w) {
            w->Destroy();
            app.dlPrefs = DLPrefs();
        }
        std::vector<wxString> refused;
        if (!c.stored)
            refused.push_back("Error: The settings could not be saved to " + Settings() + ": " + c.what +
                              " is in the way at " + side +
                              ", where they are written first; remove it, and they can be saved again. The change "
                              "was not kept.");
        EXPECT_EQ(SeenBoxes::Listed(seen.All()), SeenBoxes::Listed(refused));
        EXPECT_TRUE(settingsAFile) << "the settings file is a file";
        if (!c.stored) {
            EXPECT_EQ(tw::test::ReadFile(Settings()), before) << "no setting written";
        } else if (c.command == SettingsWrite) {
            EXPECT_EQ(OnDisk("Misc/archive"), "0");
        } else {
            EXPECT_EQ(OnDisk("GRIB/Swell"), "1");
        }
        EXPECT_EQ(QueryInt(Zones(), "SELECT count(*) FROM Buoys WHERE selected<>0"), allBuoys);
        EXPECT_EQ(QueryInt(Zones(), "SELECT count(*) FROM MZones WHERE selected<>0"), allZones);
        EXPECT_EQ(tw::test::ReadFile(target), "the user's own file\n");
        struct stat st {};
        const bool left = ::lstat(side.fn_str(), &st) == 0;
        EXPECT_TRUE(left) << "what was in the way is left where it was";
        if (left) {
            EXPECT_EQ(st.st_mode & S_IFMT, c.make == Folder ? S_IFDIR : c.make == Link ? S_IFLNK : S_IFIFO);
        }
        if (c.make == Folder) {
            ::rmdir(side.fn_str());
        } else {
            ::unlink(side.fn_str());
        }
        if (c.folderAtNew) {
            EXPECT_EQ(::rmdir((Settings() + ".new").fn_str()), 0) << "the folder at .new is left as it was";
        }
        EXPECT_FALSE(Exists(Settings() + (std::string(c.side) == ".new" ? ".tmp" : ".new")));
    }
}

// Another user's file at a name the settings are written under first, as a
// run under sudo killed while it wrote leaves one (mode 0600, not readable
// or writable by the user), the program run by the user: at
// Tidewright.conf.tmp (every plain write goes there first) and 17 MB at
// Tidewright.conf.new (Reset and the wizard's Finish go there first). The
// folder is the user's, so the file is taken away and the settings made
// afresh: every write of the run is stored without a word, the close's
// too, and nothing is left beside the file. Held fast by the system
// (immutable), it cannot be taken away: a plain write goes through the
// other name, and Reset and Finish, which need theirs, are refused in one
// box each that names the file and says what ends it.
TEST_F(WaitingChangeTest, AnotherUsersFileBesideTheSettingsNeverStopsThem)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "making another user's file needs root";
    }
    const struct {
        const char* name;
        const char* side;
        size_t size;
        bool heldFast;   // immutable: Reset and Finish refused when at .new
    } cases[] = {
        {"at .tmp", ".tmp", 1200, false},
        {"17 MB at .new", ".new", (17u << 20) + 5, false},
        {"at .tmp, held fast", ".tmp", 1200, true},
        {"17 MB at .new, held fast", ".new", (17u << 20) + 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChooseAll();
        const wxString beside = Settings() + c.side;
        ASSERT_TRUE(tw::test::WriteFile(beside, std::string(c.size, 'x')));
        ASSERT_EQ(::chown(beside.fn_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(beside.fn_str(), 0600), 0);
        if (c.heldFast && !tw::test::SetImmutable(beside, true)) {
            ::unlink(beside.fn_str());
            continue;   // no immutable flag here
        }
        EndAsKilled();
        const bool refused = c.heldFast && std::string(c.side) == ".new";
        const Stores stored = refused ? Stores {"40", allBuoys, allZones, "0", "0"} : Stores {"15", 1, 0, "1", "0"};
        {
            tw::test::AsPlainUser plain;
            ASSERT_TRUE(plain.Active()) << "root here cannot lower its capabilities";
            {
                SeenBoxes seen;
                ASSERT_TRUE(Start());
                EXPECT_TRUE(seen.All().empty()) << SeenBoxes::Listed(seen.All());
            }
            {
                SeenBoxes seen;
                Command(ID_BATCH_ARCHIVE_FILES);
                SaveConnectionSettings("mariner");
                app.RecordViewMode();
                EXPECT_TRUE(tw::test::RunLoopUntilIdle());
                EXPECT_TRUE(seen.All().empty()) << SeenBoxes::Listed(seen.All());
            }
            EXPECT_EQ(OnDisk("Misc/archive"), "0");
            EXPECT_EQ(OnDisk("Gateway/username"), "mariner");

            std::vector<wxString> told;
            if (refused)
                told.push_back("Error: The settings could not be saved to " + Settings() +
                               ": a file that this program may not remove, another user's or one the system holds "
                               "fast, is in the way at " +
                               beside + ", where they are written first; remove it, and they can be saved again. The "
                                        "change was not kept.");
            {
                SCOPED_TRACE("Reset");
                tw::test::ResetUi();
                SeenBoxes seen;
                Command(ID_BATCH_WIZARD_DEFAULTS);
                EXPECT_TRUE(tw::test::RunLoopUntilIdle());
                EXPECT_EQ(SeenBoxes::Listed(seen.All()), SeenBoxes::Listed(told));
            }
            {
                SCOPED_TRACE("Finish");
                tw::test::ResetUi();
                SeenBoxes seen;
                wxString station;
                ContentWizard* w = WizardWithAnswers(station);
                EXPECT_EQ(w->Commit(), !refused) << "the wizard stays open only when refused";
                w->Destroy();
                EXPECT_TRUE(tw::test::RunLoopUntilIdle());
                EXPECT_EQ(SeenBoxes::Listed(seen.All()), SeenBoxes::Listed(told));
            }
            EXPECT_EQ(Now(), stored);

            // What the close writes by itself, taken off the disk first so
            // that it shows.
            DropFromDisk({"General/DefaultView", "General/Width", "General/Height"});
            {
                tw::test::ResetUi();
                SeenBoxes seen;
                const std::vector<wxString> boxes = CloseAsAUserDoes(seen);
                EXPECT_TRUE(boxes.empty()) << SeenBoxes::Listed(boxes);
            }
            EXPECT_EQ(OnDisk("General/DefaultView"), "Batch");
            EXPECT_NE(OnDisk("General/Width"), "<absent>");
            EXPECT_NE(OnDisk("General/Height"), "<absent>");
            {
                SeenBoxes seen;
                ASSERT_TRUE(Start());
                EXPECT_TRUE(seen.All().empty()) << SeenBoxes::Listed(seen.All());
            }
            EXPECT_EQ(Now(), stored);
            EXPECT_EQ(CRegistry().m_gatewayInfo.username, "mariner");
        }
        struct stat st {};
        const bool left = ::lstat(beside.fn_str(), &st) == 0;
        EXPECT_EQ(left, c.heldFast) << "taken away unless held fast";
        if (left) {
            EXPECT_TRUE(st.st_uid == 65534 && st.st_size == static_cast<off_t>(c.size)) << "left as it was";
            tw::test::SetImmutable(beside, false);
            ::unlink(beside.fn_str());
        }
        EXPECT_FALSE(Exists(Settings() + ".new"));
        EXPECT_FALSE(Exists(Settings() + ".tmp"));
    }
}

// A second name of another file of the user's at a name the settings are
// written under first: Tidewright.conf.tmp for a plain write,
// Tidewright.conf.new for Reset and the wizard's Finish. The settings are
// stored in a file of their own, and the other file keeps what it holds.
TEST_F(WaitingChangeTest, ASecondNameOfAnotherFileBesideTheSettingsIsNeverWrittenThrough)
{
    enum Does { Reset, Finish, SettingsWrite };
    const struct {
        const char* name;
        const char* side;
        Does command;
    } cases[] = {
        {"at .tmp, a settings write", ".tmp", SettingsWrite},
        {"at .new, Reset", ".new", Reset},
        {"at .new, Finish", ".new", Finish},
    };
    const wxString other = home.Path() + "/notes.txt";
    const std::string notes = "the user's own notes\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChooseAll();
        const wxString side = Settings() + c.side;
        ASSERT_TRUE(tw::test::WriteFile(other, notes));
        ASSERT_EQ(::link(other.fn_str(), side.fn_str()), 0) << std::strerror(errno);
        tw::test::ResetUi();
        SeenBoxes seen;
        switch (c.command) {
        case Reset:
            Command(ID_BATCH_WIZARD_DEFAULTS);
            break;
        case Finish: {
            wxString station;
            ContentWizard* w = WizardWithAnswers(station);
            EXPECT_TRUE(w->Commit());
            w->Destroy();
            break;
        }
        case SettingsWrite:
            Command(ID_BATCH_ARCHIVE_FILES);
            break;
        }
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        EXPECT_TRUE(seen.All().empty()) << SeenBoxes::Listed(seen.All());
        EXPECT_EQ(tw::test::ReadFile(other), notes) << "the other file is not written through";
        struct stat st {};
        EXPECT_TRUE(::stat(other.fn_str(), &st) == 0 && st.st_nlink == 1) << "its second name is taken away";
        switch (c.command) {
        case Reset:
            EXPECT_EQ(Now(), (Stores {"15", 0, 0, "0"}));
            break;
        case Finish:
            EXPECT_EQ(OnDisk("GRIB/Swell"), "1");
            break;
        case SettingsWrite:
            EXPECT_EQ(OnDisk("Misc/archive"), "0");
            break;
        }
        if (c.command == Finish)
            app.dlPrefs = DLPrefs();
        ::unlink(side.fn_str());
        ::unlink(other.fn_str());
    }
}
