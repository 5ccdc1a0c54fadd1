// The transfer worker ("Transfer Agent"): runs one transfer of a transfer
// list on a detached thread that deletes itself when it ends.
//
// It connects to the gateway through a CIPGlue, logs in, sends the request,
// receives every accepted file into its temporary file in receive passes
// (large socket reads straight into the file's write buffer; a pass ends at
// the first 256-byte chunk boundary after the window's one-second tick),
// measures the transfer rate, decompresses ".bz2" files,
// keeps an older destination file in a dated archive folder when archiving is
// on, and places each file in its download folder. It reports only through
// ITransferObserver and serves the protocol and dialer clients as their
// IThreadResource.
//
// Placement: a file is moved into place by renaming it (or copied to a
// temporary name in the destination folder and then renamed, when the two
// folders are on different file systems), so an older destination is never
// half-overwritten. A file that cannot be received, decompressed, archived or
// placed keeps its data in the temporary folder and gets an error text; the
// transfer then does not count as successful.
//
// Folders removed while a transfer runs: the temporary folder is made again
// before each file is opened and the destination folder before each file is
// placed. Received files are held open (read-only) until they are placed, so
// a file whose folder was removed after or while it was written is written
// back into the temporary folder from that handle; a received file that can
// neither be kept nor placed is named in the log, gets an error text and is
// marked not kept, with why, for the closing notice.
// Holding is bounded by the process's own limit on open files (at most 256,
// fewer under a low limit, none under a very low one): only the first files
// of a transfer within that bound are guarded so; the files after them are
// received and placed all the same, without the guard.
//
// Before anything is requested, every download folder (and the folder in
// it where its files are received) is made when missing and proven
// writable by a real write, whether it was there or made just now, once per
// folder: the files of a folder that could not be made or written are not
// requested at all, and the list says why; the other folders' files go on.
// The write leaves nothing behind (a file without a name, or a named one
// removed at once), and a name that is taken tells nothing of the folder.
//
// A received file that cannot be written because the disk holding its
// download folder is full or read-only, or the folder refuses new files,
// blocks that folder (and, for a full or read-only disk, every folder on
// it): the bytes of a file of a blocked folder are never read. The protocol
// cannot take back a request once sent, so when such bytes come next (the
// rest of the file at hand, or the next file is one of a blocked folder) the
// transfer ends as a stop does, and the connection at once, so that nothing
// more is sent to be thrown away: the files that arrived before are placed,
// the file at hand keeps what is known to be on the disk of it, the files
// after it are not received, and the list is told why the transfer was cut
// short. A file whose last byte came before its write failed does not cut:
// the files of other folders after it go on.
//
// A connection that breaks during the data phase leaves the files that
// arrived whole in the temporary folder, marked kept for the next transfer,
// which completes and places them. Whatever ended the transfer (a stop, a
// broken connection, a write that failed), a file of which a part stays in
// the temporary folder is marked kept in part, for the next transfer to
// resume; one that arrived whole and of which nothing could be kept is
// marked not kept, with why. A transfer that ends before it requests
// anything tells the list why (no account, the login refused, no
// connection, a failed dial, ...), for the closing notice to say.
//
// A compressed file whose decompression fails is deleted only when its bytes
// are no valid bzip2 data; when it could not be opened or read, or memory or
// the destination failed, it stays in the temporary folder, where the next
// transfer places it.
//
// Locks: the state lock guards the stop flag, the observer pointer and the
// protocol-client pointer; the time lock guards the tick flag and the two
// elapsed counters.
//
// The lock order of a transfer, written here only: a thread that holds one of
// these locks takes only locks further down the list, never one above it.
//   1. the transfer window's worker lock (CXferObserverQueue::WorkerLock)
//   2. the worker's time lock
//   3. the worker's state lock
//   4. the protocol client's lock (CIPGlue; Terminate reaches it through Abort)
//   5. the dialer client's socket lock, then its state lock (CDialService;
//      Abort closes a dialler that is still dialling)
//   6. the report queue's question lock, then its pending lock, then its
//      target lock (CXferObserverQueue)
// The one exception is deliberate: the dialer client hands its progress lines
// to the worker's Status with its state lock held, on the main thread, which
// never waits there for a lock that the worker holds.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include <wx/string.h>
#include <wx/thread.h>

