// What the compressor's tests share: a scratch folder per test, running a
// program and collecting its exit status and stderr, the pictures the tests
// compress (ImageMagick's built-in images, and gradients, noise, soft alpha
// and flat artwork made here), PSNR, and a four-colour DXT decoder with the
// bit-repeating widening most decoders use, as a second reading beside the
// viewer's. Missing outside tools fail the test with the package to install.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "image/ImageStore.h"
#include "nvdxt/RgbaImage.h"

namespace texmill::test {

namespace fs = std::filesystem;
using dxt::RgbaImage;

// A new empty folder under the system's temporary folder, removed with
// everything in it when the object goes away.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const fs::path& path() const { return path_; }
    // The names of the entries, sorted, hidden ones included.
    std::vector<std::string> entries() const;

private:
    fs::path path_;
};

struct ProgramRun {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    std::string err;
};

// Runs `program` with `arguments` in `folder`, stdin and stdout on /dev/null.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const fs::path& folder);

// Fails the current test, naming the package, when `path` is missing.
bool RequireTool(const fs::path& path, const std::string& package);

std::vector<std::uint8_t> ReadBytes(const fs::path& path);
void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes);

// A picture by ImageMagick: `source` (a built-in such as "rose:" and any
// drawing options before it) resized to exactly width x height. Empty when
// convert fails, after failing the test.
RgbaImage MagickPicture(const std::vector<std::string>& source, int width, int height);

// Flat artwork: a few solid shapes and anti-aliased text on a solid ground.
RgbaImage FlatArtwork(int width, int height);
// A screenshot of text: dark and coloured anti-aliased lines on white, a
// grey title bar and a coloured button.
RgbaImage TextScreenshot(int width, int height);
// Smooth gradients in all three channels, alpha 255.
RgbaImage Gradient(int width, int height);
// Uniform noise in every channel but alpha.
RgbaImage Noise(int width, int height, std::uint32_t seed);
// Colour rings under a soft radial alpha.
RgbaImage SoftAlpha(int width, int height);

// Copies `picture` into rows 1.., columns 1.. of the grid and sets the sides
// and HasAlpha, as a TGA import would.
void PutInStore(const RgbaImage& picture, bool hasAlpha, ImageStore& store);
// Writes `picture` as a TGA file through the project's writer.
void WriteTgaFile(const RgbaImage& picture, bool withAlpha, const fs::path& path);

// Mean-squared-error PSNR over R, G and B; alpha is left out.
double RgbPsnr(const RgbaImage& original, const RgbaImage& decoded);
// The grid's rows 1.., columns 1.. as a picture of `width` x `height`.
RgbaImage FromStore(const ImageStore& store, int width, int height);

// A level of DXT5 blocks decoded with four colours always and endpoints
// widened by repeating their top bits, thirds truncated.
RgbaImage DecodeFourColourLevel(const std::vector<std::uint8_t>& blocks, int width, int height);
// The four palette entries of an 8-byte colour block under that decoder.
void FourColourPalette(const std::uint8_t* colour, int palette[4][3]);
// A level of DXT1 blocks under the standard reading, three-colour blocks
// included (StandardBlocks.h); alpha is kept as decoded.
RgbaImage DecodeStandardDxt1Level(const std::vector<std::uint8_t>& blocks, int width, int height);

}  // namespace texmill::test
