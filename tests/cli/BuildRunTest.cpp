// Batches as a build: reruns convert exactly what changed (content,
// shaping options, outputs edited or gone) and report inputs that are gone;
// a dry run tells why and writes nothing; rules give files their options
// under the command line's, and a mistake in them converts nothing; a
// ninja plan builds with the real ninja and rebuilds only what changed;
// two runs fill one cache at once; and a watch converts editors' saves
// until Ctrl-C ends it.
#include <gtest/gtest.h>
#include <signal.h>

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <thread>

#include "cli/CliArguments.h"
#include "cli/ConvertArguments.h"
#include "support/CliRun.h"
#include "support/Files.h"
#include "support/TempFolder.h"

namespace texmill {
namespace {

namespace fs = std::filesystem;
using test::CliRun;

// A picture of one colour, so a different shade means different content and one pixel is enough to
// recognise it: shade 70 gives (70, 185, 128). The shade has to stay within 0 to 255. A failed
// ASSERT leaves only this helper, not the test that called it.
void writePicture(const fs::path& path, int shade, int side = 16) {
    fs::create_directories(path.parent_path());
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(QColor(shade, 255 - shade, 128));
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG")) << path;
}

// The outputs a run says it converted, by their names below `root`.
std::set<std::string> converted(const CliRun& run, const fs::path& root) {
    std::set<std::string> names;
    // The output is matched as short as possible, so the cache note falls to the optional group
    // and not to the name: "converted s/a.png -> o/a.png (from the cache)" gives "o/a.png". Lines
    // of other kinds do not match as a whole and are skipped.
    const std::regex line("converted .* -> (.*?)( \\(from the cache\\))?");
    std::istringstream lines(run.err);
    for (std::string text; std::getline(lines, text);) {
        std::smatch match;
        if (std::regex_match(text, match, line)) {
            // The names go into a set because the order in which files finish is not part of what
            // the tests check.
            names.insert(fs::path(match[1].str()).lexically_relative(root).string());
        }
    }
    return names;
}

std::vector<std::string> filesBelow(const fs::path& folder) {
    std::vector<std::string> names;
    // Walking a missing folder would throw, so it counts as an empty one. Tests use this to show
    // that a refused run left nothing in the output folder.
    if (fs::exists(folder)) {
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                names.push_back(entry.path().lexically_relative(folder).string());
            }
        }
    }
    // The walk has no fixed order; sorting lets callers compare the result with a written-out
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

// Each test starts with three small pictures, one of them in a subfolder, and no output folder.
// Sources and outputs lie side by side, so the recursive walk of src_ does not pick up earlier
// outputs.
class BuildRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        src_ = dir_.at("src");
        out_ = dir_.at("out");
        writePicture(src_ / "a.png", 10);
        writePicture(src_ / "b.png", 20);
        writePicture(src_ / "ui/c.png", 30);
    }

    // The extra arguments come after the fixed ones, so a test adds just what it is about, and two
    // calls with the same extras are the same build.
    std::vector<std::string> batch(std::vector<std::string> extra = {}) const {
        std::vector<std::string> arguments = {"convert", src_, "--to", "png", "--out", out_, "-r"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return arguments;
    }

    test::TempFolder dir_;
    fs::path src_;
    fs::path out_;
};

