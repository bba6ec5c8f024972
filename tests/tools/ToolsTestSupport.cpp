/*
 * Makes test pictures, runs outside programs, and decodes and scores compressed blocks for the
 * compressor's tests. ImageMagick pictures go through MagickPicture, which has RunProgram write
 * raw bytes into a ScratchFolder and reads them back; the other pictures are computed in place
 * from fixed formulas or a seed. PutInStore and FromStore carry pixels between an RgbaImage and
 * the store's grid, whose rows and columns count from 1. The two level decoders turn blocks back
 * into pictures that RgbPsnr can compare with the original. Missing tools and failed runs are
 * recorded as non-fatal test failures and an empty result is returned, so callers must check for
 * one before using a picture.
 */
#include "ToolsTestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "codecs/blocks/StandardBlocks.h"
#include "codecs/formats/TgaLayout.h"
#include "image/CellWord.h"
#include "util/AtomicFileSink.h"

// POSIX leaves this declaration to the program. RunProgram hands it to posix_spawn so that the
// child inherits the test's environment.
extern char** environ;

namespace texmill::test {

namespace {

// A full path, because posix_spawn does not search PATH.
const fs::path kConvert = "/usr/bin/convert";
const fs::path kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

}  // namespace

ScratchFolder::ScratchFolder() {
    // mkdtemp replaces the six X characters inside this string, so it must be writable, and path_
    // may be set only after the call succeeds.
    std::string pattern = (fs::temp_directory_path() / "nvdxt-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch folder under " + pattern);
    }
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    // The error_code overload reports failure without throwing a filesystem error, which would
    // otherwise end the program from inside a destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::vector<std::string> ScratchFolder::entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator promises no order, so sorting lets tests compare the result with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

// Stderr goes to a file in a separate scratch folder, so the run adds nothing of its own to
// `folder`. A file also needs no draining: with a pipe, a talkative child could fill it and block
// while waitpid waits. If the program cannot be started, the test fails and the status stays -1.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const fs::path& folder) {
    ScratchFolder capture;
    const std::string errPath = (capture.path() / "stderr").string();
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // argv points into the strings of `words`, so `words` must be complete before this loop and
    // stay unchanged until the spawn; adding to it later could move the strings.
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    // The argument list must end with a null pointer.
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // File actions run in the order they were added, so the three streams are opened before the
    // child changes folder.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ProgramRun run;
    // posix_spawn returns the error number itself instead of setting errno, hence
    // strerror(spawned).
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(spawned);
        return run;
    }
    int status = 0;
    // A signal can interrupt the wait before the child ends; only that case is retried.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // This must happen before returning, as `capture` removes the file when it goes out of scope.
    const auto bytes = ReadBytes(errPath);
    run.err.assign(bytes.begin(), bytes.end());
    return run;
}

// ADD_FAILURE lets the test run on, so the caller has to stop by itself when this returns false.
bool RequireTool(const fs::path& path, const std::string& package) {
    if (fs::exists(path)) {
        return true;
    }
    ADD_FAILURE() << path << " is missing: install " << package << " (apt-get install " << package
                  << ")";
    return false;
}

// A file that cannot be opened gives an empty vector and no error. MagickPicture relies on this: a
// missing output file then fails its size check.
std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ASSERT_TRUE leaves only this function, which must therefore return void; the calling test
// continues after a failure.
void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

