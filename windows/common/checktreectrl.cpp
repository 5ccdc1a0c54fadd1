/*
 * Implements a tree control whose item images stand for check marks, plus the helpers that fill it
 * from the Wizard batch and run that batch's download. The constructor builds three pictures into
 * the image list, and an item's image index then is its state: checked, unchecked or no box. A
 * click on a box or Space goes through Toggle, which sends a vetoable event, stores the status
 * through CBatchFolder and only then changes the mark. A right click changes a whole subtree in
 * one transaction. Any failed write resets the marks from the store through ShowStoredMarks and
 * tells the user once.
 */
#include "windows/common/checktreectrl.h"

#include <optional>
#include <unordered_map>

#include <wx/image.h>
#include <wx/frame.h>
#include <wx/imaglist.h>
#include <wx/log.h>
#include <wx/toplevel.h>
#include <wx/wxsqlite3.h>

#include "windows/common/Shell.h"
#include "core/Transaction.h"
#include "model/BatchDB.h"
#include "platform/Locations.h"
#include "platform/UiHooks.h"
#include "windows/common/SuggestionGroups.h"
#include "windows/common/ErrorGate.h"

// The two event types declared in the header are defined here; Toggle sends one of them before a
// mark changes.
wxDEFINE_EVENT(wxEVT_CKTR_ITEM_SELECTED, wxCheckTreeCtrlEvent);
wxDEFINE_EVENT(wxEVT_CKTR_ITEM_UNSELECTED, wxCheckTreeCtrlEvent);

namespace {

// The batch whose item statuses every store read and write in this file uses.
constexpr int kWizardBatch = 2;

// The two boxes: a dark blue frame with a light fill shading down to white,
// the top and bottom rows and the outer columns transparent; the checked one
// with a green tick.
const char* const Checkbox_on_xpm[] = {
    "16 16 9 1",
    "  c None",
    "b c #185284",
    "1 c #E7E7DE",
    "2 c #ECECE4",
    "3 c #F1F1EB",
    "4 c #F5F5F1",
    "5 c #FAFAF8",
    "6 c #FFFFFF",
    "g c #21A521",
    "                ",
    " bbbbbbbbbbbbbb ",
    " b111111111111b ",
    " b111111111111b ",
    " b222222222gg2b ",
    " b22222222ggg2b ",
    " b3333333ggg33b ",
    " b3gg333ggg333b ",
    " b4ggg4ggg4444b ",
    " b44ggggg44444b ",
    " b555ggg555555b ",
    " b5555g5555555b ",
    " b666666666666b ",
    " b666666666666b ",
    " bbbbbbbbbbbbbb ",
    "                ",
};

const char* const Checkbox_off_xpm[] = {
    "16 16 8 1",
    "  c None",
    "b c #185284",
    "1 c #E7E7DE",
    "2 c #ECECE4",
    "3 c #F1F1EB",
    "4 c #F5F5F1",
    "5 c #FAFAF8",
    "6 c #FFFFFF",
    "                ",
    " bbbbbbbbbbbbbb ",
    " b111111111111b ",
    " b111111111111b ",
    " b222222222222b ",
    " b222222222222b ",
    " b333333333333b ",
    " b333333333333b ",
    " b444444444444b ",
    " b444444444444b ",
    " b555555555555b ",
    " b555555555555b ",
    " b666666666666b ",
    " b666666666666b ",
    " bbbbbbbbbbbbbb ",
    "                ",
};

// A picture of exactly side x side with transparent parts: the image list
// takes no other size (a wider picture would be cut into several images and
// shift every later index).
wxBitmap ImageListPicture(wxImage image, int side)
{
    // A picture that failed to load, such as a missing logo file, still becomes a fully
    // transparent square, so the image list always receives an entry at that index.
    if (!image.IsOk()) {
        image.Create(side, side);
        image.InitAlpha();
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                image.SetAlpha(x, y, 0);
    } else if (image.GetWidth() != side || image.GetHeight() != side) {
        // A picture of another size is scaled to the list's side, for example a 32x32 logo to
        // 16x16, so it takes exactly one image slot.
        image.Rescale(side, side, wxIMAGE_QUALITY_HIGH);
    }
    // A picture with neither alpha nor mask is given an alpha channel before it becomes a bitmap.
    if (!image.HasAlpha() && !image.HasMask())
        image.InitAlpha();
    return wxBitmap(image);
}

} // namespace

