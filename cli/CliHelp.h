// The usage texts --help prints on standard output, one per command and one
// for the tool; the manual page says the same at length.
#pragma once

#include <string>

namespace texmill {

extern const char* const kToolHelp;
extern const char* const kInfoHelp;
extern const char* const kCheckHelp;
// Built from the tables of names it lists, so it lists what the parser takes.
std::string ConvertHelp();
extern const char* const kCompareHelp;
extern const char* const kThumbnailHelp;

}  // namespace texmill
