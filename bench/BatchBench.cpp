// The batch convert and the terminal's info command at their real sizes:
// 200 textures of 256 x 256 to PNG with one worker and with two, through
// the command's own code in this process, and the rerun that finds every
// output up to date; and `texmill-cli info` as a
// program over twenty 2048 x 2048 DXT5 files beside /usr/bin/python3 with
// Pillow loading the same files and taking the per-channel means, both as
// whole processes (start-up included), timed by this benchmark. Pillow takes
// the means of the loaded RGBA bands as they are: converting to RGB first
// would only slow it down.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliCommands.h"

#ifndef TEXMILL_CLI
#error "TEXMILL_CLI must name the texmill-cli program"
#endif

// Times batch conversion inside this process and two whole programs reading pictures, all on
// synthetic DXT5 textures. The texture sets are made the first time a benchmark asks for them and
// lie with the PNG outputs in one temporary folder. The two batch benchmarks share the small set
// and the two program benchmarks the large one, so figures within a pair rest on the same files. A
// run that fails ends its benchmark with an error.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Stores the value low byte first whatever the host's byte order: 0x000A1007 becomes 07 10 0A 00.
// Nothing here grows bytes, so it must already reach offset + 4.
void putU32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

void writeFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A block-compressed DXT5 PTX of side x side whose blocks come from smooth
// endpoints with noisy indices, so the PNG encoder sees a picture, not noise.
Bytes dxt5Blocks(int side, std::mt19937& random) {
    Bytes blocks;
    // Counts whole 4 x 4 blocks, so side must be a multiple of four; 256 gives 64 x 64 blocks of
    // 16 bytes, 65536 in all.
    const int across = side / 4;
    for (int by = 0; by < across; ++by) {
        for (int bx = 0; bx < across; ++bx) {
            // Red climbs with bx and green with by while blue stays at 12. With 64 blocks across,
            // bx = 63 gives 63 * 31 / 64 = 30 and by = 63 gives 62, so neither field spills into
            // its neighbour.
            const auto c0 = static_cast<std::uint16_t>(((bx * 31 / across) << 11) |
                                                       ((by * 63 / across) << 5) | 12);
            // Flips one bit in each 565 field: the endpoints differ by 1 in red, 2 in green and 1
            // in blue, which keeps a block's colours close.
            const auto c1 = static_cast<std::uint16_t>(c0 ^ 0x0841);
            // Alpha comes first in a DXT5 block. The first endpoint being the larger, 255 over
            // 200, selects the mode with six values interpolated between the two.
            blocks.insert(blocks.end(), {255, 200});
            for (int i = 0; i < 6; ++i) {
                blocks.push_back(static_cast<std::uint8_t>(random() & 0x49));
            }
            blocks.insert(blocks.end(), {std::uint8_t(c0), std::uint8_t(c0 >> 8), std::uint8_t(c1),
                                         std::uint8_t(c1 >> 8)});
            for (int i = 0; i < 4; ++i) {
                blocks.push_back(static_cast<std::uint8_t>(random()));
            }
        }
    }
    return blocks;
}

Bytes dxt5Ptx(int side, std::mt19937& random) {
    const Bytes blocks = dxt5Blocks(side, random);
    // The header bytes start as zero and only the fields below are set; the one at offset 16 holds
    // the size of the blocks appended after the header.
    Bytes file(24);
    file[0] = 1;
    file[1] = 32;
    putU32(file, 4, std::uint32_t(side));
    putU32(file, 8, std::uint32_t(side));
    file[12] = 1;
    putU32(file, 16, std::uint32_t(blocks.size()));
    file.insert(file.end(), blocks.begin(), blocks.end());
    return file;
}

Bytes dxt5Dds(int side, std::mt19937& random) {
    const Bytes blocks = dxt5Blocks(side, random);
    Bytes file(128);
    file[0] = 'D';
    file[1] = 'D';
    file[2] = 'S';
    file[3] = ' ';
    putU32(file, 4, 124);
    putU32(file, 8, 0x000A1007);
    putU32(file, 12, std::uint32_t(side));
    putU32(file, 16, std::uint32_t(side));
    putU32(file, 20, std::uint32_t(blocks.size()));
    putU32(file, 28, 1);
    putU32(file, 76, 32);
    // Says that the pixel format is named by the four characters at offset 84 rather than by bit
    // masks.
    putU32(file, 80, 0x4);
    file[84] = 'D';
    file[85] = 'X';
    file[86] = 'T';
    file[87] = '5';
    putU32(file, 108, 0x1000);
    file.insert(file.end(), blocks.begin(), blocks.end());
    return file;
}

QTemporaryDir& folder() {
    // Created at the first call and deleted with its contents when statics are destroyed at exit,
    // so paths into it hold for all the benchmarks.
    static QTemporaryDir dir;
    return dir;
}

