#include "core/Registry.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <random>
#include <string>
#include <utility>

#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/thread.h>
#include <wx/utils.h>
#include <wx/wxsqlite3.h>

#include "core/Numbers.h"
#include "core/SideFile.h"
#include "core/Transaction.h"
#include "platform/Locations.h"
#include "platform/UiHooks.h"

const wxString CRegistry::kDefaultGateway = wxS("gateway.tidewright.net");
const wxString CRegistry::kNetworkConnection = wxS("Network Connection");

namespace {

// Both files are opened with the local and the global file (the user file)
// or the global file alone (the defaults file).
constexpr long kUserFileStyle = wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE;
constexpr long kDefaultsFileStyle = wxCONFIG_USE_GLOBAL_FILE;

constexpr long kDefaultNetworkRate = 256000;
constexpr long kDefaultDialerRate = 600;

wxString AppName() { return wxString::FromUTF8(tw::kAppName); }
wxString VendorName() { return wxString::FromUTF8(tw::kVendorName); }

std::unique_ptr<wxFileConfig> OpenConfig(const wxString& local, const wxString& global, long style)
{
    auto config = std::make_unique<wxFileConfig>(AppName(), VendorName(), local, global, style);
    // Values come back exactly as stored: a password holding "$HOME" or
    // "%PATH%" must not be expanded.
    config->SetExpandEnvVars(false);
    config->SetUmask(0077);
    return config;
}

// Makes `dir` and the folders above it that are missing (mode 0700); 0 or
// the error number.
int MakeFolders(const std::string& dir)
{
    struct stat st {};
    if (dir.empty() || ::stat(dir.c_str(), &st) == 0)
        return 0;
    const size_t slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        if (const int error = MakeFolders(dir.substr(0, slash)))
            return error;
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

// The file the whole text of a change stored with its database
// (CUserConfig::StoreWith) is written to before it takes its name; a start
// reads it (CInit::CompleteSettingsChange). Nothing else writes it.
std::string BesideName(const std::string& path) { return path + ".new"; }

// The file a plain write of the whole settings file is written to before
// it takes its name: never the one a stored change waits in.
std::string WritingName(const std::string& path) { return path + ".tmp"; }

// Puts the folder's entries (a new name) on disk; a folder that cannot be
// synced keeps what it was given.
void SyncFolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// What the user is told of what stands in the way at `beside`, a name the
// settings are written under first (named as at any side name,
// tw::InTheWay), and what ends it: it is not this program's to take away.
wxString InTheWayBeside(const tw::InTheWay& way)
{
    return way.words + wxS(", where they are written first; remove it, and they can be saved again");
}

// The error number for something other than a file at a name beside.
int InTheWayError(mode_t mode)
{
    return S_ISDIR(mode) ? EISDIR : S_ISLNK(mode) ? ELOOP : EEXIST;
}

// Writes `size` bytes into `beside`, a file beside `path` made afresh (mode
// 0600, tw::CreateAfresh), and puts them on disk. 0 or the error number
// (nothing left beside then). A file found at `beside` (left by a write
// that was cut short, in a run of another user's too, or a second name of
// another file) is removed first, never written through. Something other
// than a file there (a folder, a link, a pipe: not this program's) is left
// as it is, never written through or waited on; `inTheWay` then says what
// it is, as it does of a file that may not be removed.
int WriteBeside(const std::string& path, const std::string& beside, const char* data, size_t size,
                wxString& inTheWay)
{
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        if (const int error = MakeFolders(path.substr(0, slash)))
            return error;
    tw::InTheWay way;
    const int fd = tw::CreateAfresh(wxString(beside.c_str(), *wxConvFileName), 0600, &way);
    if (fd < 0) {
        const int error = errno;
        if (way)
            inTheWay = InTheWayBeside(way);
        return way.mode != 0 ? InTheWayError(way.mode) : error;
    }
    int error = 0;
    if (::fchmod(fd, 0600) != 0)
        error = errno;
    while (error == 0 && size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    // A file system that cannot sync (EINVAL) keeps what it was given.
    if (error == 0 && ::fdatasync(fd) != 0 && errno != EINVAL)
        error = errno;
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error != 0)
        ::unlink(beside.c_str());
    return error;
}

// Writes `size` bytes to `path`: into a file beside it, which is put on
// disk and then renamed over `path`, so the file is either the old one or
// the new one whole. 0 or the error number (nothing left beside it then).
// Called only while no change waits beside `path`. When something other
// than a file is in the way at the name a plain write uses, the name a
// change is stored under serves as well while nothing is there: a write
// cut short there names no change, and a start drops it. `inTheWay` then
// names what is in the way at the first, when the second serves neither.
int WriteWhole(const std::string& path, const char* data, size_t size, wxString& inTheWay)
{
    std::string beside = WritingName(path);
    int error = WriteBeside(path, beside, data, size, inTheWay);
    struct stat st {};
    if (error != 0 && !inTheWay.empty() && ::lstat(BesideName(path).c_str(), &st) != 0 && errno == ENOENT) {
        wxString alsoInTheWay;
        beside = BesideName(path);
        if (WriteBeside(path, beside, data, size, alsoInTheWay) == 0) {
            error = 0;
            inTheWay.clear();
        }
    }
    if (error != 0)
        return error;
    if (::rename(beside.c_str(), path.c_str()) != 0) {
        error = errno;
        ::unlink(beside.c_str());
    }
    return error;
}

// The last line of a settings file written by StoreWith: it names the
// change, whose number the database records in the same transaction as its
// own part. A comment to the toolkit, so the file reads as any other.
const char kChangeMark[] = "#tidewright-change ";

// The file's text without the line naming a change (the next write of a
// file put in place by StoreWith drops it).
std::string WithoutChangeMark(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        if (text.compare(at, sizeof kChangeMark - 1, kChangeMark) != 0)
            out.append(text, at, end - at);
        at = end;
    }
    return out;
}

} // namespace

