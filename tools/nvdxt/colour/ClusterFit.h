// The cluster fit, Best's own search: the texels sorted along an axis, and
// least squares solved for every split of that order into four runs taking
// entries 1, 3, 2 and 0, each split's sums read off prefix sums. Rounding
// a pair to 5 and 6 bits can reorder the splits, so the kContinuousSplits
// of least continuous miss are scored again with their pairs rounded and
// widened both ways, and the kBestSplits best of those are refined: least
// squares, then channel steps.
#pragma once

#include "nvdxt/colour/ColourMaths.h"

namespace texmill::dxt::colour_fit {

// How much of the search a quality runs: how many of the best rounded splits
// it refines (at most 4), the rounds of channel steps for each, and how far
// each run's end may lie from where the held fit's runs end (0: anywhere).
struct ClusterEffort {
    int splits;
    int refineRounds;
    int window = 0;
};

// Replaces `fit` with any of the refined splits along `axis` that misses
// less.
void ClusterFit(const Points& points, const float axis[3], const ClusterEffort& effort, Fit& fit);

}  // namespace texmill::dxt::colour_fit
