/*
 * Feeds the build options from the command line into a BuildSettings and refuses combinations that
 * make no sense. AddBuildOptions() adds rows whose handlers fill the settings while the arguments
 * are parsed; CheckBuildOptions() belongs after that parse, when all of them are known.
 */
#include "cli/BuildOptions.h"

#include "cli/CliText.h"
#include "cli/build/OutputCache.h"

namespace texmill {

// The handlers hold references into `settings`, so it must stay in place for as long as the table
// is used.
void AddBuildOptions(std::vector<Option>& table, BuildSettings& settings) {
    const auto flag = [](bool& target) { return [&target](const std::string&) { target = true; }; };
    table.push_back({"--rules", 0, Takes::Value,
                     [&settings](const std::string& file) { settings.rules = file; }});
    table.push_back({"--dry-run", 0, Takes::Nothing, flag(settings.dryRun)});
    table.push_back({"--plan", 0, Takes::TwoValues, [&settings](const std::string& values) {
                         // The parser joins the two values with a null character. "ninja", '\0',
                         // "build.ninja" splits at 5: the kind is the first 5 characters and the
                         // file starts at 6.
                         const std::size_t split = values.find('\0');
                         const std::string kind = values.substr(0, split);
                         const std::optional<PlanKind> found = ValueNamed(kPlanKindNames, kind);
                         if (!found) {
                             throw UsageError("--plan takes " + ListedNames(kPlanKindNames) +
                                              " and a file, not \"" + plainText(kind) + "\"");
                         }
                         settings.plan = found;
                         settings.planFile = values.substr(split + 1);
                     }});
    table.push_back({"--cache", 0, Takes::Value,
                     [&settings](const std::string& folder) { settings.cache = folder; }});
    table.push_back({"--cache-size", 0, Takes::Value, [&settings](const std::string& text) {
                         // An unreadable size leaves cacheBytes empty, and that is what the test
                         // looks at.
                         settings.cacheBytes = ParseByteSize(text);
                         if (!settings.cacheBytes) {
                             throw UsageError(
                                 "--cache-size takes a size such as 512M or 2G, not \"" +
                                 plainText(text) + "\"");
                         }
                     }});
    table.push_back({"--prune", 0, Takes::Nothing, flag(settings.prune)});
    table.push_back({"--watch", 0, Takes::Nothing, flag(settings.watch)});
}

void CheckBuildOptions(const BuildSettings& settings, bool batch) {
    // --watch is left out because a single conversion accepts it too.
    const bool batchOnly = settings.rules || settings.dryRun || settings.plan || settings.cache ||
                           settings.cacheBytes || settings.prune;
    if (!batch && batchOnly) {
        throw UsageError("--rules, --dry-run, --plan, --cache, --cache-size and --prune need --to");
    }
    if (settings.cacheBytes && !settings.cache) {
        throw UsageError("--cache-size needs --cache");
    }
    if (settings.dryRun && settings.plan) {
        throw UsageError("--dry-run and --plan: one at a time");
    }
    // Needed for batches and single conversions alike. As --dry-run and --plan cannot both be set
    // by now, the message names the right one.
    if (settings.watch && settings.onlyTells()) {
        throw UsageError(std::string(settings.dryRun ? "--dry-run" : "--plan") +
                         " converts nothing to watch: not with --watch");
    }
}

}  // namespace texmill
