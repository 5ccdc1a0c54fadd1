// The boxes a user sees, as the program shows them, for the test programs
// that link the windows.
#pragma once

#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/log.h>
#include <wx/modalhook.h>

#include "support/TestSupport.h"
#include "windows/common/ErrorGate.h"

namespace tw::test {

// The boxes a user sees, counted as the program shows them: the program's
// own (the scripted message boxes) and those the program's log target opens
// once the loop is idle (every modal dialog, ended at once).
class SeenBoxes : public wxModalDialogHook
{
public:
    SeenBoxes() : m_log(tw::NewLogTarget()) { Register(); }
    ~SeenBoxes() override { Unregister(); }
    std::vector<wxString> logBoxes;

    // Every box shown: its caption, and its text for the program's own.
    std::vector<wxString> All() const
    {
        std::vector<wxString> all;
        for (const auto& box : tw::test::Ui().boxes)
            all.push_back(box.caption + ": " + box.message);
        all.insert(all.end(), logBoxes.begin(), logBoxes.end());
        return all;
    }
    // The same without the questions the command asked (Yes/No boxes).
    std::vector<wxString> Failures() const
    {
        std::vector<wxString> all;
        for (const auto& box : tw::test::Ui().boxes)
            if ((box.style & wxYES_NO) == 0)
                all.push_back(box.caption + ": " + box.message);
        all.insert(all.end(), logBoxes.begin(), logBoxes.end());
        return all;
    }
    static std::string Listed(const std::vector<wxString>& boxes)
    {
        wxString text;
        for (const wxString& box : boxes)
            text << "[" << box << "] ";
        return text.utf8_string();
    }

protected:
    int Enter(wxDialog* dialog) override
    {
        // The program's own dialogs (a NewBatch run by the test) are left
        // to the test; the toolkit's are the log's boxes.
        const wxClassInfo* info = dialog->GetClassInfo();
        if (info && !wxString(info->GetClassName()).StartsWith("wx"))
            return wxID_NONE;
        logBoxes.push_back(dialog->GetTitle());
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}

private:
    // The program's log target, behind the test's record of the log.
    wxLogChain m_log;
};

} // namespace tw::test
