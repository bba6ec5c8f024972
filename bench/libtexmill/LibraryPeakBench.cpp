// Reading a PTX file through libtexmill beside reading a PNG file of the
// same sides through libpng, for a small (16 x 16) and a large (2048 x 2048)
// picture: the peak memory and the time of each, one case per process, so
// that the peak (getrusage's ru_maxrss) is that case's alone. Run with a
// folder; the program makes the files there (the PTX files as texmill-cli
// convert writes them, uncompressed with their mip chain), runs itself once
// per case and reading, and prints a table with the ratio to libpng.
//   libtexmill_peak_bench FOLDER [RUNS]
// Each case's process opens, describes and decodes level 0 into a buffer of
// the picture's size, as an image loader does, and reports its peak and the
// processor time the reading took; the table gives the largest peak and
// the median time over RUNS runs (5 by default).
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "texmill/texmill.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A picture neither flat nor noise: gradients with a checker, alpha varying.
Bytes picture(int side) {
    Bytes rgba(static_cast<std::size_t>(side) * side * 4);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * side + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 255 / side);
            p[1] = static_cast<std::uint8_t>(y * 255 / side);
            p[2] = static_cast<std::uint8_t>(((x / 16 + y / 16) % 2) * 160 + (x ^ y) % 64);
            p[3] = static_cast<std::uint8_t>(128 + (x + y) % 128);
        }
    }
    return rgba;
}

std::string fileOf(const std::string& folder, int side, const char* extension) {
    return folder + "/picture" + std::to_string(side) + "." + extension;
}

void makeFiles(const std::string& folder, int side) {
    const Bytes rgba = picture(side);
    texmill_write_options options;
    texmill_write_options_init(&options);
    const texmill_image image{rgba.data(), side, side, static_cast<std::size_t>(side) * 4};
    texmill_error error{};
    if (texmill_write_ptx(fileOf(folder, side, "ptx").c_str(), &image, &options, &error) !=
        TEXMILL_OK) {
        std::fprintf(stderr, "%s\n", error.message);
        std::exit(1);
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(side);
    png.height = static_cast<png_uint_32>(side);
    png.format = PNG_FORMAT_RGBA;
    if (png_image_write_to_file(&png, fileOf(folder, side, "png").c_str(), 0, rgba.data(), 0,
                                nullptr) == 0) {
        std::fprintf(stderr, "libpng: %s\n", png.message);
        std::exit(1);
    }
}

double processorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// One reading in this process; prints "PEAK_KB SECONDS".
int readOnce(const std::string& reader, const std::string& path) {
    const double start = processorSeconds();
    std::size_t checksum = 0;
    if (reader == "texmill") {
        texmill_texture* texture = nullptr;
        texmill_error error{};
        if (texmill_open_file(path.c_str(), &texture, &error) != TEXMILL_OK) {
            std::fprintf(stderr, "%s\n", error.message);
            return 1;
        }
        texmill_info info{};
        texmill_get_info(texture, &info);
        const std::size_t stride = static_cast<std::size_t>(info.width) * 4;
        auto* rgba = static_cast<std::uint8_t*>(std::malloc(stride * info.height));
        if (texmill_decode_level(texture, 0, TEXMILL_READING_TEXMILL, rgba, stride, &error) !=
            TEXMILL_OK) {
            std::fprintf(stderr, "%s\n", error.message);
            return 1;
        }
        checksum = rgba[stride * info.height - 1];
        std::free(rgba);
        texmill_close(texture);
    } else {
        png_image png{};
        png.version = PNG_IMAGE_VERSION;
        if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
            std::fprintf(stderr, "libpng: %s\n", png.message);
            return 1;
        }
        png.format = PNG_FORMAT_RGBA;
        const std::size_t size = PNG_IMAGE_SIZE(png);
        auto* rgba = static_cast<std::uint8_t*>(std::malloc(size));
        if (png_image_finish_read(&png, nullptr, rgba, 0, nullptr) == 0) {
            std::fprintf(stderr, "libpng: %s\n", png.message);
            return 1;
        }
        checksum = rgba[size - 1];
        std::free(rgba);
    }
    const double seconds = processorSeconds() - start;
    std::printf("%ld %.6f %zu\n", peakKilobytes(), seconds, checksum);
    return 0;
}

struct Measure {
    long peakKilobytes = 0;
    double medianSeconds = 0;
};

Measure measure(const std::string& self, const std::string& reader, const std::string& path,
                int runs) {
    Measure result;
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const std::string command = "'" + self + "' --read " + reader + " '" + path + "'";
        FILE* child = popen(command.c_str(), "r");
        long peak = 0;
        double seconds = 0;
        std::size_t checksum = 0;
        if (child == nullptr ||
            std::fscanf(child, "%ld %lf %zu", &peak, &seconds, &checksum) != 3 ||
            pclose(child) != 0) {
            std::fprintf(stderr, "the %s reading of %s failed\n", reader.c_str(), path.c_str());
            std::exit(1);
        }
        result.peakKilobytes = std::max(result.peakKilobytes, peak);
        times.push_back(seconds);
    }
    std::sort(times.begin(), times.end());
    result.medianSeconds = times[times.size() / 2];
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--read") == 0) {
        return readOnce(argv[2], argv[3]);
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [RUNS]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) < 0) {
        std::perror("readlink /proc/self/exe");
        return 1;
    }
    std::printf("%-10s %-8s %12s %12s %10s %10s\n", "sides", "reader", "peak (KiB)", "time (ms)",
                "peak/png", "time/png");
    for (const int side : {16, 2048}) {
        makeFiles(folder, side);
        const Measure png = measure(self, "png", fileOf(folder, side, "png"), runs);
        const Measure ours = measure(self, "texmill", fileOf(folder, side, "ptx"), runs);
        const std::string sides = std::to_string(side) + "x" + std::to_string(side);
        std::printf("%-10s %-8s %12ld %12.2f %10s %10s\n", sides.c_str(), "libpng",
                    png.peakKilobytes, png.medianSeconds * 1000, "", "");
        std::printf("%-10s %-8s %12ld %12.2f %10.2f %10.2f\n", sides.c_str(), "texmill",
                    ours.peakKilobytes, ours.medianSeconds * 1000,
                    static_cast<double>(ours.peakKilobytes) / png.peakKilobytes,
                    ours.medianSeconds / png.medianSeconds);
    }
    return 0;
}
