// One grid cell (bytes R, G, B, A in memory) as a 32-bit word in the host's
// byte order, so the decoders can build a texel in a register and store it
// with one move. Loads and stores go through memcpy: grid cells need no
// alignment and the layout stays the same on either byte order.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace texmill {

namespace cell_word_detail {
constexpr int shiftOf(int channel) {
    return std::endian::native == std::endian::little ? 8 * channel : 8 * (3 - channel);
}
}  // namespace cell_word_detail

constexpr std::uint32_t CellWord(std::uint32_t red, std::uint32_t green, std::uint32_t blue,
                                 std::uint32_t alpha) {
    using cell_word_detail::shiftOf;
    return red << shiftOf(0) | green << shiftOf(1) | blue << shiftOf(2) | alpha << shiftOf(3);
}

constexpr std::uint32_t kCellAlphaMask = CellWord(0, 0, 0, 0xFF);

constexpr std::uint32_t CellAlpha(std::uint8_t alpha) {
    return CellWord(0, 0, 0, alpha);
}

constexpr std::uint8_t CellChannel(std::uint32_t word, int channel) {
    return static_cast<std::uint8_t>(word >> cell_word_detail::shiftOf(channel));
}

inline std::uint32_t LoadCell(const std::uint8_t* cell) {
    std::uint32_t word;
    std::memcpy(&word, cell, sizeof word);
    return word;
}

inline void StoreCell(std::uint8_t* cell, std::uint32_t word) {
    std::memcpy(cell, &word, sizeof word);
}

}  // namespace texmill
