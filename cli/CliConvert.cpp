#include "cli/CliConvert.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <exception>
#include <memory>

#include "cli/CliText.h"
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
#include "util/AtomicFileSink.h"
#include "util/CommandError.h"
#include "util/InputFile.h"
#include "workspace/FadeMeasure.h"
#include "workspace/FileNames.h"

namespace texmill {

namespace {

enum class InputKind { Texture, Tga, Bmp, Png };

// The window's mip-level setting takes 0 to 100.
constexpr int kLargestMipSetting = 100;

const char* const kCompressorName = "nvdxt.exe";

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

int parseMipLevels(const std::string& text) {
    int value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0 ||
        value > kLargestMipSetting) {
        throw UsageError("--mips takes a whole number from 0 to " +
                         std::to_string(kLargestMipSetting) + ", not \"" + plainText(text) + "\"");
    }
    return value;
}

int parseSeconds(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > 86400) {
        throw UsageError("--timeout takes a whole number of seconds from 1 to 86400, not \"" +
                         plainText(text) + "\"");
    }
    return value;
}

// What the single-file command was asked.
struct Request {
    std::string input;
    std::string output;
    ConvertOptions options;
    bool allLevels = false;
};

Request parseRequest(const std::vector<std::string>& arguments) {
    Request request;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (ParseConvertOption(arguments, i, request.options)) {
            continue;
        }
        if (argument == "--all-levels") {
            request.allLevels = true;
        } else if (argument.starts_with("--")) {
            throw UsageError("unknown option " + plainText(argument));
        } else {
            paths.push_back(argument);
        }
    }
    if (paths.size() != 2) {
        throw UsageError("convert takes one input and one output");
    }
    request.input = paths[0];
    request.output = paths[1];
    const ConvertOptions& options = request.options;
    const std::optional<OutputKind> kind = OutputKindOfExtension(LowerExtension(request.output));
    if (!kind) {
        throw UsageError(plainText(request.output) +
                         ": unknown output type (use .png, .rgba, .tga, .bmp, .ptx or .dds)");
    }
    if (options.maskOut && kind != OutputKind::Bmp) {
        throw UsageError("--mask-out writes a .bmp file");
    }
    if (options.compressed && kind != OutputKind::Ptx) {
        throw UsageError("--compressed writes a .ptx file");
    }
    if (options.reencode && kind != OutputKind::Ptx && kind != OutputKind::Dds) {
        throw UsageError("--reencode writes a .ptx or .dds file");
    }
    if (options.format && kind != OutputKind::Dds) {
        throw UsageError("--format chooses the blocks of a .dds file");
    }
    if (request.allLevels) {
        if (kind == OutputKind::Ptx || kind == OutputKind::Dds) {
            throw UsageError("--all-levels writes images: .png, .rgba, .tga or .bmp");
        }
        if (options.editsPixels() || options.compressed || options.reencode || options.format ||
            options.qualityGiven) {
            throw UsageError("--all-levels takes no edit options");
        }
    }
    return request;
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
    // A copy keeps the blocks; measuring a fade would mean decoding them.
    WritePtxBlocks(chain, CopiedLevelCount(chain.levels, options.mipLevels),
                   options.fade.value_or(FadeColour{}), sink);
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
            ImportPNG(input, store);
            break;
        }
    }
}

