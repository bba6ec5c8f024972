/*
 * Turns each picture into one DDS file per encoder, decodes every file two ways and gathers the
 * PSNR figures into a table that can be printed. All files are written to a scratch folder first,
 * because a single Python run then decodes the lot; the project's reader follows, file by file. A
 * file is found again by its place in the list, picture number times kEncoders plus encoder, so
 * the writing and reading loops must keep the same order. If the Python run fails, the table comes
 * back with the reason and no rows.
 */
#include "QualityTable.h"

#include <squish.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>

#include "ToolsTestSupport.h"
#include "codecs/ReadTexture.h"
#include "image/ImageStore.h"
#include "nvdxt/Compressor.h"
#include "nvdxt/DdsWriter.h"
#include "nvdxt/LevelEncoder.h"
#include "nvdxt/StbDxt.h"
#include "util/ByteSink.h"

#ifndef TEXMILL_CORPUS_DIR
#error "TEXMILL_CORPUS_DIR must name the test corpus"
#endif

namespace texmill::test {

namespace {

const fs::path kCorpus = TEXMILL_CORPUS_DIR;
const fs::path kPython = "/usr/bin/python3";

// A tangent-space normal map of the heights in `height`'s red channel.
RgbaImage NormalMap(const RgbaImage& height) {
    RgbaImage map(height.width, height.height);
    // Heights from 0 to 1, with coordinates held inside the picture. At the left edge h(-1, y) is
    // h(0, y), so the slope there comes from one side only.
    const auto h = [&](int x, int y) {
        x = std::clamp(x, 0, height.width - 1);
        y = std::clamp(y, 0, height.height - 1);
        return static_cast<double>(height.pixel(x, y)[0]) / 255.0;
    };
    for (int y = 0; y < map.height; ++y) {
        for (int x = 0; x < map.width; ++x) {
            const double dx = (h(x + 1, y) - h(x - 1, y)) * 4;
            const double dy = (h(x, y + 1) - h(x, y - 1)) * 4;
            // The 1 under the root is the upward part of the normal; it keeps length at 1 or more,
            // so the divisions are sound on flat ground too.
            const double length = std::sqrt(dx * dx + dy * dy + 1);
            const double n[3] = {-dx / length, -dy / length, 1 / length};
            std::uint8_t* p = map.pixel(x, y);
            for (int c = 0; c < 3; ++c) {
                // Maps -1..1 to 0..255. Flat ground gives 128, 128, 255, as 127.5 rounds up. A
                // rise of 51 levels from left to right makes dx 0.8, and the pixel 48, 128, 227.
                p[c] = static_cast<std::uint8_t>(std::lround((n[c] + 1) * 127.5));
            }
            p[3] = 255;
        }
    }
    return map;
}

// `picture` inside a hard-edged eight-pointed star, alpha 0 around it.
RgbaImage CutOut(RgbaImage picture) {
    // The picture was passed by value, so the changes below do not reach the caller's image.
    const double cx = picture.width / 2.0, cy = picture.height / 2.0;
    const double reach = std::min(cx, cy);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            // The edge swings between 0.35 and 0.95 of reach, eight times round the circle. For
            // 210 x 210, reach is 105 and the radius runs from 36.75 to 99.75.
            const double edge = reach * (0.65 + 0.3 * std::cos(8 * std::atan2(dy, dx)));
            // Alpha alone is changed, to 0 or 255 with nothing between; the colour outside the
            // star stays as it was.
            picture.pixel(x, y)[3] = std::sqrt(dx * dx + dy * dy) < edge ? 255 : 0;
        }
    }
    return picture;
}

RgbaImage Corpus(const char* file, int width, int height) {
    return MagickPicture({(kCorpus / file).string()}, width, height);
}

std::vector<std::uint8_t> ddsFile(dxt::BlockFormat format, const RgbaImage& image,
                                  const std::vector<std::uint8_t>& blocks) {
    MemorySink sink;
    // A chain of one level whichever encoder made the blocks, so both readers meet the same kind
    // of file every time.
    const std::vector<std::vector<std::uint8_t>> levels = {blocks};
    dxt::WriteDxtDds(format, image.width, image.height, levels, sink);
    return sink.bytes();
}

