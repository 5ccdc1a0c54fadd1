// A run of statements on one of the program's databases that is stored
// together or not at all.
#pragma once

class wxSQLite3Database;

namespace tw {

// While one lives, the statements run on its connection belong to one
// transaction: outside a transaction it begins one (deferred); inside a
// caller's transaction it is a savepoint of that transaction, which the
// caller's commit stores. What is not committed is rolled back when it ends.
class Transaction
{
public:
    // Throws wxSQLite3Exception when the database refuses to begin.
    explicit Transaction(wxSQLite3Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Keeps the statements run since it began. A refused commit (another
    // connection reading the database, a full disk) rolls them back and
    // throws the database's failure: nothing of them is stored, and the
    // connection is not left inside the transaction.
    void Commit();

private:
    // Undoes what was not committed; a failure to do so is ignored, as the
    // failure that led here is the one the caller reports.
    void RollBack() noexcept;

    wxSQLite3Database& m_db;
    bool m_outermost;
    bool m_open = true;
};

} // namespace tw
