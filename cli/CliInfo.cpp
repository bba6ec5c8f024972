/*
 * Describes textures and pictures, one report per file, on several threads but with the output in
 * the order of the inputs. A file's name decides whether it is read as a picture or as a texture;
 * either way the result is one description, written as JSON or as text. Workers draw file indexes
 * from a shared counter, build each report on their own and store it under a mutex, while the
 * calling thread waits for the reports in turn and prints them. A file that cannot be read yields
 * an error report and the others go on.
 */
#include "cli/CliInfo.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "cli/CliArguments.h"
#include "cli/CliHelp.h"
#include "cli/CliInputs.h"
#include "cli/CliText.h"
#include "cli/WorkerBudget.h"
#include "codecs/PtxStoredLevels.h"
#include "codecs/ReadTexture.h"
#include "codecs/formats/LzssPack.h"
#include "image/FadeMeasure.h"
#include "interchange/MessageCapture.h"
#include "interchange/PictureEdit.h"
#include "interchange/PictureRead.h"
#include "util/CommandError.h"
#include "util/InputFile.h"
#include "workspace/FileNames.h"

namespace texmill {

namespace {

// Filled by one worker and printed by the calling thread; once in the shared list it is touched
// only under the mutex of RunInfo, and done says that the other fields are final.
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
    // Also keeps the division below from dividing by zero.
    if (level.packed == 0 || level.payload == 0) {
        return "null";
    }
    // Whole ten-thousandths, with half the divisor added to round to nearest. 301 bytes packed
    // from 1000 give (3010000 + 500) / 1000 = 3010, printed as 0.3010.
    const std::uint64_t parts = (level.packed * 10000 + level.payload / 2) / level.payload;
    std::string fraction = std::to_string(parts % 10000);
    // Restores leading zeros: 41 of 1000 gives 410 parts, which must read 0.0410 and not 0.410.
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

// ", packed levels 0 30.1%, 1 41.0%, 2 plain"; nothing when no level is
// packed.
std::string packedList(const std::vector<StoredLevel>& levels) {
    if (std::none_of(levels.begin(), levels.end(),
                     [](const StoredLevel& level) { return level.packed != 0; })) {
        return {};
    }
    std::string text = ", packed levels";
    for (std::size_t i = 0; i < levels.size(); ++i) {
        text += (i == 0 ? " " : ", ") + std::to_string(i) + " " +
                (levels[i].packed == 0 ? std::string("plain")
                                       : PackedRatioText(levels[i].packed, levels[i].payload));
    }
    return text;
}

// What `info` tells of a file: a texture's fields, or a picture's kind,
// sides and alpha (a picture has one level, no compression of a texture's
// and no written fade; its measured fade is what a PTX made of it would
// store, for sides the grid holds).
struct Description {
    std::string kind;
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    std::optional<std::string> compression;
    int mipLevels = 1;
    std::optional<FadeColour> writtenFade;
    std::optional<FadeColour> measuredFade;
    // A PTX file's levels as stored, packed or plain.
    std::optional<std::vector<StoredLevel>> stored;
};

Description describeTexture(const std::string& file, ImageStore& store) {
    const TextureRead read = ReadTextureFile(file, store);
    const ImageProperties& p = read.properties;
    Description d{.kind = ContainerName(read.container),
                  .width = p.ImageWidth,
                  .height = p.ImageHeight,
                  .hasAlpha = p.HasAlpha,
                  .compression = CompressionName(read),
                  .mipLevels = p.MipLevelCount,
                  .writtenFade = std::nullopt,
                  .measuredFade = std::nullopt,
                  .stored = std::nullopt};
    if (read.container == Container::Ptx) {
        d.writtenFade = read.writtenFade;
        // The levels are read through a second opening of the file, guided by what the first read
        // found.
        InputFile again(file);
        d.stored = PtxStoredLevels(again, read);
    }
    // Measures the pixels ReadTextureFile left in the store, so it has to run before the store
    // takes another file.
    d.measuredFade = MeasureFadeColour(store);
    return d;
}

Description describePicture(const std::string& file, ImageStore& store) {
    Picture picture;
    {
        // Qt's readers share one allocation limit, which a read changes.
        static std::mutex readerLock;
        // The lock covers the read alone; the block ends before the fade is measured, so that part
        // can run in several workers at once.
        const std::lock_guard lock(readerLock);
        picture = ReadPicture(file, store);
    }
    Description d{.kind = std::string(PictureKindInfo(picture.kind).label),
                  .width = picture.pixels.width(),
                  .height = picture.pixels.height(),
                  .hasAlpha = picture.hasAlpha,
                  .compression = std::nullopt,
                  .mipLevels = 1,
                  .writtenFade = std::nullopt,
                  .measuredFade = std::nullopt,
                  .stored = std::nullopt};
    // A picture with a side larger than the grid is not placed in the store; its measured fade
    // stays empty and prints as "none" or null, while its other fields are still reported.
    if (d.width <= CellGrid::kSide && d.height <= CellGrid::kSide) {
        PlacePicture(picture, store);
        d.measuredFade = MeasureFadeColour(store);
    }
    return d;
}

std::string jsonFade(const std::optional<FadeColour>& fade) {
    return fade ? fadeArray(*fade) : std::string("null");
}

std::string textFade(const std::optional<FadeColour>& fade) {
    return fade ? fadeList(*fade, " ") : std::string("none");
}

void describe(const InputEntry& entry, bool json, ImageStore& store, Report& report) {
    const std::string& file = entry.path;
    std::ostringstream out;
    // Declared outside the try block so that the handler can still ask what Qt said during the
    // read.
    const MessageCapture qtMessages;
    try {
        // A failure noted while the inputs were gathered is thrown here to be reported in the same
        // form as a failed read.
        if (entry.failure) {
            throw CommandError(*entry.failure);
        }
        // The description is complete before anything is written to out, so a failed read leaves
        // no half line in front of the error object.
        const Description d = IsPictureName(decodePath(file)) ? describePicture(file, store)
                                                              : describeTexture(file, store);
        if (json) {
            out << "{\"file\": " << jsonString(file) << ", \"kind\": " << jsonString(d.kind)
                << ", \"width\": " << d.width << ", \"height\": " << d.height
                << ", \"alpha\": " << (d.hasAlpha ? "true" : "false") << ", \"compression\": "
                << (d.compression ? jsonString(*d.compression) : std::string("null"))
                << ", \"mipLevels\": " << d.mipLevels
                << ", \"writtenFade\": " << jsonFade(d.writtenFade)
                << ", \"measuredFade\": " << jsonFade(d.measuredFade) << ", \"packedRatios\": "
                << (d.stored ? ratioArray(*d.stored) : std::string("null")) << "}\n";
        } else if (d.compression) {
            out << plainText(file) << ": " << d.kind << ", Size - " << d.width << "x" << d.height
                << (d.hasAlpha ? " RGBA" : " RGB") << ", " << *d.compression << ", " << d.mipLevels
                << " MipMap levels, written fade " << textFade(d.writtenFade) << ", measured fade "
                << textFade(d.measuredFade) << (d.stored ? packedList(*d.stored) : std::string())
                << "\n";
        } else {
            out << plainText(file) << ": " << d.kind << " picture, Size - " << d.width << "x"
                << d.height << (d.hasAlpha ? " RGBA" : " RGB") << ", measured fade "
                << textFade(d.measuredFade) << "\n";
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
        // The atomic increment gives each index to one worker only; a worker stops at the first
        // index past the end.
        for (std::size_t i = next++; i < files.size(); i = next++) {
            Report report;
            describe(files[i], json, *store, report);
            const std::lock_guard<std::mutex> lock(mutex);
            reports[i] = std::move(report);
            // Set after the move, which has just overwritten the flag with the false of the local
            // report.
            reports[i].done = true;
            finished.notify_all();
        }
    };
    // hardware_concurrency() may return 0 when the number is unknown.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const std::size_t fit = WorkersThatFit(cores, CurrentMemoryRoom());
    std::vector<std::thread> workers;
    // Counting starts at 1 because the thread below is always started: with room for 8 and 3
    // files, two are made here and three work in all.
    for (std::size_t w = 1; w < std::min(fit, files.size()); ++w) {
        workers.emplace_back(work);
    }
    std::thread own(work);

    int status = kExitDone;
    for (Report& report : reports) {
        std::unique_lock<std::mutex> lock(mutex);
        // The condition is tested before waiting, so a report finished earlier is not missed. The
        // list is never resized after the workers start, which keeps these references valid.
        finished.wait(lock, [&] { return report.done; });
        out << report.out;
        err << report.err;
        // One failed file settles the status; later successes do not reset it.
        status = report.failed ? kExitFailed : status;
    }
    own.join();
    for (std::thread& worker : workers) {
        worker.join();
    }
    return status;
}

}  // namespace texmill
