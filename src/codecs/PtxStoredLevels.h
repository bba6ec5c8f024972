// How the levels of a PTX file are stored, for `info`: each level's bytes
// and, for a packed level, its stream's length. The levels are found by the
// walk every reading takes (LevelWalk.h), over the chain the header
// announces as the viewer reads it; the walk stops quietly at the first
// level that is not whole, which `check` reports.
#pragma once

#include <cstdint>
#include <vector>

#include "codecs/ReadTexture.h"
#include "util/ByteSource.h"

namespace texmill {

struct StoredLevel {
    std::uint64_t payload = 0;
    // 0 for a level stored plain.
    std::uint64_t packed = 0;
};

// The levels of the PTX file `read` described, from offset 0.
std::vector<StoredLevel> PtxStoredLevels(ByteSource& file, const TextureRead& read);

}  // namespace texmill
