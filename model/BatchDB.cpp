/*
 * Keeps batches and their items in the user database through one CBatchFolder, which holds
 * non-owning pointers to the database and to the catalogue index. Statements are built as text
 * from SqlEscape, SqlInt and SqlReal pieces. Every method reaches the database through Db(), which
 * throws wxSQLite3Exception when no open database is set. Reads pass through ResultSetToBatch,
 * which fills a CBatch from a batches row and then its items through ReadItems and the catalogue.
 * AddBatch writes a row and its item rows under one transaction, DeleteBatch runs two deletes
 * under one, and the other writers run single statements.
 */
#include "model/BatchDB.h"

#include <memory>

#include <wx/log.h>
#include <wx/wxsqlite3.h>

#include "core/DatabaseFailure.h"
#include "core/Numbers.h"
#include "core/Transaction.h"
#include "model/CatalogueIndex.h"

// ------------------------------------------------------------ failures

wxString StoreFailureText(const wxSQLite3Exception& e)
{
    // The batch store is named so that the text can say which database failed.
    return tw::DatabaseFailureText(e, tw::Database::BatchStore);
}

// ------------------------------------------------------------ statement pieces

wxString SqlEscape(const wxString& text)
{
    wxString out;
    out.reserve(text.length() + 2);
    // Each apostrophe is doubled, so it's becomes it''s, ready to go between single quotes.
    for (wxUniChar c : text) {
        out += c;
        if (c == '\'')
            out += c;
    }
    return out;
}

wxString SqlInt(long value)
{
    // %ld matches the long parameter; int arguments widen to it.
    return wxString::Format("%ld", value);
}

wxString SqlReal(double value)
{
    // Six decimals and a point in every locale, so the SQL text reads back as the same number
    // everywhere.
    return tw::FormatFixed(value, 6);
}

// Seconds since 1970-01-01 00:00 UTC as stored in `create_date`: -1 for an
// invalid date, one before the epoch, or one that does not fit.
long long StoredSeconds(const wxDateTime& date)
{
    if (!date.IsValid())
        return -1;
    const wxLongLong ms = date.GetValue();
    // A date before the epoch has a negative millisecond count and is refused.
    if (ms < 0)
        return -1;
    // Integer division drops the milliseconds: 1500000999 ms gives 1500000 seconds.
    const long long seconds = (ms / 1000).GetValue();
    // 2147483647, the largest 32-bit signed value, and anything above it are refused as too large.
    if (seconds >= 2147483647LL)
        return -1;
    return seconds;
}

namespace {

// The fileID that makes SetBatchItemStatus change every item of a batch.
const char kAllBatchItems[] = "ALL_BATCH_ITEMS";

wxDateTime FromStoredSeconds(wxLongLong seconds)
{
    // Turns stored seconds back into the milliseconds wxDateTime takes; 0 gives the epoch itself.
    return wxDateTime(seconds * 1000);
}

} // namespace

// ------------------------------------------------------------------- the store

CBatchFolder* CBatchFolder::Instance()
{
    // Created on first use and deliberately never destroyed.
    static CBatchFolder* store = new CBatchFolder;
    return store;
}

CBatchFolder::~CBatchFolder() = default;

wxSQLite3Database& CBatchFolder::Db() const
{
    // Throwing here makes every store call fail as a database error would, with no separate null
    // check in each method.
    if (!m_db || !m_db->IsOpen())
        throw wxSQLite3Exception(WXSQLITE_ERROR, wxS("The user database is not open."));
    return *m_db;
}

void CBatchFolder::ReadItems(CBatch& batch, int id)
{
    // Items whose product the catalogue does not find are skipped, and without a catalogue all of
    // them are. A batch can therefore read with fewer items than it has rows.
    wxSQLite3ResultSet rs =
        Db().ExecuteQuery("SELECT productID,status FROM batch_items  WHERE batchID = " + SqlInt(id));
    // One record is reused for every row: Find refills it, then its status is replaced by the one
    // stored with the item.
    CFileInfo found;
    while (rs.NextRow()) {
        const wxString productId = rs.GetAsString("productID");
        if (!m_catalogue || !m_catalogue->Find(found, productId))
            continue;
        found.info.status = rs.GetInt("status", 0);
        batch.items.Add(found);
    }
}

