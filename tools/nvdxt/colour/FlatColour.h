// Colour blocks whose sixteen texels share one colour. A 5- or 6-bit
// endpoint is widened in two ways by the decoders our files meet: by
// shifting alone (the viewer's arithmetic, where 31 reads 248) and by
// shifting and repeating the top bits (where 31 reads 255). An endpoint
// pair chosen for one way can miss by several levels in the other, which
// shows on flat artwork, so each channel value gets the pair whose
// two-thirds point (2 e0 + e1) / 3 lands closest under both ways together:
// least squared miss, one under the repeating way counting sixteen times
// one under the viewer's, then the pair closest together, which also keeps
// decoders with other rounding near the value. Flat areas show every level
// of a miss, and a lighter weight cost web-palette artwork a decibel under
// the repeating way while gaining the viewer a fifth of one.
#pragma once

#include <cstdint>

namespace texmill::dxt {

struct EndpointPair {
    std::uint8_t first;   // e0, weighted two thirds in palette entry 2
    std::uint8_t second;  // e1
};

// The pair for an 8-bit channel value, for a 5-bit (red, blue) or a 6-bit
// (green) channel.
EndpointPair FlatPair5(std::uint8_t value);
EndpointPair FlatPair6(std::uint8_t value);

// The same for the midpoint of a DXT1 three-colour block, (e0 + e1) / 2,
// exact when shifting and truncated when repeating: the web palette's
// steps of 51 land on a midpoint where no third reaches them.
EndpointPair MidpointPair5(std::uint8_t value);
EndpointPair MidpointPair6(std::uint8_t value);

// The 8-byte colour half of a block showing (r, g, b) everywhere: entry 2 of
// the table's pairs, written with c0 > c1 (entry 3 after swapping the
// endpoints), or index 0 when both endpoints pack to the same word.
void EncodeFlatColour(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t* colour);

}  // namespace texmill::dxt