long tw::SettingsChangeNumber(const std::string& text)
{
    if (text.empty() || text.back() != '\n')
        return 0;
    const size_t start = text.find_last_of('\n', text.size() - 2);
    const std::string last = text.substr(start == std::string::npos ? 0 : start + 1);
    if (last.compare(0, sizeof kChangeMark - 1, kChangeMark) != 0)
        return 0;
    const std::string digits = last.substr(sizeof kChangeMark - 1, last.size() - sizeof kChangeMark);
    long number = 0;
    if (digits.empty() || digits.size() > 10 || !tw::ParseLong(wxString::FromUTF8(digits), number) || number <= 0)
        return 0;
    return number;
}

tw::SettingsBeside tw::ReadSettingsBeside(const wxString& path, std::string& text, int& error)
{
    // The reader of the settings takes no more than this: a settings text
    // is far smaller, so a larger file is no change of this program's.
    constexpr off_t kMost = 16 << 20;
    text.clear();
    error = 0;
    const auto converted = path.fn_str();
    const std::string name = converted.data() ? std::string(converted.data()) : std::string();
    // What is at the name decides before anything opens it: the open of a
    // socket, or of a device file with no driver, fails as an unreadable
    // file would.
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0) {
        error = errno;
        return error == ENOENT ? SettingsBeside::None : SettingsBeside::Unreadable;
    }
    if (!S_ISREG(st.st_mode))
        return SettingsBeside::NotAFile;
    if (st.st_size > kMost)
        return SettingsBeside::Foreign;
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        error = errno;
        if (error == ENOENT)
            return SettingsBeside::None;
        // Put there since the look above.
        if (::lstat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            return SettingsBeside::NotAFile;
        return SettingsBeside::Unreadable;
    }
    if (::fstat(fd, &st) != 0) {
        error = errno;
        ::close(fd);
        return SettingsBeside::Unreadable;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return SettingsBeside::NotAFile;
    }
    std::vector<char> buffer(1 << 16);
    ssize_t got = 0;
    while (text.size() <= static_cast<size_t>(kMost) &&
           ((got = ::read(fd, buffer.data(), buffer.size())) > 0 || (got < 0 && errno == EINTR)))
        if (got > 0)
            text.append(buffer.data(), static_cast<size_t>(got));
    if (got < 0)
        error = errno;
    ::close(fd);
    if (got < 0) {
        text.clear();
        return SettingsBeside::Unreadable;
    }
    if (text.size() > static_cast<size_t>(kMost)) {
        text.clear();
        return SettingsBeside::Foreign;   // grown since the look above
    }
    return SettingsBeside::Read;
}

