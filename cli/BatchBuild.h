// What makes a batch a build: for each planned output, the options it
// takes (the command line's over its rule's, see build/Rules.h), whether
// it must be made and why (build/Staleness.h, against the state kept at
// the root of the outputs: --out DIR, else the folder operand the input was
// found below, else the input's own folder), the shared cache, and at the
// end the outputs no input makes any more, the saved states and the
// cache's eviction. The batch (CliBatch.cpp) asks; this decides.
//
// The plan of a dry run or of --plan judges without writing anything, and
// --plan does not judge at all: ninja and the runners decide for
// themselves.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cli/build/BuildState.h"
#include "cli/build/OutputCache.h"
#include "cli/build/Rules.h"
#include "cli/build/Staleness.h"
#include "interchange/Conversion.h"

namespace texmill {

struct ConvertArguments;

// One output of the run as the build sees it.
struct BuildStep {
    Staleness why = Staleness::New;
    const ConvertOptions* options = nullptr;
    // Every option word of the file's conversion, for a plan's command.
    const std::vector<std::string>* words = nullptr;
    std::string optionsText;
    BuildState* state = nullptr;
    std::string key;
    std::string recordedInput;
    std::optional<FileStamp> inputStamp;
    std::optional<std::string> inputHash;
};

class BatchBuild {
public:
    explicit BatchBuild(const ConvertArguments& arguments);
    ~BatchBuild();

    // Fills `step` for `input` (found below the folder operand `inputRoot`,
    // empty for a file operand) writing `output`; true when the output must
    // be made. Throws RulesError for a mistake in the rules that apply.
    bool decide(const std::string& input, const std::string& inputRoot, const std::string& output,
                BuildStep& step);

    // On a worker: the output from the cache; true when it was written.
    bool fromCache(BuildStep& step, const std::string& input, const std::string& output);
    // On a worker: the output was made; its record is kept and the cache
    // gets a copy.
    void made(BuildStep& step, const std::string& input, const std::string& output);

    // After the run: a line per output no input makes any more (removed
    // with --prune), the states saved unless the run only tells, the cache
    // brought back under its size.
    std::vector<std::string> finish();

private:
    struct RuleSet;
    const RuleSet& rulesFor(const std::string& root);
    const ConvertArguments& optionsOf(const RuleSet& rules, const Rule* rule);
    BuildState& stateAt(const std::string& root);

    const ConvertArguments& arguments_;
    std::vector<std::string> commandLineWords_;
    std::map<std::string, std::unique_ptr<RuleSet>> rules_;
    std::map<std::string, std::unique_ptr<BuildState>> states_;
    // The outputs this run judged, per state, so the rest can be checked.
    std::map<BuildState*, std::vector<std::string>> seen_;
    // Each state's folder as the user named it, for the lines about it.
    std::map<BuildState*, std::string> shownRoots_;
    std::optional<OutputCache> cache_;
    std::mutex mutex_;
};

}  // namespace texmill
