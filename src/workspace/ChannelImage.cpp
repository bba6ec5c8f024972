/*
 * Builds a QImage from RGBA bytes row by row. greyChannel() decides between the two kinds of
 * pixel: an index from 0 to 3 names the byte to repeat as grey, and -1 means the colours are taken
 * as they are. ChannelsName() supplies the matching labels.
 */
#include "workspace/ChannelImage.h"

#include <cstddef>

namespace texmill {

namespace {

int greyChannel(Channels channels) {
    switch (channels) {
        case Channels::Red:
            return 0;
        case Channels::Green:
            return 1;
        case Channels::Blue:
            return 2;
        case Channels::AlphaGrey:
            return 3;
        case Channels::Rgb:
        case Channels::RgbaOverChecker:
            break;
    }
    return -1;
}

}  // namespace

QImage ChannelImage(std::span<const std::uint8_t> rgba, int width, int height, Channels channels) {
    const bool withAlpha = channels == Channels::RgbaOverChecker;
    // Both formats hold one 32-bit QRgb per pixel, so the same loop fills either. ARGB32 is not
    // premultiplied, so the colours go in unscaled by their alpha.
    QImage image(width, height, withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int grey = greyChannel(channels);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The cast makes the product a size_t before it can overflow an int. At width 5, row 2
        // starts at byte 40.
        const std::uint8_t* in = rgba.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x, in += 4) {
            if (grey >= 0) {
                line[x] = qRgb(in[grey], in[grey], in[grey]);
            } else {
                line[x] = qRgba(in[0], in[1], in[2], withAlpha ? in[3] : 255);
            }
        }
    }
    return image;
}

const char* ChannelsName(Channels channels) {
    switch (channels) {
        case Channels::Rgb:
            return "RGB";
        case Channels::Red:
            return "R";
        case Channels::Green:
            return "G";
        case Channels::Blue:
            return "B";
        case Channels::AlphaGrey:
            return "Alpha";
        case Channels::RgbaOverChecker:
            return "RGBA";
    }
    return "";
}

}  // namespace texmill
