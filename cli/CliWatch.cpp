/*
 * Keeps converting inputs as they change. Both entry points work out which folders to watch and
 * which names count, start a FolderWatch, convert once, and then loop without end on the watch's
 * next(). WatchBatch repeats its whole pass after each set of changes, while WatchConvert handles
 * a single file. A failed conversion does not end the loop; only a watch that cannot start makes
 * them return.
 */
#include "cli/CliWatch.h"

#include <sys/stat.h>

#include <array>
#include <ctime>
#include <filesystem>
#include <set>
#include <system_error>

#include "cli/CliArguments.h"
#include "cli/CliBatch.h"
#include "cli/CliConvert.h"
#include "cli/CliText.h"
#include "cli/ConvertArguments.h"
#include "cli/build/FolderWatch.h"
#include "interchange/PictureRead.h"

namespace texmill {

namespace fs = std::filesystem;

namespace {

// stat follows links, so a link to a folder counts as a folder. A path that cannot be examined
// counts as a file, and its parent folder is then watched.
bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool hidden(const fs::path& path) {
    return path.filename().string().starts_with(".");
}

// Files a batch converts: textures and pictures, not hidden temporaries.
bool isWatchedInput(const std::string& path) {
    const fs::path name(path);
    const std::string extension = LowerExtension(name.filename().string());
    return !hidden(name) && (extension == ".ptx" || extension == ".dds" ||
                             IsPictureName(QString::fromStdString(name.filename().string())));
}

// The weak form accepts a path whose last parts do not exist yet, such as an output folder that
// has not been created. On an error the path is compared as it was spelled.
std::string canonical(const std::string& path) {
    std::error_code error;
    const fs::path found = fs::weakly_canonical(path, error);
    return error ? path : found.string();
}

int cannotWatch(const std::system_error& error, std::ostream& err) {
    err << "texmill-cli convert: cannot watch: " << plainText(error.what()) << "\n";
    return kExitFailed;
}

// Only removals are printed here, since a written file shows up through its conversion. The flush
// lets a reader behind a pipe see the lines at once.
void reportRemoved(const std::vector<FileChange>& changes, std::ostream& out) {
    for (const FileChange& change : changes) {
        if (change.kind == FileChange::Kind::Removed) {
            out << TimeOfDay() << " removed " << plainText(change.path) << "\n";
        }
    }
    out << std::flush;
}

}  // namespace

std::string TimeOfDay() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    // Taken from the same clock reading as the seconds, so the two parts belong together; the
    // remainder by 1000 leaves the milliseconds within the second.
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min,
                  local.tm_sec, int(milliseconds));
    return text.data();
}

int WatchBatch(const ConvertArguments& arguments, const std::vector<std::string>& inputs,
               std::ostream& out, std::ostream& err) {
    std::vector<std::string> folders;
    std::set<std::string> seenFolders;
    for (const std::string& input : inputs) {
        // A file is watched through its folder. A bare name such as "a.png" has an empty parent
        // path, which stands for the current folder and is turned into "." below.
        const std::string folder = isFolder(input) ? input : fs::path(input).parent_path().string();
        // Compared in canonical form, so `tiles` and `./tiles` are watched once, but the first
        // spelling given is the one kept.
        if (seenFolders.insert(canonical(folder.empty() ? "." : folder)).second) {
            folders.push_back(folder.empty() ? "." : folder);
        }
    }
    const std::string outDir = arguments.batch.outDir ? canonical(*arguments.batch.outDir) : "";
    // Leaves out the output folder: files written there by a pass would otherwise count as changes
    // and start another pass. The lambda refers to `outDir`, which is declared before the watch
    // and so outlives it.
    FolderWatch::Filter filter{isWatchedInput, [&outDir](const std::string& folder) {
                                   return !outDir.empty() && canonical(folder) == outDir;
                               }};
    // An optional lets the watch be built inside the try block and still live on after it.
    std::optional<FolderWatch> watch;
    try {
        // Before the first pass, so nothing saved during it is missed.
        watch.emplace(folders, arguments.batch.inputs.recursive, filter);
    } catch (const std::system_error& error) {
        return cannotWatch(error, err);
    }
    // The result is not looked at, so a pass with failures still leads on to watching, where a
    // corrected file gets its next chance.
    RunBatchPass(arguments, inputs, BatchEcho::Summary, out, err);
    out << TimeOfDay() << " watching; Ctrl-C ends\n" << std::flush;
    for (;;) {
        const std::vector<FileChange> changes = watch->next(kWatchSettle);
        reportRemoved(changes, out);
        RunBatchPass(arguments, inputs, BatchEcho::Timed, out, err);
    }
}

int WatchConvert(const ConvertArguments& arguments, std::ostream& out, std::ostream& err) {
    const std::string& input = arguments.operands.at(0);
    const std::string& output = arguments.operands.at(1);
    const std::string folder = fs::path(input).parent_path().string();
    const std::string name = fs::path(input).filename().string();
    // Only IN's exact file name passes, so writing OUT under another name in the same folder does
    // not set off a new conversion. `name` is held by reference and must outlive the watch.
    FolderWatch::Filter filter{
        [&name](const std::string& path) { return fs::path(path).filename() == name; }, {}};
    std::optional<FolderWatch> watch;
    try {
        watch.emplace(std::vector<std::string>{folder.empty() ? "." : folder}, false, filter);
    } catch (const std::system_error& error) {
        return cannotWatch(error, err);
    }
    const auto convert = [&] {
        // A steady clock, so that setting the system time during a conversion cannot distort the
        // duration.
        const auto started = std::chrono::steady_clock::now();
        if (RunConvert(arguments, err) == kExitDone) {
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - started);
            out << TimeOfDay() << " converted " << plainText(input) << " -> " << plainText(output)
                << " in " << took.count() << " ms\n"
                << std::flush;
        }
    };
    convert();
    out << TimeOfDay() << " watching; Ctrl-C ends\n" << std::flush;
    for (;;) {
        const std::vector<FileChange> changes = watch->next(kWatchSettle);
        reportRemoved(changes, out);
        // The last change tells how the file ended up: removed and then written again is
        // converted, while written and then removed leaves nothing to read. back() needs at least
        // one change, so this relies on next() not returning an empty list.
        if (changes.back().kind == FileChange::Kind::Written) {
            convert();
        }
    }
}

}  // namespace texmill
