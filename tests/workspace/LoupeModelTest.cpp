// The loupe without a display: zoom steps and the pixel under the
// cursor at each zoom, the levels of a PTX file with packed levels read
// whole, the channel views, what the blocks say about a texel, the
// compressed preview measured against its picture, and which of the
// preview worker's runs get delivered.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <array>
#include <memory>

#include "codecs/ReadTexture.h"
#include "support/TempFolder.h"
#include "tests/codecs/LzssPacker.h"
#include "tests/codecs/TextureBuilder.h"
#include "workspace/LoupeModel.h"
#include "workspace/LoupePreviewWorker.h"
#include "workspace/ZoomView.h"

namespace texmill {
namespace {

using Bytes = std::vector<std::uint8_t>;

// ---- Zoom and the pixel under the cursor ----------------------------------

TEST(ZoomViewTest, StepsGoByScaleWithFitInItsPlace) {
    // The steps expected after one zoom in and one zoom out from `from`. At either end of the
    // range the step stays as it was, so the expected step equals the starting one there.
    struct Row {
        const char* name;
        QSize image;
        ZoomStep from;
        ZoomStep in;
        ZoomStep out;
    };
    // A 512 x 400 view: a 256 image fits at 1.5625, a 2048 image at 0.195.
    const Row rows[] = {
        {"small image, fit to in", {256, 256}, ZoomStep::Fit, ZoomStep::X2, ZoomStep::X1},
        {"small image, 2x", {256, 256}, ZoomStep::X2, ZoomStep::X4, ZoomStep::Fit},
        {"small image, 1:1 is the end", {256, 256}, ZoomStep::X1, ZoomStep::Fit, ZoomStep::X1},
        {"large image, fit", {2048, 2048}, ZoomStep::Fit, ZoomStep::X1, ZoomStep::Fit},
        {"large image, 1:1 out to fit", {2048, 2048}, ZoomStep::X1, ZoomStep::X2, ZoomStep::Fit},
        {"16x is the end", {2048, 2048}, ZoomStep::X16, ZoomStep::X16, ZoomStep::X8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each direction starts from a fresh view, so the zoom in cannot change where the zoom out
        // begins. Fit takes its place by its scale: 1.5625 lies between 1:1 and 2x, so a small
        // image passes through it, while 0.195 lies below 1:1 and makes it the last step out.
        const auto make = [&] {
            ZoomView view;
            view.setViewport({512, 400});
            view.setImageSize(row.image);
            view.setStep(row.from);
            return view;
        };
        ZoomView in = make();
        in.zoomIn({10, 10});
        EXPECT_EQ(in.step(), row.in);
        ZoomView out = make();
        out.zoomOut({10, 10});
        EXPECT_EQ(out.step(), row.out);
    }
}

TEST(ZoomViewTest, TheWheelKeepsThePixelUnderTheCursorAtEveryZoom) {
    ZoomView view;
    view.setViewport({500, 300});
    view.setImageSize({1024, 512});
    const QPointF cursor(123.5, 77.25);
    const std::optional<QPoint> start = view.pixelAt(cursor);
    ASSERT_TRUE(start);
    // Fit is 500 / 1024 = 0.488 here, below 1:1, so from fit five zooms pass 1, 2, 4 and 8 and end
    // at 16.
    for (int i = 0; i < 5; ++i) {
        view.zoomIn(cursor);
        SCOPED_TRACE(ZoomName(view.step()));
        EXPECT_EQ(view.pixelAt(cursor), start);
        // Each image pixel covers scale x scale view pixels exactly.
        const QRectF placed = view.imageRect();
        const double s = view.scale();
        // The view position of the pixel's top left corner, from the placed image and the scale.
        // The probes below stay 0.01 inside or outside the pixel's border, because a point exactly
        // on it could fall to either side through rounding.
        const QPointF corner = placed.topLeft() + QPointF(start->x() * s, start->y() * s);
        EXPECT_EQ(view.pixelAt(corner + QPointF(0.01, 0.01)), start);
        EXPECT_EQ(view.pixelAt(corner + QPointF(s - 0.01, s - 0.01)), start);
        EXPECT_EQ(view.pixelAt(corner + QPointF(s + 0.01, 0.01)),
                  QPoint(start->x() + 1, start->y()));
    }
    EXPECT_EQ(view.step(), ZoomStep::X16);
}

TEST(ZoomViewTest, PanningStopsAtTheEdgesAndSmallImagesStayCentred) {
    ZoomView view;
    view.setViewport({100, 100});
    view.setImageSize({64, 64});
    view.setStep(ZoomStep::X8);
    // At 8x the image is 512 wide in a view of 100, so it can pan, but a huge pan must stop with
    // the image's edge on the view's edge. After the opposite pan the left edge is at 100 - 512 =
    // -412, and (99.5 + 412) / 8 = 63.9 reads as pixel 63.
    view.panBy({10000, 10000});
    EXPECT_EQ(view.pixelAt({0.5, 0.5}), QPoint(0, 0));
    view.panBy({-10000, -10000});
    EXPECT_EQ(view.pixelAt({99.5, 99.5}), QPoint(63, 63));
    EXPECT_EQ(view.imageRect().bottomRight(), QPointF(100, 100));

    view.setStep(ZoomStep::X1);
    // An image smaller than the view leaves (100 - 64) / 2 = 18 on each side, whatever the earlier
    // pan was, and panning does not move it. The point (10, 10) then lies in the margin, where
    // there is no pixel.
    EXPECT_EQ(view.imageRect(), QRectF(18, 18, 64, 64));
    view.panBy({30, 30});
    EXPECT_EQ(view.imageRect(), QRectF(18, 18, 64, 64));
    EXPECT_FALSE(view.pixelAt({10, 10}));
}

// ---- Levels of a file -------------------------------------------------------

// A DXT5 block of one colour and one alpha: c0 = colour > c1 = 0 (four
// colours, every index 0), a0 = alpha > a1 = 0 (every code 0).
Bytes solidBlock(std::uint16_t colour, std::uint8_t alpha) {
    // Colours are stored low byte first, so 0xF800 becomes 00 F8. Both arguments must be above 0:
    // with 0 the endpoints would be equal and the block would no longer be in the modes described
    // above.
    return {alpha, 0, 0, 0, 0, 0, 0, 0, std::uint8_t(colour), std::uint8_t(colour >> 8),
            0,     0, 0, 0, 0, 0};
}

Bytes solidLevel(int width, int height, std::uint16_t colour, std::uint8_t alpha) {
    Bytes level;
    // Sides round up to whole blocks, so the 2 x 2 and 1 x 1 levels still take one block of 16
    // bytes: (1 + 3) / 4 = 1.
    for (int i = 0; i < ((width + 3) / 4) * ((height + 3) / 4); ++i) {
        const Bytes block = solidBlock(colour, alpha);
        level.insert(level.end(), block.begin(), block.end());
    }
    return level;
}

// Red of each level as Texmill reads 5-bit red r: r << 3.
constexpr std::array<std::uint16_t, 5> kLevelColours = {0xF800, 0x8000, 0x4000, 0x2000, 0x0800};

// A 16 x 16 DXT5 PTX of five levels, levels 0, 2 and 3 packed; one colour
// per level.
Bytes packedChainPtx() {
    test::PtxDescription d;
    d.width = 16;
    d.height = 16;
    d.levelCount = 5;
    Bytes file = test::BuildPtx(d, {});
    // Only the first 16 bytes of the built file are kept as its header; the levels are appended by
    // hand below, so that each can be packed or not.
    file.resize(16);
    for (int level = 0; level < 5; ++level) {
        const int side = 16 >> level;
        const Bytes data = solidLevel(side, side, kLevelColours[level], std::uint8_t(200 - level));
        const bool packed = level == 0 || level == 2 || level == 3;
        const Bytes stored = packed ? test::PackLzss(data) : data;
        // Two 32-bit numbers come before each level's data, low byte first: the unpacked size,
        // then the packed size, where 0 marks a level stored as it is. Level 4, for example, has
        // 16 and 0 before its single block.
        const std::uint32_t fields[2] = {std::uint32_t(data.size()),
                                         packed ? std::uint32_t(stored.size()) : 0};
        for (std::uint32_t field : fields) {
            for (int i = 0; i < 4; ++i) {
                file.push_back(std::uint8_t(field >> (8 * i)));
            }
        }
        file.insert(file.end(), stored.begin(), stored.end());
    }
    return file;
}

// The tests write a file, read it into the store with ReadTextureFile, and then give both the path
// and the store to OpenShownLevels. The read has to come first, because the levels of the file are
// offered only while the store still holds the picture read from it.
class ShownFileTest : public ::testing::Test {
protected:
    // Each call uses the same name, so a second write in one test reuses the path of the first.
    std::string write(const Bytes& bytes) {
        return folder.write(QStringLiteral("t.ptx"), bytes).toStdString();
    }

    test::TempFolder folder;
    std::unique_ptr<ImageStore> store = std::make_unique<ImageStore>();
};

TEST_F(ShownFileTest, PageDownStepsThroughEveryLevelOfAPackedChain) {
    const std::string path = write(packedChainPtx());
    ReadTextureFile(path, *store);
    LoupeModel model(OpenShownLevels(path, *store));
    ASSERT_EQ(model.levelCount(), 5);
    for (int level = 0; level < 5; ++level) {
        SCOPED_TRACE(level);
        ASSERT_EQ(model.level(), level);
        EXPECT_TRUE(model.levelError().isEmpty()) << model.levelError().toStdString();
        const int side = 16 >> level;
        EXPECT_EQ(model.sides().width, side);
        EXPECT_EQ(model.pixels().size(), std::size_t(side * side * 4));
        // The top five bits of the colour moved to the top of a byte: 0x0800 gives 8, which is red
        // 1 shifted left by 3. Colour and alpha both differ from level to level, so a wrong level
        // cannot pass for the right one.
        const std::uint8_t red = std::uint8_t((kLevelColours[level] >> 8) & 0xF8);
        EXPECT_EQ(Bytes(model.pixels().begin(), model.pixels().begin() + 4),
                  (Bytes{red, 0, 0, std::uint8_t(200 - level)}));
        model.nextLevel();
    }
    // The loop asked for a next level five times, the last time from level 4, which must stay put.
    // A negative level is likewise brought back to 0.
    EXPECT_EQ(model.level(), 4);
    EXPECT_EQ(model.levelText(), QStringLiteral("Level 4 (0 to 4): 1 x 1"));
    model.setLevel(-3);
    EXPECT_EQ(model.level(), 0);
}

TEST_F(ShownFileTest, AnImageChangedSinceItWasReadIsOneLevel) {
    const std::string path = write(packedChainPtx());
    ReadTextureFile(path, *store);
    // Flips the lowest bit of one red value, 248 to 249. The grid counts from 1, so cell (3, 3) is
    // the texel at x 2, y 2 in the model's pixels. With the store no longer matching the file, the
    // changed picture is shown alone; without a path there is also just one level.
    store->PixelGrid.cell(3, 3)[0] ^= 1;
    LoupeModel model(OpenShownLevels(path, *store));
    EXPECT_EQ(model.levelCount(), 1);
    EXPECT_EQ(model.pixels()[(2 * 16 + 2) * 4], 248 ^ 1);
    EXPECT_EQ(LoupeModel(OpenShownLevels(std::nullopt, *store)).levelCount(), 1);
}

TEST_F(ShownFileTest, ALaterLevelThatCannotBeReadSaysWhy) {
    Bytes file = packedChainPtx();
    // The last level loses its last bytes; the reader needs only level 0.
    file.resize(file.size() - 3);
    const std::string path = write(file);
    ReadTextureFile(path, *store);
    LoupeModel model(OpenShownLevels(path, *store));
    ASSERT_EQ(model.levelCount(), 5);
    EXPECT_TRUE(model.levelError().isEmpty());
    EXPECT_EQ(model.pixels()[0], 248);
    // The missing bytes belong to level 4, yet level 2 is refused as well, while level 0 still
    // shows. The refused level has no pixels and no image but keeps its size, 16 >> 2 = 4, so the
    // text can name it.
    model.setLevel(2);
    EXPECT_TRUE(model.pixels().empty());
    EXPECT_TRUE(model.image().isNull());
    EXPECT_EQ(model.sides().width, 4);
    EXPECT_TRUE(
        model.levelText().startsWith(QStringLiteral("Level 2 (0 to 4): 4 x 4 cannot be shown: ")))
        << model.levelText().toStdString();
    EXPECT_FALSE(model.levelError().isEmpty());
}

TEST_F(ShownFileTest, OnlyThePreviewWorkersLatestRunIsDelivered) {
    const std::string path = write(packedChainPtx());
    ReadTextureFile(path, *store);
    LoupeModel model(OpenShownLevels(path, *store));
    // Declared after the model, the worker is destroyed before it; its result is found in that
    // model once `arrived` has been emitted.
    LoupePreviewWorker worker(model);
    QSignalSpy arrived(&worker, &LoupePreviewWorker::arrived);
    QSignalSpy failed(&worker, &LoupePreviewWorker::failed);

    // A run superseded by one for another level is never seen.
    ASSERT_TRUE(worker.start());
    // The two runs are for levels of different sizes, so the preview's width tells which one came
    // through: 16 for level 0, 8 for level 1.
    model.setLevel(1);
    ASSERT_TRUE(worker.start());
    EXPECT_TRUE(worker.running());
    ASSERT_TRUE(arrived.wait(60000));
    // This wait is meant to time out: it keeps the event loop going for a second so that a late
    // second delivery would be caught.
    EXPECT_FALSE(arrived.wait(1000)) << "the superseded run was delivered";
    EXPECT_FALSE(worker.running());
    ASSERT_TRUE(model.preview());
    EXPECT_EQ(model.preview()->width, 8);

    // A cancelled run delivers nothing.
    model.setLevel(0);
    ASSERT_TRUE(worker.start());
    worker.cancel();
    EXPECT_FALSE(worker.running());
    EXPECT_FALSE(arrived.wait(1000)) << "the cancelled run was delivered";
    // The preview of level 1 from the first half must be gone too, so nothing stands in for the
    // cancelled run.
    EXPECT_FALSE(model.preview());

    // Counted over all three runs of this worker: the superseded and the cancelled run are not
    // reported as failures either.
    EXPECT_EQ(arrived.count(), 1);
    EXPECT_EQ(failed.count(), 0);

    // A level that cannot be read starts nothing.
    Bytes cut = packedChainPtx();
    cut.resize(cut.size() - 3);
    const std::string cutPath = write(cut);
    ReadTextureFile(cutPath, *store);
    LoupeModel cutModel(OpenShownLevels(cutPath, *store));
    cutModel.setLevel(2);
    LoupePreviewWorker cutWorker(cutModel);
    EXPECT_FALSE(cutWorker.start());
    EXPECT_FALSE(cutWorker.running());
}

TEST_F(ShownFileTest, ThePixelTextNamesTheBlockItsEndpointsModeAndIndex) {
    // An 8 x 4 DXT5 level of two blocks; the second: red over blue, four
    // colours, texel (1, 2) of the block has index 2; alpha 255 over 0 with
    // code 5 for that texel; the first block's colours are in three-colour
    // mode (c0 < c1).
    Bytes first = {0, 255, 0, 0, 0, 0, 0, 0, 0x1F, 0x00, 0x00, 0xF8, 0, 0, 0, 0};
    Bytes second = {255, 0, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
    // Texel 9 counted row by row. Colour indices take one byte per row after the 8 alpha bytes and
    // the 4 endpoint bytes, so row 2 is byte 14, and column 1 puts index 2 in bits 2 and 3: the
    // byte is 8.
    const int k = 2 * 4 + 1;
    second[8 + 4 + k / 4] = std::uint8_t(2 << (2 * (k % 4)));
    // The 3-bit code of texel 9 sits in bits 27..29 of the 48-bit codes.
    const std::uint64_t codes = std::uint64_t(5) << (3 * k);
    // The codes go in low byte first after the two alpha endpoints. Code 5 shifted by 27 is
    // 0x28000000, so only byte 5 of the block becomes nonzero, 0x28, and the other texels keep
    // code 0.
    for (int i = 0; i < 6; ++i) {
        second[std::size_t(2 + i)] = std::uint8_t(codes >> (8 * i));
    }
    Bytes blocks = first;
    blocks.insert(blocks.end(), second.begin(), second.end());
    const std::string path = write(test::BuildPtx({1, 32, 8, 4, 1, {}, 0, {}}, blocks));
    ReadTextureFile(path, *store);
    LoupeModel model(OpenShownLevels(path, *store));

    // Index 2 in four-colour mode: (2 * red + blue) / 3; code 5 of eight
    // values: (3 * 255 + 4 * 0 + 3) / 7 = 109.
    EXPECT_EQ(model.describePixel({5, 2}),
              QStringLiteral("x 5  y 2   R 165  G 0  B 83  A 109   block 1, 0: c0 f800 (248, 0, 0)"
                             "  c1 001f (0, 0, 248)  four colours, index 2   alpha a0 255  a1 0"
                             "  eight values, code 5"));
    EXPECT_EQ(model.describePixel({0, 0}),
              QStringLiteral("x 0  y 0   R 0  G 0  B 248  A 0   block 0, 0: c0 001f (0, 0, 248)"
                             "  c1 f800 (248, 0, 0)  three colours, index 0   alpha a0 0  a1 255"
                             "  six values, code 0"));
    // One past the last column, 7: no pixel, so no text.
    EXPECT_EQ(model.describePixel({8, 0}), QString());
}

// ---- Channel views ----------------------------------------------------------

TEST(ChannelImageTest, EachViewShowsItsChannel) {
    // The second texel has alpha 0 but a colour of its own, which shows whether a view drops or
    // keeps the colour of a transparent texel.
    const Bytes rgba = {10, 20, 30, 40, 200, 150, 100, 0};
    struct Row {
        Channels channels;
        QRgb first;
        QRgb second;
    };
    const Row rows[] = {
        {Channels::Rgb, qRgb(10, 20, 30), qRgb(200, 150, 100)},
        {Channels::Red, qRgb(10, 10, 10), qRgb(200, 200, 200)},
        {Channels::Green, qRgb(20, 20, 20), qRgb(150, 150, 150)},
        {Channels::Blue, qRgb(30, 30, 30), qRgb(100, 100, 100)},
        {Channels::AlphaGrey, qRgb(40, 40, 40), qRgb(0, 0, 0)},
        {Channels::RgbaOverChecker, qRgba(10, 20, 30, 40), qRgba(200, 150, 100, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(ChannelsName(row.channels));
        const QImage image = ChannelImage(rgba, 2, 1, row.channels);
        EXPECT_EQ(image.pixel(0, 0), row.first);
        EXPECT_EQ(image.pixel(1, 0), row.second);
        // The checker is not mixed into the image: that view keeps the texels' own colour and
        // alpha, unpremultiplied. The other views are opaque.
        EXPECT_EQ(image.hasAlphaChannel(), row.channels == Channels::RgbaOverChecker);
    }
}

// ---- Compressed preview -----------------------------------------------------

TEST(CompressedPreviewTest, ThePreviewIsTheCompressorsBlocksDecodedAndMeasured) {
    const int side = 32;
    Bytes picture(side * side * 4);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            std::uint8_t* p = &picture[std::size_t((y * side + x) * 4)];
            p[0] = std::uint8_t(x * 8);
            p[1] = std::uint8_t(y * 8);
            // x * y wraps at 256, which puts sharp jumps in blue beside the smooth red and green,
            // so the blocks cannot hold the picture exactly.
            p[2] = std::uint8_t((x * y) & 0xFF);
            p[3] = 255;
        }
    }
    const CompressedPreview preview = MakeCompressedPreview({side, side, picture}, false);
    ASSERT_EQ(preview.rgba.size(), picture.size());
    // A full chain from 32 down to 1: 32, 16, 8, 4, 2, 1.
    EXPECT_EQ(preview.blocks->count(), 6);
    EXPECT_EQ(preview.blocks->decode(0, BlockReading::Texmill), preview.rgba);
    EXPECT_FALSE(preview.distance.identical);
    ASSERT_TRUE(preview.distance.psnrRgb);
    EXPECT_GT(*preview.distance.psnrRgb, 25.0);
    EXPECT_LT(preview.distance.ssim, 1.0);
    EXPECT_GT(preview.distance.ssim, 0.8);
    EXPECT_EQ(preview.distance,
              ComparePictures({side, side, picture}, {side, side, preview.rgba}, false));
    // The standard reading is measured too, and these blocks read otherwise
    // there.
    const Bytes standard = preview.blocks->decode(0, BlockReading::Standard);
    EXPECT_EQ(preview.standardDistance,
              ComparePictures({side, side, picture}, {side, side, standard}, false));
    ASSERT_TRUE(preview.standardDistance.psnrRgb);
    // If both readings measured the same, the text check below would pass even with the two
    // figures swapped.
    ASSERT_NE(*preview.standardDistance.psnrRgb, *preview.distance.psnrRgb);

    LoupeModel model(std::make_unique<PictureLevels>(side, side, false, picture));
    model.setPreview(preview);
    // The model's own level is a plain picture, so the block named here comes from the preview: 5
    // / 4 = 1 both ways.
    EXPECT_EQ(model.describePixel({5, 5}).count(QStringLiteral("block 1, 1")), 1);
    // Dereferences psnrRgb, which is why both distances were asserted to have one above.
    const auto figures = [](const PictureDistance& d) {
        return QStringLiteral("PSNR %1 dB  SSIM %2")
            .arg(*d.psnrRgb, 0, 'f', 2)
            .arg(d.ssim, 0, 'f', 4);
    };
    EXPECT_EQ(model.previewText(), QStringLiteral("Compressed: ") + figures(preview.distance) +
                                       QStringLiteral(" as Texmill reads it; ") +
                                       figures(preview.standardDistance) +
                                       QStringLiteral(" standard"));
    model.clearPreview();
    EXPECT_EQ(model.previewText(), QString());
}

}  // namespace
}  // namespace texmill