const fs::path& textures256() {
    static const fs::path path = [] {
        const fs::path dir = fs::path(folder().path().toStdString()) / "small";
        fs::create_directories(dir);
        // One fixed-seed generator runs on through all 200 files: they share their colour
        // endpoints, differ in their index bits, and come out the same in every run.
        std::mt19937 random(7);
        for (int i = 0; i < 200; ++i) {
            std::string name = "t";
            name += std::to_string(i);
            name += ".ptx";
            writeFile(dir / name, dxt5Ptx(256, random));
        }
        return dir;
    }();
    return path;
}

const std::vector<std::string>& large() {
    static const std::vector<std::string> files = [] {
        const fs::path dir = fs::path(folder().path().toStdString()) / "large";
        fs::create_directories(dir);
        std::mt19937 random(11);
        std::vector<std::string> names;
        for (int i = 0; i < 20; ++i) {
            names.push_back((dir / ("big" + std::to_string(i) + ".dds")).string());
            writeFile(names.back(), dxt5Dds(2048, random));
        }
        return names;
    }();
    return files;
}

void BM_BatchToPng(benchmark::State& state) {
    const std::string source = textures256().string();
    const std::string out =
        (fs::path(folder().path().toStdString()) / ("png-" + std::to_string(state.range(0))))
            .string();
    // --force has the files converted again in later iterations, when the outputs already exist.
    const std::vector<std::string> arguments = {
        "convert", "--to",  "png", "--force", "-j", std::to_string(state.range(0)),
        "-r",      "--out", out,   source};
    for (auto _ : state) {
        std::ostringstream log;
        std::ostringstream errors;
        if (texmill::runCli(arguments, log, errors) != 0) {
            state.SkipWithError(("the batch failed: " + errors.str()).c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
// Wall time is used because the benchmark thread's own CPU time would not show what a second
// worker gains.
BENCHMARK(BM_BatchToPng)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same 200 files run again with every output up to date: what a rerun
// over a finished tree costs, against BM_BatchToPng/1 in the same run.
void BM_BatchRerunUpToDate(benchmark::State& state) {
    const std::string source = textures256().string();
    const std::string out = (fs::path(folder().path().toStdString()) / "png-rerun").string();
    std::vector<std::string> arguments = {"convert", "--to",  "png", "-j",  "1",
                                          "-r",      "--out", out,   source};
    std::ostringstream first;
    std::ostringstream firstErrors;
    // Fills the output folder before the timing starts. Only the exit code is checked, since the
    // library may call this function more than once and the outputs may already be there.
    if (texmill::runCli(arguments, first, firstErrors) != 0) {
        state.SkipWithError(("the first batch failed: " + firstErrors.str()).c_str());
        return;
    }
    for (auto _ : state) {
        std::ostringstream log;
        std::ostringstream errors;
        // An exit code of 0 alone would also accept a run that converted files, so the summary
        // line must match too.
        if (texmill::runCli(arguments, log, errors) != 0 ||
            log.str() != "0 converted, 200 up to date, 0 failed\n") {
            state.SkipWithError(("the rerun converted: " + log.str() + errors.str()).c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_BatchRerunUpToDate)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs a program with its output discarded and waits for it.
bool runProgram(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& argument : command) {
        // The pointers borrow from command, which must outlive the spawn; the cast only meets
        // posix_spawn's signature, as it does not change the strings.
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    // posix_spawn does not search PATH, so command must not be empty and its first entry must be a
    // path to the program.
    const int started = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        return false;
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_InfoProgram(benchmark::State& state) {
    std::vector<std::string> command = {TEXMILL_CLI, "info"};
    // Both calls return the same static vector, so the iterators belong together. Writing the
    // files on first use happens here, outside the timed loop.
    command.insert(command.end(), large().begin(), large().end());
    for (auto _ : state) {
        if (!runProgram(command)) {
            state.SkipWithError("texmill-cli info failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * 20);
}
// The work is done in a child process, whose CPU time is not the benchmark thread's, hence wall
// time.
BENCHMARK(BM_InfoProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PillowLoadAndMeans(benchmark::State& state) {
    // With -c, sys.argv[0] is "-c" itself, so argv[1:] is the picture names added below. An
    // uncaught exception gives a non-zero exit code, which runProgram turns into false.
    std::vector<std::string> command = {"/usr/bin/python3", "-c",
                                        "import sys\n"
                                        "from PIL import Image, ImageStat\n"
                                        "for name in sys.argv[1:]:\n"
                                        "    image = Image.open(name)\n"
                                        "    image.load()\n"
                                        "    print(name, ImageStat.Stat(image).mean)\n"};
    command.insert(command.end(), large().begin(), large().end());
    for (auto _ : state) {
        if (!runProgram(command)) {
            state.SkipWithError("/usr/bin/python3 with Pillow (python3-pil) failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(BM_PillowLoadAndMeans)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
