/*
 * Turns the words of a command line into one complete set of options or one message saying why
 * they were refused. ParseArguments walks the words once, passing the values of options to the
 * lookup functions, whose empty result becomes a problem text. Its result holds arguments only
 * when the whole line was accepted, so a caller can test that field alone. DdsPathFor works
 * separately, on nothing but the path.
 */
#include "nvdxt/Arguments.h"

#include <cctype>
#include <charconv>

namespace texmill::dxt {

std::optional<Quality> QualityNamed(const std::string& name) {
    if (name == "fast") {
        return Quality::Fast;
    }
    if (name == "normal") {
        return Quality::Normal;
    }
    if (name == "best") {
        return Quality::Best;
    }
    return std::nullopt;
}

std::optional<double> PackLossNamed(const std::string& text) {
    double value = 0;
    // The fixed format takes no exponent, and from_chars skips no leading space and ignores the
    // locale, so "0.5" reads the same everywhere while "5e-1" stops at the "e".
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // The end check refuses trailing text such as "0.5dB". Writing !(value > 0) also catches
    // "nan", which from_chars parses and which a test for value <= 0 would let through.
    if (error != std::errc() || end != text.data() + text.size() || !(value > 0) ||
        value > kLargestPackLossDb) {
        return std::nullopt;
    }
    return value;
}

ParsedArguments ParseArguments(const std::vector<std::string>& words) {
    ParsedArguments parsed;
    Arguments arguments;
    // Beside any other word these two fall through to the loop, which refuses them as unexpected.
    if (words.size() == 1 && (words[0] == "--help" || words[0] == "--version")) {
        arguments.request = words[0] == "--help" ? Request::Help : Request::Version;
        parsed.arguments = arguments;
        return parsed;
    }
    // The options have defaults, so their values can't show whether a word was given. These flags
    // do, and a repeated option fails its branch's test and ends in the last else.
    bool haveFile = false;
    bool haveFormat = false;
    bool haveQuality = false;
    bool haveMipFilter = false;
    bool havePackLoss = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        const bool takesValue =
            word == "-file" || word == "-quality" || word == "-mipfilter" || word == "-packquality";
        // Must come before the branches: each of them reads words[++i] without checking the range.
        if (takesValue && i + 1 == words.size()) {
            parsed.problem = word + " needs a value";
            return parsed;
        }
        if (word == "-file" && !haveFile) {
            // The next word is taken whatever it looks like, so "-file -dxt5" names a file "-dxt5"
            // and leaves the format missing.
            arguments.tgaPath = words[++i];
            haveFile = true;
            if (arguments.tgaPath.empty()) {
                parsed.problem = "-file needs a file name";
                return parsed;
            }
        } else if ((word == "-dxt5" || word == "-dxt1") && !haveFormat) {
            // Both formats share one flag, so a second format word is refused even if it repeats
            // the first.
            arguments.options.format = word == "-dxt1" ? BlockFormat::Dxt1 : BlockFormat::Dxt5;
            haveFormat = true;
        } else if (word == "-quality" && !haveQuality) {
            const std::optional<Quality> quality = QualityNamed(words[++i]);
            if (!quality) {
                // The index has already moved on, so words[i] is the refused value while word is
                // still the option.
                parsed.problem = "unknown quality \"" + words[i] + "\"";
                return parsed;
            }
            arguments.options.quality = *quality;
            haveQuality = true;
        } else if (word == "-mipfilter" && !haveMipFilter) {
            const std::optional<MipFilter> filter = ValueNamed(kMipFilterNames, words[++i]);
            if (!filter) {
                parsed.problem = "unknown mip filter \"" + words[i] + "\"";
                return parsed;
            }
            arguments.options.mipFilter = *filter;
            haveMipFilter = true;
        } else if (word == "-packquality" && !havePackLoss) {
            const std::optional<double> loss = PackLossNamed(words[++i]);
            if (!loss) {
                parsed.problem =
                    "-packquality takes decibels above 0 and up to 6, not \"" + words[i] + "\"";
                return parsed;
            }
            arguments.options.packLossDb = *loss;
            havePackLoss = true;
        } else {
            parsed.problem = "unexpected argument \"" + word + "\"";
            return parsed;
        }
    }
    if (!haveFile || !haveFormat) {
        parsed.problem = !haveFile ? "-file NAME.tga is missing" : "-dxt5 or -dxt1 is missing";
        return parsed;
    }
    parsed.arguments = arguments;
    return parsed;
}

std::string UsageText() {
    return "usage: nvdxt.exe -file NAME.tga -dxt5|-dxt1 [-quality fast|normal|best]\n"
           "                 [-mipfilter " +
           ListedNames(kMipFilterNames, "|", "|") +
           "] [-packquality DB]\n"
           "       nvdxt.exe --help | --version\n"
           "  Compresses NAME.tga (24 or 32 bits, sides from 1 to 2048) with all its\n"
           "  mip-map levels down to 1 x 1 to DXT5 (colour and alpha) or DXT1 (colour\n"
           "  only) and writes NAME.dds beside it. normal is the default quality. The\n"
           "  levels average 2 x 2 pixels as stored, or with -mipfilter linear their\n"
           "  colour in linear light (sRGB decoded, averaged, encoded again).\n"
           "  -packquality DB lets each level lose up to DB of PSNR (at most 6) by taking\n"
           "  colour from earlier blocks, so that its blocks LZSS-pack smaller.\n";
}

std::string DdsPathFor(const std::string& tgaPath) {
    std::string stem = tgaPath;
    // More than four characters, so that a bare ".tga" keeps its name and the look at the fifth
    // character from the end stays in range.
    if (stem.size() > 4) {
        std::string tail = stem.substr(stem.size() - 4);
        for (char& c : tail) {
            // tolower is undefined for negative values, which a plain char may hold for bytes
            // above 127.
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        // Only the copied tail was lowered, so "Rock.TGA" gives "Rock.dds". In "maps/.tga" nothing
        // stands before the ending, so it becomes "maps/.tga.dds".
        if (tail == ".tga" && stem[stem.size() - 5] != '/') {
            stem.resize(stem.size() - 4);
        }
    }
    return stem + ".dds";
}

}  // namespace texmill::dxt
