#include "windows/wizard/wizardpagebase.h"

#include <algorithm>
#include <vector>

#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcscreen.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/font.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/textwrapper.h>
#include <wx/valgen.h>

#include "windows/common/Shell.h"
#include "windows/common/TextFit.h"
#include "platform/Locations.h"
#include "windows/wizard/contentwizard.h"
#include "windows/wizard/wizardnavigator.h"

namespace tw::wizard {

void LoadRows(const CheckRow* rows, size_t count, const DLPrefs& prefs, bool* values)
{
    for (size_t i = 0; i < count; ++i)
        values[i] = rows[i].field ? prefs.*(rows[i].field) : false;
}

void StoreRows(const CheckRow* rows, size_t count, const bool* values, DLPrefs& prefs)
{
    for (size_t i = 0; i < count; ++i)
        if (rows[i].field)
            prefs.*(rows[i].field) = values[i];
}

wxCheckBox* MakeCheckBox(wxWindow* parent, const CheckRow& row, bool* value, const wxFont& font)
{
    auto* box = new wxCheckBox(parent, row.id, wxGetTranslation(row.label));
    box->SetValue(false);
    if (row.tooltip && ContentWizardPage::ShowToolTips())
        box->SetToolTip(wxGetTranslation(row.tooltip));
    box->SetFont(font);
    box->SetValidator(wxGenericValidator(value));
    return box;
}

void SetCheckBoxes(wxWindow* page, const int* ids, size_t count, bool state)
{
    for (size_t i = 0; i < count; ++i)
        if (auto* box = dynamic_cast<wxCheckBox*>(page->FindWindow(ids[i])))
            box->SetValue(state);
}

wxFont PageFont(int points, bool bold)
{
    return wxFont(points, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL,
                  false, wxS("Tahoma"));
}

namespace {

void FitLabelsIn(wxWindow* parent, wxDC& dc)
{
    for (wxWindow* child : parent->GetChildren()) {
        if (dynamic_cast<wxStaticBox*>(child)) {
            FitLabelsIn(child, dc);
            continue;
        }
        if (dynamic_cast<wxChoice*>(child) && !dynamic_cast<wxComboBox*>(child)) {
            // A choice made with a fixed width keeps it as its least size,
            // even when its entries need more in the font it shows. (A
            // combo box, one on some toolkits, sizes itself.)
            const wxSize best = child->GetBestSize();
            const wxSize min = child->GetMinSize();
            child->SetMinSize(wxSize(std::max(min.x, best.x), min.y));
            continue;
        }
        FitLabel(child, dc);
    }
}

} // namespace

void FitLabels(wxWindow* parent)
{
    wxScreenDC dc;
    FitLabelsIn(parent, dc);
}

namespace {

// A text broken into lines by the toolkit's own rule (at spaces, each line
// measured in the window's font).
class LineBreaker : public wxTextWrapper
{
public:
    wxString Break(wxWindow* window, const wxString& text, int width)
    {
        m_text.clear();
        Wrap(window, text, width);
        return m_text;
    }

protected:
    void OnOutputLine(const wxString& line) override { m_text += line; }
    void OnNewLine() override { m_text += '\n'; }

private:
    wxString m_text;
};

} // namespace

void WrapWideTexts(wxWindow* parent, int width)
{
    for (wxWindow* child : parent->GetChildren()) {
        if (dynamic_cast<wxStaticBox*>(child)) {
            WrapWideTexts(child, width - 2 * kMarkHeight);
            continue;
        }
        auto* text = dynamic_cast<wxStaticTextBase*>(child);
        auto* box = dynamic_cast<wxCheckBox*>(child);
        if ((!text && !box) || !child->IsShown())
            continue;
        // As FitLabels measures it (the toolkit's own measure may still be
        // in another font).
        child->InvalidateBestSize();
        if (child->GetEffectiveMinSize().x <= width)
            continue;
        // Measured again from its text alone: the least size it had was
        // that of the one long line.
        child->SetMinSize(wxDefaultSize);
        if (text)
            text->Wrap(width);
        else
            box->SetLabel(LineBreaker().Break(box, box->GetLabel(), width - kMarkWidth));
        child->InvalidateBestSize();
    }
}

namespace {

bool Breakable(wxWindow* w)
{
    return w && w->IsShown()
           && (dynamic_cast<wxStaticTextBase*>(w) || dynamic_cast<wxCheckBox*>(w) || dynamic_cast<wxButton*>(w));
}

// The text of a control as it was given, without the line breaks of an
// earlier fitting.
wxString WholeText(wxWindow* w)
{
    wxString text = w->GetLabel();
    text.Replace("\n", " ");
    return text;
}

// The width of the widest line of a control's text in its font.
int TextWidth(wxWindow* w, const wxString& text)
{
    int widest = 0;
    for (const wxString& line : wxSplit(wxControl::RemoveMnemonics(text), '\n', '\0'))
        widest = std::max(widest, w->GetTextExtent(line).x);
    return widest;
}

// Breaks the text of `w` into lines so that the control is no wider than
// `width` (its own edges and mark kept). False, with the control as it
// was, when no break makes it narrower.
bool BreakTo(wxWindow* w, int width)
{
    w->InvalidateBestSize();
    const int before = w->GetEffectiveMinSize().x;
    const wxSize minBefore = w->GetMinSize();
    const wxString label = w->GetLabel();
    // What the control needs beside its text: mark, padding, borders.
    const int edges = std::max(0, before - TextWidth(w, label));
    const wxString broken = LineBreaker().Break(w, WholeText(w), std::max(1, width - edges));
    if (broken == label)
        return false;
    w->SetMinSize(wxDefaultSize);
    w->SetLabel(broken);
    w->InvalidateBestSize();
    // A label measured as FitLabels measures it.
    wxScreenDC dc;
    FitLabel(w, dc);
    if (w->GetEffectiveMinSize().x < before)
        return true;
    // Nothing gained (one word wider than the room).
    w->SetLabel(label);
    w->SetMinSize(minBefore);
    w->InvalidateBestSize();
    return false;
}

void CollectBreakable(wxSizer* sizer, std::vector<wxWindow*>& out)
{
    for (wxSizerItem* item : sizer->GetChildren()) {
        if (!item->IsShown())
            continue;
        if (item->IsSizer())
            CollectBreakable(item->GetSizer(), out);
        else if (Breakable(item->GetWindow()))
            out.push_back(item->GetWindow());
    }
}

int SideBorders(const wxSizerItem* item)
{
    const int flags = item->GetFlag();
    return item->GetBorder() * (((flags & wxLEFT) ? 1 : 0) + ((flags & wxRIGHT) ? 1 : 0));
}

bool Across(wxSizer* sizer)
{
    if (auto* box = dynamic_cast<wxBoxSizer*>(sizer))
        return box->GetOrientation() == wxHORIZONTAL;
    if (auto* grid = dynamic_cast<wxGridSizer*>(sizer))
        return grid->GetEffectiveColsCount() > 1;
    return false;
}

} // namespace

bool FitRowsToWidth(wxSizer* sizer, int width)
{
    if (!sizer || width <= 0)
        return false;
    bool broke = false;
    if (Across(sizer)) {
        // The widest text first, again and again, until the row fits.
        std::vector<wxWindow*> candidates;
        CollectBreakable(sizer, candidates);
        for (size_t round = 0; round < 4 * candidates.size() + 4; ++round) {
            const int excess = sizer->CalcMin().x - width;
            if (excess <= 0 || candidates.empty())
                break;
            auto widest = std::max_element(candidates.begin(), candidates.end(), [](wxWindow* a, wxWindow* b) {
                return a->GetEffectiveMinSize().x < b->GetEffectiveMinSize().x;
            });
            if (BreakTo(*widest, (*widest)->GetEffectiveMinSize().x - excess))
                broke = true;
            else
                candidates.erase(widest);
        }
        return broke;
    }
    const int inner = dynamic_cast<wxStaticBoxSizer*>(sizer) ? width - 2 * kMarkHeight : width;
    for (wxSizerItem* item : sizer->GetChildren()) {
        if (!item->IsShown())
            continue;
        const int room = inner - SideBorders(item);
        if (item->IsSizer())
            broke = FitRowsToWidth(item->GetSizer(), room) || broke;
        else if (Breakable(item->GetWindow()) && item->GetWindow()->GetEffectiveMinSize().x > room)
            broke = BreakTo(item->GetWindow(), room) || broke;
    }
    return broke;
}

void InvalidateBestSizes(wxWindow* parent)
{
    for (wxWindow* child : parent->GetChildren()) {
        if (child->IsTopLevel())
            continue;
        child->InvalidateBestSize();
        InvalidateBestSizes(child);
    }
}

bool ChoiceIndexValidator::TransferToWindow()
{
    auto* choice = dynamic_cast<wxChoice*>(GetWindow());
    if (!choice || !m_value)
        return false;
    const int index = *m_value;
    choice->SetSelection(index >= 0 && index < static_cast<int>(choice->GetCount()) ? index : wxNOT_FOUND);
    return true;
}

bool ChoiceIndexValidator::TransferFromWindow()
{
    auto* choice = dynamic_cast<wxChoice*>(GetWindow());
    if (!choice || !m_value)
        return false;
    const int index = choice->GetSelection();
    if (index != wxNOT_FOUND)
        *m_value = index;
    return true;
}

} // namespace tw::wizard

