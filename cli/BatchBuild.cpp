/*
 * Decides for each output whether a conversion must run and with which options, then records what
 * was made and tidies up after the run. decide() comes first: it finds the rule set for the
 * input's root, takes the matching rule's options and judges the output against a build state,
 * leaving the result in a BuildStep. fromCache() and made() carry that step on and put its record
 * into the same state. finish() comes last, since it compares the states' records with the keys
 * decide() noted in seen_. Rule sets and states are held by pointer, so steps can point into them.
 */
#include "cli/BatchBuild.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app/Version.h"
#include "cli/CliText.h"
#include "cli/ConvertArguments.h"
#include "util/CommandError.h"

namespace texmill {

namespace fs = std::filesystem;

namespace {

// What a rule may ask: options that shape one file's conversion. The
// encodings are one option for precedence: the command line's --reencode
// replaces a rule's --uncompressed.
struct RuleOption {
    std::string_view spelling;
    std::string_view family;
};

// An option missing from this table is refused in a rule, even when the command line takes it. The
// order here is also the order in which error messages list the options.
constexpr RuleOption kRuleOptions[] = {
    {"--mask-out", "--mask-out"},
    {"--invert-alpha", "--invert-alpha"},
    {"--clear-alpha", "--clear-alpha"},
    {"--mips", "--mips"},
    {"--fade", "--fade"},
    {"--resize", "--resize"},
    {"--flip", "--flip"},
    {"--compressor", "--compressor"},
    {"--timeout", "--timeout"},
    {"--quality", "--quality"},
    {"--format", "--format"},
    {"--uncompressed", "encoding"},
    {"--compressed", "encoding"},
    {"--reencode", "encoding"},
};

const RuleOption* ruleOption(std::string_view spelling) {
    for (const RuleOption& option : kRuleOptions) {
        if (option.spelling == spelling) {
            return &option;
        }
    }
    return nullptr;
}

std::string ruleOptionsListed() {
    std::vector<std::string> names;
    for (const RuleOption& option : kRuleOptions) {
        names.emplace_back(option.spelling);
    }
    return ListedWords(names);
}

// An option with its value words, as written.
struct WordGroup {
    std::string spelling;
    std::vector<std::string> words;
    // Index of the option word in the list that was split. ruleOptions() uses it to look up the
    // column and to notice words that belong to no option.
    std::size_t first = 0;
};

// The option groups of `words` up to "--"; operands are left out. A value
// missing at the end leaves its group short, for the parser to refuse.
std::vector<WordGroup> groupsOf(const std::vector<std::string>& words) {
    std::vector<WordGroup> groups;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "--") {
            break;
        }
        // Operands, a lone "-" and empty words are passed over, yet they still count in `first`,
        // so a caller can see the gap they leave.
        if (word.size() < 2 || word.front() != '-') {
            continue;
        }
        const bool isLong = word.starts_with("--");
        const bool attached = isLong ? word.find('=') != std::string::npos : word.size() > 2;
        WordGroup group;
        group.spelling = isLong ? word.substr(0, word.find('=')) : word.substr(0, 2);
        group.first = i;
        group.words.push_back(word);
        // An unknown option has a negative count, raised to 0 so that it stands alone. An attached
        // value is one the following words need not supply: "--opt=A B" with two values gives 2 -
        // 1 = 1 and takes B. A result of -1 takes nothing.
        int values = std::max(0, ConvertOptionValueCount(group.spelling)) - (attached ? 1 : 0);
        for (; values > 0 && i + 1 < words.size(); --values) {
            group.words.push_back(words[++i]);
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        if (!text.empty()) {
            text += ' ';
        }
        text += word;
    }
    return text;
}

// An absolute, normal path without a trailing '/'.
fs::path normalPath(const std::string& path) {
    std::error_code error;
    fs::path normal = fs::absolute(path.empty() ? "." : path, error).lexically_normal();
    if (!normal.has_filename() && normal.has_parent_path() && normal != normal.root_path()) {
        normal = normal.parent_path();
    }
    return normal;
}

}  // namespace

// One file's options: its parsed request, its words and its shaping text.
struct FileOptions {
    ConvertArguments arguments;
    std::vector<std::string> words;
    // The shaping options joined by spaces. It is compared and hashed as text, so a change in how
    // it is written makes outputs count as changed and cache keys miss.
    std::string text;
};

