// A stand-in for a disk or a file system that refuses one database file:
// SQLite's default file layer wrapped by one that, for a chosen file, fails
// its open with a chosen code (as a file whose mode a backup tool changed,
// or no memory), fails its reads (as a failing card), opens it read-only,
// fails one of its reads once (as a disk that gets a sector on the second
// try), or stalls one of its reads (as a slow or loaded machine). It is the
// default file layer of every connection opened while the object lives;
// files other than the chosen one, and the chosen one after Clear, are
// read and written as ever.
#pragma once

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <wx/string.h>
#include <wx/wxsqlite3.h>

// After the wrapper, whose names some of SQLite's macros would replace.
#include <sqlite3.h>

namespace tw::test {

class FailingFiles
{
public:
    enum class Way {
        Open,       // its open fails with `code`
        Read,       // its reads of the `length` bytes at `from` fail with `code` (< 0: to its end)
        ReadOnly,   // it is opened read-only, whatever is asked
        Stall,      // its first read at `from` (> 0) or beyond takes `stallMs`
        ReadOnce,   // the `nth` of its reads of the `length` bytes at `from` fails with `code` (FailOnce)
    };

    // What the file layer returns for a read the disk fails with EIO: the
    // database reports it as damage (SQLITE_CORRUPT) to the statement that
    // read, and as a page it could not get to an integrity check.
    static constexpr int kDiskReadError = SQLITE_IOERR_CORRUPTFS;

    FailingFiles()
    {
        State& s = Shared();
        // Connections opened while the object lives keep using the layer
        // after it is gone: it is made once and lives as long as the program.
        sqlite3_vfs& vfs = s.vfs;
        if (vfs.zName) {
            EXPECT_EQ(sqlite3_vfs_register(&vfs, 1), SQLITE_OK);
            return;
        }
        s.real = sqlite3_vfs_find(nullptr);
        EXPECT_NE(s.real, nullptr);
        if (!s.real)
            return;
        std::memset(&vfs, 0, sizeof vfs);
        vfs.iVersion = 2;
        vfs.szOsFile = static_cast<int>(sizeof(File)) + s.real->szOsFile;
        vfs.mxPathname = s.real->mxPathname;
        vfs.zName = "tidewright-failing-files";
        vfs.xOpen = &FailingFiles::Open;
        vfs.xDelete = [](sqlite3_vfs*, const char* n, int d) { return Real()->xDelete(Real(), n, d); };
        vfs.xAccess = [](sqlite3_vfs*, const char* n, int f, int* o) { return Real()->xAccess(Real(), n, f, o); };
        vfs.xFullPathname = [](sqlite3_vfs*, const char* n, int c, char* o) {
            return Real()->xFullPathname(Real(), n, c, o);
        };
        vfs.xDlOpen = [](sqlite3_vfs*, const char* n) { return Real()->xDlOpen(Real(), n); };
        vfs.xDlError = [](sqlite3_vfs*, int c, char* o) { Real()->xDlError(Real(), c, o); };
        vfs.xDlSym = [](sqlite3_vfs*, void* h, const char* n) { return Real()->xDlSym(Real(), h, n); };
        vfs.xDlClose = [](sqlite3_vfs*, void* h) { Real()->xDlClose(Real(), h); };
        vfs.xRandomness = [](sqlite3_vfs*, int c, char* o) { return Real()->xRandomness(Real(), c, o); };
        vfs.xSleep = [](sqlite3_vfs*, int us) { return Real()->xSleep(Real(), us); };
        vfs.xCurrentTime = [](sqlite3_vfs*, double* t) { return Real()->xCurrentTime(Real(), t); };
        vfs.xGetLastError = [](sqlite3_vfs*, int c, char* o) { return Real()->xGetLastError(Real(), c, o); };
        vfs.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* t) {
            return Real()->xCurrentTimeInt64(Real(), t);
        };
        EXPECT_EQ(sqlite3_vfs_register(&vfs, 1), SQLITE_OK);
    }
    ~FailingFiles()
    {
        Clear();
        sqlite3_vfs_unregister(&Shared().vfs);
        sqlite3_vfs_register(Shared().real, 1);
    }
    FailingFiles(const FailingFiles&) = delete;
    FailingFiles& operator=(const FailingFiles&) = delete;

    // From now on, the file at `path` (as the program names it) fails so.
    void Fail(const wxString& path, Way way, int code = SQLITE_OK, sqlite3_int64 from = 0, sqlite3_int64 length = -1,
              int stallMs = 0)
    {
        State& s = Shared();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.path = std::string(path.utf8_str());
        s.way = way;
        s.code = code;
        s.from = from;
        s.length = length;
        s.stallMs = stallMs;
        s.stalled = false;
        s.nth = 0;
        s.reads = 0;
    }
    // From now on, the `nth` read (1 the first) of the file at `path` that
    // touches the `length` bytes at `from` fails with `code`, and only that
    // one; nth 0 fails none, and counts them (Reads).
    void FailOnce(const wxString& path, int nth, int code, sqlite3_int64 from, sqlite3_int64 length)
    {
        Fail(path, Way::ReadOnce, code, from, length);
        State& s = Shared();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.nth = nth;
    }
    // How many reads touched the bytes that FailOnce chose, the failed one among them.
    int Reads() const
    {
        State& s = Shared();
        std::lock_guard<std::mutex> lock(s.mutex);
        return s.reads;
    }
    void Clear()
    {
        State& s = Shared();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.path.clear();
    }

private:
    struct State {
        sqlite3_vfs vfs;
        sqlite3_vfs* real = nullptr;
        std::mutex mutex;
        std::string path;
        Way way = Way::Open;
        int code = SQLITE_OK;
        sqlite3_int64 from = 0;
        sqlite3_int64 length = -1;
        int stallMs = 0;
        bool stalled = false;
        int nth = 0;
        int reads = 0;
    };
    static State& Shared()
    {
        static State state;
        return state;
    }
    static sqlite3_vfs* Real() { return Shared().real; }

