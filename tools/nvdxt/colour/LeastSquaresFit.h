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

// Solves the normal equations of a pair whose points hold shares alpha of
// e0 and beta of e1 (aa, bb, ab: the sums of their products; ax, bx: of each
// share times the colour) and rounds the pair under `weighing`; false when
// the equations leave the pair undetermined. Every fit with fixed indices
// ends here, whatever its palette.
bool SolveEnds(float aa, float bb, float ab, const float ax[3], const float bx[3],
               const Weighing& weighing, Endpoints& ends);

// Alternates least squares and index choice, at most `rounds` times, while
// the miss falls.
void IterateLeastSquares(const Points& points, Fit& fit, int rounds);

// Least squares from indices that split the points evenly along the axis:
// each takes the entry nearest its place between the two extremes;
// `fallback` when those indices leave the pair undetermined.
Endpoints EvenSplit(const Points& points, const float axis[3], const Endpoints& fallback);

}  // namespace texmill::dxt::colour_fit
