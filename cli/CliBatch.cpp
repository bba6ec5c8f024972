#include "cli/CliBatch.h"

#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "cli/CliConvert.h"
#include "cli/CliText.h"

namespace texmill {

namespace fs = std::filesystem;

namespace {

constexpr int kMostWorkers = 256;

struct BatchRequest {
    OutputKind to = OutputKind::Png;
    std::string extension;
    std::optional<std::string> outDir;
    int workers = 1;
    bool force = false;
    bool recursive = false;
    std::vector<std::string> inputs;
    ConvertOptions options;
};

int parseWorkers(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 ||
        value > kMostWorkers) {
        throw UsageError("-j takes a whole number from 1 to " + std::to_string(kMostWorkers) +
                         ", not \"" + plainText(text) + "\"");
    }
    return value;
}

BatchRequest parseBatch(const std::vector<std::string>& arguments) {
    BatchRequest request;
    const unsigned cores = std::thread::hardware_concurrency();
    request.workers = static_cast<int>(std::clamp(cores, 1u, unsigned(kMostWorkers)));
    bool haveTo = false;
    bool onlyInputs = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (onlyInputs) {
            request.inputs.push_back(argument);
            continue;
        }
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size()) {
                throw UsageError(argument + " needs a value");
            }
            return arguments[++i];
        };
        if (argument == "--") {
            onlyInputs = true;
        } else if (argument == "--to") {
            const std::string format = value();
            const std::optional<OutputKind> kind = OutputKindOfExtension("." + format);
            if (!kind || *kind == OutputKind::Rgba) {
                throw UsageError("--to takes png, tga, bmp, ptx or dds, not \"" +
                                 plainText(format) + "\"");
            }
            request.to = *kind;
            request.extension = LowerExtension("." + format);
            haveTo = true;
        } else if (argument == "--out") {
            request.outDir = value();
        } else if (argument == "-j" || argument == "--jobs") {
            request.workers = parseWorkers(value());
        } else if (argument.starts_with("-j") && argument.size() > 2) {
            request.workers = parseWorkers(argument.substr(2));
        } else if (argument == "--force") {
            request.force = true;
        } else if (argument == "--recursive" || argument == "-r") {
            request.recursive = true;
        } else if (argument == "--mask" || argument == "--all-levels") {
            throw UsageError(argument + " converts a single file, not a batch");
        } else if (ParseConvertOption(arguments, i, request.options)) {
            continue;
        } else if (argument.starts_with("-")) {
            throw UsageError("unknown option " + plainText(argument));
        } else {
            request.inputs.push_back(argument);
        }
    }
    if (!haveTo) {
        throw UsageError("a batch needs --to");
    }
    if (request.inputs.empty()) {
        throw UsageError("convert --to needs at least one input");
    }
    const ConvertOptions& options = request.options;
    if (options.maskOut && request.to != OutputKind::Bmp) {
        throw UsageError("--mask-out writes .bmp files");
    }
    if (options.compressed && request.to != OutputKind::Ptx) {
        throw UsageError("--compressed writes .ptx files");
    }
    if (options.reencode && request.to != OutputKind::Ptx && request.to != OutputKind::Dds) {
        throw UsageError("--reencode writes .ptx or .dds files");
    }
    if (options.format && request.to != OutputKind::Dds) {
        throw UsageError("--format chooses the blocks of .dds files");
    }
    return request;
}

bool isBatchInput(const fs::path& path) {
    static const std::set<std::string> kExtensions = {".ptx", ".dds", ".tga", ".bmp", ".png"};
    return kExtensions.count(LowerExtension(path.filename().string())) != 0;
}

// One file of the run and what became of it.
struct Job {
    enum class State { Convert, Skipped, Failed, Converted };
    std::string input;
    std::string output;
    State state = State::Convert;
    // "converted IN -> OUT", "skipped OUT: ...", "failed IN: ..."
    std::string line;
};

fs::path withExtension(fs::path path, const std::string& extension) {
    path.replace_extension(extension);
    return path;
}

// The same file whichever way the path was written, for outputs that do not
// exist yet: absolute and without "." and "..".
std::string pathKey(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return (error ? fs::path(path) : absolute).lexically_normal().string();
}