TEST_F(BuildRunTest, RerunsConvertExactlyWhatChanged) {
    // Moves the times of inputs, outputs and the state file two hours ahead without changing a
    // byte. A build that compared times could convert again here; this one has to go by content.
    const auto touchAll = [&] {
        for (const auto& entry : fs::recursive_directory_iterator(dir_.at("."))) {
            fs::last_write_time(entry.path(),
                                fs::last_write_time(entry.path()) + std::chrono::hours(2));
        }
    };
    // The steps build on each other, so their order matters: each starts from the files and the
    // state the one before left. From the first --flip on, the later steps keep it, because
    // dropping it would itself be a changed option and make every output again.
    const struct {
        const char* name;
        std::function<void()> change;
        std::vector<std::string> extra;
        std::set<std::string> converted;
        std::string summary;
        std::string said;
    } steps[] = {
        {"first run", [] {}, {}, {"a.png", "b.png", "ui/c.png"}, "3 converted, 0 up to date", ""},
        {"nothing changed", [] {}, {}, {}, "0 converted, 3 up to date", ""},
        {"checkout touched every time", touchAll, {}, {}, "0 converted, 3 up to date", ""},
        {"an option changed",
         [] {},
         {"--flip"},
         {"a.png", "b.png", "ui/c.png"},
         "3 converted, 0 up to date",
         ""},
        {"the same option again", [] {}, {"--flip"}, {}, "0 converted, 3 up to date", ""},
        {"an input's content changed",
         [&] { writePicture(src_ / "b.png", 99); },
         {"--flip"},
         {"b.png"},
         "1 converted, 2 up to date",
         ""},
        {"an output deleted",
         [&] { fs::remove(out_ / "ui/c.png"); },
         {"--flip"},
         {"ui/c.png"},
         "1 converted, 2 up to date",
         ""},
        {"an output edited by hand",
         [&] { test::WriteFileText(out_ / "a.png", "edited"); },
         {"--flip"},
         {"a.png"},
         "1 converted, 2 up to date",
         ""},
        {"an input removed",
         [&] { fs::remove(src_ / "b.png"); },
         {"--flip"},
         {},
         "0 converted, 2 up to date",
         "no input makes " + (out_ / "b.png").string()},
        {"pruned",
         [] {},
         {"--flip", "--prune"},
         {},
         "0 converted, 2 up to date",
         "removed " + (out_ / "b.png").string()},
        {"forced",
         [] {},
         {"--flip", "--force"},
         {"a.png", "ui/c.png"},
         "2 converted, 0 up to date",
         ""},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // The change is made before the run, and the run then has to convert exactly the files
        // that this change touches.
        step.change();
        const CliRun run = test::RunCli(batch(step.extra));
        EXPECT_EQ(run.status, 0) << run.err;
        // The whole of standard output is compared, so the summary is its only line, and no step
        // may have a failed file.
        EXPECT_EQ(run.out, step.summary + ", 0 failed\n");
        EXPECT_EQ(converted(run, out_), step.converted) << run.err;
        EXPECT_NE(run.err.find(step.said), std::string::npos) << run.err;
    }
    // The removed input left its output in place with just a notice; --prune deleted it, and the
    // forced run after that cannot bring it back without an input.
    EXPECT_FALSE(fs::exists(out_ / "b.png"));
}

TEST_F(BuildRunTest, ADamagedStateMakesEverythingAgain) {
    ASSERT_EQ(test::RunCli(batch()).status, 0);
    // The damage ranges from text that is no record to bytes that are not text. In each case the
    // run has to go on and convert all three again instead of failing.
    for (const std::string damage : {"", "texmill-state 1\nnot a record\n", "\x01\x02"}) {
        test::WriteFileText(out_ / ".texmill-state", damage);
        EXPECT_EQ(test::RunCli(batch()).out, "3 converted, 0 up to date, 0 failed\n");
    }
    fs::remove(out_ / ".texmill-state");
    // The outputs are still there, but without the state nothing ties them to their inputs and
    // options, so they are made again. The next run finds a fresh state and converts nothing.
    EXPECT_EQ(test::RunCli(batch()).out, "3 converted, 0 up to date, 0 failed\n");
    EXPECT_EQ(test::RunCli(batch()).out, "0 converted, 3 up to date, 0 failed\n");
}

TEST_F(BuildRunTest, ADryRunTellsWhyAndWritesNothing) {
    const CliRun first = test::RunCli(batch({"--dry-run"}));
    EXPECT_EQ(first.status, 0);
    // The whole output is compared: a reason for each file, in the order of their paths, and a
    // summary that says "to convert" where a real run says "converted".
    EXPECT_EQ(first.out, (out_ / "a.png").string() + ": new\n" + (out_ / "b.png").string() +
                             ": new\n" + (out_ / "ui/c.png").string() +
                             ": new\n3 to convert, 0 up to date, 0 failed\n");
    // Not even the output folder may be created by a dry run.
    EXPECT_FALSE(fs::exists(out_));
    ASSERT_EQ(test::RunCli(batch()).status, 0);
    writePicture(src_ / "a.png", 77);
    fs::remove(out_ / "ui/c.png");
    const std::vector<std::string> before = filesBelow(out_);
    const std::string state = test::ReadFileText(out_ / ".texmill-state");
    // One input was changed and one output removed since the real run. b.png is up to date, so it
    // is in the count but has no line of its own.
    EXPECT_EQ(test::RunCli(batch({"--dry-run"})).out,
              (out_ / "a.png").string() + ": input changed\n" + (out_ / "ui/c.png").string() +
                  ": output missing\n2 to convert, 1 up to date, 0 failed\n");
    // b.png itself did not change, so the new --resize is the only reason it can be given.
    EXPECT_NE(
        test::RunCli(batch({"--dry-run", "--resize", "8x8"})).out.find("b.png: options changed"),
        std::string::npos);
    EXPECT_EQ(filesBelow(out_), before);
    // The state has to stay as it was: if a dry run recorded what it had only announced, the next
    // real run would take those files for done.
    EXPECT_EQ(test::ReadFileText(out_ / ".texmill-state"), state);
}