CBatch CBatchFolder::ResultSetToBatch(wxSQLite3ResultSet& set, int id)
{
    CBatch batch;
    CBatch::t_batch& b = batch.info;
    // Eof means the query found no row, so every field gets an empty or zero value.
    if (set.Eof()) {
        // No current row: every column reads as its default.
        b.title.clear();
        b.description.clear();
        b.create_date = FromStoredSeconds(0);
        b.status = b.runstat = b.args = b.bCombineGribs = b.bInteractive = b.runwexpg = 0;
        b.width = b.lat = b.lon = b.version = 0.0f;
        b.application.clear();
        b.folder.clear();
        b.gribfile.clear();
    } else {
        // Reals are read as doubles and narrowed to float.
        b.version = static_cast<float>(set.GetDouble("version", 0.0));
        b.description = set.GetAsString("description");
        b.title = set.GetAsString("title");
        b.create_date = FromStoredSeconds(set.GetInt64("create_date", 0));
        b.status = set.GetInt("status", 0);
        b.application = set.GetAsString("application");
        b.args = set.GetInt("args", 0);
        b.bCombineGribs = set.GetInt("bCombineGribs", 0);
        b.folder = set.GetAsString("folder");
        b.gribfile = set.GetAsString("gribfile");
        b.bInteractive = set.GetInt("bInteractive", 0);
        b.lat = static_cast<float>(set.GetDouble("lat", 0.0));
        b.lon = static_cast<float>(set.GetDouble("lon", 0.0));
        b.width = static_cast<float>(set.GetDouble("width", 0.0));
        b.runstat = set.GetInt("runstat", 0);
        b.runwexpg = set.GetInt("runwexpg", 0);
    }
    // The id comes from the caller, not from the row, and is set in both branches.
    b.ID = id;
    ReadItems(batch, id);
    return batch;
}

CBatch CBatchFolder::GetBatchByIndex(int id)
{
    wxSQLite3ResultSet rs = Db().ExecuteQuery("SELECT * FROM batches WHERE ID = " + SqlInt(id));
    // Whether a row was found is left to the Eof test in ResultSetToBatch.
    rs.NextRow();
    return ResultSetToBatch(rs, id);
}

void CBatchFolder::GetActiveFileList(CActiveFileList& list, int mode)
{
    const char* sql = nullptr;
    // An unknown mode runs no query and leaves `list` as it was.
    switch (mode) {
    case kBasicMode:
        sql = "SELECT * FROM batches WHERE (status=1) AND (ID = 1)";
        break;
    case kWizardMode:
        sql = "SELECT * FROM batches WHERE (ID = 2)";
        break;
    case kLibraryMode:
        sql = "SELECT * FROM batches WHERE (status=1) AND (ID > 1)";
        break;
    default:
        return;
    }
    wxSQLite3ResultSet rs = Db().ExecuteQuery(sql);
    while (rs.NextRow()) {
        // The ID column is read as text and its leading number is parsed.
        const long id = tw::LeadingLong(rs.GetAsString("ID"));
        const CBatch batch = ResultSetToBatch(rs, static_cast<int>(id));
        batch.GetActiveFiles(list);
    }
}

