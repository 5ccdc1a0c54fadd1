// A small file system of the test's own (a tmpfs) mounted over a folder
// while the object lives, for a test that meets a full or a read-only disk:
// the test fills it, or has it mounted again read-only. Mounting needs
// root, as CI runs the tests; Ready() tells whether it was mounted, Reason()
// why not.
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <wx/string.h>

namespace tw::test {

class SmallDisk
{
public:
    // `options` as the mount takes them: "size=64k", "size=64k,mode=0700".
    SmallDisk(const wxString& folder, const char* options) : m_folder(folder.fn_str())
    {
        if (::mount("tmpfs", m_folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options) == 0)
            m_mounted = true;
        else
            m_reason = std::string("cannot mount a file system for the test: ") + std::strerror(errno);
    }
    ~SmallDisk() { Unmount(); }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Ready() const { return m_mounted; }
    const std::string& Reason() const { return m_reason; }

    // Mounts it again read-only, or writable; false (errno set) when that
    // was refused.
    bool Remount(bool readOnly)
    {
        return ::mount(nullptr, m_folder.c_str(), nullptr,
                       MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0), nullptr)
               == 0;
    }

    // Takes it away (detached), showing the folder under it again.
    void Unmount()
    {
        if (m_mounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
        m_mounted = false;
    }

private:
    std::string m_folder;
    bool m_mounted = false;
    std::string m_reason;
};

} // namespace tw::test