// `options` is keyed by the address of each element of `rules`, so `rules` must not grow or be
// reassigned once the map is filled. The null key holds the command line's own options, for files
// that no rule matches.
struct BatchBuild::RuleSet {
    std::string file;
    std::vector<Rule> rules;
    std::map<const Rule*, std::unique_ptr<FileOptions>> options;
};

namespace {

std::unique_ptr<FileOptions> fileOptions(const ConvertArguments& arguments) {
    auto options = std::make_unique<FileOptions>();
    options->arguments = arguments;
    options->words = OptionWords(arguments.options, OptionWordSet::All);
    options->text = joined(OptionWords(arguments.options, OptionWordSet::ShapingOnly));
    return options;
}

// The rule's options under the command line's, checked word by word so a
// mistake names its column.
std::unique_ptr<FileOptions> ruleOptions(const std::string& file, const Rule& rule,
                                         const ConvertArguments& commandLine) {
    // The trial parses below need a target format of their own, taken here from the batch's --to,
    // which must be set. The first character of the extension is dropped to leave the bare word.
    const std::string to = ExtensionOf(*commandLine.batch.to).substr(1);
    std::vector<std::string> ruleWords;
    std::vector<int> columns;
    for (const RuleWord& word : rule.options) {
        ruleWords.push_back(word.text);
        columns.push_back(word.column);
    }
    // Families the command line already sets. With --reencode there, "encoding" is in the set, and
    // a rule's --uncompressed is checked but not kept.
    std::set<std::string_view> given;
    for (const WordGroup& group : groupsOf(commandLine.words)) {
        if (const RuleOption* option = ruleOption(group.spelling)) {
            given.insert(option->family);
        }
    }
    std::vector<std::string> kept;
    // Index of the first rule word not yet accounted for. If --invert-alpha takes no value,
    // "--invert-alpha stray --clear-alpha" sets it to 1 after the first group; the next group
    // starts at 2, so the error points at "stray".
    std::size_t next = 0;
    for (const WordGroup& group : groupsOf(ruleWords)) {
        const int column = columns[group.first];
        // Words before this option that are no option of it.
        if (group.first != next) {
            throw RulesError(file, rule.line, columns[next],
                             "\"" + plainText(ruleWords[next]) + "\" is no option");
        }
        next = group.first + group.words.size();
        const RuleOption* option = ruleOption(group.spelling);
        if (option == nullptr) {
            // A negative count means the parser does not know the option at all; otherwise it is a
            // real option that cannot be set per file.
            const std::string what = ConvertOptionValueCount(group.spelling) < 0
                                         ? "unknown option " + plainText(group.spelling)
                                         : plainText(group.spelling) + " is no option of one file";
            throw RulesError(file, rule.line, column,
                             what + "; a rule takes " + ruleOptionsListed());
        }
        // Each option is parsed by itself, with a made-up operand to complete the command line, so
        // that a bad value is reported at its own column. The parsed result is thrown away.
        std::vector<std::string> alone = {"--to", to};
        alone.insert(alone.end(), group.words.begin(), group.words.end());
        alone.push_back("input");
        try {
            ParseConvertArguments(alone);
        } catch (const UsageError& error) {
            throw RulesError(file, rule.line, column, error.what());
        }
        if (!given.contains(option->family)) {
            kept.insert(kept.end(), group.words.begin(), group.words.end());
        }
    }
    // Catches what follows the last option, including a "--", at which groupsOf() stops.
    if (next != ruleWords.size()) {
        throw RulesError(file, rule.line, columns[next],
                         "\"" + plainText(ruleWords[next]) + "\" is no option");
    }
    // The rule's words go in front so that a "--" among the command line's words cannot turn them
    // into operands. Mistakes that show up in this parse come from the combination, so they are
    // reported at the start of the rule's options.
    kept.insert(kept.end(), commandLine.words.begin(), commandLine.words.end());
    try {
        return fileOptions(ParseConvertArguments(kept));
    } catch (const UsageError& error) {
        throw RulesError(file, rule.line, rule.optionsColumn, error.what());
    }
}

}  // namespace

// Keeps a reference to `arguments`, which must therefore outlive this object. The entry under ""
// is the rule set without rules that rulesFor() hands out for a root with no rules file.
BatchBuild::BatchBuild(const ConvertArguments& arguments) : arguments_(arguments) {
    rules_[""] = std::make_unique<RuleSet>();
    rules_[""]->options[nullptr] = fileOptions(arguments);
    if (arguments.build.cache) {
        cache_.emplace(*arguments.build.cache,
                       arguments.build.cacheBytes.value_or(kDefaultCacheBytes));
    }
}

