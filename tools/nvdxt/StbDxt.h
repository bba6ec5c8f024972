// The one door to stb_dxt, whose implementation lives in StbDxt.cpp alone so
// that its C-style code is compiled once, apart from ours and its warnings.
#pragma once

#include <cstdint>

namespace texmill::dxt {

// stb_dxt's high-quality DXT5 encoding of 16 R, G, B, A pixels into 16 bytes.
void CompressStbBlock(const std::uint8_t* texels, std::uint8_t* out);

}  // namespace texmill::dxt
