/*
 * Edits a single batch record in a modal dialog. Fill copies a CBatch into the controls, partly
 * through string members bound by text validators and partly by setting controls directly, and
 * keeps a pointer to the record. The radio and checkbox handlers keep m_runstat and the enabled
 * state of dependent fields in step with the user's choices. OK runs the validators, then
 * WriteBack, then the optional m_store callback, and ends the dialog only when all of them
 * succeed. WriteBack does every check and creates the folder before it assigns the record at once,
 * so a refusal leaves the record as it was.
 */
#include "windows/library/BatchDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/filepicker.h>
#include <wx/log.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>
#include <wx/wxsqlite3.h>

#include "core/Init.h"
#include "core/Numbers.h"
#include "windows/common/Shell.h"
#include "core/PositionText.h"
#include "model/Batch.h"
#include "model/BatchDB.h"
#include "windows/library/BatchDialogRules.h"
#include "windows/library/PathPicker.h"
#include "windows/map/MapPanel.h"
#include "windows/map/mapdialog.h"
#include "platform/UiHooks.h"
#include "windows/common/ErrorGate.h"

// The dynamic class support needs the default constructor, which allows two-step creation with
// Create called later.
wxIMPLEMENT_DYNAMIC_CLASS(NewBatch, wxDialog);

wxBEGIN_EVENT_TABLE(NewBatch, wxDialog)
    EVT_DIRPICKER_CHANGED(ID_NEWBATCH_FOLDER_PICKER, NewBatch::OnTransferFolderDirPickerChanged)
    EVT_RADIOBUTTON(ID_NEWBATCH_DONT_RUN, NewBatch::OnDontRunSelected)
    EVT_RADIOBUTTON(ID_NEWBATCH_RUN_IMVRA, NewBatch::OnRunImvraSelected)
    EVT_RADIOBUTTON(ID_NEWBATCH_RUN_SELECTED, NewBatch::OnRunSelectedSelected)
    EVT_RADIOBUTTON(ID_NEWBATCH_RUN_ASSOCIATED, NewBatch::OnRunAssociatedSelected)
    EVT_RADIOBUTTON(ID_NEWBATCH_RUN_CHARTLOOM, NewBatch::OnRunChartloomSelected)
    EVT_CHECKBOX(ID_NEWBATCH_OVERRIDE, NewBatch::OnOverrideCheckboxClick)
    EVT_BUTTON(ID_NEWBATCH_MAP, NewBatch::OnMapButtonClick)
    EVT_CHECKBOX(ID_NEWBATCH_COMBINE, NewBatch::OnAfterDownloadCheckboxClick)
    EVT_BUTTON(ID_NEWBATCH_OK, NewBatch::OnNewbatchOkClick)
    EVT_BUTTON(ID_NEWBATCH_CANCEL, NewBatch::OnNewbatchCancelClick)
    EVT_INIT_DIALOG(NewBatch::OnInitDialog)
wxEND_EVENT_TABLE()

namespace {

// The id a batch stored now would most likely get (names the folder of a
// new batch whose name gives no usable folder name). Throws
// wxSQLite3Exception when the store cannot be read.
long NextBatchId()
{
    // A missing or closed database does not throw here; it gives the same floor value as an empty
    // table.
    wxSQLite3Database* db = CBatchFolder::Instance()->GetDatabase();
    if (!db || !db->IsOpen())
        return 3;
    wxSQLite3ResultSet rs = db->ExecuteQuery("SELECT MAX(ID) FROM batches");
    // MAX(ID) of NULL, as in an empty table, reads as the default 2 and gives 3; a largest id of 7
    // gives 8, and anything below 3 is raised to 3.
    const long id = rs.NextRow() ? rs.GetInt(0, 2) + 1 : 3;
    // The result set is finalized before return, so the statement is not left open on the
    // database.
    rs.Finalize();
    return id < 3 ? 3 : id;
}

wxString CreatedText(const wxDateTime& date)
{
    // An invalid date leaves only the "Date Created: " prefix.
    return wxS("Date Created: ") + (date.IsValid() ? date.FormatDate() : wxString());
}

} // namespace

