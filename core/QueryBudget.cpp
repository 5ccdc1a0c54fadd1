#include "core/QueryBudget.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include <wx/log.h>
#include <wx/wxsqlite3.h>

// After the wrapper, whose names some of SQLite's macros would replace.
#include <sqlite3.h>

#include "core/SqliteHandle.h"

namespace tw {

namespace {

// The connection's own SQLite handle, which the wrapper keeps to itself.
struct HandleOf : wxSQLite3Database {
    static sqlite3* Get(wxSQLite3Database& db)
    {
        return static_cast<sqlite3*>((db.*(&HandleOf::GetDatabaseHandle))());
    }
};

} // namespace

struct QueryBudget::Watch {
    std::mutex mutex;
    std::condition_variable wake;
    bool ended = false;
    std::thread thread;
};

sqlite3* SqliteHandle(wxSQLite3Database& db)
{
    return db.IsOpen() ? HandleOf::Get(db) : nullptr;
}

QueryBudget::QueryBudget(wxSQLite3Database& db, long long steps, long milliseconds)
{
    if (!db.IsOpen())
        return;
    m_handle = SqliteHandle(db);
    if (!m_handle)
        return;
    m_looksLeft = steps > 0 ? (steps + kStepsPerLook - 1) / kStepsPerLook : -1;
    m_timed = milliseconds > 0;
    m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    sqlite3_progress_handler(static_cast<sqlite3*>(m_handle), kStepsPerLook, &QueryBudget::OnProgress, this);
    if (m_timed) {
        m_watch = std::make_unique<Watch>();
        try {
            m_watch->thread = std::thread(&QueryBudget::WatchTheTime, this);
        } catch (const std::system_error& e) {
            // Without the thread the time is still looked at with the steps,
            // only less often.
            wxLogDebug("No thread to watch a query's time: %s", e.what());
            m_watch.reset();
        }
    }
}

QueryBudget::~QueryBudget()
{
    if (m_watch) {
        {
            std::lock_guard<std::mutex> lock(m_watch->mutex);
            m_watch->ended = true;
        }
        m_watch->wake.notify_one();
        m_watch->thread.join();
    }
    if (m_handle)
        sqlite3_progress_handler(static_cast<sqlite3*>(m_handle), 0, nullptr, nullptr);
}

// The watching thread: at the deadline, unless the budget has ended, the
// connection's running statements are interrupted (at the end of the step
// each is in). Under the lock, so that no interrupt comes after the end.
void QueryBudget::WatchTheTime()
{
    std::unique_lock<std::mutex> lock(m_watch->mutex);
    if (m_watch->wake.wait_until(lock, m_deadline, [this] { return m_watch->ended; }))
        return;
    m_exceeded = true;
    sqlite3_interrupt(static_cast<sqlite3*>(m_handle));
}

int QueryBudget::OnProgress(void* self)
{
    QueryBudget& budget = *static_cast<QueryBudget*>(self);
    if (budget.m_looksLeft == 0 || (budget.m_timed && std::chrono::steady_clock::now() >= budget.m_deadline)) {
        budget.m_exceeded = true;
        return 1;
    }
    if (budget.m_looksLeft > 0)
        --budget.m_looksLeft;
    return 0;
}

} // namespace tw
