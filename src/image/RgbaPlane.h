// A picture in memory as rows of R, G, B, A bytes, `stride` bytes apart,
// owned by the caller.
#pragma once

#include <cstddef>
#include <cstdint>

namespace texmill {

struct RgbaPlane {
    std::uint8_t* bytes = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
};

struct ConstRgbaPlane {
    const std::uint8_t* bytes = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
};

}  // namespace texmill
