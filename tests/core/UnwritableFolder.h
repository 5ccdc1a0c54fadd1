// A folder that no write reaches, on a small file system of the test's own:
// a tmpfs mounted over the folder, then filled to its last page (full) or
// mounted again read-only. What `prepare` writes into it before that stays
// readable. Mounting needs root, as the tests run in CI; without it a
// read-only folder is one without write permission, and a full one cannot
// be made: Reason() then says why, for the test to skip.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <wx/string.h>

namespace tw::test {

class UnwritableFolder
{
public:
    enum Kind { Full, ReadOnly };

    UnwritableFolder(const wxString& folder, Kind kind, const std::function<void()>& prepare = {})
        : m_folder(folder.utf8_string())
    {
        ::mkdir(m_folder.c_str(), 0700);
        if (::geteuid() != 0) {
            if (kind == Full) {
                m_reason = "a full file system needs root to be mounted";
                return;
            }
            if (prepare)
                prepare();
            ::chmod(m_folder.c_str(), 0500);
            m_chmodded = true;
            return;
        }
        if (::mount("tmpfs", m_folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700") != 0) {
            m_reason = std::string("cannot mount a file system for the test: ") + std::strerror(errno);
            return;
        }
        m_mounted = true;
        if (prepare)
            prepare();
        if (kind == ReadOnly) {
            if (::mount(nullptr, m_folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr)
                != 0)
                m_reason = std::string("cannot make the file system read-only: ") + std::strerror(errno);
            return;
        }
        // Every page taken.
        const std::string fill = m_folder + "/.fill";
        const int fd = ::open(fill.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) {
            m_reason = std::string("cannot fill the file system: ") + std::strerror(errno);
            return;
        }
        const std::vector<char> page(4096, 'x');
        while (::write(fd, page.data(), page.size()) > 0) {
        }
        ::close(fd);
    }

    ~UnwritableFolder()
    {
        if (m_mounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
        if (m_chmodded)
            ::chmod(m_folder.c_str(), 0700);
    }

    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

    bool Ready() const { return m_reason.empty(); }
    const std::string& Reason() const { return m_reason; }

private:
    std::string m_folder;
    bool m_mounted = false;
    bool m_chmodded = false;
    std::string m_reason;
};

} // namespace tw::test
