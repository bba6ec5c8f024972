/*
 * Builds the chain of ever smaller levels by averaging areas of pixels. BuildMipChain halves the
 * last level until both sides are 1. HalveLevel sends levels with two even sides to a plain 2 x 2
 * mean and all others through Taps, which give the source pixels and integer weights for each
 * output column and row; a pixel's weight is the product of its two shares. In linear mode colour
 * is averaged as decoded light, while alpha is averaged as stored.
 */
#include "nvdxt/MipChain.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace texmill::dxt {

namespace {

// The source pixels one output pixel covers along a side and their shares.
// Output pixel o covers [o * from, (o + 1) * from) in units of 1 / to of a
// source pixel; source pixel s covers [s * to, (s + 1) * to). The shares of
// one output pixel add up to `from`.
struct Taps {
    // Three entries are enough because a side is halved rounding down: 3 to 1 covers three pixels,
    // and from 5 to 2 the outputs get shares 2, 2, 1 and 1, 2, 2, each adding up to 5.
    int first = 0;
    int count = 0;
    int share[3] = {0, 0, 0};
};

std::vector<Taps> tapsFor(int from, int to) {
    std::vector<Taps> taps(static_cast<std::size_t>(to));
    for (int o = 0; o < to; ++o) {
        // Widened to 64 bits because the product of two sides can outgrow an int.
        const std::int64_t begin = std::int64_t(o) * from, end = begin + from;
        Taps& t = taps[static_cast<std::size_t>(o)];
        t.first = static_cast<int>(begin / to);
        for (int s = t.first; s < from && std::int64_t(s) * to < end; ++s) {
            const std::int64_t lo = std::max<std::int64_t>(begin, std::int64_t(s) * to);
            const std::int64_t hi = std::min<std::int64_t>(end, std::int64_t(s + 1) * to);
            t.share[t.count++] = static_cast<int>(hi - lo);
        }
    }
    return taps;
}

constexpr int kAlpha = 3;

// Both sides even: the plain 2 x 2 mean, the common case kept fast.
RgbaImage halveEven(const RgbaImage& level, MipFilter filter) {
    RgbaImage half(level.width / 2, level.height / 2);
    const std::size_t stride = static_cast<std::size_t>(level.width) * 4;
    const bool linear = filter == MipFilter::Linear;
    for (int y = 0; y < half.height; ++y) {
        const std::uint8_t* top = level.pixel(0, 2 * y);
        const std::uint8_t* bottom = top + stride;
        std::uint8_t* out = half.pixel(0, y);
        for (int i = 0; i < half.width * 4; ++i) {
            // Here i counts bytes, and each output pixel steps 8 source bytes: byte 5, green of
            // pixel 1, reads bytes 9 and 13 of both rows.
            const int at = (i / 4) * 8 + i % 4;
            if (linear && i % 4 != kAlpha) {
                out[i] = LinearToSrgb((SrgbToLinear(top[at]) + SrgbToLinear(top[at + 4]) +
                                       SrgbToLinear(bottom[at]) + SrgbToLinear(bottom[at + 4])) /
                                      4);
            } else {
                // Adding 2 before dividing rounds to nearest, halves upward: 1, 1, 2, 2 gives 8 /
                // 4 = 2.
                out[i] = static_cast<std::uint8_t>(
                    (top[at] + top[at + 4] + bottom[at] + bottom[at + 4] + 2) / 4);
            }
        }
    }
    return half;
}

}  // namespace

RgbaImage HalveLevel(const RgbaImage& level, MipFilter filter) {
    // A side of 1 is odd, so 2 x 1 takes the weighted path and the even path never yields a side
    // of 0.
    if (level.width % 2 == 0 && level.height % 2 == 0) {
        return halveEven(level, filter);
    }
    const bool linear = filter == MipFilter::Linear;
    RgbaImage half(std::max(1, level.width / 2), std::max(1, level.height / 2));
    const std::vector<Taps> across = tapsFor(level.width, half.width);
    const std::vector<Taps> down = tapsFor(level.height, half.height);
    // The total weight of any output pixel: its column shares add up to the width and its row
    // shares to the height, so 5 x 3 gives 15.
    const std::uint64_t whole = std::uint64_t(level.width) * std::uint64_t(level.height);
    for (int y = 0; y < half.height; ++y) {
        const Taps& ty = down[static_cast<std::size_t>(y)];
        for (int x = 0; x < half.width; ++x) {
            const Taps& tx = across[static_cast<std::size_t>(x)];
            std::uint64_t sum[4] = {0, 0, 0, 0};
            double linearSum[3] = {0, 0, 0};
            for (int j = 0; j < ty.count; ++j) {
                for (int i = 0; i < tx.count; ++i) {
                    const std::uint8_t* p = level.pixel(tx.first + i, ty.first + j);
                    const std::uint64_t share = std::uint64_t(tx.share[i]) * ty.share[j];
                    for (int c = 0; c < 4; ++c) {
                        sum[c] += share * p[c];
                    }
                    for (int c = 0; linear && c < kAlpha; ++c) {
                        linearSum[c] += static_cast<double>(share) * SrgbToLinear(p[c]);
                    }
                }
            }
            std::uint8_t* out = half.pixel(x, y);
            for (int c = 0; c < 4; ++c) {
                // Half the weight is added to round to nearest: with a weight of 15, a sum of 22
                // gives 1 and 23 gives 2. In linear mode the next loop replaces the three colours,
                // leaving only alpha from here.
                out[c] = static_cast<std::uint8_t>((sum[c] + whole / 2) / whole);
            }
            for (int c = 0; linear && c < kAlpha; ++c) {
                out[c] =
                    LinearToSrgb(static_cast<float>(linearSum[c] / static_cast<double>(whole)));
            }
        }
    }
    return half;
}

std::vector<RgbaImage> BuildMipChain(RgbaImage top, MipFilter filter) {
    std::vector<RgbaImage> chain;
    chain.push_back(std::move(top));
    while (chain.back().width > 1 || chain.back().height > 1) {
        // The new level is complete before push_back can reallocate, so the reference to the last
        // one holds while it is read. A 5 x 3 picture goes to 2 x 1, then 1 x 1.
        chain.push_back(HalveLevel(chain.back(), filter));
    }
    return chain;
}

}  // namespace texmill::dxt
