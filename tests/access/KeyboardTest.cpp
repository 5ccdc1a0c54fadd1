// The main windows with the keyboard only, keys pressed as a user presses
// them (through the X server): Tab reaches every picture button, and Space
// and Return press the one that has the focus; Space ticks and unticks the
// current item of the Portal's suggestions; Tab takes the content wizard's
// button row in the order it stands on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include "access/AccessFixtures.h"
#include "portal/PortalFixtures.h"
#include "startup/StartupFixtures.h"
#include "platform/Locations.h"
#include "windows/common/PictureButton.h"
#include "windows/common/checktreectrl.h"
#include "windows/portal/loadwindow.h"
#include "windows/wizard/contentwizard.h"
#include "xferwindow/XferFixtures.h"
#include "windows/wizard/wizardnavigator.h"
#include "windows/wizard/wizardpagebase.h"

using namespace access_test;

namespace {

// Clicks that reached the buttons, by id. The buttons' own handler keeps a
// click from going on to the window, so nothing else happens.
class ClickRecorder
{
public:
    explicit ClickRecorder(const std::vector<wxPictureButton*>& buttons)
    {
        for (wxPictureButton* b : buttons)
            b->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { m_clicks.push_back(e.GetId()); });
    }
    size_t Count() const { return m_clicks.size(); }
    int Last() const { return m_clicks.empty() ? 0 : m_clicks.back(); }

private:
    std::vector<int> m_clicks;
};

struct TabWalk {
    std::set<wxWindow*> reached;
    std::map<int, std::string> unpressed;   // id -> which key did not press it
};

// Presses Tab until the focus has gone round the window; at every picture
// button it lands on, presses Space and Return and checks each sends one
// click of that button.
TabWalk WalkWithTab(wxWindow* top, const std::vector<wxPictureButton*>& buttons, ClickRecorder& clicks)
{
    TabWalk walk;
    const std::set<wxWindow*> wanted(buttons.begin(), buttons.end());
    int sinceNew = 0;
    for (int presses = 0; presses < 400 && sinceNew < 60; ++presses) {
        wxWindow* before = wxWindow::FindFocus();
        PressKey(WXK_TAB);
        tw::test::WaitFor([&] { return wxWindow::FindFocus() != before; });
        wxWindow* now = wxWindow::FindFocus();
        ++sinceNew;
        if (!now)
            continue;   // on a part of the toolkit's own (a wizard's button row)
        if (wxGetTopLevelParent(now) != top)
            break;
        if (!wanted.count(now) || walk.reached.count(now))
            continue;
        walk.reached.insert(now);
        sinceNew = 0;
        for (int key : {WXK_SPACE, WXK_RETURN}) {
            const size_t count = clicks.Count();
            PressKey(key);
            if (!tw::test::WaitFor([&] { return clicks.Count() > count; }) || clicks.Last() != now->GetId() ||
                clicks.Count() != count + 1)
                walk.unpressed[now->GetId()] += key == WXK_SPACE ? "Space " : "Return ";
        }
        if (walk.reached.size() == wanted.size())
            break;
    }
    return walk;
}

std::string Missing(const std::vector<wxPictureButton*>& buttons, const TabWalk& walk)
{
    std::string missing;
    for (wxPictureButton* b : buttons)
        if (!walk.reached.count(b))
            missing += std::to_string(b->GetId()) + " \"" + b->GetToolTipText().utf8_string() + "\"; ";
    return missing;
}

} // namespace

TEST_F(AccessTest, TabReachesEveryPictureButtonAndSpaceOrReturnPressesIt)
{
    xfer_test::QuickClose quick;
    CFileList list;
    for (const char* mode : {"LoadWindow", "Basic", "transfer"}) {
        SCOPED_TRACE(mode);
        wxWindow* top = std::string(mode) == "transfer" ? OpenTransferWindow(list) : Start(mode);
        ASSERT_NE(top, nullptr);
        top->Raise();
        ASSERT_TRUE(tw::test::WaitFor([top] { return wxWindow::FindFocus() &&
                                                     wxGetTopLevelParent(wxWindow::FindFocus()) == top; }))
            << "the window never got the keyboard focus";
        const std::vector<wxPictureButton*> buttons = PictureButtons(top, true);
        ASSERT_FALSE(buttons.empty());
        ClickRecorder clicks(buttons);
        const TabWalk walk = WalkWithTab(top, buttons, clicks);
        EXPECT_EQ(Missing(buttons, walk), "") << "not reached with Tab";
        for (const auto& [id, keys] : walk.unpressed)
            ADD_FAILURE() << "button " << id << " not pressed by " << keys;
        // The last button reached shows its focus frame.
        tw::test::Screenshot(top, wxFileName::GetTempDir() + "/tw-keyboard-" + mode + ".png");
        if (auto* xfer = dynamic_cast<FileXfer*>(top))
            xfer_test::CloseAndWait(xfer);
        startup_test::ResetApp();
    }
}

