// texmill-cli check: being written.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace texmill {

int runCheck(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace texmill
