/*
 * Measures how far two RGBA pictures of equal size lie apart, as PSNR, SSIM and a visible picture
 * of the differences. Each public function runs requireComparable before it touches a byte.
 * ComparePictures sums the squared errors in one pass over the pixels, derives the PSNR values
 * from those sums and calls ChannelSsim only when a colour byte differs. The SSIM is the mean over
 * all positions where its Gaussian window lies wholly inside the picture.
 */
#include "codecs/PictureCompare.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>

#include "util/CommandError.h"

namespace texmill {

namespace {

constexpr int kWindow = 11;
constexpr double kSigma = 1.5;
constexpr double kPeak = 255.0;
// Keeps the SSIM quotient from dividing by almost 0 where both pictures are black, as kC2 does
// where both are flat. The values are 6.5025 and 58.5225.
constexpr double kC1 = (0.01 * kPeak) * (0.01 * kPeak);
constexpr double kC2 = (0.03 * kPeak) * (0.03 * kPeak);

std::size_t pixelCount(const RgbaView& view) {
    return static_cast<std::size_t>(view.width) * static_cast<std::size_t>(view.height);
}

// Once the sizes agree, testing a's sides covers b's too. Sides below 1 are refused before
// pixelCount converts them to unsigned numbers. A buffer longer than needed passes.
void requireComparable(const RgbaView& a, const RgbaView& b) {
    if (a.width != b.width || a.height != b.height) {
        throw CommandError("The pictures differ in size: " + std::to_string(a.width) + "x" +
                           std::to_string(a.height) + " and " + std::to_string(b.width) + "x" +
                           std::to_string(b.height) + ".");
    }
    if (a.width < 1 || a.height < 1 || a.rgba.size() < pixelCount(a) * 4 ||
        b.rgba.size() < pixelCount(b) * 4) {
        throw CommandError("A picture holds fewer bytes than its sides need.");
    }
}

// Equal samples give no value, since the mean error of 0 would be a divisor. A mean squared error
// of 1 gives 10 * log10(65025), about 48.13 dB.
std::optional<double> psnrOf(std::uint64_t squaredError, std::uint64_t samples) {
    if (squaredError == 0) {
        return std::nullopt;
    }
    const double meanSquared = static_cast<double>(squaredError) / static_cast<double>(samples);
    return 10.0 * std::log10(kPeak * kPeak / meanSquared);
}

// The normalised Gaussian of `length` taps (11, or the whole side when it is
// shorter), centred.
std::vector<double> gaussian(int length) {
    std::vector<double> weights(static_cast<std::size_t>(length));
    // For 11 taps the centre is tap 5; for an even length such as 4 it is 1.5, between the two
    // middle taps, so the weights stay symmetric.
    const double centre = (length - 1) / 2.0;
    double sum = 0;
    for (int i = 0; i < length; ++i) {
        const double d = i - centre;
        weights[static_cast<std::size_t>(i)] = std::exp(-d * d / (2 * kSigma * kSigma));
        sum += weights[static_cast<std::size_t>(i)];
    }
    // The weights must add up to 1, also for a shortened window, or the moments would not be true
    // means and the variances taken from them would be wrong.
    for (double& w : weights) {
        w /= sum;
    }
    return weights;
}

// The five local moments SSIM needs: means of x and y, of x², y² and xy.
constexpr int kMoments = 5;

}  // namespace

// The Gaussian window is separable, so each row is filtered across first and the results are then
// filtered down, which costs windowX + windowY steps per position instead of their product.
// `channel` is the byte's place within a pixel and must be 0 to 3.
double ChannelSsim(const RgbaView& a, const RgbaView& b, int channel) {
    requireComparable(a, b);
    const int windowX = std::min(kWindow, a.width);
    const int windowY = std::min(kWindow, a.height);
    const std::vector<double> weightsX = gaussian(windowX);
    const std::vector<double> weightsY = gaussian(windowY);
    // Window positions that fit: a width of 100 gives 90, and a width of 11 or less gives 1.
    const int outWidth = a.width - windowX + 1;
    const int outHeight = a.height - windowY + 1;
    const auto outW = static_cast<std::size_t>(outWidth);

    // Rows filtered across, kept in a ring of windowY rows, so the filter
    // down the columns needs no whole-picture buffers.
    std::vector<double> ring(static_cast<std::size_t>(windowY) * kMoments * outW);
    // Row y goes to slot y % windowY and replaces row y - windowY, which no later window needs. A
    // slot holds five runs of outW values, one run per moment.
    const auto filterRow = [&](int y) {
        double* out = ring.data() + static_cast<std::size_t>(y % windowY) * kMoments * outW;
        const std::uint8_t* rowA = a.rgba.data() + static_cast<std::size_t>(y) * a.width * 4;
        const std::uint8_t* rowB = b.rgba.data() + static_cast<std::size_t>(y) * b.width * 4;
        for (int x = 0; x < outWidth; ++x) {
            std::array<double, kMoments> sums{};
            for (int k = 0; k < windowX; ++k) {
                const double w = weightsX[static_cast<std::size_t>(k)];
                const double va = rowA[(x + k) * 4 + channel];
                const double vb = rowB[(x + k) * 4 + channel];
                sums[0] += w * va;
                sums[1] += w * vb;
                sums[2] += w * va * va;
                sums[3] += w * vb * vb;
                sums[4] += w * va * vb;
            }
            for (int m = 0; m < kMoments; ++m) {
                out[static_cast<std::size_t>(m) * outW + static_cast<std::size_t>(x)] = sums[m];
            }
        }
    };

    double total = 0;
    // Loads all rows of the first window but its last. The loop below adds one row per step, so
    // each row is filtered once.
    for (int y = 0; y < windowY - 1; ++y) {
        filterRow(y);
    }
    for (int top = 0; top < outHeight; ++top) {
        filterRow(top + windowY - 1);
        for (int x = 0; x < outWidth; ++x) {
            std::array<double, kMoments> m{};
            for (int k = 0; k < windowY; ++k) {
                const double w = weightsY[static_cast<std::size_t>(k)];
                // Uses the same modulo as filterRow, so k still counts from the window's top row.
                // With 11 rows and top at 3, picture rows 3 to 10 sit in slots 3 to 10 and rows 11
                // to 13 in slots 0 to 2.
                const double* row =
                    ring.data() + static_cast<std::size_t>((top + k) % windowY) * kMoments * outW;
                for (int i = 0; i < kMoments; ++i) {
                    m[i] += w * row[static_cast<std::size_t>(i) * outW + static_cast<std::size_t>(x)];
                }
            }
            const double muA = m[0];
            const double muB = m[1];
            // Mean of the squares less the square of the mean; the covariance below follows the
            // same pattern.
            const double varA = m[2] - muA * muA;
            const double varB = m[3] - muB * muB;
            const double covariance = m[4] - muA * muB;
            total += ((2 * muA * muB + kC1) * (2 * covariance + kC2)) /
                     ((muA * muA + muB * muB + kC1) * (varA + varB + kC2));
        }
    }
    return total / (static_cast<double>(outWidth) * static_cast<double>(outHeight));
}

PictureDistance ComparePictures(const RgbaView& a, const RgbaView& b, bool withAlpha) {
    requireComparable(a, b);
    const int channels = withAlpha ? 4 : 3;
    std::array<std::uint64_t, 4> squared{};
    PictureDistance distance;
    const std::size_t pixels = pixelCount(a);
    // Only the first `channels` bytes count, so without alpha two pictures that differ in alpha
    // alone are reported as identical.
    for (std::size_t p = 0; p < pixels; ++p) {
        bool differs = false;
        for (int c = 0; c < channels; ++c) {
            const int d = static_cast<int>(a.rgba[p * 4 + static_cast<std::size_t>(c)]) -
                          static_cast<int>(b.rgba[p * 4 + static_cast<std::size_t>(c)]);
            // The difference is at most 255 either way, so its square, at most 65025, fits an int
            // and is no longer negative when converted.
            squared[static_cast<std::size_t>(c)] += static_cast<std::uint64_t>(d * d);
            distance.maxError = std::max(distance.maxError, std::abs(d));
            differs = differs || d != 0;
        }
        distance.differingPixels += differs ? 1 : 0;
    }
    distance.identical = distance.differingPixels == 0;
    // The colour PSNR pools the errors of three samples per pixel; it is not the mean of the three
    // channel values.
    distance.psnrRgb = psnrOf(squared[0] + squared[1] + squared[2], pixels * 3);
    distance.psnrRed = psnrOf(squared[0], pixels);
    distance.psnrGreen = psnrOf(squared[1], pixels);
    distance.psnrBlue = psnrOf(squared[2], pixels);
    if (withAlpha) {
        distance.psnrAlpha = psnrOf(squared[3], pixels);
    }
    // Identical colour planes have an SSIM of exactly 1; the window work is
    // spared for them.
    if (squared[0] + squared[1] + squared[2] != 0) {
        distance.ssim = (ChannelSsim(a, b, 0) + ChannelSsim(a, b, 1) + ChannelSsim(a, b, 2)) / 3;
    }
    return distance;
}

std::vector<std::uint8_t> DifferencePicture(const RgbaView& a, const RgbaView& b, bool withAlpha,
                                            int gain) {
    requireComparable(a, b);
    const std::size_t pixels = pixelCount(a);
    std::vector<std::uint8_t> out(pixels * 4);
    const auto amplified = [&](std::size_t at) {
        const int d = std::abs(static_cast<int>(a.rgba[at]) - static_cast<int>(b.rgba[at]));
        // Only the upper end is clamped, so the gain must not be negative. With a gain of 8, a
        // difference of 10 shows as 80 and one of 40 as 255.
        return std::min(255, d * gain);
    };
    for (std::size_t p = 0; p < pixels; ++p) {
        const int alpha = withAlpha ? amplified(p * 4 + 3) : 0;
        for (std::size_t c = 0; c < 3; ++c) {
            // An alpha difference lifts all three channels to at least its own level, so it shows
            // as grey even where the colours agree. The output's own alpha stays 255 to keep it
            // visible.
            out[p * 4 + c] = static_cast<std::uint8_t>(std::max(amplified(p * 4 + c), alpha));
        }
        out[p * 4 + 3] = 255;
    }
    return out;
}

}  // namespace texmill
