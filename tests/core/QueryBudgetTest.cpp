// The bound on what one connection may work through: a statement that goes
// beyond it fails instead of running on, and the connection is free again
// once the bound is gone.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <wx/wxsqlite3.h>

#include "core/QueryBudget.h"
#include "support/HangGuard.h"
#include "support/TestSupport.h"

namespace {

// Never ends, and never yields a row: a sort of an unbounded sequence.
const char kEndless[] = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT i FROM n ORDER BY i";
// Ends after some 5 million steps.
const char kLong[] = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500000) "
                     "SELECT count(*) FROM n";

long long Count(wxSQLite3Database& db)
{
    wxSQLite3ResultSet rs = db.ExecuteQuery(kLong);
    return rs.NextRow() ? rs.GetInt64(0).GetValue() : -1;
}

} // namespace

TEST(QueryBudget, StatementsBeyondTheBudgetFailAndTheConnectionIsFreeAfterwards)
{
    tw::test::TempDir dir;
    wxSQLite3Database db;
    db.Open(dir / "b.db");
    const struct {
        const char* what;
        long long steps;
        long milliseconds;
    } bounds[] = {
        {"steps", 1000000, 0},
        {"time", 0, 200},
        {"both, steps first", 1000000, 600000},
        {"both, time first", 100000000000LL, 200},
    };
    for (const auto& b : bounds) {
        SCOPED_TRACE(b.what);
        {
            tw::QueryBudget budget(db, b.steps, b.milliseconds);
            EXPECT_THROW(db.ExecuteQuery(kEndless), wxSQLite3Exception);
            EXPECT_TRUE(budget.Exceeded());
        }
        // Bound gone: a statement of more steps than the budget runs to its end.
        EXPECT_EQ(Count(db), 500000);
    }

    // Within the budget nothing is stopped, and a budget without any limit
    // stops nothing either.
    for (const long long steps : {100000000LL, 0LL}) {
        tw::QueryBudget budget(db, steps, 0);
        EXPECT_EQ(Count(db), 500000);
        EXPECT_FALSE(budget.Exceeded());
    }
}

namespace {

// A step as slow as the test makes it: each call lasts until the budget it
// is given has run out (or the hang guard has passed), however fast or busy
// the machine. No look at the step count comes while it runs.
class StepUntilTheTimeIsUp : public wxSQLite3ScalarFunction
{
public:
    void Execute(wxSQLite3FunctionContext& ctx) override
    {
        ++calls;
        const auto guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(tw::test::kHangGuardMs);
        while (!budget->Exceeded()) {
            if (std::chrono::steady_clock::now() > guard) {
                gaveUp = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (firstSeen == std::chrono::steady_clock::time_point())
            firstSeen = std::chrono::steady_clock::now();
        ctx.SetResult(1);
    }

    const tw::QueryBudget* budget = nullptr;
    int calls = 0;
    bool gaveUp = false;
    std::chrono::steady_clock::time_point firstSeen;
};

} // namespace

// A statement of few steps that are each slow (a costly function, say) is
// stopped by the time, not by the count of its steps: here no step ends
// before the time is up, and the statement would never end by itself. It
// fails at the end of the step it is in once the time has come, and not
// before.
TEST(QueryBudget, TimeBoundStopsAStatementOfFewSlowStepsSoonAfterTheTime)
{
    tw::test::TempDir dir;
    wxSQLite3Database db;
    db.Open(dir / "b.db");
    StepUntilTheTimeIsUp step;
    ASSERT_TRUE(db.CreateFunction("step_until_the_time_is_up", 1, step));
    const char slow[] = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                        "SELECT sum(step_until_the_time_is_up(i)) FROM n";
    const long bound = 300;
    for (const long long steps : {0LL, 100000000000LL}) {
        SCOPED_TRACE(steps);
        step = StepUntilTheTimeIsUp();
        const auto start = std::chrono::steady_clock::now();
        {
            tw::QueryBudget budget(db, steps, bound);
            step.budget = &budget;
            EXPECT_THROW(db.ExecuteQuery(slow), wxSQLite3Exception);
            EXPECT_TRUE(budget.Exceeded());
        }
        EXPECT_FALSE(step.gaveUp) << "the time bound did not stop a step that outlasted it";
        EXPECT_GE(step.calls, 1);
        EXPECT_GE(step.firstSeen - start, std::chrono::milliseconds(bound)) << "stopped before its time";
        EXPECT_EQ(Count(db), 500000);
    }
}
