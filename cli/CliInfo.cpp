#include "cli/CliInfo.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "cli/CliText.h"
#include "codecs/ReadTexture.h"
#include "workspace/FadeMeasure.h"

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

void describe(const std::string& file, bool json, ImageStore& store, Report& report) {
    std::ostringstream out;
    try {
        const TextureRead read = ReadTextureFile(file, store);
        const ImageProperties& p = read.properties;
        const std::string kind = ContainerName(read.container);
        const std::string compression = CompressionName(p);
        const FadeColour measured = MeasureFadeColour(store);
        if (json) {
            out << "{\"file\": " << jsonString(file) << ", \"kind\": " << jsonString(kind)
                << ", \"width\": " << p.ImageWidth << ", \"height\": " << p.ImageHeight
                << ", \"alpha\": " << (p.HasAlpha ? "true" : "false")
                << ", \"compression\": " << jsonString(compression)
                << ", \"mipLevels\": " << p.MipLevelCount << ", \"writtenFade\": ["
                << fadeList(read.writtenFade, ", ") << "], \"measuredFade\": ["
                << fadeList(measured, ", ") << "]}\n";
        } else {
            out << plainText(file) << ": " << kind << ", Size - " << p.ImageWidth << "x"
                << p.ImageHeight << (p.HasAlpha ? " RGBA" : " RGB") << ", " << compression << ", "
                << p.MipLevelCount << " MipMap levels, written fade "
                << fadeList(read.writtenFade, " ") << ", measured fade " << fadeList(measured, " ")
                << "\n";
        }
    } catch (const std::exception& error) {
        report.failed = true;
        const std::string message = failureText(file, error);
        report.err = plainText(message) + "\n";
        if (json) {
            out << "{\"file\": " << jsonString(file) << ", \"error\": " << jsonString(message)
                << "}\n";
        }
    }
    report.out = out.str();
}

}  // namespace

int runInfo(std::vector<std::string> files, std::ostream& out, std::ostream& err) {
    const bool json = !files.empty() && files.front() == "--json";
    if (json) {
        files.erase(files.begin());
    }
    if (files.empty()) {
        err << "usage: texmill-cli info [--json] FILE...\n";
        return 2;
    }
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
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> workers;
    for (std::size_t w = 1; w < std::min(cores, files.size()); ++w) {
        workers.emplace_back(work);
    }
    std::thread own(work);

    int status = 0;
    for (Report& report : reports) {
        std::unique_lock<std::mutex> lock(mutex);
        finished.wait(lock, [&] { return report.done; });
        out << report.out;
        err << report.err;
        status = report.failed ? 1 : status;
    }
    own.join();
    for (std::thread& worker : workers) {
        worker.join();
    }
    return status;
}

}  // namespace texmill
