#include "nvdxt/MipChain.h"

#include <algorithm>
#include <utility>

namespace texmill::dxt {

RgbaImage HalveLevel(const RgbaImage& level) {
    RgbaImage half(std::max(1, level.width / 2), std::max(1, level.height / 2));
    // A side of 1 contributes one cell instead of two; the sides we take are
    // powers of two, so no column or row is ever left out.
    const int spanX = level.width > 1 ? 2 : 1;
    const int spanY = level.height > 1 ? 2 : 1;
    const unsigned count = static_cast<unsigned>(spanX * spanY);
    for (int y = 0; y < half.height; ++y) {
        for (int x = 0; x < half.width; ++x) {
            unsigned sum[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < spanY; ++dy) {
                for (int dx = 0; dx < spanX; ++dx) {
                    const std::uint8_t* p = level.pixel(x * spanX + dx, y * spanY + dy);
                    for (int c = 0; c < 4; ++c) {
                        sum[c] += p[c];
                    }
                }
            }
            std::uint8_t* out = half.pixel(x, y);
            for (int c = 0; c < 4; ++c) {
                out[c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
            }
        }
    }
    return half;
}

std::vector<RgbaImage> BuildMipChain(RgbaImage top) {
    std::vector<RgbaImage> chain;
    chain.push_back(std::move(top));
    while (chain.back().width > 1 || chain.back().height > 1) {
        chain.push_back(HalveLevel(chain.back()));
    }
    return chain;
}

}  // namespace texmill::dxt
