// The mip-map chain below a picture: each level halves both sides, rounding
// down and stopping at 1. Each pixel of the smaller level is the mean of the
// area it covers in the larger one, rounded to nearest: 2 x 2 pixels for
// even sides (2 x 1 or 1 x 2 once a side has reached 1), and for an odd side
// a window a little over two pixels wide whose edge pixels count with the
// part of them it covers, so that no row or column is left out and every
// pixel counts the same in the mean of the level. All four channels are
// averaged alike, without weighting colour by alpha, so that a level looks
// like the picture seen from further away whatever its alpha. In linear
// light (MipFilter.h) the colour means are taken over the decoded values
// with the same shares and encoded again; alpha stays the stored mean.
#pragma once

#include <vector>

#include "image/MipFilter.h"
#include "nvdxt/RgbaImage.h"

namespace texmill::dxt {

// The next smaller level of `level`; `level` must be larger than 1 x 1.
RgbaImage HalveLevel(const RgbaImage& level, MipFilter filter = MipFilter::Stored);

// `top` followed by every smaller level down to 1 x 1.
std::vector<RgbaImage> BuildMipChain(RgbaImage top, MipFilter filter = MipFilter::Stored);

}  // namespace texmill::dxt
