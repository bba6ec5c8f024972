/*
 * Turns uncompressed pixels into grid cells by cutting each channel out of a little-endian pixel
 * word with its mask. DecodeMaskedLevel first refuses bad masks and short payloads, then builds
 * one Channel per colour and one for alpha, and runs row by row: loadPixel assembles the word,
 * each Channel extracts and widens its bits, and the result is stored as one cell. Channels
 * without a mask are replaced by fixed values there, not in Channel.
 */
#include "codecs/blocks/MaskedPixels.h"

#include <bit>

#include "image/CellWord.h"
#include "util/CommandError.h"

namespace texmill {

namespace {

// One channel: where its bits sit and how to widen them.
class Channel {
public:
    // A mask of 0xF800 gives shift 11 and largest value 31. A zero mask is handled apart because
    // countr_zero would return 32, and shifting a 32-bit value that far is undefined. shift_ must
    // stay declared before largest_, which is computed from it.
    explicit Channel(std::uint32_t mask)
        : shift_(mask == 0 ? 0 : std::countr_zero(mask)),
          largest_(mask == 0 ? 0 : mask >> shift_),
          present_(mask != 0) {}

    bool present() const { return present_; }

    // Call only when present(): without a mask largest_ is 0 and the division below would be by
    // zero.
    unsigned value(std::uint32_t pixel) const {
        const std::uint32_t v = (pixel >> shift_) & largest_;
        if (largest_ == 255) {
            return v;
        }
        // A 5-bit 16 becomes 16 * 255 / 31 = 131. The product is taken in 64 bits because a wide
        // mask could overflow 32.
        return static_cast<unsigned>(static_cast<std::uint64_t>(v) * 255 / largest_);
    }

private:
    int shift_;
    std::uint32_t largest_;
    bool present_;
};

std::uint32_t loadPixel(const std::uint8_t* p, int bytes) {
    std::uint32_t pixel = 0;
    // Starts at the last byte so that the first ends up lowest: 00 F8 gives 0xF800.
    for (int i = bytes - 1; i >= 0; --i) {
        pixel = pixel << 8 | p[i];
    }
    return pixel;
}

}  // namespace

void DecodeMaskedLevel(std::span<const std::uint8_t> payload, const PixelMasks& masks, int width,
                       int height, CellGrid& grid) {
    const std::string problem = MaskProblem(masks);
    if (!problem.empty()) {
        throw CommandError("Uncompressed pixels with " + problem + " cannot be read");
    }
    // Negative sides are ruled out before MaskedLevelSize is asked about them.
    if (width < 0 || height < 0 || payload.size() < MaskedLevelSize(masks, width, height)) {
        throw CommandError("Pixel data of " + std::to_string(payload.size()) +
                           " bytes does not cover a " + std::to_string(width) + "x" +
                           std::to_string(height) + " level");
    }
    const int bytes = masks.bitCount / 8;
    const bool grey = masks.kind == PixelMasks::Kind::Luminance;
    const bool alphaOnly = masks.kind == PixelMasks::Kind::AlphaOnly;
    // Channels the format does not use get a zero mask, which makes present() false; for grey, red
    // carries the value.
    const Channel red(alphaOnly ? 0 : masks.red);
    const Channel green(alphaOnly || grey ? 0 : masks.green);
    const Channel blue(alphaOnly || grey ? 0 : masks.blue);
    const Channel alpha(masks.alpha);
    // The size of a one-row level is the distance between rows.
    const std::size_t stride = MaskedLevelSize(masks, width, 1);

    for (int row = 0; row < height; ++row) {
        const std::uint8_t* in = payload.data() + static_cast<std::size_t>(row) * stride;
        // Grid rows and columns count from 1, payload rows from 0.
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
