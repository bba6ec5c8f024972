// Telling PTX from DDS by the first bytes, with spans of every length the
// open command may have read.
#include "codecs/formats/TextureKind.h"

#include "codecs/formats/DdsHeader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace texmill {
namespace {

using Bytes = std::vector<std::uint8_t>;

// "PTX", "DXT" for a DDS file, "" for neither.
std::string kindOf(const Bytes& bytes) {
    const std::optional<TextureKind> kind = ClassifyTexture(bytes);
    if (!kind) {
        return "";
    }
    return kind->container == Container::Ptx ? "PTX" : "DXT";
}

// Cuts or zero-pads the head to exactly size bytes, then lays the code over offsets 84 to 87 as
// far as the span reaches. With size 87 and "DXT5" just D, X and T are written, which gives the
// case of a code cut short.
Bytes startingWith(Bytes head, std::size_t size, const std::string& codeAt84 = "") {
    head.resize(size, 0);
    for (std::size_t i = 0; i < codeAt84.size() && 84 + i < size; ++i) {
        head[84 + i] = static_cast<std::uint8_t>(codeAt84[i]);
    }
    return head;
}

TEST(TextureKind, ClassifiesByTheBytesPresent) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::string kind;
    };
    const Bytes dds = {'D', 'D', 'S', ' '};
    // A PTX is told by two bytes: a type of 0 or 1, then a depth of 0x18 (24) or 0x20 (32). The
    // rows with DXT2, DX10 or lower-case codes start with "DDS " and still expect neither kind, so
    // the magic alone does not make a file a DDS here.
    const std::vector<Case> cases = {
        {"type 1 depth 32", startingWith({0x01, 0x20}, 128), "PTX"},
        {"type 0 depth 24", startingWith({0x00, 0x18}, 24), "PTX"},
        {"two bytes are enough for PTX", {0x01, 0x18}, "PTX"},
        {"type 2", startingWith({0x02, 0x20}, 128), ""},
        {"depth 16", startingWith({0x01, 0x10}, 128), ""},
        {"one byte", {0x01}, ""},
        {"empty", {}, ""},
        {"DDS with DXT1", startingWith(dds, 128, "DXT1"), "DXT"},
        {"DDS with DXT3", startingWith(dds, 128, "DXT3"), "DXT"},
        {"DDS with DXT5", startingWith(dds, 128, "DXT5"), "DXT"},
        {"a code wins over PTX bytes", startingWith({0x00, 0x20}, 128, "DXT5"), "DXT"},
        {"DXT2 is no code of ours", startingWith(dds, 128, "DXT2"), ""},
        {"DX10 is no code of ours", startingWith(dds, 128, "DX10"), ""},
        {"lower case is no code", startingWith(dds, 128, "dxt1"), ""},
        {"PTX with DXT2 stays PTX", startingWith({0x01, 0x20}, 128, "DXT2"), "PTX"},
        {"code cut short by the span", startingWith(dds, 87, "DXT5"), ""},
        {"code ending the span", startingWith(dds, 88, "DXT5"), "DXT"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kindOf(c.bytes), c.kind) << c.name;
    }
}

TEST(TextureKind, NamesTheFirstLevelsFormat) {
    struct Case {
        const char* name;
        Bytes bytes;
        PixelFormat format;
    };
    const Bytes dds = {'D', 'D', 'S', ' '};
    // The PTX rows are two bytes long, so type and depth alone must settle the format: type 0 is
    // PtxBgra, and under type 1 depth 24 means Dxt1 and depth 32 means Dxt5.
    const std::vector<Case> cases = {
        {"PTX type 0", {0x00, 0x20}, PixelFormat::PtxBgra},
        {"PTX type 1 depth 24", {0x01, 0x18}, PixelFormat::Dxt1},
        {"PTX type 1 depth 32", {0x01, 0x20}, PixelFormat::Dxt5},
        {"DDS DXT1", startingWith(dds, 128, "DXT1"), PixelFormat::Dxt1},
        {"DDS DXT3", startingWith(dds, 128, "DXT3"), PixelFormat::Dxt3},
        {"DDS DXT5", startingWith(dds, 128, "DXT5"), PixelFormat::Dxt5},
    };
    for (const auto& c : cases) {
        const std::optional<TextureKind> kind = ClassifyTexture(c.bytes);
        // Must stay an ASSERT: the next line dereferences the optional, which is undefined when it
        // is empty.
        ASSERT_TRUE(kind.has_value()) << c.name;
        EXPECT_EQ(kind->format, c.format) << c.name;
    }
}

TEST(TextureKind, DdsCodeIsTheFourBytesAt84) {
    EXPECT_EQ(DdsCode(startingWith({}, 128, "DXT3")), "DXT3");
    EXPECT_EQ(DdsCode(startingWith({}, 88, "BC7 ")), "BC7 ");
    // Without a code the four bytes are the zero padding, and they come back as a string of length
    // 4.
    EXPECT_EQ(DdsCode(startingWith({}, 128)), std::string(4, '\0'));
    // An 87-byte span holds offsets 84 to 86, one byte short of a code. The result is then empty,
    // not the partial "DXT".
    EXPECT_EQ(DdsCode(startingWith({}, 87, "DXT3")), "");
}

}  // namespace
}  // namespace texmill