// Defined here because RuleSet is incomplete in the header and the map of unique_ptr needs the
// full type to destroy its entries.
BatchBuild::~BatchBuild() = default;

// With --rules the same file serves all roots, so it is parsed once; otherwise each root looks for
// its own file. The set is added to rules_ after all of its rules have passed, so an exception
// leaves no half-checked entry behind.
const BatchBuild::RuleSet& BatchBuild::rulesFor(const std::string& root) {
    const std::string file = arguments_.build.rules ? *arguments_.build.rules
                                                    : (fs::path(root) / kRulesFileName).string();
    const auto found = rules_.find(file);
    if (found != rules_.end()) {
        return *found->second;
    }
    std::ifstream stream(file, std::ios::binary);
    // A file named by --rules has to open, while a root's own rules file is optional and its
    // absence means the command line's options alone.
    if (!stream) {
        if (arguments_.build.rules) {
            throw CommandError("cannot read the rules file " + plainText(file));
        }
        return *rules_.at("");
    }
    auto rules = std::make_unique<RuleSet>();
    rules->file = file;
    std::ostringstream text;
    text << stream.rdbuf();
    rules->rules = ParseRules(file, text.str());
    // Every rule is checked before any file is converted.
    for (const Rule& rule : rules->rules) {
        // The key is the rule's address inside the finished vector. Moving the unique_ptr into
        // rules_ below does not move the RuleSet, so the address stays valid.
        rules->options[&rule] = ruleOptions(file, rule, arguments_);
    }
    rules->options[nullptr] = fileOptions(arguments_);
    return *rules_.emplace(file, std::move(rules)).first->second;
}

// Loads a root's state on first use. The returned reference stays good while other roots are
// added, which lets steps, seen_ and shownRoots_ hold its address.
BuildState& BatchBuild::stateAt(const std::string& root) {
    std::unique_ptr<BuildState>& state = states_[root];
    if (!state) {
        state = std::make_unique<BuildState>(BuildState::Load(root));
    }
    return *state;
}

// Steps filled here point into this object's rule sets and states and must not outlive it. For
// input "art/ui/a.dds" below "art", rules are matched against "ui/a.dds"; for a file operand the
// root is the file's own folder, so they see the bare file name.
bool BatchBuild::decide(const std::string& input, const std::string& inputRoot,
                        const std::string& output, BuildStep& step) {
    const fs::path root =
        normalPath(inputRoot.empty() ? fs::path(input).parent_path().string() : inputRoot);
    const fs::path absoluteInput = normalPath(input);
    const RuleSet& rules = rulesFor(root.string());
    const Rule* rule = RuleFor(rules.rules, absoluteInput.lexically_relative(root).string());
    const FileOptions& options = *rules.options.at(rule);
    step.options = &options.arguments.options;
    step.words = &options.words;
    step.optionsText = options.text;
    // A plan needs the options but no verdict, so the step leaves with a null state and no stamp
    // or hash.
    if (arguments_.build.plan) {
        return true;
    }
    const fs::path stateRoot =
        arguments_.batch.outDir ? normalPath(*arguments_.batch.outDir) : root;
    step.state = &stateAt(stateRoot.string());
    // try_emplace keeps the first spelling when several inputs share one state.
    shownRoots_.try_emplace(step.state, arguments_.batch.outDir ? *arguments_.batch.outDir
                                        : inputRoot.empty() ? fs::path(input).parent_path().string()
                                                            : inputRoot);
    // Both paths are relative to the state's root. With --out out, output "out/ui/a.png" gets the
    // key "ui/a.png" and input "art/ui/a.dds" is recorded as "../art/ui/a.dds".
    step.key = normalPath(output).lexically_relative(stateRoot).string();
    step.recordedInput = absoluteInput.lexically_relative(stateRoot).string();
    // Noted before the verdict, so that an up-to-date output also counts as seen in finish().
    seen_[step.state].push_back(step.key);
    const OutputStep about{input, output, step.recordedInput, step.optionsText, kVersion};
    const Verdict verdict = Judge(about, step.state->find(step.key), arguments_.batch.force);
    step.why = verdict.why;
    step.inputStamp = verdict.inputStamp;
    step.inputHash = verdict.inputHash;
    // The verdict can bring a replacement record even for an output that need not be made. It
    // reaches the disk when finish() saves the state, which a dry run does not do.
    if (verdict.refreshed) {
        step.state->put(step.key, *verdict.refreshed);
    }
    return verdict.why != Staleness::UpToDate;
}

