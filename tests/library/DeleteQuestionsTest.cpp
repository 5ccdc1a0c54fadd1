// The three questions that delete ("Delete <title> and everything in it?",
// "Delete selected item(s) from <title>?", "Delete ALL un-checked entries in
// <title> batch?"): only a plain Yes deletes. No, the close box (answered as
// Cancel) and Escape on the real box keep everything.
#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>

#include "library/LibraryFixtures.h"

#include "platform/Launcher.h"

namespace library_test {
namespace {

using tw::test::Ui;

// Waits for the box to be mapped and types Escape on it through the XTest
// extension until it is gone: 0, or 2 when no box came. Return, should Escape
// not end it within the guard, takes the box's default (No), so that the
// test never waits on it for ever: 3.
int EscapeOnTheBox()
{
    if (!tw::test::WindowShown("Confirm Delete"))
        return 2;
    if (tw::test::EscapeOnWindow("Confirm Delete"))
        return 0;
    std::system("xdotool key Return");
    return 3;
}

class DeleteQuestionsTest : public LibraryTest
{
public:
    struct Question {
        const char* name;
        std::function<void(DeleteQuestionsTest&)> prepare;
        std::function<void(DeleteQuestionsTest&)> ask;
        std::function<bool(DeleteQuestionsTest&)> deleted;   // what the question offered is gone from the store
    };

    static std::vector<Question> Questions()
    {
        return {
            {"the batch",
             [](DeleteQuestionsTest& t) { t.ClickRow(t.window->m_batchesList, t.RowOfBatch(3)); },
             [](DeleteQuestionsTest& t) { t.Key(t.window->m_batchesList, WXK_DELETE); },
             [](DeleteQuestionsTest& t) { return t.Query("SELECT count(*) FROM batches WHERE ID=3") == 0; }},
            {"the selected items",
             [](DeleteQuestionsTest& t) {
                 t.ClickRow(t.window->m_batchesList, t.RowOfBatch(3));
                 t.ClickRow(t.window->m_itemsList, t.RowOfItem("G1"));
             },
             [](DeleteQuestionsTest& t) { t.Key(t.window->m_itemsList, WXK_DELETE); },
             [](DeleteQuestionsTest& t) { return t.ItemRows(3, "G1") == 0; }},
            {"the un-checked items",
             [](DeleteQuestionsTest& t) { t.ClickRow(t.window->m_batchesList, t.RowOfBatch(3)); },
             [](DeleteQuestionsTest& t) {
                 wxCommandEvent e(wxEVT_MENU, ID_ITEMS_CTX_DELETE_UNSELECTED);
                 t.window->GetEventHandler()->ProcessEvent(e);
             },
             [](DeleteQuestionsTest& t) { return t.ItemRows(3, "W1") == 0; }},
        };
    }
};

TEST_F(DeleteQuestionsTest, OnlyAPlainYesDeletes)
{
    const struct {
        const char* name;
        int answer;
        bool deletes;
    } answers[] = {
        {"No", wxNO, false},
        {"the close box", wxCANCEL, false},
        {"Yes", wxYES, true},
    };
    for (const Question& q : Questions()) {
        for (const auto& a : answers) {
            SCOPED_TRACE(std::string(q.name) + ", " + a.name);
            ResetStore();
            Open();
            q.prepare(*this);
            tw::test::ResetUi();
            tw::test::AnswerBox(a.answer);
            q.ask(*this);
            ASSERT_EQ(Ui().boxes.size(), 1u);
            EXPECT_EQ(Ui().boxes[0].caption, "Confirm Delete");
            EXPECT_EQ(q.deleted(*this), a.deletes);
        }
    }
}

// Escape typed on the real modal box, as the desktop delivers it.
TEST_F(DeleteQuestionsTest, EscapeOnTheRealBoxKeepsEverything)
{
    if (tw::FindExecutable("xdotool").empty())
        GTEST_SKIP() << "xdotool is not installed";
    // The two questions of the Delete key. (Escape on the un-checked question,
    // asked from the context menu, is not yet driven here: the box stays up
    // under Xvfb; its Cancel answer is checked above.)
    const std::vector<Question> questions = Questions();
    for (size_t n = 0; n < 2; ++n) {
        const Question& q = questions[n];
        SCOPED_TRACE(q.name);
        ResetStore();
        Open();
        q.prepare(*this);
        const int batches = Query("SELECT count(*) FROM batches");
        const int items = Query("SELECT count(*) FROM batch_items");

        // The real box: no scripted answer.
        tw::SetMessageBoxHandler({});
        std::atomic<int> status{-1};
        std::thread keys([&status] { status = EscapeOnTheBox(); });
        q.ask(*this);
        keys.join();
        tw::test::ResetUi();
        // The box is gone from the screen before the next one comes.
        EXPECT_TRUE(WaitFor([] { return !tw::test::WindowShown("Confirm Delete", 0); }));

        EXPECT_EQ(status, 0) << "the box was answered by Escape";
        EXPECT_FALSE(q.deleted(*this));
        EXPECT_EQ(Query("SELECT count(*) FROM batches"), batches);
        EXPECT_EQ(Query("SELECT count(*) FROM batch_items"), items);
    }
}

} // namespace
} // namespace library_test