NewBatch::NewBatch()
{
    Init();
}

NewBatch::NewBatch(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                   long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

NewBatch::~NewBatch() = default;

void NewBatch::Init()
{
    // Every control pointer starts null, so a dialog built by the default constructor holds no
    // dangling pointers before Create; m_isNew and m_runstat start at false and 0.
    m_enabled = nullptr;
    m_dateLabel = nullptr;
    m_name = m_description = m_folderText = nullptr;
    m_folderPicker = nullptr;
    for (wxRadioButton*& radio : m_actions)
        radio = nullptr;
    m_gribViewer = nullptr;
    m_application = nullptr;
    m_arguments = nullptr;
    m_override = nullptr;
    m_mapButton = nullptr;
    m_lat = m_lon = nullptr;
    m_ns = m_ew = nullptr;
    m_width = nullptr;
    m_combine = nullptr;
    m_gribFile = nullptr;
    m_record = nullptr;
    m_isNew = false;
    m_runstat = 0;
}

bool NewBatch::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                      const wxSize& size, long style)
{
    // Block-events style keeps command events from controls inside the dialog from propagating
    // past it to the parent window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!wxDialog::Create(parent, id, caption, pos, size, style))
        return false;
    CreateControls();
    // SetSizeHints fits the dialog to the sizer's minimum size and keeps it from being made
    // smaller.
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void NewBatch::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    const int b = 5;

    // Enabled flag and creation date.
    auto* first = new wxBoxSizer(wxHORIZONTAL);
    top->Add(first, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, b);
    // An empty label sits before the enabled box in the first row.
    first->Add(new wxStaticText(this, wxID_STATIC, wxString()), 0, wxALIGN_CENTER_VERTICAL | wxALL, b);
    m_enabled = new wxCheckBox(this, ID_NEWBATCH_ENABLED, _("Batch Enabled"));
    m_enabled->SetValue(false);
    first->Add(m_enabled, 0, wxALIGN_CENTER_VERTICAL | wxALL, b);
    m_dateLabel = new wxStaticText(this, wxID_STATIC, _("Date: 01/01/10"));
    first->Add(m_dateLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, b);

    // Name and description, right-aligned.
    auto textRow = [&](const wxString& label, wxWindowID id, wxTextCtrl*& field, wxString* text) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        top->Add(row, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT, b);
        row->Add(new wxStaticText(this, wxID_STATIC, label, wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT), 0,
                 wxALIGN_CENTER_VERTICAL | wxALL, b);
        field = new wxTextCtrl(this, id, wxString(), wxDefaultPosition, wxSize(200, -1));
        field->SetMaxLength(150);
        field->SetValidator(wxTextValidator(wxFILTER_NONE, text));
        row->Add(field, 0, wxALIGN_CENTER_VERTICAL | wxALL, b);
        row->AddSpacer(20);
    };
    textRow(_("Batch Name"), ID_NEWBATCH_NAME, m_name, &m_nameText);
    textRow(_("Description"), ID_NEWBATCH_DESCRIPTION, m_description, &m_descriptionText);

    // Download folder.
    auto* folderRow = new wxBoxSizer(wxHORIZONTAL);
    top->Add(folderRow, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, b);
    folderRow->Add(new wxStaticText(this, wxID_STATIC, _("Transfer Folder")), 0, wxALIGN_CENTER_VERTICAL | wxALL, b);
    // The folder text is read-only and only shows the picker's path, which the picker handler
    // copies into it.
    m_folderText = new wxTextCtrl(this, ID_NEWBATCH_FOLDER_TEXT, wxString(), wxDefaultPosition, wxSize(200, -1),
                                  wxTE_READONLY);
    folderRow->Add(m_folderText, 0, wxALIGN_CENTER_VERTICAL | wxALL, b);
    m_folderPicker = new PathPicker(this, ID_NEWBATCH_FOLDER_PICKER, PathPicker::Kind::Folder, wxString(),
                                    wxString(), false);
    folderRow->Add(m_folderPicker, 0, wxALIGN_CENTER_VERTICAL | wxALL, b);

    // After download.
    auto* afterBox = new wxStaticBoxSizer(wxVERTICAL, this, _("After Download"));
    top->Add(afterBox, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, b);
    wxStaticBox* after = afterBox->GetStaticBox();
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    afterBox->Add(columns, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 0);
    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* right = new wxBoxSizer(wxVERTICAL);
    columns->Add(left, 0, wxALIGN_TOP | wxALL, b);
    columns->Add(right, 0, wxALIGN_TOP | wxALL, b);
    // The table gives each radio its id, label and column; the labels are plain strings translated
    // at creation through wxGetTranslation.
    const struct {
        wxWindowID id;
        const char* label;
        wxBoxSizer* column;
    } radios[] = {
        {ID_NEWBATCH_DONT_RUN, "Don't run an application", left},
        {ID_NEWBATCH_RUN_IMVRA, "Run Imvra", left},
        {ID_NEWBATCH_RUN_SELECTED, "Run selected application", left},
        {ID_NEWBATCH_RUN_ASSOCIATED, "Run file associated application", right},
        {ID_NEWBATCH_RUN_CHARTLOOM, "Run Chartloom on images", right},
    };
    for (int i = 0; i < tw::kActionRadioCount; ++i) {
        // Only the first radio carries wxRB_GROUP, so all of them form one group inside the "After
        // Download" box.
        m_actions[i] = new wxRadioButton(after, radios[i].id, wxGetTranslation(radios[i].label), wxDefaultPosition,
                                         wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        radios[i].column->Add(m_actions[i], 0, wxALIGN_LEFT | wxALL, b);
    }
    m_actions[1]->Hide();
    // A three-state checkbox starts unchecked; WriteBack stores 1 only for the checked state, so
    // the undetermined state stores 0.
    m_gribViewer = new wxCheckBox(after, ID_NEWBATCH_GRIB_VIEWER, _("Run Isobarion on GRIBs only"), wxDefaultPosition,
                                  wxDefaultSize, wxCHK_3STATE);
    m_gribViewer->Set3StateValue(wxCHK_UNCHECKED);
    right->Add(m_gribViewer, 0, wxALIGN_LEFT | wxALL, b);

    auto* appRow = new wxBoxSizer(wxHORIZONTAL);
    afterBox->Add(appRow, 0, wxGROW | wxALL, b);
    appRow->Add(new wxStaticText(after, wxID_STATIC, _("Application")), 0, wxALIGN_CENTER_VERTICAL | wxALL, b);
    m_application = new PathPicker(after, ID_NEWBATCH_APPLICATION, PathPicker::Kind::OpenFile, wxString(),
                                   wxString(), true, wxSize(220, -1));
    // The application picker starts in the applications directory only when that directory is
    // known.
    const wxString applications = CInit::GetApplicationsDir();
    if (!applications.empty())
        m_application->SetInitialDirectory(applications);
    appRow->Add(m_application, 1, wxALIGN_CENTER_VERTICAL | wxALL, b);

    auto* argsRow = new wxBoxSizer(wxHORIZONTAL);
    afterBox->Add(argsRow, 0, wxALIGN_LEFT | wxALL, b);
    argsRow->Add(new wxStaticText(after, wxID_STATIC, _("Arguments")), 0, wxALIGN_CENTER_VERTICAL | wxALL, b);
    const wxString argChoices[] = {_("Downloaded Files as Arguments"), _("No Arguments")};
    // The argument choice's index is what WriteBack stores as the batch's args value: 0 downloaded
    // files, 1 no arguments.
    m_arguments = new wxChoice(after, ID_NEWBATCH_ARGUMENTS, wxDefaultPosition, wxDefaultSize, 2, argChoices);
    m_arguments->SetSelection(0);
    argsRow->Add(m_arguments, 0, wxALIGN_CENTER_VERTICAL | wxALL, b);

    // Interactive weather: the batch's own area.
    auto* areaBox = new wxStaticBoxSizer(wxVERTICAL, this, _("Interactive Weather"));
    top->Add(areaBox, 1, wxALIGN_CENTER_HORIZONTAL | wxALL, b);
    wxStaticBox* area = areaBox->GetStaticBox();
    m_override = new wxCheckBox(area, ID_NEWBATCH_OVERRIDE, _("Override"));
    areaBox->Add(m_override, 0, wxALIGN_LEFT | wxALL, b);
    auto* areaRow = new wxBoxSizer(wxHORIZONTAL);
    areaBox->Add(areaRow, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, b);
    m_mapButton = new wxButton(area, ID_NEWBATCH_MAP, _("Map"));
    areaRow->Add(m_mapButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, b);
    // The area fields are as wide as their widest text needs in the font
    // they show: "180.000000", or a typed "-180.000000" (room for the cursor
    // too).
    const auto wideEnough = [](wxTextCtrl* field) {
        // The minimum width is the control size needed to hold the widest text, measured in the
        // field's own font; the height stays free.
        field->SetMinSize(wxSize(field->GetSizeFromTextSize(field->GetTextExtent(wxS("-180.000000")).x).x, -1));
    };
    m_lat = new wxTextCtrl(area, ID_NEWBATCH_LAT);
    wideEnough(m_lat);
    m_lat->SetValidator(wxTextValidator(wxFILTER_NONE, &m_latText));
    areaRow->Add(m_lat, 0, wxALIGN_CENTER_VERTICAL | wxALL, b);
    const wxString ns[] = {_("N"), _("S")};
    m_ns = new wxChoice(area, ID_NEWBATCH_NS, wxDefaultPosition, wxDefaultSize, 2, ns);
    m_ns->SetSelection(0);
    areaRow->Add(m_ns, 0, wxALIGN_CENTER_VERTICAL | wxALL, b);
    m_lon = new wxTextCtrl(area, ID_NEWBATCH_LON);
    wideEnough(m_lon);
    m_lon->SetValidator(wxTextValidator(wxFILTER_NONE, &m_lonText));
    areaRow->Add(m_lon, 0, wxALIGN_CENTER_VERTICAL | wxALL, b);
    const wxString ew[] = {_("E"), _("W")};
    m_ew = new wxChoice(area, ID_NEWBATCH_EW, wxDefaultPosition, wxDefaultSize, 2, ew);
    m_ew->SetSelection(0);
    areaRow->Add(m_ew, 0, wxALIGN_CENTER_VERTICAL | wxALL, b);
    areaRow->Add(new wxStaticText(area, wxID_STATIC, _("Width (Deg)")), 0, wxALIGN_CENTER_VERTICAL | wxALL, b);
    wxArrayString widths;
    // The width combo lists the preset entries, while its drop-down style still lets a width be
    // typed.
    for (int i = 0; i < tw::kWidthEntryCount; ++i)
        widths.Add(tw::WidthEntryText(i));
    m_width = new wxComboBox(area, ID_NEWBATCH_WIDTH, wxString(), wxDefaultPosition, wxDefaultSize, widths,
                             wxCB_DROPDOWN);
    areaRow->Add(m_width, 0, wxALIGN_CENTER_VERTICAL | wxALL, b);

    // GRIB combiner.
    auto* gribBox = new wxStaticBoxSizer(wxVERTICAL, this, _("GRIB Combiner"));
    top->Add(gribBox, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, b);
    wxStaticBox* grib = gribBox->GetStaticBox();
    m_combine = new wxCheckBox(grib, ID_NEWBATCH_COMBINE, _("After download combine all GRIB files into one"));
    gribBox->Add(m_combine, 0, wxALIGN_LEFT | wxALL, b);
    auto* gribRow = new wxBoxSizer(wxHORIZONTAL);
    gribBox->Add(gribRow, 0, wxALIGN_LEFT | wxALL, b);
    gribRow->Add(new wxStaticText(grib, wxID_STATIC, _("New GRIB File:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, b);
    m_gribFile = new PathPicker(grib, ID_NEWBATCH_GRIB_FILE, PathPicker::Kind::SaveFile,
                                _("Select path and filename for combined GRIB file"), wxS("Grib Files (*.grb)|*.grb"),
                                true, wxSize(200, -1));
    // The combined GRIB picker starts in the default transfer folder.
    m_gribFile->SetInitialDirectory(CInit::GetDefaultTransferFolder());
    gribRow->Add(m_gribFile, 0, wxALIGN_CENTER_VERTICAL | wxALL, b);

    // OK and Cancel.
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, b);
    auto* ok = new wxButton(this, ID_NEWBATCH_OK, _("OK"));
    // The default button is what Return presses.
    ok->SetDefault();
    buttons->Add(ok, 0, wxALIGN_CENTER_VERTICAL | wxALL, b);
    buttons->Add(new wxButton(this, ID_NEWBATCH_CANCEL, _("Cancel")), 0, wxALIGN_CENTER_VERTICAL | wxALL, b);
    // Escape and the close box do what Cancel does (Return presses OK, the
    // default button).
    SetEscapeId(ID_NEWBATCH_CANCEL);

    // The left-button press on the first radio is bound here at runtime rather than in the event
    // table.
    m_actions[0]->Bind(wxEVT_LEFT_DOWN, &NewBatch::OnDontRunLeftDown, this);

    // No action is shown until the dialog is filled: the hidden one stands
    // for none (a group always has one selected).
    m_actions[1]->SetValue(true);
}

// The dialog has no bitmap resources, so the null bitmap is returned for any name.
wxBitmap NewBatch::GetBitmapResource(const wxString&)
{
    return wxNullBitmap;
}

wxIcon NewBatch::GetIconResource(const wxString&)
{
    // Likewise, the null icon is returned for any name.
    return wxNullIcon;
}

// ---------------------------------------------------------------- filling

void NewBatch::Fill(CBatch& batch, bool isNew)
{
    // The record pointer is kept for OK, which writes back into this same CBatch; the caller must
    // keep it alive while the dialog is open.
    m_record = &batch;
    m_isNew = isNew;
    const CBatch::t_batch& b = batch.info;
    SetTitle(tw::BatchDialogCaption(isNew, b.ID));

    if (isNew) {
        // A new batch starts on the radio for code 2, the code the associated-application handler
        // also sets, with the application fields disabled.
        m_actions[tw::ActionRadioOf(2)]->SetValue(true);
        ActionChosen(2);
        EnableApplication(false);
        m_gribViewer->Set3StateValue(wxCHK_UNCHECKED);
        m_dateLabel->SetLabel(CreatedText(wxDateTime::Now()));
        m_enabled->SetValue(true);
        // A new batch's folder is the shell's transfer folder, or the default one when the shell
        // has none.
        wxString folder = tw::TheShell().GetTransferFolder();
        if (folder.empty())
            folder = CInit::GetDefaultTransferFolder();
        m_folderPicker->SetPath(folder);
        m_folderText->ChangeValue(folder);
        m_nameText.clear();
        m_descriptionText.clear();
        m_latText.clear();
        m_lonText.clear();
        m_ns->SetSelection(0);
        m_ew->SetSelection(0);
        m_width->SetValue(wxString());
        m_override->SetValue(false);
        m_combine->SetValue(false);
    } else {
        m_nameText = b.title;
        m_descriptionText = b.description;
        m_enabled->SetValue(b.status != 0);
        m_dateLabel->SetLabel(CreatedText(b.create_date));
        m_gribViewer->Set3StateValue(b.runwexpg != 0 ? wxCHK_CHECKED : wxCHK_UNCHECKED);
        const int radio = tw::ActionRadioOf(b.runstat);
        // A code no radio shows selects the hidden one: none is seen.
        m_actions[radio >= 0 ? radio : 1]->SetValue(true);
        m_runstat = b.runstat;
        // An unknown code leaves the application fields enabled, just as a code that takes an
        // application does.
        EnableApplication(radio < 0 || tw::ActionTakesApplication(b.runstat));
        m_folderPicker->SetPath(b.folder);
        m_folderText->ChangeValue(b.folder);
        m_application->SetPath(b.application);
        // A stored args value outside the choice, for example 5 with two entries, selects nothing,
        // and WriteBack then keeps the stored 5.
        m_arguments->SetSelection(b.args >= 0 && b.args < static_cast<int>(m_arguments->GetCount()) ? b.args
                                                                                                     : wxNOT_FOUND);
        m_override->SetValue(b.bInteractive != 0);
        const tw::CoordinateField lat = tw::ShowCoordinate(b.lat);
        const tw::CoordinateField lon = tw::ShowCoordinate(b.lon);
        m_latText = lat.text;
        m_ns->SetSelection(lat.second ? 1 : 0);
        m_lonText = lon.text;
        m_ew->SetSelection(lon.second ? 1 : 0);
        // A width that matches a preset selects that entry; any other width is shown as typed
        // text.
        const int entry = tw::WidthEntryOf(b.width);
        if (entry >= 0)
            m_width->SetSelection(entry);
        else
            m_width->SetValue(tw::WidthText(b.width));
        m_combine->SetValue(b.bCombineGribs != 0);
        // An empty stored GRIB path leaves the picker as it was.
        if (!b.gribfile.empty())
            m_gribFile->SetPath(b.gribfile);
    }
    // The dependent fields are enabled only after the checkboxes hold their final values.
    FollowOverride();
    FollowCombine();
    // The special batches keep their name and description, and two of them also their override,
    // locked.
    if (!isNew && (b.ID == kGlobalBatchId || b.ID == kWizardBatchId)) {
        m_name->Disable();
        m_description->Disable();
        m_override->Disable();
    } else if (!isNew && b.ID == kBasicBatchId) {
        m_name->Disable();
        m_description->Disable();
    }
    // This runs last, so the string members set above reach their text fields.
    TransferDataToWindow();
}

void NewBatch::EnableApplication(bool enable)
{
    m_application->Enable(enable);
    m_arguments->Enable(enable);
}

void NewBatch::FollowOverride()
{
    const bool on = m_override->GetValue();
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_mapButton, m_lat, m_ns, m_lon, m_ew, m_width})
        w->Enable(on);
}

