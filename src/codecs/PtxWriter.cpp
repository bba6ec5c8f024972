/*
 * Writes uncompressed PTX files, either from the image in the store or from levels the caller has
 * already made. Both ways write the header, then for each level a record and its rows as B, G, R,
 * A. For the store's image the smaller levels are made here: fillFirstLevel copies the grid into
 * MipPlanes, and buildNextLevel averages each level from the one before in those same planes. The
 * levels must therefore be built in order, and the planes' earlier contents are lost.
 */
#include "codecs/PtxWriter.h"

#include <algorithm>
#include <array>
#include <vector>

#include "codecs/formats/PtxHeader.h"
#include "image/ImageSides.h"
#include "util/CommandError.h"

namespace texmill {

namespace {

int half(int side) {
    return std::max(1, side / 2);
}

struct Level {
    int width;
    int height;
};

// The level's size in bytes, then 0 for a level that is not packed.
void writeRecord(const Level& level, ByteSink& sink) {
    sink.writeU32(static_cast<std::uint32_t>(level.width) *
                  static_cast<std::uint32_t>(level.height) * 4u);
    sink.writeU32(0);
}

// Where each plane's byte goes in an output pixel: B, G, R, A.
constexpr std::size_t kOutputSlot[] = {2, 1, 0, 3};

// Level 1: the grid's channels into the planes, alpha 0 without alpha, and
// the row out as B, G, R, A in the same pass.
void fillFirstLevel(ImageStore& store, std::span<std::uint8_t> out, ByteSink& sink) {
    const int width = store.ImageWidth;
    const auto count = static_cast<std::size_t>(width);
    const bool alpha = store.HasAlpha;
    for (int r = 1; r <= store.ImageHeight; ++r) {
        const auto cells = store.PixelGrid.cells(r, 1, width);
        std::array<std::span<std::uint8_t>, 4> planes;
        for (int channel = 0; channel < 4; ++channel) {
            planes[static_cast<std::size_t>(channel)] = store.MipPlanes.row(channel, r, 1, width);
        }
        for (std::size_t c = 0; c < count; ++c) {
            const std::uint8_t* cell = &cells[c * CellGrid::kCellBytes];
            std::uint8_t* pixel = &out[c * 4];
            const std::uint8_t a = alpha ? cell[CellGrid::kAlpha] : 0;
            // Each value goes to two places: the plane, from which the next level is averaged, and
            // the output pixel, which is written now.
            planes[0][c] = pixel[2] = cell[CellGrid::kRed];
            planes[1][c] = pixel[1] = cell[CellGrid::kGreen];
            planes[2][c] = pixel[0] = cell[CellGrid::kBlue];
            planes[3][c] = pixel[3] = a;
        }
        sink.write(out.first(count * 4));
    }
}

// A level from the one before, in place: cell (r, c) reads rows 2r-1, 2r
// and columns 2c-1, 2c, all at or after (r, c) in row order, so none is
// overwritten before it is read. Where the level before is one cell wide
// or high, only the cells inside it are averaged.
void buildNextLevel(MipPlaneSet& planes, const Level& previous, const Level& level,
                    std::span<std::uint8_t> out, ByteSink& sink) {
    // A side of 1 has no second cell to pair with. The shift divides by the number of cells
    // summed: 2 for four cells, 1 for two and 0 for a single one.
    const bool twoColumns = previous.width > 1;
    const bool twoRows = previous.height > 1;
    const int shift = (twoColumns ? 1 : 0) + (twoRows ? 1 : 0);
    // An odd last column is left out: a width of 5 is followed by 2, which reads columns 1 to 4.
    // Rows are treated the same way.
    const int readWidth = twoColumns ? 2 * level.width : 1;
    const auto count = static_cast<std::size_t>(level.width);
    for (int r = 1; r <= level.height; ++r) {
        const int upper = twoRows ? 2 * r - 1 : r;
        for (int channel = 0; channel < 4; ++channel) {
            const auto top = planes.row(channel, upper, 1, readWidth);
            const auto bottom = planes.row(channel, twoRows ? upper + 1 : upper, 1, readWidth);
            const auto target = planes.row(channel, r, 1, level.width);
            const std::size_t slot = kOutputSlot[channel];
            for (std::size_t c = 0; c < count; ++c) {
                const std::size_t left = twoColumns ? 2 * c : c;
                const std::size_t right = twoColumns ? left + 1 : left;
                unsigned sum = top[left] + (twoColumns ? top[right] : 0u);
                if (twoRows) {
                    sum += bottom[left] + (twoColumns ? bottom[right] : 0u);
                }
                // The shift rounds down: 10 + 11 + 11 + 11 is 43, and 43 >> 2 is 10.
                target[c] = out[c * 4 + slot] = static_cast<std::uint8_t>(sum >> shift);
            }
        }
        // Each channel fills one byte of every output pixel, so the row is complete only after all
        // four channels.
        sink.write(out.first(count * 4));
    }
}

}  // namespace

// Counts halvings of the larger side until it is 2 or less, and at least one. A side of 256 takes
// 7, so 7 levels are written and the last has side 4. A setting of 0 or less, or above that count,
// is ignored.
int UncompressedLevelCount(int width, int height, int mipSetting) {
    int side = std::max(width, height);
    int levels = 0;
    do {
        side /= 2;
        ++levels;
    } while (side > 2);
    if (mipSetting > 0 && mipSetting <= levels) {
        levels = mipSetting;
    }
    return levels;
}

std::uint64_t UncompressedPtxSize(int width, int height, int levels) {
    std::uint64_t size = ptx::kTextureHeaderBytes;
    for (int level = 0; level < levels; ++level) {
        // The 8 is the level's record. A 4 x 4 image with one level takes 16 + 8 + 64 = 88 bytes.
        size += 8 + static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4;
        width = half(width);
        height = half(height);
    }
    return size;
}

void WriteUncompressedPTX(ImageStore& store, const PtxWriteSettings& settings, ByteSink& sink) {
    // The upper bound matters as much as the lower one: the row buffer taken below holds
    // kLargestSide pixels.
    if (store.ImageWidth < 1 || store.ImageHeight < 1 || store.ImageWidth > kLargestSide ||
        store.ImageHeight > kLargestSide) {
        throw CommandError("There is no image to save.");
    }
    const int levels =
        UncompressedLevelCount(store.ImageWidth, store.ImageHeight, settings.mipLevels);
    WritePtxHeader(ptx::kUncompressed, store.HasAlpha, store.ImageWidth, store.ImageHeight, levels,
                   settings.fade, sink);

    // One row of output pixels, assembled before it goes to the sink.
    const auto out = store.ScratchBuffer.span(0, static_cast<std::size_t>(kLargestSide) * 4);
    Level level{store.ImageWidth, store.ImageHeight};
    writeRecord(level, sink);
    fillFirstLevel(store, out, sink);
    for (int l = 2; l <= levels; ++l) {
        // The old sides are kept because the planes still hold that level and buildNextLevel has
        // to know how much of them to read.
        const Level previous = level;
        level = {half(previous.width), half(previous.height)};
        writeRecord(level, sink);
        buildNextLevel(store.MipPlanes, previous, level, out, sink);
    }
}

void WriteUncompressedPtxLevels(std::span<const RgbaRows> levels, bool hasAlpha,
                                const FadeColour& fade, ByteSink& sink) {
    // Must come before the header, which takes its sides from the first level.
    if (levels.empty()) {
        throw CommandError("There is no image to save.");
    }
    WritePtxHeader(ptx::kUncompressed, hasAlpha, levels.front().width, levels.front().height,
                   static_cast<int>(levels.size()), fade, sink);
    // Sized for the first level's rows, so no later level may be wider than the first.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(levels.front().width) * 4);
    for (const RgbaRows& level : levels) {
        writeRecord({level.width, level.height}, sink);
        const auto count = static_cast<std::size_t>(level.width);
        for (int r = 0; r < level.height; ++r) {
            // The stride counts bytes and may exceed width * 4, so each row's start is computed
            // afresh instead of running on from the last cell.
            const std::uint8_t* cell = level.rgba + level.stride * static_cast<std::size_t>(r);
            for (std::size_t c = 0; c < count; ++c, cell += 4) {
                std::uint8_t* pixel = &out[c * 4];
                pixel[0] = cell[CellGrid::kBlue];
                pixel[1] = cell[CellGrid::kGreen];
                pixel[2] = cell[CellGrid::kRed];
                // Without alpha the fourth byte is 0, not 255, the same as fillFirstLevel writes.
                pixel[3] = hasAlpha ? cell[CellGrid::kAlpha] : 0;
            }
            sink.write(std::span(out).first(count * 4));
        }
    }
}

}  // namespace texmill
