// Client side of the service gateway's line protocol: text lines and raw file
// bytes over one blocking TCP connection.
//
// One CIPGlue serves one exchange and is then deleted. The transfer worker
// calls ConnectToServer, Login, RequestFiles, then for each accepted entry
// InitRead, Read (repeatedly) and DoneRead. Abort may be called from another
// thread at any time: it ends a blocked read at once. WakeForStop may be
// called likewise: a wait for the next file's header or bytes then ends
// without a failure once the resource asks to stop (TestDestroy), and the
// connection is left as it is.
//
// Failures: a socket read failure throws a CBlockingSocketException; a
// protocol failure throws the accumulated error text as a std::string (both
// by value: catch them by const reference); connection and login failures are
// results (false, with GetErrorText set).
//
// Text on the wire is UTF-8 and numbers are written the same way whatever the
// process locale. Lines sent end in CR LF; lines received end in LF or CR LF
// and hold at most kLineLimit - 1 bytes before their LF. File bytes and lines
// come through one read buffer, so a line read never takes a file's bytes.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sys/types.h>

#include <wx/event.h>
#include <wx/string.h>

#include "engine/transfer/TransferJob.h"
#include "platform/PageBuffer.h"

class CDialService;
class CFileList;
class IThreadResource;
struct FileInfo;

// A socket read failure: the toolkit's socket error code (wxSocketError) and
// a text for the transfer log.
class CBlockingSocketException
{
public:
    CBlockingSocketException(int code, const wxString& text) : m_code(code), m_text(text) {}
    virtual ~CBlockingSocketException() = default;

    int GetErrorCode() const { return m_code; }
    const wxString& GetErrorText() const { return m_text; }

    int m_code;
    wxString m_text;
};

// The position sent with a transfer as the "pos" line when valid.
class CXferLocation
{
public:
    CXferLocation() = default;
    virtual ~CXferLocation() = default;

    // Fills the position: flag 1, units "e", valid.
    void Set(float lat, float lon, int width)
    {
        m_lat = lat;
        m_lon = lon;
        m_width = width;
        m_flag = 1;
        m_units = "e";
        m_valid = true;
    }

    float m_lat = 0.0f;     // decimal degrees, north positive
    float m_lon = 0.0f;     // decimal degrees, east positive
    int m_width = 0;        // side of the area in whole degrees
    int m_flag = 0;         // 1 once filled
    std::string m_units;    // "e" once filled
    bool m_valid = false;
};

class CIPGlue : public wxEvtHandler
{
public:
    // Every line read by this program is read with this limit.
    static constexpr int kLineLimit = 255;

    // The exchange of `job` (the settings, the gateway's address). A null
    // resource is allowed: then nothing can stop the exchange, no question or
    // status line is shown and partial files are deleted rather than resumed.
    CIPGlue(IThreadResource* resource, const CTransferJob& job);
    // The same for a job of the settings file as it is now.
    explicit CIPGlue(IThreadResource* resource);
    ~CIPGlue() override;

    CIPGlue(const CIPGlue&) = delete;
    CIPGlue& operator=(const CIPGlue&) = delete;

    // Connects, through the dialer service when the default connection is a
    // dialer; false with the error text set on failure (DialFailed tells
    // whether the dial itself failed).
    bool ConnectToServer();
    bool DialFailed() const { return m_dialFailed; }
    // Sends the login line and judges the answer: false with the error text
    // set when the server refused the login (the stored account is cleared),
    // false with an empty error text when no account is set; throws on a
    // server database failure.
    bool Login();

