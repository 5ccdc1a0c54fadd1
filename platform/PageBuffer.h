// Large buffers that the system copies bytes into or out of (socket reads,
// file reads and writes), placed at a page boundary.
//
// Where a plain heap buffer lands depends on everything the process
// allocated before it, and the system's copy of received bytes into a
// buffer that lands at an unlucky offset can take nearly twice as long.
// A buffer at a page boundary is copied into at the same rate whatever came
// before it.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

#include <unistd.h>

namespace tw {

struct PageBufferFree {
    void operator()(char* p) const { std::free(p); }
};

// A buffer made by MakePageBuffer; released as any unique_ptr is.
using PageBuffer = std::unique_ptr<char[], PageBufferFree>;

// The system's page size (4096 where it cannot be asked).
inline size_t PageSize()
{
    const long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<size_t>(size) : 4096;
}

// `size` bytes (not cleared) starting at a page boundary; empty when there
// is no memory for them.
inline PageBuffer TryPageBuffer(size_t size) noexcept
{
    void* p = nullptr;
    if (::posix_memalign(&p, PageSize(), size == 0 ? 1 : size) != 0)
        return PageBuffer();
    return PageBuffer(static_cast<char*>(p));
}

// The same, but throws std::bad_alloc when there is no memory, as new does.
inline PageBuffer MakePageBuffer(size_t size)
{
    PageBuffer buffer = TryPageBuffer(size);
    if (!buffer)
        throw std::bad_alloc();
    return buffer;
}

} // namespace tw
