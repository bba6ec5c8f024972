/*
 * Turns a picture, read from a TGA file or copied out of a grid, into a DXT-compressed DDS stream.
 * CompressTgaFile hands its pixels to CompressPicture, which builds the mip chain, encodes it,
 * optionally lets blocks borrow earlier colour data within an error budget, and only then writes.
 * The chain is kept past the encoding because the borrowing step measures its error against those
 * same pixels.
 */
#include "nvdxt/Compressor.h"

#include <sched.h>

#include <algorithm>
#include <thread>
#include <utility>

#include "codecs/formats/TgaLayout.h"
#include "nvdxt/DdsWriter.h"
#include "nvdxt/LevelEncoder.h"
#include "nvdxt/MipChain.h"
#include "nvdxt/PackFriendly.h"
#include "util/AtomicFileSink.h"
#include "util/InputFile.h"

namespace texmill::dxt {

int MachineEncodeThreads() {
    // The processors this process may run on (taskset, a container's
    // cpuset), which can be fewer than the machine has.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // The call can fail where the kernel's mask is wider than cpu_set_t; the fallback may itself
    // return 0, meaning unknown.
    const int usable = sched_getaffinity(0, sizeof(allowed), &allowed) == 0
                           ? CPU_COUNT(&allowed)
                           : static_cast<int>(std::thread::hardware_concurrency());
    return usable <= 0 ? 2 : std::min(usable, kMaxEncodeThreads);
}

RgbaImage PictureFromStore(const ImageStore& store) {
    RgbaImage picture(store.ImageWidth, store.ImageHeight);
    for (int y = 0; y < picture.height; ++y) {
        // The grid counts from 1 and the picture from 0, so grid row y + 1 fills picture row y.
        const auto row = store.PixelGrid.cells(y + 1, 1, picture.width);
        std::copy(row.begin(), row.end(), picture.pixel(0, y));
        if (!store.HasAlpha) {
            for (int x = 0; x < picture.width; ++x) {
                picture.pixel(x, y)[3] = 255;
            }
        }
    }
    return picture;
}

void CompressPicture(RgbaImage picture, const EncodeOptions& options, int threads, ByteSink& sink,
                     const CompressControl& control) {
    // Both sides are taken before the picture is moved into the chain.
    const int width = picture.width;
    const int height = picture.height;
    const std::vector<RgbaImage> chain = BuildMipChain(std::move(picture), options.mipFilter);
    std::vector<LevelBlocks> levels = EncodeChain(chain, options, threads, control);
    // A loss of 0 leaves the encoder's blocks as they are. Otherwise each level is rewritten in
    // place, its budget relative to that level's own error.
    if (options.packLossDb > 0) {
        for (std::size_t level = 0; level < levels.size(); ++level) {
            BorrowEarlierColour(chain[level], options.format, options.packLossDb, threads,
                                levels[level]);
        }
    }
    WriteDxtDds(options.format, width, height, levels, sink);
}

void CompressTgaFile(const std::string& tgaPath, const std::string& ddsPath,
                     const EncodeOptions& options, int threads) {
    RgbaImage picture;
    {
        InputFile file(tgaPath);
        const TgaImage read = ReadTgaPixels(file, TgaSides::Any, picture.rgba);
        picture.width = read.width;
        picture.height = read.height;
    }
    // Opened only once the TGA has been read, so a refused picture never gets as far as an output
    // file.
    AtomicFileSink sink(ddsPath);
    CompressPicture(std::move(picture), options, threads, sink);
    sink.commit();
}

}  // namespace texmill::dxt
