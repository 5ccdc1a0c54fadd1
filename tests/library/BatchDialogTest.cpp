// The batch properties dialog: what Fill shows and enables for new and
// stored batches, what WriteBack stores (and refuses), and whole modal runs
// through the application's BatchDialog for OK, an empty name and Cancel.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "LibraryFixtures.h"
#include "ModalDriver.h"
#include "windows/library/BatchDialog.h"
#include "windows/library/PathPicker.h"
#include "windows/map/mapdialog.h"

using namespace library_test;
using tw::test::AnswerBox;
using tw::test::BoxShown;
using tw::test::Ui;

namespace {

// A stored batch as the tables below vary it.
CBatch Stored(int id)
{
    // Builds the stored batch the tests start from. It is interactive and combining, with an area
    // of width 20 at 33.5 S, 151.25 E, and action code 0. Tables overwrite runstat, bInteractive
    // and bCombineGribs to vary the case, and refusal tests expect these values to survive a
    // refused WriteBack unchanged.
    CBatch batch;
    CBatch::t_batch& b = batch.info;
    b.ID = id;
    b.title = "Trip";
    b.description = "Coastal trip";
    // A fixed date, so WriteBack tests can check that a stored batch keeps exactly this creation
    // date.
    b.create_date = wxDateTime(15, wxDateTime::Mar, 2024, 10, 0, 0);
    b.runstat = 0;
    b.application = "/opt/tools/viewer";
    b.args = 1;
    b.status = 1;
    b.folder = "/tmp/somewhere";
    b.gribfile = "/tmp/somewhere/all.grb";
    b.bCombineGribs = 1;
    b.bInteractive = 1;
    // 20 is entry 1 of the width list, so Fill shows the entry text "020" rather than the plain
    // number.
    b.width = 20;
    // A negative latitude is shown as its magnitude, "33.500000", with S chosen; the sign lives
    // only in the hemisphere choice.
    b.lat = -33.5f;
    b.lon = 151.25f;
    b.runwexpg = 1;
    return batch;
}

// Owns one NewBatch dialog per test and gives helpers that read which controls are enabled and
// which action is chosen. It also has helpers that act as the user would, so the dialog's event
// handlers run.
class BatchDialogTest : public LibraryTest
{
public:
    void SetUp() override
    {
        // The base fixture is set up before the dialog is built.
        LibraryTest::SetUp();
        dialog = new NewBatch(nullptr);
    }
    // wxWidgets defers the deletion of a top-level window closed with Destroy to idle time. Pump
    // runs between that call and the base TearDown.
    void TearDown() override
    {
        // Tests that rebuild the dialog assign a new one here, so this destroys whichever dialog
        // is current.
        if (dialog)
            dialog->Destroy();
        Pump(10);
        LibraryTest::TearDown();
    }

    // The ids of the controls that are enabled, of those the rules speak of.
    std::vector<int> Enabled() const
    {
        // Reports the enabled ones among twelve controls, scanned in the fixed order N, D, A, R,
        // O, M, LA, NS, LO, EW, W, G. Expected lists must use that order to compare equal.
        // IsThisEnabled reads the control's own flag, not whether a disabled parent makes it
        // unusable.
        std::vector<int> ids;
        for (int id : {ID_NEWBATCH_NAME, ID_NEWBATCH_DESCRIPTION, ID_NEWBATCH_APPLICATION, ID_NEWBATCH_ARGUMENTS,
                       ID_NEWBATCH_OVERRIDE, ID_NEWBATCH_MAP, ID_NEWBATCH_LAT, ID_NEWBATCH_NS, ID_NEWBATCH_LON,
                       ID_NEWBATCH_EW, ID_NEWBATCH_WIDTH, ID_NEWBATCH_GRIB_FILE})
            if (dialog->FindWindow(id)->IsThisEnabled())
                ids.push_back(id);
        return ids;
    }
    // Returns the id of the first of the five action radios whose value is set, or -1 when none
    // is. Comparing ids keeps the tables independent of the radios' index in m_actions.
    int SelectedAction() const
    {
        for (int i = 0; i < 5; ++i)
            if (dialog->m_actions[i]->GetValue())
                return dialog->m_actions[i]->GetId();
        return -1;
    }
    // A radio chosen by the user.
    void Choose(int radioId)
    {
        // SetValue alone sends no wxEVT_RADIOBUTTON, so the event is pressed by hand. That way the
        // dialog's enablement handler runs as on a real click.
        auto* radio = dynamic_cast<wxRadioButton*>(dialog->FindWindow(radioId));
        radio->SetValue(true);
        Press(dialog, radioId, wxEVT_RADIOBUTTON);
    }
    // Likewise for a checkbox: SetValue does not emit wxEVT_CHECKBOX, so the handler would never
    // see the change without Press.
    void Tick(wxCheckBox* box, bool on)
    {
        box->SetValue(on);
        Press(dialog, box->GetId(), wxEVT_CHECKBOX);
    }
    // Batch 0 carries the folder that a new batch's own folder is made under, and that Fill shows
    // for a new batch. The text goes through SqlEscape before it is put between the quotes of the
    // UPDATE.
    void SetGlobalFolder(const wxString& folder)
    {
        app.userDb->ExecuteUpdate("UPDATE batches SET folder='" + SqlEscape(folder) + "' WHERE ID=0");
    }

