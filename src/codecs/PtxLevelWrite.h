// One level of a PTX file as the writers store it: its 8-byte record, then
// its bytes, plain or LZSS-packed. Packing is the caller's choice and is
// kept only where it pays: a level whose optimal stream is not shorter than
// its bytes is stored plain, so a packed file is never larger than a plain
// one. The writers pack block levels only; an uncompressed level that is
// packed is shown wrongly by readers that take its rows straight from the
// file (the check warns of it), so the uncompressed writer never asks.
#pragma once

#include <cstdint>
#include <span>

#include "util/ByteSink.h"

namespace texmill {

enum class PtxPacking { Plain, Packed };

// The record (the payload's size; the stream's length, 0 when plain) and
// the bytes.
void WritePtxLevel(std::span<const std::uint8_t> payload, PtxPacking packing, ByteSink& sink);

}  // namespace texmill
