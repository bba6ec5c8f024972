// The usage texts --help prints on standard output, one per command and one
// for the tool; the manual page says the same at length.
#pragma once

namespace texmill {

extern const char* const kToolHelp;
extern const char* const kInfoHelp;
extern const char* const kCheckHelp;
extern const char* const kConvertHelp;
extern const char* const kThumbnailHelp;

}  // namespace texmill
