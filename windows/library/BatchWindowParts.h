// What the source files of the Library window share: the rows of its lists
// and the batch properties dialog it runs. Not for use outside the window.
#pragma once

#include "windows/common/Shell.h"
#include "windows/library/batchwindow.h"

class wxListCtrl;

namespace tw::library {

// The picture of a list row (-1 when it cannot be read).
int RowImage(const wxListCtrl* list, long row);
// The catalogue item an items-list row points at.
CFileInfo* RowItem(const wxListCtrl* list, long row);
// The test's stand-in for the batch properties dialog, empty for the
// application's dialog (see BatchWindow::SetBatchDialogRunner).
BatchWindow::BatchDialogRunner& DialogRunner();
// Runs the batch properties dialog for `batch`, with `store` as what its OK
// does with the answers (false keeps the dialog open); a stand-in's wxID_OK
// is followed by `store`, and counts as a cancel when that fails. Returns
// the dialog's end code.
int RunBatchDialog(CBatch& batch, bool isNew, const tw::BatchStoreStep& store);

} // namespace tw::library
