// The strict check: one row per kind of finding, built with the test
// builders, asserting the exact list of findings (kind, severity, level) and
// the numbers their sentences give; valid multi-level files of every layout
// with no finding; the corpus, each file with the findings its README's
// defect calls for; and hostile input (every byte of a valid file mutated,
// the fuzz regressions) that must end in findings, never in a crash.
#include "codecs/check/TextureCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "TextureBuilder.h"
#include "util/ByteSource.h"

namespace texmill {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using test::BuildDds;
using test::BuildPackedPtx;
using test::BuildPtx;
using test::DdsDescription;
using test::PtxDescription;
using enum FindingKind;

// One-letter names keep the rows of the tables below short enough to read.
constexpr Severity E = Severity::Error;
constexpr Severity W = Severity::Warning;
constexpr Severity N = Severity::Note;

// Patches four bytes in place, low byte first. It does not grow the buffer, so offset + 4 must lie
// within it.
void putU32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Makes the eight bytes of a DXT colour block: two 16-bit end colours, low byte first, then
// sixteen 2-bit indices with the first texel in the lowest bits. The order of c0 and c1 matters as
// much as their values: in DXT1, c0 > c1 selects four colours, and c0 <= c1 selects three colours
// plus transparent black at index 3.
Bytes colourBlock(std::uint16_t c0, std::uint16_t c1, std::uint32_t indices) {
    Bytes block = {std::uint8_t(c0), std::uint8_t(c0 >> 8), std::uint8_t(c1),
                   std::uint8_t(c1 >> 8)};
    for (int i = 0; i < 4; ++i) {
        block.push_back(static_cast<std::uint8_t>(indices >> (8 * i)));
    }
    return block;
}

// An opaque alpha block in front of the colour block.
Bytes dxt5Block(std::uint16_t c0, std::uint16_t c1, std::uint32_t indices) {
    // Read as DXT5, the alpha ends are 255 and 0 and all indices are 0, so each texel takes the
    // first end, 255. The rows that use this block under a DXT3 code depend on its colour half
    // only.
    Bytes block = {255, 0, 0, 0, 0, 0, 0, 0};
    const Bytes colour = colourBlock(c0, c1, indices);
    block.insert(block.end(), colour.begin(), colour.end());
    return block;
}

// Four-colour blocks on every index: decoders agree on them.
const Bytes kFourColour1 = colourBlock(0xF800, 0x001F, 0xE4E4E4E4);
// 0xF800 is greater than 0x001F, which gives four-colour mode, and 0xE4 is 11 10 01 00 in binary,
// so each row of texels uses indices 0, 1, 2 and 3 in turn.
const Bytes kFourColour5 = dxt5Block(0xF800, 0x001F, 0xE4E4E4E4);

// The count is the number of blocks a level needs, with each side rounded up to a multiple of 4:
// 16 x 16 takes 4 * 4 = 16 blocks, 2 x 2 still takes 1. A count of 0 gives no bytes.
Bytes repeat(const Bytes& block, int count) {
    Bytes bytes;
    for (int i = 0; i < count; ++i) {
        bytes.insert(bytes.end(), block.begin(), block.end());
    }
    return bytes;
}

// Taking a list of Bytes lets a row write a raw level record as a braced list, such as {16, 0, 0,
// 0, 0, 0, 0, 0}, between two blocks.
Bytes join(std::initializer_list<Bytes> parts) {
    Bytes bytes;
    for (const Bytes& part : parts) {
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

// Level 1 through the builder, then each further level's record (stating
// its data's length, not packed) and data.
Bytes ptxLevels(const PtxDescription& description, const std::vector<Bytes>& levels) {
    // The list must not be empty, since front() is read unconditionally. The level count written
    // is the description's own and is not compared with the list, so a row can state 3 levels and
    // supply 2.
    Bytes file = BuildPtx(description, levels.front());
    for (std::size_t i = 1; i < levels.size(); ++i) {
        // The record is two 32-bit fields, payload size and then packed size. Only the first is
        // written; the second stays 0, which marks the level as plain.
        Bytes record(8, 0);
        putU32(record, 0, static_cast<std::uint32_t>(levels[i].size()));
        file.insert(file.end(), record.begin(), record.end());
        file.insert(file.end(), levels[i].begin(), levels[i].end());
    }
    return file;
}

// Leaves the packed size at 0 and the payload size unset, so BuildPtx states the length of the
// data it gets. In the tables below, type 1 with depth 32 stands for DXT5 blocks, type 1 with
// depth 24 for DXT1 blocks, and type 0 for uncompressed pixels.
PtxDescription ptx(std::uint8_t type, std::uint8_t depth, std::uint32_t width, std::uint32_t height,
                   std::uint8_t levels) {
    PtxDescription d;
    d.type = type;
    d.depth = depth;
    d.width = width;
    d.height = height;
    d.levelCount = levels;
    return d;
}

Bytes pixels(int width, int height) {
    // Four bytes a pixel, also for files that state depth 24. The cast comes first so that the
    // whole product is worked out in size_t.
    return Bytes(static_cast<std::size_t>(width) * height * 4, 0x40);
}

// Works on its own copy, so one base file such as dds16 can serve many rows without a patch
// leaking from one row into the next.
Bytes with(Bytes bytes, std::size_t offset, std::uint32_t value) {
    putU32(bytes, offset, value);
    return bytes;
}

// The source is used only while the bytes are still alive, as both end with this call. With the
// default name kind the checker is told nothing about the file's extension, so a row about a
// misleading name has to pass one.
std::vector<Finding> check(const Bytes& bytes, NamedAs named = NamedAs::Unknown) {
    MemorySource source(bytes);
    return CheckTexture(source, named);
}

// One finding a row must produce. The level is nullopt when the finding concerns the whole file
// and not a single level, and that absence is compared too.
struct Expected {
    FindingKind kind;
    Severity severity;
    std::optional<int> level;
    // Numbers (or words) the sentence must contain.
    std::vector<std::string> says;
};

// One table row. The name appears only in failure messages, through SCOPED_TRACE, and an empty
// findings list means the checker must report nothing at all, notes included.
struct Case {
    const char* name;
    Bytes file;
    std::vector<Expected> findings;
    NamedAs named = NamedAs::Unknown;
};

// Compares the findings one by one in the order reported, so the checker's order is part of what
// the tables fix. A missing, extra or swapped finding fails the row.
void expectFindings(const std::vector<Finding>& found, const std::vector<Expected>& expected) {
    // The full list is gathered first, so a failure shows everything the checker reported and not
    // just the entry that differed.
    std::string listed;
    for (const Finding& f : found) {
        listed += std::string("\n  ") + SeverityName(f.severity) + " " + FindingName(f.kind) +
                  " level " + (f.level ? std::to_string(*f.level) : "-") + ": " + f.text;
    }
    // Has to be fatal: the loop below indexes both lists with one counter and would run past the
    // end of a shorter expected list. It leaves this helper only, so the caller still goes on to
    // its next row.
    ASSERT_EQ(found.size(), expected.size()) << "found:" << listed;
    for (std::size_t i = 0; i < found.size(); ++i) {
        // Names are compared instead of enum values so that a failure prints readable text; the
        // std::string on one side makes this a comparison of characters.
        EXPECT_EQ(FindingName(found[i].kind), std::string(FindingName(expected[i].kind))) << listed;
        EXPECT_EQ(found[i].severity, expected[i].severity) << listed;
        EXPECT_EQ(found[i].level, expected[i].level) << listed;
        // A plain substring search, so a short number also matches inside a longer one: "16" is
        // found in "16777216". Rows that need the exact number add what surrounds it, as in "
        // 16,".
        for (const std::string& word : expected[i].says) {
            EXPECT_NE(found[i].text.find(word), std::string::npos)
                << "\"" << found[i].text << "\" lacks \"" << word << "\"";
        }
    }
}

TEST(TextureCheckTest, ValidMultiLevelFilesOfEveryLayoutGiveNoFault) {
    // Block counts follow the halving of the sides. The 16 x 16 chain is 16, 8, 4, 2, 1 and takes
    // 16, 4, 1, 1 and 1 blocks; DDS 16 x 8 takes 8, 2, 1, 1 and 1. Levels smaller than 4 x 4 still
    // store a whole block, and giving them less would make the file faulty.
    const Case valid[] = {
        {"PTX DXT5 16x16, whole chain",
         ptxLevels(ptx(1, 32, 16, 16, 5), {repeat(kFourColour5, 16), repeat(kFourColour5, 4),
                                           kFourColour5, kFourColour5, kFourColour5}),
         {}},
        {"PTX DXT1 8x4, 3 levels",
         ptxLevels(ptx(1, 24, 8, 4, 3), {repeat(kFourColour1, 2), kFourColour1, kFourColour1}),
         {}},
        {"PTX uncompressed 4x2, 3 levels",
         ptxLevels(ptx(0, 24, 4, 2, 3), {pixels(4, 2), pixels(2, 1), pixels(1, 1)}),
         {}},
        {"PTX DXT5 8x8, level 1 packed",
         join({BuildPackedPtx(ptx(1, 32, 8, 8, 2), repeat(kFourColour5, 4)),
               {16, 0, 0, 0, 0, 0, 0, 0},
               kFourColour5}),
         {{PackedLevel, N, 1, {"level 1 (8 \u00d7 8) is packed to", "of 64 bytes"}}}},
        {"DDS DXT1 8x8, 4 levels",
         BuildDds({8, 8, 4, "DXT1"}, repeat(kFourColour1, 4 + 1 + 1 + 1)),
         {}},
        {"DDS DXT3 16x8, 5 levels",
         BuildDds({16, 8, 5, "DXT3"}, repeat(kFourColour5, 8 + 2 + 1 + 1 + 1)),
         {}},
        {"DDS DXT5 4x4, one level", BuildDds({4, 4, 1, "DXT5"}, kFourColour5), {}},
    };
    // The name kind of a row is not passed on here, so a row that depends on it belongs in the
    // next test.
    for (const Case& row : valid) {
        SCOPED_TRACE(row.name);
        expectFindings(check(row.file), row.findings);
    }
}

TEST(TextureCheckTest, EachKindOfFindingIsNamedWithItsSeverityLevelAndNumbers) {
    // 64 bytes, exactly one uncompressed 4 x 4 level, so rows built on it are at fault only in the
    // header field they change.
    const Bytes raw4x4 = pixels(4, 4);
    // c0 < c1 on a middle colour: counted; c0 == c1 on index 3 and c0 < c1 on
    // the endpoints only decode alike everywhere: not counted.
    const Bytes mixed5 =
        join({dxt5Block(0x001F, 0xF800, 0x00000002), kFourColour5,
              dxt5Block(0x1234, 0x1234, 0xFFFFFFFF), dxt5Block(0x0001, 0x0002, 0x55555555)});
    // Index 3 in three-colour mode: counted, c0 == c1 included; index 2 in
    // three-colour mode and index 3 in four-colour mode: not counted.
    const Bytes mixed1 =
        join({colourBlock(0x001F, 0xF800, 0x00000003), colourBlock(0x4444, 0x4444, 0xC0000000),
              colourBlock(0x001F, 0xF800, 0x22222222), kFourColour1});
    // 128 bytes of header and one 8-byte block, 136 in all, which is the offset the trailing-bytes
    // row expects.
    const Bytes dxt1_4x4 = BuildDds({4, 4, 1, "DXT1"}, kFourColour1);
    // Base for the rows that damage one header field through with(): offset 4 is the header size,
    // 8 the flags, 12 the height, 76 the pixel format size, 80 the pixel flags and 84 the code.
    // Turning flags 0xA1007 into 0xA1003, for example, clears only bit 0x4, the width.
    const Bytes dds16 = BuildDds({16, 16, 1, "DXT5"}, repeat(kFourColour5, 16));
    // Eight literals that make a four-colour block's colour half.
    const Bytes eightLiterals = {0xFF, 9, 8, 7, 6, 5, 4, 3, 2};

    PtxDescription dxt5_4x4 = ptx(1, 32, 4, 4, 1);
    // States the 16 bytes of one DXT5 block. Without it the builder would state the length of the
    // packed stream, and the rows below could not unpack to too little or too much.
    dxt5_4x4.payloadSizeField = 16;

    // Each file must be sound apart from what its row lists, because an extra finding fails the
    // row too. Offsets and numbers come from the layout: 65544 is 0x10008, whose low 16 bits are
    // 8, so that row carries 8 x 8 pixels; 24 + 64 is where the second level's record begins,
    // after the header, the first record and four DXT5 blocks, and there 30 replaces the correct
    // 16.
    const Case rows[] = {
        {"PTX shorter than its first record", Bytes(23, 0), {{HeaderTruncated, E, std::nullopt, {"23"}}},
         NamedAs::Ptx},
        {"DDS shorter than its header", Bytes(dds16.begin(), dds16.begin() + 127),
         {{HeaderTruncated, E, std::nullopt, {"127", "128"}}}},
        {"neither PTX nor DDS", Bytes(200, 7), {{UnknownFormat, E, std::nullopt, {"7"}}}},
        {"PTX width field with high bytes", BuildPtx(ptx(0, 32, 65544, 8, 1), pixels(8, 8)),
         {{SideHighBytes, E, std::nullopt, {"65544", " 8,"}}}},
        {"DDS height field with high bytes",
         with(dds16, 12, 0x10010), {{SideHighBytes, E, std::nullopt, {"65552", " 16,"}}}},
        {"zero width", BuildPtx(ptx(1, 32, 0, 4, 1), kFourColour5),
         {{ZeroSide, E, std::nullopt, {"0 \u00d7 4"}}}},
        {"side above 2048", BuildPtx(ptx(0, 32, 2049, 1, 1), pixels(2049, 1)),
         {{SideTooLarge, E, std::nullopt, {"2049 \u00d7 1", "2048"}}}},
        {"sides not powers of two", BuildPtx(ptx(0, 32, 3, 2, 1), pixels(3, 2)),
         {{SideNotPowerOfTwo, W, std::nullopt, {"3 \u00d7 2"}}}},
        {"PTX level count 0", BuildPtx(ptx(0, 32, 4, 4, 0), raw4x4),
         {{LevelCountZero, E, std::nullopt, {"0 levels"}}}},
        {"PTX level count beyond the chain", BuildPtx(ptx(0, 32, 4, 4, 4), raw4x4),
         {{LevelCountImpossible, E, std::nullopt, {"4 levels", "4 \u00d7 4", "at most 3"}}}},
        {"DDS mip count beyond the chain",
         BuildDds({4, 4, 9, "DXT1"}, repeat(kFourColour1, 3)),
         {{LevelCountImpossible, E, std::nullopt, {"9 levels", "at most 3"}}}},
        {"level 2 states the wrong size",
         with(ptxLevels(ptx(1, 32, 8, 8, 2), {repeat(kFourColour5, 4), kFourColour5}), 24 + 64,
              30),
         {{LevelSizeMismatch, E, 1, {"level 1 (4 \u00d7 4)", "30 bytes", "16"}}}},
        {"uncompressed level 1 states the wrong size",
         with(BuildPtx(ptx(0, 32, 4, 4, 1), raw4x4), 16, 60),
         {{LevelSizeMismatch, E, 0, {"60 bytes", "pixels need 64"}}}},
        {"DXT5 2x2 level stored by its area",
         ptxLevels(ptx(1, 32, 8, 8, 3), {repeat(kFourColour5, 4), kFourColour5, Bytes(4, 0)}),
         {{SmallLevelAreaSize, W, 2, {"level 2 (2 \u00d7 2)", "4 bytes", "16"}}}},
        {"DXT1 2x2 first level stored by its area",
         BuildPtx(ptx(1, 24, 2, 2, 1), Bytes{0, 0xF8}),
         {{SmallLevelAreaSize, E, 0, {"2 bytes", "8"}}}},
        {"PTX level 1 cut short",
         [] {
             // The lambda is called on the spot, so a row can be built in several steps. Here 24 +
             // 64 = 88 bytes lose 10, which leaves 54 of the level's 64 bytes from offset 24 on.
             Bytes file = BuildPtx(ptx(1, 32, 8, 8, 1), repeat(kFourColour5, 4));
             file.resize(file.size() - 10);
             return file;
         }(),
         {{FileEndsEarly, E, 0, {"level 0 (8 \u00d7 8)", "64 bytes", "offset 24", "54"}}}},
        {"PTX last level missing",
         ptxLevels(ptx(1, 24, 8, 8, 3), {repeat(kFourColour1, 4), kFourColour1}),
         {{FileEndsEarly, E, 2, {"after level 1 of the 3 levels stated (0 to 2)", "level 2 (2 \u00d7 2)"}}}},
        {"DDS last level missing", BuildDds({8, 8, 4, "DXT1"}, repeat(kFourColour1, 6)),
         {{FileEndsEarly, E, 3, {"after level 2 of the 4 levels stated (0 to 3)", "level 3 (1 \u00d7 1)"}}}},
        {"bytes after the last level", join({dxt1_4x4, Bytes(5, 0)}),
         {{TrailingBytes, W, std::nullopt, {"5 bytes", "offset 136"}}}},
        {"DXT5 blocks decoded in three-colour mode",
         BuildPtx(ptx(1, 32, 8, 8, 1), mixed5),
         {{ThreeColourBlocks, W, 0, {"level 0 (8 \u00d7 8)", "1 of its 4"}}}},
        {"DXT3 and DXT5 count per level",
         BuildDds({8, 4, 2, "DXT3"}, join({kFourColour5, dxt5Block(0x1234, 0x1234, 0xFFFFFFFF),
                                           dxt5Block(0x0001, 0x0002, 0x80000000)})),
         {{ThreeColourBlocks, W, 1, {"level 1 (4 \u00d7 2)", "1 of its 1"}}}},
        {"DXT1 texels transparent elsewhere", BuildDds({8, 8, 1, "DXT1"}, mixed1),
         {{TransparentTexels, W, 0, {"2 of its 4"}}}},
        {"PTX type and depth unknown", BuildPtx(ptx(2, 16, 4, 4, 1), raw4x4),
         {{PtxBadType, E, std::nullopt, {"2"}}, {PtxBadDepth, E, std::nullopt, {"16"}}},
         NamedAs::Ptx},
        {"PTX reserved bytes", [&] {
             Bytes file = BuildPtx(ptx(0, 32, 4, 4, 1), raw4x4);
             // The builder leaves bytes 2 and 3 at 0. Changing only the second shows that both are
             // looked at and that both values are reported.
             file[3] = 9;
             return file;
         }(),
         {{PtxReservedNotZero, W, std::nullopt, {"0 and 9"}}}},
        {"PTX pixels spelling a DDS code", [] {
             Bytes level = pixels(16, 16);
             // Pixel data starts at file offset 24, so position 60 in the level is offset 84 in
             // the file, where a DDS header keeps its code. The 16 x 16 level makes the file long
             // enough to hold a full DDS header.
             std::copy_n("DXT5", 4, level.begin() + 84 - 24);
             return BuildPtx(ptx(0, 32, 16, 16, 1), level);
         }(),
         {{PtxOpensAsDds, E, std::nullopt, {"\"DXT5\""}}},
         NamedAs::Ptx},
        {"PTX named .dds", BuildPtx(ptx(0, 32, 4, 4, 1), raw4x4),
         {{NameMisleads, W, std::nullopt, {".dds", "PTX texture"}}},
         NamedAs::Dds},
        {"DDS named .ptx", BuildDds({4, 4, 1, "DXT1"}, kFourColour1),
         {{NameMisleads, W, std::nullopt, {".ptx", "DDS image"}}},
         NamedAs::Ptx},
        {"packed size below 0", [] {
             PtxDescription d = ptx(1, 32, 4, 4, 1);
             // The payload size is the correct 16, which leaves the negative packed size as the
             // only fault.
             d.packedSize = -5;
             d.payloadSizeField = 16;
             return BuildPtx(d, Bytes(40, 0));
         }(),
         {{PackedSizeNegative, E, 0, {"-5"}}}},
        {"packed size above 16 MiB", [] {
             PtxDescription d = ptx(1, 32, 4, 4, 1);
             // 16 MiB is 16777216, so this is the smallest size over the limit. It also exceeds
             // the 40 bytes present, yet only the limit may be reported: one bad packed size gives
             // one finding.
             d.packedSize = (16 << 20) + 1;
             d.payloadSizeField = 16;
             return BuildPtx(d, Bytes(40, 0));
         }(),
         {{PackedSizeOverLimit, E, 0, {"16777217", "16777216"}}}},
        {"packed size beyond the file", [] {
             PtxDescription d = ptx(1, 32, 4, 4, 1);
             // One more than the 40 bytes that follow the record, the smallest size that does not
             // fit.
             d.packedSize = 41;
             d.payloadSizeField = 16;
             return BuildPtx(d, Bytes(40, 0));
         }(),
         {{PackedSizeBeyondFile, E, 0, {"41", "has 40"}}}},
        {"packed stream short of the level", [&] {
             PtxDescription d = dxt5_4x4;
             // 9 packed bytes for a 16-byte level are 56.25%, shown as 56.3%. They unpack to 8
             // bytes, half the level. The note on packing is expected beside the error and ahead
             // of it.
             d.packedSize = 9;
             return BuildPtx(d, eightLiterals);
         }(),
         {{PackedLevel, N, 0, {"56.3%", "9 of 16 bytes"}},
          {UnpacksShort, E, 0, {"8 bytes", "needs 16"}}}},
        {"packed stream beyond the level", [&] {
             PtxDescription d = dxt5_4x4;
             d.packedSize = 4;
             // Flag byte 0x01 announces one literal, 0x41, and then a two-byte reference. The
             // literal gives 1 byte and the reference 17, so 18 bytes come out where the level
             // holds 16.
             return BuildPtx(d, Bytes{0x01, 0x41, 0xEE, 0xFE});
         }(),
         {{PackedLevel, N, 0, {"25.0%"}}, {UnpacksLong, W, 0, {"18 bytes", "2 more", "16"}}}},
        {"packed stream with a bare flag byte at its end", [&] {
             PtxDescription d = dxt5_4x4;
             d.packedSize = 19;
             // Two groups of eight literals fill the 16 bytes exactly, and the last byte is a flag
             // byte with no item after it. The stream is 9 + 9 + 1 = 19 bytes long, 118.75% of the
             // level, shown as 118.8%.
             return BuildPtx(d, join({eightLiterals, eightLiterals, {0x00}}));
         }(),
         {{PackedLevel, N, 0, {"118.8%"}}, {PackedLeftover, W, 0, {"1 byte"}}}},
        {"packed stream with half a reference at its end", [&] {
             PtxDescription d = dxt5_4x4;
             d.packedSize = 3;
             // The reference that should follow the literal has only its first byte. That byte is
             // left over and only the literal comes out, so two findings follow the note, the
             // leftover before the shortfall.
             return BuildPtx(d, Bytes{0x01, 0x41, 0xEE});
         }(),
         {{PackedLevel, N, 0, {}},
          {PackedLeftover, W, 0, {"1 byte"}},
          {UnpacksShort, E, 0, {"1 byte", "16"}}}},
        {"uncompressed level that is packed", BuildPackedPtx(ptx(0, 32, 4, 4, 1), raw4x4),
         {{PackedUncompressedLevel, W, 0, {"level 0 (4 \u00d7 4)"}}, {PackedLevel, N, 0, {}}}},
        {"DDS without its magic", with(dds16, 0, 0x20202020),
         {{DdsBadMagic, E, std::nullopt, {"\"    \""}}}},
        {"DDS header size", with(dds16, 4, 0), {{DdsBadHeaderSize, E, std::nullopt, {"0", "124"}}}},
        {"DDS flags without width", with(dds16, 8, 0x000A1003),
         {{DdsMissingFlags, W, std::nullopt, {"0xA1003", "0x1007"}}}},
        {"DDS pixel format size", with(dds16, 76, 24),
         {{DdsBadPixelFormatSize, E, std::nullopt, {"24", "32"}}}},
        {"DDS code without its flag", with(dds16, 80, 0x40),
         {{DdsNoFourCcFlag, E, std::nullopt, {"0x40", "DXT5"}}}},
        {"DDS of a code nothing reads", BuildDds({16, 16, 1, "ETC1"}, repeat(kFourColour5, 16)),
         {{DdsUnsupportedFormat, E, std::nullopt, {"\"ETC1\""}}}},
        {"DDS of uncompressed pixels", with(with(dds16, 80, 0x40), 84, 0),
         {{DdsUnsupportedFormat, E, std::nullopt, {"0x40"}}}},
        {"DDS mip-map flag with a count of 0", BuildDds({4, 4, 0, "DXT1"}, kFourColour1),
         {{DdsMipCountFlag, W, std::nullopt, {"count is 0"}}}},
        {"DDS mip-map count without its flag",
         with(BuildDds({4, 4, 3, "DXT1"}, repeat(kFourColour1, 3)), 8, 0x1007),
         {{DdsMipCountFlag, W, std::nullopt, {"3"}}}},
    };
    // The trace names the row in each failure, and a failed row does not stop the rows after it.
    for (const Case& row : rows) {
        SCOPED_TRACE(row.name);
        expectFindings(check(row.file, row.named), row.findings);
    }
}

TEST(TextureCheckTest, EveryKindHasItsOwnStableName) {
    std::map<std::string, int> names;
    // Walks the enum by number, from 0 up to DdsMipCountFlag. This needs enumerators without gaps
    // and DdsMipCountFlag as the last of them; a kind added after it is covered only once the
    // bound moves.
    for (int k = 0; k <= static_cast<int>(DdsMipCountFlag); ++k) {
        const std::string name = FindingName(static_cast<FindingKind>(k));
        // Names may hold lower-case letters and hyphens only. The corpus table below spells them
        // out as ids, so renaming a kind means changing that table as well.
        EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz-"), std::string::npos) << name;
        // The old count is compared before it goes up: 0 the first time a name is seen, 1 when a
        // second kind returns the same name.
        EXPECT_EQ(names[name]++, 0) << name << " names two kinds";
    }
}

// Every corpus file with the findings its defect calls for, by id; the
// valid files and the compressor's output may warn but never err.
TEST(TextureCheckTest, CorpusFilesGetTheFindingsOfTheirDefects) {
    using Ids = std::vector<std::string>;
    // Shared by the rows whose only defect is a pixel format that the checker reports as
    // unsupported.
    const Ids unsupported = {"dds-unsupported-format"};
    // Keys are paths below the corpus root with forward slashes, and ids stand in the order the
    // checker reports them. The folder does not decide the outcome: side_1_mip_count_hang.ptx lies
    // under bad but has no finding, since 1 is a power of two, while a file under valid may carry
    // a warning.
    const std::map<std::string, Ids> table = {
        {"ptx/valid/u32_2x1_pixel_order.ptx", {}},
        {"ptx/valid/u24_2x1_pixel_order.ptx", {}},
        {"ptx/valid/u32_16x8_3lv_fade10-20-30.ptx", {}},
        {"ptx/valid/dxt5_16x16_3lv.ptx", {}},
        {"ptx/valid/dxt1_16x16_3lv.ptx", {}},
        {"ptx/valid/dxt5_16x16_packed.ptx", {}},
        {"ptx/valid/dxt5_16x16_packed_refs.ptx", {"three-colour-blocks"}},
        {"ptx/edge/lzss_literal_then_overlap_0141EEFE.ptx", {"unpacks-long"}},
        {"ptx/edge/lzss_prefilled_window_00000F.ptx", {"unpacks-long"}},
        {"ptx/edge/lzss_single_00_byte.ptx", {"packed-leftover", "unpacks-short"}},
        {"ptx/edge/lzss_dangling_half_reference.ptx", {"packed-leftover", "unpacks-short"}},
        {"ptx/bad/header_10_bytes.ptx", {"header-truncated"}},
        {"ptx/bad/header_23_bytes.ptx", {"header-truncated"}},
        {"ptx/bad/zero_width.ptx", {"zero-side"}},
        {"ptx/bad/zero_height.ptx", {"zero-side"}},
        {"ptx/bad/zero_by_zero_dxt.ptx", {"zero-side"}},
        {"ptx/bad/width_field_65544.ptx", {"side-high-bytes"}},
        {"ptx/bad/width_2049.ptx", {"side-too-large"}},
        {"ptx/bad/width_65535_height_65535.ptx", {"side-too-large"}},
        {"ptx/bad/ratio_3x2_fit_rule_div0.ptx", {"side-not-power-of-two"}},
        {"ptx/bad/side_6_mip_count_hang.ptx", {"side-not-power-of-two"}},
        {"ptx/bad/side_1_mip_count_hang.ptx", {}},
        {"ptx/bad/dxt5_payload_truncated.ptx", {"file-ends-early"}},
        {"ptx/bad/uncompressed_rows_truncated.ptx", {"file-ends-early"}},
        {"ptx/bad/packed_size_negative.ptx", {"packed-size-negative"}},
        {"ptx/bad/packed_size_int_min.ptx", {"packed-size-negative"}},
        {"ptx/bad/packed_size_over_16MiB.ptx", {"packed-size-over-limit"}},
        {"ptx/bad/packed_size_beyond_file.ptx", {"packed-size-beyond-file"}},
        {"ptx/bad/packed_unpacks_short.ptx", {"unpacks-short"}},
        {"ptx/bad/lzss_expands_past_payload.ptx", {"unpacks-long"}},
        {"ptx/bad/type0_and_packed.ptx", {"packed-uncompressed-level"}},
        {"ptx/bad/type2_not_ptx.ptx", {"ptx-bad-type"}},
        {"ptx/bad/depth16_not_ptx.ptx", {"ptx-bad-depth"}},
        {"ptx/bad/uncompressed_with_DXT5_at_84.ptx", {"ptx-opens-as-dds"}},
        {"ptx/bad/level_count_255_one_level.ptx", {"level-count-impossible"}},
        {"ptx/bad/dxt1_side_below_4_2x2.ptx", {"small-level-area-size"}},

        {"dds/dxt1-rgb-4bbp-noalpha_MipMaps-1.dds", {}},
        {"dds/dxt3-argb-8bbp-explicitalpha_MipMaps-1.dds", {}},
        {"dds/dxt5-argb-8bbp-interpolatedalpha_MipMaps-1.dds", {}},
        {"dds/dxt5-colorblock-alpha-issue-4142.dds", {"three-colour-blocks", "trailing-bytes"}},
        {"dds/DXGI_FORMAT_BC7_UNORM_SRGB.dds", {}},
        {"dds/DXGI_FORMAT_R8G8B8A8_UNORM_SRGB.dds", {}},
        {"dds/argb-32bpp_MipMaps-1.dds", {}},
        {"dds/ati1.dds", {"trailing-bytes"}},
        {"dds/ati2.dds", {}},
        {"dds/bc1.dds", {}},
        {"dds/bc1_typeless.dds", {}},
        {"dds/bc4_typeless.dds", {}},
        {"dds/bc4_unorm.dds", {}},
        {"dds/bc4u.dds", {"trailing-bytes"}},
        {"dds/bc5_snorm.dds", unsupported},
        {"dds/bc5_typeless.dds", {}},
        {"dds/bc5_unorm.dds", {}},
        {"dds/bc5s.dds", unsupported},
        {"dds/bc5u.dds", {}},
        {"dds/bc6h.dds", unsupported},
        {"dds/bc6h_sf.dds", unsupported},
        {"dds/bc7-argb-8bpp_MipMaps-1.dds", {}},
        {"dds/bgr15.dds", {}},
        {"dds/hopper.dds", {}},
        {"dds/palette.dds", unsupported},
        {"dds/timeout-041dd17dfde800360a47a172269df127af138c6b.dds",
         {"dds-missing-flags", "dds-bad-pixel-format-size", "dds-unsupported-format"}},
        {"dds/timeout-52d106579505547091ef69b58341351a37c23e31.dds",
         {"dds-bad-pixel-format-size", "dds-unsupported-format"}},
        {"dds/timeout-755a4d204f4208e3597ac3391edebee196462bd0.dds",
         {"dds-bad-pixel-format-size", "dds-unsupported-format"}},
        {"dds/timeout-c60a3d7314213624607bfb3e38d551a8b24a7435.dds", unsupported},
        {"dds/uncompressed_l.dds", {}},
        {"dds/uncompressed_la.dds", {}},
        {"dds/unimplemented_dxgi_format.dds", {"file-ends-early"}},
        {"dds/unimplemented_pfflags.dds", unsupported},
        {"dds/unimplemented_pixel_format.dds", unsupported},
        {"dds/unsupported_bitcount.dds", unsupported},
        {"dds/zero_mask_totals.dds", unsupported},

        {"dds/crafted/nvcompress_bc3_1x1.dds", {}},
        {"dds/crafted/nvcompress_bc3_2x2.dds", {}},
        {"dds/crafted/nvcompress_bc3_4x4.dds", {}},
        {"dds/crafted/nvcompress_bc3_6x6.dds", {"side-not-power-of-two"}},
        {"dds/crafted/nvcompress_bc3_8x2.dds", {}},
        {"dds/crafted/nvcompress_bc3_8x8.dds", {}},
        {"dds/crafted/nvcompress_bc3_10x8.dds", {"side-not-power-of-two"}},
        {"dds/crafted/nvcompress_bc3_16x16.dds", {}},
        {"dds/crafted/nvcompress_bc3_256x64.dds", {}},
        {"dds/crafted/nvcompress_bc3_2048x8.dds", {}},
        {"dds/crafted/nvcompress_bc1_6x6.dds", {"side-not-power-of-two"}},
        {"dds/crafted/nvcompress_bc1_8x8.dds", {}},
        {"dds/crafted/nvcompress_bc2_6x6.dds", {"side-not-power-of-two"}},
        {"dds/crafted/nvcompress_bc2_8x8.dds", {}},
        {"dds/crafted/header_only_declares_256x256.dds", {"file-ends-early"}},
        {"dds/crafted/blocks_truncated_half.dds", {"file-ends-early"}},
        {"dds/crafted/shorter_than_header_100_bytes.dds", {"header-truncated"}},
        {"dds/crafted/width_field_65552.dds", {"side-high-bytes"}},
        {"dds/crafted/height_2049.dds", {"side-too-large"}},
        {"dds/crafted/zero_width.dds", {"zero-side"}},
        {"dds/crafted/mipcount_255.dds", {"level-count-impossible"}},
        {"dds/crafted/mipcount_256_lowbyte_0.dds", {"level-count-impossible"}},
        {"dds/crafted/no_magic.dds", {"dds-bad-magic"}},
        {"dds/crafted/header_size_0.dds", {"dds-bad-header-size"}},
        {"dds/crafted/fourcc_DXT2.dds", unsupported},
        // DXT5 blocks under a DXT3 code look like any DXT3 blocks.
        {"dds/crafted/fourcc_DXT3_on_dxt5_data.dds", {}},
    };
    const fs::path root = test::CorpusDir();
    // An empty root means no corpus was located; stopping here keeps the walk below from searching
    // relative paths.
    ASSERT_FALSE(root.empty());
    std::size_t files = 0;
    for (const char* folder : {"ptx", "dds"}) {
        // The walk is recursive because files also lie in subfolders such as ptx/valid and
        // dds/crafted. A missing folder makes the iterator throw, which fails the test.
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string extension = entry.path().extension().string();
            // Other files in the folders are passed over and need no row.
            if (entry.is_regular_file() && (extension == ".ptx" || extension == ".dds")) {
                // generic_string gives forward slashes on Windows too, so the result matches the
                // table's keys.
                const std::string path = fs::relative(entry.path(), root).generic_string();
                // Not fatal, so a single run lists all the files that still need a row.
                EXPECT_TRUE(table.count(path)) << path << " is missing from the table";
                ++files;
            }
        }
    }
    // Together with the lookup above, equal counts mean that folder and table name the same files.
    // A new corpus file needs a row, and a deleted one must lose its row.
    EXPECT_EQ(files, table.size()) << "the table names files the corpus does not hold";
    for (const auto& [path, ids] : table) {
        SCOPED_TRACE(path);
        const Bytes bytes = test::ReadFileBytes(root / path);
        // Fatal for the whole test, unlike a wrong finding: an unreadable file would otherwise be
        // judged as an empty one.
        ASSERT_FALSE(bytes.empty()) << "cannot read " << path;
        const auto findings =
            check(bytes, fs::path(path).extension() == ".ptx" ? NamedAs::Ptx : NamedAs::Dds);
        // The defects: notes of how levels are packed are no defect.
        Ids found;
        // Because of this filter, dxt5_16x16_packed.ptx has an empty list in the table although
        // its level is packed.
        for (const Finding& f : findings) {
            if (f.severity != Severity::Note) {
                found.push_back(FindingName(f.kind));
            }
        }
        // Order and repeats count: an id reported twice must be listed twice.
        EXPECT_EQ(found, ids);
        // Checked apart from the table, so entering an error id for one of these files does not
        // make the test pass. Warnings are allowed, as for the 6 x 6 files, whose sides are not
        // powers of two.
        const bool valid = path.find("/valid/") != std::string::npos ||
                           path.find("nvcompress_") != std::string::npos;
        if (valid) {
            EXPECT_FALSE(HasError(findings));
        }
    }
}

// Hostile bytes end in findings: every byte of a valid multi-level file
// inverted, zeroed, set to 255 and each bit flipped, and every input the
// fuzzer ever kept.
TEST(TextureCheckTest, MutatedAndFuzzedFilesNeverThrow) {
    // The two files cover a packed level, plain levels with their own records, and a DDS mip
    // chain, so that changed bytes hit each kind of field. The DDS levels are 8 x 4, 4 x 2 and 2 x
    // 1 and take 2 + 1 + 1 = 4 blocks.
    const Bytes files[] = {
        join({BuildPackedPtx(ptx(1, 32, 8, 8, 3), repeat(kFourColour5, 4)),
              {16, 0, 0, 0, 0, 0, 0, 0},
              kFourColour5,
              {16, 0, 0, 0, 0, 0, 0, 0},
              kFourColour5}),
        BuildDds({8, 4, 3, "DXT1"}, repeat(kFourColour1, 4)),
    };
    for (const Bytes& original : files) {
        const std::vector<Bytes> mutants = test::MutationsOf(original);
        for (std::size_t m = 0; m < mutants.size(); ++m) {
            // What is found does not matter here, only that the call returns. The message relies
            // on 11 changes per byte (inverted, zeroed, set to 255 and eight bit flips), kept
            // together byte by byte: mutant 25 is change 3 of byte 2.
            EXPECT_NO_THROW(check(mutants[m])) << "byte " << m / 11 << ", change " << m % 11;
        }
    }
    for (const char* kind : {"ptx", "dds"}) {
        const fs::path folder = fs::path(TEXMILL_FUZZ_REGRESSIONS) / kind;
        // Without this a wrong path would surface only as an exception from the iterator, with no
        // hint of which folder is meant.
        ASSERT_TRUE(fs::is_directory(folder)) << folder << " is missing";
        // Looks at this folder only, not below it, and takes just the files with the folder's own
        // extension. A new regression input needs no table row, only the right extension.
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() == std::string(".") + kind) {
                EXPECT_NO_THROW(check(test::ReadFileBytes(entry.path()))) << entry.path();
            }
        }
    }
}

}  // namespace
}  // namespace texmill