int CBatchFolder::AddBatch(CBatch* batch, int id)
{
    wxCHECK_MSG(batch, -1, "AddBatch needs a batch");
    CBatch::t_batch& b = batch->info;

    wxString sql;
    // A negative id inserts a new row with every column. Version is always written as 3.05, and an
    // invalid creation date as -1.
    if (id < 0) {
        sql << "INSERT INTO batches (title,description,create_date,status,runstat,application,args,folder,"
               "bCombineGribs,gribfile,bInteractive,width,lat,lon,runwexpg,version) VALUES ('"
            << SqlEscape(b.title) << "','" << SqlEscape(b.description) << "','"
            << wxString::Format("%lld", StoredSeconds(b.create_date)) << "',"
            << SqlInt(b.status) << "," << SqlInt(b.runstat) << ",'" << SqlEscape(b.application) << "',"
            << SqlInt(b.args) << ",'" << SqlEscape(b.folder) << "'," << SqlInt(b.bCombineGribs) << ",'"
            << SqlEscape(b.gribfile) << "'," << SqlInt(b.bInteractive) << "," << SqlReal(b.width) << ","
            << SqlReal(b.lat) << "," << SqlReal(b.lon) << "," << SqlInt(b.runwexpg) << "," << "3.05" << ")";
    } else {
        // An update leaves title, folder and create_date as stored, and writes description only
        // when the batch has a title.
        sql << "UPDATE batches SET ";
        if (!b.title.empty())
            sql << "description='" << SqlEscape(b.description) << "',";
        sql << "status=" << SqlInt(b.status) << ","
            << "runstat=" << SqlInt(b.runstat) << ","
            << "application='" << SqlEscape(b.application) << "',"
            << "args=" << SqlInt(b.args) << ","
            << "bCombineGribs=" << SqlInt(b.bCombineGribs) << ","
            << "gribfile='" << SqlEscape(b.gribfile) << "',"
            << "bInteractive=" << SqlInt(b.bInteractive) << ","
            << "width=" << SqlReal(b.width) << ","
            << "lat=" << SqlReal(b.lat) << ","
            << "lon=" << SqlReal(b.lon) << ","
            << "runwexpg=" << SqlInt(b.runwexpg) << ","
            << "version=" << "3.05"
            << " WHERE ID =" << SqlInt(id);
    }

    // The row and its items are written together or not at all.
    m_lastAddError.clear();
    // Held by pointer so that the transaction outlives the first try block and stays open through
    // the item rows until the Commit at the end.
    std::unique_ptr<tw::Transaction> transaction;
    int rowId = -1;
    try {
        wxSQLite3Database& db = Db();
        transaction = std::make_unique<tw::Transaction>(db);
        // An INSERT changes one row, so zero rows means the row to update does not exist.
        if (db.ExecuteUpdate(sql) == 0) {
            m_lastAddError = wxString::Format("there is no batch %d to update", id);
            return -1;
        }
        // A new row's id comes from SQLite's last inserted row id; an update keeps the id it was
        // given.
        rowId = id < 0 ? static_cast<int>(db.GetLastRowId().GetValue()) : id;
    } catch (const wxSQLite3Exception& e) {
        wxLogError("SQL update error '%s'.", e.GetMessage());
        m_lastAddError = StoreFailureText(e);
        return -1;
    }

    try {
        // ID and create_date are read back so that the batch carries what was actually stored.
        wxSQLite3ResultSet rs = Db().ExecuteQuery("SELECT ID,create_date FROM batches WHERE ID = " + SqlInt(rowId));
        if (rs.NextRow()) {
            b.ID = rs.GetInt("ID", 0);
            b.create_date = FromStoredSeconds(rs.GetInt64("create_date", 0));
        }
    } catch (const wxSQLite3Exception& e) {
        wxLogError("SQL query error '%s'.", e.GetMessage());
        m_lastAddError = StoreFailureText(e);
        return -1;
    }

    // Storing a batch again replaces its item rows rather than adding to them.
    Db().ExecuteUpdate("DELETE FROM batch_items WHERE batchID=" + SqlInt(rowId));
    // These calls are outside the try blocks, so their exceptions reach the caller with the
    // transaction not committed.
    for (const CFileInfo& item : batch->items)
        AddItemToBatch(rowId, item.info.FileID, item.info.status);

    transaction->Commit();
    return rowId;
}

void CBatchFolder::SetBatchByIndex(int id, CBatch* batch)
{
    wxCHECK_RET(batch, "SetBatchByIndex needs a batch");
    const CBatch::t_batch& b = batch->info;
    wxString sql;
    // Unlike AddBatch's update, this writes title, folder and version from the batch; create_date
    // and the item rows are not touched.
    sql << "UPDATE batches SET title='" << SqlEscape(b.title) << "',description='" << SqlEscape(b.description) << "'"
        << ",status=" << SqlInt(b.status) << ",args=" << SqlInt(b.args)
        << ",bCombineGribs=" << SqlInt(b.bCombineGribs) << ",bInteractive=" << SqlInt(b.bInteractive)
        << ",width=" << SqlReal(b.width) << ",lat=" << SqlReal(b.lat) << ",lon=" << SqlReal(b.lon)
        << ",runwexpg=" << SqlInt(b.runwexpg) << ",version=" << SqlReal(b.version)
        << ",runstat='" << SqlInt(b.runstat) << "'"
        << ",application='" << SqlEscape(b.application) << "'"
        << ",folder='" << SqlEscape(b.folder) << "'"
        << ",gribfile='" << SqlEscape(b.gribfile) << "'"
        << " WHERE ID = " << SqlInt(id);
    Db().ExecuteUpdate(sql);
}

