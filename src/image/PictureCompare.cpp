/*
 * Measures how far apart two RGBA pictures of equal size are, and draws their difference.
 * ComparePictures makes one pass over the pixels for the exact integer errors, derives the PSNR
 * figures from those sums, and runs ChannelSsim per colour channel only when colour differs.
 * ChannelSsim slides a Gaussian window over the picture as two one-dimensional filters and
 * averages the score over the window positions. Each public function checks its inputs first,
 * because the loops index the pixel bytes without further checks.
 */
#include "image/PictureCompare.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <thread>

#include "util/CommandError.h"

namespace texmill {

namespace {

constexpr int kWindow = 11;
constexpr double kSigma = 1.5;
constexpr double kPeak = 255.0;
// The two constants, 6.5025 and 58.5225, keep the SSIM quotient defined where means or variances
// are 0, as in flat black areas.
constexpr double kC1 = (0.01 * kPeak) * (0.01 * kPeak);
constexpr double kC2 = (0.03 * kPeak) * (0.03 * kPeak);

std::size_t pixelCount(const RgbaView& view) {
    return static_cast<std::size_t>(view.width) * static_cast<std::size_t>(view.height);
}

void requireComparable(const RgbaView& a, const RgbaView& b) {
    if (a.width != b.width || a.height != b.height) {
        throw CommandError("The pictures differ in size: " + std::to_string(a.width) + "x" +
                           std::to_string(a.height) + " and " + std::to_string(b.width) + "x" +
                           std::to_string(b.height) + ".");
    }
    // The sides are tested before pixelCount is used, since a negative side would turn into a huge
    // size_t there. Spare bytes after the last pixel are accepted and ignored.
    if (a.width < 1 || a.height < 1 || a.rgba.size() < pixelCount(a) * 4 ||
        b.rgba.size() < pixelCount(b) * 4) {
        throw CommandError("A picture holds fewer bytes than its sides need.");
    }
}

std::optional<double> psnrOf(std::uint64_t squaredError, std::uint64_t samples) {
    // Without any error the ratio would divide by 0, so equal samples yield no value instead of an
    // infinite one.
    if (squaredError == 0) {
        return std::nullopt;
    }
    const double meanSquared = static_cast<double>(squaredError) / static_cast<double>(samples);
    // A mean squared error of 1 gives 10 x log10(65025), about 48.13 dB.
    return 10.0 * std::log10(kPeak * kPeak / meanSquared);
}

// Values are filtered in single precision, less their middle value so that
// their squares stay small and the variances keep their precision.
constexpr float kCentre = 128.0F;

// The normalised Gaussian of `length` taps (11, or the whole side when it is
// shorter), centred.
std::vector<float> gaussian(int length) {
    std::vector<double> weights(static_cast<std::size_t>(length));
    // An even length has its centre between two taps: length 2 gives 0.5 and two equal weights.
    const double centre = (length - 1) / 2.0;
    double sum = 0;
    for (int i = 0; i < length; ++i) {
        const double d = i - centre;
        weights[static_cast<std::size_t>(i)] = std::exp(-d * d / (2 * kSigma * kSigma));
        sum += weights[static_cast<std::size_t>(i)];
    }
    std::vector<float> normalised;
    for (const double w : weights) {
        // Dividing by the sum makes the weights add up to 1, up to rounding, so filtering a flat
        // area returns its own value, even with a shortened window.
        normalised.push_back(static_cast<float>(w / sum));
    }
    return normalised;
}

// The five local moments SSIM needs: means of x and y, of x², y² and xy.
constexpr int kMoments = 5;

}  // namespace

// The channel is the byte offset within a pixel, 0 to 3 for R, G, B, A.
double ChannelSsim(const RgbaView& a, const RgbaView& b, int channel) {
    requireComparable(a, b);
    const int windowX = std::min(kWindow, a.width);
    const int windowY = std::min(kWindow, a.height);
    const std::vector<float> weightsX = gaussian(windowX);
    const std::vector<float> weightsY = gaussian(windowY);
    const auto width = static_cast<std::size_t>(a.width);
    // Only positions where the whole window lies inside the picture count: a width of 64 gives 54,
    // and a width of 11 or less gives 1.
    const auto outW = static_cast<std::size_t>(a.width - windowX + 1);
    const int outHeight = a.height - windowY + 1;

    // Rows filtered across, kept in a ring of windowY rows, so the filter
    // down the columns needs no whole-picture buffers. Both passes run
    // along contiguous rows (tap outside, pixel inside) so they vectorise.
    std::vector<float> ring(static_cast<std::size_t>(windowY) * kMoments * outW);
    // Five planes of one row each, in the order a, b, a², b², ab; the ring rows and the moments
    // below keep that order, with outW values per plane.
    std::vector<float> values(kMoments * width);
    const auto filterRow = [&](int y) {
        const std::uint8_t* rowA = a.rgba.data() + static_cast<std::size_t>(y) * width * 4;
        const std::uint8_t* rowB = b.rgba.data() + static_cast<std::size_t>(y) * width * 4;
        float* va = values.data();
        float* vb = va + width;
        float* vaa = vb + width;
        float* vbb = vaa + width;
        float* vab = vbb + width;
        for (std::size_t x = 0; x < width; ++x) {
            va[x] = static_cast<float>(rowA[x * 4 + static_cast<std::size_t>(channel)]) - kCentre;
            vb[x] = static_cast<float>(rowB[x * 4 + static_cast<std::size_t>(channel)]) - kCentre;
            vaa[x] = va[x] * va[x];
            vbb[x] = vb[x] * vb[x];
            vab[x] = va[x] * vb[x];
        }
        // Row y takes the slot of row y - windowY, which no later window needs. The slot must be
        // cleared first because the taps are added into it.
        float* out = ring.data() + static_cast<std::size_t>(y % windowY) * kMoments * outW;
        std::fill(out, out + kMoments * outW, 0.0F);
        for (int m = 0; m < kMoments; ++m) {
            const float* in = values.data() + static_cast<std::size_t>(m) * width;
            float* target = out + static_cast<std::size_t>(m) * outW;
            for (int k = 0; k < windowX; ++k) {
                const float w = weightsX[static_cast<std::size_t>(k)];
                const float* shifted = in + k;
                for (std::size_t x = 0; x < outW; ++x) {
                    target[x] += w * shifted[x];
                }
            }
        }
    };

    std::vector<float> moments(kMoments * outW);
    double total = 0;
    // Loads all but the last row of the first window, so that each step of the next loop has just
    // one new row to filter. With a window one row high there is nothing to load.
    for (int y = 0; y < windowY - 1; ++y) {
        filterRow(y);
    }
    for (int top = 0; top < outHeight; ++top) {
        // From here the ring holds exactly rows top to top + windowY - 1, which is why rows must
        // be filtered in ascending order.
        filterRow(top + windowY - 1);
        std::fill(moments.begin(), moments.end(), 0.0F);
        for (int k = 0; k < windowY; ++k) {
            const float w = weightsY[static_cast<std::size_t>(k)];
            // The row's number, not its slot, picks the weight: with 11 rows and top = 3, the last
            // tap reads row 13 from slot 2.
            const float* row =
                ring.data() + static_cast<std::size_t>((top + k) % windowY) * kMoments * outW;
            // The five planes lie next to each other and share the weight, so one loop filters
            // them together.
            for (std::size_t i = 0; i < kMoments * outW; ++i) {
                moments[i] += w * row[i];
            }
        }
        const float* centredA = moments.data();
        const float* centredB = centredA + outW;
        const float* meanAA = centredB + outW;
        const float* meanBB = meanAA + outW;
        const float* meanAB = meanBB + outW;
        for (std::size_t x = 0; x < outW; ++x) {
            // Moments of centred values give the same (co)variances.
            const double cA = centredA[x];
            const double cB = centredB[x];
            const double varA = meanAA[x] - cA * cA;
            const double varB = meanBB[x] - cB * cB;
            const double covariance = meanAB[x] - cA * cB;
            // The centring is undone for the means, since the brightness term, unlike the
            // variances, depends on their actual level.
            const double muA = cA + kCentre;
            const double muB = cB + kCentre;
            total += ((2 * muA * muB + kC1) * (2 * covariance + kC2)) /
                     ((muA * muA + muB * muB + kC1) * (varA + varB + kC2));
        }
    }
    return total / (static_cast<double>(outW) * static_cast<double>(outHeight));
}

PictureDistance ComparePictures(const RgbaView& a, const RgbaView& b, bool withAlpha) {
    requireComparable(a, b);
    const int channels = withAlpha ? 4 : 3;
    std::array<std::uint64_t, 4> squared{};
    PictureDistance distance;
    const std::size_t pixels = pixelCount(a);
    for (std::size_t p = 0; p < pixels; ++p) {
        bool differs = false;
        for (int c = 0; c < channels; ++c) {
            const int d = static_cast<int>(a.rgba[p * 4 + static_cast<std::size_t>(c)]) -
                          static_cast<int>(b.rgba[p * 4 + static_cast<std::size_t>(c)]);
            // Integer sums are exact, so a sum of 0 means that the channel is equal throughout;
            // psnrOf and the SSIM shortcut rely on that.
            squared[static_cast<std::size_t>(c)] += static_cast<std::uint64_t>(d * d);
            distance.maxError = std::max(distance.maxError, std::abs(d));
            differs = differs || d != 0;
        }
        // A pixel counts once however many of its channels differ. Alpha differences count only
        // when withAlpha is set.
        distance.differingPixels += differs ? 1 : 0;
    }
    distance.identical = distance.differingPixels == 0;
    // Pools the three channels' errors over three samples per pixel, which is not the mean of the
    // three separate figures.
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
        // One channel per thread: the preview waits for this after the
        // compressor, when the cores are free.
        double red = 0;
        double green = 0;
        {
            // The threads write to variables declared outside this block, so these outlive them; a
            // jthread joins when destroyed, even if the call on this thread throws.
            std::jthread redThread([&] { red = ChannelSsim(a, b, 0); });
            std::jthread greenThread([&] { green = ChannelSsim(a, b, 1); });
            const double blue = ChannelSsim(a, b, 2);
            // Both joins must come before the sum, as red and green may be read only once their
            // threads have finished.
            redThread.join();
            greenThread.join();
            distance.ssim = (red + green + blue) / 3;
        }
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
        // With a gain of 16, a difference of 3 shows as 48 and one of 20 is held at 255.
        return std::min(255, d * gain);
    };
    for (std::size_t p = 0; p < pixels; ++p) {
        const int alpha = withAlpha ? amplified(p * 4 + 3) : 0;
        for (std::size_t c = 0; c < 3; ++c) {
            // Alpha's difference acts as a floor for all three colours, so a pixel that differs in
            // alpha alone shows as grey.
            out[p * 4 + c] = static_cast<std::uint8_t>(std::max(amplified(p * 4 + c), alpha));
        }
        // The result is opaque, so that the differences stay visible whatever alpha the inputs
        // had.
        out[p * 4 + 3] = 255;
    }
    return out;
}

}  // namespace texmill
