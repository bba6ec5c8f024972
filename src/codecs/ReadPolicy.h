// The policies a PTX or DDS file is read under, each one row of named rules
// (the rows, and why each policy reads as it does, are in ReadPolicy.cpp).
// The readers of TextureLevels.cpp ask a policy's row what to do; no code
// compares policies, so a new way of reading is one enum value and one row.
#pragma once

namespace texmill {

enum class ReadPolicy { Viewer, EveryLevel, Copy, Strict };

// How refusals speak of the data read.
enum class Wording {
    // Of one image ("its 4 × 4 DXT1 image"); a file without the PTX marks is
    // told the type and depth it starts with.
    OneImage,
    // Level by level ("level 2 (1 × 1 DXT1)").
    EachLevel,
};

// Which bits of a side field make the side, and which refusal comes first.
enum class SideRule {
    // The low 16 bits; a zero side is named before one above 2048.
    Low16Bits,
    // The whole 32-bit field; a zero side is named before one above 2048.
    WholeField,
    // The whole 32-bit field, refused above 2048 as soon as it is read,
    // before a zero side is looked for.
    WholeFieldBigFirst,
};

// What the header's level or mip-map count means.
enum class CountRule {
    // Its low byte, kept for display and never acted on.
    LowByteShown,
    // The chain to read: 0 means one level, and a count beyond the full
    // chain for the sides is refused.
    ChainChecked,
    // As stored, for the check to judge.
    AsStored,
};

// Which levels are read.
enum class LevelsRead {
    First,
    // As many as the count says (CountRule::ChainChecked).
    Counted,
    // None: the header alone.
    None,
};

// Where a DDS file's pixel format comes from. A DXT code is one of the
// four-character codes DXT1, DXT3 and DXT5.
enum class DdsFormatRule {
    // The DXT code the caller classified the file by, whatever else the
    // header says; without one, the header's description (DescribeDdsPixels).
    Classified,
    // A DXT code, or a DX10 extension naming BC1-BC3 blocks of one flat
    // image: what our DDS writer can write again. Anything else is refused.
    Copyable,
    // A DXT code in the header, magic or not; else the header's description.
    CodeElseHeader,
};

struct ReadRules {
    // How refusals speak of the data read.
    Wording wording;
    // The sides of a PTX file, and of a DDS file read by a DXT code.
    SideRule sides;
    // The sides of a DDS file whose header describes its format.
    SideRule describedSides;
    // What the header's level or mip-map count means.
    CountRule count;
    // Which levels are read.
    LevelsRead levels;
    // PTX: the first level's record is read with the header, so a file
    // shorter than both is a short header, and its packed size is reported.
    bool recordWithHeader;
    // PTX: a record's payload size must equal its level's size.
    bool recordSizeChecked;
    // DDS: the file must start with "DDS ".
    bool magicRequired;
    // DDS: where the pixel format comes from.
    DdsFormatRule ddsFormats;
};

const ReadRules& RulesOf(ReadPolicy policy);

}  // namespace texmill
