// Editing the alpha channel of the current image in the grid.
#pragma once

#include "image/ImageStore.h"

namespace texmill {

// Every alpha byte a of the image becomes 255 - a; colours and properties
// stay. Inverting twice restores every byte.
void InvertAlphaBytes(ImageStore& store);

}  // namespace texmill
