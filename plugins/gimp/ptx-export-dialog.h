/* The export dialog of interactive runs: the same choices as the export
 * procedure's arguments. */
#ifndef PTX_EXPORT_DIALOG_H
#define PTX_EXPORT_DIALOG_H

#include <glib.h>

#include "ptx-export.h"
#include "ptx-facts.h"

/* Shows the dialog with `options` filled in and updates them; FALSE when the
 * user cancels. `facts` is NULL for an image not opened from a PTX file. */
gboolean ptx_export_dialog(PtxExportOptions* options, const PtxFacts* facts);

#endif
