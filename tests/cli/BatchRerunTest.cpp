// Batches run again and again over the same tree: outputs that are up to
// date stay, a tree holding its own outputs converts nothing new, a link
// planted at an output's name is never written through, an input named
// twice is one file, an unreadable subfolder fails alone (run as an
// ordinary user, also when the suite runs as root), the workers fit in
// memory, and Qt's and libpng's words about a file reach its one message.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <QStandardPaths>
#include <filesystem>
#include <regex>
#include <sstream>

#include "cli/WorkerBudget.h"
#include "codecs/TextureBuilder.h"
#include "support/CliRun.h"
#include "support/Files.h"
#include "support/TempFolder.h"
#include "workspace/FileNames.h"

namespace texmill {
namespace {

namespace fs = std::filesystem;

using test::CliRun;

// Converts small trees in a temporary folder and judges each run by what it leaves on disk as well
// as by its status and messages. Inputs are 4 x 4 textures of one grey, so two greys give files of
// equal size and different content. Plain runs go through test::RunCli; test::RunCliProgram puts a
// command such as prlimit or setpriv in front to run under a limit or as another user.
// WorkerBudgetTest runs no command and asks WorkersThatFit directly, with made-up amounts of
// memory.
std::string smallPtx(std::uint8_t grey) {
    test::PtxDescription d;
    d.type = 0;
    d.depth = 32;
    d.width = 4;
    d.height = 4;
    const std::vector<std::uint8_t> bytes =
        test::BuildPtx(d, std::vector<std::uint8_t>(4 * 4 * 4, grey));
    return {bytes.begin(), bytes.end()};
}

// Tells whether an output was replaced even when its bytes are the same, since a file moved over
// another brings its own inode number. lstat looks at a link itself, not at its target. The
// function returns a value, so it cannot use ASSERT; on failure the zeroed structure gives 0.
ino_t inodeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_ino;
}

class BatchRerunTest : public ::testing::Test {
protected:
    fs::path path(const std::string& name) const { return dir_.at(name); }
    test::TempFolder dir_;
};

TEST_F(BatchRerunTest, ARerunConvertsOnlyWhatIsMissingOrChanged) {
    const fs::path tree = path("tree");
    for (const char* name : {"a", "b", "c"}) {
        test::WriteFileText(tree / (std::string(name) + ".ptx"), smallPtx(40));
    }
    const std::vector<std::string> run = {"convert", "--to", "png", "-r", "-j", "2", tree};
    std::vector<std::string> forced = run;
    forced.push_back("--force");
    struct Step {
        const char* name;
        std::function<void()> prepare;
        std::vector<std::string> arguments;
        std::string summary;
    };
    // The steps share one tree and depend on their order: each finds what the one before left. In
    // the third, a.ptx is new and b.png is gone while c is untouched, hence 2 converted and 1 up
    // to date.
    const std::vector<Step> steps = {
        {"first run", [] {}, run, "3 converted, 0 up to date, 0 failed\n"},
        // The tree now holds its own outputs, which are no inputs of the run.
        {"nothing changed", [] {}, run, "0 converted, 3 up to date, 0 failed\n"},
        {"an input changed, an output gone",
         [&] {
             // Grey 41 in place of 40 leaves the file's size as it was, so the change cannot be
             // told from the size.
             test::WriteFileText(tree / "a.ptx", smallPtx(41));
             fs::remove(tree / "b.png");
         },
         run, "2 converted, 1 up to date, 0 failed\n"},
        {"forced", [] {}, forced, "3 converted, 0 up to date, 0 failed\n"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.prepare();
        // Taken after prepare() and before the run. In the first step c.png does not exist yet,
        // and 0 marks that there is nothing to compare.
        const ino_t c = fs::exists(tree / "c.png") ? inodeOf(tree / "c.png") : 0;
        const CliRun result = test::RunCli(step.arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, step.summary) << result.err;
        // The forced step is left out because it is expected to write c.png anew.
        if (c != 0 && step.arguments != forced) {
            EXPECT_EQ(inodeOf(tree / "c.png"), c) << "an up-to-date output was replaced";
        }
    }
    EXPECT_FALSE(fs::exists(tree / "a.png.png"));
}

TEST_F(BatchRerunTest, ALinkPlantedAtAnOutputsNameIsNeverWrittenThrough) {
    test::WriteFileText(path("victim"), "keep");
    test::WriteFileText(path("tree/one.ptx"), smallPtx(1));
    test::WriteFileText(path("tree/two.ptx"), smallPtx(2));
    // A relative target is resolved from the link's own folder, so "../victim" in tree/ leads to
    // the file beside tree/.
    fs::create_symlink("../victim", path("tree/one.png"));
    // Both rounds use the same tree, so --force meets the link just as the plain run left it and
    // has to refuse it too.
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force ? "--force" : "plain");
        std::vector<std::string> arguments = {"convert", "--to", "png", "-r", path("tree")};
        if (force) {
            arguments.push_back("--force");
        }
        const CliRun run = test::RunCli(arguments);
        // One refused output makes the whole run fail, yet two.ptx is still converted.
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("failed " + path("tree/one.ptx").string() + ": its output " +
                               path("tree/one.png").string() +
                               " is a symbolic link, which is not written through\n"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(test::ReadFileText(path("victim")), "keep");
        // Replacing the link with a regular file would spare the victim as well, but the link has
        // to stay.
        EXPECT_TRUE(fs::is_symlink(path("tree/one.png")));
        EXPECT_TRUE(fs::exists(path("tree/two.png")));
    }
}

TEST_F(BatchRerunTest, AnInputNamedTwiceIsOneFileAndTheProgressCountsWhatTheSummaryCounts) {
    test::WriteFileText(path("x/a.ptx"), smallPtx(3));
    // Two bytes are too few for a texture, so this input fails and gives the summary its one
    // failure.
    test::WriteFileText(path("x/bad.ptx"), "PT");
    const std::string a = path("x/a.ptx");
    const std::string bad = path("x/bad.ptx");
    // a.ptx is reached four ways: by name twice, through the folder and through "x/../x"; bad.ptx
    // by name and through the folder. Two files remain to be counted. One worker keeps the
    // progress lines in a fixed order.
    const CliRun run = test::RunCli(
        {"convert", "--to", "tga", "-j", "1", "-r", a, path("x"), path("x/../x/a.ptx"), a, bad});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "1 converted, 0 up to date, 1 failed\n");
    // One progress line per counted file, then the failure again at the end.
    std::istringstream lines(run.err);
    std::vector<std::string> progress;
    for (std::string line; std::getline(lines, line);) {
        progress.push_back(line);
    }
    // Two progress lines and one repeated failure. Asserted, because the lines are indexed next.
    ASSERT_EQ(progress.size(), 3u) << run.err;
    EXPECT_EQ(progress[0], "converted " + a + " -> " + path("x/a.tga").string());
    EXPECT_TRUE(progress[1].starts_with("failed " + bad + ": ")) << progress[1];
    EXPECT_EQ(progress[2], progress[1]);
}

