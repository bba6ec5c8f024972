/*
 * Turns the words after convert into a ConvertArguments, and settings back into words. One option
 * table does the parsing: its handlers write straight into the object it was built for, and checks
 * that weigh several fields follow once every word is stored. Those checks depend on whether --to
 * was given and on the output's kind, and the first mismatch throws. The same table, built over a
 * throwaway object, answers which spellings exist and how many values each takes. OptionWords goes
 * the other way by hand, so an option added to the table needs its own lines there.
 */
#include "cli/ConvertArguments.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>

#include "cli/CliText.h"
#include "cli/ReadingOption.h"
#include "image/FadeText.h"
#include "image/ImageSides.h"
#include "interchange/PictureEdit.h"
#include "nvdxt/Arguments.h"
#include "util/CommandError.h"
#include "util/NameTable.h"

namespace texmill {

namespace {

// The window's mip-level setting takes 0 to 100.
constexpr int kLargestMipSetting = 100;
constexpr int kMostWorkers = 256;
// In seconds, so a day at most.
constexpr int kLongestTimeLimit = 86400;

// The options that choose how a .ptx or .dds output is encoded: what each
// asks of the conversion, and the outputs it fits.
struct EncodingOption {
    // Points at a string literal, so copies of the view kept in ConvertArguments::encodingOptions
    // stay valid after parsing.
    std::string_view spelling;
    TextureEncoding encoding;
    // Every one writes a PTX; this one a DDS too.
    bool writesDds;

    // A .ptx fits every row; a .dds fits --reencode only, and an image kind fits none, which is
    // how checkOutput refuses these options for images.
    bool writes(OutputKind kind) const {
        return kind == OutputKind::Ptx || (writesDds && kind == OutputKind::Dds);
    }
};

// Two rows ask for the same encoding, so giving both is no contradiction. The order here is also
// the order in which messages name the options.
constexpr std::array<EncodingOption, 3> kEncodingOptions = {{
    {"--uncompressed", TextureEncoding::Uncompressed, false},
    {"--compressed", TextureEncoding::Compressor, false},
    {"--reencode", TextureEncoding::Compressor, true},
}};

// A side of at most 2048 pixels, as --resize takes it.
int parseSide(const std::string& text, const std::string& whole) {
    int value = 0;
    // from_chars takes no leading space or plus sign and stops at the first character that is no
    // digit, so the end is compared too: "12a" parses as 12 but is refused. A number too large for
    // an int comes back as an error, not as a wrapped value.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 ||
        value > kLargestSide) {
        throw UsageError("--resize takes WxH with sides from 1 to " + std::to_string(kLargestSide) +
                         ", or " + std::string(kPowersOfTwoResize) + ", not \"" + plainText(whole) +
                         "\"");
    }
    return value;
}

// Sets the resize of `edits` from --resize's value.
void parseResize(const std::string& text, PictureEdits& edits) {
    if (text == kPowersOfTwoResize) {
        edits.resize = ResizeKind::PowersOfTwo;
        return;
    }
    // Splits at the first x: "640x480" gives 640 and 480. In "64x32x16" the second part is
    // "32x16", which parseSide refuses because the number ends before the text does.
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos) {
        // An empty side never parses, so this call always throws, with the whole value in its
        // message. Without it npos + 1 would wrap to 0 and a plain "64" would pass as 64 by 64.
        parseSide("", text);
    }
    edits.resize = ResizeKind::Sides;
    // Both calls quote the whole value, so the message is the same whichever side is evaluated
    // first.
    edits.sides = QSize(parseSide(text.substr(0, x), text), parseSide(text.substr(x + 1), text));
}

