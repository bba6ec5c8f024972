// What every packed PTX file the tests write must be: read level by level
// under the copying policy it holds exactly the levels of the same file
// written plain; each packed level's stream unpacks, through the reader's
// own unpacker, to exactly the level with no stray bytes, and is shorter
// than the level; and the check finds nothing but notes in it.
#pragma once

#include <cstdint>
#include <vector>

namespace texmill::test {

// Fails the running test where `packed` breaks a rule; returns the number
// of levels stored packed.
int ExpectPackedLike(const std::vector<std::uint8_t>& packed,
                     const std::vector<std::uint8_t>& plain);

}  // namespace texmill::test
