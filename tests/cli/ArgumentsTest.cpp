// The command line's grammar (options anywhere, "--", "--opt=value",
// "-j4"), the help, version and usage-error texts of every command, the
// names read by --files-from (and where a list is refused), and folders for info and check.
#include <gtest/gtest.h>

#include <QStandardPaths>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "cli/CliArguments.h"
#include "cli/CliCommands.h"
#include "cli/CliHelp.h"
#include "cli/CliInputs.h"
#include "cli/ConvertArguments.h"
#include "codecs/TextureBuilder.h"
#include "codecs/blocks/LevelDecode.h"
#include "interchange/Compressor.h"
#include "interchange/OutputKind.h"
#include "interchange/PictureEdit.h"
#include "interchange/PictureKind.h"
#include "support/CliRun.h"
#include "support/Files.h"
#include "support/TempFolder.h"
#include "util/NameTable.h"
#include "workspace/FileNames.h"

namespace texmill {
namespace {

namespace fs = std::filesystem;

using test::CliRun;

// Tests the command line at two levels: parse() hands a three-option table straight to
// ParseArguments, while most tests run whole commands through test::RunCli and compare exit
// status, standard output and standard error. Three tests read the manual page and the completion
// script as text and search them for names taken from the program's own tables, so a name added to
// such a table fails here until both texts carry it. InputListTest adds a temporary folder, in
// which a test first writes small textures and lists and then runs commands on them.
std::vector<std::uint8_t> smallPtx() {
    test::PtxDescription d;
    d.type = 0;
    d.depth = 32;
    d.width = 4;
    d.height = 4;
    // These differ from the 10,20,30 that the convert test asks for, so a fade merely carried over
    // from the input cannot pass there.
    d.fade = {1, 2, 3};
    // At 32 bits a pixel takes four bytes, so 4 x 4 pixels need 64 bytes, here all 90.
    return test::BuildPtx(d, std::vector<std::uint8_t>(4 * 4 * 4, 90));
}

// What a small table of options made of the arguments.
struct Parsed {
    std::vector<std::string> operands;
    // Kept as text, as the option's handler received it. Empty stands both for an option that was
    // not given and for one given an empty value, as in "--mips=".
    std::string mips;
    std::string jobs;
    bool force = false;
    bool help = false;
};

// Runs the parser on a fixed table. The handlers hold references to the local `parsed` and fill it
// while ParseArguments runs; operands and the help flag come back in its result instead, as help
// is no row of the table. A UsageError passes through to the caller, which the list of mistakes
// relies on.
Parsed parse(const std::vector<std::string>& arguments) {
    Parsed parsed;
    // The second column is the one-letter spelling, or 0 for none: -j stands for --jobs, while
    // --mips and --force have just their long form.
    const std::vector<Option> table = {
        {"--mips", 0, Takes::Value, [&](const std::string& v) { parsed.mips = v; }},
        {"--jobs", 'j', Takes::Value, [&](const std::string& v) { parsed.jobs = v; }},
        {"--force", 0, Takes::Nothing, [&](const std::string&) { parsed.force = true; }},
    };
    const ParsedArguments found = ParseArguments(arguments, table);
    parsed.operands = found.operands;
    parsed.help = found.help;
    return parsed;
}

TEST(ArgumentsTest, OptionsStandAnywhereAndTakeTheirValueEitherWay) {
    using Strings = std::vector<std::string>;
    struct Row {
        const char* name;
        Strings arguments;
        Strings operands;
        std::string mips;
        std::string jobs;
        bool force;
    };
    // An option that takes a value takes the next argument whatever it looks like, so "--mips -1"
    // gives "-1" and leaves "a" as the one operand. After "--" the rule turns round: "--mips" and
    // "-j2" become operands and both values stay empty, although --force before it still counts.
    const std::vector<Row> rows = {
        {"first", {"--mips", "3", "-j", "2", "a", "b"}, {"a", "b"}, "3", "2", false},
        {"last, joined", {"a", "b", "--mips=3", "-j2", "--force"}, {"a", "b"}, "3", "2", true},
        {"between", {"a", "--jobs=2", "b", "--mips", "3"}, {"a", "b"}, "3", "2", false},
        {"a value like an option", {"--mips", "-1", "a"}, {"a"}, "-1", "", false},
        {"an empty value", {"--mips=", "a"}, {"a"}, "", "", false},
        {"-- ends them",
         {"--force", "--", "--mips", "-j2", "-"},
         {"--mips", "-j2", "-"},
         "",
         "",
         true},
        {"a lone dash is a name", {"-", "--force"}, {"-"}, "", "", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Parsed parsed = parse(row.arguments);
        EXPECT_EQ(parsed.operands, row.operands);
        EXPECT_EQ(parsed.mips, row.mips);
        EXPECT_EQ(parsed.jobs, row.jobs);
        EXPECT_EQ(parsed.force, row.force);
    }
    // --shiny is unknown and throws when it stands alone, as the first mistake below shows.
    // Getting a result here at all means that nothing after --help is complained about.
    EXPECT_TRUE(parse({"a", "--help", "--shiny"}).help) << "help wins over what follows";
    EXPECT_TRUE(parse({"-h"}).help);

    // A message names the option as it was typed but without its value: "--shiny=1" is reported as
    // --shiny, and a bare "-j" as -j rather than --jobs.
    const std::vector<std::pair<std::vector<std::string>, std::string>> mistakes = {
        {{"--shiny"}, "unknown option --shiny"},
        {{"--shiny=1"}, "unknown option --shiny"},
        {{"-x"}, "unknown option -x"},
        {{"--force=yes"}, "--force takes no value"},
        {{"a", "--mips"}, "--mips needs a value"},
        {{"-j"}, "-j needs a value"},
    };
    for (const auto& [arguments, message] : mistakes) {
        try {
            parse(arguments);
            // Reached when parse() returned although it had to throw. ADD_FAILURE records that and
            // lets the loop go on to the remaining rows, where FAIL would leave the test.
            ADD_FAILURE() << "accepted: " << message;
        } catch (const UsageError& error) {
            // `message` is a std::string, so this compares the text and not two pointers.
            EXPECT_EQ(error.what(), message);
        }
    }
}

TEST(ArgumentsTest, HelpAndVersionGoToStandardOutput) {
    // The test makes no a.ptx, yet the convert row expects success: help is answered without the
    // input having to exist, and an unknown option after it does no harm.
    const std::vector<std::pair<std::vector<std::string>, std::string>> rows = {
        {{"--help"}, kToolHelp},
        {{"-h"}, kToolHelp},
        {{"info", "--help"}, kInfoHelp},
        {{"check", "-h"}, kCheckHelp},
        {{"convert", "a.ptx", "--help", "--shiny"}, ConvertHelp()},
        {{"convert", "--to", "png", "-h"}, ConvertHelp()},
        {{"thumbnail", "--help"}, kThumbnailHelp},
    };
    for (const auto& [arguments, text] : rows) {
        // The first and last arguments label the row; for a single argument they are the same
        // word.
        SCOPED_TRACE(arguments.front() + " " + arguments.back());
        const CliRun run = test::RunCli(arguments);
        EXPECT_EQ(run.status, kExitDone);
        EXPECT_EQ(run.out, text);
        EXPECT_EQ(run.err, "");
    }
    const CliRun version = test::RunCli({"--version"});
    EXPECT_EQ(version.status, kExitDone);
    // regex_match has to cover the whole output, line end included. "texmill-cli 2.0b\n" would
    // pass; a version starting with a letter, or a second line, would not.
    EXPECT_TRUE(std::regex_match(version.out, std::regex("texmill-cli [0-9][0-9a-z.]*\n")))
        << version.out;
}

TEST(ArgumentsTest, EveryOptionOfConvertIsInItsHelpItsManualPageAndItsCompletion) {
    // The manual page escapes its dashes.
    std::string manual = test::ReadFileText(TEXMILL_CLI_MANUAL);
    // The pattern is a backslash followed by a dash, so "\-\-to" in the page's source becomes
    // "--to" and can be compared with the spellings the program uses.
    manual = std::regex_replace(manual, std::regex("\\\\-"), "-");
    const std::string completion = test::ReadFileText(TEXMILL_CLI_COMPLETION);
    // Stops at once when a text could not be read; otherwise each option would be reported as
    // missing from it.
    ASSERT_FALSE(manual.empty()) << TEXMILL_CLI_MANUAL;
    ASSERT_FALSE(completion.empty()) << TEXMILL_CLI_COMPLETION;
    for (const std::string& option : ConvertOptionSpellings()) {
        // A dash or small letter on either side disqualifies a match, so "-r" is not found inside
        // "--recursive", nor "--mip" inside "--mips". The spelling enters the pattern unescaped,
        // which holds as long as it has no character with a meaning in a regular expression.
        const std::regex word("(^|[^-a-z])" + option + "($|[^-a-z])");
        EXPECT_TRUE(std::regex_search(ConvertHelp(), word)) << option << " in --help";
        EXPECT_TRUE(std::regex_search(manual, word)) << option << " in the manual page";
        EXPECT_TRUE(std::regex_search(completion, word)) << option << " in the completion";
    }
}

// Every command is in the tool's help, the manual page's commands and the
// completion's; every input kind (the textures and each picture kind's
// extensions) in convert's help, the manual page and the completion of
// every command that reads it; every DDS block layout in the manual page.
TEST(ArgumentsTest, EveryCommandAndInputKindIsInTheHelpTheManualPageAndTheCompletion) {
    std::string manual = test::ReadFileText(TEXMILL_CLI_MANUAL);
    manual = std::regex_replace(manual, std::regex("\\\\-"), "-");
    const std::string completion = test::ReadFileText(TEXMILL_CLI_COMPLETION);
    ASSERT_FALSE(manual.empty()) << TEXMILL_CLI_MANUAL;
    ASSERT_FALSE(completion.empty()) << TEXMILL_CLI_COMPLETION;
    std::smatch commandList;
    // Captures the words between the opening quote and "--help --version" as commandList[1]. The
    // match refers into `completion`, which therefore has to stay alive and unchanged while the
    // loop below uses it.
    ASSERT_TRUE(std::regex_search(completion, commandList,
                                  std::regex("compgen -W '([a-z ]+) --help --version'")));
    for (const std::string_view name : CommandNames()) {
        const std::string command(name);
        // The line start, two-space indent and following space tie the name to its entry in the
        // command list, so a mention in running text or a longer name with the same beginning does
        // not count.
        EXPECT_NE(std::string(kToolHelp).find("\n  " + command + " "), std::string::npos)
            << command << " in --help";
        // A tagged paragraph whose bold tag is exactly the command; being named elsewhere in the
        // page is not enough.
        EXPECT_NE(manual.find(".TP\n.B " + command + "\n"), std::string::npos)
            << command << " in the manual page's commands";
        EXPECT_TRUE(
            std::regex_search(std::string(commandList[1]), std::regex("(^| )" + command + "( |$)")))
            << command << " in the completion";
    }

    // The two texture extensions are listed by hand; the pictures' come from kPictureKinds, so a
    // new picture kind is checked without a change here.
    std::vector<std::string> extensions = {"ptx", "dds"};
    for (const PictureKindRow& row : kPictureKinds) {
        for (const std::string_view extension : row.extensions) {
            // An empty entry is no extension. Kept, it would turn the search below into one for a
            // bare dot, which the end of a sentence satisfies, and the pattern search into one for
            // "||".
            if (!extension.empty()) {
                extensions.emplace_back(extension);
            }
        }
    }
    // From "_filedir '@(ptx|dds)'" this captures "ptx|dds". It is a named object because the
    // iterator below keeps a pointer to it.
    const std::regex filedir("_filedir '@\\(([a-z|]+)\\)'");
    std::vector<std::string> patterns;
    for (auto it = std::sregex_iterator(completion.begin(), completion.end(), filedir);
         it != std::sregex_iterator(); ++it) {
        // Those of the commands that read pictures, not --mask's or check's.
        std::string pattern(1, '|');
        // With a bar added at each end, "ptx|png" becomes "|ptx|png|". The first and last
        // extensions can then be looked up like those in the middle, and none matches as part of a
        // longer one.
        pattern.append((*it)[1].str()).push_back('|');
        if (pattern.find("|png|") != std::string::npos) {
            patterns.push_back(pattern);
        }
    }
    // Fewer patterns would mean that the search above no longer fits the script, and the loop
    // below would then check too little without failing.
    ASSERT_EQ(patterns.size(), 2u) << "convert's and the other readers' file patterns";
    for (const std::string& extension : extensions) {
        // The extension has to end where the word does: for "tif", a text holding nothing but
        // ".tiff" does not count.
        const std::regex word("\\." + extension + "($|[^a-z])");
        EXPECT_TRUE(std::regex_search(ConvertHelp(), word)) << extension << " in --help";
        EXPECT_TRUE(std::regex_search(manual, word)) << extension << " in the manual page";
        for (const std::string& pattern : patterns) {
            EXPECT_NE(pattern.find("|" + extension + "|"), std::string::npos)
                << extension << " in the completion's pattern " << pattern;
        }
    }
    for (const char* layout : {"DXT1", "DXT3", "DXT5", "BC1", "BC3", "BC4", "BC5", "BC7", "RGBA",
                               "BGRA", "5:6:5", "1:5:5:5", "4:4:4:4", "10:10:10:2", "grey"}) {
        EXPECT_NE(manual.find(layout), std::string::npos) << layout << " in the manual page";
    }
    for (const PictureKindRow& row : kPictureKinds) {
        EXPECT_NE(manual.find(row.label), std::string::npos) << row.label << " in the manual page";
        EXPECT_NE(std::string(kInfoHelp).find(row.label), std::string::npos)
            << row.label << " in info --help";
    }
}

TEST(ArgumentsTest, TheManualPageAndTheCompletionListEveryNameAnOptionOfConvertTakes) {
    std::string manual = test::ReadFileText(TEXMILL_CLI_MANUAL);
    manual = std::regex_replace(manual, std::regex("\\\\-"), "-");
    const std::string completion = test::ReadFileText(TEXMILL_CLI_COMPLETION);
    ASSERT_FALSE(manual.empty()) << TEXMILL_CLI_MANUAL;
    ASSERT_FALSE(completion.empty()) << TEXMILL_CLI_COMPLETION;
    // --to offers the output kinds marked for batches, so the others are left out of the expected
    // lists.
    std::vector<std::string> batchKinds;
    for (const OutputKindRow& row : kOutputKinds) {
        if (row.batch) {
            batchKinds.emplace_back(row.name);
        }
    }
    // The manual sets the names in bold between roman bars or commas.
    const std::string bar = "\\fR|\\fP";
    struct Row {
        std::string option;
        // The words the completion offers, separated by single spaces, in the order of the table.
        std::string completionWords;
        // The option's line as the manual's source has it, after its escaped dashes were made
        // plain.
        std::string manualText;
    };
    // The last argument of ListedNames and ListedWords joins the final two names, the one before
    // it the others. Kinds a, b and c thus give `.BR a ", " b " or " c :`, while the bar lists use
    // the same separator throughout. --resize also takes a free WxH, which cannot be completed, so
    // its completion offers the one fixed word.
    const std::vector<Row> rows = {
        {"--quality", ListedNames(kQualityNames, " ", " "),
         ".BI --quality \" " + ListedNames(kQualityNames, bar, bar) + "\"\n"},
        {"--format", ListedNames(kCompressedFormatNames, " ", " "),
         ".BI --format \" " + ListedNames(kCompressedFormatNames, bar, bar) + "\"\n"},
        {"--mip-filter", ListedNames(kMipFilterNames, " ", " "),
         ".BI --mip-filter \" " + ListedNames(kMipFilterNames, bar, bar) + "\"\n"},
        {"--reading", ListedNames(kBlockReadingNames, " ", " "),
         ".BI --reading \" " + ListedNames(kBlockReadingNames, bar, bar) + "\"\n"},
        {"--to", ListedWords(batchKinds, " ", " "),
         ".BR " + ListedWords(batchKinds, " \", \" ", " \" or \" ") + " :\n"},
        {"--resize", std::string(kPowersOfTwoResize),
         ".BI --resize \" WxH" + bar + std::string(kPowersOfTwoResize) + "\"\n"},
    };
    for (const Row& row : rows) {
        // Looks for the option's own branch of the shell's case statement, such as "--quality)
        // COMPREPLY=($(compgen -W '...'", and captures the quoted words. The option must stand
        // right before the closing parenthesis.
        const std::regex offer(row.option + "\\)\\s*COMPREPLY=\\(\\$\\(compgen -W '([^']*)'");
        std::smatch found;
        ASSERT_TRUE(std::regex_search(completion, found, offer))
            << row.option << " in the completion";
        // The whole list is compared, so a missing name, an extra one or a different order fails
        // alike.
        EXPECT_EQ(found[1], row.completionWords) << row.option;
        EXPECT_NE(manual.find(row.manualText), std::string::npos)
            << row.manualText << " in the manual page";
    }
}

TEST(ArgumentsTest, AUsageErrorIsOneMessageAndWhereTheHelpIs) {
    const std::string convertHelp = "Try 'texmill-cli convert --help'.\n";
    const std::vector<std::pair<std::vector<std::string>, std::string>> rows = {
        {{}, "texmill-cli: no command given\nTry 'texmill-cli --help'.\n"},
        {{"show", "a.ptx"}, "texmill-cli: unknown command show\nTry 'texmill-cli --help'.\n"},
        {{"--shiny"}, "texmill-cli: unknown option --shiny\nTry 'texmill-cli --help'.\n"},
        {{"convert", "a.ptx", "b.png", "--shiny"},
         "texmill-cli convert: unknown option --shiny\n" + convertHelp},
        {{"convert", "a.ptx"},
         "texmill-cli convert: convert takes one input and one output\n" + convertHelp},
        {{"convert", "a.ptx", "b.png", "--out", "x"},
         "texmill-cli convert: --out, -j, --force, --recursive and --files-from need --to\n" +
             convertHelp},
        {{"convert", "--to", "png", "--all-levels", "a.ptx"},
         "texmill-cli convert: --all-levels converts a single file, not a batch\n" + convertHelp},
        {{"convert", "--to", "png", "-j", "0", "a.ptx"},
         "texmill-cli convert: -j takes a whole number from 1 to 256, not \"0\"\n" + convertHelp},
        {{"convert", "a.dds", "b.png", "--uncompressed"},
         "texmill-cli convert: --uncompressed writes a .ptx file\n" + convertHelp},
        {{"convert", "a.dds", "b.ptx", "--uncompressed", "--compressed"},
         "texmill-cli convert: --uncompressed writes no compressor's blocks: not with "
         "--compressed or --reencode\n" +
             convertHelp},
        {{"info"}, "texmill-cli info: no file given\nTry 'texmill-cli info --help'.\n"},
        {{"check", "-0", "a.dds"},
         "texmill-cli check: -0 reads the list of --files-from\nTry 'texmill-cli check --help'.\n"},
        {{"thumbnail", "a.ptx", "b.png", "big"},
         "texmill-cli thumbnail: SIZE is a whole number from 1 to 4096, not \"big\"\n"
         "Try 'texmill-cli thumbnail --help'.\n"},
    };
    // Usage errors go to standard error alone and must match to the last character. The files
    // named in the rows are not made by this test, so the mistakes have to be found without them.
    // The message labels a failure because the first row has no argument to name it by.
    for (const auto& [arguments, message] : rows) {
        const CliRun run = test::RunCli(arguments);
        EXPECT_EQ(run.status, kExitUsage) << message;
        EXPECT_EQ(run.err, message);
        EXPECT_EQ(run.out, "");
    }
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own
// TempFolder and leaves nothing for the next.
class InputListTest : public ::testing::Test {
protected:
    fs::path path(const std::string& name) const { return dir_.at(name); }
    test::TempFolder dir_;
};

TEST_F(InputListTest, ConvertTakesItsOptionsAnywhereInEitherSpelling) {
    test::WriteFileBytes(path("in.ptx"), smallPtx());
    const fs::path out = path("out.ptx");
    // "--" before the output also shows that a path after it is still taken as convert's second
    // operand.
    const CliRun run =
        test::RunCli({"convert", "--fade=10,20,30", path("in.ptx"), "--mips", "1", "--", out});
    ASSERT_EQ(run.status, kExitDone) << run.err;
    // The checks need the first 16 bytes: byte 12 holds the number of mip levels and bytes 13 to
    // 15 the fade colour.
    const std::string header = test::ReadFileText(out).substr(0, 16);
    EXPECT_EQ(header[12], 1) << "--mips 1";
    // 30, 20 and 10 are 0x1e, 0x14 and 0x0a. None of them is zero, which would end the C string
    // early in this comparison.
    EXPECT_EQ(header.substr(13, 3), "\x1e\x14\x0a") << "--fade=10,20,30, stored blue first";
}

TEST_F(InputListTest, FilesFromReadsLinesOrNulSeparatedNamesFromAFileOrStandardInput) {
    test::WriteFileBytes(path("a.ptx"), smallPtx());
    test::WriteFileBytes(path("with space.ptx"), smallPtx());
    test::WriteFileBytes(path("new\nline.ptx"), smallPtx());
    const std::string a = path("a.ptx");
    const std::string spaced = path("with space.ptx");
    const std::string newline = path("new\nline.ptx");
    // The stream is a temporary, closed at the end of the statement, so the list is complete on
    // disk before a command reads it. The blank line between the names has to be skipped.
    std::ofstream(path("lines.txt")) << spaced << "\n\n" << a << "\n";
    // '\0' is written as a single character; inside a string literal it would end the text. The
    // name with a line end in it can be passed in this form but not in a list of lines.
    std::ofstream(path("nul.txt")) << newline << '\0' << spaced << '\0';
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        std::string standardInput;
        // The files expected in the output, in order, one line of JSON for each.
        std::vector<std::string> files;
    };
    // Operands come before the names of the list, and a file named in both is reported twice: `a`
    // opens and closes the first row. In the third row the last name has no line end after it and
    // still counts.
    const std::vector<Row> rows = {
        {"lines", {"--files-from", path("lines.txt"), a}, "", {a, spaced, a}},
        {"NUL-separated",
         {"-0", "--files-from=" + path("nul.txt").string()},
         "",
         {newline, spaced}},
        {"standard input", {"--files-from", "-"}, spaced + "\n" + a, {spaced, a}},
        {"standard input, NUL-separated",
         {"--null", "--files-from", "-"},
         newline + '\0',
         {newline}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const char* command : {"info", "check"}) {
            std::vector<std::string> arguments = {command, "--json"};
            arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
            const CliRun run = test::RunCli(arguments, row.standardInput);
            EXPECT_EQ(run.status, kExitDone) << command << ": " << run.err;
            std::istringstream lines(run.out);
            std::string line;
            std::size_t at = 0;
            while (std::getline(lines, line)) {
                // Checked before row.files is indexed, so a surplus line of output ends the test
                // instead of reading past the vector.
                ASSERT_LT(at, row.files.size()) << command << ": " << line;
                std::string name = row.files[at++];
                // JSON writes a line end inside a string as a backslash and an n, which also keeps
                // such a name on one line of output.
                name = std::regex_replace(name, std::regex("\n"), "\\n");
                EXPECT_TRUE(line.starts_with("{\"file\": \"" + name + "\"")) << line;
            }
            // Catches the opposite case, output that ended before all the files were named.
            EXPECT_EQ(at, row.files.size()) << command;
        }
    }
    const CliRun batch =
        test::RunCli({"convert", "--to", "tga", "-j", "1", "--files-from", "-"}, a + "\n");
    EXPECT_EQ(batch.out, "1 converted, 0 up to date, 0 failed\n") << batch.err;
    const CliRun missing = test::RunCli({"info", "--files-from", path("none.txt")});
    // A list that cannot be opened counts as a failed run, not as a usage error, and the message
    // has to name it.
    EXPECT_EQ(missing.status, kExitFailed);
    EXPECT_NE(missing.err.find("none.txt"), std::string::npos) << missing.err;
}

TEST_F(InputListTest, AListEndsAtANameLongerThanAPathOrAnEndlessRunOfEmptyNames) {
    // The longest name that is accepted; the second list adds one more letter to it and must be
    // refused. The expected message spells the limit out as 4095, so it has to change together
    // with kLongestName.
    const std::string longest(kLongestName, 'n');
    std::ofstream(path("longest.txt")) << longest << "\n";
    std::ofstream(path("too-long.txt")) << longest << "n\n";
    const CliRun fits = test::RunCli({"info", "--files-from", path("longest.txt")});
    EXPECT_EQ(fits.status, kExitFailed);
    // The name is read whole; then no file has it.
    EXPECT_NE(fits.err.find(longest + ": "), std::string::npos) << fits.err.substr(0, 80);
    // Both runs fail, so the status cannot tell them apart: the name within the limit must fail as
    // a missing file and not for its length. The output is cut to 80 characters to keep a failure
    // readable.
    EXPECT_EQ(fits.err.find("the longest path"), std::string::npos) << fits.err.substr(0, 80);
    const CliRun tooLong = test::RunCli({"info", "--files-from", path("too-long.txt")});
    EXPECT_EQ(tooLong.status, kExitFailed);
    EXPECT_EQ(tooLong.err, "texmill-cli info: A name in the list " + path("too-long.txt").string() +
                               " is longer than 4095 bytes, the longest path the system takes; "
                               "names end with a line end unless -0 is given\n");

    // An endless stream, under a memory limit so that a list that grows
    // without end fails this test rather than the machine.
    const QString prlimit = QStandardPaths::findExecutable(QStringLiteral("prlimit"));
    ASSERT_FALSE(prlimit.isEmpty()) << "prlimit (util-linux) is needed to limit memory";
    // 1 << 30 is 1,073,741,824 bytes, a limit of 1 GiB on the address space of the program that
    // prlimit starts.
    const QStringList limited = {prlimit, "--as=" + QString::number(1ll << 30)};
    // Read as lines, /dev/zero is one name whose line end never comes, so reading has to stop once
    // the name passes the limit.
    const CliRun zeros =
        test::RunCliProgram(limited, {"convert", "--to", "png", "--files-from", "/dev/zero"});
    EXPECT_EQ(zeros.status, kExitFailed);
    EXPECT_EQ(zeros.err,
              "texmill-cli convert: A name in the list /dev/zero is longer than 4095 bytes, the "
              "longest path the system takes; names end with a line end unless -0 is given\n");
    // With -0 each zero byte ends an empty name. Empty names are skipped, so no name ever grows
    // too long and a separate limit on empty ones in a row has to end the reading.
    const CliRun empties =
        test::RunCliProgram(limited, {"convert", "--to", "png", "-0", "--files-from", "/dev/zero"});
    EXPECT_EQ(empties.status, kExitFailed);
    EXPECT_EQ(empties.err,
              "texmill-cli convert: The list /dev/zero holds 65536 empty names in a row and is not "
              "read further: it is no list of file names\n");
}

TEST_F(InputListTest, InfoAndCheckTakeFoldersWithRecursive) {
    test::WriteFileBytes(path("tree/b.ptx"), smallPtx());
    // The extension in capitals must be recognised, and the name printed as it is on disk.
    test::WriteFileBytes(path("tree/sub/A.PTX"), smallPtx());
    // This file and notes.txt must not be taken from the folder: either one would add a third line
    // or an error to the run.
    test::WriteFileBytes(path("tree/sub/c.tga"), {1, 2, 3});
    test::WriteFileBytes(path("tree/notes.txt"), {1, 2, 3});
    const std::string tree = path("tree");
    for (const char* command : {"info", "check"}) {
        SCOPED_TRACE(command);
        const CliRun run = test::RunCli({command, tree, "--recursive"});
        EXPECT_EQ(run.status, kExitDone) << run.err;
        std::istringstream lines(run.out);
        std::string first, second, more;
        std::getline(lines, first);
        std::getline(lines, second);
        EXPECT_TRUE(first.starts_with(tree + "/b.ptx: ")) << run.out;
        EXPECT_TRUE(second.starts_with(tree + "/sub/A.PTX: ")) << run.out;
        // A third line would mean that another file of the tree was taken; the two before it also
        // fix the order, b.ptx ahead of the subfolder's file.
        EXPECT_FALSE(std::getline(lines, more)) << run.out;

        const CliRun flat = test::RunCli({command, tree});
        // Without --recursive a folder is a failed input and not a usage error, so the message
        // carries no hint at the help.
        EXPECT_EQ(flat.status, kExitFailed);
        EXPECT_EQ(flat.err, tree + ": is a folder; add --recursive to take the files below it\n");
    }
}

}  // namespace
}  // namespace texmill
