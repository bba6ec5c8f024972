// The loupe's channel views of a level: the colours, one of R, G or B
// as grey, the alpha as grey, or the colours with their alpha, to be drawn
// over a checkerboard.
#pragma once

#include <QImage>
#include <cstdint>
#include <span>

namespace texmill {

enum class Channels { Rgb, Red, Green, Blue, AlphaGrey, RgbaOverChecker };

// `rgba` holds width x height pixels of R, G, B, A, rows top to bottom.
// Every view but the last is opaque RGB32; the last is ARGB32 with the
// pixels' alpha.
QImage ChannelImage(std::span<const std::uint8_t> rgba, int width, int height, Channels channels);

// "RGB", "R", "G", "B", "Alpha", "RGBA" as the window names them.
const char* ChannelsName(Channels channels);

}  // namespace texmill