void NewBatch::FollowCombine()
{
    m_gribFile->Enable(m_combine->GetValue());
}

void NewBatch::ActionChosen(int runstat)
{
    m_runstat = runstat;
}

// ---------------------------------------------------------------- writing back

bool NewBatch::WriteBack(CBatch& batch)
{
    // WriteBack reads the fields into their string members again itself, so it does not depend on
    // the caller having done so.
    TransferDataFromWindow();
    // Changes go into a copy; the record is assigned only at the end, so every early return leaves
    // the batch untouched.
    CBatch::t_batch b = batch.info;

    // The area: a coordinate the user can edit must be on the globe; one
    // shown read-only is kept as stored when it is not.
    const struct {
        wxTextCtrl* field;
        const wxString& text;
        bool second;
        double limit;
        float& value;
        const char* refusal;
    } coordinates[] = {
        {m_lat, m_latText, m_ns->GetSelection() > 0, tw::kLatitudeLimit, b.lat,
         "Latitude must be a number of degrees from 0 to 90."},
        {m_lon, m_lonText, m_ew->GetSelection() > 0, tw::kLongitudeLimit, b.lon,
         "Longitude must be a number of degrees from 0 to 180."},
    };
    for (const auto& c : coordinates) {
        // A coordinate that fails to read is refused only while its field is enabled, that is
        // while Override is on.
        if (!tw::ReadCoordinate(c.text, c.second, c.limit, c.value) && c.field->IsThisEnabled()) {
            tw::MessageBox(c.refusal, wxS("Error"), wxOK | wxICON_ERROR, tw::BoxParent(this));
            c.field->SetFocus();
            return false;
        }
    }
    // The width the map picker takes; an interactive batch needs one. A width
    // refused while shown read-only is kept as stored.
    const wxString widthText = m_width->GetValue();
    // Whether a width is refused depends on the override state: an interactive batch needs a
    // usable width.
    if (tw::WidthRefused(widthText, m_override->GetValue())) {
        if (m_width->IsThisEnabled()) {
            tw::MessageBox(wxString::FromUTF8(mapgeo::BoxWidthRefusal().c_str()), wxS("Error"), wxOK | wxICON_ERROR,
                           tw::BoxParent(this));
            m_width->SetFocus();
            return false;
        }
    } else {
        // Only a width that passes this check is stored.
        b.width = tw::ReadWidth(widthText);
    }

    wxString folder = m_folderPicker->GetPath();
    if (m_isNew) {
        // One folder named after the batch inside the chosen one (never the
        // file system's root when no global folder is set).
        if (folder.empty())
            folder = CInit::GetDefaultTransferFolder();
        // A store that cannot be read keeps the dialog open, told once.
        long nextId = 0;
        // NextBatchId runs inside Guarded; a false result means it failed and the dialog stays
        // open.
        if (!tw::Guarded(this, [&] { nextId = NextBatchId(); }))
            return false;
        // The new batch's folder is built from the chosen folder, the batch name and the expected
        // id; the id serves when the name gives no usable folder name.
        folder = tw::NewBatchFolder(folder, m_nameText, nextId);
    }
    if (!folder.empty()) {
        // Made as the transfer makes a download folder, and told in its
        // words (a file or a link to nowhere in the way, a read-only disk):
        // one box; the system's own text goes to the log only.
        wxString why;
        // The folder is created before anything is assigned, so a failure leaves the record and
        // the dialog as they were; `why` adds a short reason in parentheses when there is one.
        if (!tw::MakeFolderOrSayWhy(folder, why)) {
            tw::MessageBox(wxS("Could not create folder ") + folder + (why.empty() ? wxString() : " (" + why + ")"),
                           wxS("Error"), wxOK | wxICON_ERROR, tw::BoxParent(this));
            return false;
        }
    }

    b.runstat = m_runstat;
    wxString application = m_application->GetPath();
    if (!application.empty()) {
        wxFileName full(application);
        // A relative application path is made absolute against the process's current working
        // directory, so it does not depend on where the batch runs later.
        full.MakeAbsolute();
        application = full.GetFullPath();
    }
    b.application = application;
    b.folder = folder;
    b.title = m_nameText;
    // With nothing selected, the stored args value stays as it was.
    if (m_arguments->GetSelection() != wxNOT_FOUND)
        b.args = m_arguments->GetSelection();
    b.bCombineGribs = m_combine->GetValue() ? 1 : 0;
    // The combined GRIB path is passed through CombinedGribPath before it is stored.
    b.gribfile = tw::CombinedGribPath(m_gribFile->GetPath());
    b.bInteractive = m_override->GetValue() ? 1 : 0;
    b.runwexpg = m_gribViewer->Get3StateValue() == wxCHK_CHECKED ? 1 : 0;
    // A batch keeps the date it was made on; a new one is made now.
    if (m_isNew)
        b.create_date = wxDateTime((wxDateTime::Now().GetTicks()));
    b.description = m_descriptionText;
    b.status = m_enabled->GetValue() ? 1 : 0;
    // The single assignment that puts every checked change into the record at once.
    batch.info = b;
    return true;
}