// The wizard's page strip over the Portal: a page opens with the focus on
// its own first control and Return goes on to Next, as before the strip took
// the focus; Tab then reaches the strip's eleven buttons, and Space and
// Return press them.
TEST_F(AccessTest, TabReachesTheWizardStripAndReturnStillGoesToNext)
{
    wxWindow* portal = Start("LoadWindow");
    ASSERT_NE(portal, nullptr);
    ContentWizard wizard(portal, ID_CONTENTWIZARD);
    bool stepsRan = false;
    // A step that stops early leaves the wizard open: it is ended once the
    // guard has passed after the steps.
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (wizard.IsModal())
            wizard.EndModal(wxID_CANCEL);
    });
    wizard.CallAfter([&] {
        [&] {
            stepsRan = true;
            tw::test::WaitFor([&] { return wizard.IsShownOnScreen(); });
            wxWizardPage* first = wizard.GetCurrentPage();
            ASSERT_TRUE(tw::test::WaitFor([&] { return wxWindow::FindFocus() != nullptr; }));
            EXPECT_EQ(dynamic_cast<wxPictureButton*>(wxWindow::FindFocus()), nullptr)
                << "the page opens with the focus on the strip";
            PressKey(WXK_RETURN);
            ASSERT_TRUE(tw::test::WaitFor([&] { return wizard.GetCurrentPage() != first; }))
                << "Return did not go on to Next";
            EXPECT_EQ(wizard.GetCurrentPage(), first->GetNext());
            tw::test::Pump(100);

            auto* page = dynamic_cast<ContentWizardPage*>(wizard.GetCurrentPage());
            ASSERT_NE(page, nullptr);
            const std::vector<wxPictureButton*> buttons = PictureButtons(page->GetNavigator());
            EXPECT_EQ(buttons.size(), 11u);
            ClickRecorder clicks(buttons);
            const TabWalk walk = WalkWithTab(&wizard, buttons, clicks);
            EXPECT_EQ(Missing(buttons, walk), "") << "not reached with Tab";
            for (const auto& [id, keys] : walk.unpressed)
                ADD_FAILURE() << "strip button " << id << " not pressed by " << keys;
            wizard.EndModal(wxID_CANCEL);
        }();
        if (wizard.IsModal())
            guard.StartOnce(tw::test::kHangGuardMs);
    });
    wizard.RunFromPage(1);
    EXPECT_TRUE(stepsRan);
}

namespace {

// The Portal's suggestions tree with the keyboard: the tree has the focus and
// the arrow keys move its current item.
class SuggestionsByKeyboard : public AccessTest
{
protected:
    // The first three weather charts of the seed catalogue (one chart type)
    // in the Wizard batch, the first two ticked; the program started in the
    // Portal, the keyboard in its suggestions tree.
    void SetUp() override
    {
        AccessTest::SetUp();
        ids = tw::test::QueryTexts(tw::UserDataDir() + "/DB/zir.db",
                                   "SELECT FileID FROM products WHERE Category='Weather Charts' AND FileID<>'' "
                                   "ORDER BY FileID LIMIT 3");
        ASSERT_EQ(ids.size(), 3u);
        for (size_t i = 0; i < ids.size(); ++i)
            tw::test::Exec(UserDb(), wxString::Format("INSERT INTO batch_items (batchID,productID,status) "
                                                      "VALUES (2,'%s',%d)",
                                                      ids[i], i < 2 ? 1 : 0));
        auto* portal = dynamic_cast<LoadWindow*>(Start("LoadWindow"));
        ASSERT_NE(portal, nullptr);
        tree = portal->m_checkTree;
        ASSERT_EQ(portal_test::Describe(*tree).size(), 5u) << "a category, a chart type, three items";
        portal->Raise();
        tree->SetFocus();
        ASSERT_TRUE(tw::test::WaitFor([this] { return wxWindow::FindFocus() == tree; }))
            << "the tree never got the keyboard focus";
        auto count = [this](wxCheckTreeCtrlEvent& e) {
            ++notices;
            e.Skip();
        };
        tree->Bind(wxEVT_CKTR_ITEM_SELECTED, count);
        tree->Bind(wxEVT_CKTR_ITEM_UNSELECTED, count);
    }

