// Where the user guide is. An installed program finds it in the
// documentation folder of its installation, found from the program's own
// folder (bin/../share/doc/texmill), so a tree installed under any prefix or
// moved as a whole still finds it. A program run from its build folder finds
// README.md beside it when it was copied there, otherwise the one in the
// source tree it was built from.
#pragma once

#include <QString>

namespace texmill {

// The first of the places above that holds README.md; the source tree's path
// when none does, so the link still names the file it was built with.
QString userGuidePath();

// The places userGuidePath looks, in order, for a program in `programFolder`.
QStringList userGuideCandidates(const QString& programFolder);

}  // namespace texmill
