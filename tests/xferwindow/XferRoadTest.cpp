// The download road against the gateway stand-in: from the transfer start
// through the transfer window and its worker to the epilogue, the combined
// GRIB file, the viewers and the clipboard; a refused login, stopping and
// closing, a close while the worker asks about resuming, the measured rate,
// the important-message button and a transfer through the dialer service.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <thread>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <wx/checkbox.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/gauge.h>
#include <wx/socket.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>

#include "core/Init.h"
#include "core/Numbers.h"
#include "core/Registry.h"
#include "model/BasicBatch.h"
#include "windows/common/Shell.h"
#include "model/BatchDB.h"
#include "model/FileList.h"
#include "model/PostProcess.h"
#include "windows/library/batchwindow.h"
#include "platform/Locations.h"
#include "startup/StartupFixtures.h"
#include "engine/transfer/DialService.h"
#include "engine/transfer/XferSocket.h"
#include "platform/Launcher.h"
#include "platform/UiHooks.h"
#include "support/DiskStandIn.h"
#include "support/EnvGuard.h"
#include "support/GatewaySim.h"
#include "support/ImmutableFolder.h"
#include "core/UnwritableFolder.h"
#include "support/SeenBoxes.h"
#include "support/SmallDisk.h"
#include "windows/basic/basicwindow.h"
#include "windows/common/PictureButton.h"
#include "library/SignalCloseWatch.h"
#include "xferwindow/XferFixtures.h"

using namespace xfer_test;
using tw::test::GatewaySim;
using tw::test::ReadFile;
using tw::test::SampleBytes;
using tw::test::WriteFile;

namespace {

// A wait of the dialer-service client, in its tests' ticks of 100 ms, that
// only a hang reaches.
constexpr unsigned kLongDialWaitTicks = tw::test::kHangGuardMs / 100;

void WriteRate(const wxString& rate)
{
    CUserConfig config;
    config.WriteText("Misc/xfer_rate", rate);
}

wxString ReadKey(const wxString& key)
{
    CUserConfig config;
    return config.ReadText(key, "<absent>");
}

bool ReachesEnd(FileXfer* w)
{
    const bool ended = tw::test::WaitFor(
        [&] { return FileXfer::LiveWorkers() == 0 && !w->HasWorker() && w->GetState() != 3; });
    tw::test::Pump(60);
    return ended;
}

// A transfer started straight through the application's transfer start, with
// a done-handler that runs the epilogue on the test's active files.
class XferTransfer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.Running()) << "gateway stand-in did not start";
        sim.Configure();
        WriteRate("102400 600");
        folder = dir / "Batch";
        ASSERT_TRUE(wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL));
        SetClipboardText("before");
    }
    void TearDown() override
    {
        rec.onDone = nullptr;   // the test's own lists are gone
        if (FileXfer* w = FindXfer())
            CloseAndWait(w);
        FileXfer::WaitForWorkers(tw::test::kHangGuardMs);
    }

    FileXfer* Start(CActiveFileList& files, int mode, HomePosition* area = nullptr)
    {
        rec.onDone = [this, &files, area](wxCommandEvent& e) {
            wxGetApp().FileTransferEpilogue(files, e.GetInt() != 0, area);
        };
        EXPECT_TRUE(wxGetApp().FileTransferStart(files, &rec, wxCommandEventHandler(DoneRecorder::OnDone), mode, area));
        return FindXfer();
    }

    // Serves wind.grb compressed, leaves its first 1000 compressed bytes in
    // the batch's tmp folder as an interrupted download and opens the
    // transfer window for it (null when it did not open); `partial` gets
    // the bytes left.
    FileXfer* StartWithPartialWind(CActiveFileList& files, unsigned seed, std::string& partial)
    {
        sim.ServeWithCompressed("wind.grb", SampleBytes(50000, seed));
        partial = ReadFile(sim.Root() + "/wind.grb.bz2").substr(0, 1000);
        EXPECT_TRUE(wxFileName::Mkdir(folder + "/tmp", 0777, wxPATH_MKDIR_FULL));
        WriteFile(folder + "/tmp/wind.grb.bz2", partial);
        AddActive(files, File("W", "wind.grb"));
        return Start(files, 1);
    }

    // Presses Go and waits for the worker to end.
    bool Go(FileXfer* w)
    {
        Click(w, FileXfer::ID_GO_BUTTON);
        return ReachesEnd(w);
    }

    // Starts a Portal transfer of the one file `name` (results cleared) and
    // waits until its bytes are coming in; null when that did not happen.
    FileXfer* StartReceiving(CActiveFileList& files, const wxString& name)
    {
        rec.results.clear();
        AddActive(files, File("B", name));
        FileXfer* w = Start(files, 1);
        if (!w)
            return nullptr;
        Click(w, FileXfer::ID_GO_BUTTON);
        const bool receiving = tw::test::WaitFor(
            [&] { return w->m_log->GetValue().Contains("Retrieving '" + name + "'"); });
        EXPECT_TRUE(receiving) << w->m_log->GetValue();
        return receiving ? w : nullptr;
    }

    // Closes with the Close button and waits for the outcome.
    int Close(FileXfer* w)
    {
        wxWeakRef<FileXfer> ref(w);
        const size_t before = rec.results.size();
        Click(w, FileXfer::ID_CLOSE_BUTTON);
        EXPECT_TRUE(tw::test::WaitFor([&] { return !ref && rec.results.size() > before; }));
        return rec.results.empty() ? -1 : rec.results.back();
    }

    Active File(const wxString& id, const wxString& name, int runstat = 1)
    {
        Active a;
        a.id = id;
        a.path = "/gfs/" + name;
        a.folder = folder;
        a.runstat = runstat;
        return a;
    }

    tw::test::TempHome home;
    tw::test::TempDir dir;
    QuickClose quick;
    GatewaySim sim;
    RecordingLauncher launcher;
    FakeApps apps;
    DoneRecorder rec;
    wxString folder;
};

} // namespace

// A refused login is a failure in every mode: the caller hears 0 and nothing
// of the transfer is processed, so older files are neither opened nor handed on.
TEST_F(XferTransfer, RefusedLoginIsAFailureInEveryMode)
{
    for (int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        sim.Configure();
        sim.SetFaults({"refuse-login"});
        launcher.Clear();
        WriteFile(folder + "/wind.grb", "OLD WIND");
        WriteFile(folder + "/all.grb", "OLD COMBINED");
        CActiveFileList files;
        Active a = File("W", "wind.grb");
        a.combine = 1;
        a.gribfile = folder + "/all.grb";
        AddActive(files, a);
        sim.Serve("wind.grb", "NEW WIND");

        FileXfer* w = Start(files, mode);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(Go(w));
        EXPECT_EQ(w->GetState(), 1);
        EXPECT_TRUE(w->m_log->GetValue().Contains("Invalid login")) << w->m_log->GetValue();
        EXPECT_EQ(Close(w), 0);

        EXPECT_TRUE(launcher.Starts().empty());
        EXPECT_EQ(ClipboardText(), "before");
        EXPECT_EQ(ReadFile(folder + "/wind.grb"), "OLD WIND");
        EXPECT_EQ(ReadFile(folder + "/all.grb"), "OLD COMBINED");
        EXPECT_EQ(files.Item(0).LocalPath, "");
        EXPECT_EQ(ReadKey("Misc/xfer_rate"), "102400 600") << "a failed transfer stores no rate";
        EXPECT_EQ(wxGetApp().transferList.GetCount(), 1u) << "a failed transfer leaves the list as it was";
        rec.results.clear();
    }
}

// A transfer that could request nothing (the login refused, no gateway to
// connect to, a dial that failed) ends with a notice that says so and why in
// one sentence, and names none of its files as not arrived.
TEST_F(XferTransfer, NothingRequestedNoticeSaysWhy)
{
    enum class Fault { RefusedLogin, NoGateway, DialFails };
    struct Case {
        const char* name;
        Fault fault;
        const char* sentence;
    };
    const Case cases[] = {
        {"login refused", Fault::RefusedLogin,
         "Nothing was downloaded: the service refused the login, so no files could be requested; enter your "
         "username and password again under Connection Settings and start the transfer again."},
        {"no gateway", Fault::NoGateway,
         "Nothing was downloaded: no connection to the service could be made, so no files could be requested; "
         "check the network connection, and the gateway and port under Connection Settings, then start the "
         "transfer again."},
        {"dial fails", Fault::DialFails,
         "Nothing was downloaded: the dialer could not make the connection, so no files could be requested; check "
         "that the dialer program is running and the satellite phone is connected, then start the transfer again."},
    };
    const CDialService::Waits saved = CDialService::GetWaits();
    CDialService::Waits quickWaits;
    quickWaits.tickMs = 100;
    quickWaits.settleMs = 50;
    quickWaits.connectTicks = kLongDialWaitTicks;   // the connection's wait is not tested here
    CDialService::SetWaits(quickWaits);
    ASSERT_TRUE(wxSocketBase::IsInitialized() || wxSocketBase::Initialize());
    tw::test::DialerSim dialer({"--drop-on-dial"});
    ASSERT_TRUE(dialer.Running());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.Configure();
        sim.SetFaults({});
        rec.results.clear();
        tw::test::ResetUi();
        {
            CUserConfig config;
            switch (c.fault) {
            case Fault::RefusedLogin:
                sim.SetFaults({"refuse-login"});
                break;
            case Fault::NoGateway:
                config.WriteInt("Gateway/port", tw::test::FreeLoopbackPort());
                break;
            case Fault::DialFails:
                config.WriteText("Connection/connection", "Dezavuviv Odirir");
                config.WriteText("Gateway/autodialhost", "127.0.0.1");
                config.WriteInt("Gateway/autodialport", dialer.Port());
                break;
            }
        }
        CActiveFileList files;
        for (int i = 0; i < 24; ++i) {
            const wxString name = wxString::Format("f%02d.grb", i);
            sim.Serve(name, "data");
            AddActive(files, File(name, name));
        }
        FileXfer* w = Start(files, 2);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(Go(w));
        EXPECT_EQ(w->GetState(), 1) << w->m_log->GetValue();
        EXPECT_EQ(Close(w), 0);

        const TransferOutcome& outcome = wxGetApp().LastTransferOutcome();
        EXPECT_EQ(outcome.notice, c.sentence);
        EXPECT_TRUE(tw::test::BoxShown(c.sentence)) << outcome.notice;
        EXPECT_EQ(tw::test::Ui().boxes.size(), 1u);
        EXPECT_TRUE(outcome.arrived.empty());
        for (size_t i = 0; i < files.GetCount(); ++i)
            EXPECT_EQ(files.Item(i).LocalPath, "") << i;
    }
    CDialService::SetWaits(saved);
}

// The link breaks after the first of three files arrived whole: the notice
// names that file as received and kept for the next transfer, the second,
// of which a part came, as received in part and kept, and only the third as
// not arrived.
TEST_F(XferTransfer, LinkBrokenNoticeKeepsWhatArrivedWhole)
{
    tw::test::ResetUi();
    sim.Serve("a.grb", SampleBytes(40000, 91));
    sim.Serve("b.grb", SampleBytes(90000, 92));
    sim.Serve("c.grb", SampleBytes(5000, 93));
    sim.SetFaults({"cut-after=60000"});
    CActiveFileList files;
    for (const char* name : {"a.grb", "b.grb", "c.grb"})
        AddActive(files, File(name, name));
    FileXfer* w = Start(files, 2);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(Go(w));
    EXPECT_TRUE(w->m_log->GetValue().Contains("Network read operation error (")) << w->m_log->GetValue();
    EXPECT_EQ(Close(w), 0);
    const TransferOutcome& outcome = wxGetApp().LastTransferOutcome();
    EXPECT_EQ(outcome.notice, "The transfer did not fully succeed. This file did not arrive:\r\n    c.grb\r\n"
                              "This file was received in part; the part is kept for the next transfer:\r\n"
                              "    b.grb\r\n"
                              "This file was received but not placed; it is kept for the next transfer:\r\n"
                              "    a.grb\r\n");
    EXPECT_EQ(ReadFile(folder + "/tmp/a.grb"), SampleBytes(40000, 91));
    EXPECT_EQ(ReadFile(folder + "/tmp/b.grb"), SampleBytes(90000, 92).substr(0, 20000));
    EXPECT_FALSE(wxFileExists(folder + "/a.grb"));
}

