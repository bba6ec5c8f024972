/*
 * Converts many files to one format in a single run, deciding first and working afterwards.
 * RunBatch lists the inputs and hands them to a watch or to RunBatchPass, where Planner turns them
 * into jobs and settles which are to be converted, up to date or failed. runWorkers shares the
 * jobs still to convert among threads, and each outcome is written into the job itself. Planning
 * must end before the workers start, since they hold pointers into the job list and rely on no two
 * jobs claiming one output. The closing figures and the exit status are counted from the states
 * the jobs end in.
 */
#include "cli/CliBatch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "cli/BatchBuild.h"
#include "cli/BatchTell.h"
#include "cli/CliConvert.h"
#include "cli/CliText.h"
#include "cli/CliWatch.h"
#include "cli/ConvertArguments.h"
#include "cli/WorkerBudget.h"
#include "interchange/Compressor.h"
#include "interchange/MessageCapture.h"
#include "interchange/PictureRead.h"
#include "interchange/StandardErrorCapture.h"
#include "util/AtomicFileSink.h"
#include "util/CommandError.h"

namespace texmill {

namespace fs = std::filesystem;

namespace {

bool isBatchInput(const fs::path& path) {
    const std::string name = path.filename().string();
    const std::string extension = LowerExtension(name);
    return extension == ".ptx" || extension == ".dds" ||
           IsPictureName(QString::fromStdString(name));
}

// One file of the run and what became of it.
struct Job {
    // Planning leaves Convert, UpToDate or Failed. Only a Convert job reaches a worker, which
    // turns it into Converted or Failed, so the other two are final once planned.
    enum class State { Convert, UpToDate, Failed, Converted };
    std::string input;
    std::string output;
    // The folder operand the input was found below; empty for a file.
    std::string folder;
    State state = State::Convert;
    BuildStep build;
    // " in 35 ms" for a conversion, as a watch reports it.
    std::string took;
    // "converted IN -> OUT", "up to date OUT", "failed IN: ..."
    std::string line;
};

fs::path withExtension(fs::path path, const std::string& extension) {
    // Only the last extension is swapped: "a.b.ptx" with ".png" becomes "a.b.png".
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

// An existing file by its device and inode, so that two names of one file
// (a link, "a/../b") are one input; else by its path.
std::string fileKey(const std::string& path) {
    struct stat info {};
    // stat follows links, so a link and its target share a key. The colon keeps the two numbers
    // apart: device 1 with inode 23 gives "1:23", device 12 with inode 3 gives "12:3".
    if (::stat(path.c_str(), &info) == 0) {
        return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    }
    return pathKey(path);
}

std::string failedLine(const std::string& input, const std::string& reason) {
    return "failed " + plainText(input) + ": " + plainText(reason);
}

// The line already names the input; a failure with another file names it.
std::string reasonOf(const std::string& input, const ConversionFailure& failure) {
    // Both conditions must hold for the short form: a FileAccess failure keeps its full line even
    // when its path is the input.
    const bool aboutInput =
        failure.kind != ConversionFailure::Kind::FileAccess && failure.path == input;
    return aboutInput ? failure.reason : failure.line();
}

void fail(Job& job, const std::string& reason) {
    job.state = Job::State::Failed;
    job.line = failedLine(job.input, reason);
}

std::string linkRefusal(const std::string& output) {
    return "its output " + output + " is a symbolic link, which is not written through";
}

bool isLink(const std::string& path) {
    struct stat info {};
    // lstat looks at the link itself, where stat would look at its target. An output that does not
    // exist yet makes the call fail, which counts as no link.
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

struct BatchPlan {
    OutputKind to;
    std::string extension;
    std::optional<std::string> outDir;
    bool force = false;
    bool recursive = false;
    // A dry run or a plan: nothing is made, not even a folder.
    bool onlyTells = false;
};

// Turns the inputs into jobs in three steps whose order matters: collect, drop products, decide.
// Dropping needs the outputs of the whole run, and deciding must not meet a product, which could
// claim the very name its source is to write. plan() moves the job list out, so a Planner serves
// one call. The BatchPlan and BatchBuild are held by reference and must outlive it.
class Planner {
public:
    Planner(const BatchPlan& plan, BatchBuild& build) : plan_(plan), build_(build) {
        if (plan.outDir) {
            std::error_code error;
            // Resolves links and also accepts a folder that does not exist yet. On an error the
            // string stays empty and no folder is skipped.
            const fs::path canonical = fs::weakly_canonical(*plan.outDir, error);
            if (!error) {
                outDirCanonical_ = canonical.string();
            }
        }
    }

    std::vector<Job> plan(const std::vector<std::string>& inputs) {
        WalkRules rules;
        rules.recursive = plan_.recursive;
        rules.wanted = isBatchInput;
        // Outputs written below an input folder are not its inputs.
        rules.skipFolder = [this](const fs::path& folder) {
            std::error_code error;
            // A folder that cannot be resolved gives an empty path, which cannot equal the
            // non-empty output folder, so it is still walked.
            return !outDirCanonical_.empty() &&
                   fs::weakly_canonical(folder, error).string() == outDirCanonical_;
        };
        std::set<std::string> seen;
        for (const InputEntry& entry : WalkInputs(inputs, rules)) {
            Job job;
            job.input = entry.path;
            job.folder = entry.folder;
            // A failed entry stays in the list as a job, so that it is reported and counted, and
            // it needs no key for the duplicate test below.
            if (entry.failure) {
                fail(job, *entry.failure);
                jobs_.push_back(std::move(job));
                continue;
            }
            // The first mention wins, and with it the folder it came from: with an output folder
            // set, a file named outright and then found again below a folder lands directly in the
            // output folder.
            if (!seen.insert(fileKey(entry.path)).second) {
                continue;
            }
            const fs::path path(entry.path);
            fs::path base = path;
            if (plan_.outDir) {
                // With "out" as the output folder, "tex/ui/a.ptx" found below "tex" becomes
                // "out/ui/a.ptx", but "out/a.ptx" when named as a file; the extension is changed
                // after that. Same-named files from different places can therefore meet at one
                // output, which decide() catches.
                base = fs::path(*plan_.outDir) / (entry.folder.empty()
                                                      ? path.filename()
                                                      : path.lexically_relative(entry.folder));
            }
            job.output = withExtension(base, plan_.extension).string();
            jobs_.push_back(std::move(job));
        }
        dropProducts();
        decide();
        return std::move(jobs_);
    }

private:
    // A file already in the target format that another input of the run
    // writes is that input's output: converting it would read a file the
    // run is replacing.
    void dropProducts() {
        std::set<std::string> outputs;
        // Outputs are gathered in full before anything is erased, so it does not matter whether a
        // product is listed before or after its source.
        for (const Job& job : jobs_) {
            if (job.state == Job::State::Convert && pathKey(job.output) != pathKey(job.input)) {
                outputs.insert(pathKey(job.output));
            }
        }
        std::erase_if(jobs_, [&](const Job& job) {
            // With PNG as the target, "a.ptx" puts "a.png" into the set, and a listed "a.png",
            // being its own output, is dropped. Without "a.ptx" it stays and decide() reports it
            // as up to date.
            return job.state == Job::State::Convert && outputs.count(pathKey(job.input)) != 0 &&
                   pathKey(job.output) == pathKey(job.input);
        });
    }

    // Claims, links, up-to-date outputs and folders, in the order given.
    void decide() {
        std::map<std::string, std::string> claimed;
        for (Job& job : jobs_) {
            if (job.state != Job::State::Convert) {
                continue;
            }
            const std::string key = pathKey(job.output);
            // The claim comes before the other tests, so an output stays taken even when its first
            // job turns out up to date or is refused. On a clash, first->second is the input that
            // claimed it.
            const auto [first, fresh] = claimed.emplace(key, job.input);
            if (!fresh) {
                fail(job,
                     "its output " + job.output + " is already the output of " + first->second);
            } else if (key == pathKey(job.input)) {
                job.state = Job::State::UpToDate;
                job.line = "up to date " + plainText(job.output) + " (the input itself)";
            } else if (isLink(job.output)) {
                // Tested before build_.decide, so a link is refused even where the output would
                // have counted as up to date.
                fail(job, linkRefusal(job.output));
            } else if (!build_.decide(job.input, job.folder, job.output, job.build)) {
                job.state = Job::State::UpToDate;
                job.line = "up to date " + plainText(job.output);
            } else if (!plan_.onlyTells) {
                // Comes last, so folders are made only for jobs that are going to be converted.
                makeFolder(job);
            }
        }
    }

    void makeFolder(Job& job) {
        const fs::path folder = fs::path(job.output).parent_path();
        // An output such as "a.png" has no folder part and goes to the working folder.
        if (folder.empty()) {
            return;
        }
        std::error_code error;
        // A folder that already exists is no error here. A real error fails this job alone, and
        // the others go on.
        fs::create_directories(folder, error);
        if (error) {
            fail(job, "Cannot make the folder " + folder.string() + ": " + error.message());
        }
    }

    const BatchPlan& plan_;
    BatchBuild& build_;
    std::string outDirCanonical_;
    std::vector<Job> jobs_;
};

// What the user sees while the workers run: every file of the run counts,
// also those decided before any work.
class Progress {
public:
    Progress(std::ostream& err, bool terminal, std::size_t total, bool silent)
        : err_(err), terminal_(terminal), total_(total), silent_(silent) {}

    void report(const Job& job) {
        // A silent run does not count either, so done_ stays 0 and finish() writes nothing.
        if (silent_) {
            return;
        }
        // Workers report at the same time, so the counters and the line are handled under both
        // locks. scoped_lock takes the two together without risk of deadlock.
        const std::scoped_lock lock(mutex_, StandardErrorLock());
        ++done_;
        failed_ += job.state == Job::State::Failed ? 1 : 0;
        if (!terminal_) {
            err_ << job.line << "\n";
            return;
        }
        constexpr std::size_t kWidth = 30;
        // The division rounds down, so the bar fills only with the last file: 10 of 40 gives 10 *
        // 30 / 40 = 7 marks, 39 of 40 gives 29. A total of 0 must not reach the division.
        const std::size_t filled = total_ == 0 ? kWidth : done_ * kWidth / total_;
        err_ << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, '.') << "] "
             << done_ << "/" << total_;
        if (failed_ > 0) {
            err_ << ", " << failed_ << " failed";
        }
        err_ << std::flush;
    }

    void finish() {
        // Erases the bar so that the summary starts on an empty line. done_ is read without the
        // lock, so the workers must have ended by now.
        if (terminal_ && done_ > 0) {
            err_ << "\r\033[K" << std::flush;
        }
    }

private:
    std::ostream& err_;
    bool terminal_;
    std::size_t total_;
    bool silent_;
    std::size_t done_ = 0;
    std::size_t failed_ = 0;
    std::mutex mutex_;
};

// Carries one job to its end on a worker's thread. The cache is tried first because a hit needs no
// image store; the store is made at the first real conversion and stays with the worker for the
// next ones.
void convertJob(Job& job, BatchBuild& build, std::unique_ptr<ImageStore>& store,
                ConvertContext& context) {
    // A link may have been planted since the plan.
    if (isLink(job.output)) {
        fail(job, linkRefusal(job.output));
        return;
    }
    const auto started = std::chrono::steady_clock::now();
    const auto took = [&] {
        return " in " +
               std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - started)
                                  .count()) +
               " ms";
    };
    if (build.fromCache(job.build, job.input, job.output)) {
        job.state = Job::State::Converted;
        job.line = "converted " + plainText(job.input) + " -> " + plainText(job.output) +
                   " (from the cache)";
        job.took = took();
        return;
    }
    if (!store) {
        try {
            store = std::make_unique<ImageStore>();
        } catch (const std::bad_alloc&) {
            // The store stays null, so only this job fails and the worker tries again at its next
            // one.
            fail(job, "there is not enough memory for an image store");
            return;
        }
    }
    // Must exist before ConvertFile runs and until said() is read, so that what Qt reports
    // meanwhile can join the reason of a failure.
    const MessageCapture qtMessages;
    const std::optional<ConversionFailure> failure =
        ConvertFile(job.input, job.output, *job.build.options, *store, context);
    if (failure) {
        fail(job, reasonOf(job.input, *failure) + qtMessages.said());
        return;
    }
    // Reached only after a successful conversion, so a failed one is not recorded as made.
    build.made(job.build, job.input, job.output);
    job.state = Job::State::Converted;
    job.line = "converted " + plainText(job.input) + " -> " + plainText(job.output);
    job.took = took();
}

void runWorkers(std::vector<Job*>& work, BatchBuild& build, int workers, Progress& progress) {
    ConvertContext context;
    context.defaultCompressor = defaultCompressorPath();
    std::atomic<std::size_t> next = 0;
    const auto worker = [&] {
        // Whatever reaches an output's name after the plan, it is replaced,
        // never written through.
        const LinkAtTargetScope links(LinkAtTarget::Replace);
        // One store per worker, reused: its buffers are large.
        std::unique_ptr<ImageStore> store;
        // The atomic counter gives each index to one worker, so jobs need no lock, and a worker
        // that finishes early simply takes the next.
        for (std::size_t i = next++; i < work.size(); i = next++) {
            convertJob(*work[i], build, store, context);
            progress.report(*work[i]);
        }
    };
    const std::size_t count = std::min<std::size_t>(work.size(), workers);
    // A single worker runs on the calling thread. With no work at all its loop ends at once.
    if (count <= 1) {
        worker();
        return;
    }
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < count; ++t) {
        threads.emplace_back(worker);
    }
    // The threads use locals of this function by reference, and the caller reads the job states
    // next, so all must have ended before the return.
    for (std::thread& thread : threads) {
        thread.join();
    }
}

}  // namespace