// Root reads every folder, so the refusal is exercised as "nobody".
QStringList asOrdinaryUser() {
    // An empty prefix runs the program directly, as the current user is already bound by
    // permissions.
    if (::geteuid() != 0) {
        return {};
    }
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    EXPECT_FALSE(setpriv.isEmpty()) << "setpriv (util-linux) is needed to run as nobody";
    // Supplementary groups survive a change of user, so without --clear-groups the process would
    // keep root's and whatever access they give.
    return {setpriv, "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
}

TEST_F(BatchRerunTest, AnUnreadableSubfolderFailsAloneAndTheRestIsDone) {
    const fs::path tree = path("tree");
    test::WriteFileText(tree / "a.ptx", smallPtx(4));
    test::WriteFileText(tree / "locked/b.ptx", smallPtx(5));
    test::WriteFileText(tree / "open/c.ptx", smallPtx(6));
    // Readable and writable for the ordinary user but the one folder.
    for (const fs::path& folder : {path(""), tree, tree / "open"}) {
        // The outputs are written beside the inputs, so the other user needs write access to these
        // folders, and has to pass through the top one to reach them.
        fs::permissions(folder, fs::perms::all);
    }
    for (const fs::path& file : {tree / "a.ptx", tree / "open/c.ptx"}) {
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write |
                                  fs::perms::group_read | fs::perms::others_read);
    }
    // Done last, since b.ptx had to be written into the folder first.
    fs::permissions(tree / "locked", fs::perms::none);
    const QStringList user = asOrdinaryUser();
    const std::string locked = "failed " + (tree / "locked").string() + ": cannot be read: ";

    const CliRun batch = test::RunCliProgram(user, {"convert", "--to", "png", "-r", tree});
    // Restored right after the run: an ordinary user could not look for locked/b.png below while
    // the folder is closed.
    fs::permissions(tree / "locked", fs::perms::owner_all);
    EXPECT_EQ(batch.status, 1) << batch.err;
    // The one failure is the folder itself; the file inside it is never seen and so not counted.
    EXPECT_EQ(batch.out, "2 converted, 0 up to date, 1 failed\n") << batch.err;
    EXPECT_NE(batch.err.find(locked + "Permission denied\n"), std::string::npos) << batch.err;
    EXPECT_TRUE(fs::exists(tree / "a.png"));
    EXPECT_TRUE(fs::exists(tree / "open/c.png"));
    EXPECT_FALSE(fs::exists(tree / "locked/b.png"));

    // Closed again for the second command, which must meet the same refusal.
    fs::permissions(tree / "locked", fs::perms::none);
    const CliRun info = test::RunCliProgram(user, {"info", "-r", tree});
    fs::permissions(tree / "locked", fs::perms::owner_all);
    EXPECT_EQ(info.status, 1);
    EXPECT_NE(info.out.find((tree / "a.ptx").string() + ": PTX"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find((tree / "open/c.ptx").string() + ": PTX"), std::string::npos);
    // info reports the files it could read on standard output and the folder on standard error,
    // without the "failed " that a batch puts in front.
    EXPECT_NE(info.err.find((tree / "locked").string() + ": cannot be read: Permission denied"),
              std::string::npos)
        << info.err;
}

TEST(WorkerBudgetTest, WorkersFitTheMemoryThatHoldsTheirStores) {
    // The rows are built from the program's own figures for one worker, so they stay valid when
    // those change.
    const std::uint64_t store = WorkerMemoryBytes();
    const std::uint64_t reserve = WorkerAddressBytes();
    struct Row {
        const char* name;
        int wanted;
        // Memory first, then address space; an absent value is unknown and sets no limit.
        MemoryRoom room;
        int expected;
    };
    // Three and a half stores hold three workers, as the half is of no use. Where both amounts are
    // known the tighter one decides: memory for 100 but address space for two gives 2. The wanted
    // number is the upper bound and 1 the lower, even with no room at all.
    const std::vector<Row> rows = {
        {"nothing known", 8, {}, 8},
        {"plenty", 8, {100 * store, std::nullopt}, 8},
        {"memory for three", 8, {3 * store + store / 2, std::nullopt}, 3},
        {"address space for two", 8, {100 * store, 2 * reserve + 1}, 2},
        {"none at all still runs one", 8, {0, 0}, 1},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(WorkersThatFit(row.wanted, row.room), row.expected) << row.name;
    }
}

TEST_F(BatchRerunTest, UnderAnAddressSpaceLimitFewerWorkersRunAndTheSummarySaysSo) {
    std::vector<std::string> arguments = {"convert", "--to", "tga", "-j", "16"};
    for (int i = 0; i < 16; ++i) {
        const fs::path file = path("many/f" + std::to_string(i) + ".ptx");
        test::WriteFileText(file, smallPtx(std::uint8_t(i)));
        arguments.push_back(file);
    }
    const QString prlimit = QStandardPaths::findExecutable(QStringLiteral("prlimit"));
    ASSERT_FALSE(prlimit.isEmpty()) << "prlimit (util-linux) is needed to limit memory";
    const CliRun run =
        test::RunCliProgram({prlimit, "--as=" + QString::number(700ll << 20)}, arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    std::smatch found;
    // The second line appears because fewer workers ran than were asked for; all 16 files must be
    // converted nonetheless.
    ASSERT_TRUE(std::regex_search(run.out, found,
                                  std::regex("^16 converted, 0 up to date, 0 failed\n([0-9]+) of "
                                             "16 workers ran: memory holds [0-9]+ image stores? "
                                             "of [0-9]+ MiB\n$")))
        << run.out;
    // How many workers fit depends on sizes not fixed here, so anything from 1 to 15 is accepted.
    EXPECT_GE(std::stoi(found[1]), 1);
    EXPECT_LT(std::stoi(found[1]), 16);
}

// A PNG whose text chunk has a broken check sum (libpng warns through Qt)
// and, when `cut`, no end to its image data (libpng's error, which it
// prints itself).
std::string warnedPng(bool cut) {
    QImage image(8, 8, QImage::Format_RGB888);
    image.fill(QColor(10, 20, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    const std::string text("\0\0\0\x0dtEXtComment\0hello\x12\x34\x56\x78", 29);
    std::string png = bytes.toStdString();
    // The signature takes 8 bytes and IHDR 25: length 4, type 4, data 13 and check sum 4. That
    // puts the new chunk at 33, behind IHDR, which has to come first.
    png.insert(33, text);  // after the signature and IHDR
    // The closing IEND chunk is 12 bytes long, so cutting 20 also takes the 8 bytes before it.
    return cut ? png.substr(0, png.size() - 20) : png;
}

TEST_F(BatchRerunTest, QtsAndLibpngsWordsGoIntoTheFailedFilesMessageAndNowhereElse) {
    test::WriteFileText(path("bad.png"), warnedPng(true));
    test::WriteFileText(path("good.png"), warnedPng(false));
    // A batch with two workers and a single conversion, as both have to gather the libraries'
    // messages. The number of arguments, 7 or 3, tells them apart in a failure.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"convert", "--to", "tga", "-j", "2", path("bad.png"), path("good.png")},
             {"convert", path("bad.png"), path("single.tga")}}) {
        SCOPED_TRACE(arguments.size());
        const CliRun run = test::RunCliProgram({}, arguments);
        EXPECT_EQ(run.status, 1);
        std::istringstream lines(run.err);
        int failures = 0;
        for (std::string line; std::getline(lines, line);) {
            // A line starting this way would be a library's own output that got past the program
            // to standard error.
            EXPECT_FALSE(line.starts_with("libpng") || line.starts_with("qt.")) << line;
            if (line.find(path("bad.png").string() + ": ") != std::string::npos) {
                ++failures;
                // The warning and the error stand together in one pair of brackets, in the order
                // in which they arose.
                EXPECT_NE(line.find("(libpng warning: tEXt: CRC error; libpng error: "),
                          std::string::npos)
                    << line;
            }
        }
        // A batch reports a failure as it happens and again at the end, so the count is given a
        // lower bound and no exact value.
        EXPECT_GE(failures, 1) << run.err;
    }
}

}  // namespace
}  // namespace texmill
