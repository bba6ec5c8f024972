#include "codecs/formats/Lzss.h"

#include <algorithm>
#include <array>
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

// A reference token: `back` is its distance less one, as the window
// arithmetic gives it, so 0 stands for the byte just written.
struct Reference {
    std::size_t back;
    std::size_t length;
};

// What a token's second byte says: the top four bits of its window
// position, already in place, and its length. A table lookup takes the
// shifts and masks off the per-reference path.
struct SecondByte {
    std::uint16_t positionHigh;
    std::uint8_t length;
};

constexpr std::array<SecondByte, 256> makeSecondBytes() {
    std::array<SecondByte, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        table[byte] = {static_cast<std::uint16_t>((byte >> 4) << 8),
                       static_cast<std::uint8_t>((byte & 15) + kShortestMatch)};
    }
    return table;
}

constexpr std::array<SecondByte, 256> kSecondBytes = makeSecondBytes();

// Window position P lies back + 1 bytes behind output position q: the first
// output byte went to window position 4096 - 18, and a window distance of
// 0 means the byte the window is about to drop, 4096 back. The position is
// the first byte and the top four bits of the second, the length the
// second's low four bits plus 3.
Reference reference(const std::uint8_t* token, std::size_t q) {
    const SecondByte& second = kSecondBytes[token[1]];
    const std::size_t position = token[0] | second.positionHigh;
    return {(q - position - kLongestMatch - 1) & (kWindow - 1), second.length};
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

// Groups of eight tokens while both ends are at least a group away, from
// input position r and output position q, which it moves on. The inner
// loop runs once per reference, not once per token: the literals up to the
// next reference go with one fixed 8-byte copy, so the mixed
// literal/reference patterns of packed block data cost no per-token
// branches. Positions are kept in locals and the ends checked against
// precomputed limits, which keeps the per-group work to a few
// instructions.
template <bool WindowFull>
void unpackGroups(const std::uint8_t* in, std::size_t& r, std::size_t inSize, std::uint8_t* out,
                  std::size_t& q, std::size_t outSize) {
    if (inSize - r < kGroupInput || outSize - q < kGroupOutput) {
        return;
    }
    const std::uint8_t* at = in + r;
    const std::uint8_t* const lastGroup = in + inSize - kGroupInput;
    std::size_t produced = q;
    // Before 4096 bytes are out, only until they are.
    const std::size_t lastOutput =
        WindowFull ? outSize - kGroupOutput : std::min(outSize - kGroupOutput, kWindow - 1);
    while (at <= lastGroup && produced <= lastOutput) {
        unsigned references = ~*at++ & 0xFFu;
        unsigned token = 0;
        while (references != 0) {
            const auto next = static_cast<unsigned>(std::countr_zero(references));
            references &= references - 1;
            std::memcpy(out + produced, at, 8);
            at += next - token;
            produced += next - token;
            token = next + 1;
            // The reference. From 16 or more back the first 16 bytes do
            // not overlap what they write, and the last two of a longer
            // reference read bytes the first 16 have put in place. Closer
            // ones, and before 4096 bytes are out (WindowFull) those that
            // reach the spaces, go byte by byte. Distance 16 is the common
            // one: neighbouring blocks repeat each other.
            const Reference ref = reference(at, produced);
            at += 2;
            if (ref.back < 15 || (!WindowFull && ref.back >= produced)) [[unlikely]] {
                copyBack(out, produced, ref.back + 1, ref.length);
            } else {
                const std::uint8_t* from = out + produced - 1 - ref.back;
                std::memcpy(out + produced, from, 16);
                if (ref.length > 16) [[unlikely]] {
                    std::memcpy(out + produced + 16, from + 16, 2);
                }
            }
            produced += ref.length;
        }
        std::memcpy(out + produced, at, 8);
        at += 8 - token;
        produced += 8 - token;
    }
    r = static_cast<std::size_t>(at - in);
    q = produced;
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
        // Whole groups as long as both ends are far; then one group token
        // by token, and whole groups again once the output has passed the
        // first 4096 bytes.
        unpackGroups<false>(in, r, inSize, to, q, outSize);
        unpackGroups<true>(in, r, inSize, to, q, outSize);
        if (r >= inSize || q >= outSize) {
            break;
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
            copyBack(to, q, ref.back + 1, count);
            q += count;
        }
    }
    return q;
}

LzssShape MeasureLzss(std::span<const std::uint8_t> packed) {
    LzssShape shape;
    std::size_t r = 0;
    std::size_t lastTokenEnd = 0;
    while (r < packed.size()) {
        const unsigned flags = packed[r++];
        for (unsigned bit = 0; bit < 8 && r < packed.size(); ++bit) {
            if (flags & (1u << bit)) {
                ++r;
                ++shape.produced;
            } else if (packed.size() - r < 2) {
                r = packed.size();
                break;
            } else {
                shape.produced += (packed[r + 1] & 15u) + 3;
                r += 2;
            }
            lastTokenEnd = r;
        }
    }
    shape.leftover = packed.size() - lastTokenEnd;
    return shape;
}

}  // namespace texmill
