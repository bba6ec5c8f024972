/*
 * Writes a caller's RGBA pictures as a PTX file, uncompressed or through the DXT compressor.
 * WritePtxFile wraps writePtx, which checks options and pictures, copies the first picture into an
 * ImageStore, settles alpha, level count and fade colour, and then takes one of two paths. The
 * uncompressed path writes rows straight to the file sink; the compressed one builds a whole DDS
 * in memory and repacks it. In both, given tells whether the caller supplied the levels or they
 * are made from the first picture.
 */
#include "PtxWriting.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "ErrorReport.h"
#include "codecs/PtxRepack.h"
#include "image/FadeMeasure.h"
#include "image/ImageSides.h"
#include "image/ImageStore.h"
#include "image/Resample.h"
#include "nvdxt/Compressor.h"
#include "nvdxt/DdsWriter.h"
#include "nvdxt/LevelEncoder.h"
#include "util/AtomicFileSink.h"
#include "util/ByteSink.h"
#include "util/ByteSource.h"
#include "util/DecodeError.h"

namespace texmill::library {

namespace {

// The largest mip setting texmill-cli convert takes (--mips).
constexpr int kLargestMipSetting = 100;

// Stops at the first alpha below 255, so a single pixel at 254 makes the picture count as
// transparent.
bool hasTransparency(const texmill_image& picture) {
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* row = picture.rgba + picture.stride * static_cast<std::size_t>(y);
        for (int x = 0; x < picture.width; ++x) {
            if (row[4 * x + CellGrid::kAlpha] != 255) {
                return true;
            }
        }
    }
    return false;
}

// The sides texmill-cli convert writes to a .ptx, refused in its words.
void checkSides(int width, int height) {
    const std::string size = SidesText(width, height);
    const std::string advice =
        "add --resize pow2 (to " +
        SidesText(NearestPowerOfTwoSide(width), NearestPowerOfTwoSide(height)) +
        ") or --resize WxH";
    // Size is tested before shape, so 4096 × 4096 is reported as too large although its sides are
    // powers of two, while 100 × 64 falls through to the next check.
    if (width > kLargestSide || height > kLargestSide) {
        throw DecodeError(
            Refusal::TooBig,
            "The picture is " + size + " pixels, larger than 2048 \u00d7 2048: " + advice + ".");
    }
    if (!IsImportSide(width) || !IsImportSide(height)) {
        throw DecodeError(Refusal::ImportFormat,
                          "The picture is " + size +
                              " pixels; a PTX file needs sides that are powers of two from 8 to "
                              "2048: " +
                              advice + ".");
    }
}

void checkPictures(std::span<const texmill_image> levels, bool given) {
    if (levels.empty()) {
        throw ArgumentError("No picture is given");
    }
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const texmill_image& level = levels[i];
        // The side tests come before the stride test because a negative width cast to size_t would
        // turn into a huge number. A stride may be larger than width * 4, which leaves padding
        // between rows.
        if (level.rgba == nullptr || level.width < 1 || level.height < 1 ||
            level.stride < static_cast<std::size_t>(level.width) * 4) {
            throw ArgumentError("Picture " + std::to_string(i) +
                                " has no pixels, a side below 1 or rows closer than its width");
        }
        const int index = static_cast<int>(i);
        // Level 0 sets the chain, and each later level must have exactly the sides LevelSide gives
        // for its index.
        if (i > 0 && (level.width != LevelSide(levels[0].width, index) ||
                      level.height != LevelSide(levels[0].height, index))) {
            throw ArgumentError(
                "Level " + std::to_string(i) + " is " + SidesText(level.width, level.height) +
                ", where the chain has " +
                SidesText(LevelSide(levels[0].width, index), LevelSide(levels[0].height, index)));
        }
    }
    checkSides(levels[0].width, levels[0].height);
    // The length limit holds only for levels the caller supplied; a mip setting may go up to
    // kLargestMipSetting.
    if (given &&
        static_cast<int>(levels.size()) > FullChainLength(levels[0].width, levels[0].height)) {
        throw ArgumentError("More levels are given than a chain of " +
                            SidesText(levels[0].width, levels[0].height) + " has");
    }
}

void checkOptions(const texmill_write_options& options) {
    // The values come from a C caller, whose enums can hold any number, so both ends of each range
    // are tested.
    if (options.encoding < TEXMILL_ENCODING_UNCOMPRESSED ||
        options.encoding > TEXMILL_ENCODING_DXT5 || options.quality < TEXMILL_QUALITY_NORMAL ||
        options.quality > TEXMILL_QUALITY_BEST || options.fade < TEXMILL_FADE_MEASURED ||
        options.fade > TEXMILL_FADE_GIVEN || options.mip_levels < 0 ||
        options.mip_levels > kLargestMipSetting) {
        throw ArgumentError("The write options hold a value out of range");
    }
}

// The picture in a store of its own, as an import leaves it, for the
// writer and the fade measure. Its buffers cost only the pages it uses.
std::unique_ptr<ImageStore> storeOf(const texmill_image& picture, bool hasAlpha) {
    auto store = std::make_unique<ImageStore>();
    for (int y = 0; y < picture.height; ++y) {
        // The grid's cells are addressed from 1, so the picture's pixel (0, 0) lands in row 1,
        // column 1. Only the row's own bytes are copied, without the stride's padding.
        const auto row = store->PixelGrid.cells(y + 1, 1, picture.width);
        const std::uint8_t* from = picture.rgba + picture.stride * static_cast<std::size_t>(y);
        std::copy(from, from + row.size(), row.begin());
    }
    ImageProperties properties;
    properties.ImageWidth = picture.width;
    properties.ImageHeight = picture.height;
    properties.HasAlpha = hasAlpha;
    store->commit(properties);
    return store;
}

