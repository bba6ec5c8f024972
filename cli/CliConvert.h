// texmill-cli convert: turns its arguments into a conversion request for
// the shared conversion layer (interchange/Conversion.h), which reads IN,
// runs the edits and writes OUT by its extension, and prints what failed.
// Options are checked before any file is read.
//
// The batch runs the same conversion on many files at once, one store per
// worker.
#pragma once

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "interchange/Conversion.h"

namespace texmill {

// Wrong usage, reported with status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Takes the convert option at arguments[i] (and its value, moving i on);
// false when arguments[i] is not one. Throws UsageError for a bad value.
bool ParseConvertOption(const std::vector<std::string>& arguments, std::size_t& i,
                        ConvertOptions& options);

// Returns 0, 1 (a file failed: one line on `err` naming it and the cause)
// or 2 (wrong usage, explained on `err`).
int runConvert(const std::vector<std::string>& arguments, std::ostream& err);

}  // namespace texmill
