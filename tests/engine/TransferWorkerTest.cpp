// The transfer worker end to end against the gateway stand-in, with an
// observer that records every report: receiving, decompression, the date
// archive, placement, resume after a cut connection, hostile names, a full
// disk and stopping.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include <bzlib.h>
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <sys/fanotify.h>
#include <sys/wait.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utime.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/socket.h>

#include "support/DiskStandIn.h"
#include "support/ImmutableFolder.h"
#include "support/SmallDisk.h"
#include "core/UnwritableFolder.h"
#include "support/GatewaySim.h"
#include "core/Registry.h"
#include "core/SocketErrorText.h"
#include "model/FileList.h"
#include "support/TestSupport.h"
#include "engine/transfer/IpGlue.h"
#include "engine/transfer/XferSocket.h"

using tw::test::GatewaySim;
using tw::test::ReadFile;
using tw::test::SampleBytes;
using tw::test::WriteFile;

namespace {

// A transfer time-out (seconds) far beyond every wait of these tests: a
// stop that ends the wait on a silent link is seen to end it, not to wait
// for the time-out.
constexpr int kBeyondEveryWait = 3 * tw::test::kHangGuardMs / 1000;

// Records every report as one text, in order.
class RecordingObserver : public ITransferObserver
{
public:
    void TransferEntry() override { Add("Entry"); }
    void TransferExit() override
    {
        Add("Exit");
        std::lock_guard<std::mutex> lock(m_lock);
        m_exited = true;
        m_cond.notify_all();
    }
    void TransferBegin(const wxString& text, const wxTimeSpan&, int totalBytes) override
    {
        Add("Begin " + std::to_string(totalBytes) + " " + std::string(text.utf8_str()));
        if (onBegin)
            onBegin();
    }
    void TransferDone(const wxString& text, bool ok) override
    {
        Add(std::string("Done ") + (ok ? "ok " : "failed ") + std::string(text.utf8_str()));
    }
    void TransferStatus(const wxString& text) override { Add("Status " + std::string(text.utf8_str())); }
    void TransferElapsedTime(const wxTimeSpan& file, const wxTimeSpan& total) override
    {
        Add("Elapsed " + std::to_string(file.GetMilliseconds().ToLong()) + " "
            + std::to_string(total.GetMilliseconds().ToLong()));
    }
    void TransferProgress(int filePercent, int totalPercent) override
    {
        Add("Progress " + std::to_string(filePercent) + " " + std::to_string(totalPercent));
    }
    void TransferFileBegin(const wxString& name, int size, const wxTimeSpan&) override
    {
        Add("FileBegin " + std::string(name.utf8_str()) + " " + std::to_string(size));
        if (onFileBegin)
            onFileBegin();
    }
    void TransferFileDone(const wxString& name, bool ok) override
    {
        Add("FileDone " + std::string(name.utf8_str()) + (ok ? " ok" : " failed"));
        if (onFileDone)
            onFileDone();
    }
    int TransferMessageBox(const wxString& text, const wxString&, int) override
    {
        Add("Box " + std::string(text.utf8_str()));
        std::lock_guard<std::mutex> lock(m_lock);
        if (answers.empty())
            return wxCANCEL;
        int a = answers.front();
        answers.pop_front();
        return a;
    }

    // Waits for the worker's exit (up to the hang guard).
    bool WaitForExit()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_cond.wait_for(lock, std::chrono::milliseconds(tw::test::kHangGuardMs), [&] { return m_exited; });
    }
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_events;
    }
    std::vector<std::string> Starting(const std::string& prefix)
    {
        std::vector<std::string> out;
        for (const auto& e : Events())
            if (e.rfind(prefix, 0) == 0)
                out.push_back(e);
        return out;
    }
    bool Has(const std::string& fragment)
    {
        for (const auto& e : Events())
            if (e.find(fragment) != std::string::npos)
                return true;
        return false;
    }
    std::string All()
    {
        std::string out;
        for (const auto& e : Events())
            out += e + "\n";
        return out;
    }

    std::deque<int> answers;
    std::function<void()> onBegin;
    std::function<void()> onFileBegin;
    std::function<void()> onFileDone;

private:
    void Add(const std::string& e)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_events.push_back(e);
    }
    std::mutex m_lock;
    std::condition_variable m_cond;
    std::vector<std::string> m_events;
    bool m_exited = false;
};

struct Folder {
    explicit Folder(const wxString& root)
    {
        path = root + "/Weather Files/My Batch";
        wxFileName::Mkdir(path + "/tmp", 0777, wxPATH_MKDIR_FULL);
    }
    wxString Tmp(const wxString& file) const { return path + "/tmp/" + file; }
    wxString Final(const wxString& file) const { return path + "/" + file; }
    void Add(CFileList& list, const wxString& serverPath, const wxString& compression = "") const
    {
        wxString name = serverPath.AfterLast('/');
        list.Add(serverPath, Tmp(name), Final(name), name, compression, "1.00", false, 0, 0, 0);
    }
    wxArrayString TmpFiles() const
    {
        wxArrayString files;
        wxDir::GetAllFiles(path + "/tmp", &files);
        return files;
    }
    wxString path;
};

class TransferWorker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.Running()) << "gateway stand-in did not start";
        sim.Configure();
    }

    // Runs one transfer of `list` to its end and returns its observer's
    // record (the observer stays valid for the test).
    RecordingObserver& Run(CFileList& list, bool disableCompression = false, long rate = 100000)
    {
        observers.emplace_back(std::make_unique<RecordingObserver>());
        RecordingObserver& observer = *observers.back();
        observer.answers = answers;
        answers.clear();
        Start(observer, list, disableCompression, rate);
        EXPECT_TRUE(observer.WaitForExit()) << observer.All();
        return observer;
    }

    CXferSocketThread* Start(RecordingObserver& observer, CFileList& list, bool disableCompression = false,
                             long rate = 100000)
    {
        auto* worker = new CXferSocketThread(&observer, disableCompression);
        CXferLocation position;
        worker->SetupFileDownload(&list, position, rate, nullptr);
        return Launch(worker);
    }

    // Runs a worker set up by the test.
    static CXferSocketThread* Launch(CXferSocketThread* worker)
    {
        EXPECT_EQ(worker->Create(), wxTHREAD_NO_ERROR);
        EXPECT_EQ(worker->Run(), wxTHREAD_NO_ERROR);
        return worker;
    }

    static void SetArchive(bool on)
    {
        CUserConfig config;
        config.WriteBool("Misc/archive", on);
    }

    tw::test::TempHome home;
    tw::test::TempDir dir;
    GatewaySim sim;
    std::deque<int> answers;
    std::vector<std::unique_ptr<RecordingObserver>> observers;
};

TEST_F(TransferWorker, SeveralFilesOneCompressed)
{
    std::string a = sim.Serve("a.grb", SampleBytes(70000, 1));
    std::string b = sim.ServeWithCompressed("b.grb", std::string(200000, 'b') + SampleBytes(3000, 2));
    std::string c = sim.Serve("c.txt", "forecast text\n");
    Folder folder(dir.Path());
    CFileList list;
    folder.Add(list, "gfs/a.grb");
    folder.Add(list, "wx/b.grb", "bz");
    folder.Add(list, "c.txt");
    RecordingObserver& o = Run(list);

    EXPECT_EQ(ReadFile(folder.Final("a.grb")), a);
    EXPECT_EQ(ReadFile(folder.Final("b.grb")), b);
    EXPECT_EQ(ReadFile(folder.Final("c.txt")), c);
    EXPECT_FALSE(wxFileExists(folder.Final("b.grb.bz2")));
    EXPECT_EQ(list.Item(1).finalPath, folder.Final("b.grb"));
    EXPECT_TRUE(folder.TmpFiles().empty()) << folder.TmpFiles().size();

    std::vector<std::string> events = o.Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "Entry");
    EXPECT_EQ(events.back(), "Exit");
    EXPECT_EQ(events[events.size() - 2], "Done ok Transfer done.\n");
    int total = static_cast<int>(a.size() + ReadFile(sim.Root() + "/b.grb.bz2").size() + c.size());
    EXPECT_TRUE(o.Has("Begin " + std::to_string(total) + " Downloading 3 files. Total data transfer size = "
                      + std::to_string(total) + " bytes\n"))
        << o.All();
    EXPECT_EQ(o.Starting("FileDone"),
              std::vector<std::string>({"FileDone gfs/a.grb ok", "FileDone wx/b.grb ok", "FileDone c.txt ok"}));
    EXPECT_TRUE(o.Has("Status Opening connection to 127.0.0.1\n"));
    EXPECT_TRUE(o.Has("Status Copying files to destination...\n"));
    EXPECT_TRUE(o.Has("Status Decompressing " + std::string(folder.Tmp("b.grb.bz2").utf8_str()) + " --> "
                      + std::string(folder.Tmp("b.grb").utf8_str()) + "\n"));
    // The last progress report of the transfer shows it complete.
    std::vector<std::string> progress = o.Starting("Progress");
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), "Progress 100 100");
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(list.GetFileError(i).empty());
}

// A corrupt compressed file: reported, nothing placed for it, both temporary
// files gone, the entry does not pass for received and the transfer ends
// with errors.
TEST_F(TransferWorker, CorruptCompressedFile)
{
    std::string good = sim.Serve("a.grb", SampleBytes(5000, 3));
    std::string bad = SampleBytes(4000, 4);
    bad.replace(0, 3, "BZh");
    sim.Serve("bad.grb.bz2", bad);
    Folder folder(dir.Path());
    CFileList list;
    folder.Add(list, "bad.grb.bz2");
    folder.Add(list, "a.grb");
    RecordingObserver& o = Run(list);

    EXPECT_TRUE(o.Has("Status Decompress of " + std::string(folder.Tmp("bad.grb.bz2").utf8_str()) + " failed.\n"))
        << o.All();
    EXPECT_FALSE(wxFileExists(folder.Final("bad.grb")));
    EXPECT_FALSE(wxFileExists(folder.Final("bad.grb.bz2")));
    EXPECT_TRUE(folder.TmpFiles().empty());
    EXPECT_TRUE(list.GetFileError(0).StartsWith("Decompress of ")) << list.GetFileError(0);
    EXPECT_EQ(ReadFile(folder.Final("a.grb")), good);
    // The file arrived and was not placed: the transfer did not fully succeed.
    EXPECT_TRUE(o.Has("Done failed Transfer ended with errors: some files were not received or placed.\n"))
        << o.All();
    EXPECT_FALSE(o.Has("Done ok Transfer done.\n"));
}

