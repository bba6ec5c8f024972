// Reading a picture of any kind Texmill reads into an empty store: pictures
// (TGA, BMP, PNG, JPEG, WebP, TIFF, GIF) by their name's extension through
// the picture reader, up to the grid's 2048 x 2048; everything else as a
// PTX or DDS file through the reading core, told apart by content.
#pragma once

#include <optional>
#include <string>

#include "codecs/blocks/LevelDecode.h"
#include "image/ImageStore.h"

namespace texmill {

// Throws DecodeError (with the path) for a refused file and CommandError
// for one that cannot be read. `store` should hold no image: a BMP import
// keeps the alpha of an image of its sides. A texture's DXT blocks become
// pixels in `reading`. Returns the texture's pixel format, nullopt for a
// picture.
std::optional<PixelFormat> ReadPictureFile(const std::string& path, ImageStore& store,
                                           BlockReading reading = BlockReading::Texmill);

}  // namespace texmill
