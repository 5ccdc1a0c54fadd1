// The Basic window and the store it keeps its products and area in: the
// toggles, the product list and the Basic batch always agree, and the window
// never sends an area the user did not choose, whatever the databases say.
#include <wx/menu.h>
#include <wx/toplevel.h>

#include "basic/BasicFixtures.h"
#include "support/SeenBoxes.h"
#include "windows/transfer/filexfer.h"

using namespace basic_test;
using namespace xfer_test;
using tw::test::Ui;

namespace {

class BasicStoreTest : public BasicTest
{
protected:
    void SetUp() override
    {
        BasicTest::SetUp();
        WriteButtons(Catalogue(), Personality("Harbour", 100, 20, "bmpnw", "Harbour", "basic_pacific_northwest.png"));
        SetDescription("Harbour");
    }
    static int ErrorBoxes()
    {
        int n = 0;
        for (const auto& box : Ui().boxes)
            n += box.caption == "Error";
        return n;
    }
    bool TransferWindowShown() const
    {
        for (wxWindow* w : wxTopLevelWindows)
            if (w != window && w->IsShown())
                return true;
        return false;
    }
};

// A product whose row cannot be made (the batch's own record cannot be read)
// is not stored: the button springs back, no row, nothing in the batch, and
// a second press stores no duplicate once the store is whole again.
TEST_F(BasicStoreTest, ToggleWhoseRowCannotBeBuiltStoresNothing)
{
    BasicWindow* w = Open();
    tw::test::ResetUi();
    User().ExecuteUpdate("ALTER TABLE batches RENAME TO batches_away");
    Press(0);
    EXPECT_EQ(ErrorBoxes(), 1);
    EXPECT_FALSE(w->m_toggleButtons[0]->GetValue());
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(Items().empty()) << "the batch holds what the toggles and the list show";

    User().ExecuteUpdate("ALTER TABLE batches_away RENAME TO batches");
    Press(0);
    EXPECT_TRUE(w->m_toggleButtons[0]->GetValue());
    EXPECT_EQ(Rows(), std::vector<long>({0}));
    EXPECT_EQ(Items(), std::vector<wxString>({"bmpnw01"}));
}

// The user database held by another program: a press or a release changes
// neither the batch, nor the list, nor the button.
TEST_F(BasicStoreTest, TogglesOnALockedStoreChangeNothing)
{
    BasicWindow* w = Open();
    Press(1);
    ASSERT_EQ(Items(), std::vector<wxString>({"bmpnw02"}));
    wxSQLite3Database locker;
    locker.Open(dir / "zir_user.db");
    locker.ExecuteUpdate("BEGIN EXCLUSIVE");
    for (int position : {0, 1}) {
        SCOPED_TRACE(position);
        tw::test::ResetUi();
        const bool pressed = w->m_toggleButtons[position]->GetValue();
        Press(position);
        EXPECT_EQ(ErrorBoxes(), 1);
        EXPECT_EQ(w->m_toggleButtons[position]->GetValue(), pressed);
        EXPECT_EQ(Rows(), std::vector<long>({1}));
    }
    locker.ExecuteUpdate("ROLLBACK");
    EXPECT_EQ(Items(), std::vector<wxString>({"bmpnw02"}));
}

// A personality chosen from the menu while another program holds the
// catalogue, or the batch store: the one box names the database that is
// held (the catalogue is not the batch store), and the database's text is
// in the log only.
TEST_F(BasicStoreTest, APersonalityChosenOnAHeldDatabaseNamesThatDatabase)
{
    const struct {
        const char* file;
        const char* named;
    } cases[] = {
        {"zir.db", "The product database (zir.db)"},
        {"zir_user.db", "The batch store (zir_user.db)"},
    };
    BasicWindow* w = Open();
    ASSERT_FALSE(w->m_personalities.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        tw::test::ResetUi();
        tw::test::ClearLog();
        wxSQLite3Database holder;
        holder.Open(dir / c.file);
        holder.ExecuteUpdate("BEGIN EXCLUSIVE");
        wxCommandEvent choose(wxEVT_MENU, w->m_personalities[0].menuId);
        w->GetEventHandler()->ProcessEvent(choose);
        holder.ExecuteUpdate("ROLLBACK");
        holder.Close();
        ASSERT_EQ(Ui().boxes.size(), 1u);
        EXPECT_EQ(Ui().boxes[0].caption, "Error");
        EXPECT_EQ(Ui().boxes[0].message, wxString(c.named) + " is in use by another program, so this could not be "
                                                              "done. Please try again in a moment.");
        EXPECT_TRUE(tw::test::LogContains("database is locked"));
    }
}

// The Personality menu cannot be built: another program holds the catalogue,
// or its buttons table is missing. One box names the catalogue and why (the
// stored personality, which cannot be loaded either, adds none); the
// database's text is in the log only; the window opens without personalities.
TEST_F(BasicStoreTest, APersonalityMenuThatCannotBeReadIsToldInOneBox)
{
    const struct {
        const char* what;
        const char* why;
        const char* logged;
    } cases[] = {
        {"held by another program", "it is in use by another program", "database is locked"},
        {"buttons table missing", "it could not be read; the file may be damaged", "no such table"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool held = std::string(c.what) == "held by another program";
        wxSQLite3Database holder;
        if (held) {
            holder.Open(dir / "zir.db");
            holder.ExecuteUpdate("BEGIN EXCLUSIVE");
        } else {
            Catalogue().ExecuteUpdate("ALTER TABLE buttons RENAME TO buttons_away");
        }
        tw::test::ResetUi();
        tw::test::ClearLog();
        tw::test::SeenBoxes seen;
        if (window)
            window->Destroy();
        tw::test::Pump(20);
        BasicWindow* w = Open();
        EXPECT_TRUE(tw::test::RunLoopUntilIdle());
        if (held) {
            holder.ExecuteUpdate("ROLLBACK");
            holder.Close();
        } else {
            Catalogue().ExecuteUpdate("ALTER TABLE buttons_away RENAME TO buttons");
        }
        ASSERT_EQ(seen.All().size(), 1u) << tw::test::SeenBoxes::Listed(seen.All());
        ASSERT_EQ(Ui().boxes.size(), 1u);
        EXPECT_EQ(Ui().boxes[0].caption, "Error");
        const wxString box = Ui().boxes[0].message;
        EXPECT_TRUE(box.StartsWith(wxString("The personalities could not be read from the product database "
                                            "(zir.db): ") + c.why))
            << box;
        for (const char* technical : {c.logged, "[", "Buttons not found"})
            EXPECT_FALSE(box.Contains(technical)) << box;
        EXPECT_TRUE(tw::test::LogContains("Cannot read the personalities: "));
        EXPECT_TRUE(tw::test::LogContains(c.logged));
        EXPECT_TRUE(w->m_personalities.empty());
        EXPECT_EQ(w->GetMenuBar()->GetMenu(1)->GetMenuItemCount(), 0u);
        EXPECT_EQ(Description(), "Harbour") << "the stored personality stays";
    }
}

// The personalities cannot be read at start (the buttons query fails): the
// stored area is still the window's, and a Download would send it.
TEST_F(BasicStoreTest, AreaIsTheStoredOneWhenThePersonalityCannotBeRead)
{
    SetArea(30.5, -40.25, 12);
    Catalogue().ExecuteUpdate("ALTER TABLE buttons RENAME TO buttons_away");
    BasicWindow* w = Open();
    EXPECT_FLOAT_EQ(w->m_lat, 30.5f);
    EXPECT_FLOAT_EQ(w->m_lon, -40.25f);
    EXPECT_FLOAT_EQ(w->m_width, 12.0f);
}

// The stored area cannot be read at start (the user database is locked): a
// Download sends nothing while it still cannot be read, and the stored area,
// never the window's default, once it can.
TEST_F(BasicStoreTest, DownloadSendsOnlyTheStoredArea)
{
    SetArea(30.5, -40.25, 12);
    User().ExecuteUpdate("INSERT INTO batch_items (batchID,productID,status) VALUES (1,'bmpnw01',1)");
    wxSQLite3Database locker;
    locker.Open(dir / "zir_user.db");
    locker.ExecuteUpdate("BEGIN EXCLUSIVE");
    BasicWindow* w = Open();
    tw::test::ResetUi();
    Command(ID_BASIC_DOWNLOAD_BUTTON);
    tw::test::Pump(20);
    EXPECT_EQ(ErrorBoxes(), 1);
    EXPECT_EQ(FindXfer(), nullptr);
    locker.ExecuteUpdate("ROLLBACK");

    Command(ID_BASIC_DOWNLOAD_BUTTON);
    FileXfer* x = FindXfer();
    ASSERT_NE(x, nullptr);
    wxWeakRef<FileXfer> ref(x);
    double lat = 0, lon = 0;
    int width = 0;
    ASSERT_TRUE(wxGetApp().transferList.GetDefaultPosition(lat, lon, width));
    EXPECT_DOUBLE_EQ(lat, 30.5);
    EXPECT_DOUBLE_EQ(lon, -40.25);
    EXPECT_EQ(width, 12);
    EXPECT_FLOAT_EQ(w->m_lat, 30.5f);
    Click(x, FileXfer::ID_CLOSE_BUTTON);
    ASSERT_TRUE(tw::test::WaitFor([&] { return !ref; }));
    tw::test::Pump(30);
}

} // namespace
