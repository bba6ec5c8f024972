// How far two pictures of the same sides are apart, measured on their
// R, G, B, A bytes: PSNR over R, G and B together and per channel (alpha
// when asked), SSIM after Wang et al. (2004) with an 11 x 11 Gaussian
// window of sigma 1.5, K1 = 0.01 and K2 = 0.03 over the valid region (no
// padding), averaged over R, G and B, the largest difference of any channel
// and the number of pixels that differ in any measured channel.
//
// Choices that are ours: a channel without error has no PSNR (it would be
// infinite), so it is left empty rather than given a made-up ceiling; a
// side shorter than 11 narrows the window on that side to the whole side
// (the same Gaussian, renormalised), so that the smallest mip levels still
// get a measure. Alpha is measured only when the caller says the pictures
// have it; otherwise their alpha bytes count for nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace texmill {

// Rows top to bottom of R, G, B, A bytes, packed without padding.
struct RgbaView {
    int width = 0;
    int height = 0;
    std::span<const std::uint8_t> rgba;
};

struct PictureDistance {
    bool identical = false;
    // In dB; empty where the channel has no error at all.
    std::optional<double> psnrRgb;
    std::optional<double> psnrRed;
    std::optional<double> psnrGreen;
    std::optional<double> psnrBlue;
    // Measured only with alpha.
    std::optional<double> psnrAlpha;
    double ssim = 1.0;
    int maxError = 0;
    std::uint64_t differingPixels = 0;

    bool operator==(const PictureDistance&) const = default;
};

// Throws CommandError when the sides differ or a view holds fewer bytes
// than its sides need.
PictureDistance ComparePictures(const RgbaView& a, const RgbaView& b, bool withAlpha);

// The mean SSIM of one channel (0 R .. 3 A) of the two pictures.
double ChannelSsim(const RgbaView& a, const RgbaView& b, int channel);

// The differences as a picture: each channel's absolute difference times
// `gain`, clipped to 255, alpha 255 (an alpha difference shows as grey
// added to all three colours when `withAlpha`), so that errors of a few
// levels are visible.
std::vector<std::uint8_t> DifferencePicture(const RgbaView& a, const RgbaView& b, bool withAlpha,
                                            int gain);

}  // namespace texmill
