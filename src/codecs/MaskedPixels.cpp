/*
 * Unpacks pixels of one to four bytes into four-byte grid cells, using one bit mask per channel.
 * DecodeMaskedLevel first turns the text from MaskProblem into an exception, then checks the
 * payload's length, and only then builds a Channel per mask and walks the rows. Channel relies on
 * that order: it assumes each mask is zero or one unbroken run of bits inside the pixel.
 */
#include "codecs/MaskedPixels.h"

#include <bit>

#include "codecs/CellWord.h"
#include "util/CommandError.h"

namespace texmill {

namespace {

// Shifts the trailing zeros away and tests that a run of ones is left, since adding 1 to such a
// run clears all its bits. 0x7E0 becomes 0x3F, and 0x3F & 0x40 is 0; 0x5 stays 0x5, and 5 & 6 is
// 4, a gap. The mask must not be 0: the shift would then be 32, too wide for the type.
bool contiguous(std::uint32_t mask) {
    const std::uint32_t run = mask >> std::countr_zero(mask);
    return (run & (run + 1)) == 0;
}

// One channel: where its bits sit and how to widen them.
class Channel {
public:
    explicit Channel(std::uint32_t mask)
        : shift_(mask == 0 ? 0 : std::countr_zero(mask)),
          largest_(mask == 0 ? 0 : mask >> shift_),
          present_(mask != 0) {}

    bool present() const { return present_; }

    // Call it only when present() is true, because an absent channel has largest_ 0 and would
    // divide by it. For a 5-bit channel largest_ is 31, so 16 becomes 16 * 255 / 31 = 131.
    unsigned value(std::uint32_t pixel) const {
        const std::uint32_t v = (pixel >> shift_) & largest_;
        if (largest_ == 255) {
            return v;
        }
        // The product is taken in 64 bits because a wide mask's value times 255 can exceed 32
        // bits.
        return static_cast<unsigned>(static_cast<std::uint64_t>(v) * 255 / largest_);
    }

private:
    // Must stay declared before largest_, whose initialiser shifts by it.
    int shift_;
    std::uint32_t largest_;
    bool present_;
};

// Starts from the last byte so that p[0] ends in the low bits: 0x34, 0x12 gives 0x1234. Exactly
// `bytes` bytes are read, so the last 3-byte pixel does not reach past the payload.
std::uint32_t loadPixel(const std::uint8_t* p, int bytes) {
    std::uint32_t pixel = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        pixel = pixel << 8 | p[i];
    }
    return pixel;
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
    // 32 bits is a case of its own because shifting a 32-bit 1 by 32 is undefined.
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

void DecodeMaskedLevel(std::span<const std::uint8_t> payload, const PixelMasks& masks, int width,
                       int height, CellGrid& grid) {
    const std::string problem = MaskProblem(masks);
    if (!problem.empty()) {
        throw CommandError("Uncompressed pixels with " + problem + " cannot be read");
    }
    // Negative sides are caught before MaskedLevelSize, where the conversion to size_t would make
    // them huge. A longer payload is accepted and its tail ignored.
    if (width < 0 || height < 0 || payload.size() < MaskedLevelSize(masks, width, height)) {
        throw CommandError("Pixel data of " + std::to_string(payload.size()) +
                           " bytes does not cover a " + std::to_string(width) + "x" +
                           std::to_string(height) + " level");
    }
    const int bytes = masks.bitCount / 8;
    const bool grey = masks.kind == PixelMasks::Kind::Luminance;
    const bool alphaOnly = masks.kind == PixelMasks::Kind::AlphaOnly;
    // Masks the kind does not use become 0 here, so values left in them have no effect on the
    // pixels.
    const Channel red(alphaOnly ? 0 : masks.red);
    const Channel green(alphaOnly || grey ? 0 : masks.green);
    const Channel blue(alphaOnly || grey ? 0 : masks.blue);
    const Channel alpha(masks.alpha);
    const std::size_t stride = rowBytes(masks, width);

    for (int row = 0; row < height; ++row) {
        const std::uint8_t* in = payload.data() + static_cast<std::size_t>(row) * stride;
        std::uint8_t* out = grid.cells(row + 1, 1, width).data();
        for (int column = 0; column < width; ++column, in += bytes, out += 4) {
            const std::uint32_t pixel = loadPixel(in, bytes);
            const unsigned a = alpha.present() ? alpha.value(pixel) : 255;
            const unsigned r = red.present() ? red.value(pixel) : 0;
            if (grey) {
                StoreCell(out, CellWord(r, r, r, a));
            } else {
                const unsigned g = green.present() ? green.value(pixel) : 0;
                const unsigned b = blue.present() ? blue.value(pixel) : 0;
                StoreCell(out, CellWord(r, g, b, a));
            }
        }
    }
}

}  // namespace texmill
