#include "engine/transfer/XferSocket.h"

#include "core/SocketErrorText.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/log.h>
#include <wx/msgdlg.h>

#include "core/Editions.h"
#include "core/Init.h"
#include "core/Numbers.h"
#include "core/Registry.h"
#include "core/StringHelpers.h"
#include "model/FileList.h"
#include "engine/transfer/bzip.h"
#include "platform/PageBuffer.h"
#include "platform/WireText.h"

const char* const CXferSocketThread::kAbortText = "File receive aborted";
const char* const CXferSocketThread::kNoMemoryText =
    "Transfer stopped: there is not enough memory for it. Close other programs, then start the transfer again.\n";
const char* const CXferSocketThread::kArrivedKeptText =
    "Received whole before the connection broke; the received file is kept for the next transfer";
const char* const CXferSocketThread::kNoAccountText =
    "No account is set: the user name is empty, so no connection was made. Enter your user name and password "
    "under Connection Settings (the Settings button of this window) or on the Account Settings page of the "
    "Content Wizard, then start the transfer again.\n";

wxString CXferSocketThread::NoAccountText(const CRegistry& settings)
{
    if (!tw::IsInstalledEventVersion(settings))
        return kNoAccountText;
    // The two fields are disabled in this edition: the words say where the
    // program does read them.
    return "No account is set: the user name is empty, so no connection was made. In this event edition the user "
           "name and password cannot be entered under Connection Settings or on the Account Settings page of the "
           "Content Wizard; they are read from " + tw::EventAccountPlace() + ". Set them there, then start the "
           "transfer again.\n";
}

const char* const CXferSocketThread::kResumeCancelledText =
    "The question whether to complete the interrupted previous download was not answered: nothing was requested, "
    "and the partial file is kept for the next transfer.\n";

namespace {

using tw::FromWire;
using tw::FsPath;
using tw::ToWire;

constexpr int kChunk = 256;
constexpr int64_t kRateWindowMs = 1500;
std::atomic<int> g_progressIntervalMs {10};

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}


