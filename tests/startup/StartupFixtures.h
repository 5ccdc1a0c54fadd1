// Helpers of the start-up tests: a resources folder of the test's own, small
// database edits, and putting the one application object back to the state
// of a fresh process between tests.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/snglinst.h>
#include <wx/wxsqlite3.h>

#include "core/Init.h"
#include "core/Registry.h"
#include "core/StringHelpers.h"
#include "app/tidewrightapp.h"
#include "support/TestSupport.h"

namespace startup_test {

using tw::test::Exec;
using tw::test::QueryInt;
using tw::test::QueryTexts;

// One row of `products`; Path and Compression given in plain text.
struct ProductRow {
    int cat, reg, chart;
    const char* category;
    const char* region;
    const char* chartType;
    const char* fileId;
    const char* title;
    const char* path = "/srv/file.grb";
    const char* compression = "bz2";
    int raceDisable = 0;
};

inline void InsertProducts(const wxString& dbPath, const std::vector<ProductRow>& rows, bool encode = true)
{
    wxSQLite3Database db;
    db.Open(dbPath);
    db.Begin();
    wxSQLite3Statement st = db.PrepareStatement(
        "INSERT INTO products (CategoryIdx, RegionIdx, ChartTypeIdx, Category, Region, ChartType, FileID, Title, "
        "Path, File, Description, Price, Compression, RawSize, CompressedSize, Source, RaceDisable) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    for (const ProductRow& r : rows) {
        const wxString path = wxString::FromUTF8(r.path);
        const wxString comp = wxString::FromUTF8(r.compression);
        st.Bind(1, r.cat);
        st.Bind(2, r.reg);
        st.Bind(3, r.chart);
        st.Bind(4, wxString::FromUTF8(r.category));
        st.Bind(5, wxString::FromUTF8(r.region));
        st.Bind(6, wxString::FromUTF8(r.chartType));
        st.Bind(7, wxString::FromUTF8(r.fileId));
        st.Bind(8, wxString::FromUTF8(r.title));
        st.Bind(9, encode ? CDbTextEncoder::encode_db_string(path, false) : path);
        st.Bind(10, wxString::FromUTF8(r.fileId) + ".grb");
        st.Bind(11, wxString("about ") + wxString::FromUTF8(r.title));
        st.Bind(12, wxString("1.25"));
        st.Bind(13, encode ? CDbTextEncoder::encode_db_string(comp, false) : comp);
        st.Bind(14, wxString("200"));
        st.Bind(15, wxString("100"));
        st.Bind(16, wxString("NOAA"));
        st.Bind(17, r.raceDisable);
        st.ExecuteUpdate();
        st.Reset();
    }
    db.Commit();
    db.Close();
}

// A resources folder of the test's own: the build's seed databases and a
// defaults file with the given edition; TIDEWRIGHT_RESOURCES points at it
// for the lifetime of the object.
class FakeResources
{
public:
    explicit FakeResources(long evt = 1000, const wxString& evn = wxString(),
                           const std::vector<wxString>& leaveOut = {})
    {
        const char* old = std::getenv("TIDEWRIGHT_RESOURCES");
        m_old = old ? old : "";
        for (const wxString name : {"zir.db", "zir_user.db", "MarineZones.db"}) {
            bool skip = false;
            for (const wxString& l : leaveOut)
                skip = skip || l == name;
            if (!skip)
                wxCopyFile(tw::test::ResourcesDir() + "/" + name, m_dir / name);
        }
        tw::test::WriteFile(m_dir / "Tidewright.conf",
                            wxString::Format("[Default]\nevt=%ld\nevn=%s\n", evt, evn).utf8_string());
        setenv("TIDEWRIGHT_RESOURCES", m_dir.Path().utf8_str(), 1);
    }
    ~FakeResources()
    {
        wxSetWorkingDirectory(wxFileName::GetTempDir());
        setenv("TIDEWRIGHT_RESOURCES", m_old.c_str(), 1);
    }
    const wxString& Path() const { return m_dir.Path(); }
    wxString operator/(const wxString& name) const { return m_dir / name; }

private:
    tw::test::TempDir m_dir;
    std::string m_old;
};

// Puts the application object back to what a new process starts with.
inline void ResetApp()
{
    TidewrightApp& app = wxGetApp();
    if (app.topWindow) {
        app.topWindow->Destroy();
        app.topWindow = nullptr;
    }
    tw::test::Pump(20);
    app.CloseDatabases();
    app.instanceChecker.reset();
    app.catalogue.Empty();
    app.viewMode.clear();
    app.firstRun = false;
    app.basicHomePosition = HomePosition();
    app.homePosition = HomePosition();
    app.restartRequested = false;
    app.restartExecutable.clear();
    app.restartWaitPid = 0;
    app.productDbVersion = 0;
    app.marineZonesDbVersion = 0;
    app.gpsQuery.StopQuery();
    // What a start moved is told from its own account.
    CInit::BeginStartAccount();
}

// The first leaf page of `table` in the database at `path` (0 when it has none).
inline long LeafPageOf(const wxString& path, const wxString& table)
{
    const std::vector<wxString> pages = QueryTexts(
        path, "SELECT pageno FROM dbstat WHERE name = '" + table + "' AND pagetype = 'leaf' ORDER BY pageno LIMIT 1");
    long page = 0;
    return !pages.empty() && pages[0].ToLong(&page) ? page : 0;
}

// Fills page `page` (1 the first) of the database at `path` with zeros, as
// damage on the disk would.
inline void ZeroPage(const wxString& path, long page)
{
    const int pageSize = QueryInt(path, "PRAGMA page_size");
    ASSERT_GT(pageSize, 0);
    ASSERT_GT(page, 0);
    std::fstream file(path.fn_str(), std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(page - 1) * pageSize);
    const std::string zeros(static_cast<size_t>(pageSize), '\0');
    file.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    ASSERT_TRUE(file.good());
}

// The keys (`key`) of the chosen rows of `table` in the database at `path`
// that can be read, as one reads a damaged file from outside: row by row,
// by row id (`rowids`, taken while it was sound), leaving out each row
// whose read fails. Sorted.
inline std::vector<wxString> ChosenRowByRow(const wxString& path, const wxString& table, const wxString& key,
                                            const std::vector<wxString>& rowids)
{
    std::vector<wxString> readable;
    wxSQLite3Database damaged;
    damaged.Open(path, wxString(), WXSQLITE_OPEN_READONLY);
    for (const wxString& rowid : rowids) {
        try {
            wxSQLite3ResultSet row =
                damaged.ExecuteQuery("SELECT " + key + " FROM " + table + " WHERE selected=1 AND rowid=" + rowid);
            if (row.NextRow())
                readable.push_back(row.GetAsString(0));
        } catch (const wxSQLite3Exception&) {
        }
    }
    damaged.Close();
    std::sort(readable.begin(), readable.end());
    return readable;
}

// Leaves beside `path` the journal that a kill in the middle of a
// transaction leaves: `sql` run in a transaction whose changed pages do not
// fit the cache, so they are already written into the file.
inline void LeaveHotJournal(const wxString& path, const wxString& sql)
{
    const wxString file = path + ".killed";
    const wxString journal = path + "-journal.killed";
    {
        wxSQLite3Database db;
        db.Open(path);
        db.ExecuteUpdate("PRAGMA cache_size=1");
        db.Begin();
        db.ExecuteUpdate(sql);
        ASSERT_TRUE(wxFileExists(path + "-journal"));
        ASSERT_TRUE(wxCopyFile(path, file));
        ASSERT_TRUE(wxCopyFile(path + "-journal", journal));
        db.Rollback();
        db.Close();
    }
    ASSERT_TRUE(wxRenameFile(file, path, true));
    ASSERT_TRUE(wxRenameFile(journal, path + "-journal", true));
}

// The lines logged at error or warning level since the log was cleared, for
// a failure's message.
inline std::string FailureLines()
{
    std::string lines;
    for (const tw::test::LogEntry& entry : tw::test::CapturedLog())
        if (entry.level == wxLOG_Error || entry.level == wxLOG_Warning)
            lines += "\n  " + entry.text.utf8_string();
    return lines;
}

// Writes settings keys as a previous run would have left them.
inline void WriteSetting(const wxString& key, const wxString& value)
{
    CUserConfig file;
    file.WriteText(key, value);
}

inline wxString ReadSetting(const wxString& key)
{
    CUserConfig file;
    return file.ReadText(key, "<absent>");
}

// Replaces the folder `to` with a copy of `from`.
inline void CopyFolder(const wxString& from, const wxString& to)
{
    namespace fs = std::filesystem;
    const fs::path target(std::string(to.fn_str()));
    fs::remove_all(target);
    fs::copy(fs::path(std::string(from.fn_str())), target, fs::copy_options::recursive);
}

// The files of the database folder `db` (updates among them) and their
// bytes, but for the batch store, which a start that goes on writes to.
inline std::map<wxString, std::string> FilesOf(const wxString& db)
{
    wxArrayString names;
    wxDir::GetAllFiles(db, &names);
    std::map<wxString, std::string> files;
    for (const wxString& name : names)
        if (!name.Contains("zir_user.db"))
            files[name] = tw::test::ReadFile(name);
    return files;
}

// The beginning of one case of a table of starts: the application object
// as a new process has it, no log line or box yet, and the database folder
// `db` as the folder `from` holds it.
inline void StartCase(const wxString& from, const wxString& db)
{
    ResetApp();
    tw::test::ClearLog();
    tw::test::ResetUi();
    CopyFolder(from, db);
}

// Runs `start` (the program's start, or a part of it) in a child process
// that is killed (SIGKILL) when it reaches the install step `stop`, as a
// kill or a power cut ends the program there. The boxes the child showed
// before it was killed join the test's record of boxes. False when the
// child was not killed at that step.
inline bool KilledAt(const wxString& stop, const std::function<void()>& start)
{
    int out[2];
    if (pipe(out) != 0)
        return false;
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        close(out[0]);
        const rlimit noCore {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        const size_t shownBefore = tw::test::Ui().boxes.size();
        auto report = [&] {
            std::string text;
            const auto& boxes = tw::test::Ui().boxes;
            for (size_t i = shownBefore; i < boxes.size(); ++i)
                text += boxes[i].caption.utf8_string() + '\x1f' + boxes[i].message.utf8_string() + '\0';
            for (size_t done = 0; done < text.size();) {
                const ssize_t put = write(out[1], text.data() + done, text.size() - done);
                if (put <= 0)
                    break;
                done += static_cast<size_t>(put);
            }
        };
        CInit::SetInstallStepHook([&](const wxString& step) {
            if (step == stop) {
                report();
                kill(getpid(), SIGKILL);
            }
        });
        try {
            start();
        } catch (...) {
        }
        report();
        _exit(0);
    }
    close(out[1]);
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(out[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0)
            text.append(buffer, static_cast<size_t>(got));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\0', at);
        const std::string box = text.substr(at, end - at);
        const size_t split = box.find('\x1f');
        tw::MessageBoxRequest shown;
        shown.caption = wxString::FromUTF8(box.substr(0, split));
        shown.message = wxString::FromUTF8(box.substr(split + 1));
        tw::test::Ui().boxes.push_back(shown);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace startup_test