// `source` must not be empty, because the failure message names its first word. The relative
// output name lands in the scratch folder since RunProgram starts the program there.
RgbaImage MagickPicture(const std::vector<std::string>& source, int width, int height) {
    if (!RequireTool(kConvert, "imagemagick")) {
        return {};
    }
    ScratchFolder folder;
    std::vector<std::string> arguments = source;
    // The "!" makes ImageMagick ignore the aspect ratio. Without it the result could be smaller
    // than asked on one side and fail the size check below.
    const std::string size = std::to_string(width) + "x" + std::to_string(height) + "!";
    // Raw R, G, B, A bytes, rows top to bottom: no file format's orientation
    // rules stand between ImageMagick and the test.
    arguments.insert(arguments.end(), {"-resize", size, "-depth", "8", "rgba:picture.rgba"});
    const ProgramRun run = RunProgram(kConvert.string(), arguments, folder.path());
    RgbaImage picture(width, height);
    const auto bytes = ReadBytes(folder.path() / "picture.rgba");
    // Raw output has no header, so its length is the only check on its shape: 256 x 256 must give
    // 262144 bytes.
    if (run.status != 0 || bytes.size() != picture.rgba.size()) {
        ADD_FAILURE() << "convert failed on " << source.front() << ": " << run.err;
        return {};
    }
    picture.rgba = bytes;
    return picture;
}

RgbaImage FlatArtwork(int width, int height) {
    if (!RequireTool(kFont, "fonts-dejavu-core")) {
        return {};
    }
    // The layout is designed on a 256-wide canvas and scaled by width alone, in both directions.
    // At width 512, s is 2 and at(16, 16) gives "32,32"; a height unlike the width cuts the
    // drawing or leaves bare ground below it.
    const double s = width / 256.0;
    const auto at = [&](double x, double y) {
        return std::to_string(std::lround(x * s)) + "," + std::to_string(std::lround(y * s));
    };
    const std::vector<std::string> drawing = {
        "-size",
        std::to_string(width) + "x" + std::to_string(height),
        "xc:#2a5599",
        "-fill",
        "#f0c020",
        "-draw",
        "rectangle " + at(16, 16) + " " + at(120, 92),
        "-fill",
        "#c03028",
        "-draw",
        "circle " + at(190, 60) + " " + at(230, 60),
        "-fill",
        "#e8e8e8",
        "-draw",
        "rectangle " + at(0, 196) + " " + at(256, 256),
        "-font",
        kFont.string(),
        "-pointsize",
        std::to_string(std::lround(26 * s)),
        "-fill",
        "white",
        "-annotate",
        "+" + at(14, 150),
        "Texmill 1.1",
        "-fill",
        "#202020",
        "-pointsize",
        std::to_string(std::lround(14 * s)),
        "-annotate",
        "+" + at(14, 228),
        "Save compressed PTX",
    };
    return MagickPicture(drawing, width, height);
}

// Positions and point sizes are fixed pixels, unlike FlatArtwork's, so that the text keeps its
// size; only the title bar follows the width. The button reaches down to row 186, and a smaller
// picture loses it. Each -fill and -pointsize holds until the next one, so the order of the words
// matters.
RgbaImage TextScreenshot(int width, int height) {
    if (!RequireTool(kFont, "fonts-dejavu-core")) {
        return {};
    }
    const std::vector<std::string> drawing = {
        "-size",
        std::to_string(width) + "x" + std::to_string(height),
        "xc:white",
        "-fill",
        "#d0d0d0",
        "-draw",
        "rectangle 0,0 " + std::to_string(width) + ",22",
        "-fill",
        "#3070d0",
        "-draw",
        "rectangle 12,160 110,186",
        "-font",
        kFont.string(),
        "-pointsize",
        "13",
        "-fill",
        "#202020",
        "-annotate",
        "+8+16",
        "Texmill - saves.ptx",
        "-annotate",
        "+8+48",
        "Mip levels: 9  Format: DXT1",
        "-fill",
        "#c02020",
        "-annotate",
        "+8+72",
        "Warning: no alpha channel",
        "-fill",
        "#106010",
        "-annotate",
        "+8+96",
        "Compressed 1024 x 1024 in 0.4 s",
        "-fill",
        "#404040",
        "-pointsize",
        "10",
        "-annotate",
        "+8+120",
        "The quick brown fox jumps over the lazy dog 0123456789",
        "-fill",
        "white",
        "-pointsize",
        "13",
        "-annotate",
        "+30+178",
        "Save"};
    return MagickPicture(drawing, width, height);
}