// ---------------------------------------------------------------- handlers

void NewBatch::OnTransferFolderDirPickerChanged(wxFileDirPickerEvent& event)
{
    // The read-only folder text follows the picker on every change; Skip lets others see the
    // event.
    m_folderText->ChangeValue(event.GetPath());
    event.Skip();
}

void NewBatch::OnDontRunSelected(wxCommandEvent& event)
{
    // Each action radio records its code in m_runstat: here 0, Imvra 1, associated 2, selected
    // application 3, Chartloom 4. Only code 3 enables the application fields.
    ActionChosen(0);
    EnableApplication(false);
    event.Skip();
}

void NewBatch::OnRunImvraSelected(wxCommandEvent& event)
{
    ActionChosen(1);
    EnableApplication(false);
    event.Skip();
}

void NewBatch::OnRunSelectedSelected(wxCommandEvent& event)
{
    ActionChosen(3);
    EnableApplication(true);
    event.Skip();
}

void NewBatch::OnRunAssociatedSelected(wxCommandEvent& event)
{
    ActionChosen(2);
    EnableApplication(false);
    event.Skip();
}

void NewBatch::OnRunChartloomSelected(wxCommandEvent& event)
{
    ActionChosen(4);
    EnableApplication(false);
    event.Skip();
}

void NewBatch::OnOverrideCheckboxClick(wxCommandEvent& event)
{
    // The area fields are enabled or disabled to match the new Override state.
    FollowOverride();
    event.Skip();
}