    virtual void DoneRead();
    // Reads one data-phase header, checks it against the entry and opens the
    // entry's temporary file; returns without either when the job is to stop
    // (also while it waits for the header). tempPath is in the file system's encoding,
    // fileName is the entry's (UTF-8) name. When the local partial file does
    // not fit the server's START, or the file cannot be opened, the entry's
    // bytes are still read (so the next file stays in step) but not written,
    // and GetReceiveError tells why.
    virtual void InitRead(std::string& tempPath, std::string& fileName, int size);
    // Reads exactly count file bytes into buffer and appends them to the open
    // temporary file; returns count.
    virtual int Read(char* buffer, int count);
    // Receives between 1 and `most` bytes of the current file and appends
    // them to its temporary file without handing them out: the bytes that
    // came with the last line read, else one socket read of at most
    // kReceiveSize bytes straight into the file's write buffer. Returns the
    // count; fails like Read. Returns 0 only when the job is to stop while
    // it waits for bytes (what arrived before is in the file by then), or
    // when no file can be written any more (GetWriteBlocked).
    int ReceiveSome(int most);
    // The largest socket read of ReceiveSome, and the write buffer of a
    // received file. The buffer is written out whenever it is full, before
    // any wait for more bytes (a link that pauses), and once kWriteDelayMs
    // have passed since it was last written out: every byte that arrived is
    // in the file within about a second, so that a kill or a power cut does
    // not cost bytes the next transfer would have to fetch again. The file
    // only ever holds bytes that arrived, in order: its size stays the
    // resume offset.
    //
    // Bytes written to the file are not yet on the disk: a power cut can
    // still take what the system holds in memory. On a slow link (less than kWriteSize bytes
    // since the last sync) the file is synced to the disk about once every
    // kWriteDelayMs, and once when the link has been still for
    // kWriteDelayMs; a fast link is not held up by syncs while its bytes
    // come. A failed sync or close fails the file as a failed write does.
    // After any failed write, sync or close (a failing disk, a full disk, a
    // quota used up, a deferred write of a network folder that failed) what
    // was written since the last sync may not be on the disk, and the file
    // is cut back to the size it had at that sync (or removed when it
    // cannot be cut), so that a resume never continues after bytes that may
    // not be there. Only a write refused for want of room, quota or the
    // file-size limit is followed by one more sync: when it goes through,
    // what the earlier writes took is on the disk and is kept.
    static constexpr int kReceiveSize = 256 * 1024;
    static constexpr int kWriteSize = 1024 * 1024;
    static constexpr int kWriteDelayMs = 1000;
    // Makes the bytes written through a file descriptor durable (fdatasync,
    // or fsync where there is none): 0, or -1 with errno. Tests put a stand-in
    // here to see the syncs.
    static int (*syncFile)(int fd);
    // Writes bytes of a received file (write): the count written, or -1
    // with errno. Tests put a stand-in here to fail writes as a full or
    // read-only disk does.
    static ssize_t (*writeFile)(int fd, const void* data, size_t count);
    // Opens a received file for writing (open with O_CREAT and a mode): a
    // descriptor, or -1 with errno. Tests put a stand-in here to fail it as
    // a folder that cannot be written does.
    static int (*openFile)(const char* path, int flags, mode_t mode);
    // Closes a received file (close): 0, or -1 with errno. Tests put a
    // stand-in here to fail it as a network folder does whose deferred
    // write failed.
    static int (*closeFile)(int fd);
    // The errno of the failure to open or write a received file after which
    // no file of this exchange can be written (0 while there was none):
    // ENOSPC (the disk is full), EDQUOT (the user's disk quota is used up),
    // EROFS (a read-only file system), or EACCES or EPERM when the file's
    // folder refuses new files. From then on nothing more is written; the
    // file keeps what was written before it.
    int GetWriteBlocked() const { return m_writeBlocked; }
    // Files are written again from the next InitRead on: the worker goes on
    // with a file of another folder after one that could not be written.
    void ResumeWriting() { m_writeBlocked = 0; }
    // Sends the request block for every entry and reads the status, header
    // and closing lines; fills each entry's size or error text. An entry
    // marked not asked for (FileInfo::notAsked) is left out: no request line
    // is sent for it and no header read. Returns early when the job is to
    // stop.
    virtual void RequestFiles(CFileList& list, const CXferLocation& position, bool compressionDisabled);
    virtual int ServerWrite(const char* data, int count);
    // Reads exactly count bytes.
    virtual int ServerRead(char* buffer, int count);
    virtual int ServerWrite(std::string text);
    // Reads one line of at most limit - 1 bytes before its LF into buffer
    // (which holds limit bytes), without the LF and one CR before it, and
    // returns its length; limit bytes without an LF give the empty line.
    virtual int ServerReadHead(char* buffer, int limit);
    virtual int ServerReadHead(std::string& line);

    // Makes a blocked or later read fail at once; callable from any thread.
    void Abort();
    // Closes the connection at once, so that the server sends nothing more
    // (bytes it sent that were not read are dropped); later reads fail.
    // For the thread that reads, once it reads no more.
    void CloseConnection();
    // Wakes a wait of InitRead, ReceiveSome or SkipData for bytes, so that it sees the
    // stop its resource asks for (call it after the stop flag is set); other
    // waits go on. Callable from any thread. Without a wake handle (none
    // could be made) it does nothing, and such a wait looks at the stop
    // every 50 ms instead.
    void WakeForStop();

    // Results.
    const wxString& GetErrorText() const { return m_errorText; }
    bool IsReadmeChanged() const { return m_readmeChanged; }
    const std::string& GetLoginAnswer() const { return m_loginAnswer; }
    // The last RequestFiles asked whether to complete an interrupted download
    // and got neither Yes nor No (Escape, the box closed, the question
    // cancelled by a stop): it sent nothing, and every partial file was kept.
    bool IsResumeCancelled() const { return m_resumeCancelled; }