// Both sides must be at least 2, as the divisors are width - 1 and height - 1. These make the last
// column and row reach exactly 255; at width 64, x = 32 gives 255 * 32 / 63 = 129, truncated.
RgbaImage Gradient(int width, int height) {
    RgbaImage picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = picture.pixel(x, y);
            p[0] = static_cast<std::uint8_t>(255 * x / (width - 1));
            p[1] = static_cast<std::uint8_t>(255 * y / (height - 1));
            p[2] = static_cast<std::uint8_t>(255 * (x + y) / (width + height - 2));
            p[3] = 255;
        }
    }
    return picture;
}

RgbaImage Noise(int width, int height, std::uint32_t seed) {
    RgbaImage picture(width, height);
    std::mt19937 random(seed);
    for (std::size_t i = 0; i < picture.rgba.size(); ++i) {
        // Takes the top 8 bits of each 32-bit draw. Alpha bytes draw nothing, so each pixel uses
        // three draws, and the same seed and size repeat the same picture.
        picture.rgba[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(random() >> 24);
    }
    return picture;
}

RgbaImage SoftAlpha(int width, int height) {
    RgbaImage picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double dx = (x - width / 2.0) / width;
            const double dy = (y - height / 2.0) / height;
            // Distance from the centre in fractions of the sides, so the rings stretch with a
            // picture that is not square.
            const double r = std::sqrt(dx * dx + dy * dy);
            std::uint8_t* p = picture.pixel(x, y);
            p[0] = static_cast<std::uint8_t>(127.5 + 127.5 * std::sin(r * 40));
            p[1] = static_cast<std::uint8_t>(127.5 + 127.5 * std::cos(r * 25));
            p[2] = static_cast<std::uint8_t>(200 * x / width);
            // Alpha is full up to r = 0.16 and zero from r = 0.56; at r = 0.5 it is 255 * 0.15,
            // stored as 38. The clamp must come before the cast, since converting an out-of-range
            // double to a byte is undefined.
            p[3] = static_cast<std::uint8_t>(std::clamp(255 * (1.4 - 2.5 * r), 0.0, 255.0));
        }
    }
    return picture;
}

void PutInStore(const RgbaImage& picture, bool hasAlpha, ImageStore& store) {
    for (int y = 0; y < picture.height; ++y) {
        const auto row = store.PixelGrid.cells(y + 1, 1, picture.width);
        std::copy_n(picture.pixel(0, y), row.size(), row.begin());
    }
    // Starts from the store's present properties, so those not set here are committed as they
    // were.
    ImageProperties properties = store.properties();
    properties.ImageWidth = picture.width;
    properties.ImageHeight = picture.height;
    properties.HasAlpha = hasAlpha;
    store.commit(properties);
}

void WriteTgaFile(const RgbaImage& picture, bool withAlpha, const fs::path& path) {
    auto store = std::make_unique<ImageStore>();
    PutInStore(picture, withAlpha, *store);
    AtomicFileSink sink(path.string());
    WriteTGA(*store, withAlpha, sink);
    // Reached only once the writer has returned; an exception from WriteTGA skips the commit.
    sink.commit();
}