void CBatchFolder::AddItemToBatch(int batchID, const wxString& fileID, int status)
{
    // There is no check for an existing row, so adding a product twice gives two rows.
    Db().ExecuteUpdate("INSERT INTO batch_items (batchID,productID,status) values (" + SqlInt(batchID) + ",'" +
                       SqlEscape(fileID) + "'," + SqlInt(status) + ")");
}

void CBatchFolder::DeleteBatchItem(int batchID, const wxString& fileID)
{
    // Removes every row of that product in the batch, duplicates included.
    Db().ExecuteUpdate("DELETE FROM batch_items WHERE batchID=" + SqlInt(batchID) + " AND productID = '" +
                       SqlEscape(fileID) + "'");
}

void CBatchFolder::SetBatchItemStatus(int status, int batchID, const wxString& fileID)
{
    wxString sql = "UPDATE batch_items SET status=" + SqlInt(status) + " WHERE batchID = " + SqlInt(batchID);
    // Only the exact sentinel text widens the update to every item of the batch.
    if (fileID != kAllBatchItems)
        sql << " AND productID = '" << SqlEscape(fileID) << "'";
    Db().ExecuteUpdate(sql);
}

bool CBatchFolder::ItemIsInBatch(int batchID, const wxString& fileID)
{
    wxSQLite3ResultSet rs = Db().ExecuteQuery("SELECT * FROM batch_items WHERE batchID = " + SqlInt(batchID) +
                                              " AND productID = '" + SqlEscape(fileID) + "'");
    // True when at least one row matches.
    return rs.NextRow();
}

void CBatchFolder::DeleteUnselectedBatchItems(int batchID)
{
    // Removes the batch's items whose status is 0.
    Db().ExecuteUpdate("DELETE FROM batch_items WHERE batchID=" + SqlInt(batchID) + " AND status = '0'");
}

void CBatchFolder::DeleteBatch(int id)
{
    wxSQLite3Database& db = Db();
    // The row and its items are deleted under one transaction, committed after both deletes.
    tw::Transaction transaction(db);
    db.ExecuteUpdate("DELETE FROM batches WHERE ID=" + SqlInt(id));
    db.ExecuteUpdate("DELETE FROM batch_items WHERE batchID=" + SqlInt(id));
    transaction.Commit();
}

void CBatchFolder::SetBatchStatus(int id, int status)
{
    Db().ExecuteUpdate("UPDATE batches SET status=" + SqlInt(status) + " WHERE ID = " + SqlInt(id));
}

int CBatchFolder::ToggleBatchEnable(int id)
{
    int stored = 0;
    {
        // The block ends the result set before the update on the same table.
        wxSQLite3ResultSet rs = Db().ExecuteQuery("SELECT * FROM batches WHERE ID = " + SqlInt(id));
        if (rs.NextRow())
            stored = rs.GetInt("status", 0);
    }
    // Any non-zero status becomes 0 and 0 becomes 1, so a stored 2 toggles to 0.
    const int status = stored == 0 ? 1 : 0;
    Db().ExecuteUpdate("UPDATE batches SET status=" + SqlInt(status) + " WHERE ID = " + SqlInt(id));
    return status;
}

wxString CBatchFolder::SetBatchTransferFolder(bool keepExisting, int id, const wxString& folder)
{
    if (keepExisting) {
        // A stored non-empty folder wins and nothing is written. A missing row or an empty folder
        // falls through to the update.
        wxSQLite3ResultSet rs = Db().ExecuteQuery("SELECT * FROM batches WHERE ID = " + SqlInt(id));
        if (rs.NextRow()) {
            const wxString stored = rs.GetAsString("folder");
            if (!stored.empty())
                return stored;
        }
    }
    Db().ExecuteUpdate("UPDATE batches SET folder='" + SqlEscape(folder) + "' WHERE ID = " + SqlInt(id));
    return folder;
}