int RunBatchPass(const ConvertArguments& arguments, const std::vector<std::string>& inputs,
                 BatchEcho echo, std::ostream& out, std::ostream& err) {
    const BatchSettings& settings = arguments.batch;
    // The target format is dereferenced unchecked, so a caller must come here only with batch.to
    // set.
    BatchPlan plan{*settings.to, ExtensionOf(*settings.to), settings.outDir, settings.force,
                   settings.inputs.recursive};
    plan.onlyTells = arguments.build.onlyTells();
    BatchBuild build(arguments);
    std::vector<Job> jobs;
    try {
        jobs = Planner(plan, build).plan(inputs);
    } catch (const RulesError& error) {
        err << "texmill-cli convert: " << plainText(error.what()) << "\nNothing was converted.\n";
        return kExitUsage;
    } catch (const CommandError& error) {
        err << "texmill-cli convert: " << plainText(error.what()) << "\nNothing was converted.\n";
        return kExitFailed;
    }
    if (arguments.build.onlyTells()) {
        std::vector<PlannedOutput> planned;
        std::size_t upToDate = 0;
        for (Job& job : jobs) {
            upToDate += job.state == Job::State::UpToDate ? 1 : 0;
            if (job.state == Job::State::Convert) {
                // Points into jobs, which must therefore not grow or shrink until TellPlan
                // returns.
                planned.push_back({job.input, job.output, &job.build});
            } else if (job.state == Job::State::Failed) {
                err << job.line << "\n";
            }
        }
        const std::vector<std::string> gone = build.finish();
        // No job can be Converted on this path, so the rest are failures: 10 jobs with 6 planned
        // and 3 up to date leave 1.
        const std::size_t failed = jobs.size() - planned.size() - upToDate;
        return TellPlan(arguments.build, planned, upToDate, failed, gone, out, err);
    }

    // The bar only when the stream really is the terminal's.
    const bool terminal = &err == &std::cerr && ::isatty(STDERR_FILENO) == 1;
    Progress progress(err, terminal, jobs.size(), echo == BatchEcho::Timed);
    std::vector<Job*> work;
    for (Job& job : jobs) {
        if (job.state == Job::State::Convert) {
            work.push_back(&job);
        } else {
            progress.report(job);
        }
    }
    // hardware_concurrency may return 0 when the number is unknown.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // No more workers than files: 8 cores and 3 files give 3. The lower bound of 1 holds when
    // nothing is left to convert.
    const int wanted = std::min(settings.workers.value_or(cores), std::max(1, int(work.size())));
    const int workers = WorkersThatFit(wanted, CurrentMemoryRoom());
    runWorkers(work, build, workers, progress);
    progress.finish();
    const std::vector<std::string> gone = build.finish();

    std::size_t converted = 0, upToDate = 0, failed = 0;
    for (const Job& job : jobs) {
        converted += job.state == Job::State::Converted ? 1 : 0;
        upToDate += job.state == Job::State::UpToDate ? 1 : 0;
        failed += job.state == Job::State::Failed ? 1 : 0;
    }
    if (echo == BatchEcho::Timed) {
        for (const Job& job : jobs) {
            // Up-to-date files are left out, so a timed pass that changes nothing and meets no
            // failure adds no job lines.
            if (job.state == Job::State::Converted || job.state == Job::State::Failed) {
                out << TimeOfDay() << " " << job.line << job.took << "\n";
            }
        }
        for (const std::string& line : gone) {
            out << TimeOfDay() << " " << line << "\n";
        }
        out << std::flush;
        return failed > 0 ? kExitFailed : kExitDone;
    }
    for (const std::string& line : gone) {
        err << line << "\n";
    }
    out << converted << " converted, " << upToDate << " up to date, " << failed << " failed\n";
    if (workers < wanted) {
        out << workers << " of " << wanted << " workers ran: memory holds " << workers
            << " image store" << (workers == 1 ? "" : "s") << " of "
            << WorkerMemoryBytes() / (1024 * 1024) << " MiB\n";
    }
    for (const Job& job : jobs) {
        // The bar shows only how many files failed, so on a terminal the reasons appear here for
        // the first time.
        if (job.state == Job::State::Failed) {
            err << job.line << "\n";
        }
    }
    return failed > 0 ? kExitFailed : kExitDone;
}

int RunBatch(const ConvertArguments& arguments, std::istream& in, std::ostream& out,
             std::ostream& err) {
    const BatchSettings& settings = arguments.batch;
    std::vector<std::string> inputs;
    try {
        inputs = ListedInputs(settings.inputs, arguments.operands, in);
    } catch (const UsageError& error) {
        return ReportUsageError("convert", error.what(), err);
    } catch (const FileError& error) {
        err << "texmill-cli convert: " << plainText(error.what()) << "\n";
        return kExitFailed;
    }
    // Tested after the listing, so a watch starts from the same resolved names as a single pass.
    if (arguments.build.watch) {
        return WatchBatch(arguments, inputs, out, err);
    }
    return RunBatchPass(arguments, inputs, BatchEcho::Summary, out, err);
}

}  // namespace texmill
