// The record of a step of the start-up's database files (see NoticeRecord.h).
#include "core/NoticeRecord.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "core/InitFiles.h"
#include "core/Numbers.h"
#include "core/SideFile.h"

namespace tw::init_files {

namespace {

// The first line of a record: what it is, and the form of what follows.
const char kHeader[] = "Tidewright step record 1";
// The line after which the rest of the record is the box's text.
const char kTextMarker[] = "text";

// Whether `path` names a file (a link is not followed): a record, or what
// a write of one left, is only ever a file; anything else at its name is
// not the program's, and is never opened, written through or removed.
bool IsFile(const wxString& path)
{
    struct stat st {};
    // lstat is used, not stat, so a link to a file counts as something else, and a name that
    // cannot be looked at counts as not a file.
    return lstat(path.fn_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Whether anything has the name `path`.
bool Taken(const wxString& path)
{
    struct stat st {};
    // A name counts as taken when lstat finds it, and also when lstat fails for any reason other
    // than ENOENT, such as a folder that cannot be searched, so doubt leans towards leaving the
    // name alone.
    return lstat(path.fn_str(), &st) == 0 || errno != ENOENT;
}

// A number of the record: unsigned numbers are written as the signed
// number of the same bits.
std::string Number(unsigned long long value)
{
    // The cast keeps the bits: 2^64-1 is written as -1, ReadNumbers reads back -1, and the cast to
    // unsigned long long in ReadNoticeRecord gives 2^64-1 again.
    return std::to_string(static_cast<long long>(value));
}

// Reads exactly `count` integers, each read starting where the previous one ended (`end` is the
// count of characters it used). It is false when fewer are there or when anything but spaces
// follows the last one, so "1 2 3" with a count of 2 is refused.
bool ReadNumbers(const std::string& line, std::vector<long long>& values, size_t count)
{
    values.clear();
    size_t at = 0;
    while (values.size() < count) {
        long long value = 0;
        size_t end = 0;
        if (tw::ReadInteger(std::string_view(line).substr(at), value, &end) != tw::NumberRead::Ok)
            return false;
        values.push_back(value);
        at += end;
    }
    return line.find_first_not_of(' ', at) == std::string::npos;
}

} // namespace

// stat follows links, unlike IsFile. When stat fails, `id` is returned as it was constructed, with
// `known` not set, so the comparisons below never match it.
FileIdentity IdentityOf(const wxString& path)
{
    FileIdentity id;
    struct stat st {};
    if (stat(path.fn_str(), &st) != 0)
        return id;
    id.known = true;
    id.device = static_cast<unsigned long long>(st.st_dev);
    id.inode = static_cast<unsigned long long>(st.st_ino);
    id.size = static_cast<long long>(st.st_size);
    id.modifiedSeconds = static_cast<long long>(st.st_mtim.tv_sec);
    id.modifiedNanoseconds = static_cast<long long>(st.st_mtim.tv_nsec);
    return id;
}

bool SameObject(const FileIdentity& a, const FileIdentity& b)
{
    // Two identities that are not both known never match, so a missing file is never taken for the
    // recorded one.
    return a.known && b.known && a.device == b.device && a.inode == b.inode;
}

bool SameUnchanged(const FileIdentity& a, const FileIdentity& b)
{
    // Size and modification time, down to the nanosecond, are compared as well, so a file
    // rewritten in place under the same inode no longer matches.
    return SameObject(a, b) && a.size == b.size && a.modifiedSeconds == b.modifiedSeconds &&
           a.modifiedNanoseconds == b.modifiedNanoseconds;
}

wxString NoticeRecordPath(const wxString& installed)
{
    return installed + wxS(".notice");
}

// The record holds the header, a "placed" line, an "update" line only when that identity is known,
// the "text" line, and then the box's text in UTF-8 with no newline at its end. It is written and
// synced under <record>.part, then renamed over the record, and the folder is synced; the result
// is 0 or an error number.
int WriteNoticeRecord(const wxString& installed, const NoticeRecord& record, tw::InTheWay* inTheWay)
{
    std::string bytes = std::string(kHeader) + "\n";
    bytes += "placed " + Number(record.placed.device) + " " + Number(record.placed.inode) + "\n";
    if (record.update.known)
        bytes += "update " + Number(record.update.device) + " " + Number(record.update.inode) + " " +
                 std::to_string(record.update.size) + " " + std::to_string(record.update.modifiedSeconds) + " " +
                 std::to_string(record.update.modifiedNanoseconds) + "\n";
    bytes += std::string(kTextMarker) + "\n";
    const wxScopedCharBuffer text = record.text.utf8_str();
    bytes.append(text.data(), text.length());

    const wxString path = NoticeRecordPath(installed);
    const wxString tmp = path + wxS(".part");
    // Made afresh (tw::CreateAfresh): what a write cut short left goes
    // first; something else at either name stays, is named, and no record
    // is written.
    if (Taken(path) && !IsFile(path)) {
        if (inTheWay)
            *inTheWay = tw::NotAFileAt(path);
        return EEXIST;
    }
    const int fd = tw::CreateAfresh(tmp, 0644, inTheWay);
    if (fd < 0)
        return errno;
    int error = 0;
    // Partial writes go on from where they stopped, and EINTR is retried; any other error ends the
    // loop.
    for (size_t done = 0; done < bytes.size() && error == 0;) {
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put >= 0)
            done += static_cast<size_t>(put);
        else if (errno != EINTR)
            error = errno;
    }
    if (error == 0 && fsync(fd) != 0)
        error = errno;
    // A failure of close is reported only when nothing failed before it.
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && !RenameInOneStep(tmp, path)) {
        error = errno;
        // A record the system holds fast stays, and is named.
        if (inTheWay && IsFile(path))
            *inTheWay = tw::NotRemovableAt(path, error);
    }
    // On any failure only the .part file is removed, so the record's own name keeps what it held
    // before.
    if (error != 0) {
        if (IsFile(tmp))
            unlink(tmp.fn_str());
        return error;
    }
    // Syncing the folder keeps the rename itself on the disk; when this fails, the error is
    // returned although the new record is already in place.
    if (!SyncToDisk(FolderOf(path), true))
        return errno;
    return 0;
}

// The result is false with `problem` left empty when nothing has the record's name. It is false
// with `problem` set when the record is refused, and `unreadable` is set only when opening or
// reading it failed. `record` is reset first, so the caller never sees fields left from before.
bool ReadNoticeRecord(const wxString& installed, NoticeRecord& record, wxString* problem, bool* unreadable)
{
    record = NoticeRecord();
    if (unreadable)
        *unreadable = false;
    const wxString path = NoticeRecordPath(installed);
    if (!Taken(path))
        return false;
    auto refuse = [&](const wxString& why) {
        if (problem)
            *problem = why;
        return false;
    };
    auto cannotRead = [&](int error) {
        if (unreadable)
            *unreadable = true;
        return refuse(SystemText(error));
    };
    if (!IsFile(path))
        return refuse(wxS("it is not a file"));
    std::string bytes;
    // O_NOFOLLOW makes the open fail when a link has taken the checked name since lstat, and
    // O_NONBLOCK keeps a pipe put there from making the open wait.
    const int fd = open(path.fn_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return cannotRead(errno);
    char buffer[4096];
    ssize_t got = 0;
    // The loop ends at end of file (0) or at an error other than EINTR; a negative `got` after it
    // means the read failed.
    while ((got = read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0)
            bytes.append(buffer, static_cast<size_t>(got));
    // errno is saved before close can change it.
    const int error = errno;
    close(fd);
    if (got < 0)
        return cannotRead(error);

    size_t at = 0;
    // A line counts only when it ends with '\n', so a record cut off before its "text" line ends
    // up refused.
    auto nextLine = [&](std::string& line) {
        const size_t end = bytes.find('\n', at);
        if (end == std::string::npos)
            return false;
        line = bytes.substr(at, end - at);
        at = end + 1;
        return true;
    };
    std::string line;
    if (!nextLine(line) || line != kHeader)
        return refuse(wxS("it is not a record of this program's steps"));
    std::vector<long long> values;
    bool marked = false;
    // "placed" and "update" may come in any order, and a repeated one overwrites the earlier one;
    // "placed 5 7" gives device 5 and inode 7. Any other line, or one with the wrong count of
    // numbers, refuses the record.
    while (!marked && nextLine(line)) {
        if (line == kTextMarker) {
            marked = true;
        } else if (line.rfind("placed ", 0) == 0 && ReadNumbers(line.substr(7), values, 2)) {
            record.placed.known = true;
            record.placed.device = static_cast<unsigned long long>(values[0]);
            record.placed.inode = static_cast<unsigned long long>(values[1]);
        } else if (line.rfind("update ", 0) == 0 && ReadNumbers(line.substr(7), values, 5)) {
            record.update.known = true;
            record.update.device = static_cast<unsigned long long>(values[0]);
            record.update.inode = static_cast<unsigned long long>(values[1]);
            record.update.size = values[2];
            record.update.modifiedSeconds = values[3];
            record.update.modifiedNanoseconds = values[4];
        } else {
            return refuse(wxS("it is not whole"));
        }
    }
    // The "update" line may be absent, but a record with no "placed" line, or that ends before the
    // "text" line, is refused.
    if (!marked || !record.placed.known)
        return refuse(wxS("it is not whole"));
    // Everything after the "text" line is the box's text, which may be empty.
    record.text = wxString::FromUTF8(bytes.data() + at, bytes.size() - at);
    return true;
}

bool StepDone(const wxString& installed, const NoticeRecord& record)
{
    // The step counts as done when the installed name (links followed) is the very file the record
    // says was placed, by device and inode.
    return SameObject(IdentityOf(installed), record.placed);
}

void RemoveNoticeRecord(const wxString& installed)
{
    const wxString path = NoticeRecordPath(installed);
    for (const wxString& file : {path, path + wxS(".part")})
        if (IsFile(file))
            unlink(file.fn_str());
}

void EndRecordedStep(const wxString& pending, const wxString& installed, NoticeRecord record,
                     const std::function<void()>& placed)
{
    bool removed = true;
    // `pending` is touched only when it is still exactly the recorded update; otherwise `removed`
    // stays true and the record goes.
    if (record.update.known && SameUnchanged(IdentityOf(pending), record.update)) {
        if (placed)
            placed();
        removed = unlink(pending.fn_str()) == 0;
        if (removed)
            SyncToDisk(FolderOf(pending), true);
        else
            LogDetail(pending + wxS(": ") + SystemText(errno));
    }
    Step(installed, "removed");
    if (!record.text.empty())
        Tell(record.text);
    if (removed) {
        RemoveNoticeRecord(installed);
    } else {
        // When `pending` could not be removed, the record is kept without its text, so a later
        // start retries the removal without showing the box again. `record` is a copy, so the
        // caller's text is left unchanged.
        record.text.clear();
        WriteNoticeRecord(installed, record);
    }
}

// The result is true when the record could not be read (nothing is installed at this start) or
// when `pending` was the recorded update and is dealt with now; otherwise it is false.
bool FinishRecordedStep(const wxString& pending, const wxString& installed, const std::function<void()>& placed)
{
    NoticeRecord record;
    wxString problem;
    bool unreadable = false;
    if (!ReadNoticeRecord(installed, record, &problem, &unreadable)) {
        if (unreadable) {
            LogDetail(NoticeRecordPath(installed) + wxS(" could not be read now, so it is kept and nothing is "
                                                        "installed at this start: ") +
                      problem);
            return true;
        }
        // An empty `problem` means there was no record at all; a refused record is logged and
        // removed.
        if (!problem.empty()) {
            LogDetail(NoticeRecordPath(installed) + wxS(" was not used: ") + problem);
            RemoveNoticeRecord(installed);
        }
        return false;
    }
    // A database missing beside its previous version that could not be put
    // back now keeps the record for the start that puts it back.
    if (!wxFileName::Exists(installed))
        return false;
    if (!StepDone(installed, record)) {
        LogDetail(NoticeRecordPath(installed) + wxS(": the start that recorded it was stopped before its step was "
                                                    "done, so it is not told: ") +
                  record.text);
        RemoveNoticeRecord(installed);
        return false;
    }
    // This is worked out before EndRecordedStep, which may remove `pending`.
    const bool installedIt = record.update.known && SameUnchanged(IdentityOf(pending), record.update);
    if (installedIt)
        LogDetail(pending + wxS(" was installed by a start that was stopped before it removed it; it is removed now."));
    EndRecordedStep(pending, installed, record, placed);
    return installedIt;
}

} // namespace tw::init_files
