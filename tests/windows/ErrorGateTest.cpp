// The error gate of the windows: a failure inside a command is told in one
// "Error" box in words (a database held by another program by its name and
// file, any other database failure without the wrapper's code; the
// database's own message in the log only) and one log line, the box belongs
// to the window the user works in, and an exception that still leaves an
// event handler is caught by the application and the loop runs on.
#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/log.h>
#include <wx/wxsqlite3.h>

#include "support/TestSupport.h"
#include "windows/common/ErrorGate.h"

namespace {

using tw::test::Ui;

int ErrorLines(const wxString& text)
{
    int n = 0;
    for (const auto& entry : tw::test::CapturedLog())
        n += entry.level == wxLOG_Error && entry.text.Contains(text);
    return n;
}

class ErrorGateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tw::test::ResetUi();
        tw::test::ClearLog();
        frame = new wxFrame(nullptr, wxID_ANY, "Gate");
        frame->Show();
        ASSERT_TRUE(tw::test::WaitFor([this] { return frame->IsShownOnScreen(); }));
    }
    void TearDown() override
    {
        frame->Destroy();
        tw::test::Pump(20);
        tw::test::ResetUi();
    }
    wxFrame* frame = nullptr;
};

// What the user is told of a batch store another program holds.
constexpr const char* kHeldText = "The batch store (zir_user.db) is in use by another program, so this could not be "
                                  "done. Please try again in a moment.";

