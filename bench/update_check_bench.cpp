// The checks a start makes of a catalogue file, on a large catalogue (made
// by `tw_seedbuilder --synthetic 300000 big.db`):
//  - the check every start's steps make of a file (every page well formed,
//    PRAGMA quick_check, and the program's own check of its tables);
//  - the check of a downloaded update before it replaces the installed
//    file (every index compared with its table too, PRAGMA integrity_check);
//  - a start with a catalogue update waiting checks the update and the
//    installed file: both sums are printed.
// Each figure is the median of several runs, with the SQLite steps one run
// takes, against the bounds of a check (CInit::kCheckSteps,
// CInit::kCheckMilliseconds).
//
// Usage: bench/bench_update_check_bench CATALOGUE [RUNS]
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <wx/init.h>
#include <wx/wxsqlite3.h>

// After the wrapper, whose names some of SQLite's macros would replace.
#include <sqlite3.h>

#include "core/DatabaseVerdict.h"
#include "core/Init.h"
#include "core/SqliteHandle.h"
#include "Figures.h"

namespace {

int CountStep(void* counted)
{
    ++*static_cast<long long*>(counted);
    return 0;
}

// The SQLite steps of the database's own check of the file, counted as the
// check's budget counts them.
long long StepsOf(const wxString& path, const char* pragma)
{
    wxSQLite3Database db;
    db.Open(path, wxString(), WXSQLITE_OPEN_READONLY);
    long long looks = 0;
    sqlite3_progress_handler(tw::SqliteHandle(db), 1000, &CountStep, &looks);
    wxSQLite3ResultSet rows = db.ExecuteQuery(pragma);
    while (rows.NextRow()) {
    }
    rows.Finalize();
    sqlite3_progress_handler(tw::SqliteHandle(db), 0, nullptr, nullptr);
    db.Close();
    return looks * 1000;
}

double TimeCheck(const wxString& path, tw::Integrity integrity, bool& usable)
{
    const auto begin = bench::Clock::now();
    const tw::DatabaseCheck check = tw::CheckDatabaseFile(path, tw::Database::Catalogue, integrity);
    const auto end = bench::Clock::now();
    usable = check.Usable();
    if (!usable)
        std::fprintf(stderr, "not usable: %s (%s)\n", static_cast<const char*>(check.why.utf8_str()),
                     static_cast<const char*>(check.detail.utf8_str()));
    return bench::Ms(begin, end);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CATALOGUE [RUNS]\n", argv[0]);
        return 2;
    }
    wxInitializer toolkit;
    const wxString path = wxString::FromUTF8(argv[1]);
    const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
    std::vector<double> quick;
    std::vector<double> whole;
    for (int i = 0; i < runs; ++i) {
        bool usable = false;
        quick.push_back(TimeCheck(path, tw::Integrity::Pages, usable));
        if (!usable)
            return 1;
        whole.push_back(TimeCheck(path, tw::Integrity::PagesAndIndexes, usable));
        if (!usable)
            return 1;
    }
    const bench::Spread q = bench::SpreadOf(quick);
    const bench::Spread w = bench::SpreadOf(whole);
    std::printf("bounds of a check: %lld steps, %ld ms\n", CInit::kCheckSteps, CInit::kCheckMilliseconds);
    std::printf("check of a file (quick_check):          median %.0f ms (%.0f-%.0f), %lld steps\n", q.median, q.min,
                q.max, StepsOf(path, "PRAGMA quick_check"));
    std::printf("check of an update (integrity_check):   median %.0f ms (%.0f-%.0f), %lld steps\n", w.median, w.min,
                w.max, StepsOf(path, "PRAGMA integrity_check"));
    std::printf("a start with an update waiting checks update and installed file: %.0f ms before, %.0f ms now\n",
                2 * q.median, w.median + q.median);
    return 0;
}
