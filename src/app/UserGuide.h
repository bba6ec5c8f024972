// Where the user guide is: README.md beside the program when it was copied
// there with it, otherwise the one in the source tree the program was built
// from (the usual case for a program run from its build folder).
#pragma once

#include <QString>

namespace texmill {

QString userGuidePath();

}  // namespace texmill