wxIMPLEMENT_ABSTRACT_CLASS(ContentWizardPage, wxWizardPageSimple);

namespace {

// Pixels a page scrolls by one step.
constexpr int kScrollStep = 10;

} // namespace

ContentWizardPage::ContentWizardPage(const Frame& frame)
    : wxScrollHelper(this)
    , m_frame(frame)
{
}

ContentWizardPage::~ContentWizardPage() = default;

ContentWizard* ContentWizardPage::GetContentWizard() const
{
    return dynamic_cast<ContentWizard*>(GetParent());
}

DLPrefs& ContentWizardPage::Prefs()
{
    return tw::TheShell().dlPrefs;
}

bool ContentWizardPage::CreatePage(wxWizard* parent)
{
    const wxBitmap bitmap = GetBitmapResource(m_frame.bitmap);
    SetPrev(nullptr);
    SetNext(nullptr);
    // Made as the toolkit makes a wizard page (hidden until it is current,
    // with its picture), but with room for scroll bars.
    wxPanel::Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxHSCROLL | wxVSCROLL);
    m_bitmap = bitmap;
    Hide();
    SetScrollRate(kScrollStep, kScrollStep);
    CreateControls();
    tw::wizard::FitLabels(this);
    if (GetSizer())
        GetSizer()->Fit(this);
    Bind(wxEVT_WIZARD_PAGE_CHANGING, &ContentWizardPage::OnPageChangingEvent, this);
    Bind(wxEVT_BUTTON, &ContentWizardPage::OnFinishButton, this, m_frame.finishId);
    return true;
}

