// A folder made immutable while this object lives, so that not even root
// may make, rename or remove a file in it: the system refuses with EPERM.
// Setting the flag needs root and a file system that has it; Ready() tells
// whether it was set, for the test to skip.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

#include <wx/string.h>

namespace tw::test {

class ImmutableFolder
{
public:
    explicit ImmutableFolder(const wxString& folder) : m_folder(folder.utf8_string())
    {
        m_set = Flag(true);
    }
    ~ImmutableFolder()
    {
        if (m_set)
            Flag(false);
    }
    bool Ready() const { return m_set; }

private:
    bool Flag(bool on)
    {
        const int fd = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }
    std::string m_folder;
    bool m_set = false;
};

} // namespace tw::test