TEST_F(BuildRunTest, RulesGiveOptionsUnderTheCommandLine) {
    test::WriteFileText(src_ / "texmill.rules",
                        "# small pictures for the interface, the rest at their size\n"
                        "ui/**/*.png: --resize 8x8\n"
                        "a.png:       --resize 4x4 --flip\n");
    ASSERT_EQ(test::RunCli(batch()).status, 0);
    const auto sides = [&](const char* name) {
        // The size is read from the written picture. A missing or unreadable one gives a null
        // image of size 0 x 0, which fails the comparisons as well.
        return QImage(QString::fromStdString((out_ / name).string())).size();
    };
    EXPECT_EQ(sides("ui/c.png"), QSize(8, 8));
    EXPECT_EQ(sides("a.png"), QSize(4, 4));
    EXPECT_EQ(sides("b.png"), QSize(16, 16));
    // The command line's --resize wins over every rule's; a.png keeps its
    // rule's --flip.
    const CliRun over = test::RunCli(batch({"--resize", "2x2"}));
    // A changed option counts for each file it reaches, so all three are made again though no
    // input changed.
    EXPECT_EQ(over.out, "3 converted, 0 up to date, 0 failed\n");
    for (const char* name : {"a.png", "b.png", "ui/c.png"}) {
        EXPECT_EQ(sides(name), QSize(2, 2)) << name;
    }
    // A rules file of its own name, named on the command line.
    test::WriteFileText(dir_.at("other.rules"), "b.png: --resize 2x2\n");
    // b.png had these options from the command line already.
    EXPECT_EQ(converted(test::RunCli(batch({"--rules", dir_.at("other.rules")})), out_),
              (std::set<std::string>{"a.png", "ui/c.png"}));
    // b.png was not converted by this run: its 2 x 2 pixels are from the run before, and the rule
    // asks for the same. The other two lost the options of texmill.rules and were made again.
    EXPECT_EQ(sides("b.png"), QSize(2, 2));
}

TEST_F(BuildRunTest, AMistakeInTheRulesConvertsNothing) {
    const struct {
        const char* rules;
        const char* at;
    } rows[] = {
        {"ui/*.png: --mips many\n", "texmill.rules:1:11: --mips takes"},
        {"# fine\n**: --out elsewhere\n", "texmill.rules:2:5: --out is no option of one file"},
        {"**: -j 4\n", "texmill.rules:1:5: -j is no option of one file"},
        {"**: --bogus\n", "texmill.rules:1:5: unknown option --bogus"},
        {"**: --flip stray\n", "texmill.rules:1:12: \"stray\" is no option"},
        {"**: --format dxt5\n", "texmill.rules:1:5: --format chooses the blocks of .dds"},
        {"a.png --flip\n", "texmill.rules:1:1: expected PATTERN: OPTIONS"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rules);
        test::WriteFileText(src_ / "texmill.rules", row.rules);
        const CliRun run = test::RunCli(batch());
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(row.at), std::string::npos) << run.err;
        // One bad line stops the whole batch, including files that no pattern matches, before an
        // output or a state file is written.
        EXPECT_EQ(filesBelow(out_), std::vector<std::string>{});
    }
}

