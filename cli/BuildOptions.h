// The options that make a batch behave as a build: a rules file, a dry
// run, a plan for another runner, a shared cache of outputs, removing
// outputs no input makes any more, and watching the inputs. They sit in
// their own rows beside convert's others (ConvertArguments.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliArguments.h"
#include "util/NameTable.h"

namespace texmill {

enum class PlanKind { Ninja, List };

inline constexpr NameTable<PlanKind, 2> kPlanKindNames = {{
    {PlanKind::Ninja, "ninja"},
    {PlanKind::List, "list"},
}};

struct BuildSettings {
    // --rules FILE; else texmill.rules at each input root when there is one.
    std::optional<std::string> rules;
    bool dryRun = false;
    std::optional<PlanKind> plan;
    // Where the plan goes; "-" for standard output.
    std::string planFile;
    std::optional<std::string> cache;
    std::optional<std::uint64_t> cacheBytes;
    bool prune = false;
    bool watch = false;

    // Whether the run only tells (a dry run or a plan) and converts nothing.
    bool onlyTells() const { return dryRun || plan.has_value(); }
};

// The rows of --rules, --dry-run, --plan, --cache, --cache-size, --prune
// and --watch.
void AddBuildOptions(std::vector<Option>& table, BuildSettings& settings);

// Throws UsageError for build options that do not go together, or that
// need a batch (`batch` false: convert IN OUT, which takes --watch only).
void CheckBuildOptions(const BuildSettings& settings, bool batch);

}  // namespace texmill
