// A side field above 16 bits is reported, and the levels are still judged
// against its low 16 bits, as the readers take them. Sides that are not
// powers of two are only a warning: this program reads them, the games do
// not.
#include "codecs/check/ChainCheck.h"

#include <array>
#include <utility>

#include "image/ImageSides.h"

namespace texmill {

namespace {

bool isPowerOfTwo(int side) {
    return side > 0 && (side & (side - 1)) == 0;
}

}  // namespace

bool TakeSides(std::uint32_t widthField, std::uint32_t heightField, LevelChain& chain,
               CheckFindings& findings) {
    const std::array<std::pair<const char*, std::uint32_t>, 2> fields = {
        {{"width", widthField}, {"height", heightField}}};
    for (const auto& [name, field] : fields) {
        if (field > 0xFFFF) {
            findings.sideHighBytes(name, field);
        }
    }
    chain.width = static_cast<int>(widthField & 0xFFFF);
    chain.height = static_cast<int>(heightField & 0xFFFF);
    if (chain.width == 0 || chain.height == 0) {
        findings.zeroSide(chain.width, chain.height);
        return false;
    }
    if (chain.width > kLargestSide || chain.height > kLargestSide) {
        findings.sideTooLarge(chain.width, chain.height);
        return false;
    }
    if (!isPowerOfTwo(chain.width) || !isPowerOfTwo(chain.height)) {
        findings.sideNotPowerOfTwo(chain.width, chain.height);
    }
    return true;
}

void TakeLevelCount(std::uint64_t stated, bool zeroIsMissing, LevelChain& chain,
                    CheckFindings& findings) {
    const int length = FullChainLength(chain.width, chain.height);
    const StrictCount count = StrictLevelCount(stated, length, zeroIsMissing);
    if (count.fault == CountFault::Zero) {
        findings.levelCountZero();
    } else if (count.fault == CountFault::BeyondChain) {
        findings.levelCountImpossible(stated, chain.width, chain.height, length);
    }
    chain.levels = count.levels;
    chain.countTrusted = count.trusted;
}

CheckedLevel LevelOf(const LevelChain& chain, const LevelSpan& span) {
    return {span.index, {chain.levelWidth(span.index), chain.levelHeight(span.index)}};
}

void CheckTrailing(const LevelWalk& walk, const LevelChain& chain, std::uint64_t fileSize,
                   CheckFindings& findings) {
    if (walk.complete(chain) && walk.end < fileSize) {
        findings.trailingBytes(fileSize - walk.end, walk.end);
    }
}

}  // namespace texmill