void NewBatch::OnAfterDownloadCheckboxClick(wxCommandEvent& event)
{
    // The GRIB file picker follows the combine checkbox.
    FollowCombine();
    event.Skip();
}

void NewBatch::OnDontRunLeftDown(wxMouseEvent& event)
{
    // Only skipped, so the radio still gets its own press handling.
    event.Skip();
}

void NewBatch::OnMapButtonClick(wxCommandEvent&)
{
    MapDialog picker(this, ID_MAPDIALOG, wxS("World Chart - Click and Drag on Chart to Select Region"),
                     wxDefaultPosition, wxSize(400, 300),
                     wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL);
    double lat = 0, lon = 0;
    // The current fields are parsed into lat, lon and width to open the map on the batch's present
    // area.
    const double width = tw::ReadWidth(m_width->GetValue());
    tw::UnFormatPosition(lon, lat, m_lon->GetValue(), m_lat->GetValue(), m_ew->GetStringSelection(),
                                    m_ns->GetStringSelection());
    // The zoom bounds first: placing the area clamps the zoom with them.
    picker.GetMapPanel()->m_maxZoom = 7.0;
    picker.GetMapPanel()->m_minZoom = 0.146484375;
    picker.InitializePosition(lat, lon, width);
    // When the map dialog is cancelled, the fields stay as they were.
    if (picker.ShowModal() != wxID_OK)
        return;
    double newLat = lat, newLon = lon, newWidth = width;
    picker.RetrievePosition(newLat, newLon, newWidth);
    wxString lonText, lonHemisphere, latText, latHemisphere;
    // The picked position is formatted back into texts and hemispheres, and the width into the
    // combo's text form.
    tw::FormatPosition(newLon, newLat, lonText, lonHemisphere, latText, latHemisphere);
    m_lat->ChangeValue(latText);
    m_lon->ChangeValue(lonText);
    m_ns->SetStringSelection(latHemisphere);
    m_ew->SetStringSelection(lonHemisphere);
    m_width->SetValue(wxString::FromUTF8(mapgeo::WidthFieldText(newWidth).c_str()));
}

