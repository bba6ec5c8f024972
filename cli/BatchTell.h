// The runs that only tell: a dry run lists each output that would be made
// with why ("output.png: options changed"), and --plan writes the run for
// another runner (build/PlanText.h), every command with the absolute paths
// of this program, its input and its output, so the plan works from any
// folder. A plan makes the outputs' folders (ninja would, GNU parallel and
// Slurm would not) and is itself written through a temporary and a rename.
// Names holding a line end cannot be carried by a plan and fail alone.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "cli/BatchBuild.h"
#include "cli/BuildOptions.h"

namespace texmill {

struct PlannedOutput {
    std::string input;
    std::string output;
    const BuildStep* step = nullptr;
};

// kExitDone, or kExitFailed when a file failed or the plan was not written.
int TellPlan(const BuildSettings& settings, const std::vector<PlannedOutput>& planned,
             std::size_t upToDate, std::size_t failed, const std::vector<std::string>& gone,
             std::ostream& out, std::ostream& err);

}  // namespace texmill