// Gives a whole DDS file, not bare blocks. Squish and stb have their own branches that return
// early; what is left are the project's three qualities.
std::vector<std::uint8_t> encode(Encoder encoder, dxt::BlockFormat format, const RgbaImage& image) {
    const int blockBytes = dxt::BlockBytes(format);
    if (encoder == kSquish) {
        const int flags = (format == dxt::BlockFormat::Dxt1 ? squish::kDxt1 : squish::kDxt5) |
                          squish::kColourIterativeClusterFit;
        // Squish works out the size itself, with partial blocks counted whole: 70 x 46 takes 18 x
        // 12 blocks, or 3456 bytes in DXT5.
        std::vector<std::uint8_t> blocks(static_cast<std::size_t>(
            squish::GetStorageRequirements(image.width, image.height, flags)));
        squish::CompressImage(image.rgba.data(), image.width, image.height, blocks.data(), flags);
        if (format == dxt::BlockFormat::Dxt5) {
            // A DXT5 block is 8 bytes of alpha and then 8 of colour, so the endpoints start at 8
            // and recur every 16 bytes. In DXT1 their order chooses between three and four
            // colours.
            for (std::size_t at = 8; at < blocks.size(); at += 16) {
                dxt::OrderColourEndpoints(&blocks[at]);
            }
        }
        return ddsFile(format, image, blocks);
    }
    if (encoder == kStb) {
        const int across = (image.width + 3) / 4, down = (image.height + 3) / 4;
        std::vector<std::uint8_t> blocks(static_cast<std::size_t>(across * down * blockBytes));
        dxt::BlockTexels texels;
        for (int by = 0; by < down; ++by) {
            for (int bx = 0; bx < across; ++bx) {
                // Blocks at the right and bottom may reach past the picture: at width 70 the last
                // one covers columns 68 to 71, of which 68 and 69 exist.
                dxt::LoadBlock(image, bx, by, texels);
                std::uint8_t* out =
                    &blocks[static_cast<std::size_t>((by * across + bx) * blockBytes)];
                dxt::CompressStbBlock(texels.rgba, format == dxt::BlockFormat::Dxt5, out);
                // The colour part is the last 8 bytes of a block in both formats: offset 0 in DXT1
                // and 8 in DXT5.
                dxt::OrderColourEndpoints(out + blockBytes - 8);
            }
        }
        return ddsFile(format, image, blocks);
    }
    dxt::EncodeOptions options;
    options.format = format;
    // Anything but fast and normal ends up as Best, which is right only because squish and stb
    // have returned by now.
    options.quality = encoder == kOursFast     ? dxt::Quality::Fast
                      : encoder == kOursNormal ? dxt::Quality::Normal
                                               : dxt::Quality::Best;
    const auto levels = dxt::EncodeChain({image}, options, dxt::kEncodeThreads);
    return ddsFile(format, image, levels.front());
}

// Decodes every file with Pillow in one run, into FILE.rgba beside it; an
// empty result means it went well.
std::string decodeWithPillow(const std::vector<std::string>& files, const fs::path& folder) {
    // Reported as text, like every failure here, so that the caller can put it into the table.
    if (!fs::exists(kPython)) {
        return "python3 is missing: install python3-pil (apt-get install python3-pil)";
    }
    // sys.exit with a text prints it on stderr and ends with status 1, which is how the
    // missing-Pillow message gets into run.err. The output is raw RGBA, four bytes a pixel from
    // the top row down.
    const std::string script =
        "import sys\n"
        "try:\n"
        "    from PIL import Image\n"
        "except ImportError:\n"
        "    sys.exit('Pillow is missing: install python3-pil (apt-get install python3-pil)')\n"
        "for name in sys.argv[1:]:\n"
        "    with Image.open(name) as im:\n"
        "        open(name + '.rgba', 'wb').write(im.convert('RGBA').tobytes())\n";
    // After -c the script's argv[0] is "-c" itself, so the file names begin at argv[1]. They are
    // bare names and need the run to take place in folder.
    std::vector<std::string> arguments = {"-c", script};
    arguments.insert(arguments.end(), files.begin(), files.end());
    const ProgramRun run = RunProgram(kPython.string(), arguments, folder);
    return run.status == 0 ? std::string() : "Pillow failed: " + run.err;
}

