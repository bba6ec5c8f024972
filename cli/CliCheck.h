// texmill-cli check [--json] FILE...: the strict check of PTX and DDS files,
// one line per finding, so a file can be trusted before it is shipped.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace texmill {

// Status 1 when a file has an error or cannot be read, 2 for wrong usage,
// 0 otherwise (warnings alone do not fail).
int runCheck(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace texmill