    static wxString UserDb() { return tw::UserDataDir() + "/DB/zir_user.db"; }
    int Stored(const wxString& id)
    {
        return tw::test::QueryInt(UserDb(), "SELECT status FROM batch_items WHERE batchID=2 AND productID='" + id +
                                                "'");
    }

    // Moves the current item with Home and Down, as a user does, to the
    // item with this record id.
    bool MoveTo(const wxString& recordId)
    {
        const wxTreeItemId target = portal_test::FindRecord(*tree, recordId);
        if (!target.IsOk())
            return false;
        wxTreeItemIdValue cookie;
        const wxTreeItemId first = tree->GetFirstChild(tree->GetRootItem(), cookie);
        PressKey(WXK_HOME);
        if (!tw::test::WaitFor([&] { return tree->GetFocusedItem() == first; }))
            return false;
        for (int presses = 0; presses < 10 && tree->GetFocusedItem() != target; ++presses) {
            const wxTreeItemId before = tree->GetFocusedItem();
            PressKey(WXK_DOWN);
            tw::test::WaitFor([&] { return tree->GetFocusedItem() != before; });
        }
        return tree->GetFocusedItem() == target;
    }

    // Space on an item with a box: true once the tree has sent its notice
    // of the change (whether or not a handler vetoed it).
    bool SpaceOnItem()
    {
        const int before = notices;
        PressKey(WXK_SPACE);
        return tw::test::WaitFor([&] { return notices > before; });
    }
    // Space on a grouping node, then Down: true once the current item has
    // moved on, by when Space has been handled.
    bool SpaceOnGroup()
    {
        const wxTreeItemId before = tree->GetFocusedItem();
        PressKey(WXK_SPACE);
        PressKey(WXK_DOWN);
        return tw::test::WaitFor([&] { return tree->GetFocusedItem() != before; });
    }

    std::vector<wxString> ids;
    wxCheckTreeCtrl* tree = nullptr;
    int notices = 0;   // the tree's notices of a change about to be made
};

} // namespace