void NewBatch::OnNewbatchOkClick(wxCommandEvent&)
{
    // The validators run and copy the fields first, so the blank-name check reads what was typed.
    if (!Validate() || !TransferDataFromWindow())
        return;
    if (m_nameText.empty()) {
        tw::MessageBox(wxS("Batch Name cannot be blank"), wxS("Error"), wxOK, tw::BoxParent(this));
        return;
    }
    // Without a record, as when Fill never ran, OK only closes the dialog.
    if (m_record) {
        const CBatch::t_batch before = m_record->info;
        if (!WriteBack(*m_record))
            return;
        // A store that fails keeps the dialog, and what was typed, for
        // another OK or Cancel.
        if (m_store && !m_store(*m_record)) {
            // A store failure restores the record exactly as Fill saw it, so the values WriteBack
            // copied in do not stay.
            m_record->info = before;
            return;
        }
    }
    EndModal(wxID_OK);
}

void NewBatch::OnNewbatchCancelClick(wxCommandEvent&)
{
    // Escape and the close box also reach here through SetEscapeId.
    EndModal(wxID_CANCEL);
}

void NewBatch::OnInitDialog(wxInitDialogEvent& event)
{
    // The fields take their texts first (the toolkit's own handling).
    event.Skip();
    // The dialog opens with the keyboard in the name, its text selected, so
    // that a name typed at once replaces it; where the name cannot be edited
    // (the program's own batches) the toolkit's first control keeps it.
    if (m_name && m_name->IsEnabled()) {
        m_name->SetFocus();
        m_name->SelectAll();
    }
}
