#include "cli/CliConvert.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <memory>

#include "cli/CliText.h"
#include "cli/ConvertArguments.h"
#include "cli/MessageCapture.h"
#include "codecs/BgraRows.h"
#include "codecs/BlockCopy.h"
#include "codecs/DecodeError.h"
#include "codecs/FadeText.h"
#include "codecs/ReadTexture.h"
#include "codecs/SourceReading.h"
#include "interchange/AlphaEdit.h"
#include "interchange/BmpImport.h"
#include "interchange/CompressedSave.h"
#include "interchange/ImageFiles.h"
#include "interchange/PngImport.h"
#include "interchange/StandardErrorCapture.h"
#include "util/AtomicFileSink.h"
#include "util/CommandError.h"
#include "util/InputFile.h"
#include "workspace/FadeMeasure.h"
#include "workspace/FileNames.h"

namespace texmill {

namespace {

enum class InputKind { Texture, Tga, Bmp, Png };

const char* const kCompressorName = "nvdxt.exe";

// What the single-file command was asked.
struct Request {
    std::string input;
    std::string output;
    ConvertOptions options;
    bool allLevels = false;
};

// PTX and DDS files are told apart by their content, as in the window.
InputKind inputKindOf(const std::string& path) {
    const std::string extension = LowerExtension(path);
    if (extension == ".tga") {
        return InputKind::Tga;
    }
    if (extension == ".bmp") {
        return InputKind::Bmp;
    }
    return extension == ".png" ? InputKind::Png : InputKind::Texture;
}

void requireAlpha(const ImageStore& store, const char* what) {
    if (!store.HasAlpha) {
        throw CommandError("the image has no alpha " + std::string(what));
    }
}

QString compressorProgram(const ConvertOptions& options, const ConvertContext& context) {
    return options.compressor ? decodePath(*options.compressor) : context.defaultCompressor;
}

// The compressor program, or a refusal that says what needed it.
QString requireCompressor(const ConvertOptions& options, const ConvertContext& context,
                          const std::string& purpose) {
    const QString program = compressorProgram(options, context);
    if (!isRegularFile(encodePath(program))) {
        throw CommandError(purpose + " you need \"" + kCompressorName + "\" (" +
                           plainText(encodePath(program)) + " is missing)");
    }
    return program;
}

// The first bytes of a texture input say whether its blocks can be copied.
std::optional<ChainKind> probeTexture(const std::string& path) {
    InputFile file(path);
    std::array<std::uint8_t, 128> head{};
    const std::size_t got = ReadAvailable(file, head);
    return ProbeChainKind(std::span(head).first(got));
}

LevelChain readChain(const std::string& path, ImageStore& store) {
    InputFile file(path);
    try {
        return ReadLevelChain(file, store.ScratchBuffer.span(0, store.ScratchBuffer.size()),
                              store.PackedBuffer.span(0, store.PackedBuffer.size()));
    } catch (DecodeError& refusal) {
        refusal.setPath(path);
        throw;
    }
}

void copyToPtx(const std::string& input, const std::string& output, const ConvertOptions& options,
               ImageStore& store) {
    const LevelChain chain = readChain(input, store);
    AtomicFileSink sink(output);
    // A copy keeps the blocks, and a PTX its fade colour; measuring one for a
    // DDS would mean decoding them.
    const FadeColour kept = chain.format == ChainFormat::Ptx ? chain.fade : FadeColour{};
    WritePtxBlocks(chain, CopiedLevelCount(chain.levels, options.mipLevels),
                   options.fade.value_or(kept), sink);
    sink.commit();
}

void copyToDds(const std::string& input, const std::string& output, const ConvertOptions& options,
               ImageStore& store) {
    const LevelChain chain = readChain(input, store);
    AtomicFileSink sink(output);
    WriteDdsBlocks(chain, CopiedLevelCount(chain.levels, options.mipLevels), sink);
    sink.commit();
}

void readInput(const std::string& input, ImageStore& store, ConvertContext& context) {
    switch (inputKindOf(input)) {
        case InputKind::Texture:
            ReadTextureFile(input, store);
            break;
        case InputKind::Tga:
            ImportTgaFile(input, store);
            break;
        case InputKind::Bmp: {
            const std::lock_guard lock(context.readerLock);
            ImportBMP(input, BmpLayer::Image, store);
            break;
        }
        case InputKind::Png: {
            const std::lock_guard lock(context.readerLock);
            const StandardErrorCapture libpngErrors;
            ImportPNG(input, store);
            break;
        }
    }
}

// The compressor's blocks as a DDS: the image is saved as a compressed PTX
// in a private folder, whose blocks are then copied.
void saveCompressedDds(const std::string& output, const ConvertOptions& options, ImageStore& store,
                       const QString& program) {
    QTemporaryDir work(QDir::temp().filePath(QStringLiteral("texmill-XXXXXX")));
    if (!work.isValid()) {
        throw FileError("Cannot make a temporary folder for the compressor: " +
                        work.errorString().toStdString());
    }
    const std::string ptxPath = encodePath(QDir(work.path()).filePath(QStringLiteral("dds.ptx")));
    ProcessCompressor compressor(program, options.timeLimitSeconds);
    SaveCompressedPtxFile(store, PtxWriteSettings{options.mipLevels, {}}, compressor, ptxPath);
    copyToDds(ptxPath, output, ConvertOptions{}, store);
}

void writeOutput(OutputKind kind, const std::string& output, const ConvertOptions& options,
                 ImageStore& store, const FadeColour& fade, const QString& compressor) {
    switch (kind) {
        case OutputKind::Png:
            ExportPngFile(store, output);
            break;
        case OutputKind::Rgba:
            ExportRawRgbaFile(store, output);
            break;
        case OutputKind::Tga:
            ExportTgaFile(store, output);
            break;
        case OutputKind::Bmp:
            if (options.maskOut) {
                requireAlpha(store, "to write as a mask");
            }
            ExportBmpFile(store, options.maskOut ? BmpLayer::Mask : BmpLayer::Image, output);
            break;
        case OutputKind::Ptx:
            if (!compressor.isEmpty()) {
                ProcessCompressor process(compressor, options.timeLimitSeconds);
                SaveCompressedPtxFile(store, PtxWriteSettings{options.mipLevels, fade}, process,
                                      output);
            } else {
                SaveUncompressedPtxFile(store, PtxWriteSettings{options.mipLevels, fade}, output);
            }
            break;
        case OutputKind::Dds:
            saveCompressedDds(output, options, store, compressor);
            break;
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
    if ((kind != OutputKind::Ptx && kind != OutputKind::Dds) || options.reencode ||
        options.compressed || options.uncompressed || options.editsPixels() ||
        inputKindOf(input) != InputKind::Texture) {
        return Route::Decode;
    }
    const std::optional<ChainKind> chain = probeTexture(input);
    if (!chain || !chain->layout) {
        return Route::Decode;
    }
    // DXT3 blocks have no PTX layout; a PTX holds only DXT1 or DXT5 blocks.
    const bool copiable = chain->layout != BlockLayout::Dxt3;
    if (!copiable) {
        return Route::Decode;
    }
    return kind == OutputKind::Ptx ? Route::CopyToPtx : Route::CopyToDds;
}

// What a DDS output made by the compressor says when the compressor is missing.
std::string ddsPurpose(const std::string& input) {
    if (inputKindOf(input) == InputKind::Texture) {
        const std::optional<ChainKind> chain = probeTexture(input);
        if (chain && chain->layout == BlockLayout::Dxt3) {
            return "DXT3 blocks have no PTX layout and are not copied: to make a DDS file from "
                   "them";
        }
    }
    return "To make a DDS file from this image";
}

void convert(const std::string& input, const std::string& output, const ConvertOptions& options,
             ImageStore& store, ConvertContext& context, std::string& current) {
    const std::optional<OutputKind> kind = OutputKindOfExtension(LowerExtension(output));
    if (!kind) {
        throw CommandError("unknown output type (use .png, .rgba, .tga, .bmp, .ptx or .dds)");
    }
    // Found before anything is read, so a missing compressor costs nothing.
    QString compressor;
    if (*kind == OutputKind::Ptx && (options.compressed || options.reencode)) {
        current = output;
        compressor = requireCompressor(options, context, "In order to save compressed PTX images");
        current = input;
    }
    const Route route = routeOf(input, *kind, options);
    if (route == Route::CopyToPtx) {
        copyToPtx(input, output, options, store);
        return;
    }
    if (route == Route::CopyToDds) {
        copyToDds(input, output, options, store);
        return;
    }
    if (*kind == OutputKind::Dds) {
        const std::string purpose = ddsPurpose(input);
        current = output;
        compressor = requireCompressor(options, context, purpose);
        current = input;
    }

    readInput(input, store, context);
    // What the window's fade edits hold after the same steps: the measured
    // colour, which the mask and the alpha edits leave alone.
    FadeColour fade;
    if (*kind == OutputKind::Ptx) {
        fade = options.fade.value_or(MeasureFadeColour(store));
    }
    if (options.mask) {
        current = *options.mask;
        const std::lock_guard lock(context.readerLock);
        ImportBMP(*options.mask, BmpLayer::Mask, store);
        current = input;
    }
    if (options.invertAlpha) {
        requireAlpha(store, "to invert");
        InvertAlphaBytes(store);
    }
    if (options.clearAlpha) {
        store.HasAlpha = false;
    }
    current = output;
    writeOutput(*kind, output, options, store, fade, compressor);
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

void writeAllLevels(const Request& request, ImageStore& store, std::string& current) {
    const LevelChain chain = readChain(request.input, store);
    const OutputKind kind = *OutputKindOfExtension(LowerExtension(request.output));
    const int levels = CopiedLevelCount(chain.levels, request.options.mipLevels);
    for (int level = 0; level < levels; ++level) {
        const int width = LevelSide(chain.width, level);
        const int height = LevelSide(chain.height, level);
        const auto bytes = ChainLevel(chain, level);
        if (chain.layout) {
            DecodeBlockLevel(bytes, *chain.layout, width, height, store.PixelGrid);
        } else {
            CopyBgraLevel(bytes, width, height, store.PixelGrid);
        }
        ImageProperties accepted;
        accepted.ImageWidth = width;
        accepted.ImageHeight = height;
        accepted.MipLevelCount = chain.levels - level;
        accepted.HasAlpha = chain.hasAlpha;
        accepted.IsBlockCompressed = chain.layout.has_value();
        store.commit(accepted);
        current = levelPath(request.output, level);
        writeOutput(kind, current, request.options, store, {}, {});
        current = request.input;
    }
}

}  // namespace

std::string LowerExtension(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return "";
    }
    std::string extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

std::optional<OutputKind> OutputKindOfExtension(const std::string& extension) {
    std::string lower = extension;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const std::array<std::pair<const char*, OutputKind>, 6> kKinds = {{
        {".png", OutputKind::Png},
        {".rgba", OutputKind::Rgba},
        {".tga", OutputKind::Tga},
        {".bmp", OutputKind::Bmp},
        {".ptx", OutputKind::Ptx},
        {".dds", OutputKind::Dds},
    }};
    for (const auto& [name, kind] : kKinds) {
        if (lower == name) {
            return kind;
        }
    }
    return std::nullopt;
}

std::optional<std::string> ConvertFile(const std::string& input, const std::string& output,
                                       const ConvertOptions& options, ImageStore& store,
                                       ConvertContext& context) {
    // Nothing of an earlier file (its alpha, its sides) may reach this one.
    clearCells(store, store.ImageWidth, store.ImageHeight);
    store.commit(ImageProperties{});
    std::string current = input;
    const MessageCapture qtMessages;
    try {
        convert(input, output, options, store, context, current);
    } catch (const std::exception& error) {
        // A refused file may have filled cells of sides it never committed.
        clearCells(store, CellGrid::kSide, CellGrid::kSide);
        store.commit(ImageProperties{});
        return failureText(current, error) + qtMessages.said();
    }
    return std::nullopt;
}

int RunConvert(const ConvertArguments& arguments, std::ostream& err) {
    Request request;
    request.input = arguments.operands.at(0);
    request.output = arguments.operands.at(1);
    request.options = arguments.options;
    request.allLevels = arguments.allLevels;

    ConvertContext context;
    context.defaultCompressor =
        QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kCompressorName);
    const auto store = std::make_unique<ImageStore>();
    if (request.allLevels) {
        std::string current = request.input;
        const MessageCapture qtMessages;
        try {
            writeAllLevels(request, *store, current);
        } catch (const std::exception& error) {
            err << plainText(failureText(current, error) + qtMessages.said()) << "\n";
            return kExitFailed;
        }
        return kExitDone;
    }
    const std::optional<std::string> failure =
        ConvertFile(request.input, request.output, request.options, *store, context);
    if (failure) {
        err << plainText(*failure) << "\n";
        return kExitFailed;
    }
    return kExitDone;
}

}  // namespace texmill
