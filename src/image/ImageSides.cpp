/*
 * Checks image sides and works out the lengths and sides of mip chains.
 */
#include "image/ImageSides.h"

#include <algorithm>
#include <string>

#include "util/DecodeError.h"

namespace texmill {

void CheckImageSides(int width, int height) {
    if (width == 0 || height == 0) {
        throw DecodeError(Refusal::ZeroSide,
                          "The image has no pixels: its size is " + SidesText(width, height) + ".");
    }
    if (width > kLargestSide || height > kLargestSide) {
        throw DecodeError(Refusal::TooBig, "Big images (2048+) are not supported");
    }
}

bool IsImportSide(int side) {
    // A power of two has a single bit set, so 8 & 7 is 0 while 12 & 11 is 8.
    return side >= 8 && side <= kLargestSide && (side & (side - 1)) == 0;
}

std::string SidesText(std::int64_t width, std::int64_t height) {
    return std::to_string(width) + " \u00d7 " + std::to_string(height);
}

int FullChainLength(int width, int height) {
    int levels = 1;
    // The longer side decides: 8 x 2 gives 4 levels.
    for (int side = std::max(width, height); side > 1; side /= 2) {
        ++levels;
    }
    return levels;
}

int LevelSide(int side, int level) {
    // Guards the shift, which is undefined once the level reaches the width of an int.
    return level >= 31 ? 1 : std::max(1, side >> level);
}

}  // namespace texmill
