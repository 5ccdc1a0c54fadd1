// The record of a box the start-up still has to show (see NoticeRecord.h).
#include "core/NoticeRecord.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <wx/filefn.h>

#include "core/InitFiles.h"

namespace tw::init_files {

wxString NoticeRecord(const wxString& installed)
{
    return installed + wxS(".notice");
}

int WriteNoticeRecord(const wxString& installed, const wxString& text)
{
    const wxString record = NoticeRecord(installed);
    const wxString tmp = record + wxS(".part");
    const wxScopedCharBuffer bytes = text.utf8_str();
    const int fd = open(tmp.fn_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno;
    int error = 0;
    for (size_t done = 0; done < bytes.length() && error == 0;) {
        const ssize_t put = write(fd, bytes.data() + done, bytes.length() - done);
        if (put >= 0)
            done += static_cast<size_t>(put);
        else if (errno != EINTR)
            error = errno;
    }
    if (error == 0 && fsync(fd) != 0)
        error = errno;
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && !RenameInOneStep(tmp, record))
        error = errno;
    if (error != 0) {
        if (wxFileExists(tmp))
            wxRemoveFile(tmp);
        return error;
    }
    SyncToDisk(FolderOf(record), true);
    return 0;
}

void RemoveNoticeRecord(const wxString& installed)
{
    for (const wxString& path : {NoticeRecord(installed), NoticeRecord(installed) + wxS(".part")})
        if (wxFileExists(path))
            wxRemoveFile(path);
}

void TellNoticeRecord(const wxString& installed, wxString text)
{
    const wxString record = NoticeRecord(installed);
    if (wxFileExists(record)) {
        std::string bytes;
        const int fd = open(record.fn_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            char buffer[4096];
            ssize_t got = 0;
            while ((got = read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
                if (got > 0)
                    bytes.append(buffer, static_cast<size_t>(got));
            if (got < 0)
                LogDetail(record + wxS(": ") + SystemText(errno));
            close(fd);
        } else {
            LogDetail(record + wxS(": ") + SystemText(errno));
        }
        const wxString recorded = wxString::FromUTF8(bytes.data(), bytes.size());
        if (!recorded.empty())
            text = recorded;
    }
    if (!text.empty())
        Tell(text);
    RemoveNoticeRecord(installed);
}


} // namespace tw::init_files
