#include "model/BatchFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <climits>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/busyinfo.h>
#include <wx/ffile.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>
#include <wx/wfstream.h>
#include <wx/wxsqlite3.h>

#include "core/AreaWidth.h"
#include "core/Init.h"
#include "core/Numbers.h"
#include "core/Transaction.h"
#include "model/BatchDB.h"
#include "model/CatalogueIndex.h"
#include "platform/Locations.h"
#include "platform/UiHooks.h"
#include "platform/WireText.h"

namespace {

const char kBatchLine[] = "[batch]";
const char kGlobalLine[] = "[global]";
const char kDocumentsPlaceholder[] = "%MyDocuments%";

// Default area side when a record's width line holds no number.
constexpr float kDefaultWidth = 30.0f;

// The after-download action that starts the batch's own program.
constexpr int kRunApplication = 3;

// A text value as one line: every line break becomes a blank.
wxString SingleLine(const wxString& text)
{
    wxString out;
    out.reserve(text.length());
    for (size_t i = 0; i < text.length(); ++i) {
        const wxUniChar c = text[i];
        if (c == '\r') {
            out += ' ';
            if (i + 1 < text.length() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

// The value of a line read at a fixed position: what follows the first
// keyLength characters (the key itself is not compared).
wxString ReadValue(CBatchFileReader& in, size_t keyLength)
{
    wxString line;
    in.ReadLine(line);
    return line.length() >= keyLength ? line.Mid(keyLength) : wxString();
}

// The plain file that stands where `folder` or a folder above it belongs;
// empty when there is none.
wxString FileInTheWay(const wxString& folder)
{
    for (wxFileName dir = wxFileName::DirName(folder); dir.GetDirCount() > 0; dir.RemoveLastDir()) {
        const wxString path = dir.GetPath();
        if (wxFileExists(path))
            return path;
    }
    return wxString();
}

// Why `file` could not be written, in words, from the system's error number.
wxString UnwritableText(const wxString& file, int err)
{
    const wxString folder = wxFileName(file).GetPath();
    switch (err) {
    case ENOENT:
    case ENOTDIR: {
        const wxString inTheWay = FileInTheWay(folder);
        if (!inTheWay.empty())
            return wxS("the file ") + inTheWay + wxS(" is in the way of its folder");
        return wxS("the folder ") + folder + wxS(" does not exist");
    }
    case EACCES:
    case EPERM:
        return wxS("you may not write in the folder ") + folder;
    case EROFS:
        return wxS("the folder ") + folder + wxS(" is on a disk that cannot be written to");
    case ENOSPC:
    case EDQUOT:
        return wxS("the disk is full");
    case EISDIR:
        return wxS("it is a folder, not a file");
    case ENAMETOOLONG:
        return wxS("the name is too long");
    default:
        return wxS("the system refused it");
    }
}

// A name of the file system as text.
wxString FileNameText(const std::string& name)
{
    return wxString(name.c_str(), *wxConvFileName);
}

// What a file-system entry other than a plain file is, in words.
wxString KindText(mode_t mode)
{
    if (S_ISDIR(mode))
        return wxS("a folder");
    if (S_ISFIFO(mode))
        return wxS("a pipe");
    if (S_ISSOCK(mode))
        return wxS("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return wxS("a device");
    return wxS("a special file");
}

// The file a batch text file is written to.
struct WriteTarget {
    std::string file;      // the path itself, or the file a symbolic link there leads to
    bool exists = false;   // a plain file is there
    mode_t mode = 0;       // its permissions, when it is
};

// Logs that `path` cannot be written and tells why in `failure` (when
// given): `logged` in the log, `reason` in the user's words.
void CannotWrite(const wxString& path, const wxString& reason, const wxString& logged, wxString* failure)
{
    wxLogError("%s", logged);
    if (failure)
        *failure = wxS("Could not write ") + path + wxS(": ") + reason + wxS(".");
}

// Finds the file `path` names for writing: the path itself, or the plain
// file a symbolic link there leads to (the link stays). False, logged and
// told in `failure`, when the path names no plain file and no new one can
// take its name: a folder, a pipe or another special file, a link to one
// of these or to nothing, or a path the system does not let us look at.
bool FindWriteTarget(const wxString& path, WriteTarget& target, wxString* failure)
{
    const std::string name(static_cast<const char*>(path.fn_str()));
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0) {
        const int err = errno;
        // A path ending in "/" names a folder, never a new file.
        if (err == ENOENT && !name.empty() && name.back() != '/') {
            target.file = name;
            return true;
        }
        CannotWrite(path, UnwritableText(path, err),
                    wxString::Format("Could not create %s: %s", path, wxSysErrorMsgStr(err)), failure);
        return false;
    }
    if (S_ISREG(st.st_mode)) {
        target = {name, true, st.st_mode & 07777};
        return true;
    }
    if (!S_ISLNK(st.st_mode)) {
        const wxString reason = wxS("it is ") + KindText(st.st_mode) + wxS(", not a file");
        CannotWrite(path, reason, wxS("Could not write ") + path + wxS(": ") + reason, failure);
        return false;
    }
    // A symbolic link: the file it leads to is written.
    struct stat led {};
    int err = 0;
    wxString reason;
    if (::stat(name.c_str(), &led) != 0) {
        err = errno;
        if (err == ENOENT || err == ENOTDIR) {
            std::string to(PATH_MAX, '\0');
            const ssize_t length = ::readlink(name.c_str(), &to[0], to.size());
            to.resize(length > 0 ? static_cast<size_t>(length) : 0);
            reason = wxS("it is a link to ") + FileNameText(to) + wxS(", which does not exist");
        } else if (err == ELOOP) {
            reason = wxS("it is a link that leads back to itself");
        } else {
            reason = wxS("it is a link that cannot be followed");
        }
    } else if (!S_ISREG(led.st_mode)) {
        reason = wxS("it is a link to ") + KindText(led.st_mode) + wxS(", not to a file");
    } else if (char* resolved = ::realpath(name.c_str(), nullptr)) {
        target = {resolved, true, led.st_mode & 07777};
        std::free(resolved);
        return true;
    } else {
        err = errno;
        reason = wxS("it is a link that cannot be followed");
    }
    wxString logged = wxS("Could not write ") + path + wxS(": ") + reason;
    if (err != 0)
        logged += wxS(" (") + wxSysErrorMsgStr(err) + wxS(")");
    CannotWrite(path, reason, logged, failure);
    return false;
}

// What a temporary file's name says of the write that made it (see
// TemporaryName): the writing process's id and the time it started, in
// clock ticks after the machine started, which tell that process from a
// later one given the same id.
struct WriterMark {
    pid_t pid = 0;
    unsigned long long start = 0;
};

// The mark between the file's name and the writer's numbers: no user names
// a file like this, and the program never wrote it before it began to
// number its temporary files with the writer's start time.
const char kTemporaryMark[] = ".tidewright-tmp-";

// The time the process `pid` started, in clock ticks after the machine
// started (the 22nd field of its /proc stat line); nullopt when it cannot be
// read, with errno ENOENT when there is no such process.
std::optional<unsigned long long> ProcessStart(pid_t pid)
{
    const std::string path = pid == 0 ? std::string("/proc/self/stat") : "/proc/" + std::to_string(pid) + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buffer[1024];
    ssize_t n;
    do {
        n = ::read(fd, buffer, sizeof buffer - 1);
    } while (n < 0 && errno == EINTR);
    const int err = errno;
    ::close(fd);
    if (n <= 0) {
        errno = n < 0 ? err : EIO;
        return std::nullopt;
    }
    buffer[n] = '\0';
    // The command name in parentheses may hold blanks and parentheses: the
    // fields are counted after its last ')', where field 3 begins.
    const char* p = std::strrchr(buffer, ')');
    if (!p) {
        errno = EIO;
        return std::nullopt;
    }
    ++p;
    for (int field = 3; field < 22; ++field) {
        while (*p == ' ')
            ++p;
        while (*p && *p != ' ')
            ++p;
    }
    while (*p == ' ')
        ++p;
    if (*p < '0' || *p > '9') {
        errno = EIO;
        return std::nullopt;
    }
    unsigned long long start = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        start = start * 10 + static_cast<unsigned long long>(*p - '0');
    return start;
}

// This process's own start time (0 when it cannot be read).
unsigned long long OwnStart()
{
    static const unsigned long long start = ProcessStart(0).value_or(0);
    return start;
}

// The writer's mark in the name of a temporary file that a write of the
// file `name` left in its folder (see TemporaryName); nullopt when `entry`
// is no such file. Names of the form "<name>.tmp<digits>-<digits>", which
// earlier versions used and which anyone may give a file, are not ours to
// tell and never match.
std::optional<WriterMark> LeftoverWriter(const std::string& entry, const std::string& name, size_t limit)
{
    const size_t at = entry.rfind(kTemporaryMark);
    if (at == std::string::npos)
        return std::nullopt;
    const std::string stem = entry.substr(0, at);
    // The name itself, or its start when the name was cut to fit.
    const bool named = stem == name || (stem.size() < name.size() && name.compare(0, stem.size(), stem) == 0 &&
                                        entry.size() + 3 >= limit);
    if (!named)
        return std::nullopt;
    // Three numbers joined by '-': process id, start time, counter.
    unsigned long long numbers[3] = {0, 0, 0};
    size_t i = at + std::strlen(kTemporaryMark);
    for (int k = 0; k < 3; ++k) {
        const size_t first = i;
        for (; i < entry.size() && entry[i] >= '0' && entry[i] <= '9'; ++i) {
            numbers[k] = numbers[k] * 10 + static_cast<unsigned long long>(entry[i] - '0');
            if (i - first >= 19)
                return std::nullopt;
        }
        if (i == first)
            return std::nullopt;
        if (k < 2) {
            if (i >= entry.size() || entry[i] != '-')
                return std::nullopt;
            ++i;
        }
    }
    if (i != entry.size() || numbers[0] == 0 || numbers[0] > 0x7fffffff)
        return std::nullopt;
    return WriterMark {static_cast<pid_t>(numbers[0]), numbers[1]};
}

// Whether the write that `mark` names has ended: its process is gone, or
// its id now belongs to a process started at another time. Our own writes
// end before the next begins. When this cannot be told, the write may
// still run.
bool WriterHasEnded(const WriterMark& mark)
{
    if (mark.pid == ::getpid())
        return true;
    if (::kill(mark.pid, 0) != 0 && errno == ESRCH)
        return true;
    const std::optional<unsigned long long> start = ProcessStart(mark.pid);
    if (!start)
        return errno == ENOENT;
    return *start != mark.start;
}

// Removes the temporary files of `name` in `folder` that writes of this
// program that no longer run left there (a write cut short by a kill): only
// files of the current user whose names carry this program's mark with the
// id and start time of a process that has ended. A live write keeps its
// own; what cannot be removed stays; any other file stays.
void RemoveLeftovers(const std::string& folder, const std::string& name, size_t limit)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const int fd = ::dirfd(dir);
    const uid_t user = ::geteuid();
    while (const dirent* entry = ::readdir(dir)) {
        const std::optional<WriterMark> mark = LeftoverWriter(entry->d_name, name, limit);
        if (!mark || !WriterHasEnded(*mark))
            continue;
        struct stat st {};
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == user)
            ::unlinkat(fd, entry->d_name, 0);
    }
    ::closedir(dir);
}

// The name of the temporary file for the file `name`: the name followed by
// ".tidewright-tmp-<process id>-<its start time>-<n>", its start cut (at a
// character's edge) so that it is no longer than `limit` bytes, the longest
// name the folder takes.
std::string TemporaryName(const std::string& name, int n, size_t limit)
{
    const std::string suffix = kTemporaryMark + std::to_string(::getpid()) + "-" + std::to_string(OwnStart()) +
                               "-" + std::to_string(n);
    std::string stem = name;
    if (stem.size() + suffix.size() > limit) {
        size_t keep = limit > suffix.size() ? limit - suffix.size() : 0;
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
            --keep;
        stem.resize(keep);
    }
    return stem + suffix;
}

// Writes all of `bytes` to `fd`; false with errno set when it cannot.
bool WriteAll(int fd, const char* bytes, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Writes `text` as UTF-8 to `target` (found for `path` by FindWriteTarget)
// through a temporary file beside it that takes the name only once it is
// complete and on disk, so a failed write leaves any older file as it was
// (a file replaced keeps its permissions). The temporary files of `target`
// that writes of this program no longer running left behind are removed
// first. A
// failure is logged with the system's own words and told in `failure`
// (when given) in the user's: the file and why.
bool WriteTextFile(const wxString& path, const WriteTarget& target, const wxString& text, wxString* failure)
{
    const std::string& file = target.file;
    const size_t slash = file.rfind('/');
    const std::string prefix = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
    const std::string folder = prefix.empty() ? std::string(".") : prefix;
    const std::string name = file.substr(prefix.size());
    const long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    const size_t limit = nameMax > 0 ? static_cast<size_t>(nameMax) : static_cast<size_t>(NAME_MAX);
    RemoveLeftovers(folder, name, limit);

    std::string temp;
    int fd = -1;
    int err = 0;
    for (int n = 0; fd < 0 && n < 100; ++n) {
        temp = prefix + TemporaryName(name, n, limit);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        err = errno;
        if (fd < 0 && err != EEXIST)
            break;
    }
    const char* step = "create";
    bool ok = fd >= 0;
    if (ok) {
        if (target.exists)
            ::fchmod(fd, target.mode);
        const wxScopedCharBuffer utf8 = text.utf8_str();
        step = "write";
        ok = WriteAll(fd, utf8.data(), utf8.length()) && ::fsync(fd) == 0;
        err = errno;
        if (::close(fd) != 0 && ok) {
            ok = false;
            err = errno;
        }
        if (ok && ::rename(temp.c_str(), file.c_str()) != 0) {
            ok = false;
            err = errno;
        }
        if (!ok)
            ::unlink(temp.c_str());
    }
    if (ok)
        return true;
    const wxString written = FileNameText(file);
    CannotWrite(path, UnwritableText(written, err),
                wxString::Format("Could not %s %s: %s", step, written, wxSysErrorMsgStr(err)), failure);
    return false;
}

// The batch store's database, open; throws wxSQLite3Exception when it is not.
wxSQLite3Database& StoreDatabase()
{
    wxSQLite3Database* db = CBatchFolder::Instance()->GetDatabase();
    if (!db || !db->IsOpen())
        throw wxSQLite3Exception(WXSQLITE_ERROR, wxS("The user database is not open."));
    return *db;
}

// A folder that could not be made, and why in words: the file that stands
// where it or a folder above it belongs, when there is one.
wxString UnmadeFolderText(const wxString& folder)
{
    const wxString file = FileInTheWay(folder);
    if (!file.empty())
        return folder + wxS(" (the file ") + file + wxS(" is in the way)");
    return folder + wxS(" (it could not be created)");
}

// The ids of the items of a batch as stored, with their statuses, in row
// order (ids missing from the catalogue included).
std::vector<std::pair<wxString, int>> StoredItems(wxSQLite3Database& db, int batchId)
{
    std::vector<std::pair<wxString, int>> rows;
    wxSQLite3ResultSet rs = db.ExecuteQuery("SELECT productID,status FROM batch_items WHERE batchID = " +
                                            SqlInt(batchId) + " ORDER BY ID");
    while (rs.NextRow())
        rows.emplace_back(rs.GetAsString("productID"), rs.GetInt("status", 0));
    return rows;
}

// The items of `record` added to those `batchId` already holds: an item the
// batch has keeps its place and takes the record's status; new items follow.
void MergeWithStoredItems(wxSQLite3Database& db, int batchId, CBatch& record)
{
    CFileInfoArray merged;
    std::set<wxString> seen;
    for (const auto& [id, status] : StoredItems(db, batchId)) {
        if (!seen.insert(id).second)
            continue;
        CFileInfo item;
        item.info.FileID = id;
        item.info.status = status;
        for (const CFileInfo& fromRecord : record.items) {
            if (fromRecord.info.FileID == id) {
                item = fromRecord;
                break;
            }
        }
        merged.Add(item);
    }
    for (const CFileInfo& item : record.items)
        if (seen.insert(item.info.FileID).second)
            merged.Add(item);
    record.items = merged;
}

bool IsFallbackFolderName(const wxString& name)
{
    // The safe name falls back to a numbered one when nothing usable is left.
    return CInit::SafeFolderComponent(name, 0) != CInit::SafeFolderComponent(name, 1);
}

// The area width of a record's "width=" value. A line without a number gives
// the default; 0 is "no width". A number outside the widths an area takes is
// not kept: the batch has no width then, and `refused` (when given) gets the
// number ("%g"), so the user can be told.
float ImportedWidth(const wxString& text, wxString* refused)
{
    double value = 0.0;
    const tw::NumberRead read = tw::ReadReal(text, value, nullptr, tw::RealForm::Fixed);
    if (read == tw::NumberRead::None)
        return kDefaultWidth;
    if (read == tw::NumberRead::Ok && value == 0.0)
        return 0.0f;
    if (read == tw::NumberRead::Ok && tw::AreaWidthInRange(value))
        return static_cast<float>(value);
    if (refused)
        *refused = tw::FormatG(value);
    return 0.0f;
}

// Fills `batch` from a record; `rawGrib` gets the combined GRIB path as the
// record wrote it, `refusedWidth` the width the record wrote when it was not
// kept (else it is emptied).
wxString ImportRecord(CBatch& batch, CBatchFileReader& in, wxString* rawGrib, wxString* refusedWidth = nullptr)
{
    if (refusedWidth)
        refusedWidth->clear();
    CBatch::t_batch& b = batch.info;
    b.ID = 0;

    const long long seconds = CBatchFile::ReadInt(ReadValue(in, 5));       // "date="
    b.create_date = wxDateTime(wxLongLong(seconds) * 1000);
    b.runstat = CBatchFile::ReadInt(ReadValue(in, 8));                      // "runstat="
    b.status = CBatchFile::ReadInt(ReadValue(in, 7));                       // "status="
    b.application = ReadValue(in, 12);                                      // "application="
    b.args = CBatchFile::ReadInt(ReadValue(in, 5));                         // "args="
    b.description = ReadValue(in, 12);                                      // "description="
    ReadValue(in, 7);                                                       // "folder=": not used
    b.title = ReadValue(in, 5);                                             // "name="

    // The record's own folder line is never trusted: the batch downloads to
    // a folder named after it inside the download root.
    b.folder = CBatchFile::ImportedFolder(b.title, 0);
    if (!IsFallbackFolderName(b.title))
        CInit::MakeFolderIfNotExist(b.folder);

    b.bCombineGribs = CBatchFile::ReadInt(ReadValue(in, 8));                // "combine="
    const wxString grib = ReadValue(in, 5);                                 // "grib="
    if (rawGrib)
        *rawGrib = grib;
    b.gribfile = CBatchFile::ConfineGribFile(grib, b.folder, b.title);
    b.bInteractive = CBatchFile::ReadInt(ReadValue(in, 12));                // "interactive="
    b.width = ImportedWidth(ReadValue(in, 6), refusedWidth);                // "width="
    if (!CBatchFile::ReadNumber(ReadValue(in, 4), b.lat))                   // "lat="
        b.lat = 0.0f;
    if (!CBatchFile::ReadNumber(ReadValue(in, 4), b.lon))                   // "lon="
        b.lon = 0.0f;
    b.runwexpg = CBatchFile::ReadInt(ReadValue(in, 9));                     // "runwexpg="

    batch.items.Empty();
    std::set<wxString> listed;
    CCatalogueIndex* catalogue = CBatchFolder::Instance()->GetCatalogue();
    for (;;) {
        wxString line;
        in.ReadLine(line);
        if (line.empty() || line == kBatchLine)
            return line;
        if (!line.Contains("recid="))
            throw CBatchFileFormatError("item line without recid=");
        wxString id = line;
        id.Replace("recid=", wxString());
        id.Replace("[File.", wxString());
        id.Replace("]", wxString());
        const int status = CBatchFile::ReadInt(ReadValue(in, 7));           // "status="
        CFileInfo found;
        if (!catalogue || !catalogue->Find(found, id))
            continue;
        // An item listed twice is kept once, where it first appeared.
        if (!listed.insert(found.info.FileID).second)
            continue;
        found.info.status = status;
        batch.items.Add(found);
    }
}

} // namespace

// ------------------------------------------------------------------ reader

CBatchFileReader::CBatchFileReader(std::string bytes) : m_bytes(std::move(bytes))
{
    if (m_bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        m_start = 3;
    m_pos = m_start;
}

void CBatchFileReader::Rewind()
{
    m_pos = m_start;
    m_eofSeen = false;
}

bool CBatchFileReader::ReadLine(wxString& line)
{
    line.clear();
    const size_t begin = m_pos;
    size_t end = begin;
    while (end < m_bytes.size() && m_bytes[end] != '\n' && m_bytes[end] != '\r')
        ++end;
    // UTF-8 when the line is well-formed UTF-8, else its bytes as Latin-1; a
    // NUL byte is dropped (no stored text can hold one). So every line gives
    // a text the store can write.
    line = tw::FromUtf8OrLatin1(m_bytes.data() + begin, end - begin);
    if (line.find(wxUniChar(0)) != wxString::npos)
        line.Replace(wxString(wxUniChar(0)), wxString());
    if (end >= m_bytes.size()) {
        m_pos = m_bytes.size();
        m_eofSeen = true;
        return false;
    }
    m_pos = end + 1;
    if (m_bytes[end] == '\r' && m_pos < m_bytes.size() && m_bytes[m_pos] == '\n')
        ++m_pos;
    return true;
}

// ------------------------------------------------------------ value readers

int CBatchFile::ReadInt(const wxString& text)
{
    return tw::LeadingInt(text);
}

bool CBatchFile::ReadNumber(const wxString& text, float& value)
{
    double parsed = 0.0;
    if (!tw::LeadingDouble(text, parsed, tw::RealForm::Fixed))
        return false;
    const float narrowed = static_cast<float>(parsed);
    if (!std::isfinite(narrowed))
        return false;
    value = narrowed;
    return true;
}

// ---------------------------------------------------------- names and paths

wxString CBatchFile::ImportedFolder(const wxString& name, long id)
{
    return CInit::GetDefaultTransferFolder() + wxS("/") + CInit::SafeFolderComponent(name, id);
}

wxString CBatchFile::ConfineGribFile(const wxString& gribfile, const wxString& folder, const wxString& name)
{
    if (gribfile.empty())
        return wxString();
    const wxString prefix = folder + wxS("/");
    if (gribfile.StartsWith(prefix)) {
        bool inside = gribfile.length() > prefix.length();
        const wxString rest = gribfile.Mid(prefix.length());
        for (const wxString& part : wxSplit(rest, '/', '\0')) {
            if (part.empty() || part == wxS(".") || part == wxS("..")) {
                inside = false;
                break;
            }
        }
        if (inside)
            return gribfile;
    }
    // Keep the file's name (made safe), in the batch's folder.
    wxString file = gribfile.AfterLast('/').AfterLast('\\');
    file.Trim(true).Trim(false);
    if (file.empty() || file == wxS(".") || file == wxS(".."))
        file = CInit::SafeFolderComponent(name, 0);
    else
        file = CInit::SafeFolderComponent(file, 0);
    if (!file.Lower().EndsWith(wxS(".grb")))
        file += wxS(".grb");
    return prefix + file;
}

// ------------------------------------------------------------- one record

void CBatchFile::Export(const CBatch& batch, wxString& out)
{
    const CBatch::t_batch& b = batch.info;
    auto line = [&out](const wxString& text) {
        out << text << '\n';
    };
    line(kBatchLine);
    line(wxString::Format("date=%lld", StoredSeconds(b.create_date)));
    line(wxString::Format("runstat=%d", b.runstat));
    line(wxString::Format("status=%d", b.status));
    line("application=" + SingleLine(b.application));
    line(wxString::Format("args=%d", b.args));
    line("description=" + SingleLine(b.description));
    wxString folder = "folder=" + SingleLine(b.folder);
    const wxString documents = tw::DocumentsDir();
    if (documents.length() > 1)
        folder.Replace(documents, kDocumentsPlaceholder);
    line(folder);
    line("name=" + SingleLine(b.title));
    line(wxString::Format("combine=%d", b.bCombineGribs));
    line("grib=" + SingleLine(b.gribfile));
    line(wxString::Format("interactive=%d", b.bInteractive));
    line("width=" + tw::FormatFixed(b.width, 6));
    line("lat=" + tw::FormatFixed(b.lat, 6));
    line("lon=" + tw::FormatFixed(b.lon, 6));
    line(wxString::Format("runwexpg=%d", b.runwexpg));
    for (const CFileInfo& item : batch.items) {
        line("recid=[File." + SingleLine(item.info.FileID) + "]");
        line(wxString::Format("status=%d", item.info.status));
    }
    line(kBatchLine);
}

wxString CBatchFile::Import(CBatch& batch, CBatchFileReader& in)
{
    return ImportRecord(batch, in, nullptr);
}

// ------------------------------------------------------------- whole files

bool CBatchFile::ExportBatch(const wxString& path, int id, bool* declined, wxString* failure)
{
    if (declined)
        *declined = false;
    WriteTarget target;
    if (!FindWriteTarget(path, target, failure))
        return false;
    if (target.exists) {
        const wxString name = wxFileName(path).GetName();
        if (tw::MessageBox("File " + name + " already exists. Overwrite?", "Confirm Overwrite",
                           wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION) != wxYES) {
            if (declined)
                *declined = true;
            return false;
        }
    }

    wxString text;
    {
        CBatchFolder* store = CBatchFolder::Instance();
        wxSQLite3Database& db = StoreDatabase();
        wxSQLite3ResultSet rs = db.ExecuteQuery("SELECT * FROM batches WHERE ID = " + SqlInt(id));
        if (!rs.NextRow()) {
            wxLogError("Could not export batch %d: there is no such batch.", id);
            if (failure)
                *failure = wxS("The batch is no longer in the batch store (zir_user.db): another program may have "
                               "deleted it. Nothing was written to ") +
                           path + wxS(".");
            return false;
        }
        Export(store->ResultSetToBatch(rs, id), text);
    }
    return WriteTextFile(path, target, text, failure);
}

bool CBatchFile::BackupBatches(const wxString& path, wxString* failure)
{
    WriteTarget target;
    if (!FindWriteTarget(path, target, failure))
        return false;
    wxString text;
    {
        CBatchFolder* store = CBatchFolder::Instance();
        wxSQLite3Database& db = StoreDatabase();
        text << kGlobalLine << '\n';
        {
            wxSQLite3ResultSet rs = db.ExecuteQuery("SELECT * FROM batches WHERE ID=1");
            while (rs.NextRow())
                Export(store->ResultSetToBatch(rs, rs.GetInt("ID", 0)), text);
        }
        text << kGlobalLine << '\n';
        wxSQLite3ResultSet rs = db.ExecuteQuery("SELECT * FROM batches WHERE ID<>1 ORDER BY ID");
        while (rs.NextRow())
            Export(store->ResultSetToBatch(rs, rs.GetInt("ID", 0)), text);
    }
    return WriteTextFile(path, target, text, failure);
}

namespace {

// One import of a batch text file.
class BatchImport
{
public:
    BatchImport(const wxString& path, bool replace, CBatchFileReader& in, const CBatchFile::AddedBatch& added)
        : m_path(path), m_replace(replace), m_in(in), m_store(*CBatchFolder::Instance()), m_added(added)
    {
    }

    // The outcome of Run.
    enum class Result { Complete, Incomplete, Corrupt, StoreFailed, NoBatches };
    Result Run(bool hasGlobal);
    void HideBusy() { m_busy.reset(); }

    // A record that could not be stored: its place in the file, its name and why.
    struct Failure {
        int record;
        wxString name;
        wxString reason;
    };
    const std::vector<Failure>& Failures() const { return m_failures; }
    // Records stored without the area width they wrote (the reason is the
    // width), since it lies outside the widths an area takes.
    const std::vector<Failure>& RefusedWidths() const { return m_refusedWidths; }
    // New batches stored whose download folder could not be made (the
    // reason names the folder and why).
    const std::vector<Failure>& UnmadeFolders() const { return m_unmadeFolders; }

private:
    static wxSQLite3Database& Db() { return StoreDatabase(); }
    void ShowBusy() { m_busy = std::make_unique<wxBusyInfo>("Please wait, importing batches..."); }
    // Keeps the record's after-download program only when the user agrees.
    void CheckProgram(CBatch& record);
    // Stores a record into reserved batch `id`, or as a new batch when `id`
    // is negative. False (with the failure noted) when it could not be stored.
    bool Store(CBatch& record, int id, const wxString& rawGrib);
    // Store, noting a refused width once the record is stored.
    bool Stored(CBatch& record, int id, const wxString& rawGrib);
    bool StoreIntoReserved(CBatch& record, int id, const wxString& rawGrib);
    bool StoreAsNew(CBatch& record, const wxString& rawGrib);

    wxString m_path;
    bool m_replace;
    CBatchFileReader& m_in;
    CBatchFolder& m_store;
    const CBatchFile::AddedBatch& m_added;
    std::unique_ptr<wxBusyInfo> m_busy;
    std::set<wxString> m_trustedPrograms;          // already run after downloads by the user's batches
    std::map<wxString, bool> m_answers;            // per program, for this file
    wxString m_reservedTitles[3];
    wxString m_reservedFolders[3];
    int m_record = 0;                              // the record being read, counted from 1
    std::vector<Failure> m_failures;
    std::vector<Failure> m_refusedWidths;
    std::vector<Failure> m_unmadeFolders;
    wxString m_refusedWidth;                       // of the record being read
};

void BatchImport::CheckProgram(CBatch& record)
{
    CBatch::t_batch& b = record.info;
    if (b.runstat != kRunApplication || b.application.empty() || m_trustedPrograms.count(b.application))
        return;
    auto known = m_answers.find(b.application);
    if (known == m_answers.end()) {
        HideBusy();
        const int answer = tw::MessageBox(
            "The batch '" + b.title + "' in the file '" + m_path + "' starts the program '" + b.application +
                "' after every download.\r\n\r\nKeep this program for the batch? Answer No to import the "
                "batch without it.",
            "Confirm Program", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
        ShowBusy();
        known = m_answers.emplace(b.application, answer == wxYES).first;
    }
    if (!known->second) {
        b.runstat = 0;
        b.application.clear();
    }
}

bool BatchImport::Store(CBatch& record, int id, const wxString& rawGrib)
{
    wxString reason;
    try {
        if (id >= 0 ? StoreIntoReserved(record, id, rawGrib) : StoreAsNew(record, rawGrib))
            return true;
        reason = m_store.LastAddError();
    } catch (const wxSQLite3Exception& e) {
        wxLogError("SQL update error '%s'.", e.GetMessage());
        reason = StoreFailureText(e);
    }
    if (reason.empty())
        reason = wxS("the database did not take it");
    m_failures.push_back({m_record, record.info.title, reason});
    return false;
}

bool BatchImport::Stored(CBatch& record, int id, const wxString& rawGrib)
{
    if (!Store(record, id, rawGrib))
        return false;
    if (!m_refusedWidth.empty())
        m_refusedWidths.push_back({m_record, record.info.title, m_refusedWidth});
    return true;
}

bool BatchImport::StoreIntoReserved(CBatch& record, int id, const wxString& rawGrib)
{
    // The combined GRIB file belongs inside the folder the batch keeps.
    const wxString& folder = m_reservedFolders[id];
    if (!folder.empty())
        record.info.gribfile = CBatchFile::ConfineGribFile(rawGrib, folder, record.info.title);
    if (!m_replace)
        MergeWithStoredItems(Db(), id, record);
    return m_store.AddBatch(&record, id) >= 0;
}

bool BatchImport::StoreAsNew(CBatch& record, const wxString& rawGrib)
{
    const int id = m_store.AddBatch(&record, -1);
    if (id < 0)
        return false;
    if (IsFallbackFolderName(record.info.title)) {
        // A nameless batch gets a folder of its own, named by its id.
        record.info.folder = CBatchFile::ImportedFolder(record.info.title, id);
        record.info.gribfile = CBatchFile::ConfineGribFile(rawGrib, record.info.folder, record.info.title);
        CInit::MakeFolderIfNotExist(record.info.folder);
        Db().ExecuteUpdate("UPDATE batches SET folder='" + SqlEscape(record.info.folder) + "',gribfile='" +
                           SqlEscape(record.info.gribfile) + "' WHERE ID = " + SqlInt(id));
    }
    // The folder was made when the record was read (or just now); what
    // failed there was only logged, and the log shows no box during an
    // import.
    if (!wxDirExists(record.info.folder))
        m_unmadeFolders.push_back({m_record, record.info.title, UnmadeFolderText(record.info.folder)});
    if (!m_replace && m_added)
        m_added(record);
    return true;
}

BatchImport::Result BatchImport::Run(bool hasGlobal)
{
    wxSQLite3Database& db = Db();
    {
        wxSQLite3ResultSet rs =
            db.ExecuteQuery("SELECT DISTINCT application FROM batches WHERE runstat=" + SqlInt(kRunApplication));
        while (rs.NextRow())
            m_trustedPrograms.insert(rs.GetAsString(0));
    }
    if (m_replace) {
        db.ExecuteUpdate("DELETE FROM batches WHERE ID > " + SqlInt(2));
        db.ExecuteUpdate("DELETE FROM batch_items WHERE batchID > " + SqlInt(2));
    }
    {
        wxSQLite3ResultSet rs = db.ExecuteQuery("SELECT ID,title,folder FROM batches WHERE ID <= " + SqlInt(2));
        while (rs.NextRow()) {
            const int id = rs.GetInt(0, -1);
            if (id >= 0 && id <= 2) {
                m_reservedTitles[id] = rs.GetAsString(1);
                m_reservedFolders[id] = rs.GetAsString(2);
            }
        }
    }

    ShowBusy();
    int records = 0;   // complete records read
    wxString line;
    wxString rawGrib;
    CBatch record;
    if (hasGlobal) {
        m_in.ReadLine(line);
        if (line == kGlobalLine) {
            m_in.ReadLine(line);
            if (line != kBatchLine)
                throw CBatchFileFormatError("no record after [global]");
            ++m_record;
            ImportRecord(record, m_in, &rawGrib, &m_refusedWidth);
            CheckProgram(record);
            if (!Stored(record, kBasicBatchId, rawGrib))
                return Result::StoreFailed;
            m_in.ReadLine(line);
            if (line != kGlobalLine)
                throw CBatchFileFormatError("no [global] after the first record");
            ++records;
        } else {
            m_in.Rewind();
        }
    }

    for (;;) {
        if (m_in.AtEnd())
            return Result::Incomplete;
        const bool lineEnded = m_in.ReadLine(line);
        if (line != kBatchLine) {
            if (!lineEnded)
                return records > 0 ? Result::Complete : Result::NoBatches;
            throw CBatchFileFormatError("record without [batch]");
        }
        ++m_record;
        const wxString ended = ImportRecord(record, m_in, &rawGrib, &m_refusedWidth);
        CheckProgram(record);

        int reserved = -1;
        for (int id = 0; id <= 2 && reserved < 0; ++id)
            if (!m_reservedTitles[id].empty() && record.info.title.CmpNoCase(m_reservedTitles[id]) == 0)
                reserved = id;
        // A restore is all or nothing; an ordinary import goes on with the
        // records after one that could not be stored.
        if (!Stored(record, reserved, rawGrib) && m_replace)
            return Result::StoreFailed;

        if (ended.empty()) {
            // An empty line may only end the last record.
            if (m_in.ReadLine(line))
                throw CBatchFileFormatError("text after an empty line");
        }
        if (++records % 4 == 0 && wxTheApp)
            wxTheApp->Yield(true);
    }
}

// `heading` and a line per record of `records` (the first ten), its reason
// after `before`.
wxString ListedRecords(const wxString& heading, const std::vector<BatchImport::Failure>& records,
                       const wxString& before = wxString())
{
    constexpr size_t kListed = 10;
    wxString text = heading + wxS("\n\n");
    for (size_t n = 0; n < records.size() && n < kListed; ++n) {
        const BatchImport::Failure& f = records[n];
        text += wxString::Format("Batch '%s' (record %d of the file): %s%s\n", f.name, f.record, before, f.reason);
    }
    if (records.size() > kListed)
        text += wxString::Format("... and %zu more.\n", records.size() - kListed);
    text.Trim();
    return text;
}

// The message that names the records which could not be stored.
wxString StoreFailureMessage(const wxString& path, const std::vector<BatchImport::Failure>& failures, bool restore)
{
    return ListedRecords(restore ? wxString::Format("The batches in the file '%s' could not be restored; your batches "
                                                    "were left as they were.",
                                                    path)
                                 : wxString::Format("Some batches in the file '%s' could not be imported:", path),
                         failures);
}

// The notice that names the records stored without the width they wrote.
wxString RefusedWidthMessage(const wxString& path, const std::vector<BatchImport::Failure>& refused)
{
    return ListedRecords(wxString::Format("The area width must be a number of degrees %s. These batches in the file "
                                          "'%s' were imported without an area width:",
                                          tw::AreaWidthRangeText(), path),
                         refused, wxS("width "));
}

// The notice that names the new batches whose download folder could not be made.
wxString UnmadeFolderMessage(const wxString& path, const std::vector<BatchImport::Failure>& unmade)
{
    return ListedRecords(wxString::Format("These batches in the file '%s' were imported, but their download folders "
                                          "could not be made; their downloads cannot be placed until the folder can "
                                          "be made:",
                                          path),
                         unmade);
}


} // namespace

bool CBatchFile::ImportBatchesFromFile(const wxString& path, bool replace, bool hasGlobal, const AddedBatch& added)
{
    std::string bytes;
    {
        wxLogNull quiet;
        wxFile file;
        if (!wxFileExists(path) || !file.Open(path, wxFile::read))
            return false;
        const wxFileOffset length = file.Length();
        if (length < 0)
            return false;
        bytes.resize(static_cast<size_t>(length));
        if (length > 0 && file.Read(&bytes[0], bytes.size()) != static_cast<ssize_t>(bytes.size()))
            return false;
    }
    CBatchFileReader in(std::move(bytes));

    bool corrupt = false;
    bool result = false;
    bool kept = !replace;   // the records stored so far stay in the store
    wxString failureText;
    {
        wxWindowDisabler disableAll;
        BatchImport import(path, replace, in, added);
        try {
            // A restore replaces the batches as one unit: undone unless committed.
            std::optional<tw::Transaction> transaction;
            if (replace)
                transaction.emplace(*CBatchFolder::Instance()->GetDatabase());
            auto commit = [&] {
                if (transaction) {
                    transaction->Commit();
                    transaction.reset();
                }
            };
            BatchImport::Result outcome = BatchImport::Result::Corrupt;
            try {
                outcome = import.Run(hasGlobal);
            } catch (const CBatchFileFormatError&) {
                outcome = BatchImport::Result::Corrupt;
            }
            import.HideBusy();
            switch (outcome) {
            case BatchImport::Result::Complete:
                commit();
                kept = true;
                // A record that could not be stored makes the import incomplete.
                result = import.Failures().empty();
                break;
            case BatchImport::Result::Incomplete:
                // A file cut short: an import keeps the records it read, but a
                // restore does not replace the user's batches with part of a
                // backup.
                if (replace) {
                    transaction.reset();
                    corrupt = true;
                } else {
                    commit();
                    kept = true;
                }
                break;
            case BatchImport::Result::Corrupt:
                // A restore leaves the user's batches as they were.
                transaction.reset();
                corrupt = true;
                break;
            case BatchImport::Result::StoreFailed:
                transaction.reset();
                break;
            case BatchImport::Result::NoBatches:
                // An empty file, or text without a record, is no backup: a
                // restore replaces nothing with it.
                if (replace) {
                    transaction.reset();
                    failureText = wxString::Format("%s holds no batches.", path);
                } else {
                    commit();
                    kept = true;
                    result = true;
                }
                break;
            }
            // A restore stops at its first failure and is rolled back.
            if (!import.Failures().empty())
                failureText = StoreFailureMessage(path, import.Failures(), replace);
        } catch (const wxSQLite3Exception& e) {
            import.HideBusy();
            wxLogError("SQL update error '%s'.", e.GetMessage());
            failureText = wxString::Format("The batches in the file '%s' could not be %s: %s", path,
                                           replace ? "restored" : "imported", StoreFailureText(e));
        }
        if (!failureText.empty())
            tw::MessageBox(failureText, "Notice", wxOK | wxICON_ERROR);
        if (kept && !import.RefusedWidths().empty())
            tw::MessageBox(RefusedWidthMessage(path, import.RefusedWidths()), "Notice", wxOK | wxICON_WARNING);
        if (kept && !import.UnmadeFolders().empty())
            tw::MessageBox(UnmadeFolderMessage(path, import.UnmadeFolders()), "Notice", wxOK | wxICON_WARNING);
        if (corrupt)
            tw::MessageBox(wxString::Format("Exported batch file '%s' is corrupted. Some batches may not have "
                                            "been imported.",
                                            path),
                           "Message", wxOK);
    }
    return result;
}