bool BatchBuild::fromCache(BuildStep& step, const std::string& input, const std::string& output) {
    // Forced outputs are made, never taken from the cache.
    if (!cache_ || arguments_.batch.force) {
        return false;
    }
    // The hash is reused when the verdict already worked it out, which spares a second read of the
    // input.
    if (!step.inputHash) {
        step.inputHash = HashOfFile(input);
    }
    if (!step.inputHash) {
        return false;
    }
    // The key has to be built exactly as in made(), or stored outputs would not be found. For
    // "ui/a.png" it joins the input's hash, the options text followed by " .png", and the version,
    // so another target format gets another key.
    const std::string key = OutputCache::KeyOf(
        *step.inputHash, step.optionsText + " " + fs::path(output).extension().string(), kVersion);
    if (!cache_->fetch(key, output)) {
        return false;
    }
    // A fetched output gets its record the same way as a converted one, so the next run can judge
    // it.
    made(step, input, output);
    return true;
}

void BatchBuild::made(BuildStep& step, const std::string& input, const std::string& output) {
    if (!step.inputHash) {
        step.inputHash = HashOfFile(input);
    }
    const std::optional<FileStamp> outputStamp = StampOf(output);
    const std::optional<std::string> outputHash = HashOfFile(output);
    // Without all four values no record is written and nothing is stored. The input's stamp is the
    // one from decide(); it is not taken again here.
    if (!step.inputStamp || !step.inputHash || !outputStamp || !outputHash) {
        return;
    }
    if (cache_) {
        const std::string key = OutputCache::KeyOf(
            *step.inputHash, step.optionsText + " " + fs::path(output).extension().string(),
            kVersion);
        cache_->store(key, output);
    }
    if (step.state == nullptr) {
        return;
    }
    const OutputRecord record{step.recordedInput, *step.inputStamp, *step.inputHash,
                              step.optionsText,   kVersion,         *outputStamp,
                              *outputHash};
    // Workers can share one state, so the update is locked. Hashing and the cache copy are
    // finished by now, so others wait just for this one insertion.
    const std::scoped_lock lock(mutex_);
    step.state->put(step.key, record);
}

// Reads the states without taking the lock, so the workers must be done. After --plan there are no
// states and the result is empty.
std::vector<std::string> BatchBuild::finish() {
    std::vector<std::string> lines;
    const bool writes = !arguments_.build.onlyTells();
    for (auto& [root, state] : states_) {
        const std::vector<std::string>& seenKeys = seen_[state.get()];
        const std::set<std::string> seen(seenKeys.begin(), seenKeys.end());
        // Keys are collected first because erasing from the state while walking its records would
        // disturb the loop.
        std::vector<std::string> gone;
        for (const auto& [key, record] : state->records()) {
            std::error_code error;
            // Both conditions are needed: an input that exists but was not part of this run keeps
            // its output, and so does an output this run has judged.
            if (!seen.contains(key) && !fs::exists(fs::path(root) / record.input, error)) {
                gone.push_back(key);
            }
        }
        for (const std::string& key : gone) {
            const fs::path output = fs::path(root) / key;
            const std::string shown = (fs::path(shownRoots_[state.get()]) / key).string();
            if (arguments_.build.prune && writes) {
                std::error_code error;
                // symlink_status does not follow links, so a link or folder now standing at that
                // path is left in place. The record is dropped in either case.
                if (fs::is_regular_file(fs::symlink_status(output, error))) {
                    fs::remove(output, error);
                }
                state->erase(key);
                lines.push_back("removed " + plainText(shown) + ": no input makes it any more");
            } else {
                lines.push_back("no input makes " + plainText(shown) +
                                " any more (--prune removes it)");
            }
        }
        if (writes) {
            try {
                // A failed save becomes a line of the report, so the remaining states still get
                // their turn.
                state->save();
            } catch (const CommandError& error) {
                lines.push_back("the build state was not saved: " + plainText(error.what()));
            }
        }
    }
    if (cache_ && writes) {
        cache_->evict();
    }
    return lines;
}

}  // namespace texmill
