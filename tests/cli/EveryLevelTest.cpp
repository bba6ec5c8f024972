// Every level of every DDS kind the viewer reads, through the commands that
// read levels: convert --all-levels and compare --level (the loupe reads
// through the same ChainLevels). Nothing is copied there, so no kind is
// refused for blocks a PTX could not hold; level 0 is the image the window
// shows, and each level comes out at its own sides.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <vector>

#include "codecs/TextureBuilder.h"
#include "support/CliRun.h"
#include "support/TempFolder.h"

namespace texmill {
namespace {

using CliRun = test::CliTextRun;

// 8 x 8 with four levels: 8, 4, 2 and 1 a side.
constexpr int kLevels = 4;
constexpr int kSides[kLevels] = {8, 4, 2, 1};

struct Kind {
    const char* name;
    test::DdsDescription header;
    // Bytes of a 4 x 4 block, or of a pixel.
    int unitBytes;
    bool blocks;
};

test::DdsDescription dx10(std::uint32_t dxgi) {
    test::DdsDescription d;
    d.code = "DX10";
    d.dx10 = test::Dx10Description{dxgi};
    return d;
}

test::DdsDescription masked(std::uint32_t bits, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                            std::uint32_t a) {
    test::DdsDescription d;
    d.code = "";
    d.pixelFlags = a != 0 ? 0x41 : 0x40;
    d.bitCount = bits;
    d.masks[0] = r;
    d.masks[1] = g;
    d.masks[2] = b;
    d.masks[3] = a;
    return d;
}

test::DdsDescription coded(const char* code) {
    test::DdsDescription d;
    d.code = code;
    return d;
}

const Kind kKinds[] = {
    {"BC4 (ATI1)", coded("ATI1"), 8, true},
    {"BC5 (ATI2)", coded("ATI2"), 16, true},
    {"BC7", dx10(98), 16, true},
    {"DX10 RGBA", dx10(28), 4, false},
    {"DX10 BGRA", dx10(87), 4, false},
    {"5:6:5", masked(16, 0xF800, 0x07E0, 0x001F, 0), 2, false},
    {"4:4:4:4", masked(16, 0x0F00, 0x00F0, 0x000F, 0xF000), 2, false},
    {"DXT3", coded("DXT3"), 16, true},
};

std::vector<std::uint8_t> chainData(const Kind& kind) {
    std::vector<std::uint8_t> data;
    for (const int side : kSides) {
        const int units = kind.blocks ? ((side + 3) / 4) * ((side + 3) / 4) : side * side;
        for (int i = 0; i < units * kind.unitBytes; ++i) {
            data.push_back(static_cast<std::uint8_t>(side * 31 + i * 7));
        }
    }
    return data;
}

TEST(EveryLevelTest, EveryLevelOfEveryKindIsWrittenAndCompared) {
    test::TempFolder dir;
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        test::DdsDescription header = kind.header;
        header.width = 8;
        header.height = 8;
        header.mipMapCount = kLevels;
        const QString name = QString("k%1").arg(&kind - kKinds);
        const QString dds = dir.filePath(name + ".dds");
        {
            QFile file(dds);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            const auto bytes = test::BuildDds(header, chainData(kind));
            file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        }
        const CliRun all =
            test::RunCliText({"convert", "--all-levels", dds, dir.filePath(name + ".png")});
        ASSERT_EQ(all.status, 0) << all.err.toStdString();
        for (int level = 0; level < kLevels; ++level) {
            const QString out = dir.filePath(QString("%1_%2.png").arg(name).arg(level));
            EXPECT_EQ(QImage(out).size(), QSize(kSides[level], kSides[level])) << level;
            const CliRun same =
                test::RunCliText({"compare", "--level", QString::number(level), dds, out});
            EXPECT_EQ(same.status, 0) << level << same.err.toStdString();
            EXPECT_TRUE(same.out.contains("are identical")) << level << same.out.toStdString();
        }
        EXPECT_FALSE(QFile::exists(dir.filePath(name + "_4.png")));
        // Level 0 of the chain is the window's image.
        ASSERT_EQ(test::RunCliText({"convert", dds, dir.filePath(name + "-first.png")}).status, 0);
        const CliRun first = test::RunCliText(
            {"compare", dir.filePath(name + "-first.png"), dir.filePath(name + "_0.png")});
        EXPECT_TRUE(first.out.contains("are identical")) << first.out.toStdString();
    }
}

}  // namespace
}  // namespace texmill
