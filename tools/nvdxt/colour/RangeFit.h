// The range fit, Fast's whole search and the first start of Normal's and
// Best's: the principal axis of the block's colours about their mean, found
// by a few rounds of power iteration, and the two texels lying furthest
// along it, rounded to endpoints under the points' weighing. The axis also
// orders the texels for the other fits.
#pragma once

#include "nvdxt/colour/ColourMaths.h"

namespace texmill::dxt::colour_fit {

// The mean of the points and their principal axis about it, the axis
// scaled so that its largest component is 1 in size; false for points of
// one colour.
bool PrincipalAxis(const Points& points, float mean[3], float axis[3]);

// Where a point lies along `axis`.
inline float Project(const int* p, const float axis[3]) {
    return static_cast<float>(p[0]) * axis[0] + static_cast<float>(p[1]) * axis[1] +
           static_cast<float>(p[2]) * axis[2];
}

// The points at both ends of the axis as endpoints: e0 the high end, e1 the low.
Endpoints Extremes(const Points& points, const float axis[3]);

}  // namespace texmill::dxt::colour_fit
