/*
 * Checks how RGB2Bitm copies an image from the workspace's grid into its two preview bitmaps, and
 * what state and index limits a new workspace has. The fixture writes a known pattern into the
 * grid, sizes the previews and fills them with marker colours; tests then compare each pixel with
 * the pattern computed again. The grid is addressed row first from 1, the bitmaps x first from 0.
 * The last two tests use an empty workspace of their own.
 */
#include "workspace/TextureWorkspace.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include "util/CommandError.h"

namespace texmill {
namespace {

// A workspace holding a 3 x 2 image whose cell (y, x) is R = 10y + x,
// G = 100 + R, B = 200 + R - 50, A = 7 * R.
class WorkspaceWithImage : public ::testing::Test {
protected:
    void SetUp() override {
        ws.ImageWidth = 3;
        ws.ImageHeight = 2;
        for (int y = 1; y <= 2; ++y) {
            for (int x = 1; x <= 3; ++x) {
                auto cell = ws.PixelGrid.cell(y, x);
                // Runs from 11 to 23 with no repeats, so swapped rows and columns show: cell (1,
                // 2) is 12, cell (2, 1) is 21. Alpha reaches at most 7 * 23 = 161 and fits a byte.
                const int r = 10 * y + x;
                cell[0] = r;
                cell[1] = 100 + r;
                cell[2] = 150 + r;
                cell[3] = 7 * r;
            }
        }
        // Comes after the image size is set. The fills that follow match no pixel of the pattern,
        // so an untouched bitmap cannot look copied.
        ws.resizePreviews();
        ws.RgbPreview.fill(QColor(1, 2, 3));
        ws.AlphaPreview.fill(QColor(4, 5, 6));
    }

    bool colourCopied() const {
        for (int y = 1; y <= 2; ++y) {
            for (int x = 1; x <= 3; ++x) {
                const int r = 10 * y + x;
                if (ws.RgbPreview.pixel(x - 1, y - 1) != qRgb(r, 100 + r, 150 + r)) {
                    return false;
                }
            }
        }
        return true;
    }
    bool alphaCopied() const {
        for (int y = 1; y <= 2; ++y) {
            for (int x = 1; x <= 3; ++x) {
                const int a = 7 * (10 * y + x);
                // Alpha is shown as grey, the same value in all three channels.
                if (ws.AlphaPreview.pixel(x - 1, y - 1) != qRgb(a, a, a)) {
                    return false;
                }
            }
        }
        return true;
    }

    TextureWorkspace ws;
};

TEST_F(WorkspaceWithImage, RGB2BitmRefreshesOnlyTheBitmapsItsSelectorNames) {
    struct Case {
        const char* selector;
        bool colour, alpha;
    };
    const Case cases[] = {
        {"RGB", true, false},   {"A", false, true}, {"Both", true, true},   {"rgb", false, false},
        {"both", false, false}, {"", false, false}, {"RGBA", false, false},
    };
    for (const auto& c : cases) {
        // Without this reset, a copy made for an earlier selector would count for this one.
        ws.RgbPreview.fill(QColor(1, 2, 3));
        ws.AlphaPreview.fill(QColor(4, 5, 6));
        ws.RGB2Bitm(c.selector);
        EXPECT_EQ(colourCopied(), c.colour) << c.selector;
        EXPECT_EQ(alphaCopied(), c.alpha) << c.selector;
        if (!c.colour) {
            // A partial copy would also make colourCopied() false; the marker in the first pixel
            // shows that the copy did not even begin.
            EXPECT_EQ(ws.RgbPreview.pixel(0, 0), qRgb(1, 2, 3)) << c.selector;
        }
        if (!c.alpha) {
            EXPECT_EQ(ws.AlphaPreview.pixel(0, 0), qRgb(4, 5, 6)) << c.selector;
        }
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "cursor put back: " << c.selector;
    }
}

TEST_F(WorkspaceWithImage, RGB2BitmRefusesBitmapsSmallerThanTheImage) {
    // One column short of the 3 x 2 image. The override cursor must be gone after the exception
    // too.
    ws.RgbPreview = QImage(2, 2, QImage::Format_BGR888);
    EXPECT_THROW(ws.RGB2Bitm("RGB"), CommandError);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(TextureWorkspace, StartsEmptyWithTheWholePreviewArea) {
    TextureWorkspace ws;
    EXPECT_EQ(ws.properties(), ImageProperties{});
    EXPECT_EQ(ws.PreviewRect, PreviewRect{});
    EXPECT_EQ(ws.ScratchBuffer.size(), 16u * 1024 * 1024);
    EXPECT_EQ(ws.PackedBuffer.size(), 16u * 1024 * 1024);
    EXPECT_EQ(ws.PixelGrid.cell(2049, 2049)[3], 0);
}

TEST(TextureWorkspace, EveryIndexOutsideTheStorageIsRefused) {
    TextureWorkspace ws;
    EXPECT_THROW(ws.PixelGrid.cells(0, 1, 1), CommandError);
    EXPECT_THROW(ws.PixelGrid.cells(2050, 1, 1), CommandError);
    EXPECT_THROW(ws.PixelGrid.cells(1, 0, 1), CommandError);
    // Starts on the last column, but two cells would reach 2050.
    EXPECT_THROW(ws.PixelGrid.cells(1, 2049, 2), CommandError);
    EXPECT_THROW(ws.PixelGrid.cells(1, 1, -1), CommandError);
    EXPECT_NO_THROW(ws.PixelGrid.cells(2049, 1, 2049));
    // Ends one byte past the buffer. In the next check SIZE_MAX + 2 wraps round to 1, so a limit
    // test that simply added the two would let it through.
    EXPECT_THROW(ws.ScratchBuffer.span(16u * 1024 * 1024 - 3, 4), CommandError);
    EXPECT_THROW(ws.PackedBuffer.span(SIZE_MAX, 2), CommandError);
    // An empty span right at the end is allowed.
    EXPECT_NO_THROW(ws.ScratchBuffer.span(16u * 1024 * 1024, 0));
    EXPECT_THROW(ws.MipPlanes.row(4, 1, 1, 1), CommandError);
    EXPECT_THROW(ws.MipPlanes.row(0, 2050, 1, 1), CommandError);
    // The last plane, its last row and the full width: the largest request that fits.
    EXPECT_NO_THROW(ws.MipPlanes.row(3, 2049, 1, 2049));
}

}  // namespace
}  // namespace texmill
