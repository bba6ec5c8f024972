#include "codecs/Lzss.h"

#include <algorithm>
#include <cstring>

namespace texmill {

namespace {

constexpr std::size_t kWindow = 4096;
constexpr std::size_t kLongestMatch = 18;
constexpr std::size_t kShortestMatch = 3;
constexpr std::uint8_t kPrefill = 0x20;

// How far behind output position q the window position lies. The first
// output byte went to window position 4096 - 18, and a distance of 0 means
// the byte the window is about to drop, 4096 back.
std::size_t distanceBack(std::size_t q, std::size_t windowPosition) {
    const std::size_t d = (q % kWindow + 2 * kWindow - windowPosition - kLongestMatch) % kWindow;
    return d == 0 ? kWindow : d;
}

// Copies `count` bytes from `distance` back. Overlapping copies repeat the
// bytes they have just written, as a window-based decoder would.
void copyBack(std::uint8_t* out, std::size_t q, std::size_t distance, std::size_t count) {
    if (distance > q) {
        for (std::size_t end = q + count; q < end; ++q) {
            out[q] = q >= distance ? out[q - distance] : kPrefill;
        }
    } else if (distance >= count) {
        std::memcpy(out + q, out + q - distance, count);
    } else {
        const std::uint8_t* from = out + q - distance;
        std::uint8_t* to = out + q;
        for (std::size_t i = 0; i < count; ++i) {
            to[i] = from[i];
        }
    }
}

}  // namespace

std::size_t UnpackLzss(std::span<const std::uint8_t> packed, std::span<std::uint8_t> out) {
    const std::uint8_t* in = packed.data();
    const std::size_t inSize = packed.size();
    std::uint8_t* to = out.data();
    const std::size_t outSize = out.size();
    std::size_t r = 0;
    std::size_t q = 0;

    while (r < inSize && q < outSize) {
        const unsigned flags = in[r++];
        // Eight literals in a row are common in packed block data.
        if (flags == 0xFF && inSize - r >= 8 && outSize - q >= 8) {
            std::memcpy(to + q, in + r, 8);
            r += 8;
            q += 8;
            continue;
        }
        for (unsigned bit = 0; bit < 8; ++bit) {
            if (r >= inSize || q >= outSize) {
                return q;
            }
            if (flags & (1u << bit)) {
                to[q++] = in[r++];
                continue;
            }
            if (inSize - r < 2) {
                return q;
            }
            const unsigned b0 = in[r];
            const unsigned b1 = in[r + 1];
            r += 2;
            const std::size_t position = b0 | (b1 >> 4) << 8;
            const std::size_t length = (b1 & 15) + kShortestMatch;
            const std::size_t count = std::min(length, outSize - q);
            copyBack(to, q, distanceBack(q, position), count);
            q += count;
        }
    }
    return q;
}

}  // namespace texmill
