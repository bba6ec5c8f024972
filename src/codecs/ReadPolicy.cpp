// One row of rules per read policy; the comment above the table says why
// each policy reads as it does.
#include "codecs/ReadPolicy.h"

#include <array>

namespace texmill {

namespace {

struct Row {
    ReadPolicy policy;
    ReadRules rules;
};

// - Viewer: Texmill's lenient reading, behind the window, `info`,
//   `thumbnail`, the loupe and `compare`. Only the first level is read; only
//   the low 16 bits of the sides and the low byte of the level or mip-map
//   count are taken, and the count is kept for display only. A PTX level's
//   size follows from the header, not from its record's payload-size field.
//   A DDS file's format comes from the DXT code the caller classified it by
//   (so DXT5 data can be read as DXT3), with no magic needed; a file without
//   one is described by its header (the DX10 extension, BC4/BC5 codes, plain
//   pixels by their masks), with its whole 32-bit sides, its cube maps,
//   volumes and arrays refused by name.
// - EveryLevel: every level of every kind the viewer reads, for the
//   programs that show or write more than the first level. A file keeps the
//   sides and the format the viewer gives it (the low 16 bits of a PTX or
//   DXT-coded side, the classified DXT code, no magic needed), so level 0
//   is the image the window shows; walking on to the next levels needs what
//   copying needs: a count within the full chain (0 means one level) and
//   each PTX record's payload size equal to its level's. Nothing is asked
//   about whether the blocks could be copied: that is BlockCopy's question.
// - Copy: every level, for copying blocks between the containers. Sides
//   come from the whole 32-bit fields and must be 1 to 2048; a count of 0
//   means one level and one above the full chain for the sides is refused;
//   a PTX record's payload size must equal its level's size, or the next
//   level could not be found; a DDS file needs its magic and a format our
//   DDS writer can write again. Bytes after the last level are ignored.
// - Strict: the check's reading (TextureCheck.h). The description
//   DescribeDds gives refuses nothing: it holds every header field as stored
//   and the format they name, or why none can be read, and the check judges
//   them and walks the levels itself, taking the low 16 bits of the sides
//   once it has named the rest. Read through ReadTextureLevels, it reads the
//   header alone.
constexpr std::array<Row, 4> kPolicies = {{
    {ReadPolicy::Viewer,
     {.wording = Wording::OneImage,
      .sides = SideRule::Low16Bits,
      .describedSides = SideRule::WholeField,
      .count = CountRule::LowByteShown,
      .levels = LevelsRead::First,
      .recordWithHeader = true,
      .recordSizeChecked = false,
      .magicRequired = false,
      .ddsFormats = DdsFormatRule::Classified}},
    {ReadPolicy::EveryLevel,
     {.wording = Wording::EachLevel,
      .sides = SideRule::Low16Bits,
      .describedSides = SideRule::WholeField,
      .count = CountRule::ChainChecked,
      .levels = LevelsRead::Counted,
      .recordWithHeader = false,
      .recordSizeChecked = true,
      .magicRequired = false,
      .ddsFormats = DdsFormatRule::Classified}},
    {ReadPolicy::Copy,
     {.wording = Wording::EachLevel,
      .sides = SideRule::WholeFieldBigFirst,
      .describedSides = SideRule::WholeFieldBigFirst,
      .count = CountRule::ChainChecked,
      .levels = LevelsRead::Counted,
      .recordWithHeader = false,
      .recordSizeChecked = true,
      .magicRequired = true,
      .ddsFormats = DdsFormatRule::Copyable}},
    {ReadPolicy::Strict,
     {.wording = Wording::EachLevel,
      .sides = SideRule::Low16Bits,
      .describedSides = SideRule::Low16Bits,
      .count = CountRule::AsStored,
      .levels = LevelsRead::None,
      .recordWithHeader = false,
      .recordSizeChecked = false,
      .magicRequired = false,
      .ddsFormats = DdsFormatRule::CodeElseHeader}},
}};

}  // namespace

const ReadRules& RulesOf(ReadPolicy policy) {
    for (const Row& row : kPolicies) {
        if (row.policy == policy) {
            return row.rules;
        }
    }
    return kPolicies.front().rules;
}

}  // namespace texmill
