#include "nvdxt/StbDxt.h"

// The header leaves memcpy to its includer.
#include <string.h>

#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>

namespace texmill::dxt {

void CompressStbBlock(const std::uint8_t* texels, bool withAlpha, std::uint8_t* out) {
    stb_compress_dxt_block(out, texels, withAlpha ? 1 : 0, STB_DXT_HIGHQUAL);
}

}  // namespace texmill::dxt
