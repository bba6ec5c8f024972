// The image sides both readers accept: 1 to 2048 pixels each way. The grid
// holds 2049 cells a side, but 2048 is the largest texture the games use, so
// a larger file is no texture of theirs and the message names that limit.
#pragma once

#include <cstdint>
#include <string>

namespace texmill {

constexpr int kLargestSide = 2048;

// The sides of one level of a picture or a mip chain.
struct LevelSides {
    int width = 0;
    int height = 0;
};

// Throws DecodeError (ZeroSide or TooBig) for sides outside 1..2048.
void CheckImageSides(int width, int height);

// The sides the imports take: the powers of two from 8 to 2048.
bool IsImportSide(int side);

// "W × H", as messages write sizes ("WxH" reads as hexadecimal).
std::string SidesText(std::int64_t width, std::int64_t height);

// Levels of a mip chain from width x height down to 1 x 1; each level halves
// both sides, rounding down, a side never below 1.
int FullChainLength(int width, int height);
// A side of level `level` (0 the largest) of such a chain.
int LevelSide(int side, int level);

}  // namespace texmill