wxBoxSizer* ContentWizardPage::BeginPage()
{
    SetBackgroundColour(wxColour(220, 221, 222));
    auto* main = new wxBoxSizer(wxVERTICAL);
    SetSizer(main);
    main->Add(500, 15, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 0);
    auto* stripRow = new wxBoxSizer(wxHORIZONTAL);
    main->Add(stripRow, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 0);
    m_navigator = new WizardNavigator(this, m_frame.stripId, wxDefaultPosition, SYMBOL_WIZARDNAVIGATOR_SIZE,
                                      SYMBOL_WIZARDNAVIGATOR_STYLE);
    stripRow->Add(m_navigator, 0, wxALIGN_CENTER_VERTICAL | wxFIXED_MINSIZE | wxALL, 0);
    return main;
}

wxButton* ContentWizardPage::MakeFinishButton()
{
    if (!m_finishButton) {
        m_finishButton = new wxButton(this, m_frame.finishId, _("Finish"));
        if (m_frame.finishTooltip && ShowToolTips())
            m_finishButton->SetToolTip(wxGetTranslation(m_frame.finishTooltip));
    }
    return m_finishButton;
}

wxBoxSizer* ContentWizardPage::FinishColumn()
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(5, 5, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 0);
    column->Add(MakeFinishButton(), 0, wxALIGN_CENTER_HORIZONTAL | wxRIGHT, 10);
    return column;
}

void ContentWizardPage::AddFinishRow(wxBoxSizer* main)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    main->Add(row, 0, wxALIGN_RIGHT | wxALL, 0);
    row->Add(FinishColumn(), 0, wxALIGN_CENTER_VERTICAL | wxALL, 0);
}

void ContentWizardPage::EndPage()
{
    m_navigator->m_wizard = GetContentWizard();
    m_navigator->SelectPageButton(m_frame.pageNumber);
    // The strip comes after the page's own controls in the Tab order: a page
    // opens with the focus on its first control, so Return goes on to Next.
    if (!GetChildren().empty() && GetChildren().GetLast()->GetData() != m_navigator)
        m_navigator->MoveAfterInTabOrder(GetChildren().GetLast()->GetData());
}

wxBitmap ContentWizardPage::GetBitmapResource(const wxString& name)
{
    if (m_frame.bitmap && name == m_frame.bitmap) {
        wxBitmap bitmap;
        bitmap.LoadFile(tw::ResourcesDir() + "/" + name, wxBITMAP_TYPE_PNG);
        return bitmap;
    }
    return wxNullBitmap;
}

void ContentWizardPage::LeavePage()
{
    if (m_navigator)
        m_navigator->SelectPageButton(-1);
    CopyToPrefs();
}

void ContentWizardPage::FinishWizard()
{
    if (!Validate())
        return;
    TransferDataFromWindow();
    LeavePage();
    ContentWizard* wizard = GetContentWizard();
    if (!wizard)
        return;
    // A commit that could not store keeps the wizard open, as it was.
    if (!wizard->Commit())
        return;
    if (wizard->IsModal())
        wizard->EndModal(wxID_OK);
}

void ContentWizardPage::OnPageChangingEvent(wxWizardEvent& event)
{
    LeavePage();
    // Only the wizard's own Finish (Next on the last page) commits, before
    // the wizard ends; one that could not store keeps the wizard open on
    // this page. A page-strip jump is shown "forward" too, from the last
    // page as well, and stores nothing.
    ContentWizard* wizard = GetContentWizard();
    if (wizard && wizard->IsFinishing() && !wizard->Commit())
        event.Veto();
}

void ContentWizardPage::OnFinishButton(wxCommandEvent&)
{
    FinishWizard();
}
