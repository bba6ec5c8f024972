// The one door to stb_dxt, whose implementation lives in StbDxt.cpp alone so
// that its C-style code is compiled once, apart from ours and its warnings.
// Tests and benchmarks measure our encoder against it; the program does not
// use it.
#pragma once

#include <cstdint>

namespace texmill::dxt {

// stb_dxt's high-quality encoding of 16 R, G, B, A pixels: 16 bytes of DXT5
// with `withAlpha`, else 8 bytes of DXT1.
void CompressStbBlock(const std::uint8_t* texels, bool withAlpha, std::uint8_t* out);

}  // namespace texmill::dxt
