// The box that names the buoys and zones the user chose that an update of
// the marine-zones database no longer offers (the installation carries the
// other choices over).
#pragma once

#include <vector>

#include <wx/string.h>

namespace tw::init_files {

// The rows of `table` in the marine-zones database at `installed` keyed
// (column `key`) by one of `keys`, as the user knows them: "<key> (<name>)"
// with the name from the column `nameColumn` of a chosen row, or the key
// alone where there is no name or it cannot be read; sorted, each once,
// empty keys left out.
std::vector<wxString> NamedChoices(const wxString& installed, const wxString& table, const wxString& key,
                                   const wxString& nameColumn, const std::vector<wxString>& keys);

// The box that names `buoys` and `zones` (NamedChoices), chosen by the user
// and no longer offered by the update of `database` (as a box calls it), at
// most ten of each with the rest counted; the whole list goes to the log.
// Empty when both are.
wxString ChoicesNoLongerOfferedNotice(const wxString& database, const std::vector<wxString>& buoys,
                                      const std::vector<wxString>& zones);

} // namespace tw::init_files