wxString ShowPath(const std::string& path)
{
    return wxString(path.c_str(), wxConvFile);
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string DirName(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The folder part of a path as a list entry holds it, read in place: two
// paths with the same folder part have the same DirName once converted.
std::wstring_view FolderPart(const wxString& path)
{
    static_assert(std::is_same<wxStringCharType, wchar_t>::value, "texts are read in place");
    const std::wstring_view all(path.wx_str(), path.length());
    const size_t slash = all.rfind(L'/');
    if (slash == std::wstring_view::npos)
        return std::wstring_view();
    return all.substr(0, slash == 0 ? 1 : slash);
}

std::string BaseName(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Whether anything has the name `path`: a link counts, whether or not it
// leads anywhere.
bool Present(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// A name in `folder` that no other file has, for a file written there and
// then renamed over its final name.
std::string UniqueSibling(const std::string& folder, const std::string& name)
{
    static std::atomic<unsigned> counter {0};
    return folder + "/." + name + ".tw" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

// Copies the whole file open as `in` (read from its start; `src` names it in
// errors) to dst through a temporary file next to dst, renamed over dst only
// when every byte was written: an existing dst is replaced whole or not at
// all. A failure to write dst leaves the system's error number in
// `writeError` (when given).
bool CopyFileReplacing(int in, const std::string& src, const std::string& dst, std::string& error,
                       int* writeError = nullptr)
{
    // The buffer first: without memory for it nothing is made beside dst.
    constexpr size_t kCopyBuffer = 1 << 20;
    const tw::PageBuffer buffer = tw::TryPageBuffer(kCopyBuffer);
    if (!buffer) {
        if (writeError)
            *writeError = ENOMEM;
        error = "not enough memory to copy '" + src + "'";
        return false;
    }
    std::string tmp = UniqueSibling(DirName(dst), BaseName(dst));
    int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        if (writeError)
            *writeError = errno;
        error = "cannot create '" + tmp + "': " + std::strerror(errno);
        return false;
    }
    bool ok = true;
    for (off_t at = 0;;) {
        ssize_t n = ::pread(in, buffer.get(), kCopyBuffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = "cannot read '" + src + "': " + std::strerror(errno);
            ok = false;
            break;
        }
        if (n == 0)
            break;
        at += n;
        const char* p = buffer.get();
        size_t left = static_cast<size_t>(n);
        while (left > 0) {
            ssize_t w = ::write(out, p, left);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                if (writeError)
                    *writeError = w < 0 ? errno : EIO;
                error = "cannot write '" + dst + "': " + std::strerror(w < 0 ? errno : EIO);
                ok = false;
                break;
            }
            p += w;
            left -= static_cast<size_t>(w);
        }
        if (!ok)
            break;
    }
    if (::close(out) != 0 && ok) {
        if (writeError)
            *writeError = errno;
        error = "cannot write '" + dst + "': " + std::strerror(errno);
        ok = false;
    }
    if (ok && ::rename(tmp.c_str(), dst.c_str()) != 0) {
        if (writeError)
            *writeError = errno;
        error = "cannot replace '" + dst + "': " + std::strerror(errno);
        ok = false;
    }
    if (!ok)
        ::unlink(tmp.c_str());
    return ok;
}

// Copies src to dst, replacing dst whole or not at all (`writeError`: as
// for CopyFileReplacing).
bool CopyReplacing(const std::string& src, const std::string& dst, std::string& error, int* writeError = nullptr)
{
    int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = "cannot open '" + src + "': " + std::strerror(errno);
        return false;
    }
    const bool ok = CopyFileReplacing(in, src, dst, error, writeError);
    ::close(in);
    return ok;
}

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// What stands at `path`, where a folder should be, in words: a link that
// leads nowhere (no folder can be made under its name, nor can it be
// followed), or a file.
wxString NotAFolderWords(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0) {
        const bool nowhere = errno == ENOENT || errno == ENOTDIR;
        return ShowPath(path) + (nowhere ? " is a link to a place that does not exist"
                                         : " is a link to a place that cannot be reached");
    }
    return ShowPath(path) + " is a file, not a folder";
}

// Why writing to a folder failed with `err`, in words a user can act on,
// for the sentences of the closing notice (the system's own text goes to
// the log only); empty when the error number tells nothing more than that
// it failed.
wxString WriteFailureWords(int err)
{
    switch (err) {
    case ENOSPC:
        return "its disk is full";
    case EDQUOT:
        return "the disk space allowed to you there is used up";
    case EROFS:
        return "its disk is read-only";
    case EACCES:
    case EPERM:
        return "you have no permission to write there";
    case EIO:
        return "its disk reported a read or write error";
    default:
        return wxString();
    }
}

// Why `folder`, removed during the transfer, could not be made again: a
// clause for the user, naming what stands in the way; `system` gets the
// system's own text of the failure, for the log (empty when there is none).
wxString FolderNotMadeAgain(const std::string& folder, wxString& system, int& error)
{
    system.clear();
    // What the making met, when the making tells it; else the folder is
    // taken as refusing new files.
    error = EACCES;
    // From the folder up to the nearest name that is there: what stands in
    // the way, or the outermost folder to make.
    std::string missing = folder;
    std::string there = folder;
    while (!Present(there)) {
        missing = there;
        const std::string up = DirName(there);
        if (up == there)
            break;
        there = up;
    }
    wxString why;
    if (Present(there) && !IsFolder(there)) {
        why = NotAFolderWords(there);
        error = ENOTDIR;
    } else if (::mkdir(missing.c_str(), 0777) != 0) {
        const int err = errno;
        error = err;
        why = WriteFailureWords(err);
        system = "making " + ShowPath(missing) + " failed: " + wxString::FromUTF8(std::strerror(err));
    }
    return "the folder " + ShowPath(folder) + " was removed during the transfer and could not be made again"
           + (why.empty() ? wxString() : " (" + why + ")");
}

// The descriptors the process has open now; `limit` when they cannot be
// counted.
size_t OpenDescriptors(size_t limit)
{
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        dir = ::opendir("/dev/fd");
    if (!dir)
        return limit;
    size_t count = 0;
    while (const dirent* e = ::readdir(dir))
        if (e->d_name[0] != '.')
            ++count;
    ::closedir(dir);
    return count > 0 ? count - 1 : 0;   // less the listing's own
}

// How many received files a transfer may hold open, reckoned once per data
// phase, when it holds its first file (that file's own handle already
// open): half of what the process's own soft limit on open files leaves
// free beyond a reserve of 64, and at most 256. The reserve and the
// other half stay for everything else the program opens meanwhile (the file
// being received, decompression and copies, its databases, the display);
// when the limit leaves no more than the reserve, nothing is held.
size_t HeldHandleBudget()
{
    constexpr size_t kHeldMost = 256;
    constexpr size_t kReserve = 64;
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    if (limit.rlim_cur == RLIM_INFINITY)
        return kHeldMost;
    const size_t soft = static_cast<size_t>(limit.rlim_cur);
    const size_t open = OpenDescriptors(soft);
    if (open + kReserve >= soft)
        return 0;
    return std::min(kHeldMost, (soft - open - kReserve) / 2);
}

// Moves src over dst (a rename, or a copy and rename across file systems;
// `writeError`: as for CopyFileReplacing, or the rename's error number).
bool MoveReplacing(const std::string& src, const std::string& dst, std::string& error, int* writeError = nullptr)
{
    if (::rename(src.c_str(), dst.c_str()) == 0)
        return true;
    if (errno != EXDEV) {
        if (writeError)
            *writeError = errno;
        error = "cannot move '" + src + "' to '" + dst + "': " + std::strerror(errno);
        return false;
    }
    if (!CopyReplacing(src, dst, error, writeError))
        return false;
    ::unlink(src.c_str());
    return true;
}

// Why no received file can be written (CIPGlue::GetWriteBlocked), as a
// clause that names the download folder.
wxString WriteBlockedClause(int err, const std::string& folder)
{
    if (err == ENOSPC)
        return "the disk holding the download folder " + ShowPath(folder) + " is full";
    if (err == EDQUOT)
        return "the disk space allowed to you on the disk holding the download folder " + ShowPath(folder)
               + " is used up";
    const wxString why = WriteFailureWords(err);
    return "the download folder " + ShowPath(folder) + " cannot be written"
           + (why.empty() ? wxString() : " (" + why + ")");
}

// Whether a write that failed with `err` tells of the disk or the folder
// rather than of the one file: every other file written there fails too.
bool BlocksWriting(int err)
{
    return err == ENOSPC || err == EDQUOT || err == EROFS || err == EACCES || err == EPERM;
}

// What the user can do about it.
wxString WriteBlockedAdvice(int err)
{
    if (err == ENOSPC || err == EDQUOT)
        return "Make room on that disk, then start the transfer again.";
    return "Make the folder writable, or choose another download folder, then start the transfer again.";
}

// Two sentences of the list's notice, the second after the first.
wxString JoinSentences(const wxString& first, const wxString& second)
{
    if (first.empty())
        return second;
    if (second.empty() || first.Contains(second))
        return first;
    return first + " " + second;
}

// Makes `folder` and every missing folder above it: 0, or the error number
// of the first that could not be made, named in `failedAt`.
int MakeTree(const std::string& folder, std::string& failedAt)
{
    if (IsFolder(folder))
        return 0;
    if (Exists(folder)) {
        failedAt = folder;
        return ENOTDIR;
    }
    const std::string up = DirName(folder);
    if (up != folder) {
        if (const int err = MakeTree(up, failedAt))
            return err;
    }
    if (::mkdir(folder.c_str(), 0777) == 0)
        return 0;
    const int err = errno;
    if (IsFolder(folder))
        return 0;   // made meanwhile
    failedAt = folder;
    return err;
}

std::atomic<bool> g_namelessProbes {true};

// Opens a new file in `folder` for the probe, one that no name leads to
// once it is open: a file without a name where the file system can make one
// (nothing of it is left whatever ends the program), else a named file
// whose name is removed as soon as it is made. A named file's name holds
// the process id, a random number and a count, so that no other run holds
// it (a program in a process-id namespace of its own has the same process
// id at every start); a name that is taken all the same tells nothing of
// the folder, and another is tried. -1 with `err` set when the folder
// refused the file, or with `err` 0 when every name tried was taken.
int OpenProbe(const std::string& folder, int& err)
{
    int fd = -1;
    err = 0;
#ifdef O_TMPFILE
    if (g_namelessProbes.load(std::memory_order_relaxed)) {
        do
            fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        while (fd < 0 && errno == EINTR);
        if (fd >= 0)
            return fd;
        // Only a file system (or a kernel) that cannot make a file without a
        // name falls back to a named one; any other error is the folder's.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            err = errno;
            return -1;
        }
    }
#endif
    static std::atomic<unsigned> counter {0};
    constexpr int kNamesTried = 8;
    for (int attempt = 0; attempt < kNamesTried; ++attempt) {
        uint64_t random = 0;
        if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random))
            random = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        char unique[17];
        std::snprintf(unique, sizeof unique, "%016llx", static_cast<unsigned long long>(random));
        const std::string probe = folder + "/.tw-probe-" + std::to_string(::getpid()) + "-" + unique + "-"
                                  + std::to_string(++counter);
        do
            fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        while (fd < 0 && errno == EINTR);
        if (fd >= 0) {
            ::unlink(probe.c_str());
            return fd;
        }
        if (errno != EEXIST) {
            err = errno;
            return -1;
        }
    }
    return -1;
}

