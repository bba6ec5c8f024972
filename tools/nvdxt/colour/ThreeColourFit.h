// The three-colour blocks of DXT1: with c0 <= c1 a decoder reads entries 0
// and 1 as the endpoints and entry 2 as their midpoint; entry 3 is
// transparent black under the standard reading and a second midpoint under
// the viewer's, so these blocks use entries 0 to 2 alone and read alike in
// both. A midpoint lies exactly halfway, where four-colour thirds cannot,
// which wins on flat artwork, text and web-palette pictures whose blocks
// hold two or three colours. The fit starts from the four-colour fit's
// endpoints, from the range fit's extremes and from the midpoint pair of the
// texels' mean, with least squares on the first two, then steps
// each endpoint channel while the exact miss, under the points' weighing,
// falls.
#pragma once

#include "nvdxt/colour/ColourMaths.h"

namespace texmill::dxt::colour_fit {

// Each point's best of entries 0 to 2 of the three-colour palette of
// `ends`; returns the total miss under the points' weighing.
int ChooseThreeColourIndices(const Points& points, const Endpoints& ends, int indices[16]);

// The endpoints whose midpoint lies closest to `colour` (8-bit RGB) under
// both readings, as FlatColour.h weighs them.
Endpoints MidpointEnds(const int colour[3]);

// The best three-colour fit found from `four`, the four-colour fit, and
// from the points' extremes along `axis`; `polishRounds` bounds the
// endpoint steps (0: until the miss stops falling).
Fit ThreeColourFit(const Points& points, const float axis[3], const Fit& four, int polishRounds);

// The 8 bytes of a three-colour block: endpoints ordered c0 <= c1, indices
// 0 to 2 only.
void PackThreeColour(const Endpoints& ends, const int indices[16], std::uint8_t* colour);

}  // namespace texmill::dxt::colour_fit
