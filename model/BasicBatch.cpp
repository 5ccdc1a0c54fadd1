/*
 * Range checks and repair of the Basic batch's area, reads and writes of row 1 of `batches` and
 * its `batch_items`, and queries on the catalogue's `buttons` table. The catalogue queries run
 * inside tw::OnDatabase tagged as the catalogue and return the rows they collected. The
 * user-database calls run their statements directly on the handle given.
 */
#include "model/BasicBatch.h"

#include <cmath>

#include <wx/wxsqlite3.h>

#include "core/DatabaseFailure.h"
#include "core/Transaction.h"

namespace tw::basic {

bool AreaInRange(double lat, double lon, double width)
{
    // All limits are inclusive. A NaN fails every comparison and so counts as out of range.
    return width >= kMinWidth && width <= kMaxWidth && lon >= -180.0 && lon <= 180.0 && lat >= -90.0 &&
           lat <= 90.0;
}

bool RepairArea(double& lat, double& lon, double& width)
{
    // An area that is already in range is left alone and reports no change.
    if (AreaInRange(lat, lon, width))
        return false;
    // A value that is not a number fails every comparison and so is replaced.
    if (!(lat >= -90.0 && lat <= 90.0))
        lat = kDefaultLat;
    if (!(lon >= -180.0 && lon <= 180.0))
        lon = kDefaultLon;
    if (!(width >= kMinWidth && width <= kMaxWidth))
        width = kDefaultWidth;
    // Reached only when at least one value was replaced. For example, lat 95, lon 10, width 5
    // becomes lat 48 with lon and width kept.
    return true;
}

double LimitWidth(double width)
{
    // NaN is caught first because it passes both limit tests below and would come back unchanged.
    // NaN gives 10, 0.5 gives 1 and 120 gives 80.
    if (std::isnan(width))
        return kDefaultWidth;
    if (width < kMinWidth)
        return kMinWidth;
    if (width > kMaxWidth)
        return kMaxWidth;
    return width;
}

// ---------------------------------------------------------------- batch row 1

bool ReadBasicBatch(wxSQLite3Database* db, BasicBatchRow& row)
{
    if (!db)
        return false;
    // Only row 1 is read. When it is missing the result is false and `row` is untouched.
    wxSQLite3ResultSet rs = db->ExecuteQuery("SELECT description,lat,lon,width FROM batches WHERE ID = 1");
    if (!rs.NextRow())
        return false;
    row.description = rs.IsNull(0) ? wxString() : rs.GetAsString(0);
    // The second argument is the value wxSQLite3 returns for a NULL column.
    row.lat = rs.GetDouble(1, kDefaultLat);
    row.lon = rs.GetDouble(2, kDefaultLon);
    row.width = rs.GetDouble(3, kDefaultWidth);
    return true;
}

bool ReadBasicArea(wxSQLite3Database* db, double& lat, double& lon, int& width)
{
    if (!db)
        return false;
    wxSQLite3ResultSet rs = db->ExecuteQuery("SELECT lat,lon,width FROM batches WHERE ID = 1");
    if (!rs.NextRow())
        return false;
    // Here a NULL column reads as 0 rather than as the defaults, and width is read as an integer.
    lat = rs.GetDouble("lat", 0.0);
    lon = rs.GetDouble("lon", 0.0);
    width = rs.GetInt("width", 0);
    return true;
}

bool StoreBasicArea(wxSQLite3Database* db, double lat, double lon, int width)
{
    // The range is checked before the database, so an out-of-range area is refused even when there
    // is no database.
    if (!AreaInRange(lat, lon, width))
        return false;
    if (!db)
        return false;
    wxSQLite3Statement st = db->PrepareStatement("UPDATE batches SET lat = ?, lon = ?, width = ? WHERE ID = 1");
    st.Bind(1, lat);
    st.Bind(2, lon);
    st.Bind(3, width);
    // Zero changed rows, as when row 1 is missing, gives false.
    return st.ExecuteUpdate() > 0;
}

bool WriteBasicArea(wxSQLite3Database* db, double lat, double lon, double width)
{
    if (!db)
        return false;
    wxSQLite3Statement st = db->PrepareStatement("UPDATE batches SET lat = ?, lon = ?, width = ? WHERE ID = 1");
    st.Bind(1, lat);
    st.Bind(2, lon);
    st.Bind(3, width);
    // The count of changed rows is not examined, so a missing row still returns true.
    st.ExecuteUpdate();
    return true;
}

void SwitchBasicPersonality(wxSQLite3Database* db, const wxString& region)
{
    if (!db)
        return;
    // Items and description change under one transaction, which is committed only after both
    // statements.
    tw::Transaction transaction(*db);
    db->ExecuteUpdate("DELETE from batch_items WHERE batchID = 1");
    wxSQLite3Statement name = db->PrepareStatement("UPDATE batches SET description = ? WHERE ID = 1");
    name.Bind(1, region);
    name.ExecuteUpdate();
    // Finalized before the commit so that no prepared statement is left open when the transaction
    // commits.
    name.Finalize();
    transaction.Commit();
}

wxArrayString BasicItemIds(wxSQLite3Database* db)
{
    wxArrayString ids;
    if (!db)
        return ids;
    // Rows come in ascending ID order.
    wxSQLite3ResultSet items = db->ExecuteQuery("SELECT productID FROM batch_items WHERE batchID = 1 ORDER BY ID");
    while (items.NextRow())
        ids.Add(items.GetAsString(0));
    return ids;
}

// ---------------------------------------------------------------- buttons

std::vector<ButtonRow> ReadPersonalityButtons(wxSQLite3Database* catalogue, const wxString& region)
{
    std::vector<ButtonRow> rows;
    if (!catalogue)
        return rows;
    // Errors raised inside the lambda pass through tw::OnDatabase with the catalogue named.
    tw::OnDatabase(tw::Database::Catalogue, [&] {
        wxSQLite3Statement query =
            catalogue->PrepareStatement("SELECT * FROM buttons WHERE Region = ? ORDER BY disp_ord LIMIT 20");
        query.Bind(1, region);
        wxSQLite3ResultSet set = query.ExecuteQuery();
        // LIMIT 20 matches kButtonCount. RaceDisable is true for any non-zero value and false for
        // 0 or NULL.
        while (set.NextRow())
            rows.push_back(
                {set.GetAsString("ButtonText"), set.GetAsString("recid"), set.GetInt("RaceDisable", 0) != 0});
    });
    return rows;
}

int ReadPersonalityCount(wxSQLite3Database* catalogue)
{
    if (!catalogue)
        return 0;
    return tw::OnDatabase(tw::Database::Catalogue, [&] {
        wxSQLite3ResultSet count = catalogue->ExecuteQuery("SELECT COUNT(DISTINCT Region) FROM buttons");
        // No result row gives 0; the lambda's value is what OnDatabase returns.
        return count.NextRow() ? count.GetInt(0, 0) : 0;
    });
}

std::vector<PictureRow> ReadPictureRows(wxSQLite3Database* catalogue)
{
    std::vector<PictureRow> pictureRows;
    if (!catalogue)
        return pictureRows;
    tw::OnDatabase(tw::Database::Catalogue, [&] {
        wxSQLite3ResultSet rows =
            catalogue->ExecuteQuery("SELECT * FROM buttons WHERE graphic <> '' ORDER BY disp_ord");
        // The `graphic <> ''` test drops both empty and NULL pictures. A region with several
        // pictured rows appears once per row.
        while (rows.NextRow())
            pictureRows.push_back({rows.GetAsString("Region"), rows.GetAsString("graphic")});
    });
    return pictureRows;
}

} // namespace tw::basic