// ninja is the judge here: its own times and log decide what to rebuild.
TEST_F(BuildRunTest, ANinjaPlanBuildsAndRebuildsOnlyWhatChanged) {
    const QString ninja = QStandardPaths::findExecutable("ninja");
    // A machine without ninja fails this test instead of skipping it.
    ASSERT_FALSE(ninja.isEmpty()) << "ninja is missing (package ninja-build)";
    // The space, the quote and the dollar sign mean something to ninja or to the shell, so the
    // plan has to escape them for both to give this file its name.
    writePicture(src_ / "odd name's $dir/d.png", 40);
    test::WriteFileText(src_ / "texmill.rules", "ui/**: --resize 8x8\n");
    const fs::path plan = dir_.at("build.ninja");
    const CliRun planned = test::RunCliProgram({}, batch({"--plan", "ninja", plan}));
    ASSERT_EQ(planned.status, 0) << planned.err;
    EXPECT_FALSE(fs::exists(out_ / "a.png")) << "a plan converts nothing";
    // Runs ninja in the temporary folder, where it also keeps its log; the later runs need that
    // log to tell what is already built. Returns standard output, where ninja prints its progress.
    const auto runNinja = [&] {
        QProcess process;
        process.setWorkingDirectory(QString::fromStdString(dir_.at(".").string()));
        process.start(ninja, {"-f", QString::fromStdString(plan.string()), "-j", "2"});
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return process.readAllStandardOutput().toStdString();
    };
    // Four steps: the three pictures of the fixture and the oddly named one.
    EXPECT_NE(runNinja().find("[4/4]"), std::string::npos);
    // The list is exact: single converts started by ninja leave no state file beside the outputs.
    EXPECT_EQ(filesBelow(out_),
              (std::vector<std::string>{"a.png", "b.png", "odd name's $dir/d.png", "ui/c.png"}));
    EXPECT_EQ(QImage(QString::fromStdString((out_ / "ui/c.png").string())).size(), QSize(8, 8));
    EXPECT_NE(runNinja().find("no work to do"), std::string::npos);
    // Moving the time forward is enough here, since ninja goes by times and not by content. The
    // batch's own rerun would find the file up to date.
    fs::last_write_time(src_ / "b.png",
                        fs::last_write_time(src_ / "b.png") + std::chrono::hours(1));
    const std::string again = runNinja();
    EXPECT_NE(again.find("[1/1] convert " + (out_ / "b.png").string()), std::string::npos) << again;

    // The list: one shell command a line, the same commands.
    const CliRun list = test::RunCli(batch({"--plan", "list", "-"}));
    // With "-" as the file the list goes to standard output, one line for each of the four
    // pictures.
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 4) << list.out;
    // The rule's --resize 8x8 is written out in the command, so the line does the same work
    // without the rules file.
    EXPECT_NE(list.out.find(" convert " + (src_ / "ui/c.png").string() + " " +
                            (out_ / "ui/c.png").string() + " --resize 8x8\n"),
              std::string::npos)
        << list.out;
}

TEST_F(BuildRunTest, TwoRunsFillOneCacheAtOnceAndHitsGiveTheSameBytes) {
    for (int i = 0; i < 12; ++i) {
        // The shades run from 0 to 220 and the side is 64, so none of these pictures equals one of
        // the 16 x 16 pictures from the fixture, even where the shade is the same, as with 20.
        writePicture(src_ / ("many/" + std::to_string(i) + ".png"), i * 20, 64);
    }
    const fs::path cache = dir_.at("cache");
    // Starts the program and returns at once, so the two runs can overlap. A QProcess cannot be
    // copied, hence the pointer.
    const auto into = [&](const fs::path& out) {
        QStringList arguments = {"convert",
                                 QString::fromStdString(src_.string()),
                                 "--to",
                                 "png",
                                 "--out",
                                 QString::fromStdString(out.string()),
                                 "-r",
                                 "--cache",
                                 QString::fromStdString(cache.string())};
        auto process = std::make_unique<QProcess>();
        process->start(test::CliProgram(), arguments);
        return process;
    };
    // The runs have output folders of their own and share only the cache, where both want to store
    // the same entries.
    auto first = into(dir_.at("one"));
    auto second = into(dir_.at("two"));
    for (QProcess* process : {first.get(), second.get()}) {
        ASSERT_TRUE(process->waitForFinished(60000));
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
    }
    // Whole entries only: no temporary is left, and every entry is an output.
    const std::vector<std::string> entries = filesBelow(cache);
    // 12 pictures and the 3 of the fixture make 15 entries. Both runs produced the same 15
    // results, so an entry is shared and not stored twice.
    EXPECT_EQ(entries.size(), 15u);
    for (const std::string& entry : entries) {
        // A finished entry has a name of 32 characters; a temporary file with a name of another
        // length would show up here.
        EXPECT_EQ(fs::path(entry).filename().string().size(), 32u) << entry;
    }
    const CliRun third = test::RunCli(
        {"convert", src_, "--to", "png", "--out", dir_.at("three"), "-r", "--cache", cache});
    // Files taken from the cache count as converted, because this output folder did not have them
    // yet. The notes on standard error tell that all 15 came from the cache.
    EXPECT_EQ(third.out, "15 converted, 0 up to date, 0 failed\n");
    const std::regex hit(" \\(from the cache\\)\n");
    EXPECT_EQ(std::distance(std::sregex_iterator(third.err.begin(), third.err.end(), hit),
                            std::sregex_iterator()),
              15)
        << third.err;
    for (const std::string& name : filesBelow(dir_.at("one"))) {
        // The state file is a folder's own record and not a picture, so it is left out of the
        // comparison.
        if (name != ".texmill-state") {
            EXPECT_EQ(test::ReadFileBytes(dir_.at("three") / name),
                      test::ReadFileBytes(dir_.at("one") / name))
                << name;
        }
    }
}

