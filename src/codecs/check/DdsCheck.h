// The strict check of a DDS file: its header fields, the format they name,
// then every level laid back to back from the end of the header.
#pragma once

#include "codecs/check/CheckFindings.h"
#include "codecs/check/CheckedFile.h"

namespace texmill {

void CheckDds(CheckedFile& file, CheckFindings& findings);

}  // namespace texmill
