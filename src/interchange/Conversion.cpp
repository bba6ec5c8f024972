#include "interchange/Conversion.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "codecs/BlockCopy.h"
#include "codecs/ReadTexture.h"
#include "codecs/TextureLevels.h"
#include "codecs/blocks/LevelDecode.h"
#include "codecs/formats/DdsHeader.h"
#include "codecs/formats/TextureKind.h"
#include "image/AlphaEdit.h"
#include "image/FadeMeasure.h"
#include "image/ImageSides.h"
#include "interchange/BmpImport.h"
#include "interchange/CompressedSave.h"
#include "interchange/ImageFiles.h"
#include "interchange/PictureEdit.h"
#include "interchange/PictureRead.h"
#include "util/AtomicFileSink.h"
#include "util/CommandError.h"
#include "util/DecodeError.h"
#include "util/InputFile.h"
#include "util/InterruptCleanup.h"
#include "util/SourceReading.h"
#include "util/StagedFiles.h"
#include "workspace/FileNames.h"

namespace texmill {

namespace {

enum class InputKind { Texture, Picture };

// A step's failure, already tied to the file it concerns.
struct StepFailure {
    ConversionFailure failure;
};

// Runs one step of a conversion on `file`: whatever it throws is tied to
// that file, unless an inner step tied it already.
template <typename Step>
auto onFile(const std::string& file, Step step) -> decltype(step()) {
    try {
        return step();
    } catch (const StepFailure&) {
        throw;
    } catch (const std::exception& error) {
        throw StepFailure{FailureOf(file, error)};
    }
}

// Pictures are known by their names; PTX and DDS files, and files of any
// other name, are told apart by their content, as in the window.
InputKind inputKindOf(const std::string& path) {
    return IsPictureName(QString::fromStdString(path)) ? InputKind::Picture : InputKind::Texture;
}

void requireAlpha(const ImageStore& store, const char* what) {
    if (!store.HasAlpha) {
        throw CommandError("the image has no alpha " + std::string(what));
    }
}

// The compressor program, or a refusal that says what needed it.
QString requireCompressor(const ConvertOptions& options, const ConvertContext& context,
                          const std::string& purpose) {
    const QString program = options.compressor.program ? decodePath(*options.compressor.program)
                                                       : context.defaultCompressor;
    if (!isRegularFile(encodePath(program))) {
        throw CommandError(purpose + " you need \"" + kCompressorName + "\" (" +
                           encodePath(program) + " is missing)");
    }
    return program;
}

// The first bytes of a texture input say whether its blocks can be copied;
// a DDS file with the DX10 extension copies when its blocks are BC1-BC3.
std::optional<TextureKind> probeTexture(const std::string& path) {
    InputFile file(path);
    std::array<std::uint8_t, dds::kExtendedHeaderBytes> head{};
    return ClassifyForCopy(std::span(head).first(ReadAvailable(file, head)));
}

// Every level of a texture: under Copy for a block copy, which asks whether
// the blocks can be copied; under EveryLevel for decoding them, which takes
// every kind the viewer reads.
TextureLevels readChain(const std::string& path, ReadPolicy policy, ImageStore& store) {
    InputFile file(path);
    return WithRefusalPath(path, [&] {
        return ReadTextureLevels(file, policy,
                                 {store.ScratchBuffer.span(0, store.ScratchBuffer.size()),
                                  store.PackedBuffer.span(0, store.PackedBuffer.size())});
    });
}

// The fade colour a copy keeps: a PTX's own; DDS files carry none.
FadeColour keptFade(const TextureLevels& chain) {
    return chain.container == Container::Ptx ? chain.fade : FadeColour{};
}

void copyToPtx(const std::string& input, const std::string& output, const ConvertOptions& options,
               ImageStore& store) {
    // A PTX keeps its own fade colour. A DDS carries none, so it gets the
    // measured one, as every other input does: the image is read for it
    // before the chain takes the work buffer.
    std::optional<FadeColour> fade = options.fade;
    const std::optional<TextureKind> kind = probeTexture(input);
    if (!fade && (!kind || kind->container != Container::Ptx)) {
        ReadTextureFile(input, store, options.reading);
        fade = MeasureFadeColour(store);
    }
    const TextureLevels chain = readChain(input, ReadPolicy::Copy, store);
    AtomicFileSink sink(output);
    WritePtxBlocks(chain, CopiedLevelCount(chain.levels, options.mipLevels),
                   fade.value_or(keptFade(chain)), sink, options.packing);
    sink.commit();
}

void copyToDds(const std::string& input, const std::string& output, int mipSetting,
               ImageStore& store) {
    const TextureLevels chain = readChain(input, ReadPolicy::Copy, store);
    AtomicFileSink sink(output);
    WriteDdsBlocks(chain, CopiedLevelCount(chain.levels, mipSetting), sink);
    sink.commit();
}

// "add --resize pow2 (to W × H) or --resize WxH": the way out of a size
// refusal, with what pow2 would make of these sides.
std::string resizeAdvice(const QSize& sides) {
    const QSize proposed = NearestPowerOfTwoSides(sides);
    return "add --resize " + std::string(kPowersOfTwoResize) + " (to " +
           SidesText(proposed.width(), proposed.height()) + ") or --resize WxH";
}

// The sides a picture must have to be written: at most 2048, and for a PTX
// file the powers of two the game takes. Sides the user resized to are
// theirs to change, so their refusal names the sides the game takes rather
// than proposing another --resize.
void checkPictureSides(const QSize& sides, OutputKind kind, const PictureEdits& edits) {
    const std::string size = SidesText(sides.width(), sides.height());
    if (sides.width() > kLargestSide || sides.height() > kLargestSide) {
        throw DecodeError(Refusal::TooBig, "The picture is " + size +
                                               " pixels, larger than 2048 \u00d7 2048: " +
                                               resizeAdvice(sides) + ".");
    }
    if (kind != OutputKind::Ptx || (IsImportSide(sides.width()) && IsImportSide(sides.height()))) {
        return;
    }
    if (edits.resize == ResizeKind::Sides) {
        throw DecodeError(Refusal::ImportFormat,
                          "--resize makes the picture " + size +
                              " pixels, but a PTX file needs each side to be 8, 16, 32, 64, "
                              "128, 256, 512, 1024 or 2048.");
    }
    throw DecodeError(Refusal::ImportFormat,
                      "The picture is " + size +
                          " pixels; a PTX file needs sides that are powers of two from 8 to "
                          "2048: " +
                          resizeAdvice(sides) + ".");
}

// Reads the input into the store: a picture through its own memory, turned
// and resized on the way, a texture straight into the grid (and through a
// picture when it is turned or resized).
void readInput(const std::string& input, OutputKind kind, const ConvertOptions& options,
               ImageStore& store, ConvertContext& context) {
    if (inputKindOf(input) == InputKind::Picture) {
        Picture picture;
        PictureEdits edits = options.edits;
        {
            const std::lock_guard lock(context.readerLock);
            picture = ReadPictureFor(input, store, edits);
        }
        picture = EditPicture(std::move(picture), edits);
        // The sides are named as the user asked for them, before pinning.
        WithRefusalPath(input,
                        [&] { checkPictureSides(picture.pixels.size(), kind, options.edits); });
        PlacePicture(picture, store);
        return;
    }
    ReadTextureFile(input, store, options.reading);
    if (options.resizesOrFlips()) {
        PlacePicture(EditPicture(PictureOfGrid(store), options.edits), store);
    }
}

// Zeroes the cells an image used, so that the next file on this store sees
// what a fresh store holds: readers keep the alpha bytes of cells they do
// not fill (DXT1 blocks, BMP images), and the compressor's input carries
// them.
void clearCells(ImageStore& store, int width, int height) {
    width = std::min(width, CellGrid::kSide);
    height = std::min(height, CellGrid::kSide);
    for (int y = 1; y <= height && width > 0; ++y) {
        const auto cells = store.PixelGrid.cells(y, 1, width);
        std::memset(cells.data(), 0, cells.size());
    }
}

// How a conversion runs, chosen from the input's first bytes and the options.
enum class Route { Decode, CopyToPtx, CopyToDds };

Route routeOf(const std::string& input, OutputKind kind, const ConvertOptions& options) {
    const bool compressorAskedFor = (kind == OutputKind::Dds && options.compressor.asked()) ||
                                    (kind == OutputKind::Ptx && options.ptxThroughCompressor());
    if (!OutputKindInfo(kind).texture || options.encoding != TextureEncoding::CopyWhenPossible ||
        options.editsPixels() || compressorAskedFor || inputKindOf(input) != InputKind::Texture) {
        return Route::Decode;
    }
    const std::optional<TextureKind> texture = probeTexture(input);
    if (!texture || !IsBlockFormat(texture->format)) {
        return Route::Decode;
    }
    // A PTX holds only blocks of a layout it has; their copy is a PTX again.
    const bool copiable =
        texture->container == Container::Ptx || FormatInfo(texture->format).ptxHoldsIt;
    if (!copiable) {
        return Route::Decode;
    }
    return kind == OutputKind::Ptx ? Route::CopyToPtx : Route::CopyToDds;
}

// What a DDS output made by the compressor says when the compressor is missing.
std::string ddsPurpose(const std::string& input) {
    if (inputKindOf(input) == InputKind::Texture) {
        const std::optional<TextureKind> texture = probeTexture(input);
        if (texture && IsBlockFormat(texture->format) && !FormatInfo(texture->format).ptxHoldsIt) {
            return std::string(FormatName(texture->format)) +
                   " blocks have no PTX layout and are not copied: to make a DDS file from them";
        }
    }
    return "To make a DDS file from this image";
}

void convert(const std::string& input, const std::string& output, const ConvertOptions& options,
             ImageStore& store, ConvertContext& context) {
    const std::optional<OutputKind> kind = OutputKindOfExtension(LowerExtension(output));
    if (!kind) {
        onFile(input, [] { throw CommandError(UnknownOutputTypeText()); });
    }
    // Found before anything is read, so a missing compressor costs nothing.
    QString program;
    if (*kind == OutputKind::Ptx && options.ptxThroughCompressor()) {
        program = onFile(output, [&] {
            return requireCompressor(options, context, "In order to save compressed PTX images");
        });
    }
    const Route route = onFile(input, [&] { return routeOf(input, *kind, options); });
    if (route == Route::CopyToPtx) {
        onFile(input, [&] { copyToPtx(input, output, options, store); });
        return;
    }
    if (route == Route::CopyToDds) {
        onFile(input, [&] { copyToDds(input, output, options.mipLevels, store); });
        return;
    }
    if (*kind == OutputKind::Dds) {
        const std::string purpose = onFile(input, [&] { return ddsPurpose(input); });
        program = onFile(output, [&] { return requireCompressor(options, context, purpose); });
    }

    onFile(input, [&] { readInput(input, *kind, options, store, context); });
    // What the window's fade edits hold after the same steps: the measured
    // colour, which the mask and the alpha edits leave alone.
    FadeColour fade;
    if (*kind == OutputKind::Ptx) {
        fade = options.fade.value_or(MeasureFadeColour(store));
    }
    if (options.mask) {
        onFile(*options.mask, [&] {
            const std::lock_guard lock(context.readerLock);
            ImportBMP(*options.mask, BmpLayer::Mask, store);
        });
    }
    onFile(input, [&] {
        if (options.invertAlpha) {
            requireAlpha(store, "to invert");
            InvertAlphaBytes(store);
        }
    });
    if (options.clearAlpha) {
        store.HasAlpha = false;
    }
    onFile(output, [&] {
        if (options.maskOut && *kind == OutputKind::Bmp) {
            requireAlpha(store, "to write as a mask");
        }
        // The PTX writer copies DXT5 blocks; a DDS takes DXT1 for an image
        // without alpha unless another format is asked for.
        const CompressedFormat format =
            *kind == OutputKind::Dds
                ? options.compressor.format.value_or(store.HasAlpha ? CompressedFormat::Dxt5
                                                                    : CompressedFormat::Dxt1)
                : CompressedFormat::Dxt5;
        std::optional<ProcessCompressor> compressor;
        if (!program.isEmpty()) {
            const CompressorSettings& settings = options.compressor;
            compressor.emplace(
                program, settings.timeLimitSeconds, nullptr,
                CompressorRequest{format, settings.quality.value_or(CompressionQuality::Normal),
                                  options.mipFilter, settings.packLossDb});
        }
        const ImageWrite write{
            *kind, PtxWriteSettings{options.mipLevels, fade, options.packing, options.mipFilter},
            options.maskOut ? BmpLayer::Mask : BmpLayer::Image, format, options.compressor.format};
        WriteImageFile(store, write, compressor ? &*compressor : nullptr, output);
    });
}

// OUT_0.ext, OUT_1.ext, ...: the level's number before the extension.
std::string levelPath(const std::string& pattern, int level) {
    const std::size_t slash = pattern.rfind('/');
    const std::size_t dot = pattern.rfind('.');
    const std::size_t cut = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                                ? pattern.size()
                                : dot;
    return pattern.substr(0, cut) + "_" + std::to_string(level) + pattern.substr(cut);
}

void writeAllLevels(const std::string& input, const std::string& output,
                    const ConvertOptions& options, ImageStore& store) {
    const TextureLevels chain =
        onFile(input, [&] { return readChain(input, ReadPolicy::EveryLevel, store); });
    const OutputKind kind = *OutputKindOfExtension(LowerExtension(output));
    const int levels = CopiedLevelCount(chain.levels, options.mipLevels);
    // Every level or none: a later level that fails takes the earlier ones,
    // and files they would have replaced stay as they were.
    StagedFiles staged;
    for (int level = 0; level < levels; ++level) {
        const int width = LevelSide(chain.width, level);
        const int height = LevelSide(chain.height, level);
        onFile(input, [&] {
            DecodeLevel(chain.level(level), chain.format, chain.masks, width, height,
                        store.PixelGrid, options.reading);
        });
        ImageProperties accepted;
        accepted.ImageWidth = width;
        accepted.ImageHeight = height;
        accepted.MipLevelCount = chain.levels - level;
        accepted.HasAlpha = chain.hasAlpha;
        accepted.IsBlockCompressed = IsBlockFormat(chain.format);
        store.commit(accepted);
        const std::string path = levelPath(output, level);
        onFile(path, [&] {
            const ImageWrite write{kind, {}, options.maskOut ? BmpLayer::Mask : BmpLayer::Image};
            if (options.maskOut && kind == OutputKind::Bmp) {
                requireAlpha(store, "to write as a mask");
            }
            WriteImageFile(store, write, nullptr, staged.stage(path));
        });
    }
    onFile(output, [&] { staged.commit(); });
}

}  // namespace

std::string ConversionFailure::line() const {
    return kind == Kind::FileAccess ? reason : path + ": " + reason;
}

ConversionFailure FailureOf(const std::string& file, const std::exception& error) {
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
        return {ConversionFailure::Kind::Command, file,
                "Out of memory: there is not enough memory to convert it."};
    }
    if (const auto* refusal = dynamic_cast<const DecodeError*>(&error)) {
        return {ConversionFailure::Kind::Refused, refusal->path().empty() ? file : refusal->path(),
                refusal->what()};
    }
    if (dynamic_cast<const FileError*>(&error) != nullptr) {
        return {ConversionFailure::Kind::FileAccess, file, error.what()};
    }
    return {ConversionFailure::Kind::Command, file, error.what()};
}

