#include "cli/CliInfo.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "cli/CliArguments.h"
#include "cli/CliHelp.h"
#include "cli/CliInputs.h"
#include "cli/CliText.h"
#include "cli/MessageCapture.h"
#include "cli/WorkerBudget.h"
#include "codecs/PtxStoredLevels.h"
#include "codecs/ReadTexture.h"
#include "codecs/formats/LzssPack.h"
#include "image/FadeMeasure.h"
#include "util/CommandError.h"
#include "util/InputFile.h"

namespace texmill {

namespace {

struct Report {
    std::string out;
    std::string err;
    bool failed = false;
    bool done = false;
};

std::string fadeList(const FadeColour& fade, const char* separator) {
    return std::to_string(fade.red) + separator + std::to_string(fade.green) + separator +
           std::to_string(fade.blue);
}

std::string fadeArray(const FadeColour& fade) {
    std::string text(1, '[');
    text += fadeList(fade, ", ");
    text += ']';
    return text;
}

// A packed level's share as a JSON number to four decimals, null for a
// plain level.
std::string ratioNumber(const StoredLevel& level) {
    if (level.packed == 0 || level.payload == 0) {
        return "null";
    }
    const std::uint64_t parts = (level.packed * 10000 + level.payload / 2) / level.payload;
    std::string fraction = std::to_string(parts % 10000);
    fraction.insert(0, 4 - fraction.size(), '0');
    return std::to_string(parts / 10000) + "." + fraction;
}

std::string ratioArray(const std::vector<StoredLevel>& levels) {
    std::string text(1, '[');
    for (std::size_t i = 0; i < levels.size(); ++i) {
        text += (i == 0 ? "" : ", ") + ratioNumber(levels[i]);
    }
    return text + ']';
}

// ", packed levels 1 30.1%, 2 41.0%, 3 plain"; nothing when no level is
// packed.
std::string packedList(const std::vector<StoredLevel>& levels) {
    if (std::none_of(levels.begin(), levels.end(),
                     [](const StoredLevel& level) { return level.packed != 0; })) {
        return {};
    }
    std::string text = ", packed levels";
    for (std::size_t i = 0; i < levels.size(); ++i) {
        text += (i == 0 ? " " : ", ") + std::to_string(i + 1) + " " +
                (levels[i].packed == 0 ? std::string("plain")
                                       : PackedRatioText(levels[i].packed, levels[i].payload));
    }
    return text;
}

void describe(const InputEntry& entry, bool json, ImageStore& store, Report& report) {
    const std::string& file = entry.path;
    std::ostringstream out;
    const MessageCapture qtMessages;
    try {
        if (entry.failure) {
            throw CommandError(*entry.failure);
        }
        const TextureRead read = ReadTextureFile(file, store);
        const ImageProperties& p = read.properties;
        const std::string kind = ContainerName(read.container);
        const std::string compression = CompressionName(read);
        const FadeColour measured = MeasureFadeColour(store);
        const bool hasFade = read.container == Container::Ptx;
        std::vector<StoredLevel> stored;
        if (read.container == Container::Ptx) {
            InputFile again(file);
            stored = PtxStoredLevels(again, read);
        }
        if (json) {
            out << "{\"file\": " << jsonString(file) << ", \"kind\": " << jsonString(kind)
                << ", \"width\": " << p.ImageWidth << ", \"height\": " << p.ImageHeight
                << ", \"alpha\": " << (p.HasAlpha ? "true" : "false")
                << ", \"compression\": " << jsonString(compression)
                << ", \"mipLevels\": " << p.MipLevelCount << ", \"writtenFade\": "
                << (hasFade ? fadeArray(read.writtenFade) : std::string("null"))
                << ", \"measuredFade\": " << fadeArray(measured)
                << ", \"packedRatios\": " << (hasFade ? ratioArray(stored) : std::string("null"))
                << "}\n";
        } else {
            out << plainText(file) << ": " << kind << ", Size - " << p.ImageWidth << "x"
                << p.ImageHeight << (p.HasAlpha ? " RGBA" : " RGB") << ", " << compression << ", "
                << p.MipLevelCount << " MipMap levels, written fade "
                << (hasFade ? fadeList(read.writtenFade, " ") : "none") << ", measured fade "
                << fadeList(measured, " ") << packedList(stored) << "\n";
        }
    } catch (const std::exception& error) {
        report.failed = true;
        const std::string message = failureText(file, error) + qtMessages.said();
        report.err = plainText(message) + "\n";
        if (json) {
            out << "{\"file\": " << jsonString(file) << ", \"error\": " << jsonString(message)
                << "}\n";
        }
    }
    report.out = out.str();
}

}  // namespace

int RunInfo(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
            std::ostream& err) {
    TextureFileArguments parsed;
    if (const std::optional<int> ended =
            ParseTextureFileArguments("info", kInfoHelp, arguments, in, out, err, parsed)) {
        return *ended;
    }
    const bool json = parsed.json;
    const std::vector<InputEntry>& files = parsed.files;
    std::vector<Report> reports(files.size());
    std::mutex mutex;
    std::condition_variable finished;
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // Each worker's store is large and allocated once for all its files.
        const auto store = std::make_unique<ImageStore>();
        for (std::size_t i = next++; i < files.size(); i = next++) {
            Report report;
            describe(files[i], json, *store, report);
            const std::lock_guard<std::mutex> lock(mutex);
            reports[i] = std::move(report);
            reports[i].done = true;
            finished.notify_all();
        }
    };
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const std::size_t fit = WorkersThatFit(cores, CurrentMemoryRoom());
    std::vector<std::thread> workers;
    for (std::size_t w = 1; w < std::min(fit, files.size()); ++w) {
        workers.emplace_back(work);
    }
    std::thread own(work);

    int status = kExitDone;
    for (Report& report : reports) {
        std::unique_lock<std::mutex> lock(mutex);
        finished.wait(lock, [&] { return report.done; });
        out << report.out;
        err << report.err;
        status = report.failed ? kExitFailed : status;
    }
    own.join();
    for (std::thread& worker : workers) {
        worker.join();
    }
    return status;
}

}  // namespace texmill