    // One open file: the real file's own record follows it.
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
        bool chosen;
    };
    static sqlite3_file* RealOf(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static bool Chosen(const char* name, Way& way, int& code)
    {
        State& s = Shared();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!name || s.path.empty() || s.path != name)
            return false;
        way = s.way;
        code = s.code;
        return true;
    }

    static int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
    {
        File* own = reinterpret_cast<File*>(file);
        own->base.pMethods = nullptr;
        own->real = reinterpret_cast<sqlite3_file*>(own + 1);
        own->chosen = false;
        Way way = Way::Open;
        int code = SQLITE_OK;
        const bool chosen = (flags & SQLITE_OPEN_MAIN_DB) != 0 && Chosen(name, way, code);
        if (chosen && way == Way::Open)
            return code;
        if (chosen && way == Way::ReadOnly)
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        const int rc = Real()->xOpen(Real(), name, own->real, flags, outFlags);
        if (own->real->pMethods) {
            own->chosen = chosen;
            own->base.pMethods = Methods(own->real->pMethods->iVersion);
        }
        return rc;
    }

    static int Read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset)
    {
        File* own = reinterpret_cast<File*>(f);
        if (own->chosen) {
            State& s = Shared();
            std::unique_lock<std::mutex> lock(s.mutex);
            const bool touches = offset + amount > s.from && (s.length < 0 || offset < s.from + s.length);
            if (s.way == Way::Read && touches)
                return s.code;
            if (s.way == Way::ReadOnce && touches && ++s.reads == s.nth)
                return s.code;
            if (s.way == Way::Stall && !s.stalled && offset >= s.from) {
                s.stalled = true;
                const int ms = s.stallMs;
                lock.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            }
        }
        return own->real->pMethods->xRead(own->real, buffer, amount, offset);
    }

    static const sqlite3_io_methods* Methods(int version)
    {
        static sqlite3_io_methods methods[4];
        static std::once_flag once;
        std::call_once(once, [] {
            for (int v = 1; v <= 3; ++v) {
                sqlite3_io_methods& m = methods[v];
                m.iVersion = v;
                m.xClose = [](sqlite3_file* f) { return RealOf(f)->pMethods->xClose(RealOf(f)); };
                m.xRead = &FailingFiles::Read;
                m.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
                    return RealOf(f)->pMethods->xWrite(RealOf(f), b, n, o);
                };
                m.xTruncate = [](sqlite3_file* f, sqlite3_int64 n) {
                    return RealOf(f)->pMethods->xTruncate(RealOf(f), n);
                };
                m.xSync = [](sqlite3_file* f, int fl) { return RealOf(f)->pMethods->xSync(RealOf(f), fl); };
                m.xFileSize = [](sqlite3_file* f, sqlite3_int64* n) {
                    return RealOf(f)->pMethods->xFileSize(RealOf(f), n);
                };
                m.xLock = [](sqlite3_file* f, int l) { return RealOf(f)->pMethods->xLock(RealOf(f), l); };
                m.xUnlock = [](sqlite3_file* f, int l) { return RealOf(f)->pMethods->xUnlock(RealOf(f), l); };
                m.xCheckReservedLock = [](sqlite3_file* f, int* o) {
                    return RealOf(f)->pMethods->xCheckReservedLock(RealOf(f), o);
                };
                m.xFileControl = [](sqlite3_file* f, int op, void* a) {
                    return RealOf(f)->pMethods->xFileControl(RealOf(f), op, a);
                };
                m.xSectorSize = [](sqlite3_file* f) { return RealOf(f)->pMethods->xSectorSize(RealOf(f)); };
                m.xDeviceCharacteristics = [](sqlite3_file* f) {
                    return RealOf(f)->pMethods->xDeviceCharacteristics(RealOf(f));
                };
                if (v >= 2) {
                    m.xShmMap = [](sqlite3_file* f, int p, int s, int e, void volatile** o) {
                        return RealOf(f)->pMethods->xShmMap(RealOf(f), p, s, e, o);
                    };
                    m.xShmLock = [](sqlite3_file* f, int o, int n, int fl) {
                        return RealOf(f)->pMethods->xShmLock(RealOf(f), o, n, fl);
                    };
                    m.xShmBarrier = [](sqlite3_file* f) { RealOf(f)->pMethods->xShmBarrier(RealOf(f)); };
                    m.xShmUnmap = [](sqlite3_file* f, int d) { return RealOf(f)->pMethods->xShmUnmap(RealOf(f), d); };
                }
                if (v >= 3) {
                    m.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
                        // Every page is read through xRead, never mapped.
                        (void)f;
                        (void)o;
                        (void)n;
                        *p = nullptr;
                        return SQLITE_OK;
                    };
                    m.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) {
                        return RealOf(f)->pMethods->xUnfetch(RealOf(f), o, p);
                    };
                }
            }
        });
        return &methods[version < 1 ? 1 : version > 3 ? 3 : version];
    }
};

} // namespace tw::test