#include "core/ThreadHelper.h"
#include "engine/transfer/IpGlue.h"
#include "engine/transfer/TransferObserver.h"
#include "model/FileList.h"

class wxWindow;

class CXferSocketThread : public wxThread, public IThreadResource
{
public:
    // The abort text of an entry that was not received whole.
    static const char* const kAbortText;   // "File receive aborted"
    // The log line of a transfer that ran out of memory.
    static const char* const kNoMemoryText;
    // The error text of an entry that arrived whole before the connection
    // broke: it waits in the temporary folder, and the next transfer
    // completes and places it.
    static const char* const kArrivedKeptText;
    // Why a transfer without a user name ends before it connects, and where
    // the name is entered: the standard edition's words, and the words of
    // the edition `settings` name (an event edition takes the account from
    // the settings file only).
    static const char* const kNoAccountText;
    static wxString NoAccountText(const CRegistry& settings);
    // Why a transfer ends when the question whether to complete an
    // interrupted download was neither answered Yes nor No.
    static const char* const kResumeCancelledText;

    CXferSocketThread(ITransferObserver* observer, bool compressionDisabled);
    ~CXferSocketThread() override;

    // Transfer kind 1: keeps the list, copies the position and the parent
    // window, takes the rate unless it is -1, and takes the job (the settings
    // snapshot, the gateway's address, the database versions) the whole
    // transfer works with; without one, the settings file as it is now.
    void SetupFileDownload(CFileList* list, CXferLocation& position, long rate, wxWindow* parent,
                           const CTransferJob& job);
    void SetupFileDownload(CFileList* list, CXferLocation& position, long rate, wxWindow* parent);

    // Asks the worker to stop. A plain stop wakes a wait for the next file's
    // header or bytes, so the data phase ends at once and what arrived whole
    // is placed (a client without a wake handle sees the stop within 50 ms). With abort it also drops the observer (the worker
    // reports nothing more) and cuts the connection, so that any blocked read
    // ends at once; returns true when a protocol client was aborted.
    bool Terminate(bool abort);
    // The window's progress timer: sets the tick flag and adds the time to
    // the file and transfer elapsed counters.
    void PerformObserverUpdate(int milliseconds);

    // IThreadResource (TestDestroy also overrides wxThread's).
    bool TestDestroy() override;
    void StatusMessage(const wxString& text) override;
    int TrMessageBox(const wxString& message, const wxString& caption, int style) override;
    int TrErrorBox(const wxString& message) override;

    // Read by the window inside its TransferDone.
    bool IsReadmeChanged() const { return m_readmeChanged; }
    long GetRate() const { return m_rate; }
    // The rate measured by this transfer's data phase; -1 when it measured none.
    long GetMeasuredRate() const { return m_rateMeasured ? m_rate : -1; }

    // Makes `folder` (in the file system's encoding) and every missing
    // folder above it: 0, or the error number of the first that could not
    // be made, named in `failedAt`.
    static int MakeFolderTree(const std::string& folder, std::string& failedAt);
    // Why a folder could not be made (`failedAt` as MakeFolderTree names
    // it) or written, in words for the user ("its disk is read-only", "you
    // have no permission to write there", "... is a file, not a folder",
    // "... is a link to a place that does not exist"); empty when the error
    // number tells nothing more.
    static wxString FolderFailureWords(int err, const std::string& failedAt = std::string());
    // What the user can do about a folder whose files could not be written
    // for error number `err`, as a sentence.
    static wxString FolderAdvice(int err);
    // Whether the write that proves a folder writable uses a file without a
    // name where the file system can make one (the default); tests turn it
    // off to meet the named file a file system without them gets.
    static void UseNamelessProbes(bool nameless);

