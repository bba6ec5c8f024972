// The process's current folder, which the file browser keeps equal to the
// folder it shows so that file dialogs open where the user is browsing.
// Paths go through the system as bytes (see FileNames.h).
#pragma once

#include <QString>

namespace texmill {

// The current folder; "/" when the system cannot say.
QString currentFolder();

// Makes `folder` the current folder; false when it cannot be entered.
bool enterFolder(const QString& folder);

}  // namespace texmill