// The compressor's DDS with its whole chain, DXT1 for an image without
// alpha unless --format says otherwise.
void saveCompressedDds(const std::string& output, const ConvertOptions& options,
                       const ImageStore& store, const QString& program) {
    const CompressedFormat format = options.format.value_or(
        store.HasAlpha ? CompressedFormat::Dxt5 : CompressedFormat::Dxt1);
    ProcessCompressor compressor(program, options.timeLimitSeconds, nullptr,
                                 {format, options.quality});
    SaveCompressedDdsFile(store, format, options.mipLevels, compressor, output);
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
                ProcessCompressor process(compressor, options.timeLimitSeconds, nullptr,
                                          {CompressedFormat::Dxt5, options.quality});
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
    const bool compressorAskedFor =
        kind == OutputKind::Dds && (options.format || options.qualityGiven);
    if ((kind != OutputKind::Ptx && kind != OutputKind::Dds) || options.reencode ||
        options.compressed || options.editsPixels() || compressorAskedFor ||
        inputKindOf(input) != InputKind::Texture) {
        return Route::Decode;
    }
    const std::optional<ChainKind> chain = probeTexture(input);
    if (!chain || !chain->layout) {
        return Route::Decode;
    }
    const bool ddsCopiable =
        chain->format == ChainFormat::Dds && chain->layout != BlockLayout::Dxt3;
    if (kind == OutputKind::Ptx) {
        return ddsCopiable ? Route::CopyToPtx : Route::Decode;
    }
    return chain->format == ChainFormat::Ptx || ddsCopiable ? Route::CopyToDds : Route::Decode;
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

bool ParseConvertOption(const std::vector<std::string>& arguments, std::size_t& i,
                        ConvertOptions& options) {
    const std::string& argument = arguments[i];
    const auto value = [&]() -> const std::string& {
        if (i + 1 >= arguments.size()) {
            throw UsageError(argument + " needs a value");
        }
        return arguments[++i];
    };
    if (argument == "--mask") {
        options.mask = value();
    } else if (argument == "--mask-out") {
        options.maskOut = true;
    } else if (argument == "--invert-alpha") {
        options.invertAlpha = true;
    } else if (argument == "--clear-alpha") {
        options.clearAlpha = true;
    } else if (argument == "--mips") {
        options.mipLevels = parseMipLevels(value());
    } else if (argument == "--compressed") {
        options.compressed = true;
    } else if (argument == "--reencode") {
        options.reencode = true;
    } else if (argument == "--compressor") {
        options.compressor = value();
    } else if (argument == "--timeout") {
        options.timeLimitSeconds = parseSeconds(value());
    } else if (argument == "--quality") {
        const std::string& name = value();
        if (name == "fast" || name == "normal" || name == "best") {
            options.quality = name == "fast"     ? CompressionQuality::Fast
                              : name == "normal" ? CompressionQuality::Normal
                                                 : CompressionQuality::Best;
            options.qualityGiven = true;
        } else {
            throw UsageError("--quality takes fast, normal or best, not \"" + name + "\"");
        }
    } else if (argument == "--format") {
        const std::string& name = value();
        if (name == "dxt1" || name == "dxt5") {
            options.format = name == "dxt1" ? CompressedFormat::Dxt1 : CompressedFormat::Dxt5;
        } else {
            throw UsageError("--format takes dxt1 or dxt5, not \"" + name + "\"");
        }
    } else if (argument == "--fade") {
        try {
            options.fade = ParseFadeTriple(value());
        } catch (const CommandError& error) {
            throw UsageError(plainText(error.what()));
        }
    } else {
        return false;
    }
    return true;
}

std::optional<std::string> ConvertFile(const std::string& input, const std::string& output,
                                       const ConvertOptions& options, ImageStore& store,
                                       ConvertContext& context) {
    // Nothing of an earlier file (its alpha, its sides) may reach this one.
    clearCells(store, store.ImageWidth, store.ImageHeight);
    store.commit(ImageProperties{});
    std::string current = input;
    try {
        convert(input, output, options, store, context, current);
    } catch (const std::exception& error) {
        // A refused file may have filled cells of sides it never committed.
        clearCells(store, CellGrid::kSide, CellGrid::kSide);
        store.commit(ImageProperties{});
        return failureText(current, error);
    }
    return std::nullopt;
}

int runConvert(const std::vector<std::string>& arguments, std::ostream& err) {
    Request request;
    try {
        request = parseRequest(arguments);
    } catch (const UsageError& error) {
        err << "texmill-cli convert: " << error.what() << "\n";
        return 2;
    }

    ConvertContext context;
    context.defaultCompressor =
        QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kCompressorName);
    const auto store = std::make_unique<ImageStore>();
    if (request.allLevels) {
        std::string current = request.input;
        try {
            writeAllLevels(request, *store, current);
        } catch (const std::exception& error) {
            err << plainText(failureText(current, error)) << "\n";
            return 1;
        }
        return 0;
    }
    const std::optional<std::string> failure =
        ConvertFile(request.input, request.output, request.options, *store, context);
    if (failure) {
        err << plainText(*failure) << "\n";
        return 1;
    }
    return 0;
}

}  // namespace texmill