std::string failedLine(const std::string& input, const std::string& reason) {
    return "failed " + plainText(input) + ": " + plainText(reason);
}

// The line already names the input; a failure with another file names it.
std::string failedLine(const std::string& input, const ConversionFailure& failure) {
    const bool aboutInput =
        failure.kind != ConversionFailure::Kind::FileAccess && failure.path == input;
    return failedLine(input, aboutInput ? failure.reason : failure.line());
}

class Planner {
public:
    explicit Planner(const BatchRequest& request) : request_(request) {
        if (request.outDir) {
            std::error_code error;
            const fs::path canonical = fs::weakly_canonical(*request.outDir, error);
            if (!error) {
                outDirCanonical_ = canonical.string();
            }
        }
    }

    std::vector<Job> plan() {
        for (const std::string& input : request_.inputs) {
            std::error_code error;
            if (fs::is_directory(input, error)) {
                addFolder(input);
            } else {
                const fs::path path(input);
                add(input, request_.outDir ? (fs::path(*request_.outDir) / path.filename()).string()
                                           : path.string());
            }
        }
        decide();
        return std::move(jobs_);
    }

private:
    void add(const std::string& input, const std::string& outputBase) {
        Job job;
        job.input = input;
        job.output = withExtension(outputBase, request_.extension).string();
        jobs_.push_back(std::move(job));
    }

    void fail(const std::string& input, const std::string& reason) {
        Job job;
        job.input = input;
        job.state = Job::State::Failed;
        job.line = failedLine(input, reason);
        jobs_.push_back(std::move(job));
    }

    void addFolder(const std::string& folder) {
        if (!request_.recursive) {
            fail(folder, "is a folder; add --recursive to convert the files below it");
            return;
        }
        std::vector<fs::path> files;
        std::error_code error;
        fs::recursive_directory_iterator walk(folder, error);
        for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
            const fs::directory_entry& entry = *walk;
            std::error_code kindError;
            if (entry.is_directory(kindError)) {
                // Outputs written below an input folder are not its inputs.
                std::error_code same;
                if (!outDirCanonical_.empty() &&
                    fs::weakly_canonical(entry.path(), same).string() == outDirCanonical_) {
                    walk.disable_recursion_pending();
                }
                continue;
            }
            if (entry.is_regular_file(kindError) && isBatchInput(entry.path())) {
                files.push_back(entry.path());
            }
        }
        if (error) {
            fail(folder, "cannot be read to the end: " + error.message());
        }
        std::sort(files.begin(), files.end(),
                  [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
        for (const fs::path& file : files) {
            const fs::path base = request_.outDir
                                      ? fs::path(*request_.outDir) / file.lexically_relative(folder)
                                      : file;
            add(file.string(), base.string());
        }
    }

    // Claims, skips and folders, in the order the inputs were given.
    void decide() {
        std::set<std::string> inputs;
        for (const Job& job : jobs_) {
            inputs.insert(pathKey(job.input));
        }
        std::map<std::string, std::string> claimed;
        for (Job& job : jobs_) {
            if (job.state != Job::State::Convert) {
                continue;
            }
            const std::string key = pathKey(job.output);
            const auto [first, fresh] = claimed.emplace(key, job.input);
            std::error_code error;
            if (!fresh) {
                job.state = Job::State::Failed;
                job.line = failedLine(job.input, "its output " + job.output +
                                                     " is already the output of " + first->second);
            } else if (key == pathKey(job.input)) {
                job.state = Job::State::Skipped;
                job.line = "skipped " + plainText(job.output) + ": it is the input itself";
            } else if (fs::exists(fs::symlink_status(job.output, error)) && !request_.force) {
                job.state = Job::State::Skipped;
                job.line = "skipped " + plainText(job.output) + ": exists";
            } else if (inputs.count(key) != 0) {
                job.state = Job::State::Failed;
                job.line = failedLine(job.input, "its output " + job.output +
                                                     " is an input of this run and is not "
                                                     "replaced");
            } else {
                makeFolder(job);
            }
        }
    }

    void makeFolder(Job& job) {
        const fs::path folder = fs::path(job.output).parent_path();
        if (folder.empty()) {
            return;
        }
        std::error_code error;
        fs::create_directories(folder, error);
        if (error) {
            job.state = Job::State::Failed;
            job.line = failedLine(
                job.input, "Cannot make the folder " + folder.string() + ": " + error.message());
        }
    }

    const BatchRequest& request_;
    std::string outDirCanonical_;
    std::vector<Job> jobs_;
};

// What the user sees while the workers run.
class Progress {
public:
    Progress(std::ostream& err, bool terminal, std::size_t total)
        : err_(err), terminal_(terminal), total_(total) {}

