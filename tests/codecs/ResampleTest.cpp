// The Lanczos resize against a plain double-precision reference of the same
// filter, down and up, with odd sides and one-pixel sides; flat pictures
// stay flat; and the nearest powers of two a resize proposes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "image/Resample.h"

namespace texmill {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The sinc is 1 at zero, where the formula would divide 0 by 0. The second, three times wider sinc
// fades the first one out, and from a distance of 3 on the weight is exactly 0.
double lanczos3(double x) {
    const auto sinc = [](double t) {
        return t == 0.0 ? 1.0 : std::sin(t * std::numbers::pi) / (t * std::numbers::pi);
    };
    return std::abs(x) < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0;
}

// One axis of the reference: out[i] from in[] by normalised weights.
std::vector<double> referenceAxis(const std::vector<double>& in, int outSize) {
    const int inSize = static_cast<int>(in.size());
    const double scale = static_cast<double>(inSize) / outSize;
    // When shrinking, the filter is stretched to cover the source pixels that merge: at 64 to 32
    // it reaches 6 pixels each way. When growing it keeps its reach of 3.
    const double widen = std::max(scale, 1.0);
    std::vector<double> out(static_cast<std::size_t>(outSize));
    for (int i = 0; i < outSize; ++i) {
        // Pixel centres lie at halves. At a scale of 2, output 0 is centred on 1.0, midway between
        // source centres 0.5 and 1.5, so both get the same weight.
        const double centre = (i + 0.5) * scale;
        double sum = 0.0;
        double total = 0.0;
        for (int j = 0; j < inSize; ++j) {
            const double w = lanczos3((j + 0.5 - centre) / widen);
            sum += w * in[static_cast<std::size_t>(j)];
            total += w;
        }
        // Near an edge part of the filter hangs outside the row. Dividing by the weights actually
        // used keeps the brightness there.
        out[static_cast<std::size_t>(i)] = sum / total;
    }
    return out;
}

// The reference resize of premultiplied RGBA, across then down, rounded at
// the end only.
Bytes referenceResize(const Bytes& in, int w, int h, int outW, int outH) {
    Bytes out(static_cast<std::size_t>(outW) * outH * 4);
    for (int c = 0; c < 4; ++c) {
        std::vector<std::vector<double>> across(static_cast<std::size_t>(h));
        for (int y = 0; y < h; ++y) {
            std::vector<double> row(static_cast<std::size_t>(w));
            for (int x = 0; x < w; ++x) {
                row[static_cast<std::size_t>(x)] =
                    in[(static_cast<std::size_t>(y) * w + x) * 4 + c];
            }
            // The rows between the two passes stay in double precision, unlike the 8-bit ones of
            // the tested code, so rounding happens once.
            across[static_cast<std::size_t>(y)] = referenceAxis(row, outW);
        }
        for (int x = 0; x < outW; ++x) {
            std::vector<double> column(static_cast<std::size_t>(h));
            for (int y = 0; y < h; ++y) {
                column[static_cast<std::size_t>(y)] =
                    across[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            }
            const std::vector<double> down = referenceAxis(column, outH);
            for (int y = 0; y < outH; ++y) {
                // The filter has negative weights, so a sharp edge can overshoot below 0 or above
                // 255; without the clamp the cast would wrap.
                out[(static_cast<std::size_t>(y) * outW + x) * 4 + c] = static_cast<std::uint8_t>(
                    std::clamp(std::lround(down[static_cast<std::size_t>(y)]), 0l, 255l));
            }
        }
    }
    // Premultiplied colour never exceeds its alpha.
    for (std::size_t i = 0; i < out.size(); i += 4) {
        for (int c = 0; c < 3; ++c) {
            // Channels are filtered separately, so a colour may overshoot its alpha: 203 over an
            // alpha of 200 becomes 200.
            out[i + c] = std::min(out[i + c], out[i + 3]);
        }
    }
    return out;
}

// Smooth shapes with some noise, premultiplied.
Bytes picture(int w, int h, unsigned seed) {
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-12, 12);
    Bytes bytes(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &bytes[(static_cast<std::size_t>(y) * w + x) * 4];
            const int alpha =
                std::clamp(128 + 100 * std::sin(x * 0.3 + y * 0.2) + noise(random), 0.0, 255.0);
            for (int c = 0; c < 3; ++c) {
                const int value = std::clamp(
                    static_cast<int>(128 + 110 * std::cos(x * 0.17 * (c + 1) - y * 0.11) +
                                     noise(random)),
                    0, 255);
                // The integer division rounds down, so a colour cannot exceed its alpha: 200 at
                // alpha 128 gives 100.
                p[c] = static_cast<std::uint8_t>(value * alpha / 255);
            }
            p[3] = static_cast<std::uint8_t>(alpha);
        }
    }
    return bytes;
}

