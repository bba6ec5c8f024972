// The colour half of a block, fitted for the two ways our files are read:
// the viewer widens endpoints by shifting alone and rounds thirds, common
// decoders repeat the top bits and truncate. Every candidate is judged by
// its exact miss under both readings, each texel taking the palette entry
// that misses least, so rounding an endpoint to 5 or 6 bits is never
// guessed at. A squared miss under the common reading counts
// kRepeatingWeight times one under the viewer's: the two part by up to 7
// levels near full intensity, and the common reading, being exact there,
// would lose more than the viewer gains.
//
// Fast takes the texels' extremes along their principal axis. Normal adds
// least-squares endpoints for the chosen indices, from those extremes and
// again from indices spread evenly along the axis, moves each channel's
// endpoint pair of the better start (of both when they come close) a step
// at a time while the exact miss falls, and tries the flat-colour table's
// pair for the mean colour. Best sorts the texels along the axis, solves
// least squares for every split of that order into the four palette
// entries, scores the best of them again with their endpoints rounded, and
// refines the most promising as Normal does; it repeats that along the axis
// of its best endpoints, then steps each endpoint channel alone and each
// channel's pair together while the exact miss, every index chosen anew,
// falls. Best runs that search twice: weighted as above, and weighted
// kLeaningRepeatingWeight to kLeaningShiftingWeight, which buys the viewer
// up to a decibel where the readings part most, and keeps the second fit
// unless it loses the repeating reading more than three sixteenths of the
// first fit's miss. One block serves both readings, so a lead in one is
// paid for in the other; this choice holds every picture of our set within
// a fifth of a decibel of libsquish's cluster fit in both and puts the
// viewer's mean four tenths ahead.
#pragma once

#include <cstdint>

#include "nvdxt/BlockEncoder.h"

namespace texmill::dxt {

constexpr int kRepeatingWeight = 8;
constexpr int kShiftingWeight = 1;
constexpr int kLeaningRepeatingWeight = 2;
constexpr int kLeaningShiftingWeight = 1;

// The 8-byte colour block of `texels`, in any endpoint order.
void EncodeColourBlock(const BlockTexels& texels, Quality quality, std::uint8_t* colour);

}  // namespace texmill::dxt
