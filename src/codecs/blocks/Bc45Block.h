// Decoding of single BC4 and BC5 blocks (unsigned). A BC4 block is one
// 8-byte channel block: two 8-bit endpoints and sixteen 3-bit indices into
// eight values, six interpolated between them when the first endpoint is
// the larger, else four interpolated plus 0 and 255; the in-between values
// are truncated. BC4 reads as grey (R = G = B) and BC5,
// a red block and then a green block, as red-green with blue 0; neither has
// alpha, so alpha is 255.
#pragma once

#include <array>
#include <cstdint>

namespace texmill {

// Texel k (row k / 4, column k % 4) as a cell word with all four channels.
using ChannelTexels = std::array<std::uint32_t, 16>;

void DecodeBc4Block(const std::uint8_t* block, ChannelTexels& texels);
void DecodeBc5Block(const std::uint8_t* block, ChannelTexels& texels);

}  // namespace texmill
