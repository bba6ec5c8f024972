// Best's last step: single endpoint channels nudged by one and two levels,
// and each channel's pair moved together both ways by one, every texel
// taking its best entry anew after each move. Unlike the refinement, which
// prices moves for the indices as they stand, every move here is judged by
// the exact miss alone, so it finds the moves that pay only once indices
// change; it runs until no move helps.
#pragma once

#include "nvdxt/colour/ColourMaths.h"

namespace texmill::dxt::colour_fit {

// Takes each move that lowers the exact miss, sweeping until none does.
void Polish(const Points& points, Fit& fit);

}  // namespace texmill::dxt::colour_fit