TEST(BuildOptionsTest, MistakesAreUsageErrors) {
    // Each row pairs a command line with the one message it must give. The input names need not
    // exist, since the arguments are refused before a file is opened.
    const std::vector<std::pair<std::vector<std::string>, std::string>> rows = {
        {{"convert", "a.png", "b.tga", "--dry-run"},
         "--rules, --dry-run, --plan, --cache, --cache-size and --prune need --to"},
        {{"convert", "--to", "png", "a", "--plan", "make", "f"},
         "--plan takes ninja or list and a file, not \"make\""},
        {{"convert", "--to", "png", "a", "--plan", "ninja"}, "--plan needs two values"},
        {{"convert", "--to", "png", "a", "--cache-size", "1G"}, "--cache-size needs --cache"},
        {{"convert", "--to", "png", "a", "--cache", "c", "--cache-size", "lots"},
         "--cache-size takes a size such as 512M or 2G, not \"lots\""},
        {{"convert", "--to", "png", "a", "--dry-run", "--plan", "list", "-"},
         "--dry-run and --plan: one at a time"},
        {{"convert", "--to", "png", "a", "--watch", "--dry-run"},
         "--dry-run converts nothing to watch: not with --watch"},
    };
    for (const auto& [arguments, message] : rows) {
        const CliRun run = test::RunCli(arguments);
        EXPECT_EQ(run.status, kExitUsage) << message;
        // Standard error is compared whole: the message, the hint to --help and nothing else.
        EXPECT_EQ(run.err,
                  "texmill-cli convert: " + message + "\nTry 'texmill-cli convert --help'.\n");
    }
}

