// A file made afresh at a side name (see SideFile.h).
#include "core/SideFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tw {

wxString InTheWayWords(const wxString& path, mode_t mode)
{
    const wxString what = S_ISDIR(mode)    ? wxS("a folder")
                          : S_ISLNK(mode)  ? wxS("a link")
                          : S_ISFIFO(mode) ? wxS("a pipe")
                          : S_ISSOCK(mode) ? wxS("a socket")
                                           : wxS("a device file");
    return what + wxS(" is in the way at ") + path;
}

wxString NotRemovableWords(const wxString& path)
{
    return wxS("a file that this program may not remove, another user's or one the system holds fast, is in the "
               "way at ") +
           path;
}

InTheWay NotRemovableAt(const wxString& path, int error)
{
    InTheWay way;
    if (error == EPERM || error == EBUSY) {
        way.at = path;
        way.words = NotRemovableWords(path);
    }
    return way;
}

InTheWay NotAFileAt(const wxString& path)
{
    InTheWay way;
    struct stat st {};
    if (lstat(path.fn_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        way.at = path;
        way.mode = st.st_mode;
        way.words = InTheWayWords(path, st.st_mode);
    }
    return way;
}

int MakeRoomAt(const wxString& path, InTheWay* inTheWay)
{
    struct stat st {};
    if (lstat(path.fn_str(), &st) != 0)
        return errno == ENOENT ? 0 : errno;
    if (!S_ISREG(st.st_mode)) {
        if (inTheWay)
            *inTheWay = NotAFileAt(path);
        return EEXIST;
    }
    // A file: left by a step cut short (in a run of another user's too), or
    // a second name of another file; removed, never written through.
    if (unlink(path.fn_str()) == 0 || errno == ENOENT)
        return 0;
    const int error = errno;
    // A folder that refuses every change (EACCES, EROFS) is told as such:
    // the file itself is not what stands in the way then.
    if (inTheWay)
        *inTheWay = NotRemovableAt(path, error);
    return error;
}

int CreateAfresh(const wxString& path, mode_t mode, InTheWay* inTheWay)
{
    if (const int error = MakeRoomAt(path, inTheWay)) {
        errno = error;
        return -1;
    }
    // Made here, or not at all: what was put at the name since the look
    // above fails the open (a pipe among it, without waiting on it).
    const int fd = open(path.fn_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) {
        const int error = errno;
        if (inTheWay)
            *inTheWay = NotAFileAt(path);
        errno = error;
    }
    return fd;
}

} // namespace tw