// Whether `folder` takes a new file: one is made there and one byte written
// to it (OpenProbe: nothing of it stays). Permission bits do not tell (root
// passes them, an immutable folder refuses even root, a read-only disk shows
// none of it), nor does the making of a folder (a full disk still makes
// one): only a real write does. 0, or the error number of the write that
// failed; a shortage of the process's own (no descriptor, no memory), or a
// name that was taken, is no fault of the folder and counts as written.
int ProbeWrite(const std::string& folder)
{
    int err = 0;
    const int fd = OpenProbe(folder, err);
    if (fd < 0)
        return (err == EMFILE || err == ENFILE || err == ENOMEM) ? 0 : err;
    ssize_t n;
    do
        n = ::write(fd, "w", 1);
    while (n < 0 && errno == EINTR);
    if (n != 1)
        err = n < 0 ? errno : EIO;
    if (::close(fd) != 0 && err == 0 && errno != EINTR)
        err = errno;
    return err;
}

// Why a folder could not be made, in words: what stands in the way, or
// what the error number means for the user; empty when it tells nothing.
wxString NotMadeWords(int err, const std::string& failedAt)
{
    if ((err == ENOTDIR || err == EEXIST) && !failedAt.empty())
        return NotAFolderWords(failedAt);
    return WriteFailureWords(err);
}

wxString InParentheses(const wxString& words)
{
    return words.empty() ? wxString() : " (" + words + ")";
}

int Percent(long long part, long long whole)
{
    if (whole <= 0 || part <= 0)
        return 0;
    long long p = part * 100 / whole;
    return static_cast<int>(std::min<long long>(p, 100));
}

} // namespace

// ------------------------------------------------------------ set-up

int CXferSocketThread::MakeFolderTree(const std::string& folder, std::string& failedAt)
{
    return MakeTree(folder, failedAt);
}

wxString CXferSocketThread::FolderAdvice(int err)
{
    return WriteBlockedAdvice(err);
}

wxString CXferSocketThread::FolderFailureWords(int err, const std::string& failedAt)
{
    return NotMadeWords(err, failedAt);
}

void CXferSocketThread::UseNamelessProbes(bool nameless)
{
    g_namelessProbes = nameless;
}

CXferSocketThread::CXferSocketThread(ITransferObserver* observer, bool compressionDisabled)
    : wxThread(wxTHREAD_DETACHED), m_observer(observer), m_compressionDisabled(compressionDisabled)
{
}

CXferSocketThread::~CXferSocketThread()
{
    ReleaseHeld();
}

void CXferSocketThread::SetupFileDownload(CFileList* list, CXferLocation& position, long rate, wxWindow* parent)
{
    SetupFileDownload(list, position, rate, parent, CTransferJob());
}

void CXferSocketThread::SetupFileDownload(CFileList* list, CXferLocation& position, long rate, wxWindow* parent,
                                          const CTransferJob& job)
{
    m_kind = 1;
    m_job = job;
    m_list = list;
    m_position.m_lat = position.m_lat;
    m_position.m_lon = position.m_lon;
    m_position.m_width = position.m_width;
    m_position.m_flag = position.m_flag;
    m_position.m_units = position.m_units;
    m_position.m_valid = position.m_valid;
    m_parent = parent;
    if (rate != -1)
        m_rate = rate;
}

void CXferSocketThread::SetProgressInterval(int milliseconds)
{
    g_progressIntervalMs = std::max(0, milliseconds);
}

bool CXferSocketThread::Terminate(bool abort)
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_stop = true;
    if (!abort) {
        // A wait for the next header or bytes (a link that pauses) ends at
        // once: the data phase ends there and places what arrived whole.
        if (m_client)
            m_client->WakeForStop();
        return false;
    }
    m_observer = nullptr;
    if (m_client) {
        // The connection is cut at once; a data phase under way still ends
        // as a stop, and places what arrived whole (with nothing reported).
        m_client->Abort();
        return true;
    }
    return false;
}

void CXferSocketThread::PerformObserverUpdate(int milliseconds)
{
    std::lock_guard<std::mutex> lock(m_timeLock);
    m_tick = true;
    m_fileElapsed += milliseconds;
    m_transferElapsed += milliseconds;
}

// ------------------------------------------------------------ resource

ITransferObserver* CXferSocketThread::Observer()
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    return m_observer;
}

bool CXferSocketThread::TestDestroy()
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    return m_stop;
}

void CXferSocketThread::StatusMessage(const wxString& text)
{
    Status(text);
}

void CXferSocketThread::Status(const wxString& text)
{
    if (text.empty())
        return;
    if (ITransferObserver* observer = Observer())
        observer->TransferStatus(text);
}

int CXferSocketThread::TrMessageBox(const wxString& message, const wxString& caption, int style)
{
    ITransferObserver* observer = Observer();
    return observer ? observer->TransferMessageBox(message, caption, style) : wxCANCEL;
}

int CXferSocketThread::TrErrorBox(const wxString& message)
{
    TrMessageBox(message, "Error", wxOK | wxCENTRE | wxICON_ERROR);
    return wxOK;
}

// ------------------------------------------------------------ thread body

wxThread::ExitCode CXferSocketThread::Entry()
{
    // The stop flag is not cleared here: a stop asked for before the thread
    // got going must not be lost.
    if (ITransferObserver* observer = Observer())
        observer->TransferEntry();

    bool result = false;
    if (m_kind == 1) {
        // What counts as arrived is what this transfer places.
        if (m_list)
            m_list->ClearPlaced();
        m_whole.clear();
        m_requestSent = false;
        m_accepted.clear();
        m_wholeUnwritten = false;
        std::unique_ptr<CIPGlue> client;
        bool brokeOff = true;
        try {
            // The client makes its buffers here: a shortage of memory ends
            // the transfer as any other failure does, told, and this
            // worker's end is reported.
            client = std::make_unique<CIPGlue>(this, *m_job);
            SetClient(client.get());
            result = WorkerAgent(*client);
            brokeOff = false;
        } catch (const CBlockingSocketException& e) {
            // A sentence a user can act on first, then the technical line.
            Status(tw::SocketFailureSentence(e.GetErrorCode(), Stopped()) + "\n");
            Status(e.GetErrorText() + "\n");
            if (!m_requestSent)
                NotRequestedBecause(NotRequested::ConnectionLost);
        } catch (const std::string& text) {
            Status(FromWire(text));
            if (!m_requestSent)
                NotRequestedBecause(NotRequested::ServiceError);
        } catch (const std::bad_alloc&) {
            Status(kNoMemoryText);
        } catch (...) {
            Status("UNKNOWN EXCEPTION in Transfer Agent.\n");
        }
        SetClient(nullptr);
        if (brokeOff && m_list) {
            // The transfer broke off before any file was placed. The files
            // that arrived whole wait in the temporary folder, where the
            // next transfer completes them; none of the others may pass for
            // received.
            KeepArrived();
            MarkUnreceived(0);
        }
        client.reset();   // closes the file and the connection, hangs up a dialer
        // What arrived before the break stays for the next transfer, also
        // when its folder was removed meanwhile; so does what arrived of the
        // file at hand.
        if (brokeOff && m_list) {
            KeepVanishedFiles();
            ListKeptParts();
        }
        ReleaseHeld();
    }

    if (ITransferObserver* observer = Observer())
        observer->TransferExit();
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        m_observer = nullptr;
    }
    return reinterpret_cast<ExitCode>(static_cast<intptr_t>(result ? 1 : -1));
}

