#include "cli/ConvertArguments.h"

#include <charconv>

#include "cli/CliText.h"
#include "image/FadeText.h"
#include "image/ImageSides.h"
#include "interchange/PictureEdit.h"
#include "util/CommandError.h"

namespace texmill {

namespace {

// The window's mip-level setting takes 0 to 100.
constexpr int kLargestMipSetting = 100;
constexpr int kMostWorkers = 256;
constexpr int kLongestTimeLimit = 86400;

// A side of at most 2048 pixels, as --resize takes it.
int parseSide(const std::string& text, const std::string& whole) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 ||
        value > kLargestSide) {
        throw UsageError("--resize takes WxH with sides from 1 to " + std::to_string(kLargestSide) +
                         ", or pow2, not \"" + plainText(whole) + "\"");
    }
    return value;
}

// Sets the resize of `edits` from --resize's value.
void parseResize(const std::string& text, PictureEdits& edits) {
    if (text == "pow2") {
        edits.resize = ResizeKind::PowersOfTwo;
        return;
    }
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos) {
        parseSide("", text);
    }
    edits.resize = ResizeKind::Sides;
    edits.sides = QSize(parseSide(text.substr(0, x), text), parseSide(text.substr(x + 1), text));
}

std::vector<Option> optionTable(ConvertArguments& parsed) {
    ConvertOptions& options = parsed.options;
    BatchSettings& batch = parsed.batch;
    const auto flag = [](bool& target) { return [&target](const std::string&) { target = true; }; };
    std::vector<Option> table = {
        {"--mask", 0, Takes::Value, [&](const std::string& file) { options.mask = file; }},
        {"--mask-out", 0, Takes::Nothing, flag(options.maskOut)},
        {"--invert-alpha", 0, Takes::Nothing, flag(options.invertAlpha)},
        {"--clear-alpha", 0, Takes::Nothing, flag(options.clearAlpha)},
        {"--mips", 0, Takes::Value,
         [&](const std::string& text) {
             options.mipLevels = ParseWholeNumber("--mips", text, 0, kLargestMipSetting);
         }},
        {"--fade", 0, Takes::Value,
         [&](const std::string& text) {
             try {
                 options.fade = ParseFadeTriple(text);
             } catch (const CommandError& error) {
                 throw UsageError(plainText(error.what()));
             }
         }},
        {"--resize", 0, Takes::Value,
         [&](const std::string& text) { parseResize(text, options.edits); }},
        {"--flip", 0, Takes::Nothing, flag(options.edits.flip)},
        {"--uncompressed", 0, Takes::Nothing, flag(options.uncompressed)},
        {"--compressed", 0, Takes::Nothing, flag(options.compressed)},
        {"--reencode", 0, Takes::Nothing, flag(options.reencode)},
        {"--compressor", 0, Takes::Value,
         [&](const std::string& program) { options.compressor = program; }},
        {"--timeout", 0, Takes::Value,
         [&](const std::string& text) {
             options.timeLimitSeconds = ParseWholeNumber("--timeout", text, 1, kLongestTimeLimit);
         }},
        {"--quality", 0, Takes::Value,
         [&](const std::string& name) {
             if (name != "fast" && name != "normal" && name != "best") {
                 throw UsageError("--quality takes fast, normal or best, not \"" + plainText(name) +
                                  "\"");
             }
             options.quality = name == "fast"     ? CompressionQuality::Fast
                               : name == "normal" ? CompressionQuality::Normal
                                                  : CompressionQuality::Best;
             options.qualityGiven = true;
         }},
        {"--format", 0, Takes::Value,
         [&](const std::string& name) {
             if (name != "dxt1" && name != "dxt5") {
                 throw UsageError("--format takes dxt1 or dxt5, not \"" + plainText(name) + "\"");
             }
             options.format = name == "dxt1" ? CompressedFormat::Dxt1 : CompressedFormat::Dxt5;
         }},
        {"--all-levels", 0, Takes::Nothing, flag(parsed.allLevels)},
        {"--to", 0, Takes::Value,
         [&](const std::string& format) {
             const std::optional<OutputKind> kind = OutputKindOfExtension("." + format);
             if (!kind || *kind == OutputKind::Rgba) {
                 throw UsageError("--to takes png, tga, bmp, ptx or dds, not \"" +
                                  plainText(format) + "\"");
             }
             batch.to = kind;
             batch.extension = LowerExtension("." + format);
         }},
        {"--out", 0, Takes::Value, [&](const std::string& folder) { batch.outDir = folder; }},
        {"--jobs", 'j', Takes::Value,
         [&](const std::string& text) {
             batch.workers = ParseWholeNumber("-j", text, 1, kMostWorkers);
         }},
        {"--force", 0, Takes::Nothing, flag(batch.force)},
    };
    AddInputOptions(table, batch.inputs);
    return table;
}

