// Stands in for the disk that received files are written to, for the test
// programs that link the transfer engine: the protocol client's writes of
// received files take at most a given number of bytes in all and then fail
// with a given errno, as a full or read-only disk does; the opening of a
// named file can fail too, as a folder that cannot be written does, and the
// closing of every file, as a network folder does whose deferred writes
// failed, and so can the syncs once the writes failed.
#pragma once

#include <cerrno>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "engine/transfer/IpGlue.h"

namespace tw::test {

class DiskStandIn
{
public:
    // Writes take `room` bytes in all (a write that goes past it is cut
    // short there, as a full disk cuts it), then fail with `error`; a
    // negative room never fails. A file whose name ends in `refusedName`
    // (empty: none) cannot be opened: `openError`.
    DiskStandIn(long long room, int error, const std::string& refusedName = std::string(), int openError = 0)
    {
        std::lock_guard<std::mutex> lock(Lock());
        Current() = this;
        m_room = room;
        m_error = error;
        m_refusedName = refusedName;
        m_openError = openError;
        m_savedWrite = CIPGlue::writeFile;
        m_savedOpen = CIPGlue::openFile;
        m_savedClose = CIPGlue::closeFile;
        CIPGlue::writeFile = &Write;
        CIPGlue::openFile = &Open;
        CIPGlue::closeFile = &Close;
    }
    ~DiskStandIn()
    {
        std::lock_guard<std::mutex> lock(Lock());
        CIPGlue::writeFile = m_savedWrite;
        CIPGlue::openFile = m_savedOpen;
        CIPGlue::closeFile = m_savedClose;
        if (m_savedSync)
            CIPGlue::syncFile = m_savedSync;
        Current() = nullptr;
    }
    DiskStandIn(const DiskStandIn&) = delete;
    DiskStandIn& operator=(const DiskStandIn&) = delete;

    // From now on every close of a received file closes it and then fails
    // with `error` (0: closes go well).
    void FailCloses(int error)
    {
        std::lock_guard<std::mutex> lock(Lock());
        m_closeError = error;
    }

    // From now on, once the writes have failed, every sync of a received
    // file fails with their error too, as a network folder tells that its
    // deferred writes did not land; until then the syncs go on as they
    // did (through whatever stood in for them before).
    void FailSyncsOnceFull()
    {
        std::lock_guard<std::mutex> lock(Lock());
        if (m_savedSync)
            return;
        m_savedSync = CIPGlue::syncFile;
        CIPGlue::syncFile = &Sync;
    }

    // The bytes written so far.
    long long Written() const
    {
        std::lock_guard<std::mutex> lock(Lock());
        return m_written;
    }

private:
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }
    static DiskStandIn*& Current()
    {
        static DiskStandIn* current = nullptr;
        return current;
    }

    static ssize_t Write(int fd, const void* data, size_t count)
    {
        std::lock_guard<std::mutex> lock(Lock());
        DiskStandIn* disk = Current();
        if (disk && disk->m_room >= 0) {
            const long long left = disk->m_room - disk->m_written;
            if (left <= 0) {
                disk->m_full = true;
                errno = disk->m_error;
                return -1;
            }
            if (static_cast<long long>(count) > left)
                count = static_cast<size_t>(left);
        }
        const ssize_t n = ::write(fd, data, count);
        if (disk && n > 0)
            disk->m_written += n;
        return n;
    }

    static int Sync(int fd)
    {
        int (*next)(int) = nullptr;
        {
            std::lock_guard<std::mutex> lock(Lock());
            DiskStandIn* disk = Current();
            if (disk && disk->m_full) {
                errno = disk->m_error;
                return -1;
            }
            next = disk ? disk->m_savedSync : nullptr;
        }
        return next ? next(fd) : ::fdatasync(fd);
    }

    static int Close(int fd)
    {
        const int rc = ::close(fd);
        std::lock_guard<std::mutex> lock(Lock());
        DiskStandIn* disk = Current();
        if (rc != 0 || !disk || disk->m_closeError == 0)
            return rc;
        errno = disk->m_closeError;
        return -1;
    }

    static int Open(const char* path, int flags, mode_t mode)
    {
        {
            std::lock_guard<std::mutex> lock(Lock());
            DiskStandIn* disk = Current();
            const std::string name = path;
            const std::string& refused = disk ? disk->m_refusedName : std::string();
            if (!refused.empty() && name.size() >= refused.size()
                && name.compare(name.size() - refused.size(), refused.size(), refused) == 0) {
                errno = disk->m_openError;
                return -1;
            }
        }
        return ::open(path, flags, mode);
    }

    long long m_room = -1;
    int m_error = 0;
    std::string m_refusedName;
    int m_openError = 0;
    int m_closeError = 0;
    long long m_written = 0;
    bool m_full = false;   // a write was refused
    ssize_t (*m_savedWrite)(int, const void*, size_t) = nullptr;
    int (*m_savedOpen)(const char*, int, mode_t) = nullptr;
    int (*m_savedClose)(int) = nullptr;
    int (*m_savedSync)(int) = nullptr;
};

} // namespace tw::test
