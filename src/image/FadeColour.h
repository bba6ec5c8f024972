// The fade colour a texture carries: the colour the game fades the texture
// towards with distance. PTX headers store it as blue, green, red; DDS files
// carry none, so their readers report black.
#pragma once

#include <cstdint>

namespace texmill {

struct FadeColour {
    std::uint8_t red = 0, green = 0, blue = 0;

    bool operator==(const FadeColour&) const = default;
};

}  // namespace texmill
