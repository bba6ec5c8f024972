// What the check judges alike in either container: the sides and the level
// count the header states, which make the chain the levels are walked
// against, and the bytes after a chain that is all there.
#pragma once

#include <cstdint>

#include "codecs/check/CheckFindings.h"
#include "codecs/formats/LevelWalk.h"

namespace texmill {

// Takes the sides into `chain` as the readers take them (the low 16 bits);
// false when the levels cannot be judged against them.
bool TakeSides(std::uint32_t widthField, std::uint32_t heightField, LevelChain& chain,
               CheckFindings& findings);

// Takes into `chain` how many levels to walk, after reporting a count the
// sides cannot have. `zeroIsMissing` where a count of 0 means the header
// left the count out.
void TakeLevelCount(std::uint64_t stated, bool zeroIsMissing, LevelChain& chain,
                    CheckFindings& findings);

// A walked level as findings name it.
CheckedLevel LevelOf(const LevelChain& chain, const LevelSpan& span);

// Reports bytes after the last level when every level the count asks for
// is whole.
void CheckTrailing(const LevelWalk& walk, const LevelChain& chain, std::uint64_t fileSize,
                   CheckFindings& findings);

}  // namespace texmill