wxBEGIN_EVENT_TABLE(wxCheckTreeCtrl, wxTreeCtrl)
    EVT_LEFT_DOWN(wxCheckTreeCtrl::OnLeftDown)
    EVT_LEFT_DCLICK(wxCheckTreeCtrl::OnLeftDblClick)
    EVT_RIGHT_DOWN(wxCheckTreeCtrl::OnRightDown)
    EVT_CHAR(wxCheckTreeCtrl::OnKeyChar)
wxEND_EVENT_TABLE()

wxCheckTreeCtrl::wxCheckTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                 const wxValidator& validator, const wxString& name)
    : wxTreeCtrl(parent, id, pos, size, style | wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT, validator, name)
{
    // The pictures are stored at their enum indexes, and the loop below adds them in array order,
    // so image-list index and enum value match: 0 checked, 1 unchecked, 2 logo.
    m_bitmaps[kImageChecked] = ImageListPicture(wxBitmap(Checkbox_on_xpm).ConvertToImage(), kImageSide);
    m_bitmaps[kImageUnchecked] = ImageListPicture(wxBitmap(Checkbox_off_xpm).ConvertToImage(), kImageSide);
    wxImage logo;
    logo.LoadFile(tw::ResourcesDir() + wxS("/Icons/talvologo.png"), wxBITMAP_TYPE_PNG);
    m_bitmaps[kImageNoBox] = ImageListPicture(logo, kImageSide);

    // The image list is masked with room for three images; AssignImageList hands its ownership to
    // the tree, which deletes it with itself.
    auto* images = new wxImageList(kImageSide, kImageSide, true, 3);
    for (const wxBitmap& bitmap : m_bitmaps)
        images->Add(bitmap);
    AssignImageList(images);
}

// Both the normal and the selected icon are set so the mark does not change when the item becomes
// selected; IsChecked and HasCheckbox read only the normal one.
void wxCheckTreeCtrl::SetBoth(const wxTreeItemId& item, int image)
{
    SetItemImage(item, image, wxTreeItemIcon_Normal);
    SetItemImage(item, image, wxTreeItemIcon_Selected);
}

wxTreeItemId wxCheckTreeCtrl::AddRoot(const wxString& text, bool checked, wxTreeItemData* data)
{
    // The same image goes to the normal and the selected state, as SetBoth sets them later.
    const int image = checked ? kImageChecked : kImageUnchecked;
    return wxTreeCtrl::AddRoot(text, image, image, data);
}

wxTreeItemId wxCheckTreeCtrl::AppendItem(const wxTreeItemId& parent, const wxString& text, bool checked,
                                         wxTreeItemData* data)
{
    const int image = checked ? kImageChecked : kImageUnchecked;
    return wxTreeCtrl::AppendItem(parent, text, image, image, data);
}

wxTreeItemId wxCheckTreeCtrl::AppendNoCheckboxItem(const wxTreeItemId& parent, const wxString& text,
                                                   wxTreeItemData* data)
{
    return wxTreeCtrl::AppendItem(parent, text, kImageNoBox, kImageNoBox, data);
}

// A box-less item keeps its logo image, so Check can never give a grouping node a box.
void wxCheckTreeCtrl::Check(const wxTreeItemId& item, bool checked)
{
    if (!HasCheckbox(item))
        return;
    SetBoth(item, checked ? kImageChecked : kImageUnchecked);
}

bool wxCheckTreeCtrl::IsChecked(const wxTreeItemId& item) const
{
    // A box-less item reports false here, because its image is the logo's index.
    return GetItemImage(item, wxTreeItemIcon_Normal) == kImageChecked;
}

bool wxCheckTreeCtrl::HasCheckbox(const wxTreeItemId& item) const
{
    return GetItemImage(item, wxTreeItemIcon_Normal) != kImageNoBox;
}

void wxCheckTreeCtrl::GetItemChildrenRecursive(const wxTreeItemId& item, wxArrayTreeItemIds& items) const
{
    // The item comes before its children, so a category node is followed by its chart types, each
    // followed by its leaves; the recursion is as deep as the tree.
    items.Add(item);
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk(); child = GetNextChild(item, cookie))
        GetItemChildrenRecursive(child, items);
}

void wxCheckTreeCtrl::RecursiveCheck(const wxTreeItemId& item, bool checked)
{
    // Only the marks change; nothing is written to the store.
    wxArrayTreeItemIds items;
    GetItemChildrenRecursive(item, items);
    for (const wxTreeItemId each : items)
        Check(each, checked);
}