// Builds the rows over `parsed`. The handlers hold references into it, so the table must not
// outlive it, and nothing may move the object while the table is in use.
std::vector<Option> optionTable(ConvertArguments& parsed) {
    ConvertOptions& options = parsed.options;
    CompressorSettings& compressor = options.compressor;
    BatchSettings& batch = parsed.batch;
    // Makes the handler of an option without a value: it ignores the text it is handed and sets
    // the bool, which it refers to rather than copies.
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
             // A bad triple is reported by a CommandError; it is rethrown as a UsageError so that
             // it counts as a mistake in the arguments, like any other bad value here.
             try {
                 options.fade = ParseFadeTriple(text);
             } catch (const CommandError& error) {
                 throw UsageError(plainText(error.what()));
             }
         }},
        {"--resize", 0, Takes::Value,
         [&](const std::string& text) { parseResize(text, options.edits); }},
        {"--flip", 0, Takes::Nothing, flag(options.edits.flip)},
        {"--compressor", 0, Takes::Value,
         [&](const std::string& program) { compressor.program = program; }},
        {"--timeout", 0, Takes::Value,
         [&](const std::string& text) {
             compressor.timeLimitSeconds =
                 ParseWholeNumber("--timeout", text, 1, kLongestTimeLimit);
         }},
        {"--quality", 0, Takes::Value,
         [&](const std::string& name) {
             compressor.quality = ParseName("--quality", kQualityNames, name);
         }},
        {"--format", 0, Takes::Value,
         [&](const std::string& name) {
             compressor.format = ParseName("--format", kCompressedFormatNames, name);
         }},
        {"--pack", 0, Takes::Nothing,
         [&](const std::string&) { options.packing = PtxPacking::Packed; }},
        {"--pack-quality", 0, Takes::Value,
         [&](const std::string& text) {
             const std::optional<double> loss = dxt::PackLossNamed(text);
             if (!loss) {
                 throw UsageError(
                     "--pack-quality takes the decibels each level may lose, above 0 "
                     "and up to " +
                     std::to_string(static_cast<int>(dxt::kLargestPackLossDb)) + ", not \"" +
                     plainText(text) + "\"");
             }
             // The accepted range starts above 0, which lets checkOutput and OptionWords read
             // packLossDb > 0 as "the option was given".
             compressor.packLossDb = *loss;
         }},
        {"--mip-filter", 0, Takes::Value,
         [&](const std::string& name) {
             options.mipFilter = ParseName("--mip-filter", kMipFilterNames, name);
         }},
        ReadingOption(options.reading),
        {"--all-levels", 0, Takes::Nothing, flag(parsed.allLevels)},
        {"--to", 0, Takes::Value,
         [&](const std::string& format) {
             // The lookup knows extensions, so "ptx" is asked for as ".ptx". A kind that exists
             // but is not marked for batches gets the same message as an unknown one.
             const std::optional<OutputKind> kind = OutputKindOfExtension("." + format);
             if (!kind || !OutputKindInfo(*kind).batch) {
                 throw UsageError("--to takes " + ListedKinds(BatchKind, KindSpelling::Name) +
                                  ", not \"" + plainText(format) + "\"");
             }
             batch.to = kind;
         }},
        {"--out", 0, Takes::Value, [&](const std::string& folder) { batch.outDir = folder; }},
        {"--jobs", 'j', Takes::Value,
         [&](const std::string& text) {
             // Errors name -j even when the option was spelled --jobs.
             batch.workers = ParseWholeNumber("-j", text, 1, kMostWorkers);
         }},
        {"--force", 0, Takes::Nothing, flag(batch.force)},
    };
    // `row` refers to an element of the constant array, not to a loop copy, so the handlers can
    // keep the reference after the loop.
    for (const EncodingOption& row : kEncodingOptions) {
        table.push_back(
            {row.spelling, 0, Takes::Nothing, [&options, &parsed, &row](const std::string&) {
                 // A later encoding option overwrites an earlier one here, so the set beside it
                 // remembers each spelling given; checkOutput and checkEncodingsAgree need it to
                 // see what was overwritten.
                 options.encoding = row.encoding;
                 parsed.encodingOptions.insert(row.spelling);
             }});
    }
    // These append their rows to the same table, so the two functions that answer questions about
    // spellings cover them as well.
    AddInputOptions(table, batch.inputs);
    AddBuildOptions(table, parsed.build);
    return table;
}