namespace {

// A number for a change: positive, fits the database's user_version, and
// not the one the database holds now.
long NewChangeNumber(long current)
{
    std::random_device random;
    for (;;) {
        const long number = static_cast<long>(random() & 0x7fffffffu);
        if (number != 0 && number != current)
            return number;
    }
}

// A change stored with its database whose settings wait beside the file
// (tw::WaitingChange): until they have taken its name, no other write may
// replace the file. Under the configuration lock.
struct Waiting {
    std::string path;           // the settings file; empty: nothing waits
    // The last refused rename of a stored one; the failed read of an
    // unreadable one.
    int error = 0;
    tw::WaitingChange what = tw::WaitingChange::None;
    bool Stored() const { return !path.empty() && what == tw::WaitingChange::Stored; }
};

Waiting& WaitingNow()
{
    static Waiting waiting;
    return waiting;
}

std::string PathOf(const wxString& path)
{
    const auto name = path.fn_str();   // the converted text lives as long as this buffer
    return name.data() ? std::string(name.data()) : std::string();
}

// Puts a stored change that waits in place when it now can; the path as
// given.
wxString WithPendingChangeDone(const wxString& path)
{
    Waiting& waiting = WaitingNow();
    if (!waiting.Stored())
        return path;
    struct stat st {};
    if (::rename(BesideName(waiting.path).c_str(), waiting.path.c_str()) == 0) {
        SyncFolderOf(waiting.path);
        waiting = Waiting();
    } else if (errno == ENOENT && ::lstat(BesideName(waiting.path).c_str(), &st) != 0 && errno == ENOENT) {
        waiting = Waiting();   // taken away: nothing waits any more
    } else {
        waiting.error = errno;
    }
    return path;
}

// A change not known to be stored (or a file that may be one) that the
// user has taken away since: nothing waits for it any more, and the write
// at hand goes ahead.
void ForgetWhenGone(Waiting& waiting)
{
    if (waiting.path.empty() || waiting.Stored())
        return;
    struct stat st {};
    if (::lstat(BesideName(waiting.path).c_str(), &st) != 0 && errno == ENOENT)
        waiting = Waiting();
}

// Why a write is refused while `waiting` (not a stored change) waits
// beside the settings file, in words: the error number and the reason.
int RefusedFor(const Waiting& waiting, wxString& reason)
{
    const wxString beside(BesideName(waiting.path).c_str(), *wxConvFileName);
    if (waiting.what == tw::WaitingChange::Unreadable) {
        reason = wxS("the file beside it at ") + beside +
                 wxS(" cannot be read and may hold an earlier change of the settings that has not taken its place "
                     "yet; to save settings again, make that file readable and start the program again, or remove it");
        return waiting.error != 0 ? waiting.error : EACCES;
    }
    reason = wxS("an earlier change of the settings waits beside it at ") + beside +
             wxS(", and this start could not check whether the zone and buoy selections that go with it were "
                 "stored; the next start looks at it again");
    return EBUSY;
}

// The settings as they are to be read from `path`: the text of a stored
// change while it waits beside the file for its name, else the file.
// `waitingText` tells which.
std::unique_ptr<wxFileConfig> OpenUserFile(const wxString& path, bool& waitingText)
{
    const Waiting& waiting = WaitingNow();
    waitingText = false;
    if (waiting.Stored() && waiting.path == PathOf(path)) {
        // Read as the file itself would be, over the system-wide file; only
        // a plain file, which never holds the read.
        struct stat st {};
        const std::string beside = BesideName(waiting.path);
        waitingText = ::lstat(beside.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        if (waitingText)
            return OpenConfig(wxString(beside.c_str(), *wxConvFileName), wxString(), kUserFileStyle);
    }
    return OpenConfig(path, wxString(), kUserFileStyle);
}

// Whether a rename can give the file at `path` a new text: 0, or why it
// cannot, as the rename would fail: a folder at its name (EISDIR), a file
// the system holds fast (immutable or append-only: EPERM), a name that
// cannot be looked up. A link, or anything else, is replaced as a file is.
int Replaceable(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if (!S_ISREG(st.st_mode))
        return 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return 0;   // the flags cannot be read: the rename tells
    int flags = 0;
    const bool held = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
    ::close(fd);
    return held ? EPERM : 0;
}

tw::SettingsChangeStepHook& StepHook()
{
    static tw::SettingsChangeStepHook hook;
    return hook;
}

void Step(const char* step)
{
    if (StepHook())
        StepHook()(step);
}

} // namespace

void tw::SetWaitingChange(const wxString& path, WaitingChange what, int error)
{
    std::lock_guard<std::recursive_mutex> lock(CRegistry::ConfigLock());
    Waiting& waiting = WaitingNow();
    if (what == WaitingChange::None) {
        waiting = Waiting();
        return;
    }
    waiting.path = PathOf(path);
    waiting.error = error;
    waiting.what = what;
}

tw::WaitingChange tw::WaitingChangeOf(const wxString& path)
{
    std::lock_guard<std::recursive_mutex> lock(CRegistry::ConfigLock());
    const Waiting& waiting = WaitingNow();
    if (waiting.path.empty() || waiting.path != PathOf(path))
        return WaitingChange::None;
    return waiting.what;
}

namespace tw {

// Told by CUserConfig::Flush.
void SettingsWriteFailed(const SettingsWriteFailure& failure);
void SettingsWritten(const wxString& path);

} // namespace tw

// ------------------------------------------------------------ CUserConfig

CUserConfig::CUserConfig()
    : m_lock(CRegistry::ConfigLock()),
      m_path(WithPendingChangeDone(CRegistry::UserFileName())),
      m_config(OpenUserFile(m_path, m_waitingText))
{
}

CUserConfig::~CUserConfig()
{
    Flush();
    // The toolkit writes the file it read when it holds a change not taken
    // (one made through File()): never the text of a waiting change.
    if (m_waitingText) {
        wxMemoryOutputStream taken;
        m_config->Save(taken);
    }
    m_config.reset();
}

int CUserConfig::Text(std::string& bytes)
{
    // The whole file as the toolkit writes it. Saving it clears the
    // toolkit's own mark of a change, so it never writes (or complains of)
    // the file itself.
    wxMemoryOutputStream text;
    const bool saved = m_config->Save(text);
    bytes.assign(static_cast<size_t>(text.GetSize()), '\0');
    if (!bytes.empty())
        text.CopyTo(&bytes[0], bytes.size());
    bytes = WithoutChangeMark(bytes);
    if (!saved)
        return EIO;
    return m_path.fn_str().data() ? 0 : EINVAL;
}

bool CUserConfig::Flush()
{
    if (!m_changed)
        return true;
    // A change that cannot be written is lost, not tried again.
    m_changed = false;
    std::string bytes;
    int error = Text(bytes);
    wxString reason;
    // The file cannot be written while a change still waits beside it: a
    // stored one's rename fails as it did, and one that could not be
    // checked or read is not written over.
    Waiting& waiting = WaitingNow();
    ForgetWhenGone(waiting);
    if (error == 0 && waiting.path == PathOf(m_path)) {
        const std::string path = waiting.path;
        if (!waiting.Stored()) {
            error = RefusedFor(waiting, reason);
        } else {
            error = ::rename(BesideName(path).c_str(), path.c_str()) == 0 ? 0 : errno;
            if (error == 0) {
                waiting = Waiting();
                error = EAGAIN;   // the file changed under this object: its change is lost
            }
        }
    }
    if (error == 0)
        error = WriteWhole(PathOf(m_path), bytes.data(), bytes.size(), reason);
    if (error != 0) {
        tw::SettingsWriteFailed({m_path, error, reason});
        return false;
    }
    tw::SettingsWritten(m_path);
    return true;
}

tw::PairedStore CUserConfig::StoreWith(wxSQLite3Database& db, const std::function<void()>& store)
{
    if (!db.GetAutoCommit())
        throw wxSQLite3Exception(WXSQLITE_ERROR, wxS("a transaction of the database is still open"));
    // Whatever comes of it, this object writes nothing more of its own (the
    // text taken clears the toolkit's mark of a change too).
    m_changed = false;
    std::string bytes;
    int error = Text(bytes);
    const std::string path = error == 0 ? PathOf(m_path) : std::string();
    wxString reason;
    // A change still waiting beside the file is not written over: this one
    // is refused as that one's rename was, or for want of its check.
    Waiting& waiting = WaitingNow();
    ForgetWhenGone(waiting);
    if (error == 0 && waiting.path == path)
        error = waiting.Stored() ? (waiting.error != 0 ? waiting.error : EAGAIN) : RefusedFor(waiting, reason);
    // Nothing is stored when the file beside could be seen not to take the
    // file's name after the database's commit.
    if (error == 0)
        error = Replaceable(path);
    const long number = NewChangeNumber(db.ExecuteScalar("PRAGMA main.user_version"));
    if (error == 0) {
        bytes += kChangeMark + std::to_string(number) + "\n";
        error = WriteBeside(path, BesideName(path), bytes.data(), bytes.size(), reason);
    }
    if (error == 0)
        SyncFolderOf(path);
    if (error != 0) {
        tw::SettingsWriteFailed({m_path, error, reason});
        return {tw::PairedStore::SettingsRefused, error};
    }
    Step("written beside");
    try {
        tw::Transaction transaction(db);
        store();
        db.ExecuteUpdate(wxString::Format("PRAGMA main.user_version = %ld", number));
        Step("database changed");
        transaction.Commit();
    } catch (...) {
        // Never stored: a start would drop the file beside too.
        ::unlink(BesideName(path).c_str());
        throw;
    }
    Step("database committed");
    if (::rename(BesideName(path).c_str(), path.c_str()) != 0) {
        error = errno;
        const bool left = ::unlink(BesideName(path).c_str()) != 0 && errno != ENOENT;
        if (left)
            WaitingNow() = {path, error, tw::WaitingChange::Stored};
        return {tw::PairedStore::NotPutInPlace, error, left};
    }
    SyncFolderOf(path);
    Step("put in place");
    tw::SettingsWritten(m_path);
    return {tw::PairedStore::Stored, 0};
}

bool CUserConfig::Has(const wxString& key) const
{
    return m_config->HasEntry(key);
}

wxString CUserConfig::ReadText(const wxString& key, const wxString& def) const
{
    wxString value;
    if (!m_config->Read(key, &value))
        return def;
    return value;
}

long CUserConfig::ReadLong(const wxString& key, long def) const
{
    wxString text;
    long value = def;
    if (m_config->Read(key, &text) && tw::ParseLong(text, value))
        return value;
    return def;
}

int CUserConfig::ReadInt(const wxString& key, int def) const
{
    const long value = ReadLong(key, def);
    if (value < INT_MIN || value > INT_MAX)
        return def;
    return static_cast<int>(value);
}

bool CUserConfig::ReadBool(const wxString& key, bool def) const
{
    return ReadLong(key, def ? 1 : 0) != 0;
}

double CUserConfig::ReadDouble(const wxString& key, double def) const
{
    wxString text;
    double value = def;
    if (m_config->Read(key, &text) && tw::ParseDouble(text, value))
        return value;
    return def;
}

void CUserConfig::WriteText(const wxString& key, const wxString& value)
{
    m_changed = true;
    m_config->Write(key, value);
}

void CUserConfig::WriteLong(const wxString& key, long value)
{
    m_changed = true;
    m_config->Write(key, wxString::Format("%ld", value));
}

void CUserConfig::WriteBool(const wxString& key, bool value)
{
    m_changed = true;
    m_config->Write(key, wxString(value ? "1" : "0"));
}

void CUserConfig::WriteDouble(const wxString& key, double value)
{
    m_changed = true;
    m_config->Write(key, tw::FormatG(value));
}

bool CUserConfig::DeleteEntry(const wxString& key)
{
    const bool deleted = m_config->DeleteEntry(key, false);
    m_changed = m_changed || deleted;
    return deleted;
}

// ------------------------------------------------------------ CRegistry

std::recursive_mutex& CRegistry::ConfigLock()
{
    static std::recursive_mutex lock;
    return lock;
}

wxString CRegistry::UserFileName()
{
    // XDG layout: $XDG_CONFIG_HOME/Tidewright.conf, else ~/.config/Tidewright.conf.
    wxString dir;
    if (!wxGetEnv("XDG_CONFIG_HOME", &dir) || dir.empty() || !wxIsAbsolutePath(dir))
        dir = tw::HomeDir() + "/.config";
    return wxFileName(dir, AppName() + ".conf").GetFullPath();
}

wxString CRegistry::DefaultsFileName()
{
    // Same file name as the toolkit's system-wide file for this application,
    // but inside the resources folder.
    const wxFileName global(wxFileConfig::GetGlobalFileName(AppName()));
    return wxFileName(tw::ResourcesDir(), global.GetFullName()).GetFullPath();
}

CRegistry::CRegistry()
{
    Create();
}

CRegistry::~CRegistry() = default;

void CRegistry::GetLegacySettings(wxFileConfig& config)
{
    auto readText = [&](const char* key, const wxString& def) {
        wxString value;
        return config.Read(key, &value) ? value : def;
    };
    auto readInt = [&](const char* key, int def) {
        int value = def;
        if (!tw::ParseInt(readText(key, wxString()), value))
            return def;
        return value;
    };
    m_gatewayInfo.username = readText("Gateway/username", wxString());
    m_gatewayInfo.password = readText("Gateway/password", wxString());
    m_gatewayInfo.gateway = readText("Gateway/gateway", kDefaultGateway);
    m_gatewayPort = readInt("Gateway/port", 443);
    m_connectionTimeout = readInt("Gateway/connection_timeout", 60);
    m_xferTimeout = readInt("Gateway/xfer_timeout", 30);
    m_dunInfo.connection = readText("Connection/connection", kNetworkConnection);
    m_archive = readInt("Misc/archive", 1) != 0;
}

void CRegistry::Create()
{
    CUserConfig user;
    GetLegacySettings(user.File());
    m_gatewayInfo.autodialhost = user.ReadText("Gateway/autodialhost", wxS("localhost"));
    m_autodialPort = user.ReadInt("Gateway/autodialport", 3020);
    m_autodialLogin = user.ReadBool("Gateway/autodiallogin", true);
    m_speed = user.ReadInt("Misc/speed", 0);
    m_course = user.ReadInt("Misc/course", 0);
    m_units = user.ReadText("Misc/units", wxS("e"));
    m_readme = user.ReadText("Misc/readme", wxString());
    m_mapOffset = user.ReadInt("Misc/mapoffset", 180);
    m_xferRate = user.ReadText("Misc/xfer_rate", wxS("0 0"));

    {
        // The defaults file: a missing one gives the standard edition.
        auto defaults = OpenConfig(wxString(), DefaultsFileName(), kDefaultsFileStyle);
        wxString text;
        m_eventName = defaults->Read("Default/evn", &text) ? text : wxString();
        long evt = EVT_NONE;
        if (!defaults->Read("Default/evt", &text) || !tw::ParseLong(text, evt))
            evt = EVT_NONE;
        m_evType = evt;
    }

    m_evPrevious = user.ReadLong("Misc/evp", EVT_NONE);
}

void CRegistry::WriteGatewayInfo()
{
    CUserConfig user;
    WriteGatewayInfo(user);
}

void CRegistry::WriteGatewayInfo(CUserConfig& user) const
{
    user.WriteText("Gateway/username", m_gatewayInfo.username);
    user.WriteText("Gateway/password", m_gatewayInfo.password);
    user.WriteText("Gateway/gateway", m_gatewayInfo.gateway);
    user.WriteInt("Gateway/port", m_gatewayPort);
    user.WriteInt("Gateway/connection_timeout", m_connectionTimeout);
    user.WriteInt("Gateway/xfer_timeout", m_xferTimeout);
    user.WriteText("Gateway/autodialhost", m_gatewayInfo.autodialhost);
    user.WriteInt("Gateway/autodialport", m_autodialPort);
}

void CRegistry::WriteDUNInfo()
{
    CUserConfig user;
    WriteDUNInfo(user);
}

void CRegistry::WriteDUNInfo(CUserConfig& user) const
{
    user.WriteText("Connection/connection", m_dunInfo.connection);
}

void CRegistry::WriteMISCInfo()
{
    CUserConfig user;
    WriteMISCInfo(user);
}

void CRegistry::WriteMISCInfo(CUserConfig& user) const
{
    user.WriteInt("Misc/speed", m_speed);
    user.WriteInt("Misc/course", m_course);
    user.WriteInt("Misc/mapoffset", m_mapOffset);
    user.WriteText("Misc/units", m_units);
    user.WriteText("Misc/readme", m_readme);
    user.WriteBool("Misc/archive", m_archive);
    user.WriteText("Misc/xfer_rate", m_xferRate);
    user.WriteLong("Misc/evp", m_evPrevious);
}

void CRegistry::WriteInfo()
{
    WriteMISCInfo();
    WriteDUNInfo();
    WriteGatewayInfo();
}

void CRegistry::WriteInfo(CUserConfig& user) const
{
    WriteMISCInfo(user);
    WriteDUNInfo(user);
    WriteGatewayInfo(user);
}

void CRegistry::ReadRatePair(long* network, long* dialer) const
{
    // "%d %d": a number that is missing or unreadable counts as 0.
    *network = 0;
    *dialer = 0;
    wxString rest = m_xferRate;
    rest.Trim(false);
    const wxString first = rest.BeforeFirst(' ');
    wxString second = rest.AfterFirst(' ');
    second.Trim(false);
    second = second.BeforeFirst(' ');
    int value = 0;
    *network = tw::ParseInt(first, value) ? value : 0;
    *dialer = tw::ParseInt(second, value) ? value : 0;
}

int CRegistry::GetTransferRate()
{
    long network = 0;
    long dialer = 0;
    ReadRatePair(&network, &dialer);
    if (IsNetwork())
        return static_cast<int>(network != 0 ? network : kDefaultNetworkRate);
    return static_cast<int>(dialer != 0 ? dialer : kDefaultDialerRate);
}

void CRegistry::SetTransferRate(long rate)
{
    long network = 0;
    long dialer = 0;
    ReadRatePair(&network, &dialer);
    long& current = IsNetwork() ? network : dialer;
    if (current == rate)
        return;
    current = rate;
    m_xferRate = wxString::Format("%ld %ld", network, dialer);
    WriteMISCInfo();
}

bool CRegistry::IsNetwork() const
{
    return m_dunInfo.connection == kNetworkConnection;
}

bool CRegistry::ClearLoginValues()
{
    CUserConfig user;
    user.WriteText("Gateway/username", wxString());
    user.WriteText("Gateway/password", wxString());
    return true;
}

bool CRegistry::CacheLoginValues()
{
    if (m_gatewayInfo.username.empty() && m_gatewayInfo.password.empty())
        return false;
    std::lock_guard<std::recursive_mutex> lock(ConfigLock());
    {
        CUserConfig user;
        user.WriteText("Gateway/userstd", m_gatewayInfo.username);
        user.WriteText("Gateway/passstd", m_gatewayInfo.password);
        user.WriteLong("Gateway/cachestd", 1);
    }
    ClearLoginValues();
    return true;
}

bool CRegistry::RestoreLoginValues()
{
    CUserConfig user;
    if (user.ReadLong("Gateway/cachestd", 0) == 0)
        return false;
    user.WriteLong("Gateway/cachestd", 0);
    const bool hadUser = user.Has("Gateway/userstd");
    m_gatewayInfo.username = user.ReadText("Gateway/userstd", wxString());
    if (hadUser)
        user.DeleteEntry("Gateway/userstd");
    const bool hadPass = user.Has("Gateway/passstd");
    m_gatewayInfo.password = user.ReadText("Gateway/passstd", wxString());
    if (hadUser && hadPass)
        user.DeleteEntry("Gateway/passstd");
    user.WriteText("Gateway/username", m_gatewayInfo.username);
    user.WriteText("Gateway/password", m_gatewayInfo.password);
    return true;
}

// ------------------------------------------------------------ failed writes

namespace tw {

namespace {

struct FailureState {
    std::mutex lock;
    std::vector<SettingsWriteFailure> pending;   // not told yet
    // Told failures (file, words) whose file has not been written since.
    std::vector<std::pair<wxString, wxString>> standing;
    bool scheduled = false;   // a turn of the loop will tell what is pending
    SettingsFailureTeller teller;
};

FailureState& Failures()
{
    static FailureState state;
    return state;
}

// SettingsCommands alive on the main thread.
std::atomic<int> g_commands {0};

// Logs every pending failure and tells them in one box: those told before
// and standing only when `always`.
void Tell(bool always)
{
    FailureState& state = Failures();
    std::vector<SettingsWriteFailure> failures;
    std::vector<wxString> texts;
    SettingsFailureTeller teller;
    {
        std::lock_guard<std::mutex> lock(state.lock);
        failures.swap(state.pending);
        teller = state.teller;
        for (const SettingsWriteFailure& failure : failures) {
            const wxString text = SettingsWriteFailureText(failure);
            if (std::find(texts.begin(), texts.end(), text) != texts.end())
                continue;
            const std::pair<wxString, wxString> told(failure.path, text);
            const bool standing =
                std::find(state.standing.begin(), state.standing.end(), told) != state.standing.end();
            if (standing && !always)
                continue;
            texts.push_back(text);
            if (!standing)
                state.standing.push_back(told);
        }
    }
    if (failures.empty())
        return;
    std::vector<wxString> lines;
    for (const SettingsWriteFailure& failure : failures)
        lines.push_back(SettingsWriteFailureLogLine(failure));
    wxString box;
    for (const wxString& text : texts)
        box += (box.empty() ? wxString() : wxString(wxS("\n\n"))) + text;
    if (teller) {
        teller(lines, box);
        return;
    }
    for (const wxString& line : lines)
        wxLogError("%s", line);
    if (!box.empty())
        wxLogError("%s", box);
}

// A turn of the loop after a failure: tells it, unless a command is under
// way (its end tells).
void TellAfterTurn()
{
    {
        FailureState& state = Failures();
        std::lock_guard<std::mutex> lock(state.lock);
        state.scheduled = false;
    }
    if (g_commands > 0)
        return;
    Tell(false);
}

wxString Reason(int error, bool& full)
{
    full = false;
    switch (error) {
    case ENOSPC:
        full = true;
        return wxS("the disk is full");
    case EDQUOT:
        full = true;
        return wxS("the disk quota is used up");
    case EROFS:
    case EACCES:
    case EPERM:
        return wxS("the file or its folder cannot be written");
    case ENOENT:
    case ENOTDIR:
        return wxS("its folder is missing and could not be made");
    case EISDIR:
        return wxS("a folder is in its place");
    case EIO:
        return wxS("the disk reported an error");
    case EMFILE:
    case ENFILE:
        return wxS("too many files are open");
    case ENAMETOOLONG:
        return wxS("its name is too long");
    case EAGAIN:   // CUserConfig::Flush: a waiting stored change took the file's name under it
        return wxS("an earlier change of the settings, waiting until then, took its place first");
    default:
        return wxS("the system refused to write it");
    }
}

} // namespace

wxString SettingsWriteReason(int error)
{
    bool full = false;
    return Reason(error, full);
}

void SetSettingsChangeStepHook(SettingsChangeStepHook hook)
{
    StepHook() = std::move(hook);
}

wxString SettingsWriteFailureText(const SettingsWriteFailure& failure)
{
    bool full = false;
    const wxString reason = failure.reason.empty() ? Reason(failure.error, full) : failure.reason;
    return wxS("The settings could not be saved to ") + failure.path + wxS(": ") + reason
           + (full ? wxS(". The change was not kept; free some space on that disk before changing settings again.")
                   : wxS(". The change was not kept."));
}

wxString SettingsWriteFailureLogLine(const SettingsWriteFailure& failure)
{
    return wxString::Format("Could not write the settings file %s: %s (error %d)%s.", failure.path,
                            wxSysErrorMsgStr(failure.error), failure.error,
                            failure.reason.empty() ? wxString() : wxS("; ") + failure.reason);
}

SettingsFailureTeller SetSettingsFailureTeller(SettingsFailureTeller teller)
{
    FailureState& state = Failures();
    std::lock_guard<std::mutex> lock(state.lock);
    return std::exchange(state.teller, std::move(teller));
}

void SettingsWriteFailed(const SettingsWriteFailure& failure)
{
    FailureState& state = Failures();
    bool schedule = false;
    {
        std::lock_guard<std::mutex> lock(state.lock);
        state.pending.push_back(failure);
        schedule = !state.scheduled;
        state.scheduled = true;
    }
    if (!schedule)
        return;
    if (wxTheApp) {
        wxTheApp->CallAfter([] { TellAfterTurn(); });
    } else if (wxThread::IsMain()) {
        TellAfterTurn();
    } else {
        std::lock_guard<std::mutex> lock(state.lock);
        state.scheduled = false;   // told by the next write on the main thread
    }
}

void SettingsWritten(const wxString& path)
{
    FailureState& state = Failures();
    std::lock_guard<std::mutex> lock(state.lock);
    state.standing.erase(std::remove_if(state.standing.begin(), state.standing.end(),
                                        [&](const std::pair<wxString, wxString>& told) { return told.first == path; }),
                         state.standing.end());
}

SettingsCommand::SettingsCommand()
{
    if (wxThread::IsMain())
        ++g_commands;
}

SettingsCommand::~SettingsCommand()
{
    if (wxThread::IsMain() && --g_commands == 0)
        Tell(true);
}

void TellSettingsFailures()
{
    if (g_commands == 0)
        Tell(false);
}

} // namespace tw