dxt::RgbaImage rgbaImageOf(const texmill_image& picture) {
    dxt::RgbaImage image(picture.width, picture.height);
    for (int y = 0; y < picture.height; ++y) {
        // Rows are copied one by one because the source may be padded: at width 8 and stride 40,
        // 32 bytes are taken and 8 skipped.
        const std::uint8_t* from = picture.rgba + picture.stride * static_cast<std::size_t>(y);
        std::copy(from, from + static_cast<std::size_t>(picture.width) * 4, image.pixel(0, y));
    }
    return image;
}

dxt::Quality qualityOf(texmill_quality quality) {
    switch (quality) {
        case TEXMILL_QUALITY_FAST:
            return dxt::Quality::Fast;
        case TEXMILL_QUALITY_BEST:
            return dxt::Quality::Best;
        // Leaves the switch for the Normal return below, which also gives the function a result
        // for a value outside the enum.
        case TEXMILL_QUALITY_NORMAL:
            break;
    }
    return dxt::Quality::Normal;
}

// The compressor's DDS of the picture's whole chain, as the program writes
// it; the PTX takes its blocks in DXT5 and keeps the colour halves alone
// for a picture without alpha.
std::vector<std::uint8_t> compressedDds(std::span<const texmill_image> levels, bool given,
                                        dxt::Quality quality) {
    const dxt::EncodeOptions options{quality, dxt::BlockFormat::Dxt5};
    MemorySink dds;
    // One picture goes to CompressPicture, which produces the DDS in a single call; supplied
    // levels are encoded as they are and need WriteDxtDds to put the header's format and sides to
    // their blocks.
    if (!given) {
        dxt::CompressPicture(rgbaImageOf(levels[0]), options, dxt::kEncodeThreads, dds);
        return dds.bytes();
    }
    std::vector<dxt::RgbaImage> chain;
    for (const texmill_image& level : levels) {
        chain.push_back(rgbaImageOf(level));
    }
    const auto blocks = dxt::EncodeChain(chain, options, dxt::kEncodeThreads);
    dxt::WriteDxtDds(options.format, levels[0].width, levels[0].height, blocks, dds);
    return dds.bytes();
}

void writePtx(const std::string& path, std::span<const texmill_image> levels, bool given,
              const texmill_write_options& options) {
    // Both checks must pass before anything else runs: levels[0] below needs a non-empty span, and
    // the copies trust the pointers, sides and strides.
    checkOptions(options);
    checkPictures(levels, given);
    const texmill_image& first = levels[0];
    // Uncompressed output looks for alpha in the first picture only, so transparency found just in
    // a lower level does not count. For compressed output the chosen encoding decides and the
    // pixels are not looked at.
    const bool hasAlpha = options.encoding == TEXMILL_ENCODING_UNCOMPRESSED
                              ? hasTransparency(first)
                              : options.encoding == TEXMILL_ENCODING_DXT5;
    const auto store = storeOf(first, hasAlpha);
    PtxWriteSettings settings;
    // With supplied levels their count wins and mip_levels has no effect beyond its range check.
    settings.mipLevels = given ? static_cast<int>(levels.size()) : options.mip_levels;
    settings.fade = options.fade == TEXMILL_FADE_GIVEN
                        ? FadeColour{options.fade_red, options.fade_green, options.fade_blue}
                        : MeasureFadeColour(*store);

    if (options.encoding == TEXMILL_ENCODING_UNCOMPRESSED) {
        AtomicFileSink sink(path);
        if (given) {
            std::vector<RgbaRows> rows;
            for (const texmill_image& level : levels) {
                rows.push_back({level.rgba, level.width, level.height, level.stride});
            }
            WriteUncompressedPtxLevels(rows, hasAlpha, settings.fade, sink);
        } else {
            WriteUncompressedPTX(*store, settings, sink);
        }
        // Reached only when the writer returned normally; an exception leaves the sink
        // uncommitted.
        sink.commit();
        return;
    }
    const std::vector<std::uint8_t> bytes =
        compressedDds(levels, given, qualityOf(options.quality));
    MemorySource dds(bytes);
    // The whole file is checked before the PTX file is created.
    const DdsChain chain =
        given ? DdsChain{first.width, first.height, static_cast<int>(levels.size()),
                         static_cast<int>(levels.size())}
              : CheckCompressorOutput(dds, first.width, first.height, settings.mipLevels);
    AtomicFileSink sink(path);
    WriteCompressedPTX(dds, chain, hasAlpha, settings.fade, sink);
    sink.commit();
}

}  // namespace

void WritePtxFile(const std::string& path, std::span<const texmill_image> levels, bool given,
                  const texmill_write_options& options) {
    // Only DecodeError is turned into WriteError, so that ReportFailure gives TEXMILL_ERROR_WRITE
    // and adds no path, where it would otherwise report a refused input. An ArgumentError passes
    // through unchanged and keeps its own status.
    try {
        writePtx(path, levels, given, options);
    } catch (const DecodeError& refusal) {
        // A picture the file cannot hold, or compressor output refused: no
        // file was read, so the words stand alone.
        throw WriteError(refusal.what());
    }
}

}  // namespace texmill::library
