#include "cli/CliConvert.h"

#include <QCoreApplication>
#include <algorithm>
#include <charconv>
#include <exception>
#include <memory>
#include <optional>

#include "cli/CliText.h"
#include "codecs/FadeText.h"
#include "codecs/ReadTexture.h"
#include "interchange/AlphaEdit.h"
#include "interchange/BmpImport.h"
#include "interchange/CompressedSave.h"
#include "interchange/ImageFiles.h"
#include "interchange/PngImport.h"
#include "util/CommandError.h"
#include "util/InputFile.h"
#include "workspace/FadeMeasure.h"
#include "workspace/FileNames.h"

namespace texmill {

namespace {

enum class InputKind { Texture, Tga, Bmp, Png };
enum class OutputKind { Png, Rgba, Tga, Bmp, Ptx };

// The window's mip-level setting takes 0 to 100.
constexpr int kLargestMipSetting = 100;

struct Request {
    std::string input;
    std::string output;
    InputKind inputKind = InputKind::Texture;
    OutputKind outputKind = OutputKind::Png;
    std::optional<std::string> mask;
    bool maskOut = false;
    bool invertAlpha = false;
    bool clearAlpha = false;
    int mipLevels = 0;
    std::optional<FadeColour> fade;
    bool compressed = false;
    std::optional<std::string> compressor;
    int timeLimitSeconds = ProcessCompressor::kDefaultTimeLimitSeconds;
};

// Wrong usage, reported with status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string extensionOf(const std::string& path) {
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

// PTX and DDS files are told apart by their content, as in the window.
InputKind inputKindOf(const std::string& path) {
    const std::string extension = extensionOf(path);
    if (extension == ".tga") {
        return InputKind::Tga;
    }
    if (extension == ".bmp") {
        return InputKind::Bmp;
    }
    return extension == ".png" ? InputKind::Png : InputKind::Texture;
}

OutputKind outputKindOf(const std::string& path) {
    const std::string extension = extensionOf(path);
    if (extension == ".png") {
        return OutputKind::Png;
    }
    if (extension == ".rgba") {
        return OutputKind::Rgba;
    }
    if (extension == ".tga") {
        return OutputKind::Tga;
    }
    if (extension == ".bmp") {
        return OutputKind::Bmp;
    }
    if (extension == ".ptx") {
        return OutputKind::Ptx;
    }
    throw UsageError(plainText(path) +
                     ": unknown output type (use .png, .rgba, .tga, .bmp or .ptx)");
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

Request parseRequest(const std::vector<std::string>& arguments) {
    Request request;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size()) {
                throw UsageError(argument + " needs a value");
            }
            return arguments[++i];
        };
        if (argument == "--mask") {
            request.mask = value();
        } else if (argument == "--mask-out") {
            request.maskOut = true;
        } else if (argument == "--invert-alpha") {
            request.invertAlpha = true;
        } else if (argument == "--clear-alpha") {
            request.clearAlpha = true;
        } else if (argument == "--mips") {
            request.mipLevels = parseMipLevels(value());
        } else if (argument == "--compressed") {
            request.compressed = true;
        } else if (argument == "--compressor") {
            request.compressor = value();
        } else if (argument == "--timeout") {
            request.timeLimitSeconds = parseSeconds(value());
        } else if (argument == "--fade") {
            try {
                request.fade = ParseFadeTriple(value());
            } catch (const CommandError& error) {
                throw UsageError(plainText(error.what()));
            }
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
    request.inputKind = inputKindOf(request.input);
    request.outputKind = outputKindOf(request.output);
    if (request.maskOut && request.outputKind != OutputKind::Bmp) {
        throw UsageError("--mask-out writes a .bmp file");
    }
    if (request.compressed && request.outputKind != OutputKind::Ptx) {
        throw UsageError("--compressed writes a .ptx file");
    }
    return request;
}

void readInput(const Request& request, ImageStore& store) {
    switch (request.inputKind) {
        case InputKind::Texture:
            ReadTextureFile(request.input, store);
            break;
        case InputKind::Tga:
            ImportTgaFile(request.input, store);
            break;
        case InputKind::Bmp:
            ImportBMP(request.input, BmpLayer::Image, store);
            break;
        case InputKind::Png:
            ImportPNG(request.input, store);
            break;
    }
}

void requireAlpha(const ImageStore& store, const char* what) {
    if (!store.HasAlpha) {
        throw CommandError("the image has no alpha " + std::string(what));
    }
}

// The compressor beside this program unless another was named.
QString compressorProgram(const Request& request) {
    if (request.compressor) {
        return decodePath(*request.compressor);
    }
    return QCoreApplication::applicationDirPath() + QStringLiteral("/nvdxt.exe");
}

void saveCompressed(const Request& request, ImageStore& store, const FadeColour& fade) {
    const QString program = compressorProgram(request);
    if (!isRegularFile(encodePath(program))) {
        throw CommandError("In order to save compressed PTX images you need \"nvdxt.exe\" (" +
                           plainText(encodePath(program)) + " is missing)");
    }
    ProcessCompressor compressor(program, request.timeLimitSeconds);
    SaveCompressedPtxFile(store, PtxWriteSettings{request.mipLevels, fade}, compressor,
                          request.output);
}

void writeOutput(const Request& request, ImageStore& store, const FadeColour& fade) {
    switch (request.outputKind) {
        case OutputKind::Png:
            ExportPngFile(store, request.output);
            break;
        case OutputKind::Rgba:
            ExportRawRgbaFile(store, request.output);
            break;
        case OutputKind::Tga:
            ExportTgaFile(store, request.output);
            break;
        case OutputKind::Bmp:
            if (request.maskOut) {
                requireAlpha(store, "to write as a mask");
            }
            ExportBmpFile(store, request.maskOut ? BmpLayer::Mask : BmpLayer::Image,
                          request.output);
            break;
        case OutputKind::Ptx:
            if (request.compressed) {
                saveCompressed(request, store, fade);
            } else {
                SaveUncompressedPtxFile(store, PtxWriteSettings{request.mipLevels, fade},
                                        request.output);
            }
            break;
    }
}

}  // namespace

int runConvert(const std::vector<std::string>& arguments, std::ostream& err) {
    Request request;
    try {
        request = parseRequest(arguments);
    } catch (const UsageError& error) {
        err << "texmill-cli convert: " << error.what() << "\n";
        return 2;
    }

    // A fresh image for every conversion: nothing of an earlier file (its
    // alpha, its sides) may leak into this one.
    const auto store = std::make_unique<ImageStore>();
    FadeColour fade;
    std::string current = request.input;
    try {
        readInput(request, *store);
        // What the window's fade edits hold after the same steps: the
        // measured colour, which the mask and the alpha edits leave alone.
        fade = request.fade.value_or(MeasureFadeColour(*store));
        if (request.mask) {
            current = *request.mask;
            ImportBMP(*request.mask, BmpLayer::Mask, *store);
            current = request.input;
        }
        if (request.invertAlpha) {
            requireAlpha(*store, "to invert");
            InvertAlphaBytes(*store);
        }
        if (request.clearAlpha) {
            store->HasAlpha = false;
        }
        current = request.output;
        writeOutput(request, *store, fade);
    } catch (const std::exception& error) {
        err << plainText(failureText(current, error)) << "\n";
        return 1;
    }
    return 0;
}

}  // namespace texmill
