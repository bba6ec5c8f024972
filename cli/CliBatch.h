// texmill-cli batch: being written.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace texmill {

// True when convert's arguments ask for a batch (they name --to).
bool IsBatchConvert(const std::vector<std::string>& arguments);

int runBatch(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace texmill
