// The measured fade colour: the image's average colour, which the PTX
// writers store by default. Alpha never counts.
#pragma once

#include "image/FadeColour.h"
#include "image/ImageStore.h"

namespace texmill {

// Sums byte / 255 per channel in doubles over every pixel row by row, then
// takes 255 x sum / (W x H) rounded to nearest with halves to even. An image
// with a side of 0 has no average; it yields black rather than dividing by 0.
FadeColour MeasureFadeColour(const ImageStore& store);

}  // namespace texmill