void WriteImageFile(ImageStore& store, const ImageWrite& write, Compressor* compressor,
                    const std::string& path) {
    switch (write.kind) {
        case OutputKind::Png:
            ExportPngFile(store, path);
            break;
        case OutputKind::Rgba:
            ExportRawRgbaFile(store, path);
            break;
        case OutputKind::Tga:
            ExportTgaFile(store, path);
            break;
        case OutputKind::Bmp:
            ExportBmpFile(store, write.bmpLayer, path);
            break;
        case OutputKind::Ptx:
            if (compressor != nullptr) {
                SaveCompressedPtxFile(store, write.ptx, write.ptxBlocks, *compressor, path);
            } else {
                SaveUncompressedPtxFile(store, write.ptx, path);
            }
            break;
        case OutputKind::Dds:
            if (compressor == nullptr) {
                throw CommandError("A DDS file is made by the compressor, and none was given");
            }
            SaveCompressedDdsFile(store, write.ddsFormat, write.ptx.mipLevels, *compressor, path);
            break;
    }
}

std::optional<ConversionFailure> ConvertFile(const std::string& input, const std::string& output,
                                             const ConvertOptions& options, ImageStore& store,
                                             ConvertContext& context) {
    // Nothing of an earlier file (its alpha, its sides) may reach this one.
    clearCells(store, store.ImageWidth, store.ImageHeight);
    store.commit(ImageProperties{});
    try {
        convert(input, output, options, store, context);
    } catch (const StepFailure& step) {
        // A refused file may have filled cells of sides it never committed.
        clearCells(store, CellGrid::kSide, CellGrid::kSide);
        store.commit(ImageProperties{});
        return step.failure;
    } catch (const std::exception& error) {
        clearCells(store, CellGrid::kSide, CellGrid::kSide);
        store.commit(ImageProperties{});
        return FailureOf(input, error);
    }
    return std::nullopt;
}

std::optional<ConversionFailure> ConvertAllLevels(const std::string& input,
                                                  const std::string& output,
                                                  const ConvertOptions& options,
                                                  ImageStore& store) {
    try {
        writeAllLevels(input, output, options, store);
    } catch (const StepFailure& step) {
        return step.failure;
    } catch (const std::exception& error) {
        return FailureOf(input, error);
    }
    return std::nullopt;
}

}  // namespace texmill
