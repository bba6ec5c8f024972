// The refinement of a fit's endpoints for its indices: each channel's pair
// moves to the best of the nine pairs within one step of it (each endpoint
// down, kept or up), priced in the two readings' arithmetic for the indices
// as they stand, the three channels side by side. The exact miss, every
// index chosen anew, then judges the move, and the steps repeat while it
// falls.
#pragma once

#include "nvdxt/colour/ColourMaths.h"

namespace texmill::dxt::colour_fit {

// Steps every channel's pair, at most `rounds` times, while the exact miss
// falls.
void Refine(const Points& points, Fit& fit, int rounds);

}  // namespace texmill::dxt::colour_fit