void CXferSocketThread::SetClient(CIPGlue* client)
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_client = client;
}

bool CXferSocketThread::WorkerAgent(CIPGlue& client)
{
    const CRegistry& settings = m_job->settings;
    wxString closing;
    bool result = false;

    if (!m_list || m_list->GetCount() == 0) {
        closing = "No files selected for download.\nTransfer aborted.\n";
    } else if (settings.m_gatewayInfo.username.empty()) {
        // The gateway would only refuse an empty name: nothing is sent.
        closing = NoAccountText(settings) + "Transfer aborted.\n";
        m_list->SetNotRequested(NotRequested::NoAccount);
        MarkUnreceived(0);
    } else if (!LeaveOutUnwritableFolders()) {
        // Nothing could be kept of any file: nothing is asked for, and no
        // connection is made.
        closing = "No file was requested: the download folders of these files could not be made or written.\n"
                  "Transfer aborted.\n";
    } else {
        Status("Opening connection to " + settings.m_gatewayInfo.gateway + "\n");
        if (settings.IsAutoDialer())
            Status("Connecting through " + settings.m_dunInfo.connection + "...\n");
        closing = "Transfer aborted.\n";
        bool going = !Stopped();
        if (going && !client.ConnectToServer()) {
            if (!client.GetErrorText().empty())
                closing = client.GetErrorText();
            NotRequestedBecause(client.DialFailed() ? NotRequested::DialerFailed : NotRequested::NoConnection);
            going = false;
        }
        if (going && !Stopped()) {
            Status("Please wait one moment while the server processes your request...\n");
            if (!client.Login()) {
                // An empty error text: no password is set, nothing was sent.
                NotRequestedBecause(client.GetErrorText().empty() ? NotRequested::NoAccount
                                                                  : NotRequested::LoginRefused);
                if (!client.GetErrorText().empty())
                    closing = client.GetErrorText();
                going = false;
            }
        }
        if (going && !Stopped()) {
            m_requestSent = true;
            client.RequestFiles(*m_list, m_position, m_compressionDisabled);
            if (client.IsResumeCancelled()) {
                closing = wxString(kResumeCancelledText) + "Transfer aborted.\n";
                NotRequestedBecause(NotRequested::ResumeUnanswered);
                going = false;
            }
        }
        if (going && !Stopped()) {
            result = GetAllFiles(client);
            if (result)
                closing = "Transfer done.\n";
            else if (m_cut && !Stopped())
                closing = "Transfer stopped: " + m_cutShort + ".\n";
            else if (m_localFailure && !Stopped())
                closing = "Transfer ended with errors: some files were not received or placed.\n";
        } else {
            MarkUnreceived(0);
        }
    }

    // From here on a forced stop has no connection to cut.
    SetClient(nullptr);
    if (ITransferObserver* observer = Observer())
        observer->TransferDone(closing, result);
    return result;
}

void CXferSocketThread::MarkUnreceived(size_t first)
{
    for (size_t i = first; i < m_list->GetCount(); ++i)
        if (m_list->GetFileError(i).empty())
            m_list->SetFileError(i, kAbortText);
}

void CXferSocketThread::KeepArrived()
{
    for (size_t k = 0; k < m_whole.size() && k < m_list->GetCount(); ++k) {
        if (m_whole[k] && m_list->GetFileError(k).empty()) {
            m_list->SetFileError(k, kArrivedKeptText);
            m_list->SetFileKept(k);
        }
    }
}

