// Telling which reader a file needs from the bytes at its start (the open
// command reads up to 128). "PTX" when the first two bytes are a PTX type
// and depth; "DXT" when offsets 84..87 hold the DDS code DXT1, DXT3 or DXT5,
// which wins over the PTX test: four exact characters say more than two
// small numbers, even though a PTX file whose pixels happen to spell a code
// is then read as DDS; "" for anything else. Bytes the span does not hold
// never count.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace texmill {

std::string ClassifyTexture(std::span<const std::uint8_t> firstBytes);

// The four characters at offsets 84..87, or "" when the span is shorter.
std::string DdsCode(std::span<const std::uint8_t> firstBytes);

}  // namespace texmill