wxString wxCheckTreeCtrl::GetRecordId(const wxTreeItemId& item) const
{
    // The dynamic_cast yields null for an item without data or with another data type, so such an
    // item gets an empty id rather than a crash.
    const auto* data = dynamic_cast<strRecidData*>(GetItemData(item));
    return data ? data->GetRecid() : wxString();
}

bool wxCheckTreeCtrl::RecursiveCheckandSetBatchItem(CBatchFolder* store, const wxTreeItemId& item, bool checked)
{
    wxArrayTreeItemIds items;
    GetItemChildrenRecursive(item, items);
    std::vector<int> before;
    // The images are saved in the same order as `items`, so before[i] is the old mark of items[i]
    // when ShowStoredMarks needs a fallback.
    before.reserve(items.size());
    for (const wxTreeItemId each : items)
        before.push_back(GetItemImage(each, wxTreeItemIcon_Normal));

    // A null store and a closed database raise the same exception type as a failed write, so one
    // catch block handles all three.
    wxSQLite3Database* db = store ? store->GetDatabase() : nullptr;
    try {
        if (!db || !db->IsOpen())
            throw wxSQLite3Exception(WXSQLITE_ERROR, wxS("The user database is not open."));
        // Nothing of the command stays stored unless all of it is, and the
        // transaction does not stay open to make every later one fail.
        tw::Transaction transaction(*db);
        // Marks are set as the writes go; if a write throws halfway, the items already marked are
        // corrected afterwards by ShowStoredMarks.
        for (const wxTreeItemId each : items) {
            Check(each, checked);
            // Grouping nodes are visited but get no write, since only items with a box have a
            // stored status.
            if (HasCheckbox(each))
                store->SetBatchItemStatus(checked ? 1 : 0, kWizardBatch, GetRecordId(each));
        }
        transaction.Commit();
        return true;
    } catch (const wxSQLite3Exception& e) {
        // By the time this handler runs, the transaction object has been destroyed, so the store
        // is read back without the uncommitted writes.
        ShowStoredMarks(store, items, before);
        ReportStoreFailure(e);
        return false;
    }
}

void wxCheckTreeCtrl::ShowStoredMarks(CBatchFolder* store, const wxArrayTreeItemIds& items,
                                      const std::vector<int>& fallback)
{
    // Stored status by product id for every item of the batch; a duplicate id keeps the first row,
    // since emplace does not overwrite.
    std::unordered_map<wxString, int> stored;
    try {
        wxSQLite3Database* db = store ? store->GetDatabase() : nullptr;
        if (db && db->IsOpen()) {
            wxSQLite3ResultSet rs =
                db->ExecuteQuery("SELECT productID,status FROM batch_items WHERE batchID = " + SqlInt(kWizardBatch));
            while (rs.NextRow())
                stored.emplace(rs.GetAsString(0), rs.GetInt(1, 0));
        }
    } catch (const wxSQLite3Exception&) {
        // Rows read before a failure are dropped, so every item gets its fallback instead of a mix
        // of stored and fallback marks.
        stored.clear();
    }
    // `fallback` is indexed in step with `items` and must have at least as many entries.
    for (size_t i = 0; i < items.size(); ++i) {
        if (!HasCheckbox(items[i]))
            continue;
        const auto found = stored.find(GetRecordId(items[i]));
        // Any nonzero stored status shows as checked.
        if (found != stored.end())
            Check(items[i], found->second != 0);
        else
            SetBoth(items[i], fallback[i]);
    }
}

void wxCheckTreeCtrl::ReportStoreFailure(const wxSQLite3Exception& e)
{
    // The same prefix and suffix serve the single-item and the subtree write, since both leave the
    // marks showing what is stored.
    tw::ShowError(e, this, wxS("The download selection could not be stored: "),
                  wxS("\nThe check marks show what is stored."));
}

void wxCheckTreeCtrl::OnLeftDown(wxMouseEvent& event)
{
    int flags = 0;
    const wxTreeItemId item = HitTest(event.GetPosition(), flags);
    // A press on a label, an expand button or empty space goes on to the tree's own handling, so
    // selection and expansion work there as usual.
    if (!item.IsOk() || !(flags & wxTREE_HITTEST_ONITEMICON)) {
        event.Skip();
        return;
    }
    // An icon click is never passed on: the item does not become selected.
    Toggle(item);
}

void wxCheckTreeCtrl::OnKeyChar(wxKeyEvent& event)
{
    // Space on the current item does what a click on its box does; with a
    // modifier, or on a box-less item, the key takes the tree's own path.
    const wxTreeItemId item = GetFocusedItem();
    // Space with a modifier, no focused item, or a box-less item falls through to the tree.
    if (event.GetKeyCode() != WXK_SPACE || event.HasAnyModifiers() || !item.IsOk() || !HasCheckbox(item)) {
        event.Skip();
        return;
    }
    Toggle(item);
}

