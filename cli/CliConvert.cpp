#include "cli/CliConvert.h"

#include <QCoreApplication>
#include <charconv>
#include <memory>

#include "cli/CliText.h"
#include "codecs/FadeText.h"
#include "util/CommandError.h"

namespace texmill {

namespace {

// The window's mip-level setting takes 0 to 100.
constexpr int kLargestMipSetting = 100;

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

}  // namespace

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
    const std::optional<ConversionFailure> failure =
        request.allLevels
            ? ConvertAllLevels(request.input, request.output, request.options, *store)
            : ConvertFile(request.input, request.output, request.options, *store, context);
    if (failure) {
        err << plainText(failure->line()) << "\n";
        return 1;
    }
    return 0;
}

}  // namespace texmill