// Space on an item ticks it or unticks it and stores that at once, as a
// click on its box does; on a category or chart type it changes nothing.
TEST_F(SuggestionsByKeyboard, SpaceTicksAndUnticksTheCurrentItemAndStoresIt)
{
    struct Step {
        const char* what;
        size_t item;
        bool checked;   // after Space
        int stored;
    };
    const Step steps[] = {
        {"a ticked item left out", 1, false, 0},
        {"and taken back", 1, true, 1},
        {"an unticked item taken", 2, true, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(MoveTo(ids[step.item]));
        ASSERT_TRUE(SpaceOnItem()) << "Space sent no notice";
        const wxTreeItemId item = portal_test::FindRecord(*tree, ids[step.item]);
        EXPECT_EQ(tree->IsChecked(item), step.checked);
        EXPECT_EQ(Stored(ids[step.item]), step.stored);
        EXPECT_EQ(tree->GetFocusedItem(), item) << "the current item stays";
        if (&step == &steps[0])
            tw::test::Screenshot(wxGetTopLevelParent(tree),
                                 wxFileName::GetTempDir() + "/tw-keyboard-suggestions-space.png");
    }
    EXPECT_EQ(notices, 3);

    // The grouping nodes have no box: Space on them changes nothing.
    const std::vector<std::string> before = portal_test::Describe(*tree);
    const wxTreeItemId chartType = tree->GetItemParent(portal_test::FindRecord(*tree, ids[0]));
    for (const wxTreeItemId& group : {chartType, tree->GetItemParent(chartType)}) {
        SCOPED_TRACE(tree->GetRecordId(group).utf8_string());
        ASSERT_TRUE(MoveTo(tree->GetRecordId(group)));
        ASSERT_TRUE(SpaceOnGroup());
        EXPECT_EQ(portal_test::Describe(*tree), before);
    }
    EXPECT_EQ(notices, 3);
    EXPECT_EQ((std::vector<int> {Stored(ids[0]), Stored(ids[1]), Stored(ids[2])}), (std::vector<int> {1, 1, 1}));
}

// What holds for a click holds for Space: a handler's veto keeps the mark
// and the stored status, and a store that refuses the write keeps the mark
// showing what is stored and tells the user once.
TEST_F(SuggestionsByKeyboard, SpaceIsVetoedAndRefusedAsAClickIs)
{
    ASSERT_TRUE(MoveTo(ids[2]));
    const wxTreeItemId item = portal_test::FindRecord(*tree, ids[2]);
    auto veto = [](wxCheckTreeCtrlEvent& e) {
        e.Veto();
        e.Skip();
    };
    tree->Bind(wxEVT_CKTR_ITEM_SELECTED, veto);
    ASSERT_TRUE(SpaceOnItem());
    EXPECT_FALSE(tree->IsChecked(item)) << "vetoed";
    EXPECT_EQ(Stored(ids[2]), 0);
    tree->Unbind(wxEVT_CKTR_ITEM_SELECTED, veto);

    wxGetApp().GetUserDb()->ExecuteUpdate(
        "CREATE TRIGGER refuse BEFORE UPDATE ON batch_items BEGIN SELECT RAISE(ABORT, 'no writes now'); END");
    tw::test::ResetUi();
    ASSERT_TRUE(SpaceOnItem());
    EXPECT_FALSE(tree->IsChecked(item)) << "the mark shows what is stored";
    EXPECT_EQ(Stored(ids[2]), 0);
    ASSERT_EQ(tw::test::Ui().boxes.size(), 1u);
    EXPECT_EQ(tw::test::Ui().boxes[0].caption, "Error");
    EXPECT_TRUE(tw::test::Ui().boxes[0].message.StartsWith("The download selection could not be stored"))
        << tw::test::Ui().boxes[0].message;

    wxGetApp().GetUserDb()->ExecuteUpdate("DROP TRIGGER refuse");
    tw::test::ResetUi();
    ASSERT_TRUE(SpaceOnItem());
    EXPECT_TRUE(tree->IsChecked(item)) << "a later Space works";
    EXPECT_EQ(Stored(ids[2]), 1);
    EXPECT_TRUE(tw::test::Ui().boxes.empty());
}

// The wizard as the first run opens it: from Help, Tab goes Back, Next,
// Cancel, one after the other as the buttons stand from left to right, then
// through the page and round to Help again.
TEST_F(AccessTest, TabTakesTheWizardButtonsInTheirScreenOrder)
{
    std::vector<std::string> order;
    std::string screenOrder;
    const bool ran = RunFirstRunWizard([&](ContentWizard* wizard) {
        // On the welcome page Back is off; the next page has all four.
        wxWizardPage* welcome = wizard->GetCurrentPage();
        wxCommandEvent next(wxEVT_BUTTON, wxID_FORWARD);
        next.SetEventObject(wizard->FindWindow(wxID_FORWARD));
        wizard->FindWindow(wxID_FORWARD)->GetEventHandler()->ProcessEvent(next);
        ASSERT_TRUE(tw::test::WaitFor([&] { return wizard->GetCurrentPage() != welcome; }));
        tw::test::Pump(150);

        const std::map<int, std::string> names = {
            {wxID_HELP, "Help"}, {wxID_BACKWARD, "Back"}, {wxID_FORWARD, "Next"}, {wxID_CANCEL, "Cancel"}};
        std::vector<std::pair<int, std::string>> byPosition;
        for (const auto& [id, name] : names) {
            wxWindow* button = wizard->FindWindow(id);
            ASSERT_NE(button, nullptr) << name;
            ASSERT_TRUE(button->IsEnabled() && button->IsShownOnScreen()) << name;
            byPosition.push_back({button->GetScreenPosition().x, name});
        }
        std::sort(byPosition.begin(), byPosition.end());
        for (const auto& [x, name] : byPosition)
            screenOrder += name + " ";

        wxWindow* help = wizard->FindWindow(wxID_HELP);
        help->SetFocus();
        ASSERT_TRUE(tw::test::WaitFor([help] { return wxWindow::FindFocus() == help; }));
        order.push_back("Help");
        // Each stop by its button's name, or "page" for the page's controls
        // (one entry however many are passed).
        for (int presses = 0; presses < 120; ++presses) {
            wxWindow* before = wxWindow::FindFocus();
            PressKey(WXK_TAB);
            tw::test::WaitFor([&] { return wxWindow::FindFocus() != before; });
            wxWindow* now = wxWindow::FindFocus();
            const auto found = now ? names.find(now->GetId()) : names.end();
            const bool rowButton = found != names.end() && now->GetParent() == wizard;
            const std::string stop = rowButton ? found->second : "page";
            if (stop != order.back())
                order.push_back(stop);
            if (now == help)
                break;
        }
        tw::test::Screenshot(wizard, wxFileName::GetTempDir() + "/tw-keyboard-wizard-buttons.png");
    });
    ASSERT_TRUE(ran) << "the first run opened no wizard";
    EXPECT_EQ(screenOrder, "Help Back Next Cancel ");
    EXPECT_EQ(order, (std::vector<std::string> {"Help", "Back", "Next", "Cancel", "page", "Help"}));
}
