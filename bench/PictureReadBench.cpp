// Reading the largest picture taken, 8192 x 8192, as texmill-cli reads it
// (ReadPicture: the file from disk into one RGBA picture), beside Pillow
// loading the same file and converting it to RGBA, in the same run. Each
// read runs in a process of its own: the time is taken inside it around
// the read alone, and its memory as the peak resident size above what the
// process held just before the read (the libraries, and our image store),
// reported in MiB and as a multiple of the picture's RGBA size (256 MiB).
// A JPEG read for a --resize to 2048 x 2048 shows the reduced-scale decode.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "image/ImageStore.h"
#include "interchange/PictureEdit.h"
#include "interchange/PictureRead.h"

namespace {

constexpr int kSide = 8192;
constexpr double kRgbaMiB = 4.0 * kSide * kSide / (1 << 20);

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// Smooth shapes, grain and a soft alpha, as a large painted texture has;
// made in a process of its own so that its memory never counts.
const std::string& picture(const char* format) {
    static std::string png;
    static std::string jpeg;
    std::string& path = std::string(format) == "png" ? png : jpeg;
    if (!path.empty()) {
        return path;
    }
    path = folder().filePath(QStringLiteral("large.") + QLatin1String(format)).toStdString();
    const pid_t child = ::fork();
    if (child == 0) {
        QImage image(kSide, kSide, QImage::Format_RGBA8888);
        std::mt19937 random(8);
        std::uniform_int_distribution<int> grain(-12, 12);
        for (int y = 0; y < kSide; ++y) {
            uchar* line = image.scanLine(y);
            for (int x = 0; x < kSide; ++x) {
                const double u = x / 700.0;
                const double v = y / 900.0;
                line[4 * x] = static_cast<uchar>(std::clamp(
                    static_cast<int>(128 + 90 * std::sin(u + v)) + grain(random), 0, 255));
                line[4 * x + 1] = static_cast<uchar>(std::clamp(
                    static_cast<int>(120 + 80 * std::cos(v * 1.7 - u)) + grain(random), 0, 255));
                line[4 * x + 2] = static_cast<uchar>((x ^ y) >> 5);
                line[4 * x + 3] = static_cast<uchar>(255 - (x + y) / 128);
            }
        }
        const bool saved = std::string(format) == "png"
                               ? image.save(QString::fromStdString(path), "PNG")
                               : image.convertToFormat(QImage::Format_RGB888)
                                     .save(QString::fromStdString(path), "JPEG", 90);
        ::_exit(saved ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        path.clear();
    }
    return path;
}

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

struct Measured {
    double seconds = 0;
    double peakMiB = 0;
    bool ok = false;
};

// Runs `work` (which writes "SECONDS START_KIB" to the pipe) in a child and
// adds the child's peak resident size.
template <typename Work>
Measured inChild(Work work) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        work();
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    std::string said;
    char buffer[256];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        said.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    Measured measured;
    double startKiB = 0;
    measured.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                  std::sscanf(said.c_str(), "%lf %lf", &measured.seconds, &startKiB) == 2;
    measured.peakMiB = (static_cast<double>(usage.ru_maxrss) - startKiB) / 1024;
    return measured;
}

void report(benchmark::State& state, const Measured& measured) {
    state.SetIterationTime(measured.seconds);
    state.counters["peak MiB"] = measured.peakMiB;
    state.counters["x RGBA"] = measured.peakMiB / kRgbaMiB;
}

void ourRead(benchmark::State& state, const char* format, texmill::PictureEdits edits) {
    const std::string path = picture(format);
    if (path.empty()) {
        state.SkipWithError("the picture could not be written");
        return;
    }
    for (auto _ : state) {
        const Measured measured = inChild([&] {
            const auto store = std::make_unique<texmill::ImageStore>();
            const long start = residentKiB();
            const auto begun = std::chrono::steady_clock::now();
            const texmill::Picture read = texmill::ReadPictureFor(path, *store, edits);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begun;
            std::printf("%f %ld\n", took.count(), start);
            std::fflush(stdout);
            ::_exit(read.pixels.isNull() ? 1 : 0);
        });
        if (!measured.ok) {
            state.SkipWithError("our read failed");
            return;
        }
        report(state, measured);
    }
}

void pillowRead(benchmark::State& state, const char* format) {
    const std::string path = picture(format);
    if (path.empty()) {
        state.SkipWithError("the picture could not be written");
        return;
    }
    static const char* const kScript =
        "import resource, sys, time\n"
        "from PIL import Image\n"
        "start = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss\n"
        "begun = time.perf_counter()\n"
        "image = Image.open(sys.argv[1])\n"
        "image.load()\n"
        "image = image.convert('RGBA')\n"
        "print(time.perf_counter() - begun, start)\n";
    for (auto _ : state) {
        const Measured measured = inChild([&] {
            ::execl("/usr/bin/python3", "/usr/bin/python3", "-c", kScript, path.c_str(), nullptr);
        });
        if (!measured.ok) {
            state.SkipWithError("/usr/bin/python3 with Pillow (python3-pil) failed");
            return;
        }
        report(state, measured);
    }
}

void BM_OurPngRead(benchmark::State& state) {
    ourRead(state, "png", {});
}
void BM_PillowPngRead(benchmark::State& state) {
    pillowRead(state, "png");
}
void BM_OurJpegRead(benchmark::State& state) {
    ourRead(state, "jpeg", {});
}
void BM_PillowJpegRead(benchmark::State& state) {
    pillowRead(state, "jpeg");
}
void BM_OurJpegReadForAQuarter(benchmark::State& state) {
    ourRead(state, "jpeg", {false, texmill::ResizeKind::Sides, QSize(2048, 2048)});
}

BENCHMARK(BM_OurPngRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_PillowPngRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_OurJpegRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_PillowJpegRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_OurJpegReadForAQuarter)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
