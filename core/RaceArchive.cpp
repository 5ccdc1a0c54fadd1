// The race edition's archive copy of the catalogue (catalogue path + ".ar"):
// made before start-up blanks the ids of the items barred from the race,
// refreshed when a new catalogue is installed, and put back when the
// program leaves the race edition.
#include "core/Init.h"

#include <unistd.h>

#include <cerrno>

#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/wxsqlite3.h>

#include "core/DatabaseFailure.h"
#include "core/DatabaseVerdict.h"
#include "core/InitFiles.h"

using namespace tw::init_files;

wxString CInit::GetProductDBArchivePath()
{
    return GetProductDBPath() + wxS(".ar");
}

void CInit::ArchiveProductDB(bool refresh)
{
    const wxString catalogue = GetProductDBPath();
    const wxString archive = catalogue + wxS(".ar");
    if (wxFileExists(archive) != refresh)
        return;
    if (const int error = CopyWhole(catalogue, archive, true)) {
        wxLogError("Failed to make archive copy of %s", CInit::GetProductDBFileName());
        LogDetail(archive + wxS(": ") + SystemText(error));
    }
    const wxString stale = catalogue + wxS(".rs");
    if (wxFileExists(stale))
        wxRemoveFile(stale);
}

bool CInit::RestoreProductDB()
{
    const wxString catalogue = GetProductDBPath();
    const wxString backup = catalogue + wxS(".bk");
    const wxString archive = catalogue + wxS(".ar");
    const wxString part = catalogue + wxS(".part");
    if (wxFileExists(backup))
        wxRemoveFile(backup);
    if (!wxFileExists(archive))
        return false;
    auto fail = [&](const wxString& told, const wxString& detail) {
        if (LookAt(part) == AtName::File)
            unlink(part.fn_str());
        RemoveJournals(part);
        LogDetail(catalogue + wxS(": ") + detail);
        wxLogError("%s", told);
        return false;
    };
    const wxString restoreFailed =
        wxString::Format("Restore of product database %s failed (%%s); the product database stays as it was, "
                         "and the restore is tried again at the next start.",
                         CInit::GetProductDBFileName());
    // What stands at a name the restore makes a file under (not the
    // program's, or a file it may not remove) is named, and the restore
    // waits until it is removed.
    auto blocked = [&](const tw::InTheWay& way, int error) {
        return fail(wxString::Format("Restore of product database %s failed (%s); the product database stays as it "
                                     "was, and the restore is tried again at the first start after %s is removed.",
                                     CInit::GetProductDBFileName(), way.words, way.at),
                    SystemText(error));
    };
    // The catalogue's own journal is played back into it, never into the
    // copy that takes its name.
    try {
        SettleJournal(catalogue);
    } catch (const wxSQLite3Exception& e) {
        if (tw::HeldElsewhere(e)) {
            LogDetail(catalogue + wxS(" is in use by another program; the race archive stays for the next start (") +
                      e.GetMessage() + wxS(")."));
            return false;
        }
        return fail(wxString::Format(restoreFailed, CInit::UnusableReason(e)), e.GetMessage());
    }
    // The archive takes the catalogue's place only when it can be used: a
    // damaged one is no catalogue to go back to, and is kept aside; one that
    // cannot be read now stays for the next start. The catalogue in use
    // stays in both cases.
    const tw::DatabaseCheck check = tw::CheckDatabaseFile(archive, tw::Database::Catalogue);
    if (!check.Usable()) {
        LogDetail(archive + wxS(": ") + check.detail);
        if (check.verdict != tw::DatabaseVerdict::Damaged) {
            wxLogError("%s", wxString::Format(restoreFailed, check.why));
            return false;
        }
        const wxString bad = archive + wxS(".bad");
        if (!RenameInOneStep(archive, bad)) {
            const int error = errno;
            LogDetail(archive + wxS(" -> ") + bad + wxS(": ") + SystemText(error));
            wxLogError("%s", wxString::Format(restoreFailed, check.why));
            return false;
        }
        SyncToDisk(FolderOf(archive), true);
        RecordMoved(tw::Database::Catalogue, Moved::Aside,
                    wxS("The copy of the product database kept during the race (") + archive +
                        wxS(") cannot be used; it was kept as ") + bad + wxS("."));
        wxLogError("%s", wxString::Format(
                             "The copy of the product database %s kept during the race could not be put back (%s); "
                             "it was kept as %s. The product database in use stays as it is, so the items withheld "
                             "during the race stay withheld until the next update of the product database.",
                             CInit::GetProductDBFileName(), check.why, bad));
        return false;
    }
    tw::InTheWay way;
    if (const int error = CopyAndSync(archive, part, &way))
        return way ? blocked(way, error)
                   : fail(wxString::Format(restoreFailed, WriteFailureReason(error)), SystemText(error));
    SetNormalFilePermissions(part);
    Step(catalogue, "archive copied");
    if (const int error = KeepAs(catalogue, backup, &way))
        return way ? blocked(way, error)
                   : fail(wxString::Format("Backup of current product database %s failed during restore operation.",
                                           CInit::GetProductDBFileName()),
                          SystemText(error));
    Step(catalogue, "backup kept");
    if (!RenameInOneStep(part, catalogue)) {
        const int error = errno;
        return fail(wxString::Format(restoreFailed, WriteFailureReason(error)), SystemText(error));
    }
    SyncToDisk(FolderOf(catalogue), true);
    RecordMoved(tw::Database::Catalogue, Moved::Update,
                wxS("The product database (") + catalogue +
                    wxS(") was replaced at this start by its copy kept during the race; the file it replaced was "
                        "kept as ") +
                    backup + wxS("."));
    Step(catalogue, "archive placed");
    wxRemoveFile(archive);
    Step(catalogue, "archive removed");
    return true;
}

void CInit::CleanupProductDBArchive()
{
    const wxString archive = GetProductDBArchivePath();
    if (wxFileExists(archive))
        wxRemoveFile(archive);
}

