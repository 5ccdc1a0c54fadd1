// Immutable files and folders, so that not even root may change them: the
// system refuses with EPERM to rename over such a file, and to make, rename
// or remove a name in such a folder. Setting the flag needs root and a file
// system that has it; without them it is not set, for the test to skip.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/string.h>

namespace tw::test {

// Sets or clears the immutable flag of the file or folder at `path`; false
// when it could not. The open does not wait, for a pipe at the name.
inline bool SetImmutable(const wxString& path, bool on)
{
    const int fd = ::open(path.fn_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

// A folder made immutable while this object lives; Ready() tells whether
// it was.
class ImmutableFolder
{
public:
    explicit ImmutableFolder(const wxString& folder) : m_folder(folder)
    {
        struct stat st {};
        m_set = ::stat(m_folder.fn_str(), &st) == 0 && S_ISDIR(st.st_mode) && SetImmutable(m_folder, true);
    }
    ~ImmutableFolder()
    {
        if (m_set)
            SetImmutable(m_folder, false);
    }
    ImmutableFolder(const ImmutableFolder&) = delete;
    ImmutableFolder& operator=(const ImmutableFolder&) = delete;
    bool Ready() const { return m_set; }

private:
    wxString m_folder;
    bool m_set = false;
};

} // namespace tw::test