    // Why the entry of the last InitRead was not written whole (empty when it
    // was, or when nothing was read); valid after DoneRead.
    const wxString& GetReceiveError() const { return m_receiveError; }
    // For an entry that this client refused although the server accepted it
    // (an unsafe name): whether its bytes follow in the data phase, and
    // reading them past (a stop while it waits for them ends it, as it ends
    // ReceiveSome).
    bool DataFollows(int index) const;
    void SkipData(int index);

    // The link value of request lines: 0 without a dialer; otherwise the
    // dialer's second "connected" number, 4 when it reported none.
    int GetLinkValue() const;

    // Status callback for the dialer client's progress lines.
    static void OnDialerMessage(const wxString& text, void* context);

    // A received file name as one safe local file name: escaped blanks
    // become blanks and "/" becomes "-". Returns false (with a reason) for a
    // name that must not be used: empty, "." or "..", a ".." path component,
    // an absolute path, a backslash, a quote, a control character, or more
    // than 255 bytes.
    static bool MakeSafeFileName(const std::string& received, std::string& safe, std::string& reason);

    // The partial file of an entry that a resume continues: its temporary file under the name the server will
    // answer with, "<name>.bz2" when the request asks for compression (and
    // the name is not compressed already), else "<name>", where <name> is
    // the entry's file name as the server names files (the area of an
    // interactive request inserted, anything up to "=>" dropped). Found by
    // that exact name, never by a pattern. Empty when the entry has no
    // temporary folder or its name is not a safe file name.
    static std::string ResumePath(const FileInfo& entry, bool compressed);
    // The entry's temporary file under the other name the server may answer
    // with (it may answer a compressed request under the plain name, or
    // conversely): ResumePath without its ".bz2" when it ends in one, else
    // with ".bz2" added. Empty when ResumePath is, or the name does not fit.
    static std::string OtherResumePath(const FileInfo& entry, bool compressed);

protected:
    // The resume offset of an entry: the size of its partial file, found
    // under the name the server will answer with (ResumePath), else under
    // the other name it may answer with (OtherResumePath). Its bytes are
    // appended to only when the server answers under that file's name.
    int GetOffset(CFileList& list, int index, bool& askFirst);
    // Accepts a file under the name the server gave it (renaming the entry),
    // returns false for an unsafe name (the entry is refused), or throws.
    bool ValidateAndMungeFilename(std::string receivedName, CFileList& list, int index);
    // Applies the interactive naming to a UTF-8 name; returns the entry's
    // interactive flag.
    bool MakeInteractiveFileName(CFileList& list, int index, std::string& name);

    std::string logError(const char* text);
    [[noreturn]] void throwError();
    [[noreturn]] void throwError(const std::string& text);
    [[noreturn]] void throwError(const char* text);
    void doLoginError(bool throwIt, const char* answer);

    bool ContactServer();
    bool TestDestroy();
    void Status(const wxString& text);

    IThreadResource* m_resource = nullptr;
    wxString m_errorText;
    CRegistry m_settings;      // the job's snapshot
    std::string m_host;        // the job's address
    int m_port = 443;
    bool m_compressionDisabled = false;   // of the last request
    std::string m_loginAnswer;
    bool m_resumeAnswer = true;
    bool m_resumeCancelled = false;
    bool m_readmeChanged = false;
    bool m_dialFailed = false;   // the last ConnectToServer failed in the dial

    // The dialer client of a dialled connection; ended with Destroy, never deleted.
    struct DestroyDialService {
        void operator()(CDialService* dialer) const;
    };
    std::unique_ptr<CDialService, DestroyDialService> m_dialer;

private:
    enum class Plan { None, Receive, Discard };
    struct EntryPlan {
        Plan plan = Plan::None;
        long long length = 0;   // bytes that follow the data-phase header
        std::string offered;    // the partial file whose size was asked for (empty: offset 0)
        std::vector<std::string> partials;   // every partial file of the entry there was then
    };

    enum class WaitResult { Ready, Timeout, Aborted, Error, Stopped };

