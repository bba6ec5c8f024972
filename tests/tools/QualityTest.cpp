// Picture quality against libsquish's cluster fit, read two ways: by the
// viewer's arithmetic (the project's DDS reader) and by a common decoder
// (Pillow, which widens by repeating bits and always uses four colours).
// The pictures are ImageMagick's built-ins at powers of two, gradients,
// noise, colour under soft alpha and flat artwork with text. libsquish
// encodes the first level only, and its blocks get the same endpoint order
// as ours, so both files read the same way in both decoders. Every figure is
// printed, with stb_dxt alone and stb_dxt with the flat-colour table beside
// the program's full encoding, to show what each step is worth.
#include <gtest/gtest.h>
#include <squish.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "ToolsTestSupport.h"
#include "codecs/ReadTexture.h"
#include "nvdxt/BlockEncoder.h"
#include "nvdxt/Compressor.h"
#include "nvdxt/DdsWriter.h"
#include "util/ByteSink.h"

namespace texmill {
namespace {

using test::RgbaImage;

const test::fs::path kPython = "/usr/bin/python3";

struct Picture {
    std::string name;
    RgbaImage image;
};

std::vector<Picture> pictures() {
    return {
        {"rose 256", test::MagickPicture({"rose:"}, 256, 256)},
        {"wizard 256", test::MagickPicture({"wizard:"}, 256, 256)},
        {"logo 256", test::MagickPicture({"logo:"}, 256, 256)},
        {"granite 256", test::MagickPicture({"granite:"}, 256, 256)},
        {"plasma 256",
         test::MagickPicture({"-seed", "7", "-size", "256x256", "plasma:"}, 256, 256)},
        {"gradient 256", test::Gradient(256, 256)},
        {"noise 256", test::Noise(256, 256, 11)},
        {"soft alpha 256", test::SoftAlpha(256, 256)},
        {"flat artwork 256", test::FlatArtwork(256, 256)},
        {"wizard 512", test::MagickPicture({"wizard:"}, 512, 512)},
        {"logo 512", test::MagickPicture({"logo:"}, 512, 512)},
        {"flat artwork 512", test::FlatArtwork(512, 512)},
    };
}

// stb_dxt alone, with the flat-colour table, then with the refinement too
// (the program), and libsquish.
enum Encoder { kStb, kTable, kOurs, kSquish, kEncoders };

std::vector<std::uint8_t> oursDds(const RgbaImage& image, bool flatTable, bool refine) {
    dxt::EncodeOptions options;
    options.flatTable = flatTable;
    options.refine = refine;
    MemorySink sink;
    dxt::CompressPicture(image, options, dxt::kEncodeThreads, sink);
    return sink.bytes();
}

std::vector<std::uint8_t> squishDds(const RgbaImage& image) {
    std::vector<std::uint8_t> blocks(static_cast<std::size_t>(
        squish::GetStorageRequirements(image.width, image.height, squish::kDxt5)));
    squish::CompressImage(image.rgba.data(), image.width, image.height, blocks.data(),
                          squish::kDxt5 | squish::kColourClusterFit);
    for (std::size_t at = 8; at < blocks.size(); at += 16) {
        dxt::OrderColourEndpoints(&blocks[at]);
    }
    MemorySink sink;
    const std::vector<std::vector<std::uint8_t>> levels = {blocks};
    dxt::WriteDxt5Dds(image.width, image.height, levels, sink);
    return sink.bytes();
}

// Decodes every file with Pillow in one run, into FILE.rgba beside it.
bool decodeWithPillow(const std::vector<std::string>& files, const test::fs::path& folder) {
    if (!test::RequireTool(kPython, "python3")) {
        return false;
    }
    const std::string script =
        "import sys\n"
        "try:\n"
        "    from PIL import Image\n"
        "except ImportError:\n"
        "    sys.exit('Pillow is missing: install python3-pil (apt-get install python3-pil)')\n"
        "for name in sys.argv[1:]:\n"
        "    with Image.open(name) as im:\n"
        "        open(name + '.rgba', 'wb').write(im.convert('RGBA').tobytes())\n";
    std::vector<std::string> arguments = {"-c", script};
    arguments.insert(arguments.end(), files.begin(), files.end());
    const test::ProgramRun run = test::RunProgram(kPython.string(), arguments, folder);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.status == 0;
}

std::string figure(double value) {
    char text[16];
    std::snprintf(text, sizeof text, "%6.2f", value);
    return text;
}

TEST(Quality, AgainstSquishClusterFitInBothDecoders) {
    const std::vector<Picture> all = pictures();
    for (const Picture& picture : all) {
        ASSERT_FALSE(picture.image.rgba.empty()) << picture.name << " could not be made";
    }
    test::ScratchFolder folder;
    std::vector<std::string> files;
    for (std::size_t p = 0; p < all.size(); ++p) {
        const RgbaImage& image = all[p].image;
        const std::vector<std::uint8_t> bytes[kEncoders] = {
            oursDds(image, false, false), oursDds(image, true, false), oursDds(image, true, true),
            squishDds(image)};
        for (int e = 0; e < kEncoders; ++e) {
            files.push_back(std::to_string(p) + "-" + std::to_string(e) + ".dds");
            test::WriteBytes(folder.path() / files.back(), bytes[e]);
        }
    }
    ASSERT_TRUE(decodeWithPillow(files, folder.path()));

    // psnr[decoder][encoder][picture]; decoder 0 is the viewer's, 1 Pillow.
    std::vector<double> psnr[2][kEncoders];
    auto store = std::make_unique<ImageStore>();
    for (std::size_t p = 0; p < all.size(); ++p) {
        const RgbaImage& image = all[p].image;
        for (int e = 0; e < kEncoders; ++e) {
            const test::fs::path file = folder.path() / files[p * kEncoders + e];
            ReadTextureFile(file.string(), *store);
            psnr[0][e].push_back(
                test::RgbPsnr(image, test::FromStore(*store, image.width, image.height)));
            RgbaImage pillow(image.width, image.height);
            pillow.rgba = test::ReadBytes(file.string() + ".rgba");
            psnr[1][e].push_back(test::RgbPsnr(image, pillow));
        }
    }

    const char* const decoderNames[2] = {"viewer's reader", "Pillow"};
    for (int d = 0; d < 2; ++d) {
        std::cout << "RGB PSNR (dB) through the " << decoderNames[d] << ":\n"
                  << "  picture          stb alone  +table   ours   squish   ours-squish\n";
        for (std::size_t p = 0; p < all.size(); ++p) {
            std::cout << "  " << all[p].name << std::string(18 - all[p].name.size(), ' ')
                      << figure(psnr[d][kStb][p]) << "   " << figure(psnr[d][kTable][p]) << "  "
                      << figure(psnr[d][kOurs][p]) << "  " << figure(psnr[d][kSquish][p]) << "   "
                      << figure(psnr[d][kOurs][p] - psnr[d][kSquish][p]) << "\n";
        }
        double mean[kEncoders];
        for (int e = 0; e < kEncoders; ++e) {
            mean[e] = std::accumulate(psnr[d][e].begin(), psnr[d][e].end(), 0.0) /
                      double(psnr[d][e].size());
        }
        std::cout << "  mean              " << figure(mean[kStb]) << "   " << figure(mean[kTable])
                  << "  " << figure(mean[kOurs]) << "  " << figure(mean[kSquish]) << "   "
                  << figure(mean[kOurs] - mean[kSquish]) << "\n";

        EXPECT_GE(mean[kOurs], mean[kSquish] - 0.3) << decoderNames[d];
        for (std::size_t p = 0; p < all.size(); ++p) {
            EXPECT_GE(psnr[d][kOurs][p], psnr[d][kSquish][p] - 1.0)
                << all[p].name << " through the " << decoderNames[d];
        }
        // The refinement never costs a picture more than a trace; the table
        // gains the viewer and trades a little of the common reading, which
        // the limits against squish bound.
        for (std::size_t p = 0; p < all.size(); ++p) {
            EXPECT_GE(psnr[d][kOurs][p], psnr[d][kTable][p] - 0.05)
                << all[p].name << " through the " << decoderNames[d];
            if (d == 0) {
                EXPECT_GE(psnr[d][kTable][p], psnr[d][kStb][p] - 0.05)
                    << all[p].name << " through the " << decoderNames[d];
            }
        }
    }
}

}  // namespace
}  // namespace texmill
