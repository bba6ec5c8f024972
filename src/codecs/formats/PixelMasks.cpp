/*
 * Checks channel masks and sizes the levels they describe. MaskProblem tests the bit count first,
 * then each mask, then the channels the kind needs, and returns the first problem found. The size
 * functions do no checking, and StoredLevelBytes covers masked and table formats alike.
 */
#include "codecs/formats/PixelMasks.h"

#include <bit>

namespace texmill {

namespace {

// Shifts the lowest set bit down to bit 0; an unbroken run plus 1 then shares no bit with itself.
// 0x07E0 becomes 0x3F, and 0x3F & 0x40 is 0; 0x0500 becomes 5, and 5 & 6 leaves 4, a gap. `mask`
// must not be 0, as the shift would then be by 32.
bool contiguous(std::uint32_t mask) {
    const std::uint32_t run = mask >> std::countr_zero(mask);
    return (run & (run + 1)) == 0;
}

std::size_t rowBytes(const PixelMasks& masks, int width) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(masks.bitCount / 8);
}

}  // namespace

std::string MaskProblem(const PixelMasks& masks) {
    if (masks.bitCount != 8 && masks.bitCount != 16 && masks.bitCount != 24 &&
        masks.bitCount != 32) {
        return "pixels of " + std::to_string(masks.bitCount) + " bits";
    }
    // Shifting a 32-bit 1 by 32 is undefined, so that depth has its own constant; 16 bits give
    // 0xFFFF.
    const std::uint32_t fits =
        masks.bitCount == 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << masks.bitCount) - 1;
    for (const std::uint32_t mask : {masks.red, masks.green, masks.blue, masks.alpha}) {
        if ((mask & ~fits) != 0) {
            return "a channel mask outside its " + std::to_string(masks.bitCount) + "-bit pixels";
        }
        if (mask != 0 && !contiguous(mask)) {
            return "a channel mask with a gap";
        }
    }
    switch (masks.kind) {
        case PixelMasks::Kind::Colour:
            if (masks.red == 0 && masks.green == 0 && masks.blue == 0) {
                return "no colour masks";
            }
            break;
        // Luminance is held in the red mask; green and blue are not required.
        case PixelMasks::Kind::Luminance:
            if (masks.red == 0) {
                return "no luminance mask";
            }
            break;
        case PixelMasks::Kind::AlphaOnly:
            if (masks.alpha == 0) {
                return "no alpha mask";
            }
            break;
    }
    return "";
}

std::size_t MaskedLevelSize(const PixelMasks& masks, int width, int height) {
    return rowBytes(masks, width) * static_cast<std::size_t>(height);
}

std::size_t StoredLevelBytes(PixelFormat format, const PixelMasks& masks, int width, int height) {
    return format == PixelFormat::Masked ? MaskedLevelSize(masks, width, height)
                                         : LevelBytes(format, width, height);
}

}  // namespace texmill