    void CloseSocket();
    void DestroyDialer();
    // Receives at least one byte into dst; throws (with `unread` in the text)
    // on failure, time-out, end of the connection or Abort. With `stoppable`,
    // returns 0 when the job is to stop, or no file can be written any more,
    // before any byte came. Before it
    // waits, the file's write buffer is written out (so dst must not lie in
    // that buffer while it holds bytes), and synced when due.
    size_t RecvSome(char* dst, size_t capacity, int unread, bool stoppable = false);
    // One socket read without waiting: the bytes that were there, 0 when
    // none were; throws like RecvSome.
    size_t RecvNow(char* dst, size_t capacity, int unread);
    // Refills the (empty) read buffer; false only when stoppable and stopped.
    bool Fill(int unread, bool stoppable = false);
    // ServerReadHead that, with `stoppable`, returns -1 when the job is to
    // stop while it waits for the line's bytes.
    int ReadLine(std::string& line, bool stoppable);
    // Reads exactly count bytes.
    void ReadExact(char* buffer, int count);
    [[noreturn]] void ThrowReadError(int code, int unread);
    // Waits for the connection, at most timeoutMs from its start (Timeout).
    // With `stoppable` it also ends (Stopped) when the resource asks to
    // stop, at once when WakeForStop wakes it (within 50 ms when there is no
    // wake handle); without, a wake is let go and the wait goes on to the
    // same end: a wake never lengthens it.
    WaitResult WaitFor(short events, int timeoutMs, bool stoppable = false);
    // WaitFor(POLLIN, m_timeoutMs, stoppable) that, with bytes of the file
    // not yet synced, syncs them when kWriteDelayMs of it have passed; with
    // `stoppable` it ends (Stopped) when that sync leaves no file writable.
    WaitResult WaitForBytes(bool stoppable);
    // Writes the file's write buffer out (empty, it only notes the time).
    void FlushOutput();
    // FlushOutput when the buffer is full or kWriteDelayMs have passed
    // since it was last written out (then SyncOutputWhenDue too).
    void FlushOutputWhenDue();
    // Syncs what was written of the file to the disk; a sync the file's
    // file system does not offer is no failure.
    void SyncOutput();
    // SyncOutput when kWriteDelayMs have passed since the last sync and
    // less than a write buffer was written since; after more (a fast link)
    // only starts that count afresh.
    void SyncOutputWhenDue();
    void CloseOutput();
    // Appends bytes to the file's write buffer (nothing while not writing).
    void AppendOutput(const char* data, size_t count);
    void FailReceive(const wxString& text);
    // FailReceive for a write to the file that failed with errno `err`;
    // notes an errno after which no file can be written (GetWriteBlocked).
    void FailWrite(int err);
    // After a write that failed with errno `err` for want of room, quota or
    // the file-size limit: when a sync now goes through, the bytes written so far are
    // known to be on the disk (the synced size becomes the written size).
    void KeepWhatASyncProves(int err);
    // What was written since the file's last sync may not be on the disk:
    // the file is cut back to the size it had then, or removed when it
    // cannot be cut.
    void CutBackToSynced();
    bool ParseHeader(const std::string& line, std::string& name, long long& start, long long& end) const;

    std::mutex m_lock;                 // guards m_fd and m_dialer against Abort
    int m_fd = -1;                     // the gateway connection
    int m_wake = -1;                   // eventfd that Abort and WakeForStop signal (-1: none)
    std::atomic<bool> m_abort {false};
    int m_timeoutMs = 30000;           // for reads and writes once connected

    tw::PageBuffer m_in;               // read buffer, kReceiveSize bytes at a page boundary
    size_t m_inPos = 0;
    size_t m_inEnd = 0;

    // The file being received.
    int m_out = -1;
    std::string m_outPath;
    tw::PageBuffer m_outBuf;           // kWriteSize bytes at a page boundary, made with the first file
    size_t m_outFill = 0;
    std::chrono::steady_clock::time_point m_outWritten;   // when m_outBuf was last written out
    bool m_writing = false;            // bytes go to m_out
    bool m_unsynced = false;           // bytes written to m_out since its last sync
    std::chrono::steady_clock::time_point m_syncedAt;   // the last sync, or when its count started afresh
    size_t m_writtenSinceSync = 0;     // bytes written to m_out since m_syncedAt
    long long m_outSize = 0;           // the size of m_out as written
    long long m_syncedSize = 0;        // its size known to be on the disk (at the last sync, or when opened)
    int m_writeBlocked = 0;            // see GetWriteBlocked
    wxString m_receiveError;

    std::vector<EntryPlan> m_plans;    // per entry of the last request
    // Partial files offered for resuming under another name than the one the
    // server answered with: answered temporary path -> offered file.
    std::vector<std::pair<std::string, std::string>> m_offeredElsewhere;
    // Every partial file of an entry under another name than the one the
    // server answered with, offered or not: answered temporary path -> file.
    std::vector<std::pair<std::string, std::string>> m_otherPartials;
};
