// Whether an output must be made again, and why, as a build tool decides
// it from content rather than times: the same input bytes, the same
// shaping options, the same release and the output as it was made. Stamps
// come first; a file is hashed only when its stamp moved, and a moved
// stamp over the same bytes (a checkout, a touch) is up to date and gets
// its new stamp recorded.
#pragma once

#include <optional>
#include <string>

#include "cli/build/BuildState.h"
#include "util/NameTable.h"

namespace texmill {

enum class Staleness {
    UpToDate,
    New,
    Forced,
    OutputMissing,
    ProgramChanged,
    OptionsChanged,
    InputChanged,
    OutputChanged,
};

inline constexpr NameTable<Staleness, 8> kStalenessNames = {{
    {Staleness::UpToDate, "up to date"},
    {Staleness::New, "new"},
    {Staleness::Forced, "forced"},
    {Staleness::OutputMissing, "output missing"},
    {Staleness::ProgramChanged, "program changed"},
    {Staleness::OptionsChanged, "options changed"},
    {Staleness::InputChanged, "input changed"},
    {Staleness::OutputChanged, "output changed"},
}};

// One output as this run would make it.
struct OutputStep {
    std::string inputPath;
    std::string outputPath;
    // What the record holds when the step was made the same way.
    std::string recordedInput;
    std::string options;
    std::string release;
};

struct Verdict {
    Staleness why = Staleness::New;
    // The input's stamp and hash when they were taken on the way.
    std::optional<FileStamp> inputStamp;
    std::optional<std::string> inputHash;
    // Up to date, but a stamp moved over the same bytes: the record to keep.
    std::optional<OutputRecord> refreshed;
};

Verdict Judge(const OutputStep& step, const OutputRecord* record, bool force);

}  // namespace texmill