    // Progress reports closer together than this are folded into the next
    // one (a report that ends a pass on a tick, each file's final report and
    // the last one always go out). Bounds the reports within a file to about
    // 100 a second without a pause per file. Default 10 ms.
    static void SetProgressInterval(int milliseconds);

protected:
    ExitCode Entry() override;

private:
    ITransferObserver* Observer();
    void Status(const wxString& text);
    bool Stopped() const { return m_stop.load(std::memory_order_relaxed); }

    void SetClient(CIPGlue* client);
    bool WorkerAgent(CIPGlue& client);

    // The data phase (GetAllFiles) and its steps.
    struct DataPhase {
        size_t count = 0;          // entries of the list
        long long total = 0;       // bytes the server announced for them
        long long received = 0;    // bytes read so far
        int64_t start = 0;         // ms, when the downloads began
        bool stopped = false;      // a stop ended the phase at entry m_current
        bool blocked = false;      // entry m_current could not be written, nor could any after it
        bool fileOpen = false;     // entry m_current is being received and its end not yet reported
    };
    bool GetAllFiles(CIPGlue& client);
    // Notices, the checks before the first byte, the totals and the begin
    // report; false (every entry marked not received) when it cannot start.
    bool BeginDataPhase(CIPGlue& client, DataPhase& phase);
    // Entry m_current: a refused one is reported (its bytes read past), an
    // accepted one received in passes; false when a stop, or a file that
    // could not be written for a reason every later file shares, ended the
    // phase.
    bool ReceiveFile(CIPGlue& client, DataPhase& phase);
    bool StopSeen(DataPhase& phase);
    // The passes of one file; false when a stop, or a write that left no
    // file writable, came before its last byte.
    bool ReceivePasses(CIPGlue& client, long long size, DataPhase& phase);
    // One pass: socket reads until `want` bytes, a stop, a write that left
    // no file writable, or the first chunk boundary after the window's
    // tick; returns the bytes it counts.
    long long ReceivePass(CIPGlue& client, long long want, bool& onTick);
    // Takes the tick flag when it is set.
    bool TakeTick();
    // Closes the entry's file and reports its end (a write failure marks it;
    // a write that left no file of its folder writable notes the folder,
    // and its disk when the disk is full or read-only, as blocked).
    void EndFile(CIPGlue& client, const FileInfo& entry, bool complete);
    // Before anything is requested: makes every download folder and the
    // folder in it where its files are received when they are missing, and
    // proves each writable by a real write, whether it was there or made
    // now, once per folder; the files of a folder that could not be made or
    // written are marked not asked for (with why, and one log line per
    // folder) and are not requested. False when no file is left to request.
    bool LeaveOutUnwritableFolders();
    // Whether the temporary folder `folder` was found unwritable during
    // this transfer, itself or through its disk (full or read-only); then
    // `clause` says why, naming the download folder, and `err` is the error.
    bool FolderBlocked(const std::string& folder, wxString& clause, int& err) const;
    // Ends the data phase because the bytes that come next are of a file
    // that cannot be kept: the connection is cut at once, and the list is
    // told why the transfer was cut short.
    void CutShort(CIPGlue& client, DataPhase& phase, const wxString& clause, int err);
    // Tells the list, in sentences, why files could not be kept and why the
    // transfer was cut short.
    void TellCutShort();
    // Entry `index`, whose every byte came and which could not be written
    // whole: marked kept in part when a part of it is on the disk, else not
    // kept, with why.
    void SettleUnwritten(size_t index);
    // Every file the server accepted that did not arrive (a stop, a broken
    // connection, a write that failed): marked kept in part when a part of
    // it stays in the temporary folder, for the next transfer to resume,
    // whatever ended the transfer; else the file at hand is marked not
    // kept, with why, when every byte of it had arrived before no file
    // could be written any more. Called once the temporary files are
    // settled.
    void ListKeptParts();
    // Folded progress, the entries not received, the measured rate,
    // placement and the temporary files; the data phase's result.
    bool EndDataPhase(const DataPhase& phase);
    void ReportNotices(const std::string& loginAnswer);
    void Progress(int filePercent, int totalPercent, bool always);
    void FlushProgress();
    void ReportElapsed();
    wxTimeSpan Estimate(long long bytes) const;
    // Marks every entry from `first` on that has no error text as not received.
    void MarkUnreceived(size_t first);
    // Marks every entry that arrived whole and has no error text as kept in
    // the temporary folder for the next transfer (the connection broke
    // before it was placed).
    void KeepArrived();
    // Tells the list why nothing was requested, unless the user stopped.
    void NotRequestedBecause(NotRequested why);
    void CopyFiles2DestDir();
    // Keeps a handle on the received file of entry `index` until placement,
    // while the data phase's budget of held handles lasts.
    void HoldReceived(size_t index, const std::string& path);
    // Writes every held file whose name was removed (its folder with it) back
    // to its temporary path; an entry whose file cannot be kept gets an
    // error, and one that had arrived whole is marked not kept, with why.
    void KeepVanishedFiles();
    void ReleaseHeld();
    // Makes a folder that was removed (with its parents) again, with one log
    // line naming the outermost folder made; a failure shows as the failure
    // of what is then written there.
    void MakeFolderAgain(const std::string& folder);
    // Keeps the older file at `destination` in its dated archive folder; a
    // failure to write there leaves the system's error number in `writeError`.
    bool ArchiveByDateFolder(const std::string& destination, wxString& error, int& writeError);