TEST_F(ErrorGateTest, GuardedTellsWhatItCaughtOnceAndReportsIt)
{
    const struct {
        const char* name;
        std::function<void()> work;
        const char* shown;    // in the box; nullptr: ran through
        const char* logged;   // in the one log line
    } cases[] = {
        {"ran through", [] {}, nullptr, nullptr},
        {"store busy", [] { throw wxSQLite3Exception(5, "database is locked"); }, kHeldText, "database is locked"},
        {"store locked", [] { throw wxSQLite3Exception(6, "database table is locked"); }, kHeldText,
         "database table is locked"},
        {"store busy, extended code", [] { throw wxSQLite3Exception(517, "database is locked"); }, kHeldText,
         "database is locked"},
        {"store locked, extended code", [] { throw wxSQLite3Exception(262, "shared cache held"); }, kHeldText,
         "shared cache held"},
        {"a damaged store", [] { throw wxSQLite3Exception(11, "database disk image is malformed"); },
         "The batch store (zir_user.db) is damaged, so this could not be done.", "database disk image is malformed"},
        {"a damaged store whose database gave no text", [] { throw wxSQLite3Exception(11, ""); },
         "The batch store (zir_user.db) is damaged, so this could not be done.",
         "database disk image is malformed[11]: "},
        {"a full disk", [] { throw wxSQLite3Exception(13, "database or disk is full"); },
         "The disk holding the batch store (zir_user.db) is full, so nothing was changed.",
         "database or disk is full"},
        {"the program's own database error", [] { throw wxSQLite3Exception(WXSQLITE_ERROR, "not open"); },
         "not open", "WXSQLITE_ERROR[1000]: not open"},
        {"standard exception", [] { throw std::runtime_error("out of room"); }, "out of room", "out of room"},
        {"anything else", [] { throw 42; }, "An unexpected error ended the command.",
         "An unexpected error ended the command."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tw::test::ResetUi();
        tw::test::ClearLog();
        EXPECT_EQ(tw::Guarded(frame, c.work), c.shown == nullptr);
        if (!c.shown) {
            EXPECT_TRUE(Ui().boxes.empty());
            continue;
        }
        ASSERT_EQ(Ui().boxes.size(), 1u);
        EXPECT_EQ(Ui().boxes[0].caption, "Error");
        EXPECT_TRUE(Ui().boxes[0].message.Contains(c.shown)) << Ui().boxes[0].message;
        if (wxString(c.logged) != c.shown) {
            EXPECT_FALSE(Ui().boxes[0].message.Contains(c.logged)) << "the technical text is for the log";
        }
        EXPECT_FALSE(Ui().boxes[0].message.Contains("]: ")) << "the wrapper's code is for the log";
        EXPECT_TRUE(Ui().boxes[0].style & wxICON_ERROR);
        EXPECT_EQ(Ui().boxes[0].parent, frame) << "the window the user works in";
        EXPECT_EQ(ErrorLines(c.logged), 1);
        EXPECT_EQ(ErrorLines(kHeldText), 0) << "the log keeps the database's own text";
    }
}

// A database failure shown straight from a handler's own catch block reads
// as the gate's.
TEST_F(ErrorGateTest, ShowErrorOfADatabaseFailure)
{
    tw::ShowError(wxSQLite3Exception(5, "database is locked"), frame);
    tw::ShowError(wxSQLite3Exception(19, "constraint failed"), frame);
    tw::ShowError(wxSQLite3Exception(6, "table held"), frame, "Not stored: ", " (see the marks)");
    ASSERT_EQ(Ui().boxes.size(), 3u);
    EXPECT_EQ(Ui().boxes[0].message, kHeldText);
    EXPECT_EQ(Ui().boxes[1].message, "The batch store (zir_user.db) refused the change, so nothing was changed.");
    EXPECT_EQ(Ui().boxes[2].message, wxString("Not stored: ") + kHeldText + " (see the marks)");
    EXPECT_EQ(ErrorLines("database is locked"), 1);
    EXPECT_EQ(ErrorLines("constraint failed"), 1);
    EXPECT_EQ(ErrorLines("Not stored: "), 1);
    EXPECT_EQ(ErrorLines("table held (see the marks)"), 1);
    EXPECT_EQ(ErrorLines(kHeldText), 0) << "the log keeps the database's own text";
}

// Inside a toolkit callback (a drop) no box opens; it comes once the event
// is over.
TEST_F(ErrorGateTest, AfterEventShowsTheBoxOnceTheEventIsOver)
{
    EXPECT_FALSE(tw::Guarded(
        frame, [] { throw wxSQLite3Exception(5, "held by another program"); }, tw::ErrorTiming::AfterEvent));
    EXPECT_TRUE(Ui().boxes.empty());
    EXPECT_EQ(ErrorLines("held by another program"), 1);
    ASSERT_TRUE(tw::test::WaitFor([] { return !Ui().boxes.empty(); }));
    tw::test::Pump(20);
    ASSERT_EQ(Ui().boxes.size(), 1u);
    EXPECT_EQ(Ui().boxes[0].caption, "Error");
}

// A handler that lets a database error escape, reached as the toolkit
// delivers a click, a key or a menu command: the application reports it
// once the handler is over and the program handles the next event.
TEST_F(ErrorGateTest, AnExceptionLeavingAHandlerIsReportedAndTheLoopRunsOn)
{
    int later = 0;
    frame->Bind(wxEVT_MENU, [](wxCommandEvent&) { throw wxSQLite3Exception(5, "escaped the handler"); }, 1);
    frame->Bind(wxEVT_MENU, [&later](wxCommandEvent&) { ++later; }, 2);
    wxCommandEvent failing(wxEVT_MENU, 1);
    EXPECT_NO_THROW(frame->HandleWindowEvent(failing));
    EXPECT_TRUE(Ui().boxes.empty()) << "not inside the toolkit's callback";
    wxCommandEvent next(wxEVT_MENU, 2);
    frame->HandleWindowEvent(next);
    EXPECT_EQ(later, 1);
    ASSERT_TRUE(tw::test::WaitFor([] { return !Ui().boxes.empty(); }));
    tw::test::Pump(20);
    ASSERT_EQ(Ui().boxes.size(), 1u);
    EXPECT_EQ(Ui().boxes[0].caption, "Error");
    EXPECT_EQ(Ui().boxes[0].message, "One of the program's databases is in use by another program, so this could not "
                                      "be done. Please try again in a moment.")
        << "the net does not know which database failed";
    EXPECT_EQ(ErrorLines("escaped the handler"), 1);
}

// A failure of another database than the batch store, from a handler's own
// catch block: the box names that database and its file, never the batch
// store, and says a failure the program raised in its own sentence; the log
// keeps the database's message.
TEST_F(ErrorGateTest, ShowErrorNamesTheDatabaseThatFailed)
{
    const struct {
        const char* name;
        tw::Database db;
        wxSQLite3Exception e;
        const char* shown;
        const char* logged;
    } cases[] = {
        {"catalogue held", tw::Database::Catalogue, wxSQLite3Exception(5, "database is locked"),
         "The search could not be run: The product database (zir.db) is in use by another program, so this could "
         "not be done. Please try again in a moment.",
         "The search could not be run: "},
        {"marine zones held", tw::Database::MarineZones, wxSQLite3Exception(6, "database table is locked"),
         "The search could not be run: The marine-zones database (MarineZones.db) is in use by another program, so "
         "this could not be done. Please try again in a moment.",
         "database table is locked"},
        {"a store that took too long", tw::Database::MarineZones,
         wxSQLite3Exception(WXSQLITE_ERROR, "storing them took too long and was stopped; nothing was changed"),
         "The search could not be run: storing them took too long and was stopped; nothing was changed",
         "WXSQLITE_ERROR[1000]: storing them took too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tw::test::ResetUi();
        tw::test::ClearLog();
        tw::ShowError(c.e, c.db, frame, "The search could not be run: ");
        ASSERT_EQ(Ui().boxes.size(), 1u);
        EXPECT_EQ(Ui().boxes[0].caption, "Error");
        EXPECT_EQ(Ui().boxes[0].message, c.shown);
        EXPECT_FALSE(Ui().boxes[0].message.Contains("batch store"));
        EXPECT_EQ(Ui().boxes[0].parent, frame);
        EXPECT_EQ(ErrorLines(c.logged), 1);
        EXPECT_EQ(ErrorLines(c.e.GetMessage()), 1) << "the log keeps the database's message";
    }

    // A failure that carries the name of its database is told by that name,
    // from a handler's catch block and from the application's net alike.
    const tw::NamedDatabaseFailure named(wxSQLite3Exception(5, "database is locked"), tw::Database::Catalogue);
    const wxString catalogueHeld = "The product database (zir.db) is in use by another program, so this could not "
                                   "be done. Please try again in a moment.";
    tw::test::ResetUi();
    tw::ShowError(named, frame);
    frame->Bind(wxEVT_MENU, [&named](wxCommandEvent&) { throw named; }, 3);
    wxCommandEvent escaping(wxEVT_MENU, 3);
    EXPECT_NO_THROW(frame->HandleWindowEvent(escaping));
    ASSERT_TRUE(tw::test::WaitFor([] { return Ui().boxes.size() == 2; }));
    EXPECT_EQ(Ui().boxes[0].message, catalogueHeld);
    EXPECT_EQ(Ui().boxes[1].message, catalogueHeld);
}

} // namespace
