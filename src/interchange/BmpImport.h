// BMP import: a file's colours become the image's R, G and B, or its
// brightness becomes the alpha of the image already shown. The header is
// checked first (codecs/BmpLayout.h); the pixels are decoded by Qt's BMP
// loader from the bytes already read.
#pragma once

#include <QImage>
#include <string>

#include "codecs/formats/BmpLayer.h"
#include "image/ImageStore.h"

namespace texmill {

// Reads the file at `path`, checks it, loads its pixels and writes the grid:
// Image: R, G, B of rows 1..H, columns 1..W; A bytes untouched. Commits
//   ImageWidth and ImageHeight; HasAlpha stays when the sides are unchanged
//   and becomes false when they changed.
// Mask: the sides must equal the current image's; A = (r + g + b) div 3 of
//   each pixel's colour; R, G, B untouched; commits HasAlpha = true.
// Other properties are not touched. A refusal (DecodeError with the path
// set) changes neither the grid nor any property.
void ImportBMP(const std::string& path, BmpLayer layer, ImageStore& store);

// The 24-bit BMP at `path` of any sides up to 2048, rows stored either way,
// as the loader makes it after the same checks. Throws DecodeError with the
// path.
QImage ReadBmpPicture(const std::string& path);

}  // namespace texmill
