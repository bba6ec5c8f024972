// The fade colour a texture carries: the colour the game fades the texture
// towards with distance. PTX headers store it as blue, green, red; DDS files
// carry none, so their readers report black. Readers hand it to a sink so the
// window can show it while the level is still being decoded.
#pragma once

#include <cstdint>

namespace texmill {

struct FadeColour {
    std::uint8_t red = 0, green = 0, blue = 0;

    bool operator==(const FadeColour&) const = default;
};

// Told the written fade colour once a file has passed every check, before
// its pixels are written; never told anything about a refused file.
class FadeColourSink {
public:
    virtual ~FadeColourSink() = default;
    virtual void showWrittenFade(const FadeColour& written) = 0;
};

}  // namespace texmill
