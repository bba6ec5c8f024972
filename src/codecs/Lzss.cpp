#include "codecs/Lzss.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace texmill {

namespace {

constexpr std::size_t kWindow = 4096;
constexpr std::size_t kLongestMatch = 18;
constexpr std::size_t kShortestMatch = 3;
constexpr std::uint8_t kPrefill = 0x20;

// The most a group of eight tokens reads (flag byte and eight references,
// plus the over-read of the fixed 8-byte literal copy) and writes (eight
// longest references, plus the 16-byte copy of a 3-byte reference).
constexpr std::size_t kGroupInput = 1 + 8 * 2 + 8;
constexpr std::size_t kGroupOutput = 8 * kLongestMatch + 16;

struct Reference {
    std::size_t distance;
    std::size_t length;
};

// Window position P lies this far behind output position q: the first
// output byte went to window position 4096 - 18, and a distance of 0 means
// the byte the window is about to drop, 4096 back.
Reference reference(const std::uint8_t* token, std::size_t q) {
    const std::size_t position = token[0] | (token[1] >> 4) << 8;
    const std::size_t distance = ((q - position - kLongestMatch - 1) & (kWindow - 1)) + 1;
    return {distance, (token[1] & 15u) + kShortestMatch};
}

// Copies `count` bytes from `distance` back. Overlapping copies repeat the
// bytes they have just written, as a window-based decoder would, and bytes
// before the first output are the window's spaces.
[[gnu::noinline]] void copyBack(std::uint8_t* out, std::size_t q, std::size_t distance,
                                std::size_t count) {
    if (distance > q) {
        for (const std::size_t end = q + count; q < end; ++q) {
            out[q] = q >= distance ? out[q - distance] : kPrefill;
        }
    } else {
        const std::uint8_t* from = out + q - distance;
        std::uint8_t* to = out + q;
        for (std::size_t i = 0; i < count; ++i) {
            to[i] = from[i];
        }
    }
}

// The literals up to the group's next reference, with one fixed 8-byte
// copy, then that reference. Copies write a little past what the tokens
// produce, inside the room the caller checked; later tokens overwrite it.
// Once 4096 bytes are out (WindowFull), no reference reaches the spaces
// before them.
template <bool WindowFull>
[[gnu::always_inline]] inline void literalsThenReference(const std::uint8_t* in, std::size_t& r,
                                                         std::uint8_t* out, std::size_t& q,
                                                         unsigned& references, unsigned& bit) {
    const auto at = static_cast<unsigned>(std::countr_zero(references));
    references &= references - 1;
    std::memcpy(out + q, in + r, 8);
    r += at - bit;
    q += at - bit;
    bit = at + 1;

    const Reference ref = reference(in + r, q);
    if (ref.distance < 16 || (!WindowFull && ref.distance > q)) [[unlikely]] {
        copyBack(out, q, ref.distance, ref.length);
    } else {
        // From 16 or more back the first 16 bytes do not overlap what they
        // write, and the last two of a longer reference read bytes the
        // first 16 have put in place. Distance 16 is the common one:
        // neighbouring blocks repeat each other.
        const std::uint8_t* from = out + q - ref.distance;
        std::memcpy(out + q, from, 16);
        if (ref.length > 16) [[unlikely]] {
            std::memcpy(out + q + 16, from + 16, 2);
        }
    }
    r += 2;
    q += ref.length;
}

// One group far from both ends. The loop runs once per reference, not once
// per token, so the mixed literal/reference patterns of packed block data
// cost no per-token branches.
template <bool WindowFull>
void unpackRoomyGroup(const std::uint8_t* in, std::size_t& r, std::uint8_t* out, std::size_t& q) {
    const unsigned flags = in[r++];
    unsigned references = ~flags & 0xFFu;
    unsigned bit = 0;
    while (references != 0) {
        literalsThenReference<WindowFull>(in, r, out, q, references, bit);
    }
    std::memcpy(out + q, in + r, 8);
    r += 8 - bit;
    q += 8 - bit;
}

}  // namespace

std::size_t UnpackLzss(std::span<const std::uint8_t> packed, std::span<std::uint8_t> out) {
    const std::uint8_t* in = packed.data();
    const std::size_t inSize = packed.size();
    std::uint8_t* to = out.data();
    const std::size_t outSize = out.size();
    std::size_t r = 0;
    std::size_t q = 0;

    const auto roomy = [&] { return inSize - r >= kGroupInput && outSize - q >= kGroupOutput; };
    while (r < inSize && q < outSize) {
        if (roomy()) {
            if (q < kWindow) {
                unpackRoomyGroup<false>(in, r, to, q);
                continue;
            }
            do {
                unpackRoomyGroup<true>(in, r, to, q);
            } while (roomy());
            continue;
        }
        const unsigned flags = in[r++];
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
            const Reference ref = reference(in + r, q);
            r += 2;
            const std::size_t count = std::min(ref.length, outSize - q);
            copyBack(to, q, ref.distance, count);
            q += count;
        }
    }
    return q;
}

}  // namespace texmill
