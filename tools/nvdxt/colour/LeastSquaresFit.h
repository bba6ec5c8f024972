// Least-squares endpoints for fixed indices: each texel's index sets how
// much of e0 and e1 its entry holds, and the pair that misses those texels
// least in the continuous sense is solved in closed form, then rounded to
// endpoints under the points' weighing. That alternates with choosing the
// indices anew for as long as the exact miss falls. A second start spreads
// the texels evenly along the axis and solves for the indices that spread
// gives.
#pragma once

#include "nvdxt/colour/ColourMaths.h"

namespace texmill::dxt::colour_fit {

// Least-squares endpoints for the indices summed in `sums`; false when
// every point takes the same share of e0, which leaves the pair
// undetermined.
bool LeastSquares(const IndexSums& sums, Endpoints& ends);

// Alternates least squares and index choice, at most `rounds` times, while
// the miss falls.
void IterateLeastSquares(const Points& points, Fit& fit, int rounds);

// Least squares from indices that split the points evenly along the axis:
// each takes the entry nearest its place between the two extremes;
// `fallback` when those indices leave the pair undetermined.
Endpoints EvenSplit(const Points& points, const float axis[3], const Endpoints& fallback);

}  // namespace texmill::dxt::colour_fit