// A plan's command and the state's record carry the options as words: they
// must parse back to the very same options.
TEST(BuildOptionsTest, OptionWordsParseBackToTheSameOptions) {
    // The rows mix spellings, such as --resize=12X34 with an equals sign and a capital X, and a
    // compressor path with a space, which has to stay a single word.
    const std::vector<std::vector<std::string>> rows = {
        {},
        {"--flip", "--resize", "pow2", "--mips", "3"},
        {"--resize=12X34", "--invert-alpha", "--clear-alpha", "--fade", "1,2,3"},
        {"--quality", "best", "--compressed", "--timeout", "9", "--compressor", "/x y/nv"},
        {"--uncompressed", "--mips", "0"},
        {"--compressed", "--pack", "--pack-quality", "0.3", "--mip-filter", "linear"},
        {"--format", "dxt1", "--pack"},
        {"--reading", "standard", "--uncompressed"},
    };
    for (const std::vector<std::string>& options : rows) {
        std::vector<std::string> arguments = {"--to", "ptx", "in"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const ConvertArguments parsed = ParseConvertArguments(arguments);
        const std::vector<std::string> words = OptionWords(parsed.options, OptionWordSet::All);
        std::vector<std::string> again = {"--to", "ptx", "in"};
        again.insert(again.end(), words.begin(), words.end());
        // The words are compared with those of the second parse and not with the row, because the
        // same options may be written in more than one way. Words that parse to something else
        // would come out different here.
        EXPECT_EQ(OptionWords(ParseConvertArguments(again).options, OptionWordSet::All), words);
        const std::vector<std::string> shaping =
            OptionWords(parsed.options, OptionWordSet::ShapingOnly);
        // The time limit does not shape the output, so it stays out of the shaping words; a rerun
        // with another limit then has no reason to convert again.
        EXPECT_EQ(std::find(shaping.begin(), shaping.end(), "--timeout"), shaping.end());
    }
    // Options that change a file's bytes are among the words, so a rerun with
    // one of them changed makes the file again.
    const ConvertArguments packed =
        ParseConvertArguments({"--to", "ptx", "in", "--compressed", "--pack", "--pack-quality",
                               "0.3", "--mip-filter", "linear", "--reading", "standard"});
    const std::vector<std::string> packedWords =
        OptionWords(packed.options, OptionWordSet::ShapingOnly);
    // The comparison above cannot notice an option that is left out of the words both times, so
    // these four are looked up by name.
    for (const char* option : {"--pack", "--pack-quality", "--mip-filter", "--reading"}) {
        EXPECT_NE(std::find(packedWords.begin(), packedWords.end(), option), packedWords.end())
            << option;
    }
    const ConvertArguments dds = ParseConvertArguments({"--to", "dds", "in", "--format", "dxt1"});
    // The exact list shows that options left at their defaults add no words.
    EXPECT_EQ(OptionWords(dds.options, OptionWordSet::All),
              (std::vector<std::string>{"--format", "dxt1"}));
}

// The real program, as a user starts it: lines arrive as saves land.
class WatchRun {
public:
    // A constructor cannot return early through ASSERT, so a failed start is only recorded here
    // and the waits that follow fail too.
    explicit WatchRun(const QStringList& arguments) {
        process_.start(test::CliProgram(), arguments);
        EXPECT_TRUE(process_.waitForStarted(10000));
    }
    // Ends the program even when a test stops halfway; after interrupt() it has already ended and
    // there is nothing left to kill.
    ~WatchRun() {
        process_.kill();
        process_.waitForFinished(10000);
    }

    // Waits until standard output holds `text` `times` times; all of it so far.
    std::string waitFor(const std::string& text, int times = 1) {
        // Counts in all the output collected so far, not just the newest piece, so a line that
        // arrives in two parts is still found.
        const auto count = [&] {
            int found = 0;
            for (std::size_t at = out_.find(text); at != std::string::npos;
                 at = out_.find(text, at + 1)) {
                ++found;
            }
            return found;
        };
        QElapsedTimer timer;
        timer.start();
        // Waits in slices of 100 ms until the text is there or 20 seconds are over. The test runs
        // no event loop, so waitForReadyRead is what lets the process deliver its output.
        while (count() < times && timer.elapsed() < 20000) {
            process_.waitForReadyRead(100);
            // Reading takes the text out of the process, so it is appended to out_, where later
            // calls can still search it.
            out_ += process_.readAllStandardOutput().toStdString();
        }
        EXPECT_GE(count(), times) << "waited for: " << text << "\n" << out_;
        return out_;
    }

    // Ctrl-C; the signal that ended the program.
    int interrupt() {
        ::kill(static_cast<pid_t>(process_.processId()), SIGINT);
        EXPECT_TRUE(process_.waitForFinished(10000));
        // On Unix, QProcess reports a program ended by a signal as CrashExit with the signal's
        // number as its exit code. An ordinary exit gives 0 here, whatever its code.
        return process_.exitStatus() == QProcess::CrashExit ? process_.exitCode() : 0;
    }

private:
    QProcess process_;
    std::string out_;
};

TEST_F(BuildRunTest, AWatchConvertsEditorsSavesUntilCtrlC) {
    const auto q = [](const fs::path& path) { return QString::fromStdString(path.string()); };
    WatchRun watch({"convert", q(src_), "--to", "png", "--out", q(out_), "-r", "--watch"});
    // The first batch has to be over before the saves begin; a save during it could be converted
    // as part of that batch and not by the watch.
    watch.waitFor("watching");
    // The picture is made outside the watched folder and returned as bytes, so that each save can
    // decide how these bytes reach the source folder.
    const auto pictureBytes = [&](int shade) {
        writePicture(dir_.at("scratch.png"), shade);
        return test::ReadFileText(dir_.at("scratch.png"));
    };
    // Each save touches a file of its own, since the output is kept from save to save and a line
    // has to be found exactly once. In a watch these lines come on standard output.
    const struct {
        const char* name;
        std::function<void()> save;
        std::string line;
    } saves[] = {
        {"written in place", [&] { test::WriteFileText(src_ / "a.png", pictureBytes(50)); },
         "converted " + (src_ / "a.png").string() + " -> " + (out_ / "a.png").string() + " in "},
        {"written beside and renamed",
         [&] {
             // Editors often write a hidden file and rename it over the old one. The rename is the
             // event that counts, and the hidden name may not be converted.
             test::WriteFileText(src_ / ".b.png.swp", pictureBytes(60));
             fs::rename(src_ / ".b.png.swp", src_ / "b.png");
         },
         "converted " + (src_ / "b.png").string() + " -> " + (out_ / "b.png").string() + " in "},
        {"copied slowly into a new folder",
         [&] {
             // The bytes arrive 64 at a time with 10 ms between them, in a folder made after the
             // watch began. The watch has to notice the new folder and wait for the whole file,
             // because half a PNG does not convert.
             const std::string bytes = pictureBytes(70);
             fs::create_directories(src_ / "new");
             std::ofstream slow(src_ / "new/d.png", std::ios::binary);
             for (std::size_t at = 0; at < bytes.size(); at += 64) {
                 slow << bytes.substr(at, 64) << std::flush;
                 std::this_thread::sleep_for(std::chrono::milliseconds(10));
             }
         },
         "converted " + (src_ / "new/d.png").string() + " -> " + (out_ / "new/d.png").string()},
        {"removed", [&] { fs::remove(src_ / "ui/c.png"); },
         "no input makes " + (out_ / "ui/c.png").string() + " any more"},
    };
    for (const auto& save : saves) {
        SCOPED_TRACE(save.name);
        save.save();
        const std::string out = watch.waitFor(save.line);
        // Each save converts once, with the time of day first.
        const std::size_t at = out.find(save.line);
        // A second conversion that has been printed by now would show as a second copy of the
        // line.
        EXPECT_EQ(out.find(save.line, at + 1), std::string::npos) << out;
        // The line starts after the last newline before the match; when there is none, npos + 1
        // wraps to 0, the start of the text. Thirteen characters hold a time such as
        // "12:34:56.789" and the space after it.
        EXPECT_TRUE(std::regex_search(out.substr(out.rfind('\n', at) + 1, 13),
                                      std::regex("^[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3} ")))
            << out;
    }
    // Shade 70 gives green 255 - 70 = 185, so the slowly copied picture arrived whole.
    EXPECT_EQ(QImage(q(out_ / "new/d.png")).pixelColor(0, 0), QColor(70, 185, 128));
    // The program has to end by the signal itself and not by an ordinary exit, so whatever started
    // it can tell that it was interrupted.
    EXPECT_EQ(watch.interrupt(), SIGINT);
    for (const std::string& name : filesBelow(out_)) {
        // The state file is the only name with a leading dot that may stay in the output folder;
        // another one would be left from an unfinished write.
        EXPECT_FALSE(fs::path(name).filename().string().starts_with(".") &&
                     name != ".texmill-state")
            << "left behind: " << name;
    }
}

TEST_F(BuildRunTest, AWatchOfOneFileFollowsItsSaves) {
    const auto q = [](const fs::path& path) { return QString::fromStdString(path.string()); };
    const fs::path output = dir_.at("single.png");
    // The picture has one colour, so --flip does not change the pixel checked at the end.
    WatchRun watch({"convert", q(src_ / "a.png"), q(output), "--flip", "--watch"});
    const std::string line =
        "converted " + (src_ / "a.png").string() + " -> " + output.string() + " in ";
    watch.waitFor(line);
    // The first conversion is reported before the watch begins, so the next save waits for this
    // word.
    watch.waitFor("watching");
    writePicture(dir_.at("next.png"), 90);
    // The new picture is finished elsewhere and renamed over the input, which gives the name a new
    // file. The watch has to follow the path and not the old file.
    fs::rename(dir_.at("next.png"), src_ / "a.png");
    // The line is the same for both conversions, so the second one shows only as a second
    // occurrence.
    watch.waitFor(line, 2);
    EXPECT_EQ(QImage(q(output)).pixelColor(0, 0), QColor(90, 165, 128));
    EXPECT_EQ(watch.interrupt(), SIGINT);
}

}  // namespace
}  // namespace texmill
