#include "interchange/CompressedSave.h"

#include <QDir>
#include <QTemporaryDir>

#include <vector>

#include "codecs/BlockCopy.h"
#include "codecs/PtxRepack.h"
#include "codecs/TextureLevels.h"
#include "codecs/formats/TgaLayout.h"
#include "image/ImageSides.h"
#include "util/AtomicFileSink.h"
#include "util/CommandError.h"
#include "util/DecodeError.h"
#include "util/InputFile.h"
#include "util/InterruptCleanup.h"
#include "workspace/FileNames.h"

namespace texmill {

namespace {

// A private folder (removed by an interrupt too) holding the image as the compressor's TGA, 32-bit
// with `withAlpha` (the grid's alpha bytes as they are) and 24-bit without, which the compressor
// reads as opaque; removed with everything in it when the object goes away.
class CompressorFolder {
public:
    CompressorFolder(const ImageStore& store, bool withAlpha)
        : work_(QDir::temp().filePath(QStringLiteral("texmill-XXXXXX"))) {
        if (store.ImageWidth < 1 || store.ImageHeight < 1) {
            throw CommandError("There is no image to save.");
        }
        if (!work_.isValid()) {
            throw FileError("Cannot make a temporary folder for the compressor: " +
                            work_.errorString().toStdString());
        }
        // Removed by an interrupt too, with whatever the compressor left there.
        interrupted_ = InterruptCleanup::folder(encodePath(work_.path()));
        AtomicFileSink tga(
            encodePath(QDir(work_.path()).filePath(QLatin1String(kCompressorInput))));
        WriteTGA(store, withAlpha, tga);
        tga.commit();
    }

    // Runs the compressor and returns the path of the DDS it left.
    std::string compress(Compressor& compressor) {
        compressor.compress(work_.path(), QLatin1String(kCompressorInput));
        const std::string ddsPath =
            encodePath(QDir(work_.path()).filePath(QLatin1String(kCompressorOutput)));
        if (!isRegularFile(ddsPath)) {
            throw CommandError("The compressor ended without writing " +
                               std::string(kCompressorOutput) + ".");
        }
        return ddsPath;
    }

private:
    QTemporaryDir work_;
    InterruptCleanup interrupted_;
};

}  // namespace

void SaveCompressedPtxFile(const ImageStore& store, const PtxWriteSettings& settings,
                           std::optional<CompressedFormat> blocks, Compressor& compressor,
                           const std::string& path) {
    CompressorFolder folder(store, blocks ? store.HasAlpha : true);
    const bool keepsAlpha = blocks ? *blocks == CompressedFormat::Dxt5 : store.HasAlpha;
    const std::string ddsPath = folder.compress(compressor);
    InputFile dds(ddsPath);
    WithRefusalPath(ddsPath, [&] {
        // The whole file is checked before the PTX file is created.
        const DdsChain chain =
            CheckCompressorOutput(dds, store.ImageWidth, store.ImageHeight, settings.mipLevels);
        AtomicFileSink sink(path);
        WriteCompressedPTX(dds, chain, keepsAlpha, settings.fade, sink, settings.packing);
        sink.commit();
    });
}

void SaveCompressedDdsFile(const ImageStore& store, CompressedFormat format, int mipSetting,
                           Compressor& compressor, const std::string& path) {
    CompressorFolder folder(store, store.HasAlpha);
    const std::string ddsPath = folder.compress(compressor);
    InputFile dds(ddsPath);
    WithRefusalPath(ddsPath, [&] {
        // The whole file is read and checked before the target is created.
        std::vector<std::uint8_t> levels(static_cast<std::size_t>(dds.size()));
        const TextureLevels chain = ReadTextureLevels(dds, ReadPolicy::Copy, {levels, {}});
        const PixelFormat wanted =
            format == CompressedFormat::Dxt1 ? PixelFormat::Dxt1 : PixelFormat::Dxt5;
        if (chain.container != Container::Dds || chain.format != wanted) {
            throw DecodeError(Refusal::UnsupportedKind,
                              std::string("The compressor's file does not hold the ") +
                                  (format == CompressedFormat::Dxt1 ? "DXT1" : "DXT5") +
                                  " blocks it was asked for.");
        }
        if (chain.width != store.ImageWidth || chain.height != store.ImageHeight ||
            chain.levels != FullChainLength(chain.width, chain.height)) {
            throw DecodeError(
                Refusal::Damaged,
                "The compressor's file is " + SidesText(chain.width, chain.height) + " with " +
                    std::to_string(chain.levels) + " levels, not " +
                    SidesText(store.ImageWidth, store.ImageHeight) + " with " +
                    std::to_string(FullChainLength(store.ImageWidth, store.ImageHeight)) + ".");
        }
        AtomicFileSink sink(path);
        WriteDdsBlocks(chain, CopiedLevelCount(chain.levels, mipSetting), sink);
        sink.commit();
    });
}

}  // namespace texmill
