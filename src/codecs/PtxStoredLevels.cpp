/*
 * Rebuilds the level chain from the properties of an earlier read, walks the file along it and
 * returns the stored sizes of the leading levels that are whole.
 */
#include "codecs/PtxStoredLevels.h"

#include <algorithm>

#include "codecs/formats/LevelWalk.h"
#include "image/ByteBuffer.h"
#include "image/ImageSides.h"

namespace texmill {

std::vector<StoredLevel> PtxStoredLevels(ByteSource& file, const TextureRead& read) {
    const ImageProperties& p = read.properties;
    LevelChain chain;
    chain.format = read.format;
    chain.width = p.ImageWidth;
    chain.height = p.ImageHeight;
    // A negative count becomes 0 first, since the unsigned cast would turn it into a huge one.
    const StrictCount count =
        StrictLevelCount(static_cast<std::uint64_t>(std::max(0, p.MipLevelCount)),
                         FullChainLength(p.ImageWidth, p.ImageHeight), /*zeroIsMissing=*/true);
    chain.levels = count.levels;
    chain.countTrusted = count.trusted;
    const LevelWalk walk = WalkPtxLevels(file, chain, ByteBuffer::kWorkspaceSize);
    std::vector<StoredLevel> levels;
    for (const LevelSpan& span : walk.levels) {
        if (span.end != LevelEnd::Whole) {
            break;
        }
        // A packed size of 0 or less is recorded as 0, so a negative number never turns into a
        // huge unsigned length.
        levels.push_back({span.size, span.record.packedSize > 0
                                         ? static_cast<std::uint64_t>(span.record.packedSize)
                                         : 0});
    }
    return levels;
}

}  // namespace texmill
