// The command-line tool's commands, on the same reading core and the same
// file commands as the window:
//   info      what the window would show for each file
//   check     every field and level of each file checked
//   convert   read IN, edit, write OUT by its extension; many files with --to
//   compare   how far two pictures are apart
//   thumbnail a small picture of a texture or picture for file managers
// plus --help and --version. Arguments are bytes as the system gave them.
// Each command returns the process exit status (kExitDone, kExitFailed,
// kExitUsage); errors go to `err`, one line each. Qt's own messages never
// reach the terminal: they go into the message of the file they concern.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace texmill {

// `in` feeds --files-from -.
int runCli(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
           std::ostream& err);
// Standard input feeds --files-from -.
int runCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

// "info", "check", "convert", "compare", "thumbnail": every command, as the
// help lists them.
std::vector<std::string_view> CommandNames();

}  // namespace texmill
