// texmill-cli convert: reads IN into a fresh image, runs the edits the
// options ask for in the window's order (mask import, invert, clear), and
// writes OUT by its extension, every step through the window's own file
// commands. Options are checked before any file is read; OUT is replaced
// only through the atomic writer, so a failure leaves it as it was.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace texmill {

// Returns 0, 1 (a file failed: one line on `err` naming it and the cause)
// or 2 (wrong usage, explained on `err`).
int runConvert(const std::vector<std::string>& arguments, std::ostream& err);

}  // namespace texmill
