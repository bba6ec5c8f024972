// texmill-cli convert: hands its parsed arguments (ConvertArguments.h) to
// the shared conversion layer (interchange/Conversion.h), which reads IN,
// runs the edits and writes OUT by its extension, and prints what failed,
// with what Qt and libpng said about the file.
//
// The batch (CliBatch.h) runs the same conversion on many files at once, one
// store per worker.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "interchange/Conversion.h"

namespace texmill {

struct ConvertArguments;

// kExitDone, or kExitFailed with one line on `err` naming the file and the
// cause.
int RunConvert(const ConvertArguments& arguments, std::ostream& err);

}  // namespace texmill