    void report(const Job& job) {
        const std::lock_guard lock(mutex_);
        ++done_;
        failed_ += job.state == Job::State::Failed ? 1 : 0;
        if (!terminal_) {
            err_ << job.line << "\n";
            return;
        }
        constexpr std::size_t kWidth = 30;
        const std::size_t filled = total_ == 0 ? kWidth : done_ * kWidth / total_;
        err_ << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, '.') << "] "
             << done_ << "/" << total_;
        if (failed_ > 0) {
            err_ << ", " << failed_ << " failed";
        }
        err_ << std::flush;
    }

    void finish() {
        if (terminal_ && done_ > 0) {
            err_ << "\r\033[K" << std::flush;
        }
    }

private:
    std::ostream& err_;
    bool terminal_;
    std::size_t total_;
    std::size_t done_ = 0;
    std::size_t failed_ = 0;
    std::mutex mutex_;
};

void runWorkers(std::vector<Job*>& work, const BatchRequest& request, Progress& progress) {
    ConvertContext context;
    context.defaultCompressor =
        QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kCompressorName);
    std::atomic<std::size_t> next = 0;
    const auto worker = [&] {
        // One store per worker, reused: its buffers are large.
        std::unique_ptr<ImageStore> store;
        for (std::size_t i = next++; i < work.size(); i = next++) {
            Job& job = *work[i];
            std::error_code error;
            // Another program may have made the output since the plan.
            if (!request.force && fs::exists(fs::symlink_status(job.output, error))) {
                job.state = Job::State::Skipped;
                job.line = "skipped " + plainText(job.output) + ": exists";
            } else {
                if (!store) {
                    store = std::make_unique<ImageStore>();
                }
                const std::optional<ConversionFailure> failure =
                    ConvertFile(job.input, job.output, request.options, *store, context);
                if (failure) {
                    job.state = Job::State::Failed;
                    job.line = failedLine(job.input, *failure);
                } else {
                    job.state = Job::State::Converted;
                    job.line = "converted " + plainText(job.input) + " -> " + plainText(job.output);
                }
            }
            progress.report(job);
        }
    };
    const std::size_t count = std::min<std::size_t>(work.size(), request.workers);
    if (count <= 1) {
        worker();
        return;
    }
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < count; ++t) {
        threads.emplace_back(worker);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

}  // namespace

bool IsBatchConvert(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--to") {
            return true;
        }
    }
    return false;
}

int runBatch(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    BatchRequest request;
    try {
        request = parseBatch(arguments);
    } catch (const UsageError& error) {
        err << "texmill-cli convert: " << error.what() << "\n";
        return 2;
    }
    std::vector<Job> jobs = Planner(request).plan();

    // The bar only when the stream really is the terminal's.
    const bool terminal = &err == &std::cerr && ::isatty(STDERR_FILENO) == 1;
    std::vector<Job*> work;
    for (Job& job : jobs) {
        if (job.state == Job::State::Convert) {
            work.push_back(&job);
        } else if (!terminal) {
            err << job.line << "\n";
        }
    }
    Progress progress(err, terminal, work.size());
    runWorkers(work, request, progress);
    progress.finish();

    std::size_t converted = 0, skipped = 0, failed = 0;
    for (const Job& job : jobs) {
        converted += job.state == Job::State::Converted ? 1 : 0;
        skipped += job.state == Job::State::Skipped ? 1 : 0;
        failed += job.state == Job::State::Failed ? 1 : 0;
    }
    out << converted << " converted, " << skipped << " skipped, " << failed << " failed\n";
    for (const Job& job : jobs) {
        if (job.state == Job::State::Failed) {
            err << job.line << "\n";
        }
    }
    return failed > 0 ? 1 : 0;
}

}  // namespace texmill