Bytes resize(const Bytes& in, int w, int h, int outW, int outH, int threads) {
    // Filled with 0xCD so that pixels the resize fails to write are likely to stand out, which
    // zeros might not.
    Bytes out(static_cast<std::size_t>(outW) * outH * 4, 0xCD);
    ResizeLanczos({in.data(), w, h, static_cast<std::ptrdiff_t>(w) * 4},
                  {out.data(), outW, outH, static_cast<std::ptrdiff_t>(outW) * 4}, threads);
    return out;
}

TEST(ResampleTest, FollowsTheReferenceFilterDownAndUp) {
    struct Case {
        const char* name;
        int w, h, outW, outH;
    };
    const Case cases[] = {
        {"halves", 64, 48, 32, 24},        {"odd shrink", 37, 23, 16, 9},
        {"grows", 13, 11, 40, 29},         {"across only", 50, 20, 17, 20},
        {"down only", 20, 50, 20, 77},     {"shrink one way, grow the other", 40, 10, 12, 31},
        {"to one pixel", 9, 7, 1, 1},      {"from one pixel", 1, 1, 5, 3},
        {"one-pixel column", 1, 30, 1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes in = picture(c.w, c.h, 7);
        const Bytes want = referenceResize(in, c.w, c.h, c.outW, c.outH);
        // One and three threads are held to the same reference, so a fault where the work is
        // divided would show up in the second run.
        for (int threads : {1, 3}) {
            const Bytes got = resize(in, c.w, c.h, c.outW, c.outH, threads);
            int worst = 0;
            for (std::size_t i = 0; i < got.size(); ++i) {
                worst = std::max(worst, std::abs(got[i] - want[i]));
            }
            // Fixed-point weights and 8-bit rows between the passes.
            EXPECT_LE(worst, 2) << threads << " threads";
        }
    }
}

TEST(ResampleTest, AFlatPictureStaysExactlyFlat) {
    using Pixel = std::array<std::uint8_t, 4>;
    // An opaque one too: weights that add up to a little less than one
    // would turn alpha 255 into 254.
    for (const Pixel colour : {Pixel{40, 90, 200, 200}, Pixel{255, 0, 255, 255}}) {
        // Covers shrinking, growing and a very wide picture whose height does not change.
        for (const auto& [w, h, outW, outH] :
             {std::array{16, 16, 5, 7}, std::array{6, 9, 64, 40}, std::array{4096, 3, 2048, 3}}) {
            Bytes in(static_cast<std::size_t>(w) * h * 4);
            for (std::size_t i = 0; i < in.size(); i += 4) {
                std::copy(colour.begin(), colour.end(), in.begin() + static_cast<long>(i));
            }
            const Bytes got = resize(in, w, h, outW, outH, 2);
            for (std::size_t i = 0; i < got.size(); i += 4) {
                // No tolerance here: each pixel has the same colour, so any normalised weighting
                // must give that colour back.
                ASSERT_EQ((Pixel{got[i], got[i + 1], got[i + 2], got[i + 3]}), colour)
                    << w << "x" << h << " to " << outW << "x" << outH << ", pixel " << i / 4;
            }
        }
    }
}

TEST(ResampleTest, NearestPowerOfTwoGoesUpWhenHalfway) {
    // Between 8 and 16 the midpoint is 12, so 11 goes down and 12 goes up; 767 and 768 do the same
    // around the midpoint of 512 and 1024. Results stay within 8 and 2048, as the cases for 1 and
    // 100000 show.
    const std::pair<int, int> cases[] = {{1, 8},       {8, 8},       {11, 8},       {12, 16},
                                         {400, 512},   {600, 512},   {767, 512},    {768, 1024},
                                         {2048, 2048}, {3000, 2048}, {100000, 2048}};
    for (const auto& [side, want] : cases) {
        EXPECT_EQ(NearestPowerOfTwoSide(side), want) << side;
    }
}

}  // namespace
}  // namespace texmill