// ".ptx", or ".ptx or .dds".
std::string extensionsWritten(const EncodingOption& option) {
    std::vector<std::string> extensions;
    for (const OutputKindRow& row : kOutputKinds) {
        if (option.writes(row.kind)) {
            extensions.push_back(ExtensionOf(row.kind));
        }
    }
    return ListedWords(extensions);
}

// The encoding options given ask for one encoding: plain pixels are never
// the compressor's.
void checkEncodingsAgree(const ConvertArguments& parsed) {
    // Looks through the spellings given rather than at options.encoding, which holds just the last
    // one's choice.
    const auto given = [&](TextureEncoding encoding) {
        return std::ranges::any_of(kEncodingOptions, [&](const EncodingOption& option) {
            return option.encoding == encoding && parsed.encodingOptions.contains(option.spelling);
        });
    };
    // "--compressed --reencode" leaves here, since both ask for the compressor; "--uncompressed
    // --reencode" goes on to the error.
    if (!given(TextureEncoding::Uncompressed) || !given(TextureEncoding::Compressor)) {
        return;
    }
    // The names in the message come from the table, so a further compressing row would be listed
    // without a change here.
    std::string plain;
    std::vector<std::string> compressing;
    for (const EncodingOption& option : kEncodingOptions) {
        if (option.encoding == TextureEncoding::Uncompressed) {
            plain = option.spelling;
        } else {
            compressing.emplace_back(option.spelling);
        }
    }
    throw UsageError(plain + " writes no compressor's blocks: not with " +
                     ListedWords(compressing));
}

// What fits a batch only, and what fits a single file only.
void checkMode(const ConvertArguments& parsed) {
    const BatchSettings& batch = parsed.batch;
    if (batch.to) {
        // Either option alone is enough to refuse the batch; with both given, the message names
        // --all-levels.
        if (parsed.options.mask || parsed.allLevels) {
            throw UsageError(std::string(parsed.allLevels ? "--all-levels" : "--mask") +
                             " converts a single file, not a batch");
        }
        return;
    }
    // outDir and workers count as soon as they are given, whatever their value: -j 1 for a single
    // file is refused, which a plain int with a default could not tell from no -j.
    const bool batchOnly = batch.outDir || batch.workers || batch.force || batch.inputs.recursive ||
                           batch.inputs.filesFrom || batch.inputs.nulSeparated;
    if (batchOnly) {
        throw UsageError("--out, -j, --force, --recursive and --files-from need --to");
    }
}

// Refuses options that do not fit outputs of `kind`: the format of --to for a batch, the output
// name's kind for a single file. It changes nothing, and the order of the checks decides which of
// several mistakes is reported.
void checkOutput(const ConvertArguments& parsed, OutputKind kind) {
    const ConvertOptions& options = parsed.options;
    const bool many = parsed.batch.to.has_value();
    // "a .ptx file", or ".ptx files" for a batch.
    const auto files = [&](const std::string& kinds) {
        return (many ? "" : "a ") + kinds + (many ? " files" : " file");
    };
    if (options.maskOut && kind != OutputKind::Bmp) {
        throw UsageError("--mask-out writes " + files(ExtensionOf(OutputKind::Bmp)));
    }
    for (const EncodingOption& option : kEncodingOptions) {
        // Tests each spelling, not the resulting encoding: for a .dds, "--compressed --reencode"
        // yields the same encoding as --reencode alone, yet is refused because --compressed writes
        // no .dds.
        if (parsed.encodingOptions.contains(option.spelling) && !option.writes(kind)) {
            throw UsageError(std::string(option.spelling) + " writes " +
                             files(extensionsWritten(option)));
        }
    }
    // After this call the given options agree, so the checks below can rely on options.encoding
    // without asking which option came last.
    checkEncodingsAgree(parsed);
    if (options.packing == PtxPacking::Packed) {
        if (kind != OutputKind::Ptx) {
            throw UsageError("--pack packs the block levels of " +
                             files(ExtensionOf(OutputKind::Ptx)));
        }
        // Readers that take plain pixels' rows straight from the file
        // would show a packed uncompressed level wrongly.
        if (options.encoding == TextureEncoding::Uncompressed) {
            throw UsageError(
                "--pack packs block levels, and --uncompressed writes plain pixels, "
                "which stay unpacked");
        }
    }
    // Needs packing and the compressor's encoding together. --reencode sets the same encoding as
    // --compressed, so it satisfies this too.
    if (options.compressor.packLossDb > 0 && (options.packing != PtxPacking::Packed ||
                                              options.encoding != TextureEncoding::Compressor)) {
        throw UsageError(
            "--pack-quality picks the compressor's blocks for packing: it needs "
            "--compressed and --pack");
    }
    if (options.compressor.format && kind != OutputKind::Dds && kind != OutputKind::Ptx) {
        throw UsageError("--format chooses the blocks of " + files(ExtensionOf(OutputKind::Dds)) +
                         " or of " + files(ExtensionOf(OutputKind::Ptx)));
    }
    if (options.compressor.format && options.encoding == TextureEncoding::Uncompressed) {
        throw UsageError(
            "--format chooses the compressor's blocks; --uncompressed writes plain "
            "pixels");
    }
}

}  // namespace