// The disk holding the download folder fills up, or its file system turns
// read-only, while files arrive: the transfer is cut short at once, its log
// ends saying why, and the one box, the notice, says why and what to do, in
// words (the system's own text is in the log only); the file that arrived
// is placed, the one cut off is listed as received in part (its first
// bytes, synced while the link paused, kept for the next transfer), as
// received but not kept when every byte had arrived and none is known to be
// on the disk, or as not arrived when nothing of it could be written, and
// the rest as not arrived.
TEST_F(XferTransfer, NoticeOfATransferCutShortByTheDiskSaysWhy)
{
    const wxString full = "the disk holding the download folder %s is full";
    const wxString makeRoom = "Make room on that disk, then start the transfer again.";
    struct Case {
        const char* name;
        long long room;          // bytes the disk takes in all (-1: any number)
        int error;
        const char* refused;     // a file that cannot be opened ("": none)
        int openError;
        bool pause;              // the link pauses when 50000 bytes of b.grb came
        wxString cause;          // %s: the download folder
        wxString advice;
        wxString lists;          // the notice after its first two sentences
    };
    const Case cases[] = {
        {"disk full during a file", 300000, ENOSPC, "", 0, true, full, makeRoom,
         "This file did not arrive:\r\n    c.grb\r\n"
         "This file was received in part; the part is kept for the next transfer:\r\n    b.grb\r\n"
         "The other files that arrived have been placed in their folders.\r\n"},
        // Every byte of b.grb came, the disk refused its last one: what it
        // took is on it (a sync says so) and stays for the resume.
        {"disk full at the last byte of a file", 699999, ENOSPC, "", 0, false, full, makeRoom,
         "This file did not arrive:\r\n    c.grb\r\n"
         "This file was received in part; the part is kept for the next transfer:\r\n    b.grb\r\n"
         "The other files that arrived have been placed in their folders.\r\n"},
        {"read-only file system at a file's start", -1, 0, "/b.grb", EROFS, false,
         "the download folder %s cannot be written (its disk is read-only)",
         "Make the folder writable, or choose another download folder, then start the transfer again.",
         "These files did not arrive:\r\n    b.grb\r\n    c.grb\r\n"
         "The files that arrived have been placed in their folders.\r\n"},
    };
    const std::string a = sim.Serve("a.grb", SampleBytes(100000, 94));
    sim.Serve("b.grb", SampleBytes(600000, 95));
    sim.Serve("c.grb", SampleBytes(1000000, 96));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> faults = {"rate=2000000"};
        if (c.pause)
            faults.push_back("pause=" + std::to_string(a.size() + 50000) + ":1500");
        sim.SetFaults(faults);
        rec.results.clear();
        tw::test::ResetUi();
        tw::test::SeenBoxes seen;
        const wxString batch = dir / wxString::Format("batch%zu", static_cast<size_t>(&c - cases));
        ASSERT_TRUE(wxFileName::Mkdir(batch, 0777, wxPATH_MKDIR_FULL));
        CActiveFileList files;
        for (const char* name : {"a.grb", "b.grb", "c.grb"}) {
            Active f = File(name, name, 0);
            f.folder = batch;
            AddActive(files, f);
        }
        FileXfer* w = Start(files, 2);
        ASSERT_NE(w, nullptr);
        {
            tw::test::DiskStandIn disk(c.room, c.error, c.refused, c.openError);
            ASSERT_TRUE(Go(w));
        }
        auto named = [&](wxString text) {
            text.Replace("%s", batch);
            return text;
        };
        const wxString cause = named(c.cause);
        EXPECT_TRUE(w->m_log->GetValue().EndsWith("Transfer stopped: " + cause + ".\n")) << w->m_log->GetValue();
        // The system's own text is in the log.
        const wxString system = wxString::FromUTF8(std::strerror(c.openError != 0 ? c.openError : c.error));
        EXPECT_TRUE(w->m_log->GetValue().Contains(system)) << w->m_log->GetValue();
        EXPECT_EQ(Close(w), 0);
        tw::test::RunLoopUntilIdle();
        const wxString notice = "The transfer did not fully succeed. It was cut short because " + cause + ". "
                                + c.advice + "\r\n" + named(c.lists);
        EXPECT_EQ(wxGetApp().LastTransferOutcome().notice, notice);
        EXPECT_EQ(seen.All(), std::vector<wxString>({"Notice: " + notice}))
            << tw::test::SeenBoxes::Listed(seen.All());
        EXPECT_EQ(ReadFile(batch + "/a.grb"), a);
        std::map<wxString, wxString> local;   // by item
        for (size_t i = 0; i < files.GetCount(); ++i)
            local[files.Item(i).FileID] = files.Item(i).LocalPath;
        EXPECT_EQ(local, (std::map<wxString, wxString>{{"a.grb", batch + "/a.grb"}, {"b.grb", ""}, {"c.grb", ""}}));
        EXPECT_FALSE(wxFileExists(batch + "/b.grb"));
        EXPECT_FALSE(wxFileExists(batch + "/c.grb"));
    }
}

// Whatever ends a transfer during a file (the disk filling after every
// byte of it came over the link, the connection lost, a stop by the user),
// a part of it that stays in the temporary folder is listed as received in
// part and kept, in the one box; the next transfer resumes it from there
// and places the file whole. The full disk is a small file system of the
// test's own, holding an earlier part of the file: the disk takes a few
// more bytes of it before it is full, and the part is what it took.
TEST_F(XferTransfer, AKeptPartIsListedAsKeptWhateverEndedTheTransfer)
{
    enum class End { DiskFills, ConnectionLost, UserStops };
    struct Case {
        const char* name;
        End end;
        size_t size;             // of the file
        size_t kept;             // bytes of it kept in the temporary folder (on the full disk: at least)
        const char* fault;
    };
    const Case cases[] = {
        {"the connection is lost", End::ConnectionLost, 39743, 37000, "cut-after=37000"},
        {"the user stops", End::UserStops, 39743, 31000, "pause=31000:3000"},
        {"the disk fills after the file came", End::DiskFills, 9000, 1000, "data-with-header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString batch = dir / wxString::Format("kept%zu", static_cast<size_t>(&c - cases));
        ASSERT_TRUE(wxFileName::Mkdir(batch, 0777, wxPATH_MKDIR_FULL));
        std::optional<tw::test::SmallDisk> disk;
        const std::string bytes = sim.Serve("f.grb", SampleBytes(c.size, 98 + static_cast<unsigned>(c.end)));
        const wxString fill = batch + "/.fill";
        if (c.end == End::DiskFills) {
            if (::geteuid() != 0)
                GTEST_SKIP() << "a small file system needs root to be mounted";
            disk.emplace(batch, "size=64k");
            if (!disk->Ready())
                GTEST_SKIP() << disk->Reason();
            // An earlier transfer left the first bytes; then the disk filled.
            ASSERT_TRUE(wxFileName::Mkdir(batch + "/tmp", 0777, wxPATH_MKDIR_FULL));
            WriteFile(batch + "/tmp/f.grb", bytes.substr(0, c.kept));
            const int fd = ::open(fill.fn_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0);
            const std::string page(4096, 'x');
            while (::write(fd, page.data(), page.size()) > 0) {
            }
            // One page is left: the folder proves writable when the transfer
            // starts, and the disk is full once a page more of the file came.
            struct stat st {};
            ASSERT_EQ(::fstat(fd, &st), 0);
            ASSERT_EQ(::ftruncate(fd, st.st_size - 4096), 0);
            ::close(fd);
        }
        sim.SetFaults({c.fault});
        rec.results.clear();
        tw::test::ResetUi();
        if (c.end == End::DiskFills)
            tw::test::AnswerBox(wxYES);   // complete the interrupted download
        tw::test::SeenBoxes seen;
        CActiveFileList files;
        Active item = File("f.grb", "f.grb", 0);
        item.folder = batch;
        AddActive(files, item);
        FileXfer* w = Start(files, 2);
        ASSERT_NE(w, nullptr);
        if (c.end == End::UserStops) {
            Click(w, FileXfer::ID_GO_BUTTON);
            // What came before the link paused is in the file.
            ASSERT_TRUE(tw::test::WaitFor(
                [&] { return ReadFile(batch + "/tmp/f.grb").size() == c.kept; }))
                << w->m_log->GetValue();
        } else {
            ASSERT_TRUE(Go(w));
        }
        EXPECT_EQ(Close(w), 0);
        tw::test::RunLoopUntilIdle();
        wxString notice = "The transfer did not fully succeed. ";
        // Every byte of the file came before the disk was full: nothing
        // was cut short, the file could not be written whole.
        if (c.end == End::DiskFills)
            notice << "A file could not be written whole because the disk holding the download folder " << batch
                   << " is full. Make room on that disk, then start the transfer again.\r\n";
        notice << "This file was received in part; the part is kept for the next transfer:\r\n    f.grb\r\n";
        EXPECT_EQ(wxGetApp().LastTransferOutcome().notice, notice);
        EXPECT_EQ(seen.Failures(), std::vector<wxString>({"Notice: " + notice}))
            << tw::test::SeenBoxes::Listed(seen.All());
        const size_t kept = ReadFile(batch + "/tmp/f.grb").size();
        if (c.end == End::DiskFills) {
            EXPECT_GE(kept, c.kept);
            EXPECT_LT(kept, c.size);
        } else {
            EXPECT_EQ(kept, c.kept);
        }
        EXPECT_TRUE(ReadFile(batch + "/tmp/f.grb") == bytes.substr(0, kept)) << kept << " bytes kept";
        EXPECT_FALSE(wxFileExists(batch + "/f.grb"));

        // Room made, the link well: the next transfer resumes after the kept part.
        if (c.end == End::DiskFills) {
            ASSERT_TRUE(wxRemoveFile(fill));
        }
        sim.SetFaults({});
        rec.results.clear();
        tw::test::ResetUi();
        tw::test::AnswerBox(wxYES);
        CActiveFileList again;
        AddActive(again, item);
        w = Start(again, 2);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(Go(w));
        EXPECT_EQ(Close(w), 1);
        EXPECT_TRUE(ReadFile(batch + "/f.grb") == bytes) << ReadFile(batch + "/f.grb").size() << " bytes placed";
        std::string asked;   // the last request line
        for (const std::string& line : sim.ReceivedLines())
            if (line.rfind("get ", 0) == 0)
                asked = line;
        EXPECT_EQ(asked.rfind("get /gfs/f.grb " + std::to_string(kept) + " ", 0), 0u) << asked;
    }
}

// A file that arrived whole but that a full disk keeps from its place (its
// decompressed copy does not fit) is listed as kept for the next transfer,
// and the notice says first that the disk holding the download folder is
// full. The batch folder is a small file system of the test's own.
TEST_F(XferTransfer, NoticeOfFilesAFullDiskKeptFromTheirPlaceSaysWhy)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a small file system needs root to be mounted";
    const wxString batch = dir / "small";
    ASSERT_TRUE(wxFileName::Mkdir(batch, 0777, wxPATH_MKDIR_FULL));
    const tw::test::SmallDisk disk(batch, "size=256k");
    if (!disk.Ready())
        GTEST_SKIP() << disk.Reason();

    const std::string a = sim.Serve("a.grb", SampleBytes(1000, 97));
    // Some hundred bytes compressed, two megabytes once decompressed.
    ASSERT_FALSE(sim.ServeWithCompressed("big.grb", std::string(2000000, 'x')).empty());
    CActiveFileList files;
    for (const char* name : {"a.grb", "big.grb"}) {
        Active f = File(name, name, 0);
        f.folder = batch;
        AddActive(files, f);
    }
    tw::test::ResetUi();
    tw::test::SeenBoxes seen;
    FileXfer* w = Start(files, 2);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(Go(w));
    EXPECT_EQ(Close(w), 0);
    tw::test::RunLoopUntilIdle();
    const wxString notice = "The transfer did not fully succeed. Files that arrived could not be placed because "
                            "the disk holding the download folder " + batch + " is full. Make room on that disk, "
                            "then start the transfer again.\r\n"
                            "This file was received but not placed; it is kept for the next transfer:\r\n"
                            "    big.grb\r\n"
                            "The other files that arrived have been placed in their folders.\r\n";
    EXPECT_EQ(wxGetApp().LastTransferOutcome().notice, notice);
    EXPECT_EQ(seen.All(), std::vector<wxString>({"Notice: " + notice})) << tw::test::SeenBoxes::Listed(seen.All());
    EXPECT_EQ(ReadFile(batch + "/a.grb"), a);
    EXPECT_TRUE(wxFileExists(batch + "/tmp/big.grb.bz2")) << "what arrived waits for the next transfer";
    EXPECT_FALSE(wxFileExists(batch + "/tmp/big.grb"));
    EXPECT_FALSE(wxFileExists(batch + "/big.grb"));
}

// Two GRIB files of a combining batch arrive whole and cannot be placed:
// decompressed, they do not fit on the batch folder's disk (a real small
// file system). The notice lists them as received and kept, and says the
// combined GRIB file was not rebuilt because they could not be placed, not
// that they did not arrive; the previous combined file is kept.
TEST_F(XferTransfer, ACombinedFileWhoseFilesArrivedButCouldNotBePlacedSaysSo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a small file system needs root to be mounted";
    const wxString batch = dir / "small";
    ASSERT_TRUE(wxFileName::Mkdir(batch, 0777, wxPATH_MKDIR_FULL));
    const tw::test::SmallDisk disk(batch, "size=256k");
    if (!disk.Ready())
        GTEST_SKIP() << disk.Reason();
    const wxString combined = dir / "all.grb";
    WriteFile(combined, "OLDER COMBINED FILE");
    // Some hundred bytes compressed each, two megabytes once decompressed.
    ASSERT_FALSE(sim.ServeWithCompressed("big1.grb", std::string(2000000, 'x')).empty());
    ASSERT_FALSE(sim.ServeWithCompressed("big2.grb", std::string(2000000, 'y')).empty());
    CActiveFileList files;
    for (const char* name : {"big1.grb", "big2.grb"}) {
        Active f = File(name, name, 0);
        f.folder = batch;
        f.combine = 1;
        f.gribfile = combined;
        AddActive(files, f);
    }
    tw::test::ResetUi();
    tw::test::SeenBoxes seen;
    FileXfer* w = Start(files, 2);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(Go(w));
    EXPECT_EQ(Close(w), 0);
    tw::test::RunLoopUntilIdle();
    const wxString notice = "The transfer did not fully succeed. Files that arrived could not be placed because "
                            "the disk holding the download folder " + batch + " is full. Make room on that disk, "
                            "then start the transfer again.\r\n"
                            "These files were received but not placed; they are kept for the next transfer:\r\n"
                            "    big1.grb\r\n    big2.grb\r\n"
                            "\r\nThe combined GRIB file " + combined + " was not rebuilt, because its GRIB files "
                            "arrived but could not be placed; the previous one is kept. Not placed:\r\n"
                            "    big1.grb\r\n    big2.grb\r\n";
    EXPECT_EQ(wxGetApp().LastTransferOutcome().notice, notice);
    EXPECT_EQ(seen.All(), std::vector<wxString>({"Notice: " + notice})) << tw::test::SeenBoxes::Listed(seen.All());
    EXPECT_EQ(ReadFile(combined), "OLDER COMBINED FILE");
    EXPECT_TRUE(wxFileExists(batch + "/tmp/big1.grb.bz2")) << "what arrived waits for the next transfer";
    EXPECT_TRUE(wxFileExists(batch + "/tmp/big2.grb.bz2")) << "what arrived waits for the next transfer";
}

