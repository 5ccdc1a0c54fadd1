// Whole-file bzip2 decompression: several streams, damaged input,
// destinations that cannot be written, and which failures condemn the input.
#include <gtest/gtest.h>

#include <bzlib.h>
#include <wx/filefn.h>

#include "support/GatewaySim.h"
#include "support/TestSupport.h"
#include "engine/transfer/bzip.h"

using tw::test::ReadFile;
using tw::test::SampleBytes;
using tw::test::WriteFile;

namespace {

// Compresses `plain` into one bzip2 stream at block size 9 with default verbosity and work factor.
// The output buffer is sized at the input plus 1% plus 601 bytes, above the bound bzip2 documents
// for its output. For example, 800000 bytes of input give 808601 bytes of room. The string is then
// cut to the size that was actually written.
std::string Compress(const std::string& plain)
{
    std::string out(plain.size() + plain.size() / 100 + 601, '\0');
    unsigned size = static_cast<unsigned>(out.size());
    // The C API takes a non-const source pointer, so the const is cast away; the source is only
    // read.
    int rc = BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(plain.data()),
                                      static_cast<unsigned>(plain.size()), 9, 0, 0);
    // EXPECT rather than ASSERT, because a fatal gtest assertion cannot return a value from a
    // non-void function.
    EXPECT_EQ(rc, BZ_OK);
    out.resize(size);
    return out;
}

TEST(BZipDecompress, Inputs)
{
    // 800000 bytes in all: sample bytes followed by a long run of one letter, so that one stream
    // carries substantial data.
    const std::string first = SampleBytes(300000, 1) + std::string(500000, 'a');
    const std::string second = "second part\n" + SampleBytes(1000, 2);
    const std::string one = Compress(first);
    const std::string two = Compress(second);

    struct Case {
        const char* name;
        std::string source;
        bool ok;
        std::string output;   // when ok
    };
    // `output` is compared only for cases that succeed. For a failing case only a non-empty error
    // is required.
    const Case cases[] = {
        {"one stream", one, true, first},
        {"two streams one after the other", one + two, true, first + second},
        {"an empty stream", Compress(""), true, ""},
        {"empty file", "", false, ""},
        {"truncated", one.substr(0, one.size() / 2), false, ""},
        {"trailing bytes", one + "garbage", false, ""},
        {"second stream truncated", one + two.substr(0, two.size() - 5), false, ""},
        {"not bzip2", "plain text, not compressed", false, ""},
        {"damaged inside", one.substr(0, 40) + std::string(200, 'x') + one.substr(240), false, ""},
    };
    // Each case gets its own temporary folder, so an output left by an earlier case can never
    // satisfy a later one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tw::test::TempDir dir;
        wxString src = dir / "in.bz2";
        wxString dst = dir / "out";
        WriteFile(src, c.source);
        CBZip bz;
        bool ok = bz.Decompress(src.fn_str(), dst.fn_str());
        EXPECT_EQ(ok, c.ok) << bz.LastError();
        // None of these cases fails on the destination, so no write failure may ever be reported.
        EXPECT_FALSE(bz.WriteFailed());
        // Every failure here is of the bytes themselves.
        EXPECT_EQ(bz.SourceCorrupt(), !c.ok);
        if (c.ok) {
            EXPECT_EQ(ReadFile(dst), c.output);
            EXPECT_TRUE(bz.LastError().empty());
        } else {
            EXPECT_FALSE(bz.LastError().empty());
        }
    }
}

