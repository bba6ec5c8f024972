// texmill-cli info: what the window would show for each file, one line per
// file (plain or JSON), in the order given (folders with --recursive, and
// lists with --files-from). Files are read on one worker per core, each
// with its own image store, and printed in order as soon as every file
// before them is done; no preview is drawn. A DDS file carries no fade
// colour: its written fade is null in JSON and "none" in plain text.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace texmill {

// Returns kExitDone, kExitFailed when a file failed, kExitUsage.
int RunInfo(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
            std::ostream& err);

}  // namespace texmill
