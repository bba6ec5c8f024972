// The strict check of a PTX texture: its header, then every level's record,
// size and stream as the level walk finds them.
#pragma once

#include "codecs/check/CheckFindings.h"
#include "codecs/check/CheckedFile.h"

namespace texmill {

void CheckPtx(CheckedFile& file, CheckFindings& findings);

}  // namespace texmill