// One CBZip object meets a missing source, then a destination folder that does not exist, then a
// good call. Each call's flags and error must be those of that call alone.
TEST(BZipDecompress, UnreadableSourceAndUnwritableDestination)
{
    tw::test::TempDir dir;
    CBZip bz;
    // A source that cannot be opened is not a write failure.
    EXPECT_FALSE(bz.Decompress((dir / "missing.bz2").fn_str(), (dir / "out").fn_str()));
    EXPECT_FALSE(bz.WriteFailed());

    wxString src = dir / "in.bz2";
    WriteFile(src, Compress("payload"));
    // The destination's folder does not exist, so opening it for writing fails while the source
    // itself is sound.
    EXPECT_FALSE(bz.Decompress(src.fn_str(), (dir / "no such folder/out").fn_str()));
    EXPECT_TRUE(bz.WriteFailed());
    EXPECT_NE(bz.LastError().find("for writing"), std::string::npos) << bz.LastError();

    // The same object works again afterwards.
    EXPECT_TRUE(bz.Decompress(src.fn_str(), (dir / "out").fn_str()));
    EXPECT_EQ(ReadFile(dir / "out"), "payload");
}

// Only bytes read to their end and found no bzip2 data condemn the source:
// a source that cannot be opened or read, or a destination that cannot be
// written, says nothing about it, and the error names the file at fault.
TEST(BZipDecompress, WhichFailuresCondemnTheSource)
{
    // Shared by the cases whose source bytes must be valid, so that only the file handling can
    // fail.
    const std::string packed = Compress(SampleBytes(20000, 5));
    enum class Kind { Missing, Folder, NoDescriptor, Unwritable, Truncated, NotBzip2 };
    struct Case {
        const char* name;
        Kind kind;
        bool corrupt;
        bool writeFailed;
        const char* names;   // the file the error names: "source" or "destination"
        const char* reason;  // part of the error
    };
    const Case cases[] = {
        {"source missing", Kind::Missing, false, false, "source", "No such file"},
        {"source is a folder (cannot be read)", Kind::Folder, false, false, "source", "Read error"},
        {"no descriptor left to open the source", Kind::NoDescriptor, false, false, "source", "Too many open files"},
        {"destination cannot be written", Kind::Unwritable, false, true, "destination", "for writing"},
        {"truncated", Kind::Truncated, true, false, "source", "ends unexpectedly"},
        {"not bzip2", Kind::NotBzip2, true, false, "source", "not valid bzip2 data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tw::test::TempDir dir;
        wxString src = dir / "in.bz2";
        wxString dst = dir / "out";
        // Builds each case's source: Missing writes nothing, Folder puts a directory where the
        // file would be, and the rest write real or damaged bytes.
        switch (c.kind) {
        case Kind::Missing:
            break;
        case Kind::Folder:
            ASSERT_TRUE(wxMkdir(src));
            break;
        case Kind::Unwritable:
            WriteFile(src, packed);
            dst = dir / "no such folder/out";
            break;
        case Kind::Truncated:
            // The last 10 bytes are cut off, so the stream ends before its end marker.
            WriteFile(src, packed.substr(0, packed.size() - 10));
            break;
        case Kind::NotBzip2:
            WriteFile(src, "plain text");
            break;
        case Kind::NoDescriptor:
            WriteFile(src, packed);
            break;
        }
        CBZip bz;
        // The descriptor limit is held only for the scope of the one Decompress call, so the rest
        // of the test can still open files.
        bool ok = true;
        if (c.kind == Kind::NoDescriptor) {
            // One descriptor is left: the destination gets it, the source none.
            tw::test::DescriptorsTaken taken(1);
            ok = bz.Decompress(src.fn_str(), dst.fn_str());
        } else {
            ok = bz.Decompress(src.fn_str(), dst.fn_str());
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(bz.SourceCorrupt(), c.corrupt) << bz.LastError();
        EXPECT_EQ(bz.WriteFailed(), c.writeFailed) << bz.LastError();
        // Picks the path the error must mention, according to which file the case blames.
        const wxString named = std::string(c.names) == "source" ? src : dst;
        // The full path must appear in the error, not just a file name.
        EXPECT_NE(bz.LastError().find(std::string(named.fn_str())), std::string::npos) << bz.LastError();
        EXPECT_NE(bz.LastError().find(c.reason), std::string::npos) << bz.LastError();
    }
}

} // namespace
