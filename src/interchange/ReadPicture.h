// Reading a picture of any kind Texmill reads into an empty store: PTX and
// DDS files through the reading core (told apart by their content, as the
// window does), TGA, BMP and PNG files through the imports, by extension.
#pragma once

#include <string>

#include "codecs/ImageStore.h"

namespace texmill {

// Throws DecodeError (with the path) for a refused file and CommandError
// for one that cannot be read. `store` should hold no image: a BMP import
// keeps the alpha of an image of its sides.
void ReadPictureFile(const std::string& path, ImageStore& store);

}  // namespace texmill
