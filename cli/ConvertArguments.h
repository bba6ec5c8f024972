// The arguments of texmill-cli convert, for one file (IN OUT) and for a
// batch (--to FORMAT INPUT...), as one table with a row per option. Options
// that only make sense for one of the two are refused in the other.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/BuildOptions.h"
#include "cli/CliConvert.h"
#include "cli/CliInputs.h"

namespace texmill {

struct BatchSettings {
    // The format every input becomes; set by --to, which makes the run a batch.
    std::optional<OutputKind> to;
    std::optional<std::string> outDir;
    // -j N; one per core when not given.
    std::optional<int> workers;
    bool force = false;
    InputSelection inputs;
};

struct ConvertArguments {
    bool help = false;
    ConvertOptions options;
    // The options that chose `options.encoding`, as spelled ("--reencode").
    std::set<std::string_view> encodingOptions;
    bool allLevels = false;
    BatchSettings batch;
    BuildSettings build;
    // Every argument as given, for the per-file options of a rules file.
    std::vector<std::string> words;
    // IN and OUT, or the batch's inputs.
    std::vector<std::string> operands;
};

// Throws UsageError naming the first mistake.
ConvertArguments ParseConvertArguments(const std::vector<std::string>& arguments);

// Every option convert takes, as spelled ("--mips", "-j"), for the texts
// that must list them all.
std::vector<std::string> ConvertOptionSpellings();

// How many values convert's option `spelling` ("--mips", "-j") takes: 0,
// 1 or 2; -1 for no option of convert.
int ConvertOptionValueCount(std::string_view spelling);

// The words that ask for `options` on a command line, one canonical
// spelling per option in a fixed order, so equal options give equal words
// and parsing the words gives the options back. `ShapingOnly` leaves out
// what cannot change the output's bytes (the compressor's time limit).
enum class OptionWordSet { All, ShapingOnly };
std::vector<std::string> OptionWords(const ConvertOptions& options, OptionWordSet set);

}  // namespace texmill
