// Unpacking of the LZSS streams that packed PTX levels use: Okumura's layout
// with a 4096-byte window pre-filled with spaces, 18-byte longest match and
// references of 3 to 18 bytes; flag bits from bit 0, 1 for a literal. The
// output itself serves as the window, so no window is kept: a reference
// that reaches before the first output byte reads a space.
//
// Unpacking stops at the end of the stream or as soon as the output is full,
// whichever comes first, so a hostile stream can never expand beyond the
// level it belongs to. A reference whose second byte is missing ends the
// stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace texmill {

// Returns the number of bytes written to the start of `out`.
std::size_t UnpackLzss(std::span<const std::uint8_t> packed, std::span<std::uint8_t> out);

// What a stream would unpack to with no output limit, found by walking its
// tokens without producing them.
struct LzssShape {
    std::uint64_t produced = 0;
    // Bytes after the last whole token: a flag byte with no token behind it,
    // a reference missing its second byte.
    std::size_t leftover = 0;
};
LzssShape MeasureLzss(std::span<const std::uint8_t> packed);

}  // namespace texmill
