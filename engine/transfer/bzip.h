// Whole-file bzip2 decompression of received files.
#pragma once

#include <string>

#include <bzlib.h>

// Decompresses a bzip2 file into another file. A file made of several
// bzip2 streams one after the other (as the bzip2 tool writes for
// concatenated input) decompresses whole. Every read and write is checked:
// a corrupt or truncated source, trailing bytes that are no bzip2 stream,
// a source that cannot be opened or read, a destination that cannot be
// written, or too little memory all give false, with the reason in
// LastError(). Only the first kind condemns the source (SourceCorrupt()).
class CBZip
{
public:
    CBZip();
    virtual ~CBZip();

    CBZip(const CBZip&) = delete;
    CBZip& operator=(const CBZip&) = delete;

    bool Decompress(const char* source, const char* destination);

    // Why the last Decompress failed (empty after a success).
    const std::string& LastError() const { return m_error; }
    // The last Decompress failed because the destination could not be
    // written (the source may be fine).
    bool WriteFailed() const { return m_writeFailed; }
    // The system's error number of that failed write (0 otherwise).
    int WriteError() const { return m_writeError; }
    // The last Decompress failed because bytes it read from the source are
    // no valid bzip2 data: damaged data (Decompress stops where it finds it,
    // without reading the source to its end), bytes after a stream that
    // start no stream, a source that ends inside a stream, or one with no
    // stream at all.
    // Every other failure (the source could not be opened or read, no
    // memory, the destination) says nothing about the source.
    bool SourceCorrupt() const { return m_sourceCorrupt; }

private:
    bool Fail(const std::string& text);
    bool FailCorrupt(const std::string& text);
    void CloseHandles();

    bz_stream m_stream;       // the bzip2 input state
    bool m_streamOpen = false;
    int m_in = -1;            // source file
    int m_out = -1;           // destination file
    std::string m_error;
    bool m_writeFailed = false;
    int m_writeError = 0;
    bool m_sourceCorrupt = false;
};
