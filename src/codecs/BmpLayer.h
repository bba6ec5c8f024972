// Which picture a BMP import or export works on: the image, whose colours
// are the texture's R, G and B, or the mask, a grey picture whose brightness
// is its alpha.
#pragma once

namespace texmill {

enum class BmpLayer { Image, Mask };

}  // namespace texmill