// What fits a batch only, and what fits a single file only.
void checkMode(const ConvertArguments& parsed) {
    const BatchSettings& batch = parsed.batch;
    if (batch.to) {
        if (parsed.options.mask || parsed.allLevels) {
            throw UsageError(std::string(parsed.allLevels ? "--all-levels" : "--mask") +
                             " converts a single file, not a batch");
        }
        return;
    }
    const bool batchOnly = batch.outDir || batch.workers || batch.force || batch.inputs.recursive ||
                           batch.inputs.filesFrom || batch.inputs.nulSeparated;
    if (batchOnly) {
        throw UsageError("--out, -j, --force, --recursive and --files-from need --to");
    }
}

void checkOutput(const ConvertArguments& parsed, OutputKind kind) {
    const ConvertOptions& options = parsed.options;
    const bool many = parsed.batch.to.has_value();
    const auto writes = [&](const std::string& option, const std::string& kinds) {
        return UsageError(option + " writes " + (many ? "" : "a ") + kinds +
                          (many ? " files" : " file"));
    };
    if (options.maskOut && kind != OutputKind::Bmp) {
        throw writes("--mask-out", ".bmp");
    }
    if (options.uncompressed && kind != OutputKind::Ptx) {
        throw writes("--uncompressed", ".ptx");
    }
    if (options.uncompressed && (options.compressed || options.reencode)) {
        throw UsageError(
            "--uncompressed writes no compressor's blocks: not with --compressed or --reencode");
    }
    if (options.compressed && kind != OutputKind::Ptx) {
        throw writes("--compressed", ".ptx");
    }
    if (options.reencode && kind != OutputKind::Ptx && kind != OutputKind::Dds) {
        throw writes("--reencode", ".ptx or .dds");
    }
    if (options.format && kind != OutputKind::Dds) {
        throw UsageError(std::string("--format chooses the blocks of ") +
                         (many ? ".dds files" : "a .dds file"));
    }
}

}  // namespace

ConvertArguments ParseConvertArguments(const std::vector<std::string>& arguments) {
    ConvertArguments parsed;
    {
        const std::vector<Option> table = optionTable(parsed);
        ParsedArguments found = ParseArguments(arguments, table);
        parsed.help = found.help;
        parsed.operands = std::move(found.operands);
    }
    if (parsed.help) {
        return parsed;
    }
    checkMode(parsed);
    if (parsed.batch.to) {
        checkOutput(parsed, *parsed.batch.to);
        if (parsed.operands.empty() && !parsed.batch.inputs.filesFrom) {
            throw UsageError("convert --to needs at least one input");
        }
        return parsed;
    }
    if (parsed.operands.size() != 2) {
        throw UsageError("convert takes one input and one output");
    }
    const std::string& output = parsed.operands[1];
    const std::optional<OutputKind> kind = OutputKindOfExtension(LowerExtension(output));
    if (!kind) {
        throw UsageError(plainText(output) +
                         ": unknown output type (use .png, .rgba, .tga, .bmp, .ptx or .dds)");
    }
    checkOutput(parsed, *kind);
    if (parsed.allLevels) {
        if (kind == OutputKind::Ptx || kind == OutputKind::Dds) {
            throw UsageError("--all-levels writes images: .png, .rgba, .tga or .bmp");
        }
        if (parsed.options.editsPixels() || parsed.options.compressed || parsed.options.reencode ||
            parsed.options.format || parsed.options.qualityGiven) {
            throw UsageError("--all-levels takes no edit options");
        }
    }
    return parsed;
}

std::vector<std::string> ConvertOptionSpellings() {
    ConvertArguments unused;
    std::vector<std::string> spellings;
    for (const Option& option : optionTable(unused)) {
        if (!option.name.empty()) {
            spellings.emplace_back(option.name);
        }
        if (option.letter != 0) {
            spellings.push_back(std::string("-") + option.letter);
        }
    }
    return spellings;
}

}  // namespace texmill