void wxCheckTreeCtrl::Toggle(const wxTreeItemId& item)
{
    if (!HasCheckbox(item))
        return;
    const bool check = !IsChecked(item);
    // ProcessEvent is synchronous, so any Veto from a handler is already visible when IsAllowed is
    // checked below, before anything is written.
    wxCheckTreeCtrlEvent notice(check ? wxEVT_CKTR_ITEM_SELECTED : wxEVT_CKTR_ITEM_UNSELECTED, GetId(), item);
    notice.SetEventObject(this);
    GetEventHandler()->ProcessEvent(notice);
    if (!notice.IsAllowed())
        return;

    // The store first: the mark changes only once the status is stored.
    CBatchFolder* store = CBatchFolder::Instance();
    try {
        // An item without a record id is written with an empty id here.
        store->SetBatchItemStatus(check ? 1 : 0, kWizardBatch, GetRecordId(item));
    } catch (const wxSQLite3Exception& e) {
        wxArrayTreeItemIds items;
        items.Add(item);
        // The item's image is still the old mark here, because Check has not run yet, so it is the
        // right fallback.
        ShowStoredMarks(store, items, {GetItemImage(item, wxTreeItemIcon_Normal)});
        ReportStoreFailure(e);
        return;
    }
    Check(item, check);
}

void wxCheckTreeCtrl::OnLeftDblClick(wxMouseEvent& event)
{
    // Never passed on: the tree neither expands nor collapses on a double click.
    int flags = 0;
    const wxTreeItemId item = HitTest(event.GetPosition(), flags);
    // Only a double click on the label opens a file; one elsewhere is swallowed without any
    // action.
    if (!item.IsOk() || !(flags & wxTREE_HITTEST_ONITEMLABEL))
        return;
    // Grouping nodes have no box and no file.
    if (!HasCheckbox(item))
        return;
    const wxString id = GetRecordId(item);
    if (id.empty())
        return;
    // Leaves hold the FileID as their record id, which is passed to the shell together with the
    // batch.
    tw::TheShell().ViewItemGlobal(id, kWizardBatch);
}