// The GRIB files of a combining batch that were never requested (its
// folder on a read-only disk, left out by the folder check; or its missing
// folder not made at the folder question), beside a batch whose file
// arrives: the notice says its combined GRIB file was not rebuilt because
// they were not requested, not that they did not arrive, and keeps the
// previous one, or says there is none when no transfer made one.
TEST_F(XferTransfer, ACombinedFileWhoseFilesWereNotRequestedSaysSo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a read-only disk needs root to be mounted";
    enum class Bad { OnReadOnlyDisk, NotMadeAtTheQuestion };
    struct Case {
        const char* name;
        Bad bad;
        bool earlier;      // a combined file of an earlier transfer is there
        wxString notice;   // %s: the batch's folder, %c: the combined file
    };
    const wxString listed = "    b1.grb\r\n    b2.grb\r\n";
    const Case cases[] = {
        {"on a read-only disk, none made before", Bad::OnReadOnlyDisk, false,
         "The transfer did not fully succeed. These files were not requested, and nothing was paid for them, "
         "because the download folder %s cannot be written (its disk is read-only):\r\n" + listed +
         "Make the folder writable, or choose another download folder, then start the transfer again.\r\n"
         "The files that arrived have been placed in their folders.\r\n"
         "\r\nThe combined GRIB file %c was not made, because its GRIB files were not requested (their download "
         "folder could not be made or written); there is no earlier one. Not requested:\r\n" + listed},
        {"not made at the folder question, one made before", Bad::NotMadeAtTheQuestion, true,
         "The combined GRIB file %c was not rebuilt, because its GRIB files were not requested (they were left "
         "out before the transfer began); the previous one is kept. Not requested:\r\n" + listed},
    };
    const std::string g1 = sim.Serve("g1.grb", SampleBytes(30000, 111));
    sim.Serve("b1.grb", SampleBytes(40000, 112));
    sim.Serve("b2.grb", SampleBytes(50000, 113));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString disk = dir / wxString::Format("gribdisk%zu", static_cast<size_t>(&c - cases));
        const wxString bad = disk + "/Crossing";
        const wxString combined = dir / wxString::Format("Atlantic Crossing %zu.grb", static_cast<size_t>(&c - cases));
        if (c.earlier)
            WriteFile(combined, "OLDER COMBINED FILE");
        std::unique_ptr<tw::test::UnwritableFolder> readOnly;
        if (c.bad == Bad::OnReadOnlyDisk) {
            readOnly = std::make_unique<tw::test::UnwritableFolder>(
                disk, tw::test::UnwritableFolder::ReadOnly,
                [&] { wxFileName::Mkdir(bad + "/tmp", 0777, wxPATH_MKDIR_FULL); });
            ASSERT_TRUE(readOnly->Ready()) << readOnly->Reason();
        }
        rec.results.clear();
        tw::test::ResetUi();
        tw::test::SeenBoxes seen;
        // The folder question, when asked, is answered No (the script's default).
        CActiveFileList files;
        for (const char* name : {"b1.grb", "b2.grb", "g1.grb"}) {
            Active f = File(name, name, 0);
            if (name[0] == 'b') {
                f.folder = bad;
                f.combine = 1;
                f.gribfile = combined;
            }
            AddActive(files, f);
        }
        const size_t lines = sim.ReceivedLines().size();
        FileXfer* w = Start(files, 2);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(Go(w));
        Close(w);
        tw::test::RunLoopUntilIdle();

        EXPECT_EQ(sim.AskedSince(lines), std::vector<std::string>({"get /gfs/g1.grb"}));
        EXPECT_TRUE(ReadFile(folder + "/g1.grb") == g1);
        wxString notice = c.notice;
        notice.Replace("%s", bad);
        notice.Replace("%c", combined);
        EXPECT_EQ(wxGetApp().LastTransferOutcome().notice, notice);
        EXPECT_EQ(seen.Failures(), std::vector<wxString>({"Notice: " + notice}))
            << tw::test::SeenBoxes::Listed(seen.All());
        if (c.earlier)
            EXPECT_EQ(ReadFile(combined), "OLDER COMBINED FILE");
        else
            EXPECT_FALSE(wxFileName::Exists(combined));
    }
}

// A batch whose download folder cannot be made or written, beside one that
// is fine, from the Library window's start to its end: the user hears of it
// in exactly one box (counting the log's boxes; the question whether to
// make a missing folder is the user's own choice, not a failure), in words
// that say what is true, naming the files that were not asked for; the
// gateway is never asked for them, and the other batch's files arrive.
TEST_F(XferTransfer, AFolderThatCannotBeMadeOrWrittenIsToldInOneBox)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a read-only disk and an immutable folder need root (mount, chattr)";
    enum class Bad { MissingOnReadOnlyDisk, OnReadOnlyDiskWithoutTmp, OnFullDisk, Immutable };
    struct Case {
        const char* name;
        Bad bad;
        wxString box;   // the one failure box; %s: the bad folder
    };
    const wxString listed = "b1.grb\r\n    b2.grb\r\n";
    const Case cases[] = {
        {"missing on a read-only disk", Bad::MissingOnReadOnlyDisk,
         "Error: Failed to create download folder %s (its disk is read-only). These files will be skipped:\n"
         "    b1.grb\n    b2.grb\n"},
        {"on a read-only disk, without its tmp folder", Bad::OnReadOnlyDiskWithoutTmp,
         "Notice: The transfer did not fully succeed. These files were not requested, and nothing was paid for "
         "them, because the download folder %s cannot be written (its disk is read-only):\r\n    " + listed +
         "Make the folder writable, or choose another download folder, then start the transfer again.\r\n"
         "The files that arrived have been placed in their folders.\r\n"},
        {"on a full disk", Bad::OnFullDisk,
         "Notice: The transfer did not fully succeed. These files were not requested, and nothing was paid for "
         "them, because the disk holding the download folder %s is full:\r\n    " + listed +
         "Make room on that disk, then start the transfer again.\r\n"
         "The files that arrived have been placed in their folders.\r\n"},
        {"immutable", Bad::Immutable,
         "Notice: The transfer did not fully succeed. These files were not requested, and nothing was paid for "
         "them, because the download folder %s cannot be written (you have no permission to write there):\r\n"
         "    " + listed +
         "Make the folder writable, or choose another download folder, then start the transfer again.\r\n"
         "The files that arrived have been placed in their folders.\r\n"},
    };
    const std::string g1 = sim.Serve("g1.grb", SampleBytes(30000, 101));
    const std::string g2 = sim.Serve("g2.grb", SampleBytes(20000, 102));
    sim.Serve("b1.grb", SampleBytes(40000, 103));
    sim.Serve("b2.grb", SampleBytes(50000, 104));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString disk = dir / wxString::Format("disk%zu", static_cast<size_t>(&c - cases));
        const wxString bad = disk + "/Boat";
        std::unique_ptr<tw::test::UnwritableFolder> readOnly;
        std::unique_ptr<tw::test::ImmutableFolder> immutable;
        if (c.bad == Bad::Immutable) {
            ASSERT_TRUE(wxFileName::Mkdir(bad + "/tmp", 0777, wxPATH_MKDIR_FULL));
            immutable = std::make_unique<tw::test::ImmutableFolder>(bad);
            if (!immutable->Ready())
                GTEST_SKIP() << "this file system cannot make a folder immutable";
        } else {
            readOnly = std::make_unique<tw::test::UnwritableFolder>(
                disk, c.bad == Bad::OnFullDisk ? tw::test::UnwritableFolder::Full : tw::test::UnwritableFolder::ReadOnly,
                [&] {
                    if (c.bad == Bad::OnReadOnlyDiskWithoutTmp)
                        wxFileName::Mkdir(bad, 0777, wxPATH_MKDIR_FULL);
                    else if (c.bad == Bad::OnFullDisk)
                        wxFileName::Mkdir(bad + "/tmp", 0777, wxPATH_MKDIR_FULL);
                });
            ASSERT_TRUE(readOnly->Ready()) << readOnly->Reason();
        }
        rec.results.clear();
        tw::test::ResetUi();
        tw::test::SeenBoxes seen;
        tw::test::AnswerBox(wxYES);   // make the missing folder, when asked
        CActiveFileList files;
        for (const char* name : {"b1.grb", "b2.grb", "g1.grb", "g2.grb"}) {
            Active f = File(name, name, 0);
            if (name[0] == 'b')
                f.folder = bad;
            AddActive(files, f);
        }
        const size_t lines = sim.ReceivedLines().size();
        FileXfer* w = Start(files, 2);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(Go(w));
        const wxString log = w->m_log->GetValue();
        Close(w);
        tw::test::RunLoopUntilIdle();

        wxString box = c.box;
        box.Replace("%s", bad);
        EXPECT_EQ(seen.Failures(), std::vector<wxString>({box})) << tw::test::SeenBoxes::Listed(seen.All());
        // Only the good batch's files were asked for.
        EXPECT_EQ(sim.AskedSince(lines), std::vector<std::string>({"get /gfs/g1.grb", "get /gfs/g2.grb"}));
        EXPECT_TRUE(ReadFile(folder + "/g1.grb") == g1);
        EXPECT_TRUE(ReadFile(folder + "/g2.grb") == g2);
        EXPECT_FALSE(wxFileExists(bad + "/b1.grb"));
        // The system's own words are in the transfer log or the log file,
        // never in a box.
        for (const wxString& shown : seen.All())
            EXPECT_FALSE(shown.Contains("Read-only file system") || shown.Contains("not permitted")
                         || shown.Contains("No space left"))
                << shown;
        if (c.bad != Bad::MissingOnReadOnlyDisk) {
            EXPECT_TRUE(log.Contains(c.bad == Bad::Immutable    ? "Operation not permitted"
                                     : c.bad == Bad::OnFullDisk ? "No space left on device"
                                                                : "Read-only file system"))
                << log;
        }
    }
}

// Files left out because their folders cannot be written, in folders on
// two different full disks and on a read-only one: each folder's list is
// followed by what can be done about that folder, so that "that disk" is
// the disk its list names and "the folder" the folder.
TEST_F(XferTransfer, EachFolderLeftOutIsFollowedByItsOwnAdvice)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "full and read-only disks need root (mount)";
    const wxString first = dir / "first/Boat";
    const wxString second = dir / "second/Boat";
    const wxString card = dir / "card/Boat";
    tw::test::UnwritableFolder firstDisk(dir / "first", tw::test::UnwritableFolder::Full,
                                         [&] { wxFileName::Mkdir(first + "/tmp", 0777, wxPATH_MKDIR_FULL); });
    ASSERT_TRUE(firstDisk.Ready()) << firstDisk.Reason();
    tw::test::UnwritableFolder secondDisk(dir / "second", tw::test::UnwritableFolder::Full,
                                          [&] { wxFileName::Mkdir(second + "/tmp", 0777, wxPATH_MKDIR_FULL); });
    ASSERT_TRUE(secondDisk.Ready()) << secondDisk.Reason();
    tw::test::UnwritableFolder cardDisk(dir / "card", tw::test::UnwritableFolder::ReadOnly,
                                        [&] { wxFileName::Mkdir(card + "/tmp", 0777, wxPATH_MKDIR_FULL); });
    ASSERT_TRUE(cardDisk.Ready()) << cardDisk.Reason();
    const struct {
        const char* name;
        wxString folder;
    } placed[] = {{"a1.grb", first}, {"a2.grb", first}, {"b1.grb", second}, {"c1.grb", card}, {"g1.grb", folder}};
    CActiveFileList files;
    for (const auto& p : placed) {
        sim.Serve(p.name, SampleBytes(3000, 61));
        Active f = File(p.name, p.name, 0);
        f.folder = p.folder;
        AddActive(files, f);
    }
    tw::test::SeenBoxes seen;
    FileXfer* w = Start(files, 2);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(Go(w));
    Close(w);
    tw::test::RunLoopUntilIdle();

    const wxString room = "Make room on that disk, then start the transfer again.\r\n";
    EXPECT_EQ(seen.Failures(),
              std::vector<wxString>(
                  {"Notice: The transfer did not fully succeed. These files were not requested, and nothing was paid "
                   "for them, because the disk holding the download folder " + first + " is full:\r\n"
                   "    a1.grb\r\n    a2.grb\r\n" + room +
                   "This file was not requested, and nothing was paid for it, because the disk holding the download "
                   "folder " + second + " is full:\r\n    b1.grb\r\n" + room +
                   "This file was not requested, and nothing was paid for it, because the download folder " + card +
                   " cannot be written (its disk is read-only):\r\n    c1.grb\r\n"
                   "Make the folder writable, or choose another download folder, then start the transfer again.\r\n"
                   "The files that arrived have been placed in their folders.\r\n"}))
        << tw::test::SeenBoxes::Listed(seen.All());
    EXPECT_TRUE(wxFileExists(folder + "/g1.grb"));
}

