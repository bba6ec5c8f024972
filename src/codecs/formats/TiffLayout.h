// Just enough of TIFF's structure to find how the first image stores its
// alpha: the header, the first directory and its ExtraSamples entry. Qt's
// TIFF reader hands RGBA pictures of unassociated alpha (colours not
// multiplied by alpha, what most programs write) to libtiff's RGBA
// interface, which multiplies them by alpha into 8 bits; at low alpha that
// loses nearly all of the colour. Marked "unspecified" instead, the same
// samples pass through untouched and Qt takes them as unassociated, which
// is what the file means. Either byte order; every offset is checked
// against the bytes before it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace texmill {

// The offset of the first ExtraSamples value of the first image when that
// image is RGB (photometric 2) with three colour samples and an
// unassociated alpha (ExtraSamples 2) in one plane of 8 or 16 bits a
// sample; nullopt for any other file, a damaged one included.
std::optional<std::size_t> UnassociatedAlphaMark(std::span<const std::uint8_t> file);

// ExtraSamples' "unspecified" (0), to write as a SHORT at that offset.
inline constexpr std::uint16_t kUnspecifiedExtraSample = 0;

}  // namespace texmill
