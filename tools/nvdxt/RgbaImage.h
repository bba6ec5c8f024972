// One picture or mip level as the compressor sees it: R, G, B, A bytes per
// pixel, rows top to bottom, packed without padding. The compressor keeps
// its own copy apart from the import's grid so that every level of the chain
// has the same plain layout and the levels can be encoded side by side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace texmill::dxt {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    RgbaImage() = default;
    RgbaImage(int w, int h)
        : width(w),
          height(h),
          rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4) {}

    std::uint8_t* pixel(int x, int y) { return rgba.data() + offset(x, y); }
    const std::uint8_t* pixel(int x, int y) const { return rgba.data() + offset(x, y); }

private:
    std::size_t offset(int x, int y) const {
        return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x)) *
               4;
    }
};

}  // namespace texmill::dxt
