#include "core/DatabaseFailure.h"

#include <sqlite3.h>

namespace tw {

bool HeldElsewhere(const wxSQLite3Exception& e)
{
    // The primary code is the low byte of an extended one.
    const int code = e.GetExtendedErrorCode() & 0xff;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

wxString FailureReason(const wxSQLite3Exception& e)
{
    const wxString message = e.GetMessage();
    const wxString code = wxString::Format("[%d]: ", e.GetExtendedErrorCode());
    const int at = message.Find(code);
    return at == wxNOT_FOUND ? message : message.Mid(static_cast<size_t>(at) + code.length());
}

wxString DatabaseFailureText(const wxSQLite3Exception& e, Database db)
{
    if (!HeldElsewhere(e))
        return FailureReason(e);
    if (const auto* named = dynamic_cast<const NamedDatabaseFailure*>(&e))
        db = named->Which();
    wxString held;
    switch (db) {
    case Database::BatchStore: held = wxS("The batch store (zir_user.db)"); break;
    case Database::Catalogue: held = wxS("The product database (zir.db)"); break;
    case Database::MarineZones: held = wxS("The marine-zones database (MarineZones.db)"); break;
    case Database::Unknown: held = wxS("One of the program's databases"); break;
    }
    return held + wxS(" is in use by another program, so this could not be done. Please try again in a moment.");
}

} // namespace tw
