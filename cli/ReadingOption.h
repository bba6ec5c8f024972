// The --reading option convert, thumbnail and compare share: how DXT blocks
// become pixels where those commands decode them, Texmill's own arithmetic
// unless the standard one (as graphics hardware decodes it) is asked for.
#pragma once

#include <string>

#include "cli/CliArguments.h"
#include "codecs/blocks/LevelDecode.h"

namespace texmill {

// The option's row, storing the reading asked for in `reading`.
inline Option ReadingOption(BlockReading& reading) {
    return {"--reading", 0, Takes::Value, [&reading](const std::string& name) {
                reading = ParseName("--reading", kBlockReadingNames, name);
            }};
}

}  // namespace texmill
