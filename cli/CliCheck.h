// texmill-cli check [--json] [-r] [--files-from FILE [-0]] FILE...: the
// strict check of PTX and DDS files, one line per finding, so a file can be
// trusted before it is shipped.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace texmill {

// kExitFailed when a file has an error or cannot be read, kExitUsage,
// kExitDone otherwise (warnings alone do not fail).
int RunCheck(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
             std::ostream& err);

}  // namespace texmill
