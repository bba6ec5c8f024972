#include "nvdxt/Arguments.h"

#include <cctype>

namespace texmill::dxt {

ParsedArguments ParseArguments(const std::vector<std::string>& words) {
    ParsedArguments parsed;
    Arguments arguments;
    bool haveFile = false;
    bool haveFormat = false;
    bool haveQuality = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        const bool takesValue = word == "-file" || word == "-quality";
        if (takesValue && i + 1 == words.size()) {
            parsed.problem = word + " needs a value";
            return parsed;
        }
        if (word == "-file" && !haveFile) {
            arguments.tgaPath = words[++i];
            haveFile = true;
            if (arguments.tgaPath.empty()) {
                parsed.problem = "-file needs a file name";
                return parsed;
            }
        } else if (word == "-dxt5" && !haveFormat) {
            haveFormat = true;
        } else if (word == "-quality" && !haveQuality) {
            if (words[++i] != "best") {
                parsed.problem = "unknown quality \"" + words[i] + "\"";
                return parsed;
            }
            arguments.fit = ColourFit::Cluster;
            haveQuality = true;
        } else {
            parsed.problem = "unexpected argument \"" + word + "\"";
            return parsed;
        }
    }
    if (!haveFile || !haveFormat) {
        parsed.problem = !haveFile ? "-file NAME.tga is missing" : "-dxt5 is missing";
        return parsed;
    }
    parsed.arguments = arguments;
    return parsed;
}

std::string UsageText() {
    return "usage: nvdxt.exe -file NAME.tga -dxt5 [-quality best]\n"
           "  Compresses NAME.tga (24 or 32 bits, sides powers of two from 8 to 2048)\n"
           "  with all its mip-map levels to DXT5 and writes NAME.dds beside it.\n";
}

std::string DdsPathFor(const std::string& tgaPath) {
    std::string stem = tgaPath;
    if (stem.size() > 4) {
        std::string tail = stem.substr(stem.size() - 4);
        for (char& c : tail) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (tail == ".tga" && stem[stem.size() - 5] != '/') {
            stem.resize(stem.size() - 4);
        }
    }
    return stem + ".dds";
}

}  // namespace texmill::dxt
