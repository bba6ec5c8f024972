// The strict check of a PTX or DDS file behind `texmill-cli check`. The
// readers are lenient on purpose (first level only, 16-bit sides, the
// level-count byte never used); the check walks the whole file instead and
// names everything a game or another reader could take differently: header
// fields, every level's record, size and packed stream, the chain's length,
// bytes after the last level, and colour blocks that decoders disagree on.
// It reads the headers through the containers' one parser each, a DDS
// file's format through the strict description (DescribeDds), and where
// each level lies from the walk the readers use (LevelWalk.h); what it adds
// is the judging, one file per container over one collector of findings
// (CheckFindings.h).
//
// Reading goes through ByteSource with every length checked against the
// file first. Beyond the headers and the findings, the check holds at most
// one chunk of 4096 stored blocks for the colour scan, or one packed level:
// its stream, capped at the 16 MiB the readers take, and the level unpacked,
// never more than the level's size.
#pragma once

#include <vector>

#include "codecs/check/Finding.h"
#include "util/ByteSource.h"

namespace texmill {

// What the file's name says it is; the content decides when it says nothing.
enum class NamedAs { Unknown, Ptx, Dds };

// Checks the whole file from offset 0. Never throws for anything the bytes
// hold; only a failing source (an I/O error) escapes.
std::vector<Finding> CheckTexture(ByteSource& file, NamedAs named = NamedAs::Unknown);

}  // namespace texmill
