// The command-line tool's commands, on the same reading core and the same
// file commands as the window:
//   info [--json] FILE...            what the window would show for each file
//   convert IN OUT [options]         read IN, edit, write OUT by its extension
// Arguments are bytes as the system gave them. Each command returns the
// process exit status: 0 done, 1 a file failed, 2 wrong usage; errors go to
// `err`, one line each.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace texmill {

int runCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace texmill
