/*
 * Decompresses a bzip2 file into another file one block at a time, using a single reusable
 * bz_stream. Decompress resets the result flags and gets two 1 MiB buffers. It then opens the
 * destination and then the source, and loops: it refills input once it is used up, starts a new
 * stream when none is open, decompresses into the output buffer and writes what came out. Every
 * failure goes through Fail or FailCorrupt. These record the text and close the stream and both
 * descriptors through CloseHandles, as the destructor also does.
 */
#include "engine/transfer/bzip.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "platform/PageBuffer.h"

namespace {

// Size in bytes (1048576) of each buffer, of each read and of each output pass.
constexpr size_t kBlock = 1 << 20;

std::string ErrnoText(int err)
{
    return std::strerror(err);
}

// Writes all of [data, data + size); false with errno set on failure.
bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            // An interrupted write is retried; any other error leaves errno set for the caller.
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write that takes nothing would make the loop spin forever, so it counts as an I/O
        // error.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

CBZip::CBZip()
{
    // Zeroed so that bzalloc, bzfree and opaque are null and bzlib uses its default allocator.
    std::memset(&m_stream, 0, sizeof m_stream);
}

CBZip::~CBZip()
{
    CloseHandles();
}

void CBZip::CloseHandles()
{
    // Each handle is reset after it is released, so a second call (from Fail and then the
    // destructor) releases nothing twice.
    if (m_streamOpen) {
        BZ2_bzDecompressEnd(&m_stream);
        m_streamOpen = false;
    }
    if (m_in >= 0) {
        ::close(m_in);
        m_in = -1;
    }
    if (m_out >= 0) {
        ::close(m_out);
        m_out = -1;
    }
}

bool CBZip::Fail(const std::string& text)
{
    // The destination is closed but left on disk with whatever was written to it.
    m_error = text;
    CloseHandles();
    return false;
}

bool CBZip::FailCorrupt(const std::string& text)
{
    m_sourceCorrupt = true;
    return Fail(text);
}

bool CBZip::Decompress(const char* source, const char* destination)
{
    // Clears what a previous call left, so the getters describe only this call.
    CloseHandles();
    m_error.clear();
    m_writeFailed = false;
    m_writeError = 0;
    m_sourceCorrupt = false;

    // The buffers first: without memory for them nothing is opened, and a
    // destination from before is left as it was.
    const tw::PageBuffer in = tw::TryPageBuffer(kBlock);
    const tw::PageBuffer out = tw::TryPageBuffer(kBlock);
    if (!in || !out)
        return Fail(std::string("Not enough memory to decompress '") + source + "'.");

    // The destination is truncated before the source is opened, so a source that cannot be opened
    // still leaves it empty.
    m_out = ::open(destination, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_out < 0) {
        // A destination that cannot be opened counts as a write failure, not as a problem with the
        // source.
        m_writeFailed = true;
        m_writeError = errno;
        return Fail(std::string("Cannot open '") + destination + "' for writing: " + ErrnoText(errno));
    }
    m_in = ::open(source, O_RDONLY | O_CLOEXEC);
    if (m_in < 0)
        return Fail(std::string("Cannot open '") + source + "': " + ErrnoText(errno));

    bool atEof = false;
    unsigned streams = 0;
    // avail_in starts at 0, which forces a read on the first pass.
    std::memset(&m_stream, 0, sizeof m_stream);

    for (;;) {
        // Reads only once the decompressor has taken every input byte. A read gives at most kBlock
        // bytes, so the unsigned cast below fits.
        if (m_stream.avail_in == 0 && !atEof) {
            ssize_t n;
            do {
                n = ::read(m_in, in.get(), kBlock);
            } while (n < 0 && errno == EINTR);
            if (n < 0)
                return Fail(std::string("Read error on '") + source + "': " + ErrnoText(errno));
            if (n == 0) {
                atEof = true;
            } else {
                m_stream.next_in = in.get();
                m_stream.avail_in = static_cast<unsigned>(n);
            }
        }

        if (!m_streamOpen) {
            if (m_stream.avail_in == 0 && atEof)
                break;   // every stream ended exactly at the end of the file
            // Bytes left after the previous stream's end begin the next stream, so they survive
            // the reset. If a 1 MiB read ended a stream at byte 300000, the other 748576 bytes go
            // to the new stream.
            char* nextIn = m_stream.next_in;
            unsigned availIn = m_stream.avail_in;
            std::memset(&m_stream, 0, sizeof m_stream);
            m_stream.next_in = nextIn;
            m_stream.avail_in = availIn;
            const int init = BZ2_bzDecompressInit(&m_stream, 0, 0);
            if (init != BZ_OK)
                return Fail(std::string("Cannot start bzip2 decompression of '") + source + "'"
                            + (init == BZ_MEM_ERROR ? ": out of memory." : " (error " + std::to_string(init) + ")."));
            m_streamOpen = true;
        }

        m_stream.next_out = out.get();
        m_stream.avail_out = static_cast<unsigned>(kBlock);
        int rc = BZ2_bzDecompress(&m_stream);
        // Bytes produced this pass: kBlock minus the output space left.
        size_t produced = kBlock - m_stream.avail_out;
        if (rc == BZ_MEM_ERROR)
            return Fail(std::string("Not enough memory to decompress '") + source + "'.");
        if (rc != BZ_OK && rc != BZ_STREAM_END) {
            // After at least one complete stream, bytes without the bzip2 signature are trailing
            // data rather than a bad file.
            if (streams > 0 && rc == BZ_DATA_ERROR_MAGIC)
                return FailCorrupt(std::string("'") + source + "' has trailing data after its bzip2 data.");
            if (rc == BZ_DATA_ERROR || rc == BZ_DATA_ERROR_MAGIC)
                return FailCorrupt(std::string("'") + source + "' is not valid bzip2 data (error " + std::to_string(rc)
                                   + ").");
            return Fail(std::string("bzip2 decompression of '") + source + "' failed (error " + std::to_string(rc)
                        + ").");
        }
        // Output is written before a stream end is handled, so the last bytes of that stream are
        // kept.
        if (produced > 0 && !WriteAll(m_out, out.get(), produced)) {
            m_writeFailed = true;
            m_writeError = errno;
            return Fail(std::string("Write error on '") + destination + "': " + ErrnoText(errno));
        }
        // After a stream ends, the next pass either reads on or leaves the loop when no bytes
        // remain at end of file. Otherwise, output space left over with no input at end of file
        // means a cut-off stream, while a full output buffer just loops again to drain it.
        if (rc == BZ_STREAM_END) {
            BZ2_bzDecompressEnd(&m_stream);
            m_streamOpen = false;
            ++streams;
            continue;
        }
        // The decompressor wants more input, and there is none.
        if (m_stream.avail_in == 0 && atEof && m_stream.avail_out != 0)
            return FailCorrupt(std::string("'") + source + "' ends unexpectedly (truncated bzip2 data).");
    }

    // An empty source leaves the loop with no stream counted.
    if (streams == 0)
        return FailCorrupt(std::string("'") + source + "' holds no bzip2 data.");
    ::close(m_in);
    m_in = -1;
    // m_out is cleared before close so that Fail does not close the descriptor a second time; an
    // error from close is reported as a failed write.
    int fd = m_out;
    m_out = -1;
    if (::close(fd) != 0) {
        m_writeFailed = true;
        m_writeError = errno;
        return Fail(std::string("Write error on '") + destination + "': " + ErrnoText(errno));
    }
    return true;
}
