// Packing into the LZSS streams that packed PTX levels use (Lzss.h): a
// 4096-byte window pre-filled with spaces, references of 3 to 18 bytes, flag
// bits from bit 0 with 1 for a literal. A literal costs 9 bits (its byte and
// its flag) and a reference 17, whatever its distance, so the packer needs
// only the longest match at each position: every shorter length is there at
// the same distance. The parse is optimal for those costs, found by dynamic
// programming from the end; the stream can come out at most the unused bits
// of its last flag byte longer than the shortest possible one, and never
// longer than a greedy longest-match parse over the same matches.
//
// Matches are found exactly: one hash chain per length from 3 to 18 says
// whether a repeat of that length lies in the window, and the longest is
// found by halving the range of lengths, starting from what the match at
// the position before leaves. A match may reach back into the spaces before
// the first byte, as the unpacker fills them. The stream always ends with its last token, so it
// unpacks to exactly the input and leaves no stray bytes behind.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace texmill {

// The longest match at one position: `length` 0 when no match of 3 bytes or
// more lies within the window, else 3 to 18, `distance` 1 to 4096 bytes back.
struct LzssMatch {
    std::uint16_t distance = 0;
    std::uint8_t length = 0;
};

// The longest match at every position of `data`, none running past its end.
std::vector<LzssMatch> FindLzssMatches(std::span<const std::uint8_t> data);

// The bytes a stream of `literals` literals and `references` references takes.
std::uint64_t LzssStreamBytes(std::uint64_t literals, std::uint64_t references);

// The optimal stream for `data`; UnpackLzss turns it back into `data`.
std::vector<std::uint8_t> PackLzss(std::span<const std::uint8_t> data);

// A packed level's stream as a share of its bytes, as `info` and `check`
// print it: "30.1%", one decimal, rounded to nearest.
std::string PackedRatioText(std::uint64_t packed, std::uint64_t payload);

}  // namespace texmill
