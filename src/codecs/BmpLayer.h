// Which picture a BMP import or export works on: the image, whose colours
// are the texture's R, G and B, or the mask, a grey picture whose brightness
// is its alpha; or a picture brought in whole (any sides up to 2048, any
// colour format the loader reads, its alpha when it has one).
#pragma once

namespace texmill {

enum class BmpLayer { Image, Mask, Picture };

}  // namespace texmill