double alphaPsnr(const RgbaImage& original, const RgbaImage& decoded) {
    double sum = 0;
    const std::size_t pixels = original.rgba.size() / 4;
    for (std::size_t i = 0; i < pixels; ++i) {
        const double d = double(original.rgba[4 * i + 3]) - double(decoded.rgba[4 * i + 3]);
        sum += d * d;
    }
    // An exact match would be infinite, so it counts as 99 and the means stay finite. If every
    // alpha is off by 2, the mean square is 4 and the result about 42.1 dB.
    return sum == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / (sum / double(pixels)));
}

// In the order of the Encoder enum, since the headings are printed from this list and the figures
// by enum value.
const char* const kEncoderNames[kEncoders] = {"fast", "normal", "best", "squish", "stb"};

std::string figure(double value) {
    char text[16];
    std::snprintf(text, sizeof text, "%7.2f", value);
    return text;
}

}  // namespace

std::vector<QualityPicture> QualityPictures() {
    // The fixed seeds here and below make the random pictures repeatable, so figures can be
    // compared between runs.
    const RgbaImage plasma =
        MagickPicture({"-seed", "2", "-size", "256x256", "plasma:fractal"}, 256, 256);
    // Held in a variable because the list below must test it: a picture that could not be made
    // stays empty instead of going through NormalMap.
    const RgbaImage heights = MagickPicture(
        {"-seed", "4", "-size", "256x256", "plasma:grey50-grey50", "-blur", "0x2"}, 256, 256);
    return {
        {"hopper photo 128x128", Corpus("dds/hopper.png", 128, 128), false},
        {"flower photo 256x256", Corpus("dds/bc5_unorm.png", 256, 256), false},
        {"city photo, alpha 256x256", Corpus("dds/argb-32bpp_MipMaps-1.png", 256, 256), true},
        {"rose photo 70x46", MagickPicture({"rose:"}, 70, 46), false},
        {"wizard 240x320", MagickPicture({"wizard:"}, 240, 320), false},
        {"granite 128x128", MagickPicture({"granite:"}, 128, 128), false},
        {"bricks 256x256",
         MagickPicture({"-size", "256x256", "tile:granite:", "(", "-size", "128x128",
                        "tile:pattern:bricks", "-scale", "200%", ")", "-compose", "multiply",
                        "-composite", "-fill", "#b5502a", "-tint", "100"},
                       256, 256),
         false},
        {"grass 256x256",
         MagickPicture({"-seed", "5", "-size", "256x256", "plasma:forestgreen-olivedrab",
                        "-attenuate", "0.5", "+noise", "Gaussian"},
                       256, 256),
         false},
        {"plasma 256x256", plasma, false},
        {"normal map 256x256", heights.rgba.empty() ? RgbaImage() : NormalMap(heights), false},
        {"cut-out 210x210", CutOut(MagickPicture({"rose:"}, 210, 210)), true},
        {"logo 320x240", MagickPicture({"logo:"}, 320, 240), false},
        {"netscape 216x144", MagickPicture({"netscape:"}, 216, 144), false},
        {"flat artwork 256x256", FlatArtwork(256, 256), false},
        {"text screenshot 256x200", TextScreenshot(256, 200), false},
        {"gradient 256x256", Gradient(256, 256), false},
    };
}

