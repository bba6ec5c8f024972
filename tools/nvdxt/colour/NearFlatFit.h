// The flat fit for blocks close to one colour: where every channel varies
// by a few levels at most, a fitted line has little to follow and the flat
// colour table's pair for the block's mean, made to land close under both
// readings, can miss less. It is offered as one more candidate, judged by
// the exact miss like any other. Blocks of exactly one colour never reach
// the fits; they take the table's block directly.
#pragma once

#include "nvdxt/colour/ColourMaths.h"

namespace texmill::dxt::colour_fit {

// Offers the flat table's pair for `mean` when the points are nearly flat.
void OfferFlatPair(const Points& points, const float mean[3], Fit& fit);

}  // namespace texmill::dxt::colour_fit
