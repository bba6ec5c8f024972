// texmill-cli info: what the window would show for each file, one line per
// file (plain or JSON), in the order given. Files are read on one worker
// per core, each with its own image store, and printed in order as soon as
// every file before them is done; no preview is drawn.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace texmill {

// `files` may start with --json. Returns 0, 1 when a file failed.
int runInfo(std::vector<std::string> files, std::ostream& out, std::ostream& err);

}  // namespace texmill