void wxCheckTreeCtrl::OnRightDown(wxMouseEvent& event)
{
    // Never passed on: the item under the pointer does not become selected.
    int flags = 0;
    const wxTreeItemId item = HitTest(event.GetPosition(), flags);
    if (!item.IsOk())
        return;
    tw::MessageBoxRequest question;
    // A node with children is worded as a group named from its record id; a leaf is worded as a
    // single file.
    if (ItemHasChildren(item)) {
        question.message = tw::GroupName(GetRecordId(item)) + wxS(" files...");
        question.yesLabel = wxS("Enable All");
        question.noLabel = wxS("Disable All");
    } else {
        question.message = wxS("This file...");
        question.yesLabel = wxS("Enable");
        question.noLabel = wxS("Disable");
    }
    question.cancelLabel = wxS("Cancel");
    question.caption = wxS("Enable/Disable Download");
    question.style = wxYES_NO | wxCANCEL;
    question.parent = tw::BoxParent(this);
    // Yes checks the subtree and No unchecks it, each in one transaction; Cancel or closing the
    // box changes nothing. The result is not needed because a failure has already been reported.
    switch (tw::MessageBox(question)) {
    case wxYES:
        RecursiveCheckandSetBatchItem(CBatchFolder::Instance(), item, true);
        break;
    case wxNO:
        RecursiveCheckandSetBatchItem(CBatchFolder::Instance(), item, false);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- the Wizard batch's tree

bool BuildSuggestionTree(wxCheckTreeCtrl& tree, const SuggestionTreeText& text, bool failureTold)
{
    tw::Shell& app = tw::TheShell();
    tw::CSuggestionGroups groups;
    wxArrayString missing;
    std::optional<wxSQLite3Exception> failure;
    try {
        // The whole batch is read before the tree is touched, so a read failure never leaves a
        // half-built tree from this pass.
        const CBatch batch = CBatchFolder::Instance()->GetBatchByIndex(kWizardBatch);
        CFileInfo found;
        for (const CFileInfo& item : batch.items) {
            // An item the shell cannot find is not shown; its batch FileID is collected for the
            // single notice below.
            if (!app.FindFileInfoFilteredBasic(found, item.info.FileID, true)) {
                missing.Add(item.info.FileID);
                continue;
            }
            // The label is Title or Description, then ":" and the FileID, so "Rain:123" for a
            // found title "Rain" and FileID "123". The record id is the batch's own FileID, and a
            // nonzero stored status starts the item checked.
            const wxString& name = text.leafFromTitle ? found.info.Title : found.info.Description;
            groups.Add(found.info.Category, found.info.ChartType,
                       tw::SuggestionLeaf {name + wxS(":") + found.info.FileID, item.info.FileID,
                                           item.info.status != 0});
        }
    } catch (const wxSQLite3Exception& e) {
        // The exception is kept so that it can be reported after the tree is rebuilt, outside the
        // try block.
        failure = e;
        // Groups already gathered and missing ids are dropped, so after a failure the tree holds
        // only the root and no missing-item notice appears.
        groups = tw::CSuggestionGroups();
        missing.clear();
    }

    // Freeze and Thaw wrap the rebuild so the tree is not repainted after every insertion.
    tree.Freeze();
    tree.DeleteAllItems();
    // The root is added as an unchecked item, with no record data.
    const wxTreeItemId root = tree.AddRoot(wxS("Rooter"), false);
    for (const tw::SuggestionCategory& category : groups.Categories()) {
        // Category and chart-type nodes have no box but carry a record id, which the right-click
        // prompt uses to name the group.
        const wxTreeItemId categoryNode =
            tree.AppendNoCheckboxItem(root, category.name, new strRecidData(tw::CategoryRecordId(category.name)));
        for (const tw::SuggestionChartType& chartType : category.chartTypes) {
            const wxTreeItemId typeNode = tree.AppendNoCheckboxItem(
                categoryNode, chartType.name, new strRecidData(tw::ChartTypeRecordId(chartType.name)));
            for (const tw::SuggestionLeaf& leaf : chartType.leaves)
                tree.AppendItem(typeNode, leaf.label, leaf.checked, new strRecidData(leaf.recordId));
        }
    }
    tree.ExpandAll();
    tree.Thaw();

    // The failure is told only now, with the tree already emptied, so the box never shows stale
    // items behind it.
    if (failure) {
        if (failureTold) {
            // Most often the same cause: one failed command, one box.
            const tw::LogWithoutBox told;
            wxLogError("The suggested content could not be read: %s", failure->GetMessage());
        } else {
            tw::ShowError(*failure, &tree, wxS("The suggested content could not be read: "));
        }
        return false;
    }
    wxWindow* parent = tw::BoxParent(&tree);
    // One notice for all of them: a catalogue update can take away many
    // suggested items at once.
    if (!missing.empty()) {
        wxString ids;
        for (const wxString& id : missing)
            ids << (ids.empty() ? wxS("") : wxS(", ")) << id;
        tw::MessageBox(text.missingItem + ids, wxS("Message"), wxOK | wxCENTRE, parent);
    }
    return true;
}

// ---------------------------------------------------------------- the Wizard batch's download

void StartWizardBatchDownload(wxEvtHandler* handler, wxObjectEventFunction done)
{
    // The handler need not be a window; when it is not, the error box and the message box get a
    // null parent window.
    auto* window = dynamic_cast<wxWindow*>(handler);
    CActiveFileList files;
    try {
        // The list is read fresh from the store, so it holds whatever statuses are stored at the
        // moment the download starts.
        CBatchFolder::Instance()->GetActiveFileList(files, CBatchFolder::kWizardMode);
    } catch (const wxSQLite3Exception& e) {
        tw::ShowError(e, window, wxS("The suggested content could not be read: "));
        return;
    }
    // A false result from the shell means the transfer did not start, and the user is told in a
    // box.
    if (!tw::TheShell().FileTransferStart(files, handler, done, 1, nullptr))
        tw::MessageBox(wxS("Failed to create the download window."), wxS("Message"), wxOK | wxCENTRE,
                       tw::BoxParent(window));
}

void FinishWizardBatchDownload(const wxCommandEvent& event)
{
    CActiveFileList files;
    try {
        CBatchFolder::Instance()->GetActiveFileList(files, CBatchFolder::kWizardMode);
    } catch (const wxSQLite3Exception& e) {
        tw::ShowError(e, nullptr, wxS("The downloaded files could not be processed: "));
        return;
    }
    // A nonzero int in the end event is passed to the epilogue as true, with a list of the batch
    // items read again from the store.
    tw::TheShell().FileTransferEpilogue(files, event.GetInt() != 0, nullptr);
}
