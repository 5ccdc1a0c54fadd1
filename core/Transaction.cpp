#include "core/Transaction.h"

#include <wx/wxsqlite3.h>

namespace tw {

namespace {

// The savepoint of a Transaction inside a caller's transaction. Savepoints
// of the same name nest: each release or rollback acts on the latest.
const char kSavepoint[] = "tw_unit";

} // namespace

Transaction::Transaction(wxSQLite3Database& db) : m_db(db), m_outermost(db.GetAutoCommit())
{
    if (m_outermost)
        m_db.Begin();
    else
        m_db.Savepoint(kSavepoint);
}

Transaction::~Transaction()
{
    if (m_open)
        RollBack();
}

void Transaction::Commit()
{
    try {
        if (m_outermost)
            m_db.Commit();
        else
            m_db.ReleaseSavepoint(kSavepoint);
        m_open = false;
    } catch (const wxSQLite3Exception&) {
        // A COMMIT refused for a lock leaves the transaction open.
        RollBack();
        throw;
    }
}

void Transaction::RollBack() noexcept
{
    m_open = false;
    try {
        // A database may already have rolled the whole transaction back
        // itself (after a full disk or an I/O error).
        if (m_db.GetAutoCommit())
            return;
        if (m_outermost) {
            m_db.Rollback();
        } else {
            m_db.Rollback(kSavepoint);
            m_db.ReleaseSavepoint(kSavepoint);
        }
    } catch (...) {
    }
}

} // namespace tw