QualityTable MeasureQuality(const std::vector<QualityPicture>& pictures, dxt::BlockFormat format) {
    QualityTable table;
    table.format = format;
    // Points into the caller's vector, so that no picture is copied. Its size, not that of
    // pictures, is what the means are divided by.
    std::vector<const QualityPicture*> used;
    for (const QualityPicture& picture : pictures) {
        if (!picture.image.rgba.empty() &&
            (format == dxt::BlockFormat::Dxt5 || !picture.hasAlpha)) {
            used.push_back(&picture);
        }
    }
    ScratchFolder folder;
    std::vector<std::string> files;
    for (std::size_t p = 0; p < used.size(); ++p) {
        for (int e = 0; e < kEncoders; ++e) {
            // Picture 3 with the normal quality becomes 3-1.dds at index 3 * 5 + 1 = 16, where the
            // reading loop looks for it.
            files.push_back(std::to_string(p) + "-" + std::to_string(e) + ".dds");
            WriteBytes(folder.path() / files.back(),
                       encode(static_cast<Encoder>(e), format, used[p]->image));
        }
    }
    table.problem = decodeWithPillow(files, folder.path());
    if (!table.problem.empty()) {
        return table;
    }
    auto store = std::make_unique<ImageStore>();
    int withAlpha = 0;
    for (std::size_t p = 0; p < used.size(); ++p) {
        const RgbaImage& image = used[p]->image;
        QualityRow row;
        row.name = used[p]->name;
        row.hasAlpha = used[p]->hasAlpha;
        for (int e = 0; e < kEncoders; ++e) {
            const fs::path file = folder.path() / files[p * kEncoders + e];
            ReadTextureFile(file.string(), *store);
            const RgbaImage viewer = FromStore(*store, image.width, image.height);
            row.rgb[kViewer][e] = RgbPsnr(image, viewer);
            row.alpha[kViewer][e] = alphaPsnr(image, viewer);
            RgbaImage pillow(image.width, image.height);
            // Replaces the whole buffer, so the file must hold width * height * 4 bytes: 12880 for
            // 70 x 46.
            pillow.rgba = ReadBytes(file.string() + ".rgba");
            row.rgb[kPillow][e] = RgbPsnr(image, pillow);
            row.alpha[kPillow][e] = alphaPsnr(image, pillow);
            for (int r = 0; r < kReaders; ++r) {
                // Each row adds its share at once. With no picture used the loop is never entered,
                // so there is no division by 0.
                table.meanRgb[r][e] += row.rgb[r][e] / double(used.size());
            }
            // Only pictures with alpha are summed, and their number is not known until the end, so
            // the division waits until after the loop.
            for (int r = 0; r < kReaders && row.hasAlpha; ++r) {
                table.meanAlpha[r][e] += row.alpha[r][e];
            }
        }
        withAlpha += row.hasAlpha;
        table.rows.push_back(row);
    }
    // Without pictures with alpha, as in DXT1, the division is left out and the alpha means stay
    // 0.
    for (int e = 0; e < kEncoders && withAlpha > 0; ++e) {
        for (int r = 0; r < kReaders; ++r) {
            table.meanAlpha[r][e] /= withAlpha;
        }
    }
    return table;
}

std::string FormatQualityTable(const QualityTable& table) {
    std::ostringstream out;
    const char* const readerNames[kReaders] = {"the viewer's reader", "Pillow"};
    const char* const format = table.format == dxt::BlockFormat::Dxt1 ? "DXT1" : "DXT5";
    const auto header = [&] {
        out << "  picture                     ";
        for (const char* name : kEncoderNames) {
            // Right-aligns each name over the 7 columns that figure() fills: "fast" gets 3 spaces.
            // A name may have 7 letters at most, as the unsigned difference would wrap round
            // beyond that.
            out << std::string(7 - std::string(name).size(), ' ') << name;
        }
        out << "  normal-squish  best-squish\n";
    };
    const auto line = [&](const std::string& name, const double* values) {
        // Pads the name to 28 columns. One of 27 letters or more still gets a single space, which
        // shifts its row but keeps the count from going below 1.
        out << "  " << name << std::string(28 - std::min<std::size_t>(name.size(), 27), ' ');
        for (int e = 0; e < kEncoders; ++e) {
            out << figure(values[e]);
        }
        // Above 0 where the project's encoder beats squish. On the mean line this is also the mean
        // of the differences.
        out << "      " << figure(values[kOursNormal] - values[kSquish]) << "      "
            << figure(values[kOursBest] - values[kSquish]) << "\n";
    };
    for (int r = 0; r < kReaders; ++r) {
        out << format << " RGB PSNR (dB) through " << readerNames[r] << ":\n";
        header();
        for (const QualityRow& row : table.rows) {
            line(row.name, row.rgb[r]);
        }
        line("mean", table.meanRgb[r]);
    }
    // The format is tested in the loop condition, so DXT1 prints no alpha part at all.
    for (int r = 0; r < kReaders && table.format == dxt::BlockFormat::Dxt5; ++r) {
        out << "DXT5 alpha PSNR (dB) through " << readerNames[r] << ":\n";
        header();
        for (const QualityRow& row : table.rows) {
            if (row.hasAlpha) {
                line(row.name, row.alpha[r]);
            }
        }
        line("mean", table.meanAlpha[r]);
    }
    return out.str();
}

}  // namespace texmill::test