ConvertArguments ParseConvertArguments(const std::vector<std::string>& arguments) {
    ConvertArguments parsed;
    {
        // The inner block ends the table, whose handlers refer into `parsed`, before `parsed` is
        // returned.
        const std::vector<Option> table = optionTable(parsed);
        ParsedArguments found = ParseArguments(arguments, table);
        parsed.help = found.help;
        parsed.operands = std::move(found.operands);
    }
    // Help skips every later check, so "convert --help" without operands is no error; `words`
    // stays empty then.
    if (parsed.help) {
        return parsed;
    }
    parsed.words = arguments;
    // Comes before the output checks because it settles which mode the options belong to;
    // --all-levels, for one, gets past it only for a single file.
    checkMode(parsed);
    CheckBuildOptions(parsed.build, parsed.batch.to.has_value());
    if (parsed.batch.to) {
        checkOutput(parsed, *parsed.batch.to);
        // Inputs may come from the command line or from the --files-from list, so an empty operand
        // list is a mistake only without that list.
        if (parsed.operands.empty() && !parsed.batch.inputs.filesFrom) {
            throw UsageError("convert --to needs at least one input");
        }
        return parsed;
    }
    if (parsed.operands.size() != 2) {
        throw UsageError("convert takes one input and one output");
    }
    const std::string& output = parsed.operands[1];
    // The output's name alone decides its kind. The extension is lowered first, so "A.PTX" and
    // "a.ptx" are treated alike.
    const std::optional<OutputKind> kind = OutputKindOfExtension(LowerExtension(output));
    if (!kind) {
        throw UsageError(plainText(output) + ": " + UnknownOutputTypeText());
    }
    checkOutput(parsed, *kind);
    if (parsed.allLevels) {
        if (OutputKindInfo(*kind).texture) {
            throw UsageError("--all-levels writes images: " +
                             ListedKinds(ImageKind, KindSpelling::Extension));
        }
        const ConvertOptions& options = parsed.options;
        // --uncompressed needs no test here: checkOutput has already refused it for an output that
        // is an image.
        if (options.editsPixels() || options.encoding == TextureEncoding::Compressor ||
            options.compressor.asked()) {
            throw UsageError("--all-levels takes no edit options");
        }
    }
    return parsed;
}

std::vector<std::string> ConvertOptionSpellings() {
    // Exists only for the handlers to refer to; none of them is called.
    ConvertArguments unused;
    std::vector<std::string> spellings;
    for (const Option& option : optionTable(unused)) {
        if (!option.name.empty()) {
            spellings.emplace_back(option.name);
        }
        // A letter of 0 means the row has no short form. The --jobs row yields two entries,
        // "--jobs" and "-j".
        if (option.letter != 0) {
            spellings.push_back(std::string("-") + option.letter);
        }
    }
    return spellings;
}