// What the transfer window shows a transfer will cost (price, size and the
// time derived from it) is what it asks for: once the folder check has left
// out the files of a folder that cannot be written, they no longer count,
// whether that folder was made at the folder question (on a full disk, where
// the making succeeds and the first byte fails) or was there before (a
// read-only or full disk, an immutable folder). It holds after the transfer,
// for the compression choice, and for a second transfer in the same window;
// one that could ask for nothing shows nothing to pay.
TEST_F(XferTransfer, ThePriceShownCountsOnlyTheFilesRequested)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a full or read-only disk and an immutable folder need root (mount, chattr)";
    enum class Bad { MadeAtTheQuestionOnAFullDisk, ThereOnAReadOnlyDisk, ThereOnAFullDisk, Immutable };
    struct Case {
        const char* name;
        Bad bad;
    };
    const Case cases[] = {
        {"made at the folder question, on a full disk", Bad::MadeAtTheQuestionOnAFullDisk},
        {"there before, on a read-only disk", Bad::ThereOnAReadOnlyDisk},
        {"there before, on a full disk", Bad::ThereOnAFullDisk},
        {"there before, immutable", Bad::Immutable},
    };
    struct Item {
        const char* name;
        const char* price;
        const char* compressed;   // KB, as the catalogue gives them
        const char* raw;
    };
    // The bad folder's files cost $1.05, the good one's $0.65.
    const Item items[] = {{"b1.grb", "0.60", "300", "600"},
                          {"b2.grb", "0.45", "400", "800"},
                          {"g1.grb", "0.40", "100", "200"},
                          {"g2.grb", "0.25", "150", "300"}};
    for (const Item& item : items)
        sim.Serve(item.name, SampleBytes(3000, static_cast<unsigned>(item.name[1])));
    auto label = [](wxStaticText* l) { return l->GetLabelText(); };
    // The sum of the prices of the files the gateway was asked for since
    // `from` (its "get" lines: name, offset, price/...).
    auto askedPrice = [&](size_t from, int& count) {
        double sum = 0.0;
        count = 0;
        const std::vector<std::string> received = sim.ReceivedLines();
        for (size_t k = from; k < received.size(); ++k) {
            if (received[k].rfind("get ", 0) != 0)
                continue;
            ++count;
            const wxArrayString fields = wxSplit(wxString::FromUTF8(received[k]), ' ');
            sum += fields.size() > 3 ? tw::LeadingDouble(fields[3]) : 0.0;
        }
        return sum;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteRate("102400 600");
        const wxString disk = dir / wxString::Format("pricedisk%zu", static_cast<size_t>(&c - cases));
        const wxString bad = disk + "/Boat";
        std::unique_ptr<tw::test::UnwritableFolder> unwritable;
        std::unique_ptr<tw::test::ImmutableFolder> immutable;
        if (c.bad == Bad::Immutable) {
            ASSERT_TRUE(wxFileName::Mkdir(bad + "/tmp", 0777, wxPATH_MKDIR_FULL));
            immutable = std::make_unique<tw::test::ImmutableFolder>(bad);
            if (!immutable->Ready())
                GTEST_SKIP() << "this file system cannot make a folder immutable";
        } else {
            unwritable = std::make_unique<tw::test::UnwritableFolder>(
                disk, c.bad == Bad::ThereOnAReadOnlyDisk ? tw::test::UnwritableFolder::ReadOnly
                                                         : tw::test::UnwritableFolder::Full,
                [&] {
                    if (c.bad != Bad::MadeAtTheQuestionOnAFullDisk)
                        wxFileName::Mkdir(bad + "/tmp", 0777, wxPATH_MKDIR_FULL);
                });
            ASSERT_TRUE(unwritable->Ready()) << unwritable->Reason();
        }
        ASSERT_EQ(wxDirExists(bad), c.bad != Bad::MadeAtTheQuestionOnAFullDisk);
        rec.results.clear();
        tw::test::ResetUi();
        tw::test::AnswerBox(wxYES);   // make the missing folder, when asked
        CActiveFileList files;
        for (const Item& item : items) {
            Active f = File(item.name, item.name, 0);
            f.price = item.price;
            f.compressed = item.compressed;
            f.raw = item.raw;
            if (item.name[0] == 'b')
                f.folder = bad;
            AddActive(files, f);
        }
        FileXfer* w = Start(files, 2);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(wxDirExists(bad)) << "made at the folder question";
        // Before the check: every scheduled file (102400 bytes a second).
        EXPECT_EQ(label(w->m_priceLabel), "Download Price: $1.70");
        EXPECT_EQ(label(w->m_approxSize), "950Kb");
        EXPECT_EQ(label(w->m_approxTime), "00:09");

        size_t lines = sim.ReceivedLines().size();
        ASSERT_TRUE(Go(w));
        int asked = 0;
        EXPECT_NEAR(askedPrice(lines, asked), 0.65, 1e-9);
        EXPECT_EQ(asked, 2);
        EXPECT_TRUE(w->m_log->GetValue().Contains("Downloading 2 files")) << w->m_log->GetValue();
        EXPECT_EQ(label(w->m_priceLabel), "Download Price: $0.65");
        EXPECT_EQ(label(w->m_approxSize), "250Kb");
        EXPECT_EQ(label(w->m_approxTime), "00:02");
        if (const char* shots = std::getenv("TIDEWRIGHT_SCREENSHOTS"))
            tw::test::Screenshot(w, wxString::Format("%s/price-%zu.png", shots, static_cast<size_t>(&c - cases)));
        // The compression choice switches between the requested files' sizes.
        const long rate = w->GetRate();
        ASSERT_GT(rate, 0);
        w->m_disableCompression->SetValue(true);
        Click(w, FileXfer::ID_DISABLE_COMPRESSION, wxEVT_CHECKBOX);
        EXPECT_EQ(label(w->m_approxSize), "500Kb");
        EXPECT_EQ(label(w->m_approxTime), wxTimeSpan::Seconds(500 * 1024 / rate).Format("%M:%S"));
        w->m_disableCompression->SetValue(false);
        Click(w, FileXfer::ID_DISABLE_COMPRESSION, wxEVT_CHECKBOX);
        EXPECT_EQ(label(w->m_approxSize), "250Kb");

        // A second transfer in the same window asks for the same files again.
        lines = sim.ReceivedLines().size();
        ASSERT_TRUE(Go(w));
        EXPECT_NEAR(askedPrice(lines, asked), 0.65, 1e-9);
        EXPECT_EQ(label(w->m_priceLabel), "Download Price: $0.65");
        EXPECT_EQ(label(w->m_approxSize), "250Kb");
        if (c.bad == Bad::ThereOnAReadOnlyDisk) {
            // The disk taken away, the folder is made anew on the one below
            // and can be written: the next transfer asks for every file.
            ASSERT_EQ(::umount2(disk.fn_str(), MNT_DETACH), 0) << std::strerror(errno);
            lines = sim.ReceivedLines().size();
            ASSERT_TRUE(Go(w));
            EXPECT_NEAR(askedPrice(lines, asked), 1.70, 1e-9);
            EXPECT_EQ(asked, 4);
            EXPECT_EQ(label(w->m_priceLabel), "Download Price: $1.70");
            EXPECT_EQ(label(w->m_approxSize), "950Kb");
        }
        Close(w);
        tw::test::RunLoopUntilIdle();
        if (c.bad == Bad::ThereOnAReadOnlyDisk)
            continue;

        // Only the bad folder's files: nothing is asked for, nothing is owed.
        tw::test::ResetUi();
        CActiveFileList onlyBad;
        for (const Item& item : items) {
            if (item.name[0] != 'b')
                continue;
            Active f = File(item.name, item.name, 0);
            f.price = item.price;
            f.compressed = item.compressed;
            f.raw = item.raw;
            f.folder = bad;
            AddActive(onlyBad, f);
        }
        w = Start(onlyBad, 2);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(label(w->m_priceLabel), "Download Price: $1.05");
        lines = sim.ReceivedLines().size();
        ASSERT_TRUE(Go(w));
        EXPECT_EQ(sim.ReceivedLines().size(), lines) << "no connection was made";
        EXPECT_TRUE(w->m_log->GetValue().Contains("No file was requested")) << w->m_log->GetValue();
        EXPECT_EQ(label(w->m_priceLabel), "Download Price: $0.00");
        EXPECT_EQ(label(w->m_approxSize), "0Kb");
        EXPECT_EQ(label(w->m_approxTime), "00:00");
        Close(w);
        tw::test::RunLoopUntilIdle();
    }
}

namespace {

// The build's resources with a defaults file of their own that names an
// edition, while the object lives (the window's images are the build's).
class EditionResources
{
public:
    EditionResources(long evt, const wxString& evn)
    {
        wxDir real(tw::test::ResourcesDir());
        wxString name;
        for (bool more = real.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN); more;
             more = real.GetNext(&name)) {
            if (name == "Tidewright.conf")
                continue;
            const wxString link = m_dir / name;
            if (::symlink((tw::test::ResourcesDir() + "/" + name).fn_str(), link.fn_str()) == 0)
                m_links.push_back(link);
        }
        tw::test::WriteFile(m_dir / "Tidewright.conf",
                            wxString::Format("[Default]\nevt=%ld\nevn=%s\n", evt, evn).utf8_string());
        m_env = std::make_unique<tw::test::ScopedEnv>("TIDEWRIGHT_RESOURCES", m_dir.Path());
    }
    ~EditionResources()
    {
        m_env.reset();
        // The links go before the folder, so that nothing is removed through them.
        for (const wxString& link : m_links)
            ::unlink(link.fn_str());
    }

private:
    tw::test::TempDir m_dir;
    std::vector<wxString> m_links;
    std::unique_ptr<tw::test::ScopedEnv> m_env;
};

} // namespace

// Without an account, the transfer log and the notice say what is true in
// the edition installed, and what the user can do there: in the standard
// edition the user name and password are entered under Connection Settings
// or on the Content Wizard's account page; in an event edition (race or
// tournament, with or without an event name) both fields are disabled
// there, and the account is read from the settings file only, which the
// words name. Doing what they say (the account set there) lets the next
// transfer log in, with the event's prefix. A login the service refuses
// clears the account, and its notice says that and where to set it again.
TEST_F(XferTransfer, WithoutAnAccountTheWordsAreTrueInEachEdition)
{
    struct Case {
        const char* name;
        long evt;
        const char* evn;
        const char* login;   // the name the gateway is sent once the account is set
    };
    const Case cases[] = {
        {"standard", 1000, "", "skipper"},
        {"race", 2002, "Blue Water Rally", "bluewaterrally_skipper"},
        {"race without an event name", 2002, "", "skipper"},
        {"tournament", 3003, "Harbour Cup", "harbourcup_skipper"},
    };
    const std::string bytes = sim.Serve("a.grb", SampleBytes(2000, 7));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditionResources edition(c.evt, c.evn);
        ASSERT_EQ(TidewrightApp::IsInstalledEventVersion(), c.evt != 1000);
        const wxString settings = CRegistry::UserFileName();
        const bool event = c.evt != 1000;
        const wxString where =
            " the settings file " + settings + " (username and password in its [Gateway] group)";
        const wxString log =
            event ? "No account is set: the user name is empty, so no connection was made. In this event edition "
                    "the user name and password cannot be entered under Connection Settings or on the Account "
                    "Settings page of the Content Wizard; they are read from" + where + ". Set them there, then "
                    "start the transfer again.\n"
                  : wxString(CXferSocketThread::kNoAccountText);
        const wxString notice =
            event ? "Nothing was downloaded: no username or password is set, so no files could be requested; in "
                    "this event edition they cannot be entered under Connection Settings, only in" + where +
                    ": set them there and start the transfer again."
                  : "Nothing was downloaded: no username or password is set, so no files could be requested; enter "
                    "them under Connection Settings and start the transfer again.";
        const wxString refused =
            event ? "Nothing was downloaded: the service refused the login, so no files could be requested, and the "
                    "username and password were cleared; in this event edition they cannot be entered under "
                    "Connection Settings, only in" + where + ": set them there and start the transfer again."
                  : "Nothing was downloaded: the service refused the login, so no files could be requested; enter "
                    "your username and password again under Connection Settings and start the transfer again.";

        sim.Configure("", "");
        sim.SetFaults({});
        WriteFile(folder + "/a.grb", "OLD");
        tw::test::ResetUi();
        CActiveFileList files;
        AddActive(files, File("A", "a.grb", 0));
        {
            tw::test::SeenBoxes seen;
            FileXfer* w = Start(files, 2);
            ASSERT_NE(w, nullptr);
            ASSERT_TRUE(Go(w));
            EXPECT_TRUE(w->m_log->GetValue().Contains(log)) << w->m_log->GetValue();
            if (const char* shots = std::getenv("TIDEWRIGHT_SCREENSHOTS"))
                tw::test::Screenshot(w, wxString::Format("%s/account-%zu.png", shots, static_cast<size_t>(&c - cases)));
            Close(w);
            tw::test::RunLoopUntilIdle();
            EXPECT_EQ(seen.All(), std::vector<wxString>({"Notice: " + notice}))
                << tw::test::SeenBoxes::Listed(seen.All());
        }

        // What the words say: the account set where they say it is read.
        if (event) {
            CUserConfig config;
            config.WriteText("Gateway/username", "skipper");
            config.WriteText("Gateway/password", "s3cret");
        } else {
            sim.Configure();   // as the dialog's OK stores it
        }
        size_t lines = sim.ReceivedLines().size();
        tw::test::ResetUi();
        FileXfer* w = Start(files, 2);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(Go(w));
        EXPECT_EQ(w->GetState(), 2) << w->m_log->GetValue();
        Close(w);
        tw::test::RunLoopUntilIdle();
        std::vector<std::string> received = sim.ReceivedLines();
        ASSERT_GT(received.size(), lines);
        EXPECT_EQ(received[lines], std::string("nlogin --user=") + c.login + " --pass=s3cret --version=13.05m");
        EXPECT_TRUE(ReadFile(folder + "/a.grb") == bytes);

        // A refused login clears the account, and says so where it matters.
        sim.SetFaults({"refuse-login"});
        tw::test::ResetUi();
        {
            tw::test::SeenBoxes seen;
            w = Start(files, 2);
            ASSERT_NE(w, nullptr);
            ASSERT_TRUE(Go(w));
            Close(w);
            tw::test::RunLoopUntilIdle();
            EXPECT_EQ(seen.All(), std::vector<wxString>({"Notice: " + refused}))
                << tw::test::SeenBoxes::Listed(seen.All());
        }
        EXPECT_EQ(CRegistry().m_gatewayInfo.username, "");
        EXPECT_EQ(CRegistry().m_gatewayInfo.password, "");
    }
}