// Identical pictures, and empty ones, score 99 in place of infinity. If every colour byte is off
// by 5, the mean square is 25 and the result 10 * log10(65025 / 25), about 34.15 dB.
double RgbPsnr(const RgbaImage& original, const RgbaImage& decoded) {
    EXPECT_EQ(original.rgba.size(), decoded.rgba.size());
    double sum = 0;
    std::size_t count = 0;
    // The size check above does not stop the function, so the loop keeps to the shorter picture.
    for (std::size_t i = 0; i < std::min(original.rgba.size(), decoded.rgba.size()); ++i) {
        if (i % 4 != 3) {
            const double d = double(original.rgba[i]) - double(decoded.rgba[i]);
            sum += d * d;
            ++count;
        }
    }
    const double mse = count == 0 ? 0 : sum / double(count);
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

RgbaImage FromStore(const ImageStore& store, int width, int height) {
    RgbaImage picture(width, height);
    for (int y = 0; y < height; ++y) {
        const auto row = store.PixelGrid.cells(y + 1, 1, width);
        std::copy(row.begin(), row.end(), picture.pixel(0, y));
    }
    return picture;
}

void FourColourPalette(const std::uint8_t* colour, int palette[4][3]) {
    // Endpoints are little-endian 5-6-5 words: bytes 00 F8 make 0xF800, which is red 31, green 0,
    // blue 0.
    const int c0 = colour[0] | colour[1] << 8;
    const int c1 = colour[2] | colour[3] << 8;
    const auto widen = [](int word, int entry[3]) {
        const int r = word >> 11 & 31, g = word >> 5 & 63, b = word & 31;
        // Repeating the top bits maps the ends of the range exactly: 31 becomes 248 | 7 = 255, and
        // 0 stays 0.
        entry[0] = r << 3 | r >> 2;
        entry[1] = g << 2 | g >> 4;
        entry[2] = b << 3 | b >> 2;
    };
    widen(c0, palette[0]);
    widen(c1, palette[1]);
    for (int c = 0; c < 3; ++c) {
        // Integer division truncates: endpoints 255 and 8 give 518 / 3 = 172 and 271 / 3 = 90.
        palette[2][c] = (2 * palette[0][c] + palette[1][c]) / 3;
        palette[3][c] = (palette[0][c] + 2 * palette[1][c]) / 3;
    }
}

RgbaImage DecodeFourColourLevel(const std::vector<std::uint8_t>& blocks, int width, int height) {
    RgbaImage picture(width, height);
    // Rounds up, so a side of 5 takes two blocks. `blocks` must hold 16 bytes for every block of
    // the level, partly covered ones included.
    const int across = (width + 3) / 4;
    for (int by = 0; by < (height + 3) / 4; ++by) {
        for (int bx = 0; bx < across; ++bx) {
            const std::uint8_t* block = &blocks[16 * (static_cast<std::size_t>(by) * across + bx)];
            int palette[4][3];
            // The colour half is the last 8 bytes of the block; the alpha half before it is not
            // read, and the picture comes out opaque.
            FourColourPalette(block + 8, palette);
            for (int k = 0; k < 16; ++k) {
                const int x = 4 * bx + k % 4, y = 4 * by + k / 4;
                if (x < width && y < height) {
                    // One byte holds a row of four indices, leftmost in the lowest bits. Texel k =
                    // 6 is column 2 of row 1, so it reads block[13] >> 4 & 3.
                    const int index = block[12 + k / 4] >> (2 * (k % 4)) & 3;
                    std::uint8_t* p = picture.pixel(x, y);
                    for (int c = 0; c < 3; ++c) {
                        p[c] = static_cast<std::uint8_t>(palette[index][c]);
                    }
                    p[3] = 255;
                }
            }
        }
    }
    return picture;
}

RgbaImage DecodeStandardDxt1Level(const std::vector<std::uint8_t>& blocks, int width, int height) {
    RgbaImage picture(width, height);
    const int across = (width + 3) / 4;
    for (int by = 0; by < (height + 3) / 4; ++by) {
        for (int bx = 0; bx < across; ++bx) {
            StandardTexels texels;
            // DXT1 blocks take 8 bytes: in a 6 x 6 level, two blocks across, the block at bx = 1,
            // by = 1 starts at byte 24.
            DecodeStandardDxt1Block(&blocks[8 * (static_cast<std::size_t>(by) * across + bx)],
                                    texels);
            for (int k = 0; k < 16; ++k) {
                const int x = 4 * bx + k % 4, y = 4 * by + k / 4;
                // Blocks at the right and bottom edges may reach past the picture; their outer
                // texels are dropped.
                if (x < width && y < height) {
                    std::uint8_t* p = picture.pixel(x, y);
                    for (int c = 0; c < 4; ++c) {
                        p[c] = static_cast<std::uint8_t>(
                            CellChannel(texels[static_cast<std::size_t>(k)], c));
                    }
                }
            }
        }
    }
    return picture;
}

}  // namespace texmill::test
