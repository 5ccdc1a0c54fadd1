// Opening the local copy of a batch item on request (a double click in one
// of the main windows' lists), the way the after-download processing opens a
// freshly downloaded file.
#include "app/tidewrightapp.h"

#include <memory>

#include <wx/filename.h>
#include <wx/log.h>

#include "model/Batch.h"
#include "model/BatchDB.h"
#include "model/PostProcess.h"
#include "platform/UiHooks.h"
#include "windows/common/ErrorGate.h"

void TidewrightApp::ViewItemGlobal(wxString id, int batchId)
{
    CFileInfo item;
    if (!FindFileInfo(item, id)) {
        tw::MessageBox(wxS("Cannot find in product list: ") + id, wxS("Error"), wxOK);
        return;
    }
    const CBatch batch = CBatchFolder::Instance()->GetBatchByIndex(batchId);
    CBatch lookup(batch);
    const wxString local = GetFilePath(&lookup, batch.info.folder, item.info.Path);

    // A viewer that cannot be started (or an opener that finds none) is told
    // once, in one box, however many of the starts below fail and whenever
    // the opener ends; a program that ran and then failed is logged only.
    const wxFileName file(local);
    auto told = std::make_shared<bool>(false);
    const CPostProcess::StartFailed failed = [told, file](const wxString& program, const wxString& why,
                                                          bool none) {
        {
            tw::LogWithoutBox logOnly;
            wxLogError("%s", wxS("Could not open ") + file.GetFullPath() + wxS(": ") + program + wxS(" ") + why
                                 + wxS("."));
        }
        if (!none || *told)
            return;
        *told = true;
        tw::MessageBox(wxS("Tidewright could not open ") + file.GetFullName()
                           + wxS(": no program to show files of this kind could be started.\n\n")
                           + wxS("To open it with another program, right-click the item in the Library window and "
                                 "choose View With > Choose Program... The file is in ")
                           + file.GetPath() + wxS("."),
                       wxS("Error"), wxOK | wxICON_ERROR, tw::BoxParent(nullptr));
    };

    auto exists = [](const wxString& path) { return !path.empty() && wxFileName::Exists(path, wxFILE_EXISTS_ANY); };
    const wxString gribViewer = GetIsobarionPath();
    const wxString chartViewer = GetWSPath();
    if (batch.info.runwexpg && CPostProcess::isGrib(local) && exists(gribViewer))
        CPostProcess::RunApp(gribViewer, 1, wxString(), wxString(), failed);
    else if (batch.info.runstat == 4 && (CPostProcess::isImage(local) || CPostProcess::isText(local))
             && exists(chartViewer))
        CPostProcess::RunApp(chartViewer, 1, wxString(), wxString(), failed);

    CPostProcess::RunAndBroadcast(batch, batch.info.folder, local, failed);
}
