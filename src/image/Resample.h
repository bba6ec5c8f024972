// Resizing of RGBA pictures with a Lanczos filter of three lobes, and the
// sides a resize to powers of two proposes. The filter is separable: every
// row is first resampled across, then every column down, each pass through
// a table of fixed-point weights made once per output column or row (the
// filter widened by the scale when shrinking, so that every source pixel
// counts). The pixels must be premultiplied by their alpha, so that the
// colour of a transparent pixel weighs nothing and never bleeds into the
// edge of an opaque one; colours that the filter's negative lobes push above
// their alpha are cut back to it, so the result is valid premultiplied data.
#pragma once

#include "image/RgbaPlane.h"

namespace texmill {

// Resamples `from` into `to` (any sides of at least one pixel, larger or
// smaller) on up to `threads` threads.
void ResizeLanczos(ConstRgbaPlane from, RgbaPlane to, int threads);

// The power of two from 8 to 2048 nearest to `side`; halfway between two,
// the larger.
int NearestPowerOfTwoSide(int side);

}  // namespace texmill