int ConvertOptionValueCount(std::string_view spelling) {
    ConvertArguments unused;
    for (const Option& option : optionTable(unused)) {
        // The spelling must match whole, dashes included: "-j" and "--jobs" are found, "jobs" is
        // not.
        const bool named = option.name == spelling ||
                           (option.letter != 0 && spelling == std::string("-") + option.letter);
        if (named) {
            // Whatever is neither Nothing nor Value counts as two values, so a new member of Takes
            // would need a case of its own here.
            return option.takes == Takes::Nothing ? 0 : option.takes == Takes::Value ? 1 : 2;
        }
    }
    return -1;
}

std::vector<std::string> OptionWords(const ConvertOptions& options, OptionWordSet set) {
    std::vector<std::string> words;
    // An option and its value become two separate words, as in "--mips" "3", never one word joined
    // by an equals sign.
    const auto add = [&words](std::string_view option, const std::string& value = {}) {
        words.emplace_back(option);
        if (!value.empty()) {
            words.push_back(value);
        }
    };
    if (options.mask) {
        add("--mask", *options.mask);
    }
    if (options.maskOut) {
        add("--mask-out");
    }
    if (options.invertAlpha) {
        add("--invert-alpha");
    }
    if (options.clearAlpha) {
        add("--clear-alpha");
    }
    // 0 writes no words, so an explicit --mips 0 and settings that hold 0 without it give equal
    // words.
    if (options.mipLevels != 0) {
        add("--mips", std::to_string(options.mipLevels));
    }
    if (options.fade) {
        add("--fade", std::to_string(options.fade->red) + "," +
                          std::to_string(options.fade->green) + "," +
                          std::to_string(options.fade->blue));
    }
    const PictureEdits& edits = options.edits;
    if (edits.resize == ResizeKind::PowersOfTwo) {
        add("--resize", std::string(kPowersOfTwoResize));
    } else if (edits.resize == ResizeKind::Sides) {
        // Written in the form parseResize splits: sides of 640 and 480 become "640x480".
        add("--resize",
            std::to_string(edits.sides.width()) + "x" + std::to_string(edits.sides.height()));
    }
    if (edits.flip) {
        add("--flip");
    }
    const CompressorSettings& compressor = options.compressor;
    if (compressor.program) {
        add("--compressor", *compressor.program);
    }
    // A limit equal to the default leaves no words even for All, whether or not it was given
    // explicitly.
    if (set == OptionWordSet::All &&
        compressor.timeLimitSeconds != ProcessCompressor::kDefaultTimeLimitSeconds) {
        add("--timeout", std::to_string(compressor.timeLimitSeconds));
    }
    if (compressor.quality) {
        add("--quality", std::string(NameOf(kQualityNames, *compressor.quality)));
    }
    if (compressor.format) {
        add("--format", std::string(NameOf(kCompressedFormatNames, *compressor.format)));
    }
    if (options.packing == PtxPacking::Packed) {
        add("--pack");
    }
    if (compressor.packLossDb > 0) {
        // The shortest text that reads back as the same number.
        std::array<char, 32> text{};
        // std::to_string would fix six decimals, turning 0.5 into "0.500000" and cutting longer
        // fractions. The shortest form of a double needs at most 24 characters, so the buffer
        // suffices. to_chars adds no terminating zero, hence the string built from its end
        // pointer.
        const auto written =
            std::to_chars(text.data(), text.data() + text.size(), compressor.packLossDb);
        add("--pack-quality", std::string(text.data(), written.ptr));
    }
    // Stored is what the absence of the option stands for, so it writes nothing; the reading below
    // follows the same rule with Texmill.
    if (options.mipFilter != MipFilter::Stored) {
        add("--mip-filter", std::string(NameOf(kMipFilterNames, options.mipFilter)));
    }
    if (options.reading != BlockReading::Texmill) {
        add("--reading", std::string(NameOf(kBlockReadingNames, options.reading)));
    }
    // --reencode asks the compressor for either texture kind; --compressed,
    // the same request, fits a .ptx only.
    if (options.encoding == TextureEncoding::Uncompressed) {
        add("--uncompressed");
    } else if (options.encoding == TextureEncoding::Compressor) {
        add("--reencode");
    }
    return words;
}

}  // namespace texmill