    // Replaced by tests that rebuild the dialog between cases; TearDown destroys the last one.
    NewBatch* dialog = nullptr;
};

// Short names keep each table row's list of enabled controls on one line.
constexpr int N = ID_NEWBATCH_NAME, D = ID_NEWBATCH_DESCRIPTION, A = ID_NEWBATCH_APPLICATION,
              R = ID_NEWBATCH_ARGUMENTS, O = ID_NEWBATCH_OVERRIDE, M = ID_NEWBATCH_MAP, LA = ID_NEWBATCH_LAT,
              NS = ID_NEWBATCH_NS, LO = ID_NEWBATCH_LON, EW = ID_NEWBATCH_EW, W = ID_NEWBATCH_WIDTH,
              G = ID_NEWBATCH_GRIB_FILE;

} // namespace

// Caption, shown action and enabled controls by batch id, action, Override
// and the combine box.
TEST_F(BatchDialogTest, FillCaptionsActionsAndEnablement)
{
    // One row of the enablement table. An id of -1 with isNew stands for a batch not yet stored;
    // runstat, interactive and combine overwrite the stored batch's values.
    struct Case {
        const char* name;
        bool isNew;
        int id, runstat, interactive, combine;
        const char* caption;
        int action;
        std::vector<int> enabled;
    };
    // Ids 0, 1 and 2 get their own rules. Batch 0 enables only the combined file; 1 leaves out
    // name and description; 2 also leaves out Override and is captioned "Data Management". For
    // other ids, code 3 shows RUN_SELECTED and enables A and R, while code 4 with both flags set
    // enables the area fields and G.
    const std::vector<Case> cases = {
        {"new batch", true, -1, 0, 1, 1, "New Batch", ID_NEWBATCH_RUN_ASSOCIATED, {N, D, O}},
        {"user batch, selected application", false, 5, 3, 0, 0, "Batch Properties", ID_NEWBATCH_RUN_SELECTED,
         {N, D, A, R, O}},
        {"user batch, area and combine", false, 5, 4, 1, 1, "Batch Properties", ID_NEWBATCH_RUN_CHARTLOOM,
         {N, D, O, M, LA, NS, LO, EW, W, G}},
        {"unknown action leaves the application", false, 5, 7, 0, 0, "Batch Properties", -1, {N, D, A, R, O}},
        {"hidden action", false, 5, 1, 0, 0, "Batch Properties", ID_NEWBATCH_RUN_IMVRA, {N, D, O}},
        {"global batch", false, 0, 0, 0, 1, "Batch Properties", ID_NEWBATCH_DONT_RUN, {G}},
        {"basic batch", false, 1, 2, 1, 0, "Batch Properties", ID_NEWBATCH_RUN_ASSOCIATED,
         {O, M, LA, NS, LO, EW, W}},
        {"wizard batch with an area", false, 2, 2, 1, 0, "Data Management", ID_NEWBATCH_RUN_ASSOCIATED,
         {M, LA, NS, LO, EW, W}},
        {"wizard batch without", false, 2, 2, 0, 0, "Data Management", ID_NEWBATCH_RUN_ASSOCIATED, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds a fresh dialog, so enabled flags or a chosen radio left by the previous
        // Fill cannot decide the outcome.
        dialog->Destroy();
        dialog = new NewBatch(nullptr);
        CBatch batch = Stored(c.id);
        batch.info.runstat = c.runstat;
        batch.info.bInteractive = c.interactive;
        batch.info.bCombineGribs = c.combine;
        dialog->Fill(batch, c.isNew);
        EXPECT_EQ(dialog->GetTitle(), c.caption);
        const int action = SelectedAction();
        // Code 7 has no radio, so either no radio chosen or the IMVRA radio counts as -1. The
        // "hidden action" row (code 1) still expects IMVRA itself.
        EXPECT_EQ(action == ID_NEWBATCH_RUN_IMVRA && c.action == -1 ? -1 : action, c.action);
        EXPECT_EQ(Enabled(), c.enabled);
    }
}

// The user's clicks enable and disable as the rules say.
TEST_F(BatchDialogTest, HandlersFollowTheUser)
{
    // Start from a batch showing only N, D and O: action 0, not interactive, not combining.
    CBatch batch = Stored(5);
    batch.info.bInteractive = 0;
    batch.info.bCombineGribs = 0;
    dialog->Fill(batch, false);
    // Choosing RUN_SELECTED enables the application and its arguments.
    Choose(ID_NEWBATCH_RUN_SELECTED);
    EXPECT_EQ(Enabled(), std::vector<int>({N, D, A, R, O}));
    // Override adds the area controls and combine adds the combined file, giving all twelve.
    Tick(dialog->m_override, true);
    Tick(dialog->m_combine, true);
    EXPECT_EQ(Enabled(), std::vector<int>({N, D, A, R, O, M, LA, NS, LO, EW, W, G}));
    for (int radio : {ID_NEWBATCH_DONT_RUN, ID_NEWBATCH_RUN_ASSOCIATED, ID_NEWBATCH_RUN_CHARTLOOM}) {
        // Selecting RUN_SELECTED first means each check sees a disable caused by leaving it for
        // another radio, not a state that was already off.
        Choose(ID_NEWBATCH_RUN_SELECTED);
        Choose(radio);
        EXPECT_FALSE(dialog->m_application->IsThisEnabled()) << radio;
        EXPECT_FALSE(dialog->m_arguments->IsThisEnabled()) << radio;
    }
    // The last radio chosen was RUN_CHARTLOOM, so A and R stay off. Clearing both boxes leaves
    // exactly N, D and O.
    Tick(dialog->m_override, false);
    Tick(dialog->m_combine, false);
    EXPECT_EQ(Enabled(), std::vector<int>({N, D, O}));
}

// The fields of a stored batch.
TEST_F(BatchDialogTest, FillShowsTheStoredValues)
{
    // Every field of Stored(5) should come back out of the controls as text or a selection.
    CBatch batch = Stored(5);
    dialog->Fill(batch, false);
    EXPECT_EQ(dialog->m_name->GetValue(), "Trip");
    EXPECT_EQ(dialog->m_description->GetValue(), "Coastal trip");
    EXPECT_TRUE(dialog->m_enabled->GetValue());
    EXPECT_EQ(dialog->m_dateLabel->GetLabel(), "Date Created: " + batch.info.create_date.FormatDate());
    EXPECT_EQ(dialog->m_gribViewer->Get3StateValue(), wxCHK_CHECKED);
    EXPECT_EQ(dialog->m_folderText->GetValue(), "/tmp/somewhere");
    EXPECT_EQ(dialog->m_folderPicker->GetPath(), "/tmp/somewhere");
    EXPECT_EQ(dialog->m_application->GetPath(), "/opt/tools/viewer");
    // args 1 becomes the choice's selection index 1.
    EXPECT_EQ(dialog->m_arguments->GetSelection(), 1);
    EXPECT_EQ(dialog->m_lat->GetValue(), "33.500000");
    EXPECT_EQ(dialog->m_ns->GetStringSelection(), "S");
    EXPECT_EQ(dialog->m_lon->GetValue(), "151.250000");
    EXPECT_EQ(dialog->m_ew->GetStringSelection(), "E");
    EXPECT_EQ(dialog->m_width->GetValue(), "020");
    EXPECT_EQ(dialog->m_gribFile->GetPath(), "/tmp/somewhere/all.grb");

    // A width no entry holds shows with one decimal; a float latitude shows
    // its six-decimal expansion.
    batch.info.width = 12.5f;
    // 45.1f is not exact in a float, so six decimals show 45.099998.
    batch.info.lat = 45.1f;
    // A negative longitude selects W, shown as the magnitude.
    batch.info.lon = -0.5f;
    dialog->Fill(batch, false);
    // 12.5 matches no width entry, so it shows as a number with one decimal.
    EXPECT_EQ(dialog->m_width->GetValue(), "12.5");
    EXPECT_EQ(dialog->m_lat->GetValue(), "45.099998");
    EXPECT_EQ(dialog->m_ns->GetStringSelection(), "N");
    EXPECT_EQ(dialog->m_ew->GetStringSelection(), "W");
}

// A new batch: the global folder (or, without one, the default download
// folder, never the file system's root), today, enabled, the associated
// application, everything else empty.
TEST_F(BatchDialogTest, FillForANewBatch)
{
    // The folder need not exist: Fill only shows the global folder's path; nothing is created yet.
    SetGlobalFolder(dir / "Global");
    CBatch batch;
    dialog->Fill(batch, true);
    EXPECT_EQ(dialog->m_folderText->GetValue(), dir / "Global");
    EXPECT_EQ(dialog->m_folderPicker->GetPath(), dir / "Global");
    EXPECT_EQ(dialog->m_dateLabel->GetLabel(), "Date Created: " + wxDateTime::Now().FormatDate());
    EXPECT_TRUE(dialog->m_enabled->GetValue());
    EXPECT_EQ(dialog->m_name->GetValue(), "");
    EXPECT_EQ(dialog->m_width->GetValue(), "");
    // A default batch has latitude 0, shown with N because zero is not negative.
    EXPECT_EQ(dialog->m_ns->GetStringSelection(), "N");
    EXPECT_EQ(dialog->m_gribViewer->Get3StateValue(), wxCHK_UNCHECKED);

    // With batch 0's folder empty, Fill falls back to the Documents folder plus "/Weather Files".
    SetGlobalFolder("");
    dialog->Fill(batch, true);
    EXPECT_EQ(dialog->m_folderText->GetValue(), home.Documents() + "/Weather Files");
}

// What OK writes into a batch, by table: each case edits the filled dialog,
// then checks the record.
TEST_F(BatchDialogTest, WriteBackTable)
{
    // New batches in this table get their folder under dir/Global.
    SetGlobalFolder(dir / "Global");
    struct Case {
        const char* name;
        bool isNew;
        std::function<void(BatchDialogTest&)> edit;
        std::function<void(const CBatch::t_batch&)> check;
    };
    // Taken once so the rename case can compare the kept date exactly.
    const wxDateTime stored = Stored(5).info.create_date;
    const std::vector<Case> cases = {
        {"a new batch gets its own folder, made, and today", true,
         [](BatchDialogTest& t) { t.dialog->m_name->ChangeValue("Charts"); },
         [&](const CBatch::t_batch& b) {
             // The folder is the global folder joined with the title. WriteBack also creates it on
             // disk.
             EXPECT_EQ(b.folder, dir / "Global" + "/Charts");
             EXPECT_TRUE(wxDirExists(b.folder));
             EXPECT_EQ(b.title, "Charts");
             // A new batch starts on RUN_ASSOCIATED. That radio is fourth in id order, and the
             // radios show codes 0, 1, 3, 2, 4, so it stores 2.
             EXPECT_EQ(b.runstat, 2);
             EXPECT_EQ(b.status, 1);
             EXPECT_TRUE(b.create_date.IsValid());
             // Within five seconds of now, to allow for the time the case takes to run.
             EXPECT_LE(std::abs((wxDateTime::Now() - b.create_date).GetSeconds().ToLong()), 5);
             // The creation date is stored in whole seconds.
             EXPECT_EQ(b.create_date.GetMillisecond(), 0);
         }},
        {"a name with separators is one folder", true,
         [](BatchDialogTest& t) { t.dialog->m_name->ChangeValue("../a/b"); },
         [&](const CBatch::t_batch& b) {
             // Each separator becomes "_", so "../a/b" gives ".._a_b". The "." and ".." fallback
             // applies only to a whole title of dots.
             EXPECT_EQ(b.folder, dir / "Global" + "/.._a_b");
             EXPECT_TRUE(wxDirExists(b.folder));
             EXPECT_EQ(b.title, "../a/b");
         }},
        {"renaming keeps the folder and the creation date", false,
         [](BatchDialogTest& t) { t.dialog->m_name->ChangeValue("Renamed"); },
         [&](const CBatch::t_batch& b) {
             EXPECT_EQ(b.title, "Renamed");
             // A stored batch keeps its folder when renamed; only new batches get one made from
             // the name.
             EXPECT_EQ(b.folder, "/tmp/somewhere");
             EXPECT_EQ(b.create_date, stored);
             EXPECT_EQ(b.description, "Coastal trip");
         }},
        {"the stored values come back unchanged", false, [](BatchDialogTest&) {},
         [&](const CBatch::t_batch& b) {
             const CBatch::t_batch s = Stored(5).info;
             EXPECT_EQ(b.runstat, s.runstat);
             EXPECT_EQ(b.application, s.application);
             EXPECT_EQ(b.args, s.args);
             EXPECT_EQ(b.status, s.status);
             EXPECT_EQ(b.gribfile, s.gribfile);
             // Stored(5) sets both flags to 1, and an untouched dialog writes them back the same.
             EXPECT_EQ(b.bCombineGribs, 1);
             EXPECT_EQ(b.bInteractive, 1);
             EXPECT_FLOAT_EQ(b.width, 20);
             EXPECT_FLOAT_EQ(b.lat, -33.5f);
             EXPECT_FLOAT_EQ(b.lon, 151.25f);
             EXPECT_EQ(b.runwexpg, 1);
         }},
        {"typed coordinates take the hemisphere's sign", false,
         [](BatchDialogTest& t) {
             t.dialog->m_lat->ChangeValue("-10");
             // Selection 1 is S and selection 0 is E. "-10" with S stores -10, while "-20.5" with
             // E stores +20.5, because the hemisphere decides the sign.
             t.dialog->m_ns->SetSelection(1);
             t.dialog->m_lon->ChangeValue("-20.5");
             t.dialog->m_ew->SetSelection(0);
         },
         [](const CBatch::t_batch& b) {
             EXPECT_FLOAT_EQ(b.lat, -10);
             EXPECT_FLOAT_EQ(b.lon, 20.5f);
         }},
        {"a typed width, a width with no number", false,
         [](BatchDialogTest& t) { t.dialog->m_width->SetValue("35"); },
         [](const CBatch::t_batch& b) { EXPECT_FLOAT_EQ(b.width, 35); }},
        {"a width that starts with no number, no override", false,
         [](BatchDialogTest& t) {
             // Without Override the batch is not interactive. "wide" reads as 0 and is then not
             // refused.
             t.Tick(t.dialog->m_override, false);
             t.dialog->m_width->SetValue("wide");
         },
         [](const CBatch::t_batch& b) {
             EXPECT_EQ(b.bInteractive, 0);
             EXPECT_FLOAT_EQ(b.width, 0);
         }},
        {"an entry of the width box", false, [](BatchDialogTest& t) { t.dialog->m_width->SetSelection(5); },
         [](const CBatch::t_batch& b) { EXPECT_FLOAT_EQ(b.width, 75); }},
        {"the combined file gets its extension", false,
         [](BatchDialogTest& t) { t.dialog->m_gribFile->SetPath("/tmp/somewhere/x.txt"); },
         [](const CBatch::t_batch& b) { EXPECT_EQ(b.gribfile, "/tmp/somewhere/x.txt.grb"); }},
        {"a chosen action, flags and texts", false,
         [](BatchDialogTest& t) {
             // RUN_CHARTLOOM is the fifth radio, code 4.
             t.Choose(ID_NEWBATCH_RUN_CHARTLOOM);
             t.Tick(t.dialog->m_override, false);
             t.Tick(t.dialog->m_combine, false);
             // The unchecked viewer box stores runwexpg 0; the cleared enabled box stores status
             // 0.
             t.dialog->m_gribViewer->Set3StateValue(wxCHK_UNCHECKED);
             t.dialog->m_enabled->SetValue(false);
             t.dialog->m_arguments->SetSelection(0);
             t.dialog->m_description->ChangeValue("It's new");
         },
         [](const CBatch::t_batch& b) {
             EXPECT_EQ(b.runstat, 4);
             EXPECT_EQ(b.bInteractive, 0);
             EXPECT_EQ(b.bCombineGribs, 0);
             EXPECT_EQ(b.runwexpg, 0);
             EXPECT_EQ(b.status, 0);
             EXPECT_EQ(b.args, 0);
             EXPECT_EQ(b.description, "It's new");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialog->Destroy();
        dialog = new NewBatch(nullptr);
        // Stored rows use Stored(5) and new rows an empty CBatch, which matches the isNew flag
        // passed to Fill.
        CBatch batch = c.isNew ? CBatch() : Stored(5);
        dialog->Fill(batch, c.isNew);
        c.edit(*this);
        // ASSERT stops the row, so a refused write never reaches the checks.
        ASSERT_TRUE(dialog->WriteBack(batch));
        c.check(batch.info);
    }
    // No row in the table should produce a message box.
    EXPECT_TRUE(Ui().boxes.empty());
}

// Stored actions no radio shows stay as they are unless the user picks one.
TEST_F(BatchDialogTest, ActionsNoRadioShowsAreKept)
{
    // Code 7 has no radio and code 1 has a hidden one. Left alone, WriteBack keeps either code;
    // choosing DONT_RUN then stores 0.
    for (int runstat : {7, 1}) {
        CBatch batch = Stored(5);
        batch.info.runstat = runstat;
        dialog->Fill(batch, false);
        ASSERT_TRUE(dialog->WriteBack(batch));
        EXPECT_EQ(batch.info.runstat, runstat);
        Choose(ID_NEWBATCH_DONT_RUN);
        ASSERT_TRUE(dialog->WriteBack(batch));
        EXPECT_EQ(batch.info.runstat, 0);
    }
}

// A coordinate off the globe is refused while it can be edited; the record
// stays as it was. Shown read-only, a stored one is kept.
TEST_F(BatchDialogTest, WriteBackRefusesCoordinatesOffTheGlobe)
{
    const struct {
        const char* lat;
        const char* lon;
        const char* message;
    } cases[] = {{"95", "10", "Latitude must be"}, {"10", "-180.5", "Longitude must be"}};
    for (const auto& c : cases) {
        // Clears recorded boxes, so BoxShown sees only this row's message.
        tw::test::ResetUi();
        CBatch batch = Stored(5);
        dialog->Fill(batch, false);
        dialog->m_lat->ChangeValue(c.lat);
        dialog->m_lon->ChangeValue(c.lon);
        EXPECT_FALSE(dialog->WriteBack(batch)) << c.lat;
        EXPECT_TRUE(BoxShown(c.message));
        // Both coordinates keep their stored values, even when only the longitude is wrong. The
        // refusal comes before either field is written.
        EXPECT_FLOAT_EQ(batch.info.lat, -33.5f);
        EXPECT_FLOAT_EQ(batch.info.lon, 151.25f);
    }

    tw::test::ResetUi();
    // Batch 2, not interactive, shows its area fields disabled. Its stored latitude of 123 is
    // written back without a check.
    CBatch odd = Stored(2);
    odd.info.bInteractive = 0;
    odd.info.lat = 123;
    dialog->Fill(odd, false);
    ASSERT_TRUE(dialog->WriteBack(odd));
    EXPECT_FLOAT_EQ(odd.info.lat, 123);
    EXPECT_TRUE(Ui().boxes.empty());
}

// A width beyond the map picker's 1 to 360 degrees, or none at all (nothing
// or no number typed) for an interactive batch, is refused while it can be edited, as coordinates are;
// the record keeps its width. Shown read-only, a
// stored one is kept. The picker opened on such a width shows it as typed.
TEST_F(BatchDialogTest, WriteBackRefusesAWidthBeyondThePickersRange)
{
    const struct {
        const char* width;
        bool refused;
        float stored;
    } cases[] = {{"999", true, 20},  {"0", true, 20},     {"-10", true, 20},   {"360.5", true, 20},
                 {"3000000000", true, 20}, {"1", false, 1}, {"360", false, 360}, {"12.5x", false, 12.5f},
                 {"", true, 20},     {"   ", true, 20},    {"abc", true, 20},   {"-", true, 20},
                 {" x", true, 20},   {"10abc", false, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        tw::test::ResetUi();
        CBatch batch = Stored(5);
        dialog->Fill(batch, false);
        // SetValue on the width box sets its text directly, whether or not it matches an entry.
        dialog->m_width->SetValue(c.width);
        EXPECT_EQ(dialog->WriteBack(batch), !c.refused);
        EXPECT_EQ(BoxShown("Width must be a number of degrees from 1 to 360."), c.refused);
        EXPECT_FLOAT_EQ(batch.info.width, c.stored);
    }

    // Without the override the batch asks for no area: an empty width is
    // taken as before.
    tw::test::ResetUi();
    CBatch plain = Stored(5);
    dialog->Fill(plain, false);
    // The Override box is cleared without an event; WriteBack still reads its value.
    dialog->m_override->SetValue(false);
    dialog->m_width->SetValue("");
    ASSERT_TRUE(dialog->WriteBack(plain));
    EXPECT_EQ(plain.info.bInteractive, 0);
    // An empty width reads as 0, which is accepted for a batch that asks for no area.
    EXPECT_FLOAT_EQ(plain.info.width, 0);
    EXPECT_TRUE(Ui().boxes.empty());

    tw::test::ResetUi();
    CBatch odd = Stored(2);
    odd.info.bInteractive = 0;
    // 999 is out of range, but the width box of this batch cannot be edited, so the value passes
    // through.
    odd.info.width = 999;
    dialog->Fill(odd, false);
    ASSERT_TRUE(dialog->WriteBack(odd));
    EXPECT_FLOAT_EQ(odd.info.width, 999);
    EXPECT_TRUE(Ui().boxes.empty());

    CBatch batch = Stored(5);
    dialog->Fill(batch, false);
    // The picker receives the width box's text as it stands, out of range or not. Cancelling it
    // leaves the box unchanged.
    dialog->m_width->SetValue("3000000000");
    wxString shown;
    {
        ModalDriver driver;
        driver.On("MapDialog", [&](wxDialog* d) {
            shown = static_cast<MapDialog*>(d)->m_widthCtrl->GetValue();
            d->EndModal(wxID_CANCEL);
        });
        Press(dialog, ID_NEWBATCH_MAP);
    }
    EXPECT_EQ(shown, "3000000000");
    EXPECT_EQ(dialog->m_width->GetValue(), "3000000000");
}

// A folder that cannot be made is reported and the record stays as it was.
TEST_F(BatchDialogTest, WriteBackReportsAFolderThatCannotBeMade)
{
    // A plain file where the global folder should be makes creating the folder below it fail.
    const wxString blocker = dir / "file";
    ASSERT_TRUE(tw::test::WriteFile(blocker, "not a folder"));
    SetGlobalFolder(blocker);
    CBatch batch;
    dialog->Fill(batch, true);
    dialog->m_name->ChangeValue("Charts");
    EXPECT_FALSE(dialog->WriteBack(batch));
    EXPECT_TRUE(BoxShown("Could not create folder " + blocker + "/Charts"));
    // Title, folder and date stay empty. WriteBack tries the folder before writing any field, so a
    // failure leaves the record untouched.
    EXPECT_TRUE(batch.info.title.empty());
    EXPECT_TRUE(batch.info.folder.empty());
    EXPECT_FALSE(batch.info.create_date.IsValid());
}

// Whole modal runs through the application: OK stores the answers and makes
// the folder; an empty name is refused and the dialog stays; Cancel leaves
// the record exactly as passed and makes nothing.
TEST_F(BatchDialogTest, ModalRunsThroughTheApplication)
{
    SetGlobalFolder(dir / "Global");
    {
        ModalDriver driver;
        driver.On("NewBatch", [](wxDialog* d) {
            static_cast<NewBatch*>(d)->m_name->ChangeValue("Charts");
            Press(d, ID_NEWBATCH_OK);
        });
        CBatch batch;
        // The driver's handler fills the name and presses OK, and BatchDialog returns wxID_OK.
        EXPECT_EQ(app.BatchDialog(&batch, true), wxID_OK);
        EXPECT_EQ(batch.info.title, "Charts");
        EXPECT_EQ(batch.info.folder, dir / "Global" + "/Charts");
        EXPECT_TRUE(wxDirExists(batch.info.folder));
        ASSERT_EQ(driver.shown.size(), 1u);
        EXPECT_EQ(driver.shown[0].title, "New Batch");
        // Exactly one dialog was shown: the new-batch one, under its own id and caption.
        EXPECT_EQ(driver.shown[0].id, ID_NEWBATCH);
    }
    {
        // An empty name: the message, the dialog still open; then Cancel.
        ModalDriver driver;
        bool stillOpen = false;
        driver.On("NewBatch", [&](wxDialog* d) {
            static_cast<NewBatch*>(d)->m_name->ChangeValue("");
            Press(d, ID_NEWBATCH_OK);
            // Checked right after OK: a blank name must leave the dialog running modally.
            stillOpen = d->IsModal();
            Press(d, ID_NEWBATCH_CANCEL);
        });
        CBatch batch = Stored(5);
        // Cancel makes BatchDialog return 0, and the record keeps its title "Trip".
        EXPECT_EQ(app.BatchDialog(&batch, false), 0);
        EXPECT_TRUE(stillOpen);
        EXPECT_TRUE(BoxShown("Batch Name cannot be blank"));
        EXPECT_EQ(Ui().boxes.back().caption, "Error");
        EXPECT_EQ(batch.info.title, "Trip");
    }
    {
        // An interactive batch whose width starts with no number: the width
        // message, the dialog still open, nothing stored and no folder made;
        // then a width is typed and OK takes it.
        SetGlobalFolder(dir / "Area");
        tw::test::ResetUi();
        ModalDriver driver;
        bool stillOpen = false;
        size_t boxesAtRefusal = 0;
        driver.On("NewBatch", [&](wxDialog* d) {
            auto* dialog = static_cast<NewBatch*>(d);
            dialog->m_name->ChangeValue("Offshore");
            // Override is ticked with an event, so the width box is enabled before text is typed
            // into it.
            dialog->m_override->SetValue(true);
            Press(d, ID_NEWBATCH_OVERRIDE, wxEVT_CHECKBOX);
            dialog->m_width->SetValue("abc");
            Press(d, ID_NEWBATCH_OK);
            stillOpen = d->IsModal();
            // Taken at the refusal to prove that only one box appeared then. The later accepted OK
            // must add none.
            boxesAtRefusal = Ui().boxes.size();
            // The refused OK must not have made the global folder either.
            EXPECT_FALSE(wxDirExists(dir / "Area"));
            // Without this, if OK had closed the dialog, the handler would go on to type into a
            // dialog no longer running.
            if (!stillOpen)
                return;
            dialog->m_width->SetValue("30");
            Press(d, ID_NEWBATCH_OK);
        });
        CBatch batch;
        EXPECT_EQ(app.BatchDialog(&batch, true), wxID_OK);
        EXPECT_TRUE(stillOpen);
        ASSERT_EQ(boxesAtRefusal, 1u);
        EXPECT_EQ(Ui().boxes[0].message, "Width must be a number of degrees from 1 to 360.");
        EXPECT_EQ(Ui().boxes[0].caption, "Error");
        EXPECT_EQ(Ui().boxes.size(), 1u);
        // The second OK stores the interactive flag and the width typed after the refusal.
        EXPECT_EQ(batch.info.bInteractive, 1);
        EXPECT_FLOAT_EQ(batch.info.width, 30);
    }
    {
        // The same on a stored batch, then Cancel: the record stays as it was.
        ModalDriver driver;
        driver.On("NewBatch", [](wxDialog* d) {
            // "-" starts with no number, so it is refused for this interactive batch. Cancel then
            // ends the run, and the width stays 20.
            static_cast<NewBatch*>(d)->m_width->SetValue("-");
            Press(d, ID_NEWBATCH_OK);
            if (d->IsModal())
                Press(d, ID_NEWBATCH_CANCEL);
        });
        tw::test::ResetUi();
        CBatch batch = Stored(5);
        EXPECT_EQ(app.BatchDialog(&batch, false), 0);
        EXPECT_TRUE(BoxShown("Width must be a number of degrees from 1 to 360."));
        EXPECT_FLOAT_EQ(batch.info.width, 20);
    }
    {
        // Cancel after editing: nothing changes, no folder is made; a name of
        // blanks would have been taken.
        SetGlobalFolder(dir / "Other");
        ModalDriver driver;
        driver.On("NewBatch", [](wxDialog* d) {
            // Blanks do not count as an empty name, but Cancel discards them together with the
            // width.
            static_cast<NewBatch*>(d)->m_name->ChangeValue("   ");
            static_cast<NewBatch*>(d)->m_width->SetValue("35");
            Press(d, ID_NEWBATCH_CANCEL);
        });
        CBatch batch;
        EXPECT_EQ(app.BatchDialog(&batch, true), 0);
        EXPECT_TRUE(batch.info.title.empty());
        EXPECT_TRUE(batch.info.folder.empty());
        // Cancel created no folder under the new global folder.
        EXPECT_FALSE(wxDirExists(dir / "Other"));
    }
}

// The Map button opens the picker on the fields' area (0, 0, 0 when they
// are empty) and writes back what it returns, the width in whole degrees;
// a cancelled picker changes nothing.
TEST_F(BatchDialogTest, MapButtonPicksTheArea)
{
    CBatch batch;
    dialog->Fill(batch, true);
    // Override enables the Map button and the area fields.
    Tick(dialog->m_override, true);
    {
        ModalDriver driver;
        wxString width, lat, lon;
        driver.On("MapDialog", [&](wxDialog* d) {
            auto* map = static_cast<MapDialog*>(d);
            width = map->m_widthCtrl->GetValue();
            lat = map->m_latCtrl->GetValue();
            lon = map->m_lonCtrl->GetValue();
            map->m_latCtrl->ChangeValue("12.5");
            map->m_nsChoice->SetStringSelection("S");
            map->m_lonCtrl->ChangeValue("130");
            map->m_ewChoice->SetStringSelection("W");
            // 12.7 is typed in the picker, and the dialog keeps whole degrees, so the width box
            // shows "12".
            map->m_widthCtrl->ChangeValue("12.7");
            Press(d, ID_MAPDIALOG_OK);
        });
        Press(dialog, ID_NEWBATCH_MAP);
        ASSERT_EQ(driver.shown.size(), 1u);
        EXPECT_EQ(driver.shown[0].id, ID_MAPDIALOG);
        // Empty fields reach the picker as width "0" and coordinates "0.00".
        EXPECT_EQ(width, "0");
        EXPECT_EQ(lat, "0.00");
        EXPECT_EQ(lon, "0.00");
    }
    EXPECT_EQ(dialog->m_lat->GetValue(), "12.50");
    EXPECT_EQ(dialog->m_ns->GetStringSelection(), "S");
    EXPECT_EQ(dialog->m_lon->GetValue(), "130.00");
    EXPECT_EQ(dialog->m_ew->GetStringSelection(), "W");
    EXPECT_EQ(dialog->m_width->GetValue(), "12");
    {
        // With no handler registered, the driver ends the picker with Cancel, and the fields keep
        // what the first pick wrote.
        ModalDriver driver;   // ends the picker with Cancel
        Press(dialog, ID_NEWBATCH_MAP);
        EXPECT_EQ(driver.shown.size(), 1u);
    }
    EXPECT_EQ(dialog->m_lat->GetValue(), "12.50");
    EXPECT_EQ(dialog->m_width->GetValue(), "12");
    // A name is given before WriteBack stores the picked area.
    dialog->m_name->ChangeValue("Area");
    ASSERT_TRUE(dialog->WriteBack(batch));
    // S and W turn the shown magnitudes into -12.5 and -130.
    EXPECT_FLOAT_EQ(batch.info.lat, -12.5f);
    EXPECT_FLOAT_EQ(batch.info.lon, -130);
    EXPECT_FLOAT_EQ(batch.info.width, 12);
}

// The folder picker's choice shows in the folder field; the chooser is the
// program's own, parented to the dialog.
TEST_F(BatchDialogTest, FolderPickerShowsItsChoice)
{
    CBatch batch = Stored(5);
    dialog->Fill(batch, false);
    // The test chooser is set to answer with dir's path, instead of showing a real folder dialog.
    tw::test::AnswerChooser(dir.Path());
    dialog->m_folderPicker->Choose();
    ASSERT_EQ(Ui().choosers.size(), 1u);
    // The recorded chooser was asked for a folder, with the batch dialog as its parent.
    EXPECT_TRUE(Ui().choosers[0].folder);
    EXPECT_EQ(Ui().choosers[0].parent, dialog);
    EXPECT_EQ(dialog->m_folderText->GetValue(), dir.Path());
    ASSERT_TRUE(dialog->WriteBack(batch));
    // WriteBack stores the folder field as chosen.
    EXPECT_EQ(batch.info.folder, dir.Path());
}

TEST_F(BatchDialogTest, Screenshot)
{
    CBatch batch = Stored(5);
    batch.info.runstat = 3;
    dialog->Fill(batch, false);
    // The window must be on screen and laid out before sizes are measured.
    dialog->Show();
    ASSERT_TRUE(WaitFor([&] { return dialog->IsShownOnScreen(); }));
    Pump(200);
    // Every control whole: at least its best size, inside the dialog.
    const wxRect client(wxPoint(0, 0), dialog->GetClientSize());
    // Walks the shown children. Each must lie inside the dialog's client area, its position
    // shifted by its parent's offset into dialog coordinates.
    std::function<void(wxWindow*, wxPoint)> check = [&](wxWindow* parent, wxPoint origin) {
        for (wxWindow* child : parent->GetChildren()) {
            if (!child->IsShown())
                continue;
            const wxRect rect(child->GetPosition() + origin, child->GetSize());
            EXPECT_TRUE(client.Contains(rect)) << child->GetLabel() << " " << child->GetId();
            // Static boxes and path pickers are exempt from the best-size check. They are entered
            // instead, and their children are measured.
            if (!dynamic_cast<wxStaticBox*>(child) && !dynamic_cast<PathPicker*>(child)) {
                EXPECT_GE(rect.width, child->GetBestSize().x) << child->GetLabel() << " " << child->GetId();
            }
            // Adding the child's client area origin gives the offset its own children's positions
            // are relative to.
            if (dynamic_cast<wxStaticBox*>(child) || dynamic_cast<PathPicker*>(child))
                check(child, rect.GetPosition() + child->GetClientAreaOrigin());
        }
    };
    check(dialog, wxPoint(0, 0));
    const char* folder = std::getenv("TW_SCREENSHOTS");
    // The image goes to the folder named by TW_SCREENSHOTS, or the system's temporary folder when
    // that is unset.
    const wxString path = (folder ? wxString::FromUTF8(folder) : wxFileName::GetTempDir()) + "/batch_dialog.png";
    EXPECT_TRUE(tw::test::Screenshot(dialog, path));
}
