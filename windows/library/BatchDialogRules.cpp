/*
 * Carries out the dialog's rules that need no window: the width box's entries and how its text is
 * read, the caption, the radio for an action code, the coordinate fields, the combined GRIB name
 * and a new batch's folder. Each function stands alone and keeps no state.
 */
#include "windows/library/BatchDialogRules.h"

#include <cmath>

#include <wx/filename.h>

#include "core/AreaWidth.h"
#include "core/Init.h"
#include "core/Numbers.h"

namespace tw {

const int WidthValuesDD[kWidthEntryCount] = {10, 20, 30, 40, 50, 75, 100, 125, 150, 200, 360};

// Radio i writes kActionCodes[i]. Radios 2 and 3 hold codes 3 and 2, so "Run selected" writes 3,
// the only code that takes an application.
const int kActionCodes[kActionRadioCount] = {0, 1, 3, 2, 4};

wxString WidthEntryText(int index)
{
    if (index < 0 || index >= kWidthEntryCount)
        return wxString();
    return wxString::Format("%03d", WidthValuesDD[index]);
}

int WidthEntryOf(float width)
{
    for (int i = 0; i < kWidthEntryCount; ++i) {
        // The match is exact: 75 finds entry 5, while 75.5 finds none and is shown through
        // WidthText as "75.5".
        if (static_cast<float>(WidthValuesDD[i]) == width)
            return i;
    }
    return -1;
}

wxString WidthText(float width)
{
    return FormatFixed(width, 1);
}

float ReadWidth(const wxString& text)
{
    double value = 0;
    LeadingDouble(text, value);
    return static_cast<float>(value);
}

bool WidthRefused(const wxString& text, bool interactive)
{
    double width = 0;
    if (!LeadingDouble(text, width))
        return interactive;
    return !AreaWidthInRange(width);
}

wxString BatchDialogCaption(bool isNew, int id)
{
    if (isNew)
        return wxS("New Batch");
    return id == 2 ? wxS("Data Management") : wxS("Batch Properties");
}

int ActionRadioOf(int runstat)
{
    for (int i = 0; i < kActionRadioCount; ++i) {
        if (kActionCodes[i] == runstat)
            return i;
    }
    return -1;
}

CoordinateField ShowCoordinate(float value)
{
    CoordinateField field;
    field.second = value < 0;
    field.text = FormatFixed(std::fabs(static_cast<double>(value)), 6);
    return field;
}

bool ReadCoordinate(const wxString& text, bool secondHemisphere, double limit, float& value)
{
    double number = 0;
    LeadingDouble(text, number);
    number = std::fabs(number);
    // Written as a negated <= so that a NaN is refused along with a value past the limit; 90
    // itself passes as a latitude.
    if (!(number <= limit))
        return false;
    value = static_cast<float>(secondHemisphere ? -number : number);
    return true;
}

wxString CombinedGribPath(const wxString& picked)
{
    wxFileName file(picked);
    if (file.GetFullName().empty())
        return wxString();
    const wxString ext = file.GetExt();
    // "a.GRB" stays as it is, "a.bin" becomes "a.bin.grb" and "a" becomes "a.grb".
    if (!file.HasExt() || ext.empty())
        file.SetExt(wxS("grb"));
    else if (ext.Lower() != wxS("grb"))
        file.SetExt(ext + wxS(".grb"));
    return file.GetFullPath();
}

wxString NewBatchFolder(const wxString& base, const wxString& title, long id)
{
    wxString root = base;
    // Trailing separators are dropped down to one character, and a lone "/" is then cleared, so a
    // base of "/" gives "/Title" and not "//Title".
    while (root.length() > 1 && (root.EndsWith(wxS("/")) || root.EndsWith(wxS("\\"))))
        root.RemoveLast();
    if (root == wxS("/"))
        root.clear();
    return root + wxS("/") + CInit::SafeFolderComponent(title, id);
}

} // namespace tw
