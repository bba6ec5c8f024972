// PNG import for the command-line tool: the whole picture, colour and alpha,
// under the same size rule as the BMP imports.
#pragma once

#include <string>

#include "codecs/ImageStore.h"

namespace texmill {

// Reads the PNG at `path` and writes R, G, B, A of every cell of the image
// (A = 255 when the PNG has no alpha); commits ImageWidth, ImageHeight and
// HasAlpha (the PNG has an alpha channel). Sides must be powers of two from
// 8 to 2048. A refusal (DecodeError with the path set) changes nothing.
void ImportPNG(const std::string& path, ImageStore& store);

}  // namespace texmill
