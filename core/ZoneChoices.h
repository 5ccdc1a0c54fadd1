// The zone and buoy choices of a marine-zones database, for the files of
// this layer that install and replace the database files (defined in
// ZoneChoices.cpp); nothing above core uses them.
#pragma once

#include <cstddef>
#include <vector>

#include <wx/string.h>

#include "core/DatabaseVerdict.h"

class wxSQLite3Database;

namespace tw::init_files {

// The user's selections in a marine-zones database: the StationID of every
// chosen buoy and the zcode of every chosen zone.
struct Selections {
    std::vector<wxString> buoys;
    std::vector<wxString> zones;
    // The number of the last change stored with the settings file
    // (CUserConfig::StoreWith) that the selections hold: it goes with them.
    long change = 0;
};

// The tables the selections live in, the column each is keyed by, and the
// column of the name the user knows a row by.
struct SelectionTable {
    std::vector<wxString> Selections::*list;
    const char* table;
    const char* key;
    const char* name;
};
inline const SelectionTable kSelectionTables[] = {
    {&Selections::buoys, "Buoys", "StationID", "BuoyName"},
    {&Selections::zones, "MZones", "zcode", "description"},
};

// How much of one table of a damaged marine-zones database could be read:
// all of it, some of its rows, or none.
enum class ChoicesRead { Whole, Part, None };

// Reads the selections of the installed marine-zones database, within the
// bounds of a store of selections (CInit::kSelectionSteps,
// kSelectionMilliseconds): Usable, or what the failure says of the file
// (Damaged also when the tables the selections live in are not there as the
// program keeps them, or when the rows of a table come out of the order of
// their row ids: a page holds rows not its own); `why` in words, `detail`
// the database's own message; `tookTooLong`: whether the read went past its
// bounds.
tw::DatabaseVerdict ReadSelections(const wxString& installed, Selections& kept, wxString& why, wxString& detail,
                                   bool* tookTooLong = nullptr);
// Puts the selections into the new marine-zones database; false when the
// file proved damaged (`problem` says what was found), `dropped` gets the
// kept keys it does not hold. Throws wxSQLite3Exception.
bool CarryOverSelections(wxSQLite3Database& target, const Selections& kept, wxString& problem, Selections& dropped);
// Reads the keys of the chosen rows of table `t` of the damaged database at
// `path` into `keys`, as far as they can be read; `read` says how far.
tw::DatabaseVerdict ReadChoicesOf(const wxString& path, const SelectionTable& t, std::vector<wxString>& keys,
                                  ChoicesRead& read, wxString& why, wxString& detail, bool& tooLong);
// Reads the choices of the damaged marine-zones database at `path` that
// can still be read, table by table (ReadChoicesOf), and the number of the
// last change stored with them, into `kept`; `read` says how far each table
// was read. Usable, also when damage kept some from being read; Held or
// Unreadable when a read failed for another reason (`why`, `detail`,
// `tooLong` say why): nothing read is of use then.
tw::DatabaseVerdict ReadChoicesPastDamage(const wxString& path, Selections& kept, ChoicesRead (&read)[2],
                                          wxString& why, wxString& detail, bool& tooLong);
// The number of the last change of the settings stored with the choices in
// the database at `path`, 0 when it cannot be read.
long ChangeNumberOf(const wxString& path);
// What became of the choices of a damaged marine-zones database in the new
// one, in sentences for the box.
wxString CarriedSentences(const ChoicesRead (&read)[2], const size_t (&carried)[2], size_t notOffered);

} // namespace tw::init_files
