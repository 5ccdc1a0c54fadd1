// The box of the buoys and zones a marine-zones update no longer offers
// (see ChoicesNoLongerOffered.h).
#include "core/ChoicesNoLongerOffered.h"

#include <algorithm>
#include <map>
#include <utility>

#include <wx/wxsqlite3.h>

#include "core/Init.h"
#include "core/InitFiles.h"
#include "core/QueryBudget.h"

namespace tw::init_files {

// The names come from one read-only query bounded by a QueryBudget. When opening or reading fails,
// the failure is logged and the map stays empty, so each key is shown alone.
std::vector<wxString> NamedChoices(const wxString& installed, const wxString& table, const wxString& key,
                                   const wxString& nameColumn, const std::vector<wxString>& keys)
{
    std::vector<wxString> named;
    if (keys.empty())
        return named;
    std::map<wxString, wxString> names;
    wxSQLite3Database db;
    try {
        db.Open(installed, wxString(), WXSQLITE_OPEN_READONLY);
        db.SetBusyTimeout(CInit::kBusyTimeoutMs);
        tw::QueryBudget budget(db, CInit::kSelectionSteps, CInit::kSelectionMilliseconds);
        wxSQLite3ResultSet rows =
            db.ExecuteQuery("SELECT " + key + ", " + nameColumn + " FROM " + table + " WHERE selected=1");
        while (rows.NextRow())
            names.emplace(rows.GetAsString(0), rows.GetAsString(1));
    } catch (const wxSQLite3Exception& e) {
        LogDetail(installed + wxS(": ") + e.GetMessage());
    }
    // Closing is done in its own try block, so a failed close is only logged and the names already
    // read are still used.
    try {
        if (db.IsOpen())
            db.Close();
    } catch (const wxSQLite3Exception& e) {
        LogDetail(installed + wxS(": ") + e.GetMessage());
    }
    for (const wxString& k : keys) {
        if (k.empty())
            continue;
        // A name is shown on one line.
        wxString name;
        // names[k] adds an empty entry for a key that was not read. Control characters (below 32,
        // and 127) become spaces, so "Cape\nBay" shows as "Cape Bay".
        for (const wxUniChar c : names[k])
            name += c.GetValue() < 32 || c.GetValue() == 127 ? wxUniChar(' ') : c;
        name.Trim(true).Trim(false);
        // With key "41001" and name "East Hatteras" this gives "41001 (East Hatteras)". An empty
        // name, or a name equal to the key, gives "41001".
        named.push_back(name.empty() || name == k ? k : k + wxS(" (") + name + wxS(")"));
    }
    // std::unique drops only neighbours that are equal, so sorting first removes every key that
    // was passed twice.
    std::sort(named.begin(), named.end());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    return named;
}

wxString ChoicesNoLongerOfferedNotice(const wxString& database, const std::vector<wxString>& buoys,
                                      const std::vector<wxString>& zones)
{
    // At most this many entries of each list go into the box, and the rest are counted.
    constexpr size_t kListed = 10;
    if (buoys.empty() && zones.empty())
        return wxString();
    // What was chosen, as the box names it after "these": "buoys",
    // "buoys and zones".
    wxString what;
    if (!buoys.empty())
        what = buoys.size() == 1 ? wxS("buoy") : wxS("buoys");
    if (!buoys.empty() && !zones.empty())
        what += wxS(" and ");
    if (!zones.empty())
        what += zones.size() == 1 ? wxS("zone") : wxS("zones");
    // Each of a buoy and zones, or of buoys and a zone, gets its own word
    // before it: "this buoy and these zones".
    wxString named;
    // One buoy with three zones gives "this buoy and these zones"; two buoys with three zones take
    // the else branch and give "these buoys and zones".
    if (buoys.size() == 1 || zones.size() == 1) {
        if (!buoys.empty())
            named = (buoys.size() == 1 ? wxS("this buoy") : wxS("these buoys"));
        if (!buoys.empty() && !zones.empty())
            named += wxS(" and ");
        if (!zones.empty())
            named += (zones.size() == 1 ? wxS("this zone") : wxS("these zones"));
    } else {
        named = wxS("these ") + what;
    }
    // Only a single choice in total says "it is".
    const bool one = buoys.size() + zones.size() == 1;
    wxString told = wxS("The update of the ") + database + wxS(" was installed. It no longer offers ") + named +
                    wxS(" you chose, so ") + (one ? wxS("it is") : wxS("they are")) + wxS(" no longer chosen:");
    wxString whole;
    bool cut = false;
    // Buoys come first, then zones. `told` gets at most kListed entries of each, while `whole`
    // gets every entry for the log.
    for (const auto& [list, heading] : {std::pair(&buoys, buoys.size() == 1 ? "Buoy" : "Buoys"),
                                        std::pair(&zones, zones.size() == 1 ? "Zone" : "Zones")}) {
        if (list->empty())
            continue;
        told << wxS("\n") << heading << wxS(": ");
        whole << (whole.empty() ? wxS("") : wxS("; ")) << heading << wxS(": ");
        for (size_t i = 0; i < list->size(); ++i) {
            if (i < kListed)
                told << (i ? wxS(", ") : wxS("")) << (*list)[i];
            whole << (i ? wxS(", ") : wxS("")) << (*list)[i];
        }
        if (list->size() > kListed) {
            // With 13 zones, ten are listed and then ", and 3 more".
            told << wxS(", and ") << static_cast<unsigned long>(list->size() - kListed) << wxS(" more");
            cut = true;
        }
    }
    if (cut)
        told << wxS("\nThe whole list is in the log file.");
    LogDetail(wxS("The update of the ") + database + wxS(" no longer offers the chosen ") + what + wxS(": ") +
              whole);
    return told;
}

} // namespace tw::init_files