// A transfer that requested nothing (no account in an event edition, where
// it is read from the settings file only; a login the service refused)
// shows nothing to pay, as one whose folder check left out every file does:
// $0.00, 0Kb, 00:00, not the figures of the files it never asked for. A next
// Go in the same window that does request shows the full figures again.
TEST_F(XferTransfer, APriceShownAfterATransferThatRequestedNothingIsNothing)
{
    struct Case {
        const char* name;
        long evt;          // the edition
        const char* evn;
        bool refuse;       // the service refuses the login (else no account is set)
    };
    const Case cases[] = {
        {"no account, in an event edition", 2002, "Blue Water Rally", false},
        {"a refused login", 1000, "", true},
    };
    struct Item {
        const char* name;
        const char* price;
        const char* compressed;   // KB
        const char* raw;
    };
    const Item items[] = {{"p1.grb", "0.60", "300", "600"}, {"p2.grb", "0.45", "400", "800"}};
    for (const Item& item : items)
        sim.Serve(item.name, SampleBytes(3000, static_cast<unsigned>(item.name[1])));
    auto label = [](wxStaticText* l) { return l->GetLabelText(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditionResources edition(c.evt, c.evn);
        WriteRate("102400 600");
        if (c.refuse) {
            sim.Configure();
            sim.SetFaults({"refuse-login"});
        } else {
            sim.Configure("", "");
            sim.SetFaults({});
        }
        tw::test::ResetUi();
        CActiveFileList files;
        for (const Item& item : items) {
            Active f = File(item.name, item.name, 0);
            f.price = item.price;
            f.compressed = item.compressed;
            f.raw = item.raw;
            AddActive(files, f);
        }
        FileXfer* w = Start(files, 2);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(label(w->m_priceLabel), "Download Price: $1.05");
        EXPECT_EQ(label(w->m_approxSize), "700Kb");
        EXPECT_EQ(label(w->m_approxTime), "00:07");

        size_t lines = sim.ReceivedLines().size();
        ASSERT_TRUE(Go(w));
        EXPECT_TRUE(sim.AskedSince(lines).empty()) << w->m_log->GetValue();
        EXPECT_EQ(label(w->m_priceLabel), "Download Price: $0.00");
        EXPECT_EQ(label(w->m_approxSize), "0Kb");
        EXPECT_EQ(label(w->m_approxTime), "00:00");
        if (const char* shots = std::getenv("TIDEWRIGHT_SCREENSHOTS"))
            tw::test::Screenshot(w, wxString::Format("%s/nothing-requested-%zu.png", shots,
                                                     static_cast<size_t>(&c - cases)));
        // So it stays, whichever way the compression choice is set.
        w->m_disableCompression->SetValue(true);
        Click(w, FileXfer::ID_DISABLE_COMPRESSION, wxEVT_CHECKBOX);
        EXPECT_EQ(label(w->m_approxSize), "0Kb");
        w->m_disableCompression->SetValue(false);
        Click(w, FileXfer::ID_DISABLE_COMPRESSION, wxEVT_CHECKBOX);

        // The account set (where the words said), the next Go asks for
        // every file: the full figures are back.
        if (c.refuse) {
            sim.SetFaults({});
            sim.Configure();
        } else {
            CUserConfig config;
            config.WriteText("Gateway/username", "skipper");
            config.WriteText("Gateway/password", "s3cret");
        }
        lines = sim.ReceivedLines().size();
        ASSERT_TRUE(Go(w));
        EXPECT_EQ(sim.AskedSince(lines).size(), 2u) << w->m_log->GetValue();
        EXPECT_EQ(label(w->m_priceLabel), "Download Price: $1.05");
        EXPECT_EQ(label(w->m_approxSize), "700Kb");
        EXPECT_NE(label(w->m_approxTime), "00:00");
        Close(w);
        tw::test::RunLoopUntilIdle();
    }
}

// Stopping while data flows: every way of closing ends the worker, reports
// failure and places nothing.
TEST_F(XferTransfer, ClosingDuringTheTransferStopsTheWorker)
{
    enum How { CloseBox, CloseButton, ForceDisconnect, DoneMenu };
    const How hows[] = {CloseBox, CloseButton, ForceDisconnect, DoneMenu};
    sim.SetFaults({"rate=20000"});
    sim.Serve("big.grb", SampleBytes(400000, 3));
    for (How how : hows) {
        SCOPED_TRACE(static_cast<int>(how));
        CActiveFileList files;
        FileXfer* w = StartReceiving(files, "big.grb");
        ASSERT_NE(w, nullptr);
        wxWeakRef<FileXfer> ref(w);
        EXPECT_FALSE(w->m_goButton->IsEnabled());

        wxStopWatch watch;
        switch (how) {
        case CloseBox:
            EXPECT_TRUE(w->InitiateWindowClose(true)) << "the close box does not wait";
            break;
        case CloseButton:
            Click(w, FileXfer::ID_CLOSE_BUTTON);
            break;
        case ForceDisconnect:
            Click(w, FileXfer::ID_MENUITEM_FORCE_DISCONNECT, wxEVT_MENU);
            break;
        case DoneMenu:
            Click(w, FileXfer::ID_MENUITEM_DONE, wxEVT_MENU);
            break;
        }
        ASSERT_TRUE(tw::test::WaitFor([&] { return !ref && rec.results.size() == 1; }));
        // Run to its end, the transfer would take the whole file at the
        // server's rate; stopped, it ends well before.
        EXPECT_LT(watch.Time(), 400000 * 1000 / 20000) << "the transfer was not stopped";
        EXPECT_EQ(rec.results[0], 0);
        EXPECT_TRUE(FileXfer::WaitForWorkers(tw::test::kHangGuardMs)) << "the worker has ended";
        EXPECT_FALSE(wxFileExists(folder + "/big.grb"));
        EXPECT_TRUE(launcher.Starts().empty());
        EXPECT_EQ(ClipboardText(), "before");
    }
}

// A worker stuck on a server that went silent while it answers the request
// (before the data phase, whose waits a stop request wakes) never sees a
// stop request by itself. An ordinary close keeps the window up through the
// countdown and then stops the worker by force; the close box ends the window
// at once and stops the worker after the pause. Neither waits on the main
// thread: the call returns at once and the event loop runs on meanwhile.
TEST_F(XferTransfer, ClosingWhileTheWorkerIsStuck)
{
    sim.Configure("skipper", "s3cret", 60);
    sim.SetFaults({"stall=headers"});
    sim.Serve("big.grb", SampleBytes(50000, 4));
    const struct {
        const char* name;
        bool force;
        int pauseMs;
        int tickMs;
    } cases[] = {
        // A pause far longer than a call takes: one that waited it out
        // could not return before it is over.
        {"Close button", false, 5000, 30},
        {"close box", true, 5000, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileXfer::SetCloseTimings(c.pauseMs, c.tickMs);
        rec.results.clear();
        CActiveFileList files;
        AddActive(files, File("B", "big.grb"));
        FileXfer* w = Start(files, 1);
        ASSERT_NE(w, nullptr);
        wxWeakRef<FileXfer> ref(w);
        Click(w, FileXfer::ID_GO_BUTTON);
        const auto requested = [&] {
            for (const std::string& line : sim.ReceivedLines())
                if (line.rfind("get ", 0) == 0)
                    return true;
            return false;
        };
        ASSERT_TRUE(tw::test::WaitFor(requested)) << w->m_log->GetValue();
        tw::test::Pump(100);

        wxStopWatch watch;
        EXPECT_EQ(w->InitiateWindowClose(c.force), c.force);
        EXPECT_LT(watch.Time(), c.pauseMs) << "the call does not wait out the pause";
        EXPECT_EQ(w->IsShown(), !c.force) << "only an ordinary close keeps the window up";
        tw::test::Pump(2 * c.tickMs);
        ASSERT_TRUE(ref) << "the window waits for the worker";
        EXPECT_TRUE(w->HasWorker()) << "the stuck worker did not end by itself";
        EXPECT_TRUE(rec.results.empty());

        ASSERT_TRUE(tw::test::WaitFor([&] { return !ref && rec.results.size() == 1; }));
        EXPECT_EQ(rec.results[0], 0);
        EXPECT_TRUE(FileXfer::WaitForWorkers(tw::test::kHangGuardMs)) << "the worker was stopped by force";
        EXPECT_FALSE(wxFileExists(folder + "/big.grb"));
    }
    FileXfer::SetCloseTimings(20, 30);
}

// The user closes the window while the worker waits for the answer to the
// resume question: the question is answered Cancel, the worker is released
// and ends, and the window goes without waiting for the late answer.
TEST_F(XferTransfer, ForcedCloseDuringTheResumeQuestion)
{
    // The item asks for compression and the server has it compressed: the
    // partial file is the compressed one.
    CActiveFileList files;
    std::string partial;
    FileXfer* w = StartWithPartialWind(files, 5, partial);
    ASSERT_NE(w, nullptr);
    wxWeakRef<FileXfer> ref(w);

    int questions = 0;
    bool workerEndedBeforeAnswer = false;
    tw::SetMessageBoxHandler([&](const tw::MessageBoxRequest& request) {
        if (!request.message.Contains("interrupted previous download"))
            return int(wxOK);
        ++questions;
        // The close box while the box is up.
        if (ref)
            ref->Close();
        workerEndedBeforeAnswer = tw::test::WaitFor([] { return FileXfer::LiveWorkers() == 0; });
        return int(wxYES);   // the late answer is not used
    });
    Click(w, FileXfer::ID_GO_BUTTON);
    EXPECT_TRUE(tw::test::WaitFor([&] { return !ref && rec.results.size() == 1; }));
    tw::test::ResetUi();

    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(workerEndedBeforeAnswer) << "the worker was released while the question was still on screen";
    ASSERT_EQ(rec.results.size(), 1u);
    EXPECT_EQ(rec.results[0], 0);
    EXPECT_FALSE(wxFileExists(folder + "/wind.grb"));
    EXPECT_EQ(ReadFile(folder + "/tmp/wind.grb.bz2"), partial)
        << "a question cancelled by the close keeps the partial file";
    EXPECT_TRUE(launcher.Starts().empty());
}

// Escape typed on the real resume question: the partial file (paid bytes)
// stays as it was, nothing is asked of the server, and the transfer ends
// saying why; only an explicit No deletes it.
TEST_F(XferTransfer, EscapeOnTheResumeQuestionKeepsThePartial)
{
    if (tw::FindExecutable("xdotool").empty())
        GTEST_SKIP() << "xdotool is not installed";
    CActiveFileList files;
    std::string partial;
    FileXfer* w = StartWithPartialWind(files, 5, partial);
    ASSERT_NE(w, nullptr);

    tw::SetMessageBoxHandler({});   // the real box
    std::atomic<bool> escaped {false};
    std::thread keys([&] { escaped = tw::test::WindowShown("Notice") && tw::test::EscapeOnWindow("Notice"); });
    Click(w, FileXfer::ID_GO_BUTTON);
    const bool ended = ReachesEnd(w);
    keys.join();
    tw::test::ResetUi();

    EXPECT_TRUE(escaped) << "the box was answered by Escape";
    ASSERT_TRUE(ended);
    EXPECT_EQ(w->GetState(), 1);
    EXPECT_TRUE(w->m_log->GetValue().Contains(CXferSocketThread::kResumeCancelledText)) << w->m_log->GetValue();
    EXPECT_EQ(ReadFile(folder + "/tmp/wind.grb.bz2"), partial);
    EXPECT_FALSE(wxFileExists(folder + "/wind.grb"));
    for (const std::string& line : sim.ReceivedLines())
        EXPECT_NE(line.rfind("get ", 0), 0u) << line;
    EXPECT_EQ(Close(w), 0);
}

TEST_F(XferTransfer, MeasuredRateIsStoredAfterSuccess)
{
    sim.SetFaults({"rate=40000"});
    sim.Serve("slow.grb", SampleBytes(80000, 7));
    CActiveFileList files;
    AddActive(files, File("S", "slow.grb"));
    FileXfer* w = Start(files, 1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(wxGetApp().transferRate, 102400);
    ASSERT_TRUE(Go(w));
    EXPECT_EQ(w->GetState(), 2) << w->m_log->GetValue();
    const wxString stored = ReadKey("Misc/xfer_rate");
    long network = 0;
    ASSERT_TRUE(stored.BeforeFirst(' ').ToLong(&network)) << stored;
    EXPECT_GT(network, 20000) << stored;
    EXPECT_LT(network, 60000) << stored;
    EXPECT_EQ(stored.AfterFirst(' '), "600") << "the dialer's half stays";
    EXPECT_EQ(w->GetRate(), network) << "the window goes by the measured rate";
    EXPECT_EQ(Close(w), 1);
    EXPECT_EQ(wxGetApp().transferRate, network) << "the application keeps what the window reported";
    EXPECT_EQ(ReadFile(folder + "/slow.grb"), SampleBytes(80000, 7));
}

TEST_F(XferTransfer, ImportantMessageButtonBlinksUntilClicked)
{
    sim.SetFaults({"readme=news"});
    sim.Serve("a.txt", "text");
    CActiveFileList files;
    AddActive(files, File("A", "a.txt", 0));
    FileXfer* w = Start(files, 1);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->m_updateButton->IsShown());
    ASSERT_TRUE(Go(w));
    ASSERT_TRUE(w->m_updateButton->IsShown());
    EXPECT_EQ(w->m_updateButton->GetToolTipText(), "An important message from TALVO has arrived");
    // It blinks: the image changes within a few half-second ticks.
    const wxBitmap first = w->m_updateButton->GetBitmapLabel();
    EXPECT_TRUE(tw::test::WaitFor(
        [&] { return !w->m_updateButton->GetBitmapLabel().IsSameAs(first); }));

    Click(w, FileXfer::ID_UPDATE_BUTTON);
    EXPECT_FALSE(w->m_updateButton->IsEnabled());
    EXPECT_TRUE(w->m_updateButton->IsShown());
    EXPECT_TRUE(tw::test::BoxShown("Please execute \"Update File List\" from Portal, Basic or Library mode"));

    // A later transfer in the same window does not bring it back.
    ASSERT_TRUE(Go(w));
    EXPECT_FALSE(w->m_updateButton->IsEnabled());
    const wxBitmap now = w->m_updateButton->GetBitmapLabel();
    tw::test::Pump(700);
    EXPECT_TRUE(w->m_updateButton->GetBitmapLabel().IsSameAs(now)) << "no blinking after the click";
    EXPECT_EQ(Close(w), 1);
}

// The server sends a file under another name. A plain rename to the
// compressed name is decompressed and placed under the name asked for; a name
// with another base ends the transfer as a failure, also after an earlier
// success in the same window; a name that would leave the folder is refused
// for that file alone. Every transfer ends.
TEST_F(XferTransfer, FileSentUnderAnotherName)
{
    const std::string wind = SampleBytes(30000, 21);
    const std::string rain = SampleBytes(20000, 22);
    sim.ServeWithCompressed("packed.grb", wind);
    const std::string packed = ReadFile(sim.Root() + "/packed.grb.bz2");
    ASSERT_FALSE(packed.empty());
    sim.Serve("wind.grb", packed);   // the compressed bytes, without a .bz2 file beside them
    sim.Serve("rain.grb", rain);
    WriteFile(folder + "/rain.grb", "OLD RAIN");
    CActiveFileList files;
    AddActive(files, File("W", "wind.grb", 0));
    AddActive(files, File("R", "rain.grb", 0));
    FileXfer* w = Start(files, 2);
    ASSERT_NE(w, nullptr);

    sim.SetFaults({"send-name=wind.grb:wind.grb.bz2"});
    ASSERT_TRUE(Go(w));
    EXPECT_EQ(w->GetState(), 2) << w->m_log->GetValue();
    EXPECT_EQ(ReadFile(folder + "/wind.grb"), wind);
    EXPECT_EQ(ReadFile(folder + "/rain.grb"), rain);
    EXPECT_FALSE(wxFileExists(folder + "/wind.grb.bz2"));

    WriteFile(folder + "/rain.grb", "OLD RAIN");
    sim.SetFaults({"send-name=wind.grb:rain.grb"});
    ASSERT_TRUE(Go(w));
    EXPECT_EQ(w->GetState(), 1) << w->m_log->GetValue();
    EXPECT_TRUE(w->m_log->GetValue().Contains(
        "Received base file name (rain.) differs from that expected (wind.) while processing '/gfs/wind.grb'."))
        << w->m_log->GetValue();
    EXPECT_TRUE(w->m_goButton->IsEnabled());
    EXPECT_EQ(ReadFile(folder + "/rain.grb"), "OLD RAIN") << "nothing of the failed transfer is placed";
    EXPECT_EQ(Close(w), 0) << "the earlier success does not stand for the failed transfer";
    EXPECT_EQ(files.Item(0).LocalPath, "");

    // A name that climbs out of the folder: refused with its reason, the
    // other file arrives, and nothing is written elsewhere.
    rec.results.clear();
    wxRemoveFile(folder + "/wind.grb");
    CActiveFileList again;
    AddActive(again, File("W", "wind.grb", 0));
    AddActive(again, File("R", "rain.grb", 0));
    w = Start(again, 2);
    ASSERT_NE(w, nullptr);
    sim.SetFaults({"send-name=wind.grb:../../wind.grb.bz2"});
    ASSERT_TRUE(Go(w));
    EXPECT_TRUE(w->m_log->GetValue().Contains("Received file name '../../wind.grb.bz2' is not a safe file name"))
        << w->m_log->GetValue();
    EXPECT_TRUE(w->m_log->GetValue().Contains("Failure retrieving '/gfs/wind.grb'") ||
                w->m_log->GetValue().Contains("'/gfs/wind.grb' was refused"))
        << w->m_log->GetValue();
    EXPECT_EQ(ReadFile(folder + "/rain.grb"), rain);
    Close(w);
    EXPECT_EQ(again.Item(0).LocalPath, "") << "the refused file is not taken as arrived";
    EXPECT_EQ(again.Item(1).LocalPath, folder + "/rain.grb");
    wxArrayString everything;
    wxDir::GetAllFiles(dir.Path(), &everything, "wind.grb*");
    EXPECT_TRUE(everything.empty()) << everything[0];
}

// One file of a combining batch does not arrive: the files that did are
// placed, processed and put on the clipboard all the same, the combined GRIB
// file is rebuilt from this transfer's GRIB files alone (never from an older
// copy of the missing one), and the user is told both. A file that arrived
// but cannot be placed, or was corrupt and could not be decompressed, ends
// the transfer with errors (the outcome event says 0); the notice tells the
// first, kept for the next transfer, from the second, which did not arrive.
TEST_F(XferTransfer, PartialTransferProcessesWhatArrived)
{
    struct Case {
        const char* name;
        bool placeFails;     // rain.grb's final path is taken by a folder
        int outcome;         // the outcome event's int
    };
    const Case cases[] = {
        {"a file that cannot be placed", true, 0},
        {"a corrupt compressed file", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec.results.clear();
        tw::test::ResetUi();
        launcher.Clear();
        SetClipboardText("before");
        const wxString batch = dir / (c.placeFails ? "placing" : "corrupt");
        ASSERT_TRUE(wxFileName::Mkdir(batch, 0777, wxPATH_MKDIR_FULL));
        const wxString combined = batch + "/all.grb";
        WriteFile(combined, "OLD COMBINED");
        const std::string wind = SampleBytes(4000, 41);
        sim.Serve("wind.grb", wind);
        sim.Serve("forecast.txt", "Seas 2 m.\n");
        if (c.placeFails) {
            sim.Serve("rain.grb", SampleBytes(3000, 42));
            ASSERT_TRUE(wxMkdir(batch + "/rain.grb"));
        } else {
            std::string bad = SampleBytes(3000, 43);
            bad.replace(0, 3, "BZh");
            sim.Serve("rain.grb.bz2", bad);
        }
        CActiveFileList files;
        for (const char* path : {"/gfs/wind.grb", "/gfs/rain.grb", "/text/forecast.txt"}) {
            Active a;
            a.id = path;
            a.path = path;
            a.folder = batch;
            a.runstat = 4;
            a.runwexpg = 1;
            a.combine = 1;
            a.gribfile = combined;
            AddActive(files, a);
        }
        if (!c.placeFails)
            WriteFile(batch + "/rain.grb", "OLD RAIN");   // an older copy of the file that fails
        FileXfer* w = Start(files, 2);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(Go(w));
        EXPECT_EQ(w->GetState(), 1);
        EXPECT_TRUE(w->m_log->GetValue().EndsWith(
            "Transfer ended with errors: some files were not received or placed.\n"))
            << w->m_log->GetValue();
        EXPECT_EQ(Close(w), c.outcome);

        EXPECT_EQ(ReadFile(batch + "/wind.grb"), wind);
        EXPECT_EQ(ReadFile(combined), wind) << "rebuilt from what arrived, nothing older";
        const TransferOutcome& outcome = wxGetApp().LastTransferOutcome();
        EXPECT_TRUE(outcome.ran);
        EXPECT_FALSE(outcome.complete);
        EXPECT_EQ(std::vector<wxString>(outcome.missing.begin(), outcome.missing.end()),
                  std::vector<wxString>({"/gfs/rain.grb"}));
        EXPECT_EQ(std::vector<wxString>(outcome.keptCombined.begin(), outcome.keptCombined.end()),
                  std::vector<wxString>({combined}));
        if (c.placeFails) {
            // It arrived and waits in the temporary folder: the notice says
            // so, and does not count it among the files that did not arrive.
            EXPECT_TRUE(tw::test::BoxShown(
                "This file was received but not placed; it is kept for the next transfer:\r\n    rain.grb\r\n"
                "The other files that arrived have been placed in their folders.\r\n"))
                << outcome.notice;
            EXPECT_FALSE(outcome.notice.Contains("did not arrive")) << outcome.notice;
            EXPECT_TRUE(wxFileExists(batch + "/tmp/rain.grb"));
        } else {
            // A corrupt file is gone: it did not arrive.
            EXPECT_TRUE(tw::test::BoxShown("This file did not arrive:\r\n    rain.grb\r\n"
                                           "The files that arrived have been placed in their folders.\r\n"))
                << outcome.notice;
            EXPECT_FALSE(outcome.notice.Contains("kept for the next transfer")) << outcome.notice;
        }
        EXPECT_TRUE(tw::test::BoxShown("The combined GRIB file " + combined
                                       + " was rebuilt from the GRIB files that arrived; without:\r\n    rain.grb\r\n"))
            << outcome.notice;
        // The text file opens in the chart viewer; the GRIB file of the
        // combining batch is not opened alone, the rebuilt combined file is.
        EXPECT_EQ(launcher.Starts(),
                  std::vector<std::vector<wxString>>({{apps.Chart()},
                                                      {apps.Chart(), batch + "/forecast.txt"},
                                                      {apps.Grib()},
                                                      {apps.Grib(), combined}}));
        EXPECT_EQ(ClipboardText(), batch + "/wind.grb\r\n" + batch + "/forecast.txt\r\n");
        std::map<wxString, wxString> local;   // by item
        for (size_t i = 0; i < files.GetCount(); ++i)
            local[files.Item(i).FileID] = files.Item(i).LocalPath;
        EXPECT_EQ(local["/gfs/wind.grb"], batch + "/wind.grb");
        EXPECT_EQ(local["/gfs/rain.grb"], "");
        EXPECT_EQ(local["/text/forecast.txt"], batch + "/forecast.txt");
    }
}

// Files that no viewer is set up for are told in the transfer's one
// account: joined to its notice when there is one (one box, not a second on
// top of it), alone when there is none.
TEST_F(XferTransfer, FilesWithoutAViewerAreToldInTheTransfersOneBox)
{
    struct NoViewers {
        NoViewers()
            : previous(CPostProcess::SetFileTypeLookup(
                  [](const wxString&, const wxString&) { return CPostProcess::FileType(); }))
        {
        }
        ~NoViewers() { CPostProcess::SetFileTypeLookup(previous); }
        CPostProcess::FileTypeLookup previous;
    } noViewers;
    const wxString sentence = "No viewer is set up for files of type 'grb', so those downloaded files were not "
                              "opened. To open them, choose a program in the Library window: right-click the item "
                              "and use View With > Choose Program...";
    struct Case {
        const char* name;
        bool placeFails;   // rain.grb's final path is taken by a folder: the transfer has a notice
    };
    const Case cases[] = {{"with a notice", true}, {"without a notice", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec.results.clear();
        tw::test::ResetUi();
        tw::test::ClearLog();
        launcher.Clear();
        const wxString batch = dir / (c.placeFails ? "noticed" : "quiet");
        ASSERT_TRUE(wxFileName::Mkdir(batch, 0777, wxPATH_MKDIR_FULL));
        sim.Serve("wind.grb", SampleBytes(4000, 51));
        sim.Serve("rain.grb", SampleBytes(3000, 52));
        if (c.placeFails) {
            ASSERT_TRUE(wxMkdir(batch + "/rain.grb"));
        }
        CActiveFileList files;
        for (const char* name : {"wind.grb", "rain.grb"}) {
            Active a = File(name, name);
            a.folder = batch;
            AddActive(files, a);
        }
        tw::test::SeenBoxes seen;
        FileXfer* w = Start(files, 2);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(Go(w));
        Close(w);
        tw::test::RunLoopUntilIdle();

        const std::vector<wxString> boxes = seen.All();
        ASSERT_EQ(boxes.size(), 1u) << tw::test::SeenBoxes::Listed(boxes);
        if (c.placeFails) {
            EXPECT_TRUE(boxes[0].StartsWith("Notice: The transfer did not fully succeed.")) << boxes[0];
            EXPECT_TRUE(boxes[0].EndsWith("The other files that arrived have been placed in their folders.\r\n" +
                                          sentence))
                << boxes[0];
            EXPECT_TRUE(wxGetApp().LastTransferOutcome().notice.EndsWith(sentence));
        } else {
            // The log's own box, which shows what was logged.
            EXPECT_FALSE(boxes[0].StartsWith("Notice:")) << boxes[0];
            EXPECT_TRUE(tw::test::LogContains(sentence));
        }
        EXPECT_TRUE(launcher.Starts().empty());
    }
}

TEST_F(XferTransfer, ThroughTheDialerService)
{
    const CDialService::Waits saved = CDialService::GetWaits();
    CDialService::Waits quickWaits;
    quickWaits.tickMs = 100;
    quickWaits.settleMs = 50;
    quickWaits.connectTicks = kLongDialWaitTicks;   // the connection's wait is not tested here
    CDialService::SetWaits(quickWaits);
    ASSERT_TRUE(wxSocketBase::IsInitialized() || wxSocketBase::Initialize());
    tw::test::DialerSim dialer;
    ASSERT_TRUE(dialer.Running());
    {
        CUserConfig config;
        config.WriteText("Connection/connection", "Dezavuviv Odirir");
        config.WriteText("Gateway/autodialhost", "127.0.0.1");
        config.WriteInt("Gateway/autodialport", dialer.Port());
        config.WriteInt("Gateway/connection_timeout", kLongDialWaitTicks);
    }
    sim.Serve("wind.grb", "wind by satellite");
    CActiveFileList files;
    AddActive(files, File("W", "wind.grb"));
    FileXfer* w = Start(files, 1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(wxGetApp().transferRate, 600) << "the dialer's stored rate";
    ASSERT_TRUE(Go(w));
    EXPECT_EQ(w->GetState(), 2) << w->m_log->GetValue();
    EXPECT_TRUE(w->m_log->GetValue().Contains("Connecting through Dezavuviv Odirir")) << w->m_log->GetValue();
    EXPECT_TRUE(dialer.WaitForRequest("dialup"));
    EXPECT_TRUE(dialer.WaitForRequest("hangup"));
    EXPECT_EQ(Close(w), 1);
    EXPECT_EQ(ReadFile(folder + "/wind.grb"), "wind by satellite");
    EXPECT_EQ(ClipboardText(), folder + "/wind.grb\r\n");
    CDialService::SetWaits(saved);
}

// Force Disconnect after files arrived: they are recorded and placed (the
// combined GRIB file made from them), but no viewer or program is started and
// the clipboard keeps what the user had there.
TEST_F(XferTransfer, ForceDisconnectKeepsWhatArrivedAndStartsNothing)
{
    const std::string wind = SampleBytes(3000, 51);
    sim.Serve("wind.grb", wind);
    sim.Serve("forecast.txt", "Seas 1 m.\n");
    const wxString combined = folder + "/all.grb";
    CActiveFileList files;
    for (const char* path : {"/gfs/wind.grb", "/text/forecast.txt"}) {
        Active a;
        a.id = path;
        a.path = path;
        a.folder = folder;
        a.runstat = 4;
        a.runwexpg = 1;
        a.combine = 1;
        a.gribfile = combined;
        AddActive(files, a);
    }
    FileXfer* w = Start(files, 2);
    ASSERT_NE(w, nullptr);
    wxWeakRef<FileXfer> ref(w);
    ASSERT_TRUE(Go(w));
    EXPECT_EQ(w->GetState(), 2) << w->m_log->GetValue();
    Click(w, FileXfer::ID_MENUITEM_FORCE_DISCONNECT, wxEVT_MENU);
    ASSERT_TRUE(tw::test::WaitFor([&] { return !ref && rec.results.size() == 1; }));
    EXPECT_EQ(rec.results[0], 0);

    std::map<wxString, wxString> local;   // by item
    for (size_t i = 0; i < files.GetCount(); ++i)
        local[files.Item(i).FileID] = files.Item(i).LocalPath;
    EXPECT_EQ(local["/gfs/wind.grb"], folder + "/wind.grb");
    EXPECT_EQ(local["/text/forecast.txt"], folder + "/forecast.txt");
    EXPECT_EQ(ReadFile(combined), wind);
    EXPECT_TRUE(launcher.Starts().empty());
    EXPECT_EQ(ClipboardText(), "before");

    // A later transfer that is not forced hands its files on again.
    rec.results.clear();
    w = Start(files, 2);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(Go(w));
    EXPECT_EQ(Close(w), 1);
    EXPECT_FALSE(launcher.Starts().empty());
    EXPECT_EQ(ClipboardText(), folder + "/wind.grb\r\n" + folder + "/forecast.txt\r\n");
}

// A transfer in which a file arrived but could not be placed, or arrived
// corrupt and could not be decompressed, ends with errors; the rate it
// measured is stored all the same.
TEST_F(XferTransfer, PartialTransferStoresItsMeasuredRate)
{
    struct Case {
        const char* name;
        bool placeFails;
    };
    for (const Case& c : {Case{"a file that cannot be placed", true}, Case{"a corrupt compressed file", false}}) {
        SCOPED_TRACE(c.name);
        WriteRate("102400 600");
        rec.results.clear();
        const wxString batch = dir / (c.placeFails ? "rate-placing" : "rate-corrupt");
        ASSERT_TRUE(wxFileName::Mkdir(batch, 0777, wxPATH_MKDIR_FULL));
        sim.SetFaults({"rate=40000"});
        sim.Serve("slow.grb", SampleBytes(80000, 52));
        if (c.placeFails) {
            sim.Serve("bad.grb", SampleBytes(2000, 53));
            ASSERT_TRUE(wxMkdir(batch + "/bad.grb"));
        } else {
            std::string bad = SampleBytes(2000, 54);
            bad.replace(0, 3, "BZh");
            sim.Serve("bad.grb.bz2", bad);
        }
        CActiveFileList files;
        for (const char* name : {"slow.grb", "bad.grb"}) {
            Active a = File(name, name, 0);
            a.folder = batch;
            AddActive(files, a);
        }
        FileXfer* w = Start(files, 2);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(Go(w));
        EXPECT_EQ(w->GetState(), 1) << w->m_log->GetValue();
        EXPECT_FALSE(w->m_log->GetValue().Contains("Transfer done.")) << w->m_log->GetValue();
        const wxString stored = ReadKey("Misc/xfer_rate");
        long network = 0;
        ASSERT_TRUE(stored.BeforeFirst(' ').ToLong(&network)) << stored;
        EXPECT_GT(network, 20000) << stored;
        EXPECT_LT(network, 60000) << stored;
        EXPECT_EQ(w->GetRate(), network) << "the window goes by the measured rate";
        EXPECT_EQ(Close(w), 0);
        EXPECT_EQ(wxGetApp().transferRate, network) << "the application keeps what the window reported";
        EXPECT_EQ(ReadFile(batch + "/slow.grb"), SampleBytes(80000, 52));
        std::map<wxString, wxString> local;   // by item
        for (size_t i = 0; i < files.GetCount(); ++i)
            local[files.Item(i).FileID] = files.Item(i).LocalPath;
        EXPECT_EQ(local["slow.grb"], batch + "/slow.grb");
        EXPECT_EQ(local["bad.grb"], "");
    }
}

// The download folder removed while its files arrive: what arrived is
// written back and placed, and the transfer is done. When the folder cannot
// be made again (a file took its place, or its parent refuses new folders),
// the log does not end as if the transfer was done, the caller hears 0 and
// the notice names every file as received and not kept, with why in words
// (the system's own text is in the log only).
TEST_F(XferTransfer, DownloadFolderRemovedWhileFilesArrive)
{
    enum class Then { MadeAgain, FileInItsPlace, ParentRefuses };
    struct Case {
        const char* name;
        Then then;
        const char* folder;
    };
    for (const Case& c : {Case{"removed", Then::MadeAgain, "removed"},
                          Case{"a file in its place", Then::FileInItsPlace, "taken"},
                          Case{"its parent refuses new folders", Then::ParentRefuses, "refusing/batch"}}) {
        SCOPED_TRACE(c.name);
        rec.results.clear();
        tw::test::ResetUi();
        const wxString batch = dir / c.folder;
        ASSERT_TRUE(wxFileName::Mkdir(batch, 0777, wxPATH_MKDIR_FULL));
        sim.SetFaults({"rate=100000"});
        std::map<wxString, std::string> served;
        served["wind.grb"] = sim.Serve("wind.grb", SampleBytes(3000, 71));
        served["rain.grb"] = sim.Serve("rain.grb", SampleBytes(4000, 72));
        served["swell.grb"] = sim.Serve("swell.grb", SampleBytes(150000, 73));   // about 1.5 s
        CActiveFileList files;
        for (const char* name : {"wind.grb", "rain.grb", "swell.grb"}) {
            Active a = File(name, name, 0);
            a.folder = batch;
            AddActive(files, a);
        }
        FileXfer* w = Start(files, 2);
        ASSERT_NE(w, nullptr);
        Click(w, FileXfer::ID_GO_BUTTON);
        // The first two files are in the temporary folder, the last one is
        // being written there.
        ASSERT_TRUE(tw::test::WaitFor([&] { return w->m_log->GetValue().Contains("Retrieving 'swell.grb'"); }))
            << w->m_log->GetValue();
        std::filesystem::remove_all(std::filesystem::path(batch.fn_str().data()));
        if (c.then == Then::FileInItsPlace)
            WriteFile(batch, "not a folder");
        std::unique_ptr<tw::test::ImmutableFolder> refusing;
        if (c.then == Then::ParentRefuses) {
            refusing = std::make_unique<tw::test::ImmutableFolder>(dir / "refusing");
            if (!refusing->Ready()) {
                CloseAndWait(w);
                GTEST_SKIP() << "this file system or user cannot make a folder immutable";
            }
        }
        ASSERT_TRUE(ReachesEnd(w));
        refusing.reset();
        const wxString log = w->m_log->GetValue();
        if (c.then == Then::MadeAgain) {
            EXPECT_EQ(w->GetState(), 2) << log;
            EXPECT_TRUE(log.EndsWith("Transfer done.\n")) << log;
            EXPECT_EQ(Close(w), 1);
            for (size_t i = 0; i < files.GetCount(); ++i) {
                const CActiveFile& f = files.Item(i);
                EXPECT_EQ(f.LocalPath, batch + "/" + f.FileID);
                EXPECT_TRUE(wxFileExists(f.LocalPath) && ReadFile(f.LocalPath) == served[f.FileID]) << f.FileID;
            }
            EXPECT_TRUE(tw::test::Ui().boxes.empty()) << tw::test::Ui().boxes.front().message;
        } else {
            EXPECT_EQ(w->GetState(), 1) << log;
            EXPECT_FALSE(log.Contains("Transfer done.")) << log;
            EXPECT_TRUE(log.EndsWith("Transfer ended with errors: some files were not received or placed.\n")) << log;
            // Why, in words; the system's own text is in the log only.
            const wxString why = c.then == Then::FileInItsPlace ? batch + " is a file, not a folder"
                                                                : wxString("you have no permission to write there");
            if (c.then == Then::ParentRefuses) {
                EXPECT_TRUE(log.Contains(wxString::FromUTF8(std::strerror(EPERM)))) << log;
            }
            EXPECT_EQ(Close(w), 0);
            EXPECT_TRUE(tw::test::BoxShown("These files were received but could not be kept: the folder " + batch
                                           + "/tmp was removed during the transfer and could not be made again ("
                                           + why + "). They must be downloaded again:\r\n"
                                           "    wind.grb\r\n    rain.grb\r\n    swell.grb\r\n"))
                << wxGetApp().LastTransferOutcome().notice;
            EXPECT_FALSE(wxGetApp().LastTransferOutcome().notice.Contains("did not arrive"))
                << wxGetApp().LastTransferOutcome().notice;
            EXPECT_FALSE(wxGetApp().LastTransferOutcome().notice.Contains(wxString::FromUTF8(std::strerror(EPERM))))
                << wxGetApp().LastTransferOutcome().notice;
            if (c.then == Then::FileInItsPlace) {
                EXPECT_EQ(ReadFile(batch), "not a folder");
            }
        }
    }
}

// The close box while the worker waits for the dialer's answer to a dial,
// which only the main loop reads: the window goes at once, the main loop runs
// on (the dialer is answered and hung up), and the outcome reaches the caller
// only once the worker has ended, without the caller's handler waiting.
TEST_F(XferTransfer, CloseDuringADialHandsTheOutcomeOnOnceTheWorkerEnded)
{
    const CDialService::Waits saved = CDialService::GetWaits();
    CDialService::Waits quickWaits;
    quickWaits.tickMs = 100;
    quickWaits.settleMs = 50;
    quickWaits.connectTicks = kLongDialWaitTicks;   // the connection's wait is not tested here
    CDialService::SetWaits(quickWaits);
    ASSERT_TRUE(wxSocketBase::IsInitialized() || wxSocketBase::Initialize());
    // A handler that waited for the worker would hold up the main loop, and
    // with it the dialer's answer the worker waits for, until this time-out.
    // The dial lasts until the close has been asked for.
    tw::test::TempDir holdDir;
    const wxString release = holdDir / "release";
    tw::test::DialerSim dialer({"--hold-dial", release.ToStdString()});
    ASSERT_TRUE(dialer.Running());
    {
        CUserConfig config;
        config.WriteText("Connection/connection", "Dezavuviv Odirir");
        config.WriteText("Gateway/autodialhost", "127.0.0.1");
        config.WriteInt("Gateway/autodialport", dialer.Port());
        config.WriteInt("Gateway/connection_timeout", kLongDialWaitTicks);
    }
    sim.Serve("wind.grb", "wind by satellite");
    CActiveFileList files;
    AddActive(files, File("W", "wind.grb"));
    FileXfer* w = Start(files, 1);
    ASSERT_NE(w, nullptr);
    wxWeakRef<FileXfer> ref(w);
    int liveAtDone = -1;
    long handlerMs = -1;
    rec.onDone = [&](wxCommandEvent& e) {
        liveAtDone = FileXfer::LiveWorkers();
        wxStopWatch watch;
        wxGetApp().FileTransferEpilogue(files, e.GetInt() != 0, nullptr);
        handlerMs = watch.Time();
    };
    Click(w, FileXfer::ID_GO_BUTTON);
    ASSERT_TRUE(dialer.WaitForRequest("dialup"));
    EXPECT_TRUE(w->InitiateWindowClose(true));
    EXPECT_FALSE(w->IsShown());
    ASSERT_TRUE(tw::test::WriteFile(release, ""));
    ASSERT_TRUE(tw::test::WaitFor([&] { return !ref && rec.results.size() == 1; }));
    EXPECT_EQ(rec.results[0], 0);
    EXPECT_EQ(liveAtDone, 0) << "the outcome came while the worker still ran";
    EXPECT_LT(handlerMs, static_cast<long>(kLongDialWaitTicks * quickWaits.tickMs))
        << "the done-handler waited for the worker";
    EXPECT_TRUE(dialer.WaitForRequest("hangup"));
    EXPECT_FALSE(wxFileExists(folder + "/wind.grb"));
    CDialService::SetWaits(saved);
}

// The transfer worker held after the wake of a stop, as a busy machine that
// does not run it for a while holds it. Every poll of the program goes
// through this stand-in for the system's poll, which passes it on unchanged;
// while a test watches the gateway's port, the worker's waits on its
// connection to it are seen, and once a hold is asked for, the first of them
// that the stop's wake ends is held until the connection is shut down (the
// close's stop by force came).
namespace {

std::atomic<int> g_watchedPort {0};
std::atomic<bool> g_holdNextWake {false};
std::atomic<int> g_linkWaitMs {-1};   // the time-out of the worker's wait under way; -1: none
std::atomic<int> g_wakesHeld {0};
std::atomic<bool> g_cutWhileHeld {false};

bool PeerPortIs(int fd, int port)
{
    sockaddr_in peer {};
    socklen_t length = sizeof peer;
    return ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 && peer.sin_family == AF_INET
           && ntohs(peer.sin_port) == port;
}

// Watches the worker's waits on its connection to `port` while it lives.
class HeldWake
{
public:
    explicit HeldWake(int port)
    {
        g_wakesHeld = 0;
        g_cutWhileHeld = false;
        g_holdNextWake = false;
        g_watchedPort = port;
    }
    ~HeldWake()
    {
        g_holdNextWake = false;
        g_watchedPort = 0;
    }
    HeldWake(const HeldWake&) = delete;
    HeldWake& operator=(const HeldWake&) = delete;

    // The worker waits for the paused link (a wait longer than the one after
    // which it syncs what arrived).
    static bool WaitsOnThePausedLink() { return g_linkWaitMs.load() > CIPGlue::kWriteDelayMs; }
    static void HoldNextWake() { g_holdNextWake = true; }
    // Waits held, and whether the connection was shut down while one was.
    static int Held() { return g_wakesHeld.load(); }
    static bool CutWhileHeld() { return g_cutWhileHeld.load(); }
};

} // namespace

extern "C" int poll(pollfd* fds, nfds_t count, int timeout)
{
    using Poll = int (*)(pollfd*, nfds_t, int);
    static const Poll real = reinterpret_cast<Poll>(::dlsym(RTLD_NEXT, "poll"));
    const int port = g_watchedPort.load();
    // The worker waits on its connection and its wake handle.
    if (port == 0 || count != 2 || fds[1].events != POLLIN || !PeerPortIs(fds[0].fd, port))
        return real(fds, count, timeout);
    g_linkWaitMs = timeout;
    const int rc = real(fds, count, timeout);
    g_linkWaitMs = -1;
    if (rc > 0 && fds[0].revents == 0 && (fds[1].revents & POLLIN) && g_holdNextWake.exchange(false)) {
        pollfd link {fds[0].fd, POLLRDHUP, 0};
        g_cutWhileHeld = real(&link, 1, tw::test::kHangGuardMs) > 0;
        ++g_wakesHeld;
    }
    return rc;
}

// A termination signal (SIGTERM, SIGHUP: the session ends) while a transfer
// runs: the transfer window is closed as its close box closes it and waited
// for, so what arrived is placed and the outcome reaches the window that
// asked, and only then the main window is closed.
class SignalClose : public XferTransfer
{
protected:
    void SetUp() override
    {
        XferTransfer::SetUp();
        // The close waits as the program's own: the close box gives the
        // worker 100 ms to end by itself before it is stopped by force.
        FileXfer::SetCloseTimings(100, 300);
        main = new wxFrame(nullptr, wxID_ANY, "Main Window");
        main->Show();
        app.topWindow = main;
        watch = std::make_unique<library_test::SignalCloseWatch>(main);
    }
    void TearDown() override
    {
        // The end of the program as OnExit makes it (this also ends the
        // signal close's own wait, which would end the process).
        app.Shutdown();
        tw::DismissMessageBoxes(false);
        tw::test::ResetUi();
        if (main)
            main->Destroy();
        app.topWindow = nullptr;
        XferTransfer::TearDown();
    }

    // Waits until the main window is gone (or the watch saw the program
    // give up on the others), then ends as OnExit would.
    bool ProgramEnds()
    {
        const bool ended = tw::test::WaitFor([&] { return !main || watch->GaveUp(); });
        app.Shutdown();
        return ended;
    }

    TidewrightApp& app = wxGetApp();
    wxWeakRef<wxFrame> main;
    // Whether the main window was closed before the others were gone.
    std::unique_ptr<library_test::SignalCloseWatch> watch;
};

TEST_F(SignalClose, WhatArrivedIsPlacedBeforeTheProgramEnds)
{
    sim.SetFaults({"rate=15000"});
    const std::string first = SampleBytes(2000, 61);
    sim.ServeWithCompressed("first.grb", first);
    for (const char* name : {"second.grb", "third.grb", "fourth.grb"})
        sim.ServeWithCompressed(name, SampleBytes(60000, 62));
    CActiveFileList files;
    for (const char* name : {"first.grb", "second.grb", "third.grb", "fourth.grb"})
        AddActive(files, File(name, name));
    FileXfer* w = Start(files, 1);
    ASSERT_NE(w, nullptr);
    wxWeakRef<FileXfer> ref(w);
    EXPECT_EQ(w->GetParent(), main.get());
    Click(w, FileXfer::ID_GO_BUTTON);
    ASSERT_TRUE(tw::test::WaitFor([&] { return w->m_log->GetValue().Contains("Retrieving 'second.grb.bz2'"); }))
        << w->m_log->GetValue();
    EXPECT_TRUE(wxFileExists(folder + "/tmp/first.grb.bz2")) << "arrived whole, not yet placed";

    app.CloseOnSignal();
    ASSERT_TRUE(ProgramEnds()) << "the main window was closed";
    ASSERT_FALSE(watch->GaveUp()) << "the main window was closed before the transfer window had gone";
    EXPECT_FALSE(ref) << "the transfer window went before it";
    ASSERT_EQ(rec.results.size(), 1u) << "the outcome reached the window that asked for the transfer";
    EXPECT_EQ(rec.results[0], 0);
    EXPECT_TRUE(FileXfer::WaitForWorkers(tw::test::kHangGuardMs));

    EXPECT_TRUE(ReadFile(folder + "/first.grb") == first) << "decompressed and placed";
    EXPECT_FALSE(wxFileExists(folder + "/tmp/first.grb.bz2"));
    EXPECT_TRUE(wxFileExists(folder + "/tmp/second.grb.bz2")) << "the file under way stays for a resume";
    EXPECT_FALSE(wxFileExists(folder + "/second.grb"));
    std::map<wxString, wxString> local;   // by item
    for (size_t i = 0; i < files.GetCount(); ++i)
        local[files.Item(i).FileID] = files.Item(i).LocalPath;
    EXPECT_EQ(local["first.grb"], folder + "/first.grb") << "the epilogue ran";
    EXPECT_EQ(local["second.grb"], "");
}

// The link pauses after the first file (the gateway sends nothing more and
// keeps its connection open, far within the transfer's time-out): the close
// box, and then a termination signal, stop the transfer at once, not after
// the pause in which the worker may end by itself; the file that arrived
// whole is placed before the window goes and the epilogue sees it arrived,
// and what arrived of the next one stays for a resume. So it is also when
// the machine does not run the worker between the close's request to stop
// and its stop by force 100 ms later (held here after the request's wake
// until the connection is cut): the forced stop cuts the connection, and
// placing needs none.
TEST_F(SignalClose, AStopOnAPausedLinkPlacesWhatArrived)
{
    const std::string first = SampleBytes(2000, 64);
    sim.ServeWithCompressed("first.grb", first);
    sim.ServeWithCompressed("second.grb", SampleBytes(60000, 65));
    const std::string packedFirst = ReadFile(sim.Root() + "/first.grb.bz2");
    const std::string packedSecond = ReadFile(sim.Root() + "/second.grb.bz2");
    sim.Configure("skipper", "s3cret", 120);
    sim.SetFaults({"stall-after=" + std::to_string(packedFirst.size() + 300)});
    const struct {
        const char* name;
        bool bySignal;
        bool held;   // the worker held after the stop's wake until the stop by force
    } cases[] = {
        // The close box first (the main window stays), then the signal.
        {"close box", false, false},
        {"close box, the worker held after its wake", false, true},
        {"termination signal", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool bySignal = c.bySignal;
        wxRemoveFile(folder + "/first.grb");
        wxRemoveFile(folder + "/tmp/second.grb.bz2");
        rec.results.clear();
        CActiveFileList files;
        AddActive(files, File("first.grb", "first.grb"));
        AddActive(files, File("second.grb", "second.grb"));
        std::optional<HeldWake> hold;
        if (c.held)
            hold.emplace(sim.Port());
        FileXfer* w = Start(files, 1);
        ASSERT_NE(w, nullptr);
        wxWeakRef<FileXfer> ref(w);
        Click(w, FileXfer::ID_GO_BUTTON);
        ASSERT_TRUE(tw::test::WaitFor(
            [&] { return w->m_log->GetValue().Contains("Retrieving 'second.grb.bz2'"); }))
            << w->m_log->GetValue();
        EXPECT_TRUE(wxFileExists(folder + "/tmp/first.grb.bz2")) << "arrived whole, not yet placed";
        if (c.held) {
            ASSERT_TRUE(tw::test::WaitFor([] { return HeldWake::WaitsOnThePausedLink(); }));
            HeldWake::HoldNextWake();
        }

        if (bySignal) {
            app.CloseOnSignal();
            ASSERT_TRUE(ProgramEnds()) << "the main window was closed";
            ASSERT_FALSE(watch->GaveUp()) << "the main window was closed before the transfer window had gone";
        } else {
            w->Close();
            ASSERT_TRUE(tw::test::WaitFor([&] { return !ref && !rec.results.empty(); }));
        }
        EXPECT_FALSE(ref);
        ASSERT_EQ(rec.results.size(), 1u) << "the outcome reached the window that asked for the transfer";
        EXPECT_EQ(rec.results[0], 0);
        EXPECT_TRUE(FileXfer::WaitForWorkers(tw::test::kHangGuardMs));

        EXPECT_TRUE(ReadFile(folder + "/first.grb") == first) << "decompressed and placed";
        EXPECT_FALSE(wxFileExists(folder + "/tmp/first.grb.bz2"));
        const std::string kept = ReadFile(folder + "/tmp/second.grb.bz2");
        EXPECT_LE(kept.size(), 300u);
        EXPECT_EQ(kept, packedSecond.substr(0, kept.size())) << "what arrived of it stays for a resume";
        EXPECT_FALSE(wxFileExists(folder + "/second.grb"));
        std::map<wxString, wxString> local;   // by item
        for (size_t i = 0; i < files.GetCount(); ++i)
            local[files.Item(i).FileID] = files.Item(i).LocalPath;
        EXPECT_EQ(local["first.grb"], folder + "/first.grb") << "the epilogue sees it arrived";
        EXPECT_EQ(local["second.grb"], "");
        if (c.held) {
            EXPECT_EQ(HeldWake::Held(), 1) << "the worker was held after its wake";
            EXPECT_TRUE(HeldWake::CutWhileHeld()) << "the stop by force came while it was held";
        }
    }
}

// The signal comes while a box of the desktop's own is up (here the resume
// question): the box is closed as its close box closes it, the partial file
// stays, and the program ends once it is gone, without waiting out the 5 s
// that a window which does not close is given (should the program give up on
// the box, the watch ends it; should it do nothing, the box is answered with
// Escape once the guard has passed).
TEST_F(SignalClose, AMessageBoxUpDoesNotHoldTheEndBack)
{
    if (tw::FindExecutable("xdotool").empty())
        GTEST_SKIP() << "xdotool is not installed";
    CActiveFileList files;
    std::string partial;
    FileXfer* w = StartWithPartialWind(files, 63, partial);
    ASSERT_NE(w, nullptr);

    app.InstallTerminationSignals();
    tw::SetMessageBoxHandler({});   // the real box
    std::atomic<bool> shown {false}, escaped {false};
    std::thread helper([&] {
        shown = tw::test::WindowShown("Notice");
        if (!shown)
            return;
        kill(getpid(), SIGTERM);
        const auto guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(tw::test::kHangGuardMs);
        while (tw::test::WindowShown("Notice", 0) && !watch->Closed() && std::chrono::steady_clock::now() < guard)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!watch->Closed() && tw::test::WindowShown("Notice", 0))
            escaped = tw::test::EscapeOnWindow("Notice");
    });
    Click(w, FileXfer::ID_GO_BUTTON);
    const bool ended = ProgramEnds();
    helper.join();

    ASSERT_TRUE(shown) << "the resume question came";
    EXPECT_FALSE(escaped) << "the box stayed up and the main window was not closed";
    ASSERT_TRUE(ended);
    ASSERT_FALSE(watch->GaveUp())
        << "the main window was closed with the box still up: a window that does not close is given 5 s";
    ASSERT_EQ(rec.results.size(), 1u);
    EXPECT_EQ(rec.results[0], 0);
    EXPECT_TRUE(FileXfer::WaitForWorkers(tw::test::kHangGuardMs));
    EXPECT_EQ(ReadFile(folder + "/tmp/wind.grb.bz2"), partial) << "a question cancelled by the signal keeps it";
    EXPECT_FALSE(wxFileExists(folder + "/wind.grb"));
}

// The whole road as the Library window runs it, with the application started
// as a user starts it.
class XferRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        startup_test::ResetApp();
        ASSERT_TRUE(sim.Running());
    }
    void TearDown() override
    {
        if (FileXfer* w = FindXfer())
            CloseAndWait(w);
        startup_test::ResetApp();
    }

    TidewrightApp& app = wxGetApp();
    tw::test::TempHome home;
    QuickClose quick;
    GatewaySim sim;
};

TEST_F(XferRoad, LibraryDownloadFromStartToClipboard)
{
    using startup_test::InsertProducts;
    ASSERT_TRUE(CInit::InitializeAppFolders());
    const wxString catalogue = tw::UserDataDir() + "/DB/zir.db";
    startup_test::Exec(catalogue, "DELETE FROM products");
    InsertProducts(catalogue, {{0, 0, 0, "GRIB", "Atlantic", "Wind", "TW-WIND", "Wind", "/gfs/wind.grb"},
                               {0, 0, 0, "GRIB", "Atlantic", "Waves", "TW-WAVE", "Waves", "/gfs/waves.grb"},
                               {1, 0, 0, "Text", "Atlantic", "Forecast", "TW-TEXT", "Forecast", "/text/forecast.txt"},
                               {2, 0, 0, "Charts", "Atlantic", "Surface", "TW-CHART", "Chart", "/charts/surface.png"},
                               {1, 0, 0, "Text", "Atlantic", "Gone", "TW-GONE", "Gone", "/text/refused.txt"}});
    startup_test::WriteSetting("General/DefaultView", "Batch");
    sim.Configure();
    WriteRate("102400 600");
    ASSERT_TRUE(app.Startup());
    auto* library = dynamic_cast<BatchWindow*>(app.topWindow);
    ASSERT_NE(library, nullptr);

    // One user batch: chart viewer for text and images, GRIB viewer, and one
    // combined GRIB file.
    app.GetUserDb()->ExecuteUpdate("UPDATE batches SET status=0 WHERE ID>1");
    const wxString folder = home.Documents() + "/Weather Files/Road";
    ASSERT_TRUE(wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL));
    CBatch batch;
    batch.info.title = "Road";
    batch.info.folder = folder;
    batch.info.runstat = 4;
    batch.info.runwexpg = 1;
    batch.info.bCombineGribs = 1;
    batch.info.gribfile = folder + "/all.grb";
    for (const char* id : {"TW-WIND", "TW-WAVE", "TW-TEXT", "TW-CHART", "TW-GONE"}) {
        CFileInfo item;
        ASSERT_TRUE(app.FindFileInfo(item, id)) << id;
        item.info.status = 1;
        batch.items.Add(item);
    }
    const int batchId = CBatchFolder::Instance()->AddBatch(&batch, -1);
    ASSERT_GT(batchId, 2);

    // Older files: the refused item's must not pass for new, the old
    // combined file is replaced.
    WriteFile(folder + "/refused.txt", "OLD REFUSED");
    WriteFile(folder + "/all.grb", "OLD COMBINED");
    const std::string wind = SampleBytes(3000, 1), waves = SampleBytes(5000, 2);
    sim.Serve("wind.grb", wind);
    sim.ServeWithCompressed("waves.grb", waves);
    sim.Serve("forecast.txt", "Winds NW 20 kt.\n");
    sim.Serve("surface.png", "PNG bytes");
    sim.Serve("refused.txt", "NEW REFUSED");
    sim.SetFaults({"refuse=refused.txt"});
    double basicLat = 0, basicLon = 0;
    int basicWidth = 0;
    tw::basic::ReadBasicArea(tw::TheShell().GetUserDb(), basicLat, basicLon, basicWidth);

    RecordingLauncher launcher;
    FakeApps apps;
    SetClipboardText("before");

    wxCommandEvent start(wxEVT_MENU);
    library->OnStart(start);
    FileXfer* w = FindXfer();
    ASSERT_NE(w, nullptr);
    wxWeakRef<FileXfer> ref(w);
    EXPECT_EQ(w->GetTitle(), "File Transfer and Control Status");
    EXPECT_FALSE(library->IsEnabled()) << "the transfer window is modal";
    EXPECT_EQ(w->m_priceLabel->GetLabelText(), "Download Price: $6.25");
    EXPECT_EQ(w->m_approxSize->GetLabelText(), "500Kb");
    EXPECT_EQ(w->m_approxTime->GetLabelText(), "00:05") << "500 KB at the stored 102400 bytes a second";

    Click(w, FileXfer::ID_GO_BUTTON);
    ASSERT_TRUE(ReachesEnd(w));
    const wxString log = w->m_log->GetValue();
    EXPECT_EQ(w->GetState(), 2) << log;
    for (const char* line : {"Retrieving 'wind.grb'.", "Retrieving 'waves.grb.bz2'.", "Retrieving 'forecast.txt'.",
                             "Transfer done."})
        EXPECT_TRUE(log.Contains(line)) << line << "\n" << log;
    EXPECT_TRUE(w->m_goButton->IsEnabled());
    EXPECT_EQ(w->Queue()->MaxOutstanding(), 1) << "never more than one update waiting";
    EXPECT_LT(w->m_updatesHandled, w->Queue()->Posted() + 1);
    w->Raise();
    tw::test::Screenshot(w, wxFileName::GetTempDir() + "/tw-transfer-window.png");

    Click(w, FileXfer::ID_CLOSE_BUTTON);
    ASSERT_TRUE(tw::test::WaitFor([&] { return !ref; }));
    tw::test::Pump(50);
    EXPECT_TRUE(library->IsEnabled());

    // Placed, decompressed and combined.
    EXPECT_EQ(ReadFile(folder + "/wind.grb"), wind);
    EXPECT_EQ(ReadFile(folder + "/waves.grb"), waves);
    EXPECT_EQ(ReadFile(folder + "/forecast.txt"), "Winds NW 20 kt.\n");
    EXPECT_EQ(ReadFile(folder + "/refused.txt"), "OLD REFUSED");
    EXPECT_EQ(ReadFile(folder + "/all.grb"), wind + waves) << "this transfer's GRIB files, in sorted order";

    // Viewers, each started once without a file before its first file.
    const std::vector<std::vector<wxString>> expected = {
        {apps.Chart()},
        {apps.Chart(), folder + "/surface.png"},
        {apps.Chart(), folder + "/forecast.txt"},
        {apps.Grib()},
        {apps.Grib(), folder + "/all.grb"},
    };
    EXPECT_EQ(launcher.Starts(), expected);

    // The clipboard has what arrived, in the processing order; the refused
    // item's older file is not among them.
    EXPECT_EQ(ClipboardText(), folder + "/wind.grb\r\n" + folder + "/waves.grb\r\n" + folder + "/surface.png\r\n"
                                   + folder + "/forecast.txt\r\n");
    EXPECT_EQ(app.transferList.GetCount(), 0u) << "the epilogue drained the list";
    // The user is told which file did not arrive.
    // The user is told by its catalogue title, with the file name after.
    EXPECT_TRUE(tw::test::BoxShown("This file did not arrive:\r\n    Gone: TW-GONE.grb\r\n"));
    EXPECT_FALSE(app.LastTransferOutcome().complete);

    // The Library window sent the home area and, the area being unchanged,
    // got none back: the Basic batch's area stays.
    bool pos = false;
    for (const std::string& line : sim.ReceivedLines())
        pos = pos || line.rfind("pos ", 0) == 0;
    EXPECT_TRUE(pos);
    double lat = 0, lon = 0;
    int width = 0;
    tw::basic::ReadBasicArea(tw::TheShell().GetUserDb(), lat, lon, width);
    EXPECT_EQ(lat, basicLat);
    EXPECT_EQ(width, basicWidth);

    // Opening one downloaded item from a list: the GRIB viewer once without
    // a file, then with it; the path on the clipboard.
    launcher.Clear();
    app.ViewItemGlobal("TW-WIND", batchId);
    const std::vector<std::vector<wxString>> view = {{apps.Grib()}, {apps.Grib(), folder + "/wind.grb"}};
    EXPECT_EQ(launcher.Starts(), view);
    EXPECT_EQ(ClipboardText(), folder + "/wind.grb\r\n");
    launcher.Clear();
    app.ViewItemGlobal("NOT-THERE", batchId);
    EXPECT_TRUE(tw::test::BoxShown("Cannot find in product list: NOT-THERE"));
    EXPECT_TRUE(launcher.Starts().empty());
}
