// The command line the viewer uses: "-file NAME.tga -dxt5", the two in either
// order, and optionally "-quality best" for the slower cluster fit. Nothing
// else is taken, so that a changed caller shows up as a usage error rather
// than as a file compressed some other way.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "nvdxt/BlockEncoder.h"

namespace texmill::dxt {

struct Arguments {
    std::string tgaPath;
    ColourFit fit = ColourFit::Fast;
};

// The arguments after the program name, or the reason they are not taken.
struct ParsedArguments {
    std::optional<Arguments> arguments;
    std::string problem;
};

ParsedArguments ParseArguments(const std::vector<std::string>& words);

// The lines printed after a usage error, ending with a newline.
std::string UsageText();

// NAME.tga -> NAME.dds in the same folder; a name not ending in ".tga" (in
// any case) gets ".dds" added.
std::string DdsPathFor(const std::string& tgaPath);

}  // namespace texmill::dxt
