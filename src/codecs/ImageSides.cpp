/*
 * Tests image sides against the size limit, by a throw for decoding and by a plain answer for
 * imports.
 */
#include "codecs/ImageSides.h"

#include <string>

#include "codecs/DecodeError.h"

namespace texmill {

void CheckImageSides(int width, int height) {
    if (width == 0 || height == 0) {
        throw DecodeError(Refusal::ZeroSide, "The image has no pixels: its size is " +
                                                 std::to_string(width) + " \u00d7 " +
                                                 std::to_string(height) + ".");
    }
    if (width > kLargestSide || height > kLargestSide) {
        throw DecodeError(Refusal::TooBig, "Big images (2048+) are not supported");
    }
}

bool IsImportSide(int side) {
    // A power of two shares no bit with the number below it: 64 & 63 is 0, but 96 & 95 is 64.
    return side >= 8 && side <= kLargestSide && (side & (side - 1)) == 0;
}

}  // namespace texmill
