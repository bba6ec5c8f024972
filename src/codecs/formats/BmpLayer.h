// Which picture a BMP import or export works on: the image, whose colours
// are the texture's R, G and B, or the mask, a grey picture whose brightness
// is its alpha; or a picture brought in whole (24-bit colour, any sides up
// to 2048, rows stored either way).
#pragma once

namespace texmill {

enum class BmpLayer { Image, Mask, Picture };

}  // namespace texmill