// With archiving on, the older destination goes into the folder of its own
// modification date under its own time; with it off nothing is kept.
TEST_F(TransferWorker, DateArchive)
{
    const char* savedTz = std::getenv("TZ");
    std::string oldTz = savedTz ? savedTz : "";
    setenv("TZ", "UTC", 1);
    tzset();

    for (bool archive : {true, false}) {
        SCOPED_TRACE(archive ? "archive on" : "archive off");
        tw::test::TempDir work;
        Folder folder(work.Path());
        std::string fresh = sim.Serve("a.grb", SampleBytes(3000, 5));
        WriteFile(folder.Final("a.grb"), "yesterday's file");
        // 2024-03-09 23:59:58 UTC
        utimbuf times {1710028798, 1710028798};
        ASSERT_EQ(utime(folder.Final("a.grb").fn_str(), &times), 0);
        SetArchive(archive);
        CFileList list;
        folder.Add(list, "a.grb");
        RecordingObserver& o = Run(list);
        EXPECT_TRUE(o.Has("Done ok Transfer done.\n")) << o.All();
        EXPECT_EQ(ReadFile(folder.Final("a.grb")), fresh);
        wxString archived = folder.path + "/20240309/235958.a.grb";
        EXPECT_EQ(wxFileExists(archived), archive);
        EXPECT_EQ(wxDirExists(folder.path + "/20240309"), archive);
        if (archive) {
            EXPECT_EQ(ReadFile(archived), "yesterday's file");
        }
    }

    if (savedTz)
        setenv("TZ", oldTz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// A connection cut in the middle of the second of three files: nothing is
// placed, the received bytes stay; the next transfer asks once, resumes each
// file from its size, and the placed files equal the sources byte for byte.
TEST_F(TransferWorker, CutConnectionThenResume)
{
    std::string a = sim.Serve("a.grb", SampleBytes(300000, 6));
    std::string b = sim.Serve("b.grb", SampleBytes(500000, 7));
    std::string c = sim.Serve("c.grb", SampleBytes(200000, 8));
    sim.SetFaults({"cut-after=450000"});
    Folder folder(dir.Path());
    auto makeList = [&](CFileList& list) {
        folder.Add(list, "a.grb");
        folder.Add(list, "b.grb");
        folder.Add(list, "c.grb");
    };
    CFileList first;
    makeList(first);
    RecordingObserver& cut = Run(first);
    EXPECT_TRUE(cut.Has("Status Network read operation error (")) << cut.All();
    EXPECT_TRUE(cut.Starting("Done").empty());
    EXPECT_EQ(cut.Events().back(), "Exit");
    EXPECT_FALSE(wxFileExists(folder.Final("a.grb")));
    EXPECT_FALSE(wxFileExists(folder.Final("b.grb")));
    EXPECT_EQ(ReadFile(folder.Tmp("a.grb")), a);
    EXPECT_EQ(ReadFile(folder.Tmp("b.grb")), b.substr(0, 150000));
    for (size_t i = 0; i < 3; ++i)
        EXPECT_FALSE(first.GetFileError(i).empty()) << i;

    sim.SetFaults({});
    answers.push_back(wxYES);
    CFileList second;
    makeList(second);
    RecordingObserver& resumed = Run(second);
    EXPECT_EQ(resumed.Starting("Box").size(), 1u);
    EXPECT_TRUE(resumed.Has("Done ok Transfer done.\n")) << resumed.All();
    std::vector<std::string> gets;
    for (const auto& line : sim.ReceivedLines())
        if (line.rfind("get ", 0) == 0)
            gets.push_back(line);
    ASSERT_EQ(gets.size(), 6u);
    EXPECT_EQ(gets[3], "get a.grb 300000 1.00/0  ");
    EXPECT_EQ(gets[4], "get b.grb 150000 1.00/0  ");
    EXPECT_EQ(gets[5], "get c.grb 0 1.00/0  ");
    EXPECT_EQ(ReadFile(folder.Final("a.grb")), a);
    EXPECT_EQ(ReadFile(folder.Final("b.grb")), b);
    EXPECT_EQ(ReadFile(folder.Final("c.grb")), c);
    EXPECT_TRUE(folder.TmpFiles().empty());
}

// The link breaks, or the gateway stops answering, after the first of three
// files arrived whole: that file is marked as received and kept in the
// temporary folder (not as one that did not arrive), the file under way and
// the one never reached as not received, and each as kept in part, since a
// part of it stays there: what came of the one, an earlier part of the
// other. The next transfer completes and places them without fetching
// those bytes again.
TEST_F(TransferWorker, FilesThatArrivedBeforeTheLinkBrokeAreKept)
{
    struct Case {
        const char* name;
        const char* fault;
    };
    const Case cases[] = {
        {"connection cut", "cut-after=60000"},
        {"gateway stops answering", "stall-after=60000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.Configure("skipper", "s3cret", 1);
        const std::string a = sim.Serve("a.grb", SampleBytes(40000, 81));
        const std::string b = sim.Serve("b.grb", SampleBytes(90000, 82));
        const std::string c3 = sim.Serve("c.grb", SampleBytes(5000, 83));
        sim.SetFaults({c.fault});
        tw::test::TempDir work;
        Folder folder(work.Path());
        auto makeList = [&](CFileList& list) {
            folder.Add(list, "a.grb");
            folder.Add(list, "b.grb");
            folder.Add(list, "c.grb");
        };
        // An earlier transfer left the first bytes of the third file.
        WriteFile(folder.Tmp("c.grb"), c3.substr(0, 1000));
        answers.push_back(wxYES);
        CFileList first;
        makeList(first);
        RecordingObserver& broken = Run(first);
        ASSERT_TRUE(broken.Has("Status Network read operation error (")) << broken.All();

        EXPECT_TRUE(first.Item(0).kept);
        EXPECT_EQ(first.GetFileError(0), CXferSocketThread::kArrivedKeptText);
        EXPECT_FALSE(first.Item(0).partKept);
        for (size_t i : {1u, 2u}) {
            EXPECT_FALSE(first.Item(i).kept) << i;
            EXPECT_TRUE(first.Item(i).partKept) << i;
            EXPECT_EQ(first.GetFileError(i), CXferSocketThread::kAbortText) << i;
        }
        EXPECT_TRUE(ReadFile(folder.Tmp("b.grb")) == b.substr(0, 20000));
        EXPECT_TRUE(ReadFile(folder.Tmp("c.grb")) == c3.substr(0, 1000));
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_FALSE(first.Item(i).placed) << i;
            EXPECT_TRUE(first.Item(i).notKept.empty()) << i;
        }
        EXPECT_EQ(first.GetNotRequested(), NotRequested::None) << "files were requested";
        EXPECT_TRUE(ReadFile(folder.Tmp("a.grb")) == a);

        sim.SetFaults({});
        answers.push_back(wxYES);
        CFileList second;
        makeList(second);
        const size_t linesBefore = sim.ReceivedLines().size();
        RecordingObserver& resumed = Run(second);
        EXPECT_TRUE(resumed.Has("Done ok Transfer done.\n")) << resumed.All();
        const std::vector<std::string> lines = sim.ReceivedLines();
        EXPECT_NE(std::find(lines.begin() + static_cast<long>(linesBefore), lines.end(), "get a.grb 40000 1.00/0  "),
                  lines.end())
            << "the kept file is asked for from its end";
        for (const char* line : {"get b.grb 20000 1.00/0  ", "get c.grb 1000 1.00/0  "})
            EXPECT_NE(std::find(lines.begin() + static_cast<long>(linesBefore), lines.end(), line), lines.end())
                << line;
        EXPECT_TRUE(ReadFile(folder.Final("a.grb")) == a);
        EXPECT_TRUE(ReadFile(folder.Final("b.grb")) == b);
        EXPECT_TRUE(ReadFile(folder.Final("c.grb")) == c3);
    }
}

// A transfer that ends before any file is requested hands its cause over in
// the list, for the notice to tell: a refused login, no account, no
// connection, a link lost or a gateway failure before the request, the
// resume question left unanswered. A stop asked for by the user, or a
// transfer that requested its files, leaves none.
TEST_F(TransferWorker, WhyNothingWasRequestedIsHandedOver)
{
    struct Case {
        const char* name;
        std::vector<std::string> faults;
        const char* user;
        const char* password;
        bool noGateway;      // nothing listens on the gateway's port
        bool partial;        // an interrupted download waits; its question is not answered
        bool stopFirst;      // the user stops the transfer before it starts
        NotRequested why;
    };
    const Case cases[] = {
        {"login refused", {"refuse-login"}, "skipper", "s3cret", false, false, false, NotRequested::LoginRefused},
        {"no user name", {}, "", "s3cret", false, false, false, NotRequested::NoAccount},
        {"no password", {}, "skipper", "", false, false, false, NotRequested::NoAccount},
        {"no gateway", {}, "skipper", "s3cret", true, false, false, NotRequested::NoConnection},
        {"gateway silent at the login", {"stall=login"}, "skipper", "s3cret", false, false, false,
         NotRequested::ConnectionLost},
        {"gateway failure at the login", {"login-db-error"}, "skipper", "s3cret", false, false, false,
         NotRequested::ServiceError},
        {"resume question not answered", {}, "skipper", "s3cret", false, true, false, NotRequested::ResumeUnanswered},
        {"stopped by the user", {}, "skipper", "s3cret", false, false, true, NotRequested::None},
        {"files requested", {}, "skipper", "s3cret", false, false, false, NotRequested::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.Configure(c.user, c.password, 1);
        if (c.noGateway) {
            CUserConfig config;
            config.WriteInt("Gateway/port", tw::test::FreeLoopbackPort());
        }
        sim.SetFaults(c.faults);
        const std::string a = sim.Serve("a.grb", SampleBytes(3000, 84));
        tw::test::TempDir work;
        Folder folder(work.Path());
        if (c.partial)
            WriteFile(folder.Tmp("a.grb"), a.substr(0, 1000));
        CFileList list;
        folder.Add(list, "a.grb");
        folder.Add(list, "b.grb");
        // A cause left from an earlier transfer of the list is not taken for this one's.
        list.SetNotRequested(NotRequested::LoginRefused);
        observers.emplace_back(std::make_unique<RecordingObserver>());
        RecordingObserver& o = *observers.back();
        o.answers.push_back(wxCANCEL);
        auto* worker = new CXferSocketThread(&o, false);
        CXferLocation position;
        worker->SetupFileDownload(&list, position, 100000, nullptr);
        if (c.stopFirst)
            worker->Terminate(false);
        Launch(worker);
        ASSERT_TRUE(o.WaitForExit()) << o.All();

        EXPECT_EQ(list.GetNotRequested(), c.why) << o.All();
        if (c.why != NotRequested::None || c.stopFirst) {
            for (size_t i = 0; i < 2; ++i) {
                EXPECT_FALSE(list.Item(i).placed) << i;
                EXPECT_FALSE(list.Item(i).kept) << i;
            }
        } else {
            EXPECT_TRUE(list.Item(0).placed) << o.All();
        }
    }
}

// The resume question answered neither Yes nor No (Escape, the box closed):
// the transfer ends at once as a failure that says why, nothing is asked of
// the server or placed, and every file keeps what it held, an older copy in
// the download folder too; the next transfer asks again and completes it.
TEST_F(TransferWorker, ResumeQuestionNotAnsweredKeepsThePartial)
{
    const std::string a = sim.Serve("a.grb", SampleBytes(3000, 31));
    const std::string b = sim.Serve("b.grb", SampleBytes(2000, 32));
    Folder folder(dir.Path());
    WriteFile(folder.Tmp("b.grb"), b.substr(0, 700));
    WriteFile(folder.Final("a.grb"), "OLD A");
    auto makeList = [&](CFileList& list) {
        folder.Add(list, "a.grb");
        folder.Add(list, "b.grb");
    };
    CFileList first;
    makeList(first);
    answers.push_back(wxCANCEL);
    RecordingObserver& cancelled = Run(first);
    EXPECT_EQ(cancelled.Starting("Box").size(), 1u) << cancelled.All();
    EXPECT_EQ(cancelled.Starting("Done"),
              std::vector<std::string>({std::string("Done failed ") + CXferSocketThread::kResumeCancelledText
                                        + "Transfer aborted.\n"}));
    EXPECT_TRUE(cancelled.Starting("FileBegin").empty());
    EXPECT_EQ(ReadFile(folder.Tmp("b.grb")), b.substr(0, 700));
    EXPECT_EQ(ReadFile(folder.Final("a.grb")), "OLD A");
    EXPECT_FALSE(wxFileExists(folder.Final("b.grb")));
    for (size_t i = 0; i < 2; ++i)
        EXPECT_FALSE(first.GetFileError(i).empty()) << i << ": not received";
    for (const auto& line : sim.ReceivedLines())
        EXPECT_NE(line.rfind("get ", 0), 0u) << line;

    answers.push_back(wxYES);
    CFileList second;
    makeList(second);
    RecordingObserver& resumed = Run(second);
    EXPECT_TRUE(resumed.Has("Done ok Transfer done.\n")) << resumed.All();
    EXPECT_TRUE(sim.Received().find("get b.grb 700 ") != std::string::npos) << sim.Received();
    EXPECT_EQ(ReadFile(folder.Final("a.grb")), a);
    EXPECT_EQ(ReadFile(folder.Final("b.grb")), b);
}

// A compressed entry resumes from the partial file the server's bytes were
// appended to: tmp/<name>.bz2 when the server answers under the compressed
// name, tmp/<name> when it answers a compressed request under the plain
// name. The question is asked (also for a lone such entry), the file's size
// is the offset, the server sends only the rest, and every placed file
// equals its source. A stale partial under the other name is offered too;
// answered No, it goes and the entry starts afresh.
TEST_F(TransferWorker, CompressedEntryResumesFromItsOwnPartial)
{
    struct Case {
        const char* name;
        bool withPlainEntries;   // plain entries before and after it
        long long cut;           // file bytes sent before the connection is cut
        bool answeredPlain;      // the server answers the compressed request under the plain name
    };
    const Case cases[] = {
        {"among plain entries", true, 200000 + 90000, false},
        {"alone", false, 120000, false},
        {"answered under the plain name", false, 120000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tw::test::TempDir work;
        Folder folder(work.Path());
        const std::string a = sim.Serve("a.grb", SampleBytes(200000, 31));
        const std::string packed = sim.ServeWithCompressed("c.grb", SampleBytes(400000, 32));
        const std::string bz2 = ReadFile(sim.Root() + "/c.grb.bz2");
        const std::string e = sim.Serve("e.grb", SampleBytes(50000, 33));
        ASSERT_GT(bz2.size(), 200000u);
        // What the server sends for c.grb, and the partial file it leaves.
        const std::string& sent = c.answeredPlain ? packed : bz2;
        const wxString kept = c.answeredPlain ? "c.grb" : "c.grb.bz2";
        const wxString stale = c.answeredPlain ? "c.grb.bz2" : "c.grb";
        const std::vector<std::string> answering =
            c.answeredPlain ? std::vector<std::string>({"plain=c.grb"}) : std::vector<std::string>();
        auto makeList = [&](CFileList& list) {
            if (c.withPlainEntries)
                folder.Add(list, "a.grb");
            folder.Add(list, "c.grb", "bz");
            if (c.withPlainEntries)
                folder.Add(list, "e.grb");
        };
        WriteFile(folder.Tmp(stale), "stale bytes under the other name");

        std::vector<std::string> faults = answering;
        faults.push_back("cut-after=" + std::to_string(c.cut));
        sim.SetFaults(faults);
        CFileList first;
        makeList(first);
        answers.push_back(wxNO);
        RecordingObserver& cut = Run(first);
        EXPECT_EQ(cut.Starting("Box").size(), 1u) << cut.All();
        EXPECT_FALSE(wxFileExists(folder.Tmp(stale)));
        answers.clear();
        const long long partial = c.withPlainEntries ? c.cut - 200000 : c.cut;
        ASSERT_EQ(ReadFile(folder.Tmp(kept)), sent.substr(0, static_cast<size_t>(partial))) << cut.All();

        sim.SetFaults(answering);
        const size_t linesBefore = sim.ReceivedLines().size();
        answers.push_back(wxYES);
        CFileList second;
        makeList(second);
        RecordingObserver& resumed = Run(second);
        EXPECT_EQ(resumed.Starting("Box").size(), 1u) << resumed.All();
        EXPECT_TRUE(resumed.Has("Done ok Transfer done.\n")) << resumed.All();
        std::vector<std::string> gets;
        const std::vector<std::string> lines = sim.ReceivedLines();
        for (size_t i = linesBefore; i < lines.size(); ++i)
            if (lines[i].rfind("get ", 0) == 0)
                gets.push_back(lines[i]);
        const std::vector<std::string> expected =
            c.withPlainEntries ? std::vector<std::string>({"get a.grb 200000 1.00/0  ",
                                                           "get c.grb " + std::to_string(partial) + " 1.00/0 bz ",
                                                           "get e.grb 0 1.00/0  "})
                               : std::vector<std::string>({"get c.grb " + std::to_string(partial) + " 1.00/0 bz "});
        EXPECT_EQ(gets, expected);
        // Only the rest was sent: the data phase announced what was missing.
        const long long rest = static_cast<long long>(sent.size()) - partial + (c.withPlainEntries ? e.size() : 0);
        EXPECT_TRUE(resumed.Has("Begin " + std::to_string(rest) + " ")) << resumed.All();
        EXPECT_EQ(ReadFile(folder.Final("c.grb")), packed);
        if (c.withPlainEntries) {
            EXPECT_EQ(ReadFile(folder.Final("a.grb")), a);
            EXPECT_EQ(ReadFile(folder.Final("e.grb")), e);
        }
        EXPECT_TRUE(folder.TmpFiles().empty()) << folder.TmpFiles()[0];
    }
}

// The offset is the size of the file the server's bytes will be appended
// to: the entry's temporary file under the name the server answers with,
// found by that exact name, else under the other name it may answer with
// (with or without ".bz2").
TEST(ResumePath, TheFileTheServerWillAnswerWith)
{
    const std::string longName(252, 'n');
    struct Case {
        std::string server;
        bool interactive;
        bool compressed;
        std::string expected;   // inside /dl/tmp/, or "" for none
        std::string other;      // the same for the other name
    } cases[] = {
        {"gfs/a.grb", false, false, "a.grb", "a.grb.bz2"},
        {"gfs/a.grb", false, true, "a.grb.bz2", "a.grb"},
        {"gfs/a.grb.bz2", false, true, "a.grb.bz2", "a.grb"},
        {"gfs/a.grb.bz2", false, false, "a.grb.bz2", "a.grb"},
        {"gfs/wind=>gfs_wind.grb", false, false, "gfs_wind.grb", "gfs_wind.grb.bz2"},
        {"gfs/wind=>gfs_wind.grb", false, true, "gfs_wind.grb.bz2", "gfs_wind.grb"},
        {"gfs/wind=>gfs_wind.grb", true, true, "gfs_wind._47.4=-122.3=15.0_.grb.bz2", "gfs_wind._47.4=-122.3=15.0_.grb"},
        {"gfs/plain.grb", true, false, "plain.grb", "plain.grb.bz2"},
        {"gfs/My File.grb", false, false, "My File.grb", "My File.grb.bz2"},
        {"gfs/" + longName, false, false, longName, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        CFileList list;
        const wxString name = wxString(c.server).AfterLast('/');
        list.Add(c.server, "/dl/tmp/" + name, "/dl/" + name, name, "bz", "1", c.interactive, 15.0f, 47.4f, -122.3f);
        auto inTmp = [](const std::string& file) { return file.empty() ? file : "/dl/tmp/" + file; };
        EXPECT_EQ(CIPGlue::ResumePath(list.Item(0), c.compressed), inTmp(c.expected));
        EXPECT_EQ(CIPGlue::OtherResumePath(list.Item(0), c.compressed), inTmp(c.other));
    }
    CFileList bare;
    bare.Add("a.grb", "a.grb", "a.grb", "a.grb", "", "1", false, 0, 0, 0);
    EXPECT_EQ(CIPGlue::ResumePath(bare.Item(0), false), "") << "no temporary folder";
    EXPECT_EQ(CIPGlue::OtherResumePath(bare.Item(0), false), "") << "no temporary folder";
}

// Every file's final progress report goes out, however fast the files come:
// folding never drops the report that ends a file.
TEST_F(TransferWorker, EveryFileEndsWithItsFullProgress)
{
    Folder folder(dir.Path());
    CFileList list;
    for (int i = 0; i < 5; ++i) {
        const wxString name = wxString::Format("f%d.txt", i);
        sim.Serve(name, SampleBytes(700 + 100 * static_cast<size_t>(i), 40 + static_cast<unsigned>(i)));
        folder.Add(list, name);
    }
    RecordingObserver& o = Run(list);
    ASSERT_TRUE(o.Has("Done ok Transfer done.\n")) << o.All();
    // Between each file's begin and its end there is a report of 100 %.
    int files = 0;
    bool full = false;
    for (const std::string& e : o.Events()) {
        if (e.rfind("FileBegin ", 0) == 0)
            full = false;
        else if (e.rfind("Progress 100 ", 0) == 0)
            full = true;
        else if (e.rfind("FileDone ", 0) == 0) {
            ++files;
            EXPECT_TRUE(full) << e << "\n" << o.All();
        }
    }
    EXPECT_EQ(files, 5);
    EXPECT_EQ(o.Starting("Progress").back(), "Progress 100 100");
}

// A resumed file whose partial already holds every byte gets no data, and
// still ends with its 100 % report, alone in the transfer or among others.
TEST_F(TransferWorker, CompletePartialStillEndsWithItsFullProgress)
{
    const std::string a = sim.Serve("a.grb", SampleBytes(3000, 51));
    const std::string b = sim.Serve("b.grb", SampleBytes(2000, 52));
    const struct {
        const char* what;
        std::vector<const char*> files;   // a.grb's partial is complete
    } cases[] = {
        {"alone", {"a.grb"}},
        {"before another file", {"a.grb", "b.grb"}},
        {"after another file", {"b.grb", "a.grb"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tw::test::TempDir work;
        Folder folder(work.Path());
        WriteFile(folder.Tmp("a.grb"), a);
        CFileList list;
        for (const char* file : c.files)
            folder.Add(list, file);
        answers.push_back(wxYES);
        RecordingObserver& o = Run(list);
        ASSERT_TRUE(o.Has("Done ok Transfer done.\n")) << o.All();
        EXPECT_EQ(ReadFile(folder.Final("a.grb")), a);
        // Between each file's begin and its end there is a report of 100 %.
        size_t files = 0;
        bool full = false;
        for (const std::string& e : o.Events()) {
            if (e.rfind("FileBegin ", 0) == 0) {
                full = false;
            } else if (e.rfind("Progress 100 ", 0) == 0) {
                full = true;
            } else if (e.rfind("FileDone ", 0) == 0) {
                ++files;
                EXPECT_TRUE(full) << e << "\n" << o.All();
            }
        }
        EXPECT_EQ(files, c.files.size());
        ASSERT_FALSE(o.Starting("Progress").empty()) << o.All();
        EXPECT_EQ(o.Starting("Progress").back(), "Progress 100 100");
    }
}

// A hostile name from the server writes nothing outside the download folder;
// the entry is refused with a clear reason and the others arrive.
TEST_F(TransferWorker, HostileName)
{
    sim.Serve("a.grb", SampleBytes(1000, 9));
    std::string b = sim.Serve("b.grb", SampleBytes(1000, 10));
    sim.SetFaults({"send-name=a.grb:a.grb/../../../../escaped.grb"});
    Folder folder(dir.Path());
    CFileList list;
    folder.Add(list, "a.grb");
    folder.Add(list, "b.grb");
    RecordingObserver& o = Run(list);
    EXPECT_TRUE(o.Has("is not a safe file name")) << o.All();
    EXPECT_EQ(ReadFile(folder.Final("b.grb")), b);
    wxArrayString everything;
    wxDir::GetAllFiles(dir.Path(), &everything);
    EXPECT_EQ(everything.size(), 1u);
    EXPECT_FALSE(list.GetFileError(0).empty());
}

// A file system that takes no more bytes: the file fails with the reason,
// keeps for later what the disk took of it (a sync after the refused write
// says that it is on the disk), nothing half-written is placed, and the
// transfer is not reported as a success.
TEST_F(TransferWorker, FullDisk)
{
    struct Case {
        const char* name;
        bool compressed;
    };
    for (const Case& c : {Case {"received", false}, Case {"decompressed", true}}) {
        SCOPED_TRACE(c.name);
        tw::test::TempDir work;
        Folder folder(work.Path());
        CFileList list;
        std::string big;
        if (c.compressed) {
            big = sim.ServeWithCompressed("big.grb", std::string(400000, 'z'));
            folder.Add(list, "big.grb", "bz");
        } else {
            big = sim.Serve("big.grb", SampleBytes(400000, 11));
            folder.Add(list, "big.grb");
        }
        WriteFile(folder.Final("big.grb"), "older copy");

        struct sigaction ignore {}, saved {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &saved);
        rlimit old {};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = 100000;
        setrlimit(RLIMIT_FSIZE, &small);
        RecordingObserver& o = Run(list);
        setrlimit(RLIMIT_FSIZE, &old);
        sigaction(SIGXFSZ, &saved, nullptr);

        std::vector<std::string> done = o.Starting("Done");
        ASSERT_EQ(done.size(), 1u) << o.All();
        EXPECT_EQ(done[0].rfind("Done failed ", 0), 0u) << done[0];
        EXPECT_TRUE(o.Has("File too large")) << o.All();
        EXPECT_FALSE(list.GetFileError(0).empty());
        EXPECT_EQ(ReadFile(folder.Final("big.grb")), "older copy");
        if (c.compressed) {
            // The compressed file arrived whole and stays for another try.
            EXPECT_EQ(ReadFile(folder.Tmp("big.grb.bz2")), ReadFile(sim.Root() + "/big.grb.bz2"));
            EXPECT_FALSE(wxFileExists(folder.Tmp("big.grb")));
        } else {
            EXPECT_TRUE(o.Has("FileDone big.grb failed"));
            EXPECT_TRUE(ReadFile(folder.Tmp("big.grb")) == big.substr(0, 100000));
        }
    }
}

// Whether the file at `path` holds exactly `bytes` (without printing them).
bool Holds(const wxString& path, const std::string& bytes)
{
    return wxFileExists(path) && ReadFile(path) == bytes;
}

// The download folder removed (with its temporary folder) while a transfer
// runs: after a file arrived, while one is written, or once all arrived and
// before they are placed. Nothing received is lost: the folders are made
// again and every file is placed whole. When the place is taken so that a
// file cannot be placed, or the folder cannot be made again at all, the
// transfer ends with errors that name the file, and a file that can be kept
// stays in the temporary folder, where the next transfer places it.
TEST_F(TransferWorker, DownloadFolderRemovedDuringTheTransfer)
{
    enum class Then { Nothing, FolderAtFinalPath, FileAtFolderPath, LinkToNowhereAtFolderPath };
    struct Case {
        const char* name;
        bool atBegin;   // at the begin report of file `file`, else at its done report
        int file;
        Then then;      // what the test puts in the folder's place after removing it
    };
    const Case cases[] = {
        {"after the first file arrived", false, 0, Then::Nothing},
        {"while the second file is written", true, 1, Then::Nothing},
        {"once every file arrived", false, 2, Then::Nothing},
        {"and a folder takes the second file's place", false, 2, Then::FolderAtFinalPath},
        {"and a file takes the folder's place", true, 1, Then::FileAtFolderPath},
        {"and a link to a place that does not exist takes the folder's place", true, 1,
         Then::LinkToNowhereAtFolderPath},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tw::test::TempDir work;
        Folder folder(work.Path());
        const std::string a = sim.Serve("a.grb", SampleBytes(150000, 61));
        const std::string b = sim.ServeWithCompressed("b.grb", std::string(100000, 'b') + SampleBytes(90000, 62));
        const std::string c3 = sim.Serve("c.grb", SampleBytes(120000, 63));
        const std::string bz2 = ReadFile(sim.Root() + "/b.grb.bz2");
        auto makeList = [&](CFileList& list) {
            folder.Add(list, "a.grb");
            folder.Add(list, "b.grb", "bz");
            folder.Add(list, "c.grb");
        };
        CFileList list;
        makeList(list);
        observers.emplace_back(std::make_unique<RecordingObserver>());
        RecordingObserver& o = *observers.back();
        int begun = 0, done = 0;
        auto remove = [&] {
            const std::filesystem::path path(folder.path.fn_str().data());
            std::filesystem::remove_all(path);
            if (c.then == Then::FolderAtFinalPath)
                std::filesystem::create_directories(path / "b.grb");
            else if (c.then == Then::FileAtFolderPath)
                WriteFile(folder.path, "not a folder");
            else if (c.then == Then::LinkToNowhereAtFolderPath)
                std::filesystem::create_directory_symlink(path.parent_path() / "nowhere", path);
        };
        o.onFileBegin = [&] {
            if (c.atBegin && begun++ == c.file)
                remove();
        };
        o.onFileDone = [&] {
            if (!c.atBegin && done++ == c.file)
                remove();
        };
        Start(o, list);
        ASSERT_TRUE(o.WaitForExit()) << o.All();

        const std::vector<std::string> outcome = o.Starting("Done");
        ASSERT_EQ(outcome.size(), 1u) << o.All();
        if (c.then == Then::Nothing) {
            EXPECT_EQ(outcome[0], "Done ok Transfer done.\n") << o.All();
            // The folder made again is named in the log, once, not once per file.
            std::vector<std::string> madeAgain;
            for (const std::string& e : o.Starting("Status "))
                if (e.find("it was made again") != std::string::npos)
                    madeAgain.push_back(e);
            EXPECT_EQ(madeAgain, std::vector<std::string>({"Status Folder " + std::string(folder.path.utf8_str())
                                                           + " was missing during the transfer; it was made again.\n"}))
                << o.All();
            EXPECT_TRUE(Holds(folder.Final("a.grb"), a)) << folder.Final("a.grb");
            EXPECT_TRUE(Holds(folder.Final("b.grb"), b)) << folder.Final("b.grb");
            EXPECT_TRUE(Holds(folder.Final("c.grb"), c3)) << folder.Final("c.grb");
            EXPECT_TRUE(folder.TmpFiles().empty()) << folder.TmpFiles().size();
            for (size_t i = 0; i < 3; ++i) {
                EXPECT_TRUE(list.GetFileError(i).empty()) << i << ": " << list.GetFileError(i);
                EXPECT_TRUE(list.Item(i).placed) << i;
            }
            continue;
        }
        const wxString why = "the folder " + folder.path + "/tmp was removed during the transfer and could not be "
                             "made again (" + folder.path
                             + (c.then == Then::LinkToNowhereAtFolderPath ? " is a link to a place that does not exist)"
                                                                          : " is a file, not a folder)");
        if (c.then == Then::FileAtFolderPath || c.then == Then::LinkToNowhereAtFolderPath)
            EXPECT_EQ(outcome[0], "Done failed Transfer stopped: " + why.utf8_string() + ".\n") << o.All();
        else
            EXPECT_EQ(outcome[0], "Done failed Transfer ended with errors: some files were not received or placed.\n")
                << o.All();
        if (c.then == Then::FolderAtFinalPath) {
            // The others are placed; b.grb arrived whole and waits in the
            // temporary folder, named in its error and in the log.
            EXPECT_TRUE(Holds(folder.Final("a.grb"), a)) << folder.Final("a.grb");
            EXPECT_TRUE(Holds(folder.Final("c.grb"), c3)) << folder.Final("c.grb");
            EXPECT_TRUE(Holds(folder.Tmp("b.grb.bz2"), bz2)) << folder.Tmp("b.grb.bz2");
            EXPECT_FALSE(wxFileExists(folder.Tmp("b.grb")));
            EXPECT_TRUE(list.GetFileError(0).empty()) << list.GetFileError(0);
            EXPECT_TRUE(list.GetFileError(2).empty()) << list.GetFileError(2);
            EXPECT_FALSE(list.Item(1).placed);
            EXPECT_TRUE(list.GetFileError(1).Contains("/b.grb")) << list.GetFileError(1);
            EXPECT_TRUE(o.Has("Status File move failed.\n")) << o.All();

            // Once the place is free, the next transfer places it.
            ASSERT_TRUE(wxFileName::Rmdir(folder.Final("b.grb")));
            CFileList next;
            makeList(next);
            answers.push_back(wxYES);
            RecordingObserver& again = Run(next);
            EXPECT_TRUE(again.Has("Done ok Transfer done.\n")) << again.All();
            EXPECT_TRUE(Holds(folder.Final("b.grb"), b)) << folder.Final("b.grb");
            EXPECT_TRUE(folder.TmpFiles().empty()) << folder.TmpFiles().size();
            continue;
        }
        // Nowhere to keep anything: the two files that arrived whole (the
        // first before the folder went, the second into its open file) fail
        // with their own names and are marked as received and not kept,
        // with why.
        const char* names[] = {"a.grb", "b.grb"};
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_FALSE(list.Item(i).placed) << i;
            EXPECT_TRUE(list.GetFileError(i).Contains(names[i])) << i << ": " << list.GetFileError(i);
            EXPECT_EQ(list.Item(i).notKept, why) << i;
            EXPECT_FALSE(list.Item(i).kept) << i;
        }
        // The third, which would only be thrown away, is not received: the
        // connection is cut before its bytes, and the list says why.
        EXPECT_FALSE(o.Has("FileBegin c.grb")) << o.All();
        EXPECT_EQ(list.GetFileError(2), CXferSocketThread::kAbortText);
        EXPECT_TRUE(list.Item(2).notKept.empty()) << list.Item(2).notKept;
        EXPECT_EQ(list.GetCutShortBecause(),
                  "It was cut short because " + why
                      + ". Make the folder writable, or choose another download folder, then start the transfer again.");
        if (c.then == Then::FileAtFolderPath) {
            EXPECT_EQ(ReadFile(folder.path), "not a folder");
        }
    }
}

// Compresses `plain` as the bzip2 tool does.
std::string Packed(const std::string& plain)
{
    std::string out(plain.size() + plain.size() / 100 + 601, '\0');
    unsigned size = static_cast<unsigned>(out.size());
    EXPECT_EQ(BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(plain.data()),
                                       static_cast<unsigned>(plain.size()), 9, 0, 0),
              BZ_OK);
    out.resize(size);
    return out;
}

// Three hundred compressed files under a low open-file limit: the received
// files held open until placement leave room for everything else (under a
// very low limit none is held), so every file is decompressed and placed and
// none is lost.
TEST_F(TransferWorker, ManyCompressedFilesUnderALowOpenFileLimit)
{
    for (const unsigned long soft : {256ul, 40ul}) {
        SCOPED_TRACE("open-file limit " + std::to_string(soft));
        tw::test::TempDir work;
        Folder folder(work.Path());
        CFileList list;
        std::vector<std::string> plain;
        for (int i = 0; i < 300; ++i) {
            const wxString name = wxString::Format("f%03d.grb", i);
            plain.push_back(SampleBytes(2000, 300 + static_cast<unsigned>(i)));
            sim.Serve(name + ".bz2", Packed(plain.back()));
            folder.Add(list, name, "bz");
        }
        ASSERT_LT(tw::test::OpenDescriptorCount() + 15, static_cast<int>(soft))
            << "the limit would leave this process too little";
        {
            tw::test::OpenFileLimit limit(soft);
            ASSERT_TRUE(limit.Set());
            RecordingObserver& o = Run(list);
            const std::string all = o.All();
            EXPECT_TRUE(o.Has("Done ok Transfer done.\n")) << all.substr(all.size() > 3000 ? all.size() - 3000 : 0);
        }
        size_t placed = 0;
        for (size_t i = 0; i < list.GetCount(); ++i) {
            const wxString name = wxString::Format("f%03zu.grb", i);
            if (list.Item(i).placed && Holds(folder.Final(name), plain[i]))
                ++placed;
            else
                ADD_FAILURE() << name << ": " << list.GetFileError(i);
            if (placed + 5 < i)
                break;   // enough said
        }
        EXPECT_EQ(placed, 300u);
        EXPECT_TRUE(folder.TmpFiles().empty()) << folder.TmpFiles().size();
    }
}

// A compressed file that arrived whole and could not be decompressed: when
// its bytes are no bzip2 data it goes, and the next transfer fetches it
// afresh; when it only could not be opened (no descriptor left), it is kept
// in the temporary folder, named in the log and in its error, and the next
// transfer places it.
TEST_F(TransferWorker, CompressedFileIsDeletedOnlyWhenItsDataIsCorrupt)
{
    struct Case {
        const char* name;
        bool corrupt;   // the served bytes are no bzip2 data; else no descriptor is left to open them
    };
    for (const Case& c : {Case {"no descriptor left to open it", false}, Case {"its bytes are no bzip2 data", true}}) {
        SCOPED_TRACE(c.name);
        tw::test::TempDir work;
        Folder folder(work.Path());
        const std::string plain = SampleBytes(6000, 81);
        std::string served = Packed(plain);
        if (c.corrupt)
            served = "BZh9" + SampleBytes(3000, 82);
        sim.Serve("a.grb.bz2", served);
        CFileList list;
        folder.Add(list, "a.grb", "bz");
        observers.emplace_back(std::make_unique<RecordingObserver>());
        RecordingObserver& o = *observers.back();
        std::unique_ptr<tw::test::DescriptorsTaken> taken;
        // One descriptor is left once the file arrived: the decompressed
        // file gets it, the received one none.
        if (!c.corrupt)
            o.onFileDone = [&] { taken = std::make_unique<tw::test::DescriptorsTaken>(1); };
        Start(o, list);
        ASSERT_TRUE(o.WaitForExit()) << o.All();
        taken.reset();

        const std::string tmp(folder.Tmp("a.grb.bz2").utf8_str());
        EXPECT_TRUE(o.Has("Status Decompress of " + tmp + " failed.\n")) << o.All();
        EXPECT_TRUE(o.Has("Done failed Transfer ended with errors: some files were not received or placed.\n"))
            << o.All();
        EXPECT_FALSE(wxFileExists(folder.Final("a.grb")));
        EXPECT_FALSE(wxFileExists(folder.Tmp("a.grb")));
        EXPECT_FALSE(list.Item(0).placed);
        EXPECT_TRUE(list.GetFileError(0).Contains(folder.Tmp("a.grb.bz2"))) << list.GetFileError(0);
        EXPECT_EQ(list.Item(0).kept, !c.corrupt);
        if (c.corrupt) {
            EXPECT_FALSE(wxFileExists(folder.Tmp("a.grb.bz2")));
            EXPECT_FALSE(o.Has("kept for the next transfer")) << o.All();
            continue;
        }
        EXPECT_TRUE(Holds(folder.Tmp("a.grb.bz2"), served));
        EXPECT_TRUE(list.GetFileError(0).Contains("Too many open files")) << list.GetFileError(0);
        EXPECT_TRUE(o.Has("Status Received file " + tmp + " is kept for the next transfer.\n")) << o.All();

        // The next transfer completes it from what it holds (nothing more is
        // sent) and places it.
        answers.push_back(wxYES);
        CFileList next;
        folder.Add(next, "a.grb", "bz");
        RecordingObserver& again = Run(next);
        EXPECT_TRUE(again.Has("Done ok Transfer done.\n")) << again.All();
        EXPECT_TRUE(sim.Received().find("get a.grb " + std::to_string(served.size()) + " ") != std::string::npos);
        EXPECT_TRUE(Holds(folder.Final("a.grb"), plain));
        EXPECT_TRUE(folder.TmpFiles().empty()) << folder.TmpFiles().size();
    }
}

// Receive passes end at the first chunk after a tick: the file percent is
// what the file held before the pass, the total what arrived with it.
TEST_F(TransferWorker, ProgressPerPass)
{
    CXferSocketThread::SetProgressInterval(0);
    sim.Serve("a.grb", SampleBytes(600, 12));
    sim.Serve("b.grb", SampleBytes(400, 13));
    Folder folder(dir.Path());
    CFileList list;
    folder.Add(list, "a.grb");
    folder.Add(list, "b.grb");
    observers.emplace_back(std::make_unique<RecordingObserver>());
    RecordingObserver& o = *observers.back();
    std::atomic<CXferSocketThread*> worker {nullptr};
    bool ticked = false;
    o.onFileBegin = [&] {
        if (!ticked) {
            ticked = true;
            while (!worker.load())
                std::this_thread::yield();
            worker.load()->PerformObserverUpdate(1000);
        }
    };
    worker = Start(o, list);
    ASSERT_TRUE(o.WaitForExit());
    CXferSocketThread::SetProgressInterval(10);
    EXPECT_EQ(o.Starting("Progress"),
              std::vector<std::string>({"Progress 0 25", "Progress 42 60", "Progress 100 60", "Progress 0 100",
                                        "Progress 100 100"}))
        << o.All();
    // Elapsed times at each file's start, after the pass that ended on the
    // tick, and after the last file.
    EXPECT_EQ(o.Starting("Elapsed"), std::vector<std::string>(4, "Elapsed 0 1000")) << o.All();
}

TEST_F(TransferWorker, NothingToDo)
{
    struct Case {
        const char* name;
        long rate;
        std::vector<std::string> refuse;
        std::string done;
    };
    const Case cases[] = {
        {"empty list", 100000, {}, "Done failed No files selected for download.\nTransfer aborted.\n"},
        {"no rate", -1, {}, "Done failed Transfer aborted.\n"},
        {"all refused", 100000, {"refuse=a.grb"}, "Done ok Transfer done.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.Serve("a.grb", "a");
        sim.SetFaults(c.refuse);
        Folder folder(dir.Path());
        CFileList list;
        bool empty = std::string(c.name) == "empty list";
        if (!empty)
            folder.Add(list, "a.grb");
        size_t before = sim.Received().size();
        RecordingObserver& o = Run(list, false, c.rate);
        EXPECT_EQ(o.Starting("Done"), std::vector<std::string>({c.done})) << o.All();
        if (empty) {
            EXPECT_EQ(sim.Received().size(), before);   // no connection at all
        }
        if (c.rate == -1) {
            EXPECT_TRUE(o.Has("Status ERROR: Transfer rate value is undefined.\n"));
        }
        if (!c.refuse.empty()) {
            EXPECT_TRUE(o.Has("Begin 0 "));
            EXPECT_TRUE(o.Has("Status ERROR: File 'a.grb' is not available.\r\n")) << o.All();
        }
    }
}

// Terminate(false) during a slow transfer: the current file keeps its partial
// copy, the files before it are placed, and a file the transfer never
// reached is neither placed nor deleted, even when an old complete-looking
// temporary file exists for it.
TEST_F(TransferWorker, StopDuringTheDataPhase)
{
    std::string a = sim.Serve("a.grb", SampleBytes(2000, 14));
    sim.Serve("b.grb", SampleBytes(400000, 15));
    sim.Serve("c.grb", SampleBytes(1000, 16));
    sim.SetFaults({"rate=100000"});
    Folder folder(dir.Path());
    WriteFile(folder.Tmp("c.grb"), "stale");
    CFileList list;
    folder.Add(list, "a.grb");
    folder.Add(list, "b.grb");
    folder.Add(list, "c.grb");
    observers.emplace_back(std::make_unique<RecordingObserver>());
    RecordingObserver& o = *observers.back();
    o.answers.push_back(wxYES);   // keep c.grb's old copy to complete it
    CXferSocketThread* worker = Start(o, list);
    ASSERT_TRUE(tw::test::WaitFor([&] { return o.Has("FileBegin b.grb"); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    worker->Terminate(false);
    ASSERT_TRUE(o.WaitForExit());
    EXPECT_TRUE(o.Has("Done failed Transfer aborted.\n")) << o.All();
    EXPECT_EQ(ReadFile(folder.Final("a.grb")), a);
    EXPECT_FALSE(wxFileExists(folder.Final("b.grb")));
    EXPECT_FALSE(wxFileExists(folder.Final("c.grb")));
    EXPECT_GT(wxFileName::GetSize(folder.Tmp("b.grb")), 0u);
    EXPECT_EQ(ReadFile(folder.Tmp("c.grb")), "stale");
    EXPECT_EQ(list.GetFileError(1), CXferSocketThread::kAbortText);
    EXPECT_EQ(list.GetFileError(2), CXferSocketThread::kAbortText);
}

// Terminate(false) while the link pauses after the first file (the gateway
// sends nothing more and keeps the connection open, far within its time-out):
// the wait for the next header or bytes ends at once, not only when the stop
// is forced; the file that arrived whole is decompressed and placed, and what
// arrived of the file under way stays in the temporary folder for a resume.
TEST_F(TransferWorker, PlainStopOnAPausedLinkPlacesWhatArrived)
{
    const std::string first = SampleBytes(3000, 71);
    const std::string second = SampleBytes(60000, 72);
    sim.ServeWithCompressed("first.grb", first);
    sim.ServeWithCompressed("second.grb", second);
    const std::string packedFirst = ReadFile(sim.Root() + "/first.grb.bz2");
    const std::string packedSecond = ReadFile(sim.Root() + "/second.grb.bz2");
    ASSERT_GT(packedSecond.size(), 500u);
    const struct {
        const char* name;
        std::string fault;
        bool secondBegun;   // its header came before the pause
    } cases[] = {
        {"before the next header", "stall-before-file=1", false},
        {"before the next file's first byte", "stall-after=" + std::to_string(packedFirst.size()), true},
        {"within the next file", "stall-after=" + std::to_string(packedFirst.size() + 500), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.Configure("skipper", "s3cret", kBeyondEveryWait);
        sim.SetFaults({c.fault});
        tw::test::TempDir root;
        Folder folder(root.Path());
        // The worker may touch the list until it has ended; this one outlives
        // a worker that does not end in time.
        auto* list = new CFileList;
        folder.Add(*list, "first.grb", "bz");
        folder.Add(*list, "second.grb", "bz");
        observers.emplace_back(std::make_unique<RecordingObserver>());
        RecordingObserver& o = *observers.back();
        CXferSocketThread* worker = Start(o, *list);
        const std::string waitFor = c.secondBegun ? "FileBegin second.grb" : "FileDone first.grb ok";
        ASSERT_TRUE(tw::test::WaitFor([&] { return o.Has(waitFor); })) << o.All();

        worker->Terminate(false);
        const bool ended = o.WaitForExit();
        if (!ended)
            worker->Terminate(true);
        ASSERT_TRUE(ended) << "a plain stop did not end the wait for the paused link\n" << o.All();
        EXPECT_TRUE(o.Has("Done failed Transfer aborted.\n")) << o.All();
        EXPECT_EQ(ReadFile(folder.Final("first.grb")), first);
        EXPECT_FALSE(wxFileExists(folder.Tmp("first.grb.bz2")));
        EXPECT_TRUE(list->GetFileError(0).empty()) << list->GetFileError(0);
        EXPECT_EQ(list->GetFileError(1), CXferSocketThread::kAbortText);
        EXPECT_FALSE(wxFileExists(folder.Final("second.grb")));
        if (c.secondBegun) {
            // What arrived of it, and nothing else, is kept for the resume.
            const std::string kept = ReadFile(folder.Tmp("second.grb.bz2"));
            EXPECT_LE(kept.size(), 500u);
            EXPECT_EQ(kept, packedSecond.substr(0, kept.size()));
        }
        delete list;
    }
}

// The same pause while the bytes of a file this client refused (the server
// named it unsafely) are read past: the stop ends that wait too, and the file
// that arrived before it is placed.
TEST_F(TransferWorker, PlainStopWhileARefusedFileIsReadPast)
{
    const std::string first = SampleBytes(3000, 73);
    sim.Serve("first.grb", first);
    sim.Serve("second.grb", SampleBytes(60000, 74));
    sim.Configure("skipper", "s3cret", kBeyondEveryWait);
    sim.SetFaults({"send-name=second.grb:second.grb/../../escaped.grb",
                   "stall-after=" + std::to_string(first.size() + 500)});
    tw::test::TempDir root;
    Folder folder(root.Path());
    // The worker may touch the list until it has ended; this one outlives
    // a worker that does not end in time.
    auto* list = new CFileList;
    folder.Add(*list, "first.grb");
    folder.Add(*list, "second.grb");
    observers.emplace_back(std::make_unique<RecordingObserver>());
    RecordingObserver& o = *observers.back();
    CXferSocketThread* worker = Start(o, *list);
    ASSERT_TRUE(tw::test::WaitFor([&] { return o.Has("FileDone first.grb ok"); })) << o.All();

    worker->Terminate(false);
    const bool ended = o.WaitForExit();
    if (!ended)
        worker->Terminate(true);
    ASSERT_TRUE(ended) << "a plain stop did not end the skip on the paused link\n" << o.All();
    EXPECT_TRUE(o.Has("is not a safe file name")) << o.All();
    EXPECT_EQ(ReadFile(folder.Final("first.grb")), first);
    EXPECT_TRUE(list->GetFileError(0).empty()) << list->GetFileError(0);
    EXPECT_FALSE(wxFileExists(folder.Final("second.grb")));
    delete list;
}

// The size of the file at `path`, -1 when there is none.
long long SizeOf(const wxString& path)
{
    struct stat st {};
    return ::stat(path.fn_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// The gateway sends the first bytes of a large file and pauses, holding the
// link (a kill or a power cut could come now): while the worker waits for
// more, the partial file already holds every byte that arrived and nothing
// else, also when more than a write buffer's worth came, so that its size is
// the resume offset. On a disk that takes fewer bytes, it holds those that
// fit (a sync after the refused write says they are on the disk) and the
// file fails with the reason. After a stop the next transfer asks for the
// file from that offset and places it whole.
TEST_F(TransferWorker, ReceivedBytesAreInThePartialFileWhileTheLinkPauses)
{
    const std::string big = sim.Serve("big.grb", SampleBytes(2000000, 81));
    const struct {
        const char* name;
        long long sent;        // bytes sent before the pause
        long long fileLimit;   // the most bytes a file may hold here (-1: no limit)
    } cases[] = {
        {"within the write buffer", 60000, -1},
        {"beyond a full write buffer", CIPGlue::kWriteSize + 300000, -1},
        {"on a disk that takes fewer", 150000, 100000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const long long held = c.fileLimit >= 0 ? std::min(c.sent, c.fileLimit) : c.sent;
        sim.Configure("skipper", "s3cret", kBeyondEveryWait);
        sim.SetFaults({"stall-after=" + std::to_string(c.sent)});
        tw::test::TempDir root;
        Folder folder(root.Path());
        // The worker may touch the list until it has ended; this one outlives
        // a worker that does not end in time.
        auto* list = new CFileList;
        folder.Add(*list, "big.grb");
        observers.emplace_back(std::make_unique<RecordingObserver>());
        RecordingObserver& o = *observers.back();

        // A disk that takes fewer bytes than came: the write that goes past
        // them fails as a file grown past its limit does.
        std::unique_ptr<tw::test::DiskStandIn> disk;
        if (c.fileLimit >= 0)
            disk = std::make_unique<tw::test::DiskStandIn>(c.fileLimit, EFBIG);
        CXferSocketThread* worker = Start(o, *list);
        const bool written = tw::test::WaitFor(
            [&] { return (!disk || disk->Written() == c.fileLimit) && SizeOf(folder.Tmp("big.grb")) == held; });
        const std::string whileWaiting = ReadFile(folder.Tmp("big.grb"));
        worker->Terminate(false);
        const bool ended = o.WaitForExit();
        if (!ended)
            worker->Terminate(true);
        disk.reset();
        ASSERT_TRUE(ended) << o.All();
        EXPECT_TRUE(written) << "the partial file holds " << SizeOf(folder.Tmp("big.grb")) << " of the " << held
                             << " bytes that arrived while the link pauses\n"
                             << o.All();
        EXPECT_TRUE(whileWaiting == big.substr(0, static_cast<size_t>(held)))
            << whileWaiting.size() << " bytes, not the first " << held << " sent";

        // After the stop: not received, and the partial file unchanged.
        EXPECT_TRUE(o.Has("FileDone big.grb failed")) << o.All();
        EXPECT_TRUE(o.Has("Done failed Transfer aborted.\n")) << o.All();
        EXPECT_FALSE(wxFileExists(folder.Final("big.grb")));
        if (c.fileLimit >= 0) {
            EXPECT_TRUE(o.Has("File too large")) << o.All();
            EXPECT_NE(list->GetFileError(0), CXferSocketThread::kAbortText);
        } else {
            EXPECT_EQ(list->GetFileError(0), CXferSocketThread::kAbortText);
        }
        EXPECT_TRUE(ReadFile(folder.Tmp("big.grb")) == big.substr(0, static_cast<size_t>(held)));
        delete list;

        sim.SetFaults({});
        answers.push_back(wxYES);
        CFileList again;
        folder.Add(again, "big.grb");
        RecordingObserver& resumed = Run(again);
        EXPECT_TRUE(resumed.Has("Done ok Transfer done.\n")) << resumed.All();
        EXPECT_TRUE(sim.Received().find("get big.grb " + std::to_string(held) + " ") != std::string::npos);
        EXPECT_TRUE(Holds(folder.Final("big.grb"), big));
    }
}

// The disk holding the download folder fills up, or the folder cannot be
// written any more, while files arrive: every later file would fail the
// same way, so the transfer ends there as a stop ends it, and the
// connection at once: the server sends little beyond what could be
// written. The file before is placed, the file at hand keeps what is known
// to be on the disk of it and is listed as kept in part, also when every
// byte of it had arrived: on a full disk what the disk took (a sync after
// the refused write says it is there), on a network folder whose syncs fail
// with its writes, or a disk turned read-only, what was synced while the
// link paused. When nothing of it is kept it is not kept (every byte had
// arrived) or lost.
// The file after is not received, and the list says why the transfer was
// cut short and what to do, in words: the system's own text goes to the
// log.
TEST_F(TransferWorker, AFullOrReadOnlyDiskCutsTheTransferShort)
{
    enum class Then { PartKept, NotKept, Lost };
    struct Case {
        const char* name;
        long long room;           // bytes the disk takes in all (-1: any number)
        int error;                // the error of the writes after that
        const char* refused;      // a file that cannot be opened ("": none)
        int openError;
        bool pause;               // the link pauses when 50000 bytes of the second file came
        bool deferred;            // the syncs fail too once the writes fail (a network folder)
        Then second;              // what becomes of the second file
        long long kept;           // bytes of it kept in the temporary folder
        const char* cause;        // why, with %s for the download folder
        const char* advice;
    };
    const char* full = "the disk holding the download folder %s is full";
    const char* room = "Make room on that disk, then start the transfer again.";
    const char* readOnly = "the download folder %s cannot be written (its disk is read-only)";
    const char* writable = "Make the folder writable, or choose another download folder, then start the transfer again.";
    const char* quota = "the disk space allowed to you on the disk holding the download folder %s is used up";
    const Case cases[] = {
        {"disk full during a file", 300000, ENOSPC, "", 0, false, false, Then::PartKept, 200000, full, room},
        {"disk full at the last byte of a file", 699999, ENOSPC, "", 0, false, false, Then::PartKept, 599999, full,
         room},
        {"quota used up", 300000, EDQUOT, "", 0, false, false, Then::PartKept, 200000, quota, room},
        {"network folder full during a file after a sync", 300000, ENOSPC, "", 0, true, true, Then::PartKept,
         50000, full, room},
        {"network folder full at the last byte of a file never synced", 699999, ENOSPC, "", 0, false, true,
         Then::NotKept, 0, full, room},
        {"network folder full during a file never synced", 300000, ENOSPC, "", 0, false, true, Then::Lost, 0, full,
         room},
        {"network folder over quota after a sync", 300000, EDQUOT, "", 0, true, true, Then::PartKept, 50000, quota,
         room},
        {"file system turned read-only", 300000, EROFS, "", 0, true, false, Then::PartKept, 50000, readOnly,
         writable},
        {"read-only file system at a file's start", -1, 0, "/b.grb", EROFS, false, false, Then::Lost, 0, readOnly,
         writable},
    };
    const std::string a = sim.Serve("a.grb", SampleBytes(100000, 61));
    const std::string b = sim.Serve("b.grb", SampleBytes(600000, 62));
    const std::string c = sim.Serve("c.grb", SampleBytes(2500000, 63));
    const long long total = static_cast<long long>(a.size() + b.size() + c.size());
    const size_t synced = 50000;   // of the second file, while the link pauses
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Slow enough that what the server sent is what the worker took in,
        // give or take a little; a pause of the link longer than a second
        // gets what arrived synced.
        std::vector<std::string> faults = {"rate=2000000"};
        if (k.pause)
            faults.push_back("pause=" + std::to_string(a.size() + synced) + ":1500");
        sim.SetFaults(faults);
        tw::test::TempDir work;
        Folder folder(work.Path());
        CFileList list;
        for (const char* name : {"a.grb", "b.grb", "c.grb"})
            folder.Add(list, name);
        const size_t connections = sim.SentFileBytes().size();
        RecordingObserver* o = nullptr;
        {
            tw::test::DiskStandIn disk(k.room, k.error, k.refused, k.openError);
            if (k.deferred)
                disk.FailSyncsOnceFull();
            o = &Run(list);
        }
        wxString cause = k.cause;
        cause.Replace("%s", folder.path);
        EXPECT_TRUE(o->Has("Done failed Transfer stopped: " + std::string(cause.utf8_str()) + ".\n")) << o->All();
        EXPECT_EQ(list.GetCutShortBecause(), "It was cut short because " + cause + ". " + k.advice);

        EXPECT_TRUE(list.IsFilePlaced(0));
        EXPECT_TRUE(Holds(folder.Final("a.grb"), a));

        EXPECT_FALSE(list.IsFilePlaced(1));
        EXPECT_FALSE(list.GetFileError(1).empty());
        EXPECT_FALSE(wxFileExists(folder.Final("b.grb")));
        EXPECT_TRUE(o->Has("FileDone b.grb failed")) << o->All();
        const FileInfo& second = list.Item(1);
        EXPECT_EQ(second.partKept, k.second == Then::PartKept);
        EXPECT_EQ(second.notKept, k.second == Then::NotKept ? cause : wxString());
        EXPECT_FALSE(second.kept);
        if (k.second == Then::PartKept) {
            // What is known to be on the disk of it stays, for the next transfer.
            EXPECT_TRUE(Holds(folder.Tmp("b.grb"), b.substr(0, static_cast<size_t>(k.kept))))
                << SizeOf(folder.Tmp("b.grb"));
        } else {
            EXPECT_LE(SizeOf(folder.Tmp("b.grb")), 0);
        }
        // The system's own text is in the log, and only there.
        const std::string system = std::strerror(k.openError != 0 ? k.openError : k.error);
        EXPECT_TRUE(o->Has("Status Failed to ")) << o->All();
        EXPECT_NE(o->All().find(system), std::string::npos) << o->All();
        EXPECT_FALSE(list.GetCutShortBecause().Contains(system)) << list.GetCutShortBecause();
        EXPECT_FALSE(second.notKept.Contains(system)) << second.notKept;

        EXPECT_EQ(list.GetFileError(2), CXferSocketThread::kAbortText);
        EXPECT_FALSE(o->Has("FileBegin c.grb")) << o->All();
        EXPECT_FALSE(wxFileExists(folder.Tmp("c.grb")));
        EXPECT_FALSE(wxFileExists(folder.Final("c.grb")));

        // The server learnt at once that nothing more was taken.
        ASSERT_TRUE(tw::test::WaitFor([&] { return sim.SentFileBytes().size() > connections; }));
        const long long sent = sim.SentFileBytes().back();
        EXPECT_LT(sent, 1500000) << "of " << total << " file bytes, " << sent << " were sent";
    }
}

// A download folder that turns unwritable after the request went out is
// named, with why, in words a user can act on, whatever the system's error:
// the system's own text goes to the log, never into the sentence of the
// notice.
TEST_F(TransferWorker, AFolderThatCannotBeWrittenIsNamedInWords)
{
    struct Case {
        const char* name;
        bool placing;      // the download folder refuses the placed file (else the temporary folder the received one)
        int error;         // of the refused open (placing: EPERM, of the move)
        const char* words;
    };
    const Case cases[] = {
        {"a read-only disk", false, EROFS, "its disk is read-only"},
        {"no permission", false, EACCES, "you have no permission to write there"},
        {"not permitted", false, EPERM, "you have no permission to write there"},
        {"not permitted to place", true, EPERM, "you have no permission to write there"},
    };
    const std::string a = sim.Serve("a.grb", SampleBytes(3000, 64));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tw::test::TempDir work;
        Folder folder(work.Path());
        CFileList list;
        folder.Add(list, "a.grb");
        {
            // Whether this file system and user can make a folder refuse new files.
            tw::test::ImmutableFolder probe(folder.path);
            if (!probe.Ready())
                GTEST_SKIP() << "this file system or user cannot make a folder immutable";
        }
        observers.emplace_back(std::make_unique<RecordingObserver>());
        RecordingObserver* o = observers.back().get();
        {
            // A folder that refuses new files, also to root, from the data
            // phase on (the temporary folder), or from once the file arrived
            // (the download folder).
            std::optional<tw::test::ImmutableFolder> refusing;
            (c.placing ? o->onFileDone : o->onBegin) = [&] {
                if (!refusing)
                    refusing.emplace(c.placing ? folder.path : folder.path + "/tmp");
            };
            tw::test::DiskStandIn disk(-1, 0, c.placing ? "" : "/a.grb", c.error);
            Start(*o, list);
            ASSERT_TRUE(o->WaitForExit()) << o->All();
            ASSERT_TRUE(refusing && refusing->Ready());
        }
        const wxString sentence = wxString(c.placing ? "Files that arrived could not be placed because "
                                                     : "It was cut short because ")
                                  + "the download folder " + folder.path + " cannot be written (" + c.words
                                  + "). Make the folder writable, or choose another download folder, then start "
                                    "the transfer again.";
        EXPECT_EQ(list.GetCutShortBecause().utf8_string(), sentence.utf8_string());
        EXPECT_NE(o->All().find(std::strerror(c.error)), std::string::npos) << o->All();
        EXPECT_FALSE(list.IsFilePlaced(0));
        EXPECT_FALSE(wxFileExists(folder.Final("a.grb")));
    }
}

// A download folder that cannot be made or written, on a real disk: its
// files are not requested at all (no request line, not a byte paid), each
// is marked not asked for with why in words (the system's text goes to the
// log only), and the other batch's files go on and arrive whole. When no
// folder can be written, no connection is made at all.
TEST_F(TransferWorker, AFolderThatCannotBeMadeOrWrittenIsNotRequested)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a read-only disk and an immutable folder need root (mount, chattr)";
    enum class Bad {
        MissingOnReadOnlyDisk,
        OnReadOnlyDisk,
        TmpCannotBeMade,
        TmpOnReadOnlyDisk,
        Immutable,
        LinkToNowhere,
        TmpLinkToNowhere
    };
    struct Case {
        const char* name;
        Bad bad;
        bool good;            // a second batch whose folder is fine
        const char* why;      // %s: the bad batch's folder
        int error;            // whose system text goes to the log
    };
    const Case cases[] = {
        {"missing on a read-only disk", Bad::MissingOnReadOnlyDisk, true,
         "the download folder %s could not be made (its disk is read-only)", EROFS},
        {"missing on a read-only disk, the only batch", Bad::MissingOnReadOnlyDisk, false,
         "the download folder %s could not be made (its disk is read-only)", EROFS},
        {"existing on a read-only disk", Bad::OnReadOnlyDisk, true,
         "the download folder %s cannot be written (its disk is read-only)", EROFS},
        {"its tmp folder cannot be made", Bad::TmpCannotBeMade, true,
         "the folder %s/tmp could not be made (%s/tmp is a file, not a folder)", 0},
        {"its tmp folder on a read-only disk", Bad::TmpOnReadOnlyDisk, true,
         "the folder %s/tmp cannot be written (its disk is read-only)", EROFS},
        {"immutable", Bad::Immutable, true,
         "the download folder %s cannot be written (you have no permission to write there)", EPERM},
        {"a link to a place that does not exist", Bad::LinkToNowhere, true,
         "the download folder %s could not be made (%s is a link to a place that does not exist)", 0},
        {"its tmp folder a link to a place that does not exist", Bad::TmpLinkToNowhere, true,
         "the folder %s/tmp could not be made (%s/tmp is a link to a place that does not exist)", 0},
    };
    const std::string b1 = sim.Serve("b1.grb", SampleBytes(70000, 71));
    const std::string b2 = sim.Serve("b2.grb", SampleBytes(90000, 72));
    const std::string g1 = sim.Serve("g1.grb", SampleBytes(50000, 73));
    const std::string g2 = sim.Serve("g2.grb", SampleBytes(60000, 74));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tw::test::TempDir work;
        const wxString disk = work.Path() + "/disk";
        const wxString bad = disk + "/Boat";
        std::unique_ptr<tw::test::UnwritableFolder> readOnly;
        std::unique_ptr<tw::test::ImmutableFolder> immutable;
        switch (c.bad) {
        case Bad::MissingOnReadOnlyDisk:
            readOnly = std::make_unique<tw::test::UnwritableFolder>(disk, tw::test::UnwritableFolder::ReadOnly);
            break;
        case Bad::OnReadOnlyDisk:
            readOnly = std::make_unique<tw::test::UnwritableFolder>(
                disk, tw::test::UnwritableFolder::ReadOnly,
                [&] { ASSERT_TRUE(wxFileName::Mkdir(bad + "/tmp", 0777, wxPATH_MKDIR_FULL)); });
            break;
        case Bad::TmpCannotBeMade:
            ASSERT_TRUE(wxFileName::Mkdir(bad, 0777, wxPATH_MKDIR_FULL));
            WriteFile(bad + "/tmp", "not a folder");
            break;
        case Bad::TmpOnReadOnlyDisk:
            ASSERT_TRUE(wxFileName::Mkdir(bad, 0777, wxPATH_MKDIR_FULL));
            readOnly = std::make_unique<tw::test::UnwritableFolder>(bad + "/tmp", tw::test::UnwritableFolder::ReadOnly);
            break;
        case Bad::Immutable:
            ASSERT_TRUE(wxFileName::Mkdir(bad + "/tmp", 0777, wxPATH_MKDIR_FULL));
            immutable = std::make_unique<tw::test::ImmutableFolder>(bad);
            if (!immutable->Ready())
                GTEST_SKIP() << "this file system cannot make a folder immutable";
            break;
        case Bad::LinkToNowhere:
            ASSERT_TRUE(wxFileName::Mkdir(disk, 0777, wxPATH_MKDIR_FULL));
            ASSERT_EQ(::symlink((disk + "/nowhere").fn_str(), bad.fn_str()), 0) << std::strerror(errno);
            break;
        case Bad::TmpLinkToNowhere:
            ASSERT_TRUE(wxFileName::Mkdir(bad, 0777, wxPATH_MKDIR_FULL));
            ASSERT_EQ(::symlink((bad + "/gone").fn_str(), (bad + "/tmp").fn_str()), 0) << std::strerror(errno);
            break;
        }
        if (readOnly) {
            ASSERT_TRUE(readOnly->Ready()) << readOnly->Reason();
        }

        Folder good(work.Path());
        CFileList list;
        for (const char* name : {"b1.grb", "b2.grb"})
            list.Add(name, bad + "/tmp/" + name, bad + "/" + name, name, "", "1.00", false, 0, 0, 0);
        // Sizes an earlier transfer of the list gave them: nothing of them
        // comes now, and they count in no total.
        list.SetFileSize(0, 40000);
        list.SetFileSize(1, 40000);
        if (c.good)
            for (const char* name : {"g1.grb", "g2.grb"})
                good.Add(list, name);
        const size_t lines = sim.ReceivedLines().size();
        const size_t connections = sim.SentFileBytes().size();
        RecordingObserver& o = Run(list);

        wxString why = c.why;
        why.Replace("%s", bad);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(list.Item(i).notAsked.utf8_string(), why.utf8_string()) << i;
            EXPECT_FALSE(list.GetFileError(i).empty()) << i;
            EXPECT_FALSE(list.IsFilePlaced(i)) << i;
            EXPECT_FALSE(list.Item(i).partKept || list.Item(i).kept || !list.Item(i).notKept.empty()) << i;
            EXPECT_EQ(list.Item(i).size, 0u) << i;
        }
        EXPECT_FALSE(wxFileExists(bad + "/b1.grb"));
        EXPECT_FALSE(wxFileExists(bad + "/tmp/b1.grb"));
        // The log names the folder once, in words, with the system's text
        // on a line of its own.
        EXPECT_EQ(o.Starting("Status Files for").size(), 1u) << o.All();
        EXPECT_TRUE(o.Has("Status Files for " + bad.utf8_string() + " are not requested: " + why.utf8_string()))
            << o.All();
        if (c.error != 0) {
            EXPECT_TRUE(o.Has(std::strerror(c.error))) << o.All();
        }
        EXPECT_FALSE(why.Contains("error")) << why;

        if (!c.good) {
            // Nothing to ask for: no connection at all.
            EXPECT_EQ(sim.ReceivedLines().size(), lines) << "the gateway heard from the program";
            EXPECT_TRUE(o.Has("Done failed No file was requested")) << o.All();
            continue;
        }
        EXPECT_EQ(sim.AskedSince(lines), std::vector<std::string>({"get g1.grb", "get g2.grb"}));
        EXPECT_TRUE(o.Has("Done ok Transfer done.\n")) << o.All();
        EXPECT_TRUE(o.Has("Begin 110000 Downloading 2 files.")) << o.All();
        EXPECT_TRUE(Holds(good.Final("g1.grb"), g1));
        EXPECT_TRUE(Holds(good.Final("g2.grb"), g2));
        EXPECT_TRUE(list.IsFilePlaced(2) && list.IsFilePlaced(3));
        ASSERT_TRUE(tw::test::WaitFor([&] { return sim.SentFileBytes().size() > connections; }));
        EXPECT_EQ(sim.SentFileBytes().back(), static_cast<long long>(g1.size() + g2.size()))
            << "only the good batch's bytes were sent";
    }
}

// A download folder the user has no permission to write in (EACCES): the
// transfer runs in a child process as an unprivileged user, since root
// passes permission bits. Its files are not requested, and why is said in
// words; with no other file to ask for, no connection is made.
TEST_F(TransferWorker, AFolderWithoutPermissionIsNotRequested)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "dropping to another user needs root";
    const uid_t nobody = 65534;
    tw::test::TempDir work;
    const wxString locked = work.Path() + "/locked";
    ASSERT_TRUE(wxFileName::Mkdir(locked + "/Existing/tmp", 0777, wxPATH_MKDIR_FULL));
    ASSERT_EQ(::chmod(work.Path().fn_str(), 0755), 0);
    ASSERT_EQ(::chmod(locked.fn_str(), 0755), 0);   // root's: another user may not make a folder in it
    ASSERT_EQ(::chmod((locked + "/Existing").fn_str(), 0755), 0);
    CFileList list;
    list.Add("m.grb", locked + "/Missing/tmp/m.grb", locked + "/Missing/m.grb", "m.grb", "", "1", false, 0, 0, 0);
    list.Add("e.grb", locked + "/Existing/tmp/e.grb", locked + "/Existing/e.grb", "e.grb", "", "1", false, 0, 0, 0);
    observers.emplace_back(std::make_unique<RecordingObserver>());
    RecordingObserver& o = *observers.back();
    auto* worker = new CXferSocketThread(&o, false);
    CXferLocation position;
    worker->SetupFileDownload(&list, position, 100000, nullptr);   // the settings are read here, as root
    const size_t lines = sim.ReceivedLines().size();

    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(2);
        if (worker->Create() != wxTHREAD_NO_ERROR || worker->Run() != wxTHREAD_NO_ERROR || !o.WaitForExit())
            ::_exit(3);
        const std::string text = list.Item(0).notAsked.utf8_string() + "\n" + list.Item(1).notAsked.utf8_string()
                                 + "\n" + (o.Has("Permission denied") ? "logged" : "not logged") + "\n";
        const bool written = ::write(report[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(written ? 0 : 4);
    }
    ::close(report[1]);
    std::string text;
    char buffer[1024];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    delete worker;   // never run in this process
    ASSERT_TRUE(WIFEXITED(status)) << status;
    ASSERT_EQ(WEXITSTATUS(status), 0) << "2: could not drop to user 65534, 3: the transfer did not end";
    EXPECT_EQ(text, "the download folder " + locked.utf8_string() + "/Missing could not be made (you have no "
                    "permission to write there)\nthe download folder " + locked.utf8_string()
                    + "/Existing cannot be written (you have no permission to write there)\nlogged\n");
    EXPECT_EQ(sim.ReceivedLines().size(), lines) << "the gateway heard from the program";
}

// The disk of one batch's folder turns read-only during the transfer, once
// its first file arrived (a real file system of the test's own, mounted
// again read-only). The bytes of a later file of that folder are never
// read: the request cannot be taken back, so the connection is cut where
// they would come, and only then; the other batch's files before that go on
// and arrive whole.
TEST_F(TransferWorker, ADiskTurnedReadOnlyStopsTheFilesOfItsFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a file system of the test's own needs root";
    struct Case {
        const char* name;
        std::vector<const char*> order;   // "a…": the folder whose disk turns read-only, "b…": the other
        bool cut;                          // a file of the read-only folder comes after
    };
    const Case cases[] = {
        {"a later file of that folder", {"a1.grb", "b1.grb", "a2.grb", "b2.grb"}, true},
        {"no later file of that folder", {"a1.grb", "b1.grb", "b2.grb"}, false},
    };
    std::map<std::string, std::string> bytes;
    bytes["a1.grb"] = sim.Serve("a1.grb", SampleBytes(40000, 81));
    bytes["a2.grb"] = sim.Serve("a2.grb", SampleBytes(2500000, 82));
    bytes["b1.grb"] = sim.Serve("b1.grb", SampleBytes(60000, 83));
    bytes["b2.grb"] = sim.Serve("b2.grb", SampleBytes(2000000, 84));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.SetFaults({"rate=2000000"});
        tw::test::TempDir work;
        const wxString disk = work.Path() + "/disk";
        ASSERT_TRUE(wxFileName::Mkdir(disk, 0777, wxPATH_MKDIR_FULL));
        tw::test::SmallDisk small(disk, "size=8m");
        ASSERT_TRUE(small.Ready()) << small.Reason();
        const wxString a = disk + "/Boat";
        const wxString b = work.Path() + "/Charts";
        CFileList list;
        for (const char* name : c.order) {
            const wxString folder = name[0] == 'a' ? a : b;
            list.Add(name, folder + "/tmp/" + name, folder + "/" + name, name, "", "1.00", false, 0, 0, 0);
        }
        observers.emplace_back(std::make_unique<RecordingObserver>());
        RecordingObserver& o = *observers.back();
        std::atomic<bool> remounted {false};
        o.onFileDone = [&] {
            if (!remounted.exchange(true)) {
                EXPECT_TRUE(small.Remount(true)) << std::strerror(errno);
            }
        };
        const size_t connections = sim.SentFileBytes().size();
        Start(o, list);
        ASSERT_TRUE(o.WaitForExit()) << o.All();

        // The other batch's files that came before arrived whole.
        EXPECT_TRUE(Holds(b + "/b1.grb", bytes["b1.grb"]));
        // The first file of the read-only folder arrived and waits in its
        // temporary folder (it cannot be placed there now).
        EXPECT_TRUE(list.Item(0).kept);
        EXPECT_TRUE(Holds(a + "/tmp/a1.grb", bytes["a1.grb"]));
        const wxString readOnly = "the download folder " + a + " cannot be written (its disk is read-only)";
        const wxString advice =
            "Make the folder writable, or choose another download folder, then start the transfer again.";
        ASSERT_TRUE(tw::test::WaitFor([&] { return sim.SentFileBytes().size() > connections; }));
        const long long sent = sim.SentFileBytes().back();
        if (c.cut) {
            EXPECT_TRUE(o.Has("Done failed Transfer stopped: " + readOnly.utf8_string() + ".\n")) << o.All();
            EXPECT_EQ(list.GetCutShortBecause().utf8_string(),
                      ("It was cut short because " + readOnly + ". " + advice).utf8_string());
            EXPECT_FALSE(o.Has("FileBegin a2.grb")) << o.All();
            EXPECT_FALSE(list.IsFilePlaced(2));
            EXPECT_FALSE(list.IsFilePlaced(3));
            EXPECT_EQ(list.GetFileError(3), CXferSocketThread::kAbortText);
            // Of the 2.5 MB file nothing was paid but what was under way
            // when the connection was cut.
            EXPECT_LT(sent, 40000 + 60000 + 1500000) << sent;
        } else {
            EXPECT_TRUE(Holds(b + "/b2.grb", bytes["b2.grb"]));
            EXPECT_TRUE(list.IsFilePlaced(2));
            EXPECT_EQ(sent, 40000 + 60000 + 2000000);
            EXPECT_TRUE(o.Has("Done failed Transfer ended with errors")) << o.All();
        }
    }
}

// A batch folder's disk (a real small file system) fills at the last byte
// of its file: every byte of it came, so nothing is cut, and the next file,
// of another batch on another disk, goes on and arrives whole; what the full
// disk took of the first stays for the next transfer.
TEST_F(TransferWorker, ADiskFullAtTheLastByteLetsTheOtherFoldersFilesGoOn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a file system of the test's own needs root";
    tw::test::TempDir work;
    const wxString disk = work.Path() + "/disk";
    ASSERT_TRUE(wxFileName::Mkdir(disk, 0777, wxPATH_MKDIR_FULL));
    const tw::test::SmallDisk small(disk, "size=64k");
    ASSERT_TRUE(small.Ready()) << small.Reason();
    const wxString a = disk + "/Boat";
    const wxString b = work.Path() + "/Charts";
    // One byte more than the disk holds.
    const std::string big = sim.Serve("big.grb", SampleBytes(65536 + 1, 91));
    const std::string other = sim.Serve("other.grb", SampleBytes(80000, 92));
    CFileList list;
    list.Add("big.grb", a + "/tmp/big.grb", a + "/big.grb", "big.grb", "", "1", false, 0, 0, 0);
    list.Add("other.grb", b + "/tmp/other.grb", b + "/other.grb", "other.grb", "", "1", false, 0, 0, 0);
    const size_t connections = sim.SentFileBytes().size();
    RecordingObserver& o = Run(list);

    EXPECT_TRUE(Holds(b + "/other.grb", other)) << o.All();
    EXPECT_TRUE(list.IsFilePlaced(1));
    EXPECT_FALSE(list.IsFilePlaced(0));
    EXPECT_TRUE(list.Item(0).partKept);
    const std::string kept = ReadFile(a + "/tmp/big.grb");
    EXPECT_GT(kept.size(), 0u);
    EXPECT_LT(kept.size(), big.size());
    EXPECT_TRUE(kept == big.substr(0, kept.size()));
    EXPECT_EQ(list.GetCutShortBecause().utf8_string(),
              "A file could not be written whole because the disk holding the download folder " + a.utf8_string()
                  + " is full. Make room on that disk, then start the transfer again.");
    EXPECT_TRUE(o.Has("Done failed Transfer ended with errors")) << o.All();
    ASSERT_TRUE(tw::test::WaitFor([&] { return sim.SentFileBytes().size() > connections; }));
    EXPECT_EQ(sim.SentFileBytes().back(), static_cast<long long>(big.size() + other.size()));
}

// The names an earlier run of this very process would have left in
// `folder`, had it been killed while its folder probe was there, when the
// random part of the probe's names was `random` (16 hex digits): the names
// are made of the process id, that random part and a count from 1.
void PlantProbeLeftovers(const wxString& folder, const std::string& random, unsigned count)
{
    const std::string stem =
        std::string(folder.fn_str()) + "/.tw-probe-" + std::to_string(::getpid()) + "-" + random + "-";
    for (unsigned n = 1; n <= count; ++n) {
        const int fd = ::open((stem + std::to_string(n)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        EXPECT_EQ(::write(fd, "w", 1), 1);
        ::close(fd);
    }
}

// While it lives, every byte getrandom gives this program is `byte` (the
// stand-in for the C library's getrandom below): the random part of the
// folder probe's names is fixed, so that a test knows the names it tries.
std::atomic<int> g_fixedRandomByte {-1};
struct FixedRandom {
    explicit FixedRandom(unsigned char byte) { g_fixedRandomByte = byte; }
    ~FixedRandom() { g_fixedRandomByte = -1; }
    FixedRandom(const FixedRandom&) = delete;
    FixedRandom& operator=(const FixedRandom&) = delete;
};

// The folder probe's way while it lives: a file without a name, or a named
// one (what a file system without nameless files gets); then the default.
struct ProbeWay {
    explicit ProbeWay(bool nameless) { CXferSocketThread::UseNamelessProbes(nameless); }
    ~ProbeWay() { CXferSocketThread::UseNamelessProbes(true); }
    ProbeWay(const ProbeWay&) = delete;
    ProbeWay& operator=(const ProbeWay&) = delete;
};

// The files in `folder` whose names begin with ".tw-probe".
size_t ProbeNames(const wxString& folder)
{
    size_t count = 0;
    std::error_code error;
    for (const auto& e : std::filesystem::directory_iterator(std::string(folder.fn_str()), error))
        if (e.path().filename().string().rfind(".tw-probe", 0) == 0)
            ++count;
    return count;
}

// Names left in a download folder and in its tmp folder under this
// process's own id, as a kill while the folder probe existed left them (one
// for every count this test program can reach), with the random part the
// probe gets while the test fixes it, so that every name the probe tries is
// taken: a name that is taken says nothing of the folder. The files are
// requested and placed, the folder probe writes where it can, and it leaves
// no name of its own behind. Both ways of probing are met: a file without a
// name, and a named file for a file system that cannot make one.
TEST_F(TransferWorker, AProbeNameThatIsTakenSaysNothingOfTheFolder)
{
    constexpr unsigned kPlanted = 3000;
    const std::string p1 = sim.Serve("p1.grb", SampleBytes(30000, 111));
    const std::string p2 = sim.Serve("p2.grb", SampleBytes(20000, 112));
    for (const bool nameless : {true, false}) {
        SCOPED_TRACE(nameless ? "a file without a name" : "a named file");
        const ProbeWay way(nameless);
        const FixedRandom random(0x5a);
        tw::test::TempDir work;
        Folder folder(work.Path());
        PlantProbeLeftovers(folder.path, "5a5a5a5a5a5a5a5a", kPlanted);
        PlantProbeLeftovers(folder.path + "/tmp", "5a5a5a5a5a5a5a5a", kPlanted);
        CFileList list;
        folder.Add(list, "p1.grb");
        folder.Add(list, "p2.grb");
        const size_t lines = sim.ReceivedLines().size();
        RecordingObserver& o = Run(list);

        EXPECT_TRUE(o.Has("Done ok Transfer done.\n")) << o.All();
        EXPECT_FALSE(o.Has("are not requested")) << o.All();
        EXPECT_EQ(sim.AskedSince(lines), std::vector<std::string>({"get p1.grb", "get p2.grb"}));
        for (size_t i = 0; i < 2; ++i)
            EXPECT_TRUE(list.Item(i).notAsked.empty()) << i << ": " << list.Item(i).notAsked;
        EXPECT_TRUE(Holds(folder.Final("p1.grb"), p1));
        EXPECT_TRUE(Holds(folder.Final("p2.grb"), p2));
        EXPECT_EQ(ProbeNames(folder.path), kPlanted);
        EXPECT_EQ(ProbeNames(folder.path + "/tmp"), kPlanted);
    }
}

// What one run of a transfer in a process-id namespace of its own saw.
struct NamespaceRun {
    bool killed = false;   // killed while it opened a file in the watched folder
    std::string report;    // what the run wrote back: its process id, why its file was not asked for, where it is
    int status = -1;       // the exit status of the namespace's first process
    std::string skip;      // why the run could not be made
};

// Runs a transfer of the one file `name` into `folder` as process 1 of a
// process-id namespace of its own, as a sandboxed program runs, with the
// same process id at every start. With `killAtFirstOpen`, the first file
// the run opens in `folder` (its folder probe) is held open by a
// permission event of the kernel's file-access notification, and the run is
// killed before the event is answered: a kill between the probe's making
// and its removal.
NamespaceRun RunInOwnPidNamespace(const wxString& folder, const wxString& name, bool killAtFirstOpen)
{
    NamespaceRun run;
    int watch = -1;
    if (killAtFirstOpen) {
        watch = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_LARGEFILE);
        if (watch < 0
            || ::fanotify_mark(watch, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD, folder.fn_str()) != 0) {
            run.skip = std::string("file-access permission events cannot be watched here: ") + std::strerror(errno);
            if (watch >= 0)
                ::close(watch);
            return run;
        }
    }
    int report[2];
    if (::pipe(report) != 0) {
        run.skip = "no pipe";
        return run;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        if (::unshare(CLONE_NEWPID) != 0)
            ::_exit(10);
        const pid_t first = ::fork();   // process 1 of the new namespace
        if (first < 0)
            ::_exit(11);
        if (first == 0) {
            CFileList list;
            list.Add(name, folder + "/tmp/" + name, folder + "/" + name, name, "", "1.00", false, 0, 0, 0);
            RecordingObserver o;
            auto* worker = new CXferSocketThread(&o, false);
            CXferLocation position;
            worker->SetupFileDownload(&list, position, 100000, nullptr);
            if (worker->Create() != wxTHREAD_NO_ERROR || worker->Run() != wxTHREAD_NO_ERROR || !o.WaitForExit())
                ::_exit(3);
            const std::string text = std::to_string(::getpid()) + "\n" + list.Item(0).notAsked.utf8_string() + "\n"
                                     + (list.IsFilePlaced(0) ? "placed" : "not placed") + "\n";
            const bool written = ::write(report[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
            ::_exit(written ? 0 : 4);
        }
        ::close(report[1]);
        int status = 0;
        if (::waitpid(first, &status, 0) != first)
            ::_exit(12);
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    ::close(report[1]);
    if (child < 0) {
        ::close(report[0]);
        if (watch >= 0)
            ::close(watch);
        run.skip = "no child";
        return run;
    }
    if (watch >= 0) {
        pollfd ready {watch, POLLIN, 0};
        if (::poll(&ready, 1, tw::test::kHangGuardMs) > 0) {
            alignas(fanotify_event_metadata) char buffer[4096];
            const ssize_t n = ::read(watch, buffer, sizeof buffer);
            auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
            for (ssize_t left = n; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
                if (!run.killed && event->pid > 0 && ::kill(event->pid, SIGKILL) == 0)
                    run.killed = true;
                const fanotify_response answer {event->fd, FAN_ALLOW};
                EXPECT_EQ(::write(watch, &answer, sizeof answer), static_cast<ssize_t>(sizeof answer));
                if (event->fd >= 0)
                    ::close(event->fd);
            }
        }
    }
    char buffer[1024];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
        run.report.append(buffer, static_cast<size_t>(n));
    ::close(report[0]);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (watch >= 0)
        ::close(watch);
    return run;
}

// The same transfer started twice as process 1 of a process-id namespace of
// its own (the same process id both times), the first killed while its
// folder probe is there: the second still finds the folder writable,
// requests the file and places it. A probe without a name leaves nothing;
// a named one (a file system without nameless files) may leave its name,
// which the next run never takes for its own.
TEST_F(TransferWorker, AProbeKilledWhileItIsThereDoesNotRefuseTheFolderAtTheNextStart)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a process-id namespace, a file system of the test's own and file-access permission events "
                        "need root";
    const std::string bytes = sim.Serve("ns.grb", SampleBytes(40000, 113));
    for (const bool nameless : {true, false}) {
        SCOPED_TRACE(nameless ? "a file without a name" : "a named file");
        const ProbeWay way(nameless);
        tw::test::TempDir work;
        const wxString disk = work.Path() + "/disk";
        ASSERT_TRUE(wxFileName::Mkdir(disk, 0777, wxPATH_MKDIR_FULL));
        const tw::test::SmallDisk small(disk, "size=8m");
        ASSERT_TRUE(small.Ready()) << small.Reason();
        const wxString boat = disk + "/Boat";
        ASSERT_TRUE(wxFileName::Mkdir(boat + "/tmp", 0777, wxPATH_MKDIR_FULL));

        const NamespaceRun killed = RunInOwnPidNamespace(boat, "ns.grb", true);
        if (!killed.skip.empty())
            GTEST_SKIP() << killed.skip;
        ASSERT_TRUE(killed.killed) << "the run opened nothing in " << boat << "; status " << killed.status;
        EXPECT_EQ(killed.status, 128 + SIGKILL) << killed.report;
        EXPECT_EQ(ProbeNames(boat), nameless ? 0u : 1u);
        EXPECT_FALSE(wxFileExists(boat + "/ns.grb"));

        const NamespaceRun next = RunInOwnPidNamespace(boat, "ns.grb", false);
        ASSERT_TRUE(next.skip.empty()) << next.skip;
        EXPECT_EQ(next.status, 0);
        EXPECT_EQ(next.report, "1\n\nplaced\n");
        EXPECT_TRUE(Holds(boat + "/ns.grb", bytes));
        EXPECT_EQ(ProbeNames(boat), nameless ? 0u : 1u) << "the next run left a probe of its own";
        EXPECT_EQ(ProbeNames(boat + "/tmp"), 0u);
    }
}

// A download folder missing on a full disk (a real small file system, every
// page taken): making a folder takes no page, so the worker makes it and its
// tmp folder, and only a write tells that nothing can be kept there. Its
// files are not requested, and why is said in words; the other batch's
// files, after them in the list, are requested and arrive whole.
TEST_F(TransferWorker, AFolderMadeOnAFullDiskIsNotRequested)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a full file system needs root to be mounted";
    struct Case {
        const char* name;
        const char* below;   // the batch folder, below the full disk
    };
    const Case cases[] = {
        {"the batch folder and its tmp folder missing", "/Boat"},
        {"two levels missing", "/Boats/Boat"},
    };
    const std::string f1 = sim.Serve("f1.grb", SampleBytes(40000, 121));
    const std::string f2 = sim.Serve("f2.grb", SampleBytes(50000, 122));
    const std::string g1 = sim.Serve("g1.grb", SampleBytes(30000, 123));
    const std::string g2 = sim.Serve("g2.grb", SampleBytes(20000, 124));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tw::test::TempDir work;
        const wxString disk = work.Path() + "/disk";
        const wxString bad = disk + c.below;
        tw::test::UnwritableFolder full(disk, tw::test::UnwritableFolder::Full);
        ASSERT_TRUE(full.Ready()) << full.Reason();
        Folder good(work.Path());
        CFileList list;
        for (const char* name : {"f1.grb", "f2.grb"})
            list.Add(name, bad + "/tmp/" + name, bad + "/" + name, name, "", "1.00", false, 0, 0, 0);
        good.Add(list, "g1.grb");
        good.Add(list, "g2.grb");
        const size_t lines = sim.ReceivedLines().size();
        const size_t connections = sim.SentFileBytes().size();
        RecordingObserver& o = Run(list);

        const wxString why = "the disk holding the download folder " + bad + " is full";
        for (size_t i = 0; i < 2; ++i)
            EXPECT_EQ(list.Item(i).notAsked.utf8_string(), why.utf8_string()) << i;
        EXPECT_EQ(sim.AskedSince(lines), std::vector<std::string>({"get g1.grb", "get g2.grb"}));
        EXPECT_TRUE(o.Has("Status Files for " + bad.utf8_string() + " are not requested: " + why.utf8_string()))
            << o.All();
        EXPECT_TRUE(o.Has(std::strerror(ENOSPC))) << o.All();
        EXPECT_TRUE(o.Has("Done ok Transfer done.\n")) << o.All();
        EXPECT_TRUE(Holds(good.Final("g1.grb"), g1));
        EXPECT_TRUE(Holds(good.Final("g2.grb"), g2));
        EXPECT_TRUE(list.IsFilePlaced(2) && list.IsFilePlaced(3));
        ASSERT_TRUE(tw::test::WaitFor([&] { return sim.SentFileBytes().size() > connections; }));
        EXPECT_EQ(sim.SentFileBytes().back(), static_cast<long long>(g1.size() + g2.size()))
            << "only the good batch's bytes were sent";
    }
}

// Stands in for the sync of received files while it lives: records the size
// of the file at each sync and answers with `error` (0: synced) from the
// sync after the first `goodSyncs` on; the first sync takes `firstSyncMs`.
class SyncRecorder
{
public:
    explicit SyncRecorder(int error = 0, size_t goodSyncs = 0, int firstSyncMs = 0)
    {
        std::lock_guard<std::mutex> lock(s_lock);
        s_current = this;
        m_error = error;
        m_goodSyncs = goodSyncs;
        m_firstSyncMs = firstSyncMs;
        m_saved = CIPGlue::syncFile;
        CIPGlue::syncFile = &Sync;
    }
    ~SyncRecorder()
    {
        std::lock_guard<std::mutex> lock(s_lock);
        CIPGlue::syncFile = m_saved;
        s_current = nullptr;
    }
    std::vector<long long> Sizes() const
    {
        std::lock_guard<std::mutex> lock(s_lock);
        return m_sizes;
    }

private:
    static int Sync(int fd)
    {
        struct stat st {};
        ::fstat(fd, &st);
        int slow = 0;
        int error = 0;
        {
            std::lock_guard<std::mutex> lock(s_lock);
            if (!s_current)
                return 0;
            s_current->m_sizes.push_back(static_cast<long long>(st.st_size));
            if (s_current->m_sizes.size() == 1)
                slow = s_current->m_firstSyncMs;
            if (s_current->m_sizes.size() > s_current->m_goodSyncs)
                error = s_current->m_error;
        }
        // A disk that takes its time (the recorder's lock is not held).
        if (slow > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(slow));
        if (error == 0)
            return 0;
        errno = error;
        return -1;
    }

    static std::mutex s_lock;
    static SyncRecorder* s_current;
    int (*m_saved)(int) = nullptr;
    int m_error = 0;
    size_t m_goodSyncs = 0;
    int m_firstSyncMs = 0;
    std::vector<long long> m_sizes;
};

std::mutex SyncRecorder::s_lock;
SyncRecorder* SyncRecorder::s_current = nullptr;

// Bytes in the partial file may still be only in the system's memory, where
// a power cut takes them. The link pauses (after a few bytes, or after a
// fast start of several write buffers): a second into the pause, what
// arrived is synced to the disk, once, and not again while the pause goes
// on. A fast whole transfer never waits for a sync.
TEST_F(TransferWorker, ReceivedBytesAreSyncedWhenTheLinkPauses)
{
    const std::string big = sim.Serve("big.grb", SampleBytes(4 * CIPGlue::kWriteSize, 85));
    for (const long long sent : {60000LL, 3LL * CIPGlue::kWriteSize + 5000}) {
        SCOPED_TRACE(std::to_string(sent) + " bytes before the pause");
        sim.SetFaults({"stall-after=" + std::to_string(sent)});
        tw::test::TempDir root;
        Folder folder(root.Path());
        auto* list = new CFileList;   // outlives a worker that does not end in time
        folder.Add(*list, "big.grb");
        observers.emplace_back(std::make_unique<RecordingObserver>());
        RecordingObserver& o = *observers.back();
        SyncRecorder syncs;
        CXferSocketThread* worker = Start(o, *list);
        const bool synced = tw::test::WaitFor([&] { return !syncs.Sizes().empty(); });
        // The pause goes on: no further sync comes.
        tw::test::WaitFor([&] { return syncs.Sizes().size() > 1; }, 2500);
        const std::vector<long long> sizes = syncs.Sizes();
        worker->Terminate(false);
        const bool ended = o.WaitForExit();
        if (!ended)
            worker->Terminate(true);
        ASSERT_TRUE(ended) << o.All();
        EXPECT_TRUE(synced) << o.All();
        EXPECT_EQ(sizes, std::vector<long long>({sent}));
        EXPECT_TRUE(ReadFile(folder.Tmp("big.grb")) == big.substr(0, static_cast<size_t>(sent)));
        EXPECT_EQ(list->GetFileError(0), CXferSocketThread::kAbortText);
        delete list;
    }

    sim.SetFaults({});
    tw::test::TempDir root;
    Folder folder(root.Path());
    CFileList list;
    folder.Add(list, "big.grb");
    SyncRecorder syncs;
    RecordingObserver& o = Run(list);
    EXPECT_TRUE(o.Has("Done ok Transfer done.\n")) << o.All();
    EXPECT_TRUE(Holds(folder.Final("big.grb"), big));
    EXPECT_TRUE(syncs.Sizes().empty()) << syncs.Sizes().size() << " syncs";
}

// A slow link (less than a write buffer a second) gets what arrived synced
// about once a second, not at every write. A file system that offers no
// sync for the file (EINVAL, EROFS) is no failure. A sync that fails fails
// the file like a failed write: it does not count as received and is not
// placed. What was written since the last sync that went well may never
// have reached the disk: the file is cut back to what it held at that sync
// (nothing, when none did), and the next transfer resumes it from there.
// A write or a close that fails is taken the same way, whatever its error:
// a failing disk (EIO), a full disk or a quota used up (ENOSPC, EDQUOT, as
// a network folder reports its deferred writes that failed, its syncs
// failing with them). Only when a write is refused for want of room or
// quota and a sync after it goes through is what the disk took kept.
TEST_F(TransferWorker, SlowLinkSyncsAboutOnceASecond)
{
    const std::string slow = sim.Serve("slow.grb", SampleBytes(100000, 86));
    const std::string slower = sim.Serve("slower.grb", SampleBytes(200000, 87));
    const struct {
        const char* name;
        int error;           // of the syncs
        size_t goodSyncs;    // syncs that go well before the one that fails
        long long room;      // bytes written before the writes fail with writeError (-1: they do not)
        int writeError;      // of the writes past room, or of the close (0: neither fails)
        bool deferred;       // the syncs fail with the writes once they fail (a network folder)
    } cases[] = {
        {"synced", 0, 0, -1, 0, false},
        {"no sync here", EINVAL, 0, -1, 0, false},
        {"read-only", EROFS, 0, -1, 0, false},
        {"failing disk", EIO, 0, -1, 0, false},
        {"failing disk after a sync", EIO, 1, -1, 0, false},
        {"full disk", ENOSPC, 0, -1, 0, false},
        {"failing disk on a write after syncs", 0, 0, 120000, EIO, false},
        {"full disk on a write after syncs", 0, 0, 120000, ENOSPC, false},
        {"quota used up on a write after syncs", 0, 0, 120000, EDQUOT, false},
        {"network folder full on a write after syncs", 0, 0, 120000, ENOSPC, true},
        {"network folder over quota on a write after syncs", 0, 0, 120000, EDQUOT, true},
        {"full disk told at the close", 0, 0, -1, ENOSPC, false},
        {"quota used up told at the close", 0, 0, -1, EDQUOT, false},
        {"failing disk told at the close", 0, 0, -1, EIO, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two seconds for a file, four when a sync must go well first.
        const bool longer = c.goodSyncs > 0 || c.writeError != 0;
        const wxString name = longer ? "slower.grb" : "slow.grb";
        const std::string& bytes = longer ? slower : slow;
        const int error = c.writeError != 0 ? c.writeError : c.error;
        sim.SetFaults({"rate=50000"});
        tw::test::TempDir root;
        Folder folder(root.Path());
        CFileList list;
        folder.Add(list, name);
        const auto began = std::chrono::steady_clock::now();
        std::vector<long long> sizes;
        RecordingObserver* o = nullptr;
        {
            SyncRecorder syncs(c.error, c.goodSyncs);
            tw::test::DiskStandIn disk(c.room, c.writeError);
            if (c.room < 0)
                disk.FailCloses(c.writeError);
            if (c.deferred)
                disk.FailSyncsOnceFull();
            o = &Run(list);
            sizes = syncs.Sizes();
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        ASSERT_FALSE(sizes.empty()) << o->All();
        EXPECT_LE(static_cast<double>(sizes.size()), seconds + 1) << sizes.size() << " syncs in " << seconds << " s";
        EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end()));
        EXPECT_GT(sizes.front(), 0);
        EXPECT_LE(sizes.back(), static_cast<long long>(bytes.size()));
        if (error == 0 || error == EINVAL || error == EROFS) {
            EXPECT_TRUE(o->Has("Done ok Transfer done.\n")) << o->All();
            EXPECT_TRUE(Holds(folder.Final(name), bytes));
            continue;
        }
        long long kept = 0;   // the size at the last sync that went well
        if (c.room >= 0 && c.writeError != EIO && !c.deferred) {
            // The disk refused only the bytes past its room: the sync after
            // the refused write went through, and what it took is kept.
            kept = c.room;
            EXPECT_EQ(sizes.back(), c.room);
        } else if (c.writeError != 0) {
            // The last bytes came after the last wait for the link, and so
            // after the last sync.
            kept = sizes.back();
            EXPECT_LT(kept, c.room >= 0 ? c.room : static_cast<long long>(bytes.size()))
                << "bytes were written after the last sync";
        } else {
            ASSERT_EQ(sizes.size(), c.goodSyncs + 1) << o->All();
            kept = c.goodSyncs > 0 ? sizes[c.goodSyncs - 1] : 0;
            EXPECT_LT(kept, sizes.back()) << "bytes were written after the last sync that went well";
        }
        EXPECT_EQ(list.GetFileError(0), "Failed to write file '" + folder.Tmp(name)
                                            + "': " + wxString::FromUTF8(std::strerror(error)) + ".\r\n");
        EXPECT_TRUE(o->Has("FileDone " + std::string(name.utf8_str()) + " failed")) << o->All();
        EXPECT_TRUE(o->Has("Done failed ")) << o->All();
        EXPECT_FALSE(wxFileExists(folder.Final(name)));
        EXPECT_EQ(SizeOf(folder.Tmp(name)), kept);
        EXPECT_TRUE(ReadFile(folder.Tmp(name)) == bytes.substr(0, static_cast<size_t>(kept)));

        sim.SetFaults({});
        answers.push_back(wxYES);
        CFileList again;
        folder.Add(again, name);
        const size_t linesBefore = sim.ReceivedLines().size();
        RecordingObserver& resumed = Run(again);
        EXPECT_TRUE(resumed.Has("Done ok Transfer done.\n")) << resumed.All();
        EXPECT_EQ(resumed.Starting("Box").size(), kept > 0 ? 1u : 0u) << resumed.All();
        std::vector<std::string> gets;
        const std::vector<std::string> lines = sim.ReceivedLines();
        for (size_t i = linesBefore; i < lines.size(); ++i)
            if (lines[i].rfind("get ", 0) == 0)
                gets.push_back(lines[i]);
        EXPECT_EQ(gets, std::vector<std::string>(
                            {"get " + std::string(name.utf8_str()) + " " + std::to_string(kept) + " 1.00/0  "}));
        EXPECT_TRUE(Holds(folder.Final(name), bytes));
    }
}

// The link is still for longer than a second, so what arrived is synced,
// and the sync takes longer than the whole read time-out (a slow card)
// while the rest of the file comes: the wait looks at the connection before
// it calls the time out, takes the bytes that came, and the file arrives.
TEST_F(TransferWorker, ASyncLongerThanTheReadTimeOutLosesNoBytesThatCame)
{
    const std::string bytes = sim.Serve("paused.grb", SampleBytes(300000, 88));
    sim.Configure("skipper", "s3cret", 2);
    sim.SetFaults({"pause=60000:1800"});
    Folder folder(dir.Path());
    CFileList list;
    folder.Add(list, "paused.grb");
    std::vector<long long> sizes;
    RecordingObserver* o = nullptr;
    {
        SyncRecorder syncs(0, 0, 3000);
        o = &Run(list);
        sizes = syncs.Sizes();
    }
    EXPECT_TRUE(o->Has("Done ok Transfer done.\n")) << o->All();
    EXPECT_FALSE(o->Has("socket time out")) << o->All();
    EXPECT_TRUE(Holds(folder.Final("paused.grb"), bytes));
    EXPECT_EQ(sizes, std::vector<long long>({60000}));
}

// The link pauses, and the sync of what arrived finds the disk full: the
// transfer is cut short then and there, saying why, rather than waiting for
// bytes it could not write until the read times out. Nothing of the file
// was known to be on the disk, so nothing of it is kept.
TEST_F(TransferWorker, ASyncThatFindsTheDiskFullWhileTheLinkPausesEndsTheTransfer)
{
    sim.Serve("big.grb", SampleBytes(400000, 89));
    sim.SetFaults({"stall-after=60000"});
    Folder folder(dir.Path());
    CFileList list;
    folder.Add(list, "big.grb");
    RecordingObserver* o = nullptr;
    {
        SyncRecorder syncs(ENOSPC);
        o = &Run(list);
    }
    EXPECT_TRUE(o->Has("Done failed Transfer stopped: the disk holding the download folder "
                       + std::string(folder.path.utf8_str()) + " is full.\n"))
        << o->All();
    EXPECT_FALSE(o->Has("Network read operation error")) << o->All();
    EXPECT_FALSE(list.GetCutShortBecause().empty());
    EXPECT_FALSE(list.Item(0).partKept);
    EXPECT_EQ(SizeOf(folder.Tmp("big.grb")), 0);
}

// The stop is asked for when the file's last bytes are already here (they
// came with its header, in one write): the read that takes them sees the
// stop, and the file arrived whole. It is placed and not listed as not
// received; the files after it are. A database update is still not placed
// after a stop, and then the transfer is no success.
TEST_F(TransferWorker, AFileWhoseLastBytesCameWithTheStopArrived)
{
    const std::string first = sim.Serve("first.grb", SampleBytes(3000, 83));
    sim.Serve("second.grb", SampleBytes(5000, 84));
    sim.SetFaults({"data-with-header"});
    const struct {
        const char* name;
        bool second;         // a second file follows
        bool database;       // a product-database update
        const char* done;
    } cases[] = {
        {"a file before another", true, false, "Done failed Transfer aborted.\n"},
        {"the last file", false, false, "Done ok Transfer done.\n"},
        {"the last file of a database update", false, true, "Done failed Transfer aborted.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tw::test::TempDir root;
        Folder folder(root.Path());
        CFileList list;
        if (c.database)
            list.xferMode = XFER_MODE_DATABASE;
        folder.Add(list, "first.grb");
        if (c.second)
            folder.Add(list, "second.grb");
        observers.emplace_back(std::make_unique<RecordingObserver>());
        RecordingObserver& o = *observers.back();
        auto* worker = new CXferSocketThread(&o, false);
        CXferLocation position;
        worker->SetupFileDownload(&list, position, 100000, nullptr);
        // On the worker's thread, after the header was read and before the
        // file's bytes are taken.
        bool asked = false;
        o.onFileBegin = [worker, &asked] {
            if (!asked)
                worker->Terminate(false);
            asked = true;
        };
        Launch(worker);
        ASSERT_TRUE(o.WaitForExit()) << o.All();

        EXPECT_EQ(o.Starting("Done"), std::vector<std::string>({c.done})) << o.All();
        EXPECT_EQ(o.Starting("FileDone"), std::vector<std::string>({"FileDone first.grb ok"})) << o.All();
        if (c.database) {
            EXPECT_FALSE(wxFileExists(folder.Final("first.grb")));
            EXPECT_TRUE(folder.TmpFiles().empty()) << folder.TmpFiles().size();
        } else {
            EXPECT_TRUE(Holds(folder.Final("first.grb"), first));
            EXPECT_TRUE(list.GetFileError(0).empty()) << list.GetFileError(0);
        }
        if (c.second) {
            EXPECT_EQ(list.GetFileError(1), CXferSocketThread::kAbortText);
            EXPECT_FALSE(wxFileExists(folder.Final("second.grb")));
        }
    }
}

// An observer that holds the process at its open-file limit from the
// worker's start to its first status line: the protocol client made in
// between gets no handle to be woken through.
class NoWakeHandleObserver : public RecordingObserver
{
public:
    void TransferEntry() override
    {
        RecordingObserver::TransferEntry();
        getrlimit(RLIMIT_NOFILE, &m_saved);
        const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (lowestFree < 0)
            return;
        ::close(lowestFree);
        rlimit full = m_saved;
        full.rlim_cur = static_cast<rlim_t>(lowestFree);
        m_lowered = setrlimit(RLIMIT_NOFILE, &full) == 0;
    }
    void TransferStatus(const wxString& text) override
    {
        if (m_lowered.exchange(false))
            setrlimit(RLIMIT_NOFILE, &m_saved);
        RecordingObserver::TransferStatus(text);
    }

private:
    rlimit m_saved {};
    std::atomic<bool> m_lowered {false};
};

// The process was at its open-file limit when the transfer began, so no
// handle to wake a wait could be made: the transfer runs as ever, and a plain
// stop on a paused link still ends the wait (it is looked at between short
// waits) and places what arrived.
TEST_F(TransferWorker, NoWakeHandleFailsNothing)
{
    const std::string first = SampleBytes(3000, 73);
    const std::string second = SampleBytes(60000, 74);
    sim.ServeWithCompressed("first.grb", first);
    sim.ServeWithCompressed("second.grb", second);
    const std::string packedFirst = ReadFile(sim.Root() + "/first.grb.bz2");
    const std::string packedSecond = ReadFile(sim.Root() + "/second.grb.bz2");
    sim.Configure("skipper", "s3cret", kBeyondEveryWait);
    std::deque<NoWakeHandleObserver> own;   // deleted as what they are
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "stopped on a paused link" : "whole transfer");
        sim.SetFaults(paused ? std::vector<std::string> {"stall-after=" + std::to_string(packedFirst.size() + 500)}
                             : std::vector<std::string> {});
        tw::test::TempDir root;
        Folder folder(root.Path());
        auto* list = new CFileList;
        folder.Add(*list, "first.grb", "bz");
        folder.Add(*list, "second.grb", "bz");
        RecordingObserver& o = own.emplace_back();
        CXferSocketThread* worker = Start(o, *list);
        if (paused) {
            ASSERT_TRUE(tw::test::WaitFor([&] { return o.Has("FileBegin second.grb"); })) << o.All();
            worker->Terminate(false);
        }
        const bool ended = o.WaitForExit();
        if (!ended)
            worker->Terminate(true);
        ASSERT_TRUE(ended) << o.All();
        EXPECT_TRUE(o.Has(paused ? "Done failed Transfer aborted.\n" : "Done ok Transfer done.\n")) << o.All();
        EXPECT_EQ(ReadFile(folder.Final("first.grb")), first);
        if (paused) {
            EXPECT_EQ(list->GetFileError(1), CXferSocketThread::kAbortText);
            const std::string kept = ReadFile(folder.Tmp("second.grb.bz2"));
            EXPECT_LE(kept.size(), 500u);
            EXPECT_EQ(kept, packedSecond.substr(0, kept.size()));
        } else {
            EXPECT_EQ(ReadFile(folder.Final("second.grb")), second);
            EXPECT_TRUE(folder.TmpFiles().empty()) << folder.TmpFiles().size();
        }
        delete list;
    }
}

// Terminate(true) while the worker waits on a silent server: the read ends
// at once and the observer hears nothing more, not even the exit.
TEST_F(TransferWorker, ForcedStop)
{
    sim.Configure("skipper", "s3cret", kBeyondEveryWait);
    sim.Serve("a.grb", SampleBytes(50000, 17));
    sim.SetFaults({"stall-after=10000"});
    Folder folder(dir.Path());
    // The worker may touch the list until it has ended; this one outlives it.
    auto* list = new CFileList;
    folder.Add(*list, "a.grb");
    observers.emplace_back(std::make_unique<RecordingObserver>());
    RecordingObserver& o = *observers.back();
    CXferSocketThread* worker = Start(o, *list);
    ASSERT_TRUE(tw::test::WaitFor([&] { return o.Has("FileBegin a.grb"); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    size_t before = o.Events().size();
    EXPECT_TRUE(worker->Terminate(true));
    // The worker ends well within the transfer time-out: its entry is marked.
    EXPECT_TRUE(tw::test::WaitFor([&] { return !list->GetFileError(0).empty(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(o.Events().size(), before) << o.All();
    EXPECT_FALSE(o.Has("Exit"));
    EXPECT_FALSE(wxFileExists(folder.Final("a.grb")));
}

// A worker that says when it is gone: one stopped by force no longer
// reports its exit.
class TellingWorker : public CXferSocketThread
{
public:
    TellingWorker(ITransferObserver* observer, std::shared_ptr<std::atomic<bool>> gone)
        : CXferSocketThread(observer, false), m_gone(std::move(gone))
    {
    }
    ~TellingWorker() override { *m_gone = true; }

private:
    std::shared_ptr<std::atomic<bool>> m_gone;
};

// Terminate(true) while the link pauses within the second file, with no stop
// seen before it (the close's request to stop and its stop by force can meet
// the worker together, when the machine did not run it in between): the
// connection is cut at once and the worker reports nothing more, and the
// first file, which arrived whole, is still decompressed and placed, as a
// stop places it; what arrived of the second stays for a resume. A database
// update stopped so is not placed, and leaves nothing to resume.
TEST_F(TransferWorker, ForcedStopPlacesWhatArrivedWhole)
{
    const std::string first = SampleBytes(3000, 75);
    sim.ServeWithCompressed("first.grb", first);
    sim.ServeWithCompressed("second.grb", SampleBytes(60000, 76));
    const std::string packedFirst = ReadFile(sim.Root() + "/first.grb.bz2");
    const std::string packedSecond = ReadFile(sim.Root() + "/second.grb.bz2");
    ASSERT_GT(packedSecond.size(), 500u);
    sim.Configure("skipper", "s3cret", kBeyondEveryWait);
    sim.SetFaults({"stall-after=" + std::to_string(packedFirst.size() + 500)});
    for (const bool database : {false, true}) {
        SCOPED_TRACE(database ? "database update" : "batch files");
        tw::test::TempDir root;
        Folder folder(root.Path());
        // The worker may touch the list until it has ended; this one outlives
        // a worker that does not end in time.
        auto* list = new CFileList;
        if (database)
            list->xferMode = XFER_MODE_DATABASE;
        folder.Add(*list, "first.grb", "bz");
        folder.Add(*list, "second.grb", "bz");
        observers.emplace_back(std::make_unique<RecordingObserver>());
        RecordingObserver& o = *observers.back();
        auto gone = std::make_shared<std::atomic<bool>>(false);
        auto* worker = new TellingWorker(&o, gone);
        CXferLocation position;
        worker->SetupFileDownload(list, position, 100000, nullptr);
        Launch(worker);
        // Every byte sent before the pause is in the partial file: the worker
        // waits for more.
        ASSERT_TRUE(tw::test::WaitFor([&] { return SizeOf(folder.Tmp("second.grb.bz2")) == 500; })) << o.All();

        EXPECT_TRUE(worker->Terminate(true));
        ASSERT_TRUE(tw::test::WaitFor([&] { return gone->load(); })) << o.All();
        EXPECT_FALSE(o.Has("Exit")) << o.All();
        EXPECT_TRUE(o.Starting("Done").empty()) << o.All();
        EXPECT_EQ(list->GetFileError(1), CXferSocketThread::kAbortText);
        EXPECT_FALSE(wxFileExists(folder.Final("second.grb")));
        if (database) {
            EXPECT_FALSE(wxFileExists(folder.Final("first.grb")));
            EXPECT_TRUE(folder.TmpFiles().empty()) << folder.TmpFiles().size();
        } else {
            EXPECT_EQ(ReadFile(folder.Final("first.grb")), first);
            EXPECT_TRUE(list->Item(0).placed);
            EXPECT_TRUE(list->GetFileError(0).empty()) << list->GetFileError(0);
            EXPECT_FALSE(wxFileExists(folder.Tmp("first.grb.bz2")));
            EXPECT_TRUE(ReadFile(folder.Tmp("second.grb.bz2")) == packedSecond.substr(0, 500))
                << "what arrived of it stays for a resume";
            EXPECT_TRUE(list->Item(1).partKept);
        }
        delete list;
    }
}

} // namespace

// The whole transfer works with the settings it was set up with: a change
// of the settings file while it runs (here made before it starts) reaches
// neither the connection nor the placement of its files.
TEST_F(TransferWorker, SettingsAreTakenOnceWhenTheTransferIsSetUp)
{
    Folder folder(dir.Path());
    const std::string fresh = sim.Serve("a.grb", SampleBytes(2000, 21));
    WriteFile(folder.Final("a.grb"), "older");
    SetArchive(false);
    CFileList list;
    folder.Add(list, "a.grb");
    RecordingObserver o;
    auto* worker = new CXferSocketThread(&o, true);
    CXferLocation position;
    worker->SetupFileDownload(&list, position, 100000, nullptr);

    SetArchive(true);
    {
        CUserConfig config;
        config.WriteInt("Gateway/port", tw::test::FreeLoopbackPort());
    }
    Launch(worker);
    ASSERT_TRUE(o.WaitForExit()) << o.All();
    EXPECT_TRUE(o.Has("Done ok Transfer done.\n")) << o.All();
    EXPECT_EQ(ReadFile(folder.Final("a.grb")), fresh);
    wxDir archive(folder.path);
    wxString name;
    EXPECT_FALSE(archive.GetFirst(&name, wxEmptyString, wxDIR_DIRS) && name != "tmp") << "archived into " << name;
}

// The service's notices after the login: a newer catalogue or zone list
// than the databases the job was handed, and a low card balance.
TEST_F(TransferWorker, NoticesCompareWithTheJobsDatabases)
{
    const std::string updateNotice = "Status \n      **** Available Tidewright Updates ****\n";
    const std::string balanceNotice = "Status \n      **** Low Balance Notice ****\n";
    const struct {
        const char* answer;
        bool versionsKnown;
        bool update;
        const char* balance;   // the balance text of the notice, or null
    } cases[] = {
        {"OK --zir=6 --mz=3", true, true, nullptr},
        {"OK --zir=5 --mz=4", true, true, nullptr},
        {"OK --zir=5 --mz=3", true, false, nullptr},
        {"OK --zir=4 --mz=2", true, false, nullptr},
        {"OK --zir=6 --mz=4", false, false, nullptr},   // nothing to compare with
        {"OK --zir=x6", true, false, nullptr},
        {"OK --balance=12.5", true, false, "$12.50."},
        {"OK --balance=+0.004 --zir=9", true, true, "$0.00."},
        {"OK --balance=0", true, false, nullptr},
        {"OK --balance=-3.25", true, false, nullptr},
        {"OK --balance=abc", true, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        sim.SetFaults({std::string("login-answer=") + c.answer});
        sim.Serve("a.grb", "a");
        Folder folder(dir.Path());
        CFileList list;
        folder.Add(list, "a.grb");
        CTransferJob job;
        job.versionsKnown = c.versionsKnown;
        job.productDbVersion = 5;
        job.marineZonesDbVersion = 3;
        RecordingObserver o;
        auto* worker = new CXferSocketThread(&o, true);
        CXferLocation position;
        worker->SetupFileDownload(&list, position, 100000, nullptr, job);
        Launch(worker);
        ASSERT_TRUE(o.WaitForExit()) << o.All();
        EXPECT_TRUE(o.Has("Done ok Transfer done.\n")) << o.All();
        EXPECT_EQ(o.Has(updateNotice), c.update) << o.All();
        EXPECT_EQ(o.Has(balanceNotice), c.balance != nullptr) << o.All();
        if (c.balance) {
            EXPECT_TRUE(o.Has(std::string("Your Tidewright card balance is ") + c.balance)) << o.All();
        }
    }
}

// The stand-in's demo account: each file sent whole is paid for at its
// price, and the login answer names the balance (so the worker shows its
// Low Balance Notice) only once it is below the low-balance mark of $10.00.
// A file is paid for before the worker can have it whole: the stand-in
// waits a second before that step, and the next transfer, which logs in
// again as soon as the last one has ended, is told the balance with every
// file of the last one paid.
TEST_F(TransferWorker, StandInAccountPaysForEachFileAndIsWarnedOnlyWhenLow)
{
    tw::test::TempDir accounts;
    tw::test::WriteFile(accounts / "accounts", "demo\tdemo\t11.50\n");
    GatewaySim demo({"--accounts", std::string((accounts / "accounts").utf8_str()), "--charge-delay=1000"});
    ASSERT_TRUE(demo.Running());
    demo.Configure("demo", "demo");
    demo.Serve("a.grb", "aaaa");
    demo.Serve("b.grb", "bbbbbbbb");
    const std::string notice = "Status \n      **** Low Balance Notice ****\n";
    const struct {
        const char* name;
        std::vector<std::pair<const char*, const char*>> files;   // name, price; c.grb is not served
        const char* balance;   // in the notice of this transfer, or null for none
    } rounds[] = {
        {"well above the mark", {{"a.grb", "1.00"}, {"b.grb", "1.00"}}, nullptr},
        {"two files later", {{"a.grb", "1.25"}, {"c.grb", "5.00"}}, "$9.50."},
        {"a refused file costs nothing", {{"b.grb", "0.10"}}, "$8.25."},
        {"after a file of 0.10", {{"a.grb", "0.00"}}, "$8.15."},
    };
    int round = 0;
    for (const auto& r : rounds) {
        SCOPED_TRACE(r.name);
        Folder folder(dir / wxString::Format("round%d", ++round));
        CFileList list;
        for (const auto& [name, price] : r.files)
            list.Add(name, folder.Tmp(name), folder.Final(name), name, "", price, false, 0, 0, 0);
        RecordingObserver& o = Run(list);
        EXPECT_EQ(o.Has(notice), r.balance != nullptr) << o.All();
        if (r.balance) {
            EXPECT_TRUE(o.Has(std::string("Your Tidewright card balance is ") + r.balance)) << o.All();
        }
    }
    // The mark is an option: a test or a demo can see the notice at once.
    GatewaySim low({"--accounts", std::string((accounts / "accounts").utf8_str()), "--low-balance=100"});
    low.Configure("demo", "demo");
    low.Serve("a.grb", "aaaa");
    Folder folder(dir / "low");
    CFileList list;
    list.Add("a.grb", folder.Tmp("a.grb"), folder.Final("a.grb"), "a.grb", "", "1.00", false, 0, 0, 0);
    RecordingObserver& o = Run(list);
    EXPECT_TRUE(o.Has("Your Tidewright card balance is $11.50.")) << o.All();
}

// Without a user name the transfer ends before it connects, saying what is
// missing and where to enter it; no file passes for received.
TEST_F(TransferWorker, NoAccountEndsBeforeConnecting)
{
    sim.Serve("a.grb", "a");
    {
        CUserConfig config;
        config.WriteText("Gateway/username", "");
    }
    Folder folder(dir.Path());
    CFileList list;
    folder.Add(list, "a.grb");
    const std::string before = sim.Received();
    RecordingObserver& o = Run(list);
    EXPECT_EQ(o.Starting("Done"),
              std::vector<std::string>({std::string("Done failed ") + CXferSocketThread::kNoAccountText
                                        + "Transfer aborted.\n"}))
        << o.All();
    EXPECT_NE(std::string(CXferSocketThread::kNoAccountText).find("Connection Settings"), std::string::npos);
    EXPECT_FALSE(o.Has("Status Opening connection")) << o.All();
    EXPECT_EQ(sim.Received(), before) << "nothing reached the gateway";
    EXPECT_EQ(list.GetFileError(0), CXferSocketThread::kAbortText);
    EXPECT_FALSE(wxFileExists(folder.Final("a.grb")));
}

// A connection that breaks off mid-file: the report starts with a sentence
// saying what happened and that the received part is kept, and the
// technical line follows it unchanged.
TEST_F(TransferWorker, BrokenConnectionIsToldInPlainWordsFirst)
{
    struct Case {
        const char* fault;
        const char* sentence;
        const char* technical;
    };
    const Case cases[] = {
        {"stall-after=10000", "The gateway stopped answering; the files received so far are kept and will resume.\n",
         "[socket time out]."},
        {"cut-after=10000", "The connection to the gateway was lost; the files received so far are kept and will resume.\n",
         "[socket i/o error]."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        sim.Configure("skipper", "s3cret", 1);
        sim.Serve("a.grb", SampleBytes(50000, 18));
        sim.SetFaults({c.fault});
        // A folder of its own: the part kept by the case before would be
        // offered for completion.
        tw::test::TempDir caseDir;
        Folder folder(caseDir.Path());
        CFileList list;
        folder.Add(list, "a.grb");
        RecordingObserver& o = Run(list);
        const std::vector<std::string> status = o.Starting("Status ");
        auto sentence = std::find(status.begin(), status.end(), std::string("Status ") + c.sentence);
        ASSERT_NE(sentence, status.end()) << o.All();
        ASSERT_NE(sentence + 1, status.end()) << o.All();
        EXPECT_EQ((sentence + 1)->rfind("Status Network read operation error (", 0), 0u) << o.All();
        EXPECT_NE((sentence + 1)->find(c.technical), std::string::npos) << o.All();
        EXPECT_GT(wxFileName::GetSize(folder.Tmp("a.grb")), 0u) << "the received part is kept";
    }
}

TEST(SocketFailureSentence, StoppedByTheUserIsNotALostConnection)
{
    EXPECT_EQ(tw::SocketFailureSentence(wxSOCKET_IOERR, true),
              "The transfer was stopped; the files received so far are kept and will resume.");
    EXPECT_EQ(tw::SocketFailureSentence(wxSOCKET_NOHOST, false),
              "The gateway could not be reached; check its name and port under Connection Settings.");
    EXPECT_EQ(tw::SocketFailureSentence(wxSOCKET_MEMERR, false),
              "The connection to the gateway failed; the files received so far are kept and will resume.");
}

// The C library's getrandom, as every part of this test program calls it:
// the kernel's random bytes, or the byte a test has fixed (FixedRandom).
extern "C" ssize_t getrandom(void* buffer, size_t length, unsigned int flags)
{
    const int fixed = g_fixedRandomByte.load();
    if (fixed < 0)
        return ::syscall(SYS_getrandom, buffer, length, flags);
    std::memset(buffer, fixed, length);
    return static_cast<ssize_t>(length);
}

// ---------------------------------------------------------------- memory that runs out

namespace {

// The C library's page-aligned allocation, with a stand-in in front of it
// that refuses one request of a chosen size, as a machine out of memory
// does. It takes effect only while a ScarceMemory lives; every other request
// is the library's own.
std::atomic<bool> g_scarce {false};
std::atomic<size_t> g_scarceSize {0};
std::atomic<int> g_scarceGranted {0};   // requests of that size still granted before the refusal
std::atomic<bool> g_scarceRefused {false};

class ScarceMemory
{
public:
    // The request of `size` bytes after `granted` such requests is refused.
    ScarceMemory(size_t size, int granted)
    {
        g_scarceSize = size;
        g_scarceGranted = granted;
        g_scarceRefused = false;
        g_scarce = true;
    }
    ~ScarceMemory() { g_scarce = false; }
    bool Refused() const { return g_scarceRefused; }
};

} // namespace

extern "C" int posix_memalign(void** memory, size_t alignment, size_t size)
{
    using Real = int (*)(void**, size_t, size_t);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "posix_memalign"));
    if (g_scarce && size == g_scarceSize && g_scarceGranted.fetch_sub(1) == 0) {
        g_scarce = false;
        g_scarceRefused = true;
        return ENOMEM;
    }
    return real(memory, alignment, size);
}

// The memory for the worker's buffers runs out: for receiving (its read
// buffer, as it begins; its write buffer, with the first file), for
// decompressing a file, for copying a file to a download folder on another
// disk. The worker ends, and says so in words where the transfer stops; what
// arrived is kept for the next transfer (a file that could not be
// decompressed or copied stays in its temporary folder, and the files
// after it are placed); nothing is left behind that no transfer made.
TEST_F(TransferWorker, MemoryThatRunsOutIsToldAndLosesNothing)
{
    enum class Where { ReadBuffer, WriteBuffer, Decompression, CopyToAnotherDisk };
    struct Case {
        const char* name;
        Where where;
        size_t size;      // the size of the request refused
        int granted;      // requests of that size granted before it
        bool stops;       // the transfer stops, told so
    };
    constexpr size_t kMiB = 1 << 20;
    const Case cases[] = {
        {"the read buffer", Where::ReadBuffer, CIPGlue::kReceiveSize, 0, true},
        {"the write buffer", Where::WriteBuffer, CIPGlue::kWriteSize, 0, true},
        {"decompression", Where::Decompression, kMiB, 1, false},
        {"a copy to another disk", Where::CopyToAnotherDisk, kMiB, 1, false},
    };
    const std::string a = sim.ServeWithCompressed("a.grb", std::string(300000, 'a') + SampleBytes(5000, 91));
    const std::string b = sim.Serve("b.grb", SampleBytes(200000, 92));
    const std::string aCompressed = ReadFile(sim.Root() + "/a.grb.bz2");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tw::test::TempDir work;
        Folder folder(work.Path());
        std::unique_ptr<tw::test::SmallDisk> otherDisk;
        if (c.where == Where::CopyToAnotherDisk) {
            otherDisk = std::make_unique<tw::test::SmallDisk>(folder.path + "/tmp", "size=8m");
            ASSERT_TRUE(otherDisk->Ready()) << otherDisk->Reason();
        }
        CFileList list;
        folder.Add(list, "a.grb", c.where == Where::Decompression ? "bz" : "");
        folder.Add(list, "b.grb");
        observers.emplace_back(std::make_unique<RecordingObserver>());
        RecordingObserver& o = *observers.back();
        bool ended = false;
        {
            const ScarceMemory scarce(c.size, c.granted);
            Start(o, list);
            ended = o.WaitForExit();
            EXPECT_TRUE(scarce.Refused());
        }
        if (!ended) {
            ADD_FAILURE() << "the worker never told its end\n" << o.All();
            continue;
        }
        EXPECT_FALSE(o.Has("UNKNOWN EXCEPTION")) << o.All();
        if (c.stops) {
            EXPECT_TRUE(o.Has(std::string("Status ") + CXferSocketThread::kNoMemoryText)) << o.All();
            for (size_t i = 0; i < 2; ++i)
                EXPECT_FALSE(list.Item(i).placed);
        } else {
            // The file whose step found no memory waits in the temporary
            // folder, whole; the one after it is placed.
            EXPECT_EQ(o.Starting("Done"),
                      std::vector<std::string>({"Done failed Transfer ended with errors: some files were not "
                                                "received or placed.\n"}))
                << o.All();
            EXPECT_TRUE(o.Has(c.where == Where::Decompression ? "Not enough memory to decompress"
                                                              : "not enough memory to copy"))
                << o.All();
            EXPECT_TRUE(list.Item(0).kept);
            EXPECT_TRUE(Holds(folder.Tmp(c.where == Where::Decompression ? "a.grb.bz2" : "a.grb"),
                              c.where == Where::Decompression ? aCompressed : a));
            EXPECT_FALSE(wxFileExists(folder.Final("a.grb")));
            EXPECT_TRUE(list.Item(1).placed);
            EXPECT_TRUE(Holds(folder.Final("b.grb"), b));
        }
        // Nothing made that no transfer asked for: no half-decompressed file,
        // no copy begun beside a final name.
        if (c.where == Where::Decompression) {
            EXPECT_FALSE(wxFileExists(folder.Tmp("a.grb")));
        }
        wxArrayString left;
        wxDir::GetAllFiles(folder.path, &left, "", wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
        for (const wxString& file : left)
            EXPECT_FALSE(wxFileName(file).GetFullName().StartsWith(".")) << file;
    }
}
