// The command line the viewer uses: "-file NAME.tga -dxt5", the two in either
// order, and optionally "-quality fast|normal|best", "-mipfilter
// stored|linear" (how the chain is averaged) and "-packquality DB" (the
// PSNR each level may give up so that it packs smaller); "-dxt1" in place of
// "-dxt5" writes colour blocks alone. "--help" and "--version" stand alone.
// Nothing else is taken, so that a changed caller shows up as a usage error
// rather than as a file compressed some other way.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "nvdxt/BlockEncoder.h"

namespace texmill::dxt {

enum class Request { Compress, Help, Version };

struct Arguments {
    Request request = Request::Compress;
    std::string tgaPath;
    EncodeOptions options;
};

// The arguments after the program name, or the reason they are not taken.
struct ParsedArguments {
    std::optional<Arguments> arguments;
    std::string problem;
};

// The most PSNR -packquality may give up.
constexpr double kLargestPackLossDb = 6.0;

// A decibel figure above 0 and at most kLargestPackLossDb, such as "0.5";
// nothing for anything else.
std::optional<double> PackLossNamed(const std::string& text);

// "fast", "normal" or "best"; nothing for another word.
std::optional<Quality> QualityNamed(const std::string& name);

ParsedArguments ParseArguments(const std::vector<std::string>& words);

// The lines printed for --help and after a usage error, ending with a newline.
std::string UsageText();

// NAME.tga -> NAME.dds in the same folder; a name not ending in ".tga" (in
// any case) gets ".dds" added.
std::string DdsPathFor(const std::string& tgaPath);

}  // namespace texmill::dxt
