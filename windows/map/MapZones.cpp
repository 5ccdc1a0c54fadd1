// What the map reads from and writes to the marine-zones database: the
// zones' outlines and selections, and the buoys' selections.
#include "windows/map/MapPanel.h"

#include <functional>
#include <optional>

#include <wx/log.h>
#include <wx/toplevel.h>
#include <wx/wxsqlite3.h>

#include "core/DatabaseFailure.h"
#include "core/Init.h"
#include "core/QueryBudget.h"
#include "core/Transaction.h"
#include "platform/UiHooks.h"
#include "windows/common/ErrorGate.h"

// Runs store under a query budget and a transaction, and commits when store returns. Both live in
// optionals so the catch can end them in a chosen order. On any throw, a stop by the budget
// becomes a wxSQLite3Exception with its own message, and every other failure is rethrown
// unchanged.
void StoreInOneTransaction(wxSQLite3Database& db, const std::function<void()>& store)
{
    // The budget ends before the rollback, which it would stop too. Inside
    // a caller's transaction this one is part of it, and the caller's
    // commit stores it.
    std::optional<tw::QueryBudget> budget;
    // The limits are the CInit selection steps and milliseconds.
    budget.emplace(db, CInit::kSelectionSteps, CInit::kSelectionMilliseconds);
    std::optional<tw::Transaction> transaction;
    transaction.emplace(db);
    try {
        store();
        transaction->Commit();
    } catch (...) {
        // Exceeded is read before the reset because the budget is gone afterwards.
        const bool stopped = budget->Exceeded();
        budget.reset();
        transaction.reset();
        if (stopped)
            throw wxSQLite3Exception(WXSQLITE_ERROR, _("storing them took too long and was stopped; nothing was changed"));
        throw;
    }
}

namespace {

// The selected flag of every changed entry of `rows` (zones or buoys), one
// bound statement each, all in one transaction; none when nothing changed.
template <class Rows, class Key>
int StoreChangedSelections(wxSQLite3Database& db, const Rows& rows, const char* sql, Key key)
{
    // The scan stops at the first changed row. When no row changed, no transaction or statement is
    // made at all.
    bool any = false;
    for (size_t i = 0; i < rows.GetCount() && !any; ++i)
        any = rows[i].m_changed;
    if (!any)
        return 0;
    int written = 0;
    // The statement is prepared inside store, so a failed prepare also goes through the rollback
    // path.
    StoreInOneTransaction(db, [&] {
        wxSQLite3Statement st = db.PrepareStatement(sql);
        for (size_t i = 0; i < rows.GetCount(); ++i) {
            const auto& row = rows[i];
            if (!row.m_changed)
                continue;
            // One prepared statement is reused: it is reset and rebound for each changed row.
            st.Reset();
            st.Bind(1, row.m_selected ? 1 : 0);
            st.Bind(2, key(row));
            st.ExecuteUpdate();
            ++written;
        }
    });
    // This is the count of rows updated. For example, five zones of which two changed give 2.
    return written;
}

} // namespace

// Writes the selected flag of each changed zone, keyed by zcode. A failure propagates as the
// exception from StoreInOneTransaction.
int StoreZoneSelections(wxSQLite3Database& db, const WeatherZoneArray& zones)
{
    return StoreChangedSelections(db, zones, "UPDATE MZones SET selected = ? WHERE zcode = ?",
                                  [](const WeatherZone& z) { return z.m_zcode; });
}

// The same for buoys, keyed by StationID.
int StoreBuoySelections(wxSQLite3Database& db, const BuoyArray& buoys)
{
    return StoreChangedSelections(db, buoys, "UPDATE Buoys SET selected = ? WHERE StationID = ?",
                                  [](const Buoy& b) { return b.m_stationID; });
}

// ---------------------------------------------------------------- zones

void wxMapPanel::ReportDatabaseError(const wxSQLite3Exception& e)
{
    // The box's parent is the active window; failing that, the top-level parent when the map is on
    // screen; otherwise null.
    wxWindow* parent = wxGetActiveWindow();
    if (!parent && IsShownOnScreen())
        parent = wxGetTopLevelParent(this);
    {
        // The guard lives only in this block, so it has ended before the box is shown.
        const tw::LogWithoutBox boxFollows;
        wxLogError("%s", e.GetMessage());
    }
    tw::MessageBox(tw::DatabaseFailureText(e, tw::Database::MarineZones), wxS("Error"), wxOK | wxICON_ERROR, parent);
}

// Clears the zones, then for each code reads its MZones row and its outline from MZonesPos,
// ordered by part then ROWID. A zone is created only when it has at least one vertex. Codes are
// handled in the order given.
void wxMapPanel::CreateWeatherZoneArray(wxArrayString zcodes)
{
    m_zones.Empty();
    wxSQLite3Database* db = m_inputs.marineZonesDb;
    // Without a database the map keeps an empty zone list.
    if (!db) {
        tw::MessageBox(wxS("NULL common MarineZones database object."), wxS("Notice"), wxOK | wxICON_ERROR,
                       wxGetActiveWindow());
        return;
    }
    try {
        wxSQLite3Statement zoneQuery = db->PrepareStatement("SELECT * FROM MZones WHERE zcode=?");
        wxSQLite3Statement outlineQuery =
            db->PrepareStatement("SELECT * FROM MZonesPos WHERE zcode=? ORDER BY part,ROWID");
        int colour = 0;
        PositionArray vertices;
        for (const wxString& code : zcodes) {
            bool selected = false;
            wxString zcode, description;
            zoneQuery.Reset();
            zoneQuery.Bind(1, code);
            {
                wxSQLite3ResultSet rs = zoneQuery.ExecuteQuery();
                // With no MZones row, zcode and description stay empty and selected stays false.
                // The zone is still created if its outline has rows.
                if (rs.NextRow()) {
                    selected = rs.GetInt("selected", 0) != 0;
                    zcode = rs.GetAsString("zcode");
                    description = rs.GetAsString("description");
                }
            }
            // One vertex array is reused and emptied for each code.
            vertices.Empty();
            outlineQuery.Reset();
            outlineQuery.Bind(1, code);
            {
                wxSQLite3ResultSet rs = outlineQuery.ExecuteQuery();
                while (rs.NextRow())
                    vertices.Add(Position(rs.GetDouble("lat", 0.0), rs.GetDouble("lon", 0.0), rs.GetInt("part", 0)));
            }
            if (!vertices.IsEmpty())
                CreateWeatherZone(vertices, zcode, description, m_zonePalette[colour], selected);
            // The colour index advances for every code, skipped ones included, so a zone's colour
            // follows its place in zcodes. For example, the eleventh code gets palette entry 10 %
            // 10 = 0.
            colour = (colour + 1) % 10;
        }
    } catch (const wxSQLite3Exception& e) {
        // A missing or locked table: the map opens with the zones read so far.
        ReportDatabaseError(e);
    }
}
