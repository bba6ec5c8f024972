// One walk, four policies: the same bytes read as the viewer reads them
// (first level, low 16 bits of the sides, the count kept for display), as a
// block copy reads them (every level, whole fields, counts and records
// checked, only formats it can write again), as the check describes them
// (the header alone, nothing judged), and level by level as the viewer
// would (its sides and formats, the copy's count and record checks).
#include "codecs/TextureLevels.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "TextureBuilder.h"
#include "util/ByteSource.h"
#include "util/DecodeError.h"

namespace texmill {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What one policy should report for one file. A row that expects a refusal fills the numbers with
// zeros, which are not compared, and a row that leaves the format out expects Dxt5.
struct Expected {
    int width = 0;
    int statedLevels = 0;
    int levels = 0;
    std::optional<Refusal> refusal{};
    PixelFormat format = PixelFormat::Dxt5;
};

// An 8 x 8 DDS with two levels and a DX10 extension. The dxgi argument overwrites the extension's
// own dxgiFormat, so in a call such as dx10(77, {77, 3, 4, 1}) the first 77 in the braces has no
// effect.
test::DdsDescription dx10(std::uint32_t dxgi, test::Dx10Description extension = {}) {
    test::DdsDescription d{8, 8, 2, "DX10"};
    extension.dxgiFormat = dxgi;
    d.dx10 = extension;
    return d;
}

// Reads the file under one policy into fresh buffers of 1 MiB and 64 KiB and flattens the outcome
// to an Expected. The assignment inside the lambda is reached only when the read returns, so after
// a refusal the numbers keep their defaults and just the reason is set.
Expected readUnder(const Bytes& file, ReadPolicy policy) {
    Bytes out(1 << 20);
    Bytes packed(1 << 16);
    MemorySource source(file);
    Expected seen;
    const auto refusal = test::RefusalOf([&] {
        const TextureLevels read = ReadTextureLevels(source, policy, {out, packed});
        seen = {read.width, read.statedLevels, read.levels, std::nullopt, read.format};
    });
    if (refusal) {
        seen.refusal = refusal->reason();
    }
    return seen;
}

TEST(TextureLevels, EachPolicyReadsTheSameBytesItsOwnWay) {
    struct Case {
        const char* name;
        Bytes file;
        Expected viewer;
        Expected copy;
        Expected strict;
        Expected every;
    };
    // 8 x 8 DXT5: 64 + 16 bytes for its first two levels.
    const Bytes twoLevels(80, 0x11);
    // Spoils the first magic byte and nothing else, so the DXT1 code and the sides can still be
    // read from the header.
    Bytes noMagic = test::BuildDds({8, 8, 1, "DXT1"}, twoLevels);
    noMagic[0] = 'X';
    test::DdsDescription wideDx10 = dx10(77);
    // 65544 is 0x10008, whose low 16 bits are 8. A reader that takes 16 bits sees a valid side,
    // one that takes the whole field sees a side that is too big.
    wideDx10.width = 65536 + 8;
    test::DdsDescription wideAndEmptyDx10 = dx10(77);
    wideAndEmptyDx10.width = 5000;
    wideAndEmptyDx10.height = 0;
    // Builds a whole PTX first and then cuts it to 20 bytes. The strict description still reports
    // its width and count from what is left, while the three policies that read pixels refuse it.
    Bytes cutRecord = test::BuildPtx({1, 32, 8, 8, 1, {}, 0, std::nullopt}, Bytes(64, 0));
    cutRecord.resize(20);
    // The four results stand in the order viewer, copy, strict, every level, each as width, stated
    // count, levels read, refusal, format. Strict reads no level, so its third number is 0
    // throughout. For the count of 258, which is 0x102, the viewer's low byte is 2, while strict
    // reports the 258 as it stands.
    const std::vector<Case> cases = {
        {"a DDS chain",
         test::BuildDds({8, 8, 2, "DXT5"}, twoLevels),
         {8, 2, 1},
         {8, 2, 2},
         {8, 2, 0},
         {8, 2, 2}},
        {"mip count 0",
         test::BuildDds({8, 8, 0, "DXT5"}, twoLevels),
         {8, 0, 1},
         {8, 0, 1},
         {8, 0, 0},
         {8, 0, 1}},
        {"mip count 258: the viewer sees its low byte",
         test::BuildDds({8, 8, 258, "DXT5"}, twoLevels),
         {8, 2, 1},
         {0, 0, 0, Refusal::Damaged},
         {8, 258, 0},
         {0, 0, 0, Refusal::Damaged}},
        {"width 65544: the viewer sees 8",
         test::BuildDds({65536 + 8, 8, 1, "DXT5"}, twoLevels),
         {8, 1, 1},
         {0, 0, 0, Refusal::TooBig},
         {8, 1, 0},
         {8, 1, 1}},
        {"DX10 width 65544: a described file's whole field counts for the viewer",
         test::BuildDds(wideDx10, twoLevels),
         {0, 0, 0, Refusal::TooBig},
         {0, 0, 0, Refusal::TooBig},
         {8, 2, 0},
         {0, 0, 0, Refusal::TooBig}},
        {"DX10 5000 x 0: a copy names the big side first",
         test::BuildDds(wideAndEmptyDx10, twoLevels),
         {0, 0, 0, Refusal::ZeroSide},
         {0, 0, 0, Refusal::TooBig},
         {0, 0, 0, Refusal::ZeroSide},
         {0, 0, 0, Refusal::ZeroSide}},
        {"no magic: only a copy needs it",
         noMagic,
         {8, 1, 1, std::nullopt, PixelFormat::Dxt1},
         {0, 0, 0, Refusal::UnsupportedKind},
         {8, 1, 0, std::nullopt, PixelFormat::Dxt1},
         {8, 1, 1, std::nullopt, PixelFormat::Dxt1}},
        {"a PTX record that disagrees with its level",
         test::BuildPtx({1, 32, 8, 8, 1, {}, 0, 99}, Bytes(64, 0)),
         {8, 1, 1},
         {0, 0, 0, Refusal::Damaged},
         {8, 1, 0},
         {0, 0, 0, Refusal::Damaged}},
        {"a PTX cut inside its first record: the viewer reads it with the header",
         cutRecord,
         {0, 0, 0, Refusal::HeaderTruncated},
         {0, 0, 0, Refusal::PayloadTruncated},
         {8, 1, 0},
         {0, 0, 0, Refusal::PayloadTruncated}},
        {"DX10 BC3: all read it, from after the extension",
         test::BuildDds(dx10(77), twoLevels),
         {8, 2, 1},
         {8, 2, 2},
         {8, 2, 0},
         {8, 2, 2}},
        {"DX10 BC7: the viewer describes it, a copy refuses it",
         test::BuildDds(dx10(98), twoLevels),
         {8, 2, 1, std::nullopt, PixelFormat::Bc7},
         {0, 0, 0, Refusal::UnsupportedKind},
         {8, 2, 0, std::nullopt, PixelFormat::Bc7},
         {8, 2, 2, std::nullopt, PixelFormat::Bc7}},
        {"masked pixels: read, not copied",
         test::BuildDds({8, 8, 1, std::string(4, '\0'), 0x40, 16, {0xF800, 0x7E0, 0x1F, 0}},
                        Bytes(128, 0)),
         {8, 1, 1, std::nullopt, PixelFormat::Masked},
         {0, 0, 0, Refusal::UnsupportedKind},
         {8, 1, 0, std::nullopt, PixelFormat::Masked},
         {8, 1, 1, std::nullopt, PixelFormat::Masked}},
        {"a DX10 cube map: refused by name every way",
         test::BuildDds(dx10(77, {77, 3, 4, 1}), twoLevels),
         {0, 0, 0, Refusal::UnsupportedKind},
         {0, 0, 0, Refusal::UnsupportedKind},
         {0, 0, 0, Refusal::UnsupportedKind},
         {0, 0, 0, Refusal::UnsupportedKind}},
        {"a PTX with more levels than it holds",
         test::BuildPtx({1, 32, 8, 8, 2, {}, 0, std::nullopt}, Bytes(64, 0)),
         {8, 2, 1},
         {0, 0, 0, Refusal::PayloadTruncated},
         {8, 2, 0},
         {0, 0, 0, Refusal::PayloadTruncated}},
    };
    for (const auto& c : cases) {
        // The policy label goes into each message, because one file is read four times and the
        // case name alone would not tell which reading failed.
        const auto check = [&](ReadPolicy policy, const Expected& want, const char* label) {
            const Expected got = readUnder(c.file, policy);
            EXPECT_EQ(got.refusal, want.refusal) << c.name << " (" << label << ")";
            // The refusals are compared as optionals above, so an unexpected refusal and a missing
            // one both fail there. The numbers and the format are compared just where a successful
            // read is expected.
            if (!want.refusal) {
                EXPECT_EQ(got.width, want.width) << c.name << " (" << label << ")";
                EXPECT_EQ(got.statedLevels, want.statedLevels) << c.name << " (" << label << ")";
                EXPECT_EQ(got.levels, want.levels) << c.name << " (" << label << ")";
                EXPECT_EQ(got.format, want.format) << c.name << " (" << label << ")";
            }
        };
        check(ReadPolicy::Viewer, c.viewer, "viewer");
        check(ReadPolicy::Copy, c.copy, "copy");
        check(ReadPolicy::Strict, c.strict, "strict");
        check(ReadPolicy::EveryLevel, c.every, "every level");
    }
}

TEST(TextureLevels, CopyingClassifiesTheFormatsItCanWriteAgain) {
    struct Case {
        const char* name;
        Bytes file;
        std::optional<PixelFormat> format;
    };
    // The files in this test are built without any payload, so the classification has to come from
    // the header bytes alone.
    Bytes noMagic = test::BuildDds({8, 8, 1, "DXT1"}, {});
    noMagic[0] = 'X';
    // An empty format means that the file must not be classified at all. DX10 BC1 and BC3 share
    // their formats with plain DXT codes, yet the BC3 array is turned down, so the format number
    // by itself does not decide.
    const std::vector<Case> cases = {
        {"a DXT code", test::BuildDds({8, 8, 1, "DXT3"}, {}), PixelFormat::Dxt3},
        {"a DXT code without the magic", noMagic, PixelFormat::Dxt1},
        {"DX10 BC1", test::BuildDds(dx10(71), {}), PixelFormat::Dxt1},
        {"DX10 BC7", test::BuildDds(dx10(98), {}), std::nullopt},
        {"DX10 BC3 array", test::BuildDds(dx10(77, {77, 3, 0, 6}), {}), std::nullopt},
        {"ATI2", test::BuildDds({8, 8, 1, "ATI2"}, {}), std::nullopt},
        {"PTX", test::BuildPtx({1, 24, 8, 8, 1, {}, 0, std::nullopt}, {}), PixelFormat::Dxt1},
    };
    for (const Case& c : cases) {
        const std::optional<TextureKind> kind = ClassifyForCopy(c.file);
        EXPECT_EQ(kind.has_value(), c.format.has_value()) << c.name;
        // Both optionals are dereferenced below. When just one of them holds a value the
        // expectation above has already failed, and this guard keeps the loop going to the next
        // case.
        if (kind && c.format) {
            EXPECT_EQ(kind->format, *c.format) << c.name;
        }
    }
}

TEST(TextureLevels, TheStrictDescriptionRefusesNothing) {
    Bytes noMagic = test::BuildDds({8, 8, 1, "DXT1"}, {});
    noMagic[0] = 'X';
    MemorySource noMagicSource(noMagic);
    const DdsDescription coded = DescribeDds(noMagicSource);
    // The missing magic is reported as a fact beside the code and the layout, which are still
    // worked out: the description does not stop at the first thing wrong.
    EXPECT_FALSE(coded.header.magic);
    EXPECT_TRUE(coded.gamesCode);
    ASSERT_TRUE(coded.layout);
    EXPECT_EQ(coded.layout->format, PixelFormat::Dxt1);

    const Bytes cube = test::BuildDds(dx10(98, {98, 3, 4, 1}), {});
    MemorySource cubeSource(cube);
    const DdsDescription refused = DescribeDds(cubeSource);
    // A header that cannot be laid out gives an empty layout together with a text that names the
    // cause. DescribeDds returns both to its caller and does not throw.
    EXPECT_FALSE(refused.layout);
    EXPECT_NE(refused.refusal.find("a cube map"), std::string::npos) << refused.refusal;

    // 100 bytes are fewer than the 128 of a DDS header with its magic. The description counts the
    // bytes it got, 100, and returns normally.
    const Bytes cut(100, 'D');
    MemorySource cutSource(cut);
    EXPECT_EQ(DescribeDds(cutSource).headerBytes, 100u);
}

}  // namespace
}  // namespace texmill
