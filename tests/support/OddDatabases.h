// Sound database files that this version of the program cannot use, or
// can only read: made for real, as another program or a newer version of
// the database would leave them.
#pragma once

#include <fstream>

#include <gtest/gtest.h>
#include <wx/string.h>
#include <wx/wxsqlite3.h>

namespace tw::test {

// An ordering the making connection defines and the program does not.
inline const char* const kUnknownCollation = "tw_test_order";

// Adds to the database at `path` an index on `table`(`column`) that uses a
// collation only the connection making it defines: the file is sound, but a
// connection without that collation cannot check it.
inline void AddIndexWithUnknownCollation(const wxString& path, const wxString& table, const wxString& column)
{
    wxSQLite3Collation reversed;
    wxSQLite3Database db;
    db.Open(path);
    db.SetCollation(kUnknownCollation, &reversed);
    db.ExecuteUpdate("CREATE INDEX tw_odd_order ON " + table + " (" + column + " COLLATE " + kUnknownCollation + ")");
    db.Close();
}

// Writes `bytes` at `offset` of the file at `path`.
inline void Patch(const wxString& path, long offset, const std::string& bytes)
{
    std::fstream file(path.fn_str(), std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(offset);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good());
}

// The header's schema format number (bytes 44 to 47) set to 5, newer than
// this SQLite knows: it refuses the file as "unsupported file format".
inline void MarkNewerSchemaFormat(const wxString& path)
{
    Patch(path, 44, std::string("\0\0\0\5", 4));
}

// The header's write version (byte 18) set to 3, newer than this SQLite
// writes: it opens the file, and only for reading.
inline void MarkNewerWriteVersion(const wxString& path)
{
    Patch(path, 18, std::string("\3", 1));
}

} // namespace tw::test