    std::mutex m_stateLock;
    std::mutex m_timeLock;
    int64_t m_transferElapsed = 0;   // ms, counted in ticks
    int64_t m_fileElapsed = 0;       // ms
    ITransferObserver* m_observer;
    wxWindow* m_parent = nullptr;
    CFileList* m_list = nullptr;
    CIPGlue* m_client = nullptr;
    CXferLocation m_position;
    std::optional<CTransferJob> m_job;   // set up with the list
    bool m_compressionDisabled;
    std::atomic<bool> m_stop {false};
    bool m_readmeChanged = false;
    std::atomic<bool> m_tick {false};
    int m_kind = 0;
    long m_rate = -1;
    bool m_rateMeasured = false;

    // Progress folding.
    int64_t m_lastProgressMs = -1;
    bool m_progressPending = false;
    int m_pendingFile = 0;
    int m_pendingTotal = 0;
    // A file could not be written, decompressed, archived or placed.
    bool m_localFailure = false;
    // Why the last file that could not be written failed, or why the
    // transfer was cut short (a clause naming the download folder); empty
    // while files could be written.
    wxString m_cutShort;
    bool m_cut = false;              // the data phase was cut short for m_cutShort
    wxString m_cutAdvice;            // what the user can do about it
    struct Blocked {
        wxString clause;             // why, naming the download folder
        int err = 0;                 // the error number
    };
    // Temporary folders, and disks (full or read-only), that a file of this
    // transfer could not be written to: no later file of them is received.
    std::map<std::string, Blocked> m_blockedFolders;
    std::map<dev_t, Blocked> m_blockedDevices;
    // Folders whose file could not be kept after all its bytes came, while
    // the transfer went on with files of other folders.
    std::vector<Blocked> m_unkept;
    size_t m_current = 0;            // the entry being received
    std::vector<char> m_accepted;    // per entry: the server accepted it for this data phase
    bool m_wholeUnwritten = false;   // every byte of entry m_current came before no file could be written
    std::vector<char> m_whole;       // per entry: every byte arrived and was written this data phase
    bool m_requestSent = false;      // the request went out: files were asked for
    long long m_ahead = 0;           // bytes of that entry received but not yet counted in a pass
    std::vector<int> m_held;         // per entry: read-only handle on its received file, or -1
    size_t m_heldCount = 0;          // handles open in m_held
    long m_heldBudget = -1;          // the most m_held may hold this data phase; -1 until reckoned
};
