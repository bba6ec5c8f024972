// The colour half of a block: picks the colour fits of colour/ that each
// quality runs, one row of a table per quality, and packs the winner. Every
// candidate is judged by its exact miss under both readings of our files, the
// viewer's and the common decoders' (see colour/ColourMaths.h).
//
// Fast starts from the texels' extremes along their principal axis, adds
// least-squares endpoints for the chosen indices, from those extremes and
// again from indices spread evenly along the axis, moves each channel's
// endpoint pair of the better start (of both when they come close) a step at
// a time while the exact miss falls, and tries the flat-colour table's pair
// for the mean colour: stb_dxt's high-quality mode's quality or better in
// both readings, at half Normal's time. Normal then runs the cluster fit over
// the splits whose runs end within one texel of that fit's and refines the
// best two: a small share of the whole search's cost, which brings the
// standard reading level with libsquish's iterative cluster fit. Best sorts
// the texels along the axis, solves least squares for every split of that
// order into the four palette entries, scores the best of them again with
// their endpoints rounded, and refines the most promising as Normal does; it
// repeats that along the axis of its best endpoints (near the first search's
// splits), then steps each endpoint channel alone and each channel's pair
// together while the exact miss, every index chosen anew, falls. Best runs
// that search twice: weighted kRepeatingWeight to kShiftingWeight, and
// weighted kLeaningRepeatingWeight to kLeaningShiftingWeight, which buys the
// viewer up to a decibel where the readings part most, and keeps the second
// fit unless it loses the repeating reading more than a sixteenth of the
// first fit's miss. One block serves both readings, so a lead in one is paid
// for in the other; the standard reading comes first: this choice keeps every
// picture of our set level with libsquish's iterative cluster fit or ahead in
// it (three sixteenths had cost a picture a fifth of a decibel there) and
// still puts the viewer's mean a third of a decibel ahead.
#pragma once

#include <cstdint>

#include "nvdxt/BlockEncoder.h"

namespace texmill::dxt {

// The 8-byte colour block of `texels`: a four-colour block with c0 > c1
// (or c0 == c1 and every index 0), or in DXT1, where it misses less, a
// three-colour block with c0 <= c1 and no index 3 (colour/ThreeColourFit.h).
void EncodeColourBlock(const BlockTexels& texels, Quality quality, BlockFormat format,
                       std::uint8_t* colour);

}  // namespace texmill::dxt