void CXferSocketThread::ListKeptParts()
{
    // Whatever ended the transfer (a stop, a broken connection, a write
    // that failed), what stays of an accepted file in the temporary folder
    // (received now, or before and not reached now) is what the next
    // transfer resumes. A database update resumes nothing.
    if (m_list->xferMode == XFER_MODE_DATABASE)
        return;
    for (size_t k = 0; k < m_accepted.size() && k < m_list->GetCount(); ++k) {
        const FileInfo& entry = m_list->Item(k);
        if (!m_accepted[k] || entry.placed || entry.kept || entry.partKept || !entry.notKept.empty()
            || m_list->GetFileError(k).empty())
            continue;
        struct stat st {};
        const std::string tmp = FsPath(entry.tmpPath);
        if (!tmp.empty() && ::stat(tmp.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
            m_list->SetFilePartKept(k);
        else if (k == m_current && m_wholeUnwritten && !m_cutShort.empty())
            m_list->SetFileNotKept(k, m_cutShort);   // every byte came, and none could be kept
    }
}

void CXferSocketThread::NotRequestedBecause(NotRequested why)
{
    // A stop asked for by the user is no failure to tell of.
    if (m_list && !Stopped())
        m_list->SetNotRequested(why);
}

bool CXferSocketThread::LeaveOutUnwritableFolders()
{
    // Each download folder, and the folder in it where its files are
    // received, is made when it is missing and proven writable by a real
    // write (also when it was made just now: a full disk still makes a
    // folder), once per transfer, before anything is requested: a file that
    // could not be kept is not asked for, and not paid for.
    struct Verdict {
        wxString why;      // empty: its files can be kept
        wxString system;   // the system's own text, for the log
        int err = 0;       // the error number met
    };
    // The folders are told apart by the paths as the entries hold them, not
    // converted: a list's files mostly share a few folders, and only the
    // first file of each folder costs the conversion and the probe. The
    // views point into the entries, which this loop does not change.
    auto judge = [this](const FileInfo& entry) {
        Verdict v;
        auto system = [&](const wxString& what, int err) {
            v.err = err;
            v.system = what + ": " + wxString::FromUTF8(std::strerror(err));
        };
        const std::string folder = DirName(FsPath(entry.finalPath));
        const std::string tmp = DirName(FsPath(entry.tmpPath));
        std::string failedAt;
        if (const int err = MakeTree(folder, failedAt)) {
            v.why = "the download folder " + ShowPath(folder) + " could not be made"
                    + InParentheses(NotMadeWords(err, failedAt));
            system("making " + ShowPath(failedAt) + " failed", err);
        } else if (const int err = ProbeWrite(folder)) {
            v.why = WriteBlockedClause(err, folder);
            system("writing in " + ShowPath(folder) + " failed", err);
        }
        if (v.why.empty() && tmp != folder) {
            if (const int err = MakeTree(tmp, failedAt)) {
                v.why = "the folder " + ShowPath(tmp) + " could not be made"
                        + InParentheses(NotMadeWords(err, failedAt));
                system("making " + ShowPath(failedAt) + " failed", err);
            } else if (const int err = ProbeWrite(tmp)) {
                v.why = err == ENOSPC || err == EDQUOT ? WriteBlockedClause(err, folder)
                                                       : "the folder " + ShowPath(tmp) + " cannot be written"
                                                             + InParentheses(WriteFailureWords(err));
                system("writing in " + ShowPath(tmp) + " failed", err);
            }
        }
        if (!v.why.empty()) {
            Status("Files for " + ShowPath(folder) + " are not requested: " + v.why + ".\n");
            if (!v.system.empty())
                Status(v.system + ".\n");
        }
        return v;
    };
    using Key = std::pair<std::wstring_view, std::wstring_view>;
    std::map<Key, Verdict> verdicts;
    const Verdict* last = nullptr;
    Key lastKey;
    bool anyAsked = false;
    for (size_t i = 0; i < m_list->GetCount(); ++i) {
        const FileInfo& entry = m_list->Item(i);
        const Key key(FolderPart(entry.finalPath), FolderPart(entry.tmpPath));
        if (!last || key != lastKey) {
            auto known = verdicts.find(key);
            if (known == verdicts.end())
                known = verdicts.emplace(key, judge(entry)).first;
            last = &known->second;
            lastKey = key;
        }
        if (last->why.empty()) {
            anyAsked = true;
            continue;
        }
        m_list->SetFileNotAsked(i, last->why, last->err);
        m_list->SetFileError(i, "Not requested: " + last->why);
    }
    return anyAsked;
}

bool CXferSocketThread::FolderBlocked(const std::string& folder, wxString& clause, int& err) const
{
    const auto known = m_blockedFolders.find(folder);
    if (known != m_blockedFolders.end()) {
        clause = known->second.clause;
        err = known->second.err;
        return true;
    }
    if (m_blockedDevices.empty())
        return false;
    // The folder, or the nearest one above it that is there, on a disk that
    // is full or read-only.
    std::string at = folder;
    struct stat st {};
    while (::stat(at.c_str(), &st) != 0) {
        const std::string up = DirName(at);
        if (up == at)
            return false;
        at = up;
    }
    const auto disk = m_blockedDevices.find(st.st_dev);
    if (disk == m_blockedDevices.end())
        return false;
    err = disk->second.err;
    clause = WriteBlockedClause(err, DirName(folder));
    return true;
}

void CXferSocketThread::CutShort(CIPGlue& client, DataPhase& phase, const wxString& clause, int err)
{
    client.CloseConnection();
    phase.blocked = true;
    m_cut = true;
    m_cutShort = clause;
    m_cutAdvice = WriteBlockedAdvice(err);
    TellCutShort();
}

void CXferSocketThread::TellCutShort()
{
    wxString text;
    for (const Blocked& unkept : m_unkept)
        if (!m_cut || unkept.clause != m_cutShort)
            text = JoinSentences(text, "A file could not be written whole because " + unkept.clause + ". "
                                           + WriteBlockedAdvice(unkept.err));
    if (m_cut)
        text = JoinSentences(text, "It was cut short because " + m_cutShort + ". " + m_cutAdvice);
    m_list->SetCutShortBecause(text);
}

void CXferSocketThread::SettleUnwritten(size_t index)
{
    const bool whole = m_wholeUnwritten;
    m_wholeUnwritten = false;
    if (m_list->xferMode == XFER_MODE_DATABASE)
        return;
    struct stat st {};
    const std::string tmp = FsPath(m_list->Item(index).tmpPath);
    if (!tmp.empty() && ::stat(tmp.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        m_list->SetFilePartKept(index);
    else if (whole)
        m_list->SetFileNotKept(index, m_cutShort);   // every byte came, and none could be kept
}

// ------------------------------------------------------------ receiving

wxTimeSpan CXferSocketThread::Estimate(long long bytes) const
{
    if (m_rate <= 0 || bytes <= 0)
        return wxTimeSpan::Milliseconds(0);
    return wxTimeSpan::Milliseconds(static_cast<wxLongLong_t>(bytes / m_rate) * 1000);
}

void CXferSocketThread::ReportElapsed()
{
    // Called with the time lock held, so the two counters agree.
    if (ITransferObserver* observer = Observer())
        observer->TransferElapsedTime(wxTimeSpan::Milliseconds(m_fileElapsed),
                                      wxTimeSpan::Milliseconds(m_transferElapsed));
}

void CXferSocketThread::Progress(int filePercent, int totalPercent, bool always)
{
    int64_t now = NowMs();
    int interval = g_progressIntervalMs;
    if (!always && m_lastProgressMs >= 0 && now - m_lastProgressMs < interval) {
        m_progressPending = true;
        m_pendingFile = filePercent;
        m_pendingTotal = totalPercent;
        return;
    }
    m_progressPending = false;
    if (ITransferObserver* observer = Observer())
        observer->TransferProgress(filePercent, totalPercent);
    // Counted from the end of the report: an observer that pauses after
    // each report (the window does, to bound them) then still sees at most
    // one report per interval of work, not one per file.
    m_lastProgressMs = NowMs();
}

void CXferSocketThread::FlushProgress()
{
    if (m_progressPending)
        Progress(m_pendingFile, m_pendingTotal, true);
}

void CXferSocketThread::ReportNotices(const std::string& loginAnswer)
{
    std::string balanceText = extract_equals_token("--balance=", loginAnswer);
    std::string zirText = extract_equals_token("--zir=", loginAnswer);
    std::string mzText = extract_equals_token("--mz=", loginAnswer);
    const double balance = tw::LeadingDouble(balanceText);
    bool newer = false;
    if (m_job->versionsKnown) {
        if (!zirText.empty() && tw::LeadingLong(zirText) > m_job->productDbVersion)
            newer = true;
        if (!mzText.empty() && tw::LeadingLong(mzText) > m_job->marineZonesDbVersion)
            newer = true;
    }
    if (newer) {
        Status("\n      **** Available Tidewright Updates ****\n");
        Status("A newer version of the File List is available. Updating your file list is especially important if "
               "you are getting file not found errors or stale products.\n");
        Status("Execute an \"Update File List\" from Portal, Basic or Library mode screens.\n");
        Status("      **** End of Update Notice ****\n\n");
    }
    if (balance > 0.0) {
        Status("\n      **** Low Balance Notice ****\n");
        Status("Your Tidewright card balance is $" + tw::FormatFixed(balance, 2) + ".  "
               + "You will be unable to download once the balance reaches $0.0. "
               + "Please contact your Tidewright dealer ASAP to re-up your card.\n");
        Status("      **** End of Low Balance Notice ****\n\n");
    }
}

// The data phase, in steps that each decide one thing in one place: a stop
// ends the phase where it is seen (StopSeen), a file that could not be
// written marks only that file and the transfer (EndFile), and what the
// phase leaves behind, the entries not received among it, is settled once
// (EndDataPhase).
bool CXferSocketThread::GetAllFiles(CIPGlue& client)
{
    DataPhase phase;
    if (!BeginDataPhase(client, phase))
        return false;
    try {
        for (m_current = 0; m_current < phase.count; ++m_current) {
            if (!ReceiveFile(client, phase))
                break;
        }
    } catch (const CBlockingSocketException& e) {
        // A stop by force cuts the connection under a wait or a read, and
        // may do so before the worker has seen the stop asked for just
        // before it: the phase then ends as a stop ends it, and what arrived
        // whole is placed (placing needs no connection). A connection that
        // broke with no stop asked for ends the transfer as a broken link.
        if (!Stopped())
            throw;
        Status(e.GetErrorText() + "\n");
        if (phase.fileOpen)
            EndFile(client, m_list->Item(m_current), false);
        else
            client.DoneRead();
        StopSeen(phase);
    }
    return EndDataPhase(phase);
}

bool CXferSocketThread::BeginDataPhase(CIPGlue& client, DataPhase& phase)
{
    m_readmeChanged = client.IsReadmeChanged();
    if (!client.GetLoginAnswer().empty())
        ReportNotices(client.GetLoginAnswer());

    if (Stopped()) {
        MarkUnreceived(0);
        return false;
    }
    if (m_rate == -1) {
        Status("ERROR: Transfer rate value is undefined.\n");
        MarkUnreceived(0);
        return false;
    }

    phase.count = m_list->GetCount();
    ReleaseHeld();
    m_held.assign(phase.count, -1);
    m_whole.assign(phase.count, 0);
    // The entries the server accepted (it refused those with an error text).
    m_accepted.assign(phase.count, 0);
    for (size_t i = 0; i < phase.count; ++i)
        m_accepted[i] = m_list->GetFileError(i).empty();
    m_wholeUnwritten = false;
    size_t requested = 0;   // the files left out before the request are not counted
    for (size_t i = 0; i < phase.count; ++i) {
        phase.total += m_list->GetFileSize(i);
        if (m_list->Item(i).notAsked.empty())
            ++requested;
    }
    const int totalBytes = m_list->GetDataSize();
    {
        std::lock_guard<std::mutex> lock(m_timeLock);
        m_tick = false;
        m_transferElapsed = 0;
    }
    if (ITransferObserver* observer = Observer())
        observer->TransferBegin(wxString::Format("Downloading %d files. Total data transfer size = %d bytes\n",
                                                 static_cast<int>(requested), totalBytes),
                                Estimate(phase.total), totalBytes);
    phase.start = NowMs();
    m_lastProgressMs = -1;
    m_progressPending = false;
    return true;
}

bool CXferSocketThread::ReceiveFile(CIPGlue& client, DataPhase& phase)
{
    const size_t i = m_current;
    if (Stopped())
        return StopSeen(phase);

    // Left out before the request (its folder could not be made or
    // written): nothing of it comes, and the log named it then.
    if (!m_list->Item(i).notAsked.empty())
        return true;

    const wxString refusal = m_list->GetFileError(i);
    if (!refusal.empty()) {
        Status(refusal);
        // Bytes the server sends for a file this client refused are read past.
        if (client.DataFollows(static_cast<int>(i)))
            client.SkipData(static_cast<int>(i));
        return true;
    }

    FileInfo& entry = m_list->Item(i);
    std::string tmpPath = FsPath(entry.tmpPath);
    std::string fileName = ToWire(entry.fileName);
    const long long size = m_list->GetFileSize(i);
    m_ahead = 0;
    // A folder that an earlier file found unwritable (or its disk read-only
    // or full) takes none of this file's bytes: the connection is cut before
    // they are read, so that they are neither paid for nor thrown away.
    // The protocol has no way to take back one request once it was sent.
    const std::string tmpFolder = DirName(tmpPath);
    wxString blockedClause;
    int blockedErr = 0;
    if (FolderBlocked(tmpFolder, blockedClause, blockedErr)) {
        CutShort(client, phase, blockedClause, blockedErr);
        return false;
    }
    // The temporary folder may have been removed since the transfer began;
    // when it cannot be made again, no file of that folder can be kept.
    MakeFolderAgain(tmpFolder);
    if (!IsFolder(tmpFolder)) {
        wxString system;
        int err = EACCES;
        const wxString why = FolderNotMadeAgain(tmpFolder, system, err);
        Status("Files for " + ShowPath(tmpFolder) + " cannot be kept: " + why + ".\n");
        if (!system.empty())
            Status(system + ".\n");
        m_blockedFolders[tmpFolder] = Blocked {why, err};
        CutShort(client, phase, why, err);
        return false;
    }
    client.InitRead(tmpPath, fileName, static_cast<int>(size));
    phase.fileOpen = true;
    HoldReceived(i, tmpPath);

    bool complete = false;
    if (!Stopped() && client.GetWriteBlocked() == 0) {
        if (ITransferObserver* observer = Observer())
            observer->TransferFileBegin(entry.fileName, static_cast<int>(size), Estimate(size));
        {
            std::lock_guard<std::mutex> lock(m_timeLock);
            m_fileElapsed = 0;
            ReportElapsed();
        }
        complete = ReceivePasses(client, size, phase);
    }
    // Every file's end is reported, also that of a file whose bytes were
    // all here already (a resumed partial that was complete).
    if (complete)
        Progress(100, phase.total > 0 ? Percent(phase.received, phase.total) : 100, true);
    else if (client.GetWriteBlocked() == 0)
        StopSeen(phase);
    phase.fileOpen = false;
    EndFile(client, entry, complete);
    if (const int blocked = client.GetWriteBlocked()) {
        if (!complete) {
            // The rest of this file's bytes come next and none of them can
            // be kept: the data phase ends as a stop ends it, and the
            // connection at once, so that the server sends nothing more
            // that would only be thrown away.
            CutShort(client, phase, m_cutShort, blocked);
            return false;
        }
        // Every byte of this file came: what the disk kept of it stays for
        // the next transfer, else it is told as not kept. The next file goes
        // on when its folder can still be written; one of this folder (or
        // of its disk) is cut short at its start.
        SettleUnwritten(i);
        if (std::none_of(m_unkept.begin(), m_unkept.end(), [&](const Blocked& b) { return b.clause == m_cutShort; }))
            m_unkept.push_back(Blocked {m_cutShort, blocked});
        TellCutShort();
        client.ResumeWriting();
    }
    return !phase.stopped;
}

bool CXferSocketThread::StopSeen(DataPhase& phase)
{
    // The entry at hand and those after it are marked by EndDataPhase.
    phase.stopped = true;
    return false;
}

bool CXferSocketThread::ReceivePasses(CIPGlue& client, long long size, DataPhase& phase)
{
    long long done = 0;
    while (done < size) {
        bool onTick = false;
        const long long got = ReceivePass(client, size - done, onTick);
        phase.received += got;
        if (Stopped() || client.GetWriteBlocked() != 0) {
            // A file whose last bytes came in the read that saw the stop, or
            // the write that failed (or before it, held for the next pass),
            // arrived whole.
            if (done + got + m_ahead != size)
                return false;
            phase.received += m_ahead;
            m_ahead = 0;
            return true;
        }
        Progress(Percent(done, size), Percent(phase.received, phase.total), onTick);
        if (onTick) {
            std::lock_guard<std::mutex> lock(m_timeLock);
            ReportElapsed();
        }
        done += got;
    }
    return true;
}

long long CXferSocketThread::ReceivePass(CIPGlue& client, long long want, bool& onTick)
{
    // The file's bytes come in socket reads of up to CIPGlue::kReceiveSize,
    // straight into its write buffer; the stop flag and the tick are looked
    // at once per read. A pass still ends at a chunk boundary: a tick seen
    // after a read ends the pass at the first boundary after the bytes the
    // pass held before that read, and bytes received beyond it count for the
    // next pass.
    long long got = 0;
    long long end = want;
    while (got < end) {
        if (m_ahead == 0)
            m_ahead = client.ReceiveSome(static_cast<int>(std::min<long long>(want - got, CIPGlue::kReceiveSize)));
        const long long before = got;
        const long long take = std::min(m_ahead, end - got);
        got += take;
        m_ahead -= take;
        if (Stopped() || client.GetWriteBlocked() != 0)
            break;
        if (!onTick && TakeTick()) {
            onTick = true;
            end = std::min(want, (before / kChunk + 1) * kChunk);
            if (got > end) {
                m_ahead += got - end;
                got = end;
            }
        }
    }
    return got;
}

bool CXferSocketThread::TakeTick()
{
    if (!m_tick.load(std::memory_order_relaxed))
        return false;
    std::lock_guard<std::mutex> lock(m_timeLock);
    m_tick = false;
    return true;
}

void CXferSocketThread::EndFile(CIPGlue& client, const FileInfo& entry, bool complete)
{
    client.DoneRead();
    bool ok = complete;
    if (!client.GetReceiveError().empty()) {
        // The bytes were read but not (all) written: the file keeps what
        // it holds and does not count as received.
        m_list->SetFileError(m_current, client.GetReceiveError());
        Status(client.GetReceiveError());
        if (const int blocked = client.GetWriteBlocked()) {
            const std::string folder = DirName(FsPath(entry.finalPath));
            m_cutShort = WriteBlockedClause(blocked, folder);
            // No later file of this folder (or of its disk, when the disk
            // is full or read-only) can be written either.
            const std::string tmpFolder = DirName(FsPath(entry.tmpPath));
            m_blockedFolders[tmpFolder] = Blocked {m_cutShort, blocked};
            struct stat st {};
            if (blocked != EACCES && blocked != EPERM && ::stat(tmpFolder.c_str(), &st) == 0)
                m_blockedDevices[st.st_dev] = Blocked {m_cutShort, blocked};
            // Listed once the data phase has ended, by what is kept of it.
            m_wholeUnwritten = complete;
        }
        ok = false;
        m_localFailure = true;
    } else if (ok && m_current < m_whole.size()) {
        m_whole[m_current] = 1;
    }
    if (ITransferObserver* observer = Observer())
        observer->TransferFileDone(entry.serverPath, ok);
}

bool CXferSocketThread::EndDataPhase(const DataPhase& phase)
{
    FlushProgress();
    if (phase.stopped || phase.blocked)
        MarkUnreceived(m_current);

    const int64_t elapsed = NowMs() - phase.start;
    if (elapsed >= kRateWindowMs) {
        long long rate = phase.received * 1000 / elapsed;
        if (rate > 0) {   // a rate of 0 would divide later estimates by 0
            m_rate = static_cast<long>(rate);
            m_rateMeasured = true;
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_timeLock);
        m_fileElapsed = 0;
        ReportElapsed();
    }

    // A database update cut short is not placed either.
    const bool place = !((Stopped() || phase.blocked) && m_list->xferMode == XFER_MODE_DATABASE);
    if (place) {
        KeepVanishedFiles();
        CopyFiles2DestDir();
    }

    // Temporary files: a file that failed keeps its data for the next
    // transfer to complete; the others are no longer needed.
    for (size_t k = 0; k < phase.count; ++k) {
        if (place && !m_list->GetFileError(k).empty())
            continue;
        std::string tmp = FsPath(m_list->Item(k).tmpPath);
        if (!tmp.empty())
            ::unlink(tmp.c_str());
    }
    ListKeptParts();
    ReleaseHeld();
    // A stop seen only after the last file arrived still keeps a database
    // update from being placed: that is no success either.
    return !phase.stopped && !m_localFailure && place;
}

void CXferSocketThread::HoldReceived(size_t index, const std::string& path)
{
    if (index >= m_held.size() || m_held[index] >= 0)
        return;
    if (m_heldBudget < 0)
        m_heldBudget = static_cast<long>(HeldHandleBudget());
    if (m_heldCount >= static_cast<size_t>(m_heldBudget))
        return;
    m_held[index] = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_held[index] >= 0)
        ++m_heldCount;
}

void CXferSocketThread::KeepVanishedFiles()
{
    for (size_t k = 0; k < m_held.size() && k < m_list->GetCount(); ++k) {
        const int fd = m_held[k];
        struct stat held {};
        if (fd < 0 || ::fstat(fd, &held) != 0 || held.st_nlink > 0)
            continue;   // not held, or still in its folder
        // The file lost its name (its folder was removed): its bytes live
        // only in this handle, and go back where the next step looks for them.
        const std::string tmp = FsPath(m_list->Item(k).tmpPath);
        MakeFolderAgain(DirName(tmp));
        std::string reason;
        int writeError = 0;
        if (CopyFileReplacing(fd, tmp, tmp, reason, &writeError)) {
            Status("Received file " + ShowPath(tmp)
                   + " was removed during the transfer; it was written there again.\n");
            continue;
        }
        // The notice says why in words; the system's own text goes to the log.
        wxString why;
        wxString system;
        if (IsFolder(DirName(tmp))) {
            const wxString words = WriteFailureWords(writeError);
            why = "writing it back to " + ShowPath(DirName(tmp)) + " failed"
                  + (words.empty() ? wxString() : " (" + words + ")");
            system = wxString::FromUTF8(reason.c_str());
        } else {
            int err = 0;
            why = FolderNotMadeAgain(DirName(tmp), system, err);
        }
        const wxString text = "Could not keep received file " + ShowPath(tmp) + ": " + why;
        Status(text + (system.empty() ? wxString() : " (" + system + ")") + ".\n");
        if (k < m_whole.size() && m_whole[k]) {
            // It arrived whole, and its bytes are lost now.
            m_list->SetFileError(k, text);
            m_list->SetFileNotKept(k, why);
        } else if (m_list->GetFileError(k).empty()) {
            m_list->SetFileError(k, text);
        }
        m_localFailure = true;
    }
}

void CXferSocketThread::MakeFolderAgain(const std::string& folder)
{
    if (IsFolder(folder))
        return;
    // The outermost folder of the path that is gone is the one the log names.
    std::string gone = folder;
    for (std::string up = DirName(gone); up != gone && !Exists(up); up = DirName(up))
        gone = up;
    {
        wxLogNull quiet;
        MkDirTree(wxString(folder.c_str(), wxConvFile));
    }
    if (IsFolder(folder))
        Status("Folder " + ShowPath(gone) + " was missing during the transfer; it was made again.\n");
}

void CXferSocketThread::ReleaseHeld()
{
    for (int& fd : m_held) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    m_heldCount = 0;
    m_heldBudget = -1;
}

// ------------------------------------------------------------ placement

bool CXferSocketThread::ArchiveByDateFolder(const std::string& destination, wxString& error, int& writeError)
{
    struct stat st {};
    if (::stat(destination.c_str(), &st) != 0)
        return true;   // no older file
    std::tm local {};
    time_t mtime = st.st_mtime;
    if (!::localtime_r(&mtime, &local)) {
        error = "cannot read the date of '" + ShowPath(destination) + "'";
        return false;
    }
    char day[16], time[16];
    std::strftime(day, sizeof day, "%Y%m%d", &local);
    std::strftime(time, sizeof time, "%H%M%S", &local);
    std::string folder = DirName(destination) + "/" + day;
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        writeError = errno;
        error = "cannot create '" + ShowPath(folder) + "': " + wxString::FromUTF8(std::strerror(errno));
        return false;
    }
    std::string target = folder + "/" + time + "." + BaseName(destination);

    // A second name for the older file costs no space; where links are not
    // possible, copy it.
    std::string link = UniqueSibling(folder, BaseName(target));
    if (::link(destination.c_str(), link.c_str()) == 0) {
        if (::rename(link.c_str(), target.c_str()) == 0)
            return true;
        ::unlink(link.c_str());
    }
    std::string reason;
    if (!CopyReplacing(destination, target, reason, &writeError)) {
        error = "cannot archive '" + ShowPath(destination) + "': " + wxString::FromUTF8(reason.c_str());
        return false;
    }
    return true;
}

void CXferSocketThread::CopyFiles2DestDir()
{
    // A disk that is full, or a download folder that cannot be written, is
    // named once in the notice: the files it kept from their place wait for
    // the next transfer, which meets the same disk unless room is made.
    auto placeBlocked = [this](int err, const std::string& folder) {
        if (BlocksWriting(err) && m_list->GetCutShortBecause().empty())
            m_list->SetCutShortBecause("Files that arrived could not be placed because " +
                                       WriteBlockedClause(err, folder) + ". " + WriteBlockedAdvice(err));
    };
    bool first = true;
    const size_t count = m_list->GetCount();
    for (size_t i = 0; i < count; ++i) {
        if (!m_list->GetFileError(i).empty())
            continue;
        if (first) {
            Status("Copying files to destination...\n");
            first = false;
        }
        FileInfo& entry = m_list->Item(i);
        std::string tmp = FsPath(entry.tmpPath);
        if (!Exists(tmp)) {
            // Received, and gone before it could be placed.
            const wxString text = "Received file " + ShowPath(tmp) + " is missing; it was not placed";
            Status(text + ".\n");
            m_list->SetFileError(i, text);
            m_list->SetFileNotKept(i, "what arrived was removed from " + ShowPath(DirName(tmp))
                                          + " before it could be placed");
            m_localFailure = true;
            continue;
        }
        std::string source = tmp;
        std::string final = FsPath(entry.finalPath);
        bool decompressed = false;

        if (EndsWith(tmp, ".bz2")) {
            std::string plain = tmp.substr(0, tmp.size() - 4);
            std::string finalPlain = EndsWith(final, ".bz2") ? final.substr(0, final.size() - 4) : final;
            Status("Decompressing " + ShowPath(tmp) + " --> " + ShowPath(plain) + "\n");
            CBZip bz;
            if (!bz.Decompress(tmp.c_str(), plain.c_str())) {
                Status("Decompress of " + ShowPath(tmp) + " failed.\n");
                wxString reason = wxString::FromUTF8(bz.LastError().c_str());
                Status(reason + "\n");
                ::unlink(plain.c_str());
                // Arrived but not placed: the transfer did not fully succeed.
                m_localFailure = true;
                // Only bytes proven no valid bzip2 data go: another transfer
                // of them could not do better. A file that could not be
                // opened or read, or memory or the destination that failed,
                // says nothing about the bytes: they stay for another try.
                if (bz.SourceCorrupt()) {
                    m_list->SetFileError(i, "Decompress of " + ShowPath(tmp) + " failed: " + reason);
                    ::unlink(tmp.c_str());
                } else {
                    Status("Received file " + ShowPath(tmp) + " is kept for the next transfer.\n");
                    m_list->SetFileError(i, "Decompress of " + ShowPath(tmp) + " failed: " + reason
                                                + "; the received file is kept for the next transfer");
                    m_list->SetFileKept(i);
                    if (bz.WriteFailed())
                        placeBlocked(bz.WriteError(), DirName(final));
                }
                continue;
            }
            m_list->SetFinalPath(i, wxString(finalPlain.c_str(), wxConvFile));
            final = finalPlain;
            source = plain;
            decompressed = true;
        }

        Status("Moving " + ShowPath(source) + " --> " + ShowPath(final) + "\n");
        // The destination folder may have been removed during the transfer.
        MakeFolderAgain(DirName(final));
        if (m_list->xferMode != XFER_MODE_DATABASE) {
            wxString archiveError;
            int archiveWriteError = 0;
            if (m_job->settings.m_archive && !ArchiveByDateFolder(final, archiveError, archiveWriteError)) {
                // The older file stays where it is, and so does the new one.
                Status("Archive of " + ShowPath(final) + " failed: " + archiveError + ".\n");
                m_list->SetFileError(i, "Archive of " + ShowPath(final) + " failed: " + archiveError);
                m_localFailure = true;
                m_list->SetFileKept(i);
                placeBlocked(archiveWriteError, DirName(final));
                if (decompressed)
                    ::unlink(source.c_str());
                continue;
            }
        }
        std::string reason;
        int moveWriteError = 0;
        if (!MoveReplacing(source, final, reason, &moveWriteError)) {
            Status("File move failed.\n");
            Status(wxString::FromUTF8(reason.c_str()) + "\n");
            m_list->SetFileError(i, "File move failed: " + wxString::FromUTF8(reason.c_str()));
            m_localFailure = true;
            m_list->SetFileKept(i);
            placeBlocked(moveWriteError, DirName(final));
            if (decompressed)
                ::unlink(source.c_str());
            continue;
        }
        m_list->SetFilePlaced(i, wxString(final.c_str(), wxConvFile));
    }
}
