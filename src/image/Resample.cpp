// The weights are 16-bit fixed point with 14 fraction bits, so that two taps
// of four channels are one multiply-add of 16-bit pairs into 32-bit sums
// (SSE2's pmaddwd); the plain loop below does the same integer arithmetic
// and gives the same bytes. A pass rounds each sum to the nearest byte and
// clamps it to 0..255, so the picture between the passes is 8-bit, as in
// the usual fixed-point resamplers. A pass whose side does not change is
// skipped.
#include "image/Resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace texmill {

namespace {

constexpr double kLobes = 3.0;
constexpr int kFractionBits = 14;
constexpr std::int32_t kHalf = 1 << (kFractionBits - 1);

double sinc(double x) {
    if (x == 0.0) {
        return 1.0;
    }
    x *= std::numbers::pi;
    return std::sin(x) / x;
}

double lanczos(double x) {
    return x > -kLobes && x < kLobes ? sinc(x) * sinc(x / kLobes) : 0.0;
}

// For each output pixel along one axis: the first source pixel it reads, how
// many it reads, and their weights (`stride` slots per output pixel).
struct Weights {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<std::int16_t> weight;
    int stride = 0;

    const std::int16_t* of(int out) const {
        return weight.data() + static_cast<std::size_t>(out) * static_cast<std::size_t>(stride);
    }
};

Weights makeWeights(int inSize, int outSize) {
    const double scale = static_cast<double>(inSize) / outSize;
    // Shrinking widens the filter so that it covers every source pixel.
    const double filterScale = std::max(scale, 1.0);
    const double support = kLobes * filterScale;
    Weights w;
    w.stride = static_cast<int>(std::ceil(support)) * 2 + 1;
    w.first.resize(static_cast<std::size_t>(outSize));
    w.count.resize(static_cast<std::size_t>(outSize));
    w.weight.assign(static_cast<std::size_t>(outSize) * static_cast<std::size_t>(w.stride), 0);
    std::vector<double> exact(static_cast<std::size_t>(w.stride));
    for (int out = 0; out < outSize; ++out) {
        const double centre = (out + 0.5) * scale;
        const int first = std::max(static_cast<int>(centre - support + 0.5), 0);
        const int last = std::min(static_cast<int>(centre + support + 0.5), inSize);
        const int count = std::min(last - first, w.stride);
        double total = 0.0;
        for (int i = 0; i < count; ++i) {
            exact[static_cast<std::size_t>(i)] = lanczos((first + i - centre + 0.5) / filterScale);
            total += exact[static_cast<std::size_t>(i)];
        }
        std::int16_t* slots =
            w.weight.data() + static_cast<std::size_t>(out) * static_cast<std::size_t>(w.stride);
        int sum = 0;
        int largest = 0;
        for (int i = 0; i < count; ++i) {
            const double normal = total != 0.0 ? exact[static_cast<std::size_t>(i)] / total : 0.0;
            slots[i] = static_cast<std::int16_t>(std::lround(normal * (1 << kFractionBits)));
            sum += slots[i];
            largest = slots[i] > slots[largest] ? i : largest;
        }
        // The rounded weights must add up to exactly one, or a flat 255
        // (an opaque alpha) would come out as 254.
        slots[largest] = static_cast<std::int16_t>(slots[largest] + (1 << kFractionBits) - sum);
        w.first[static_cast<std::size_t>(out)] = first;
        w.count[static_cast<std::size_t>(out)] = count;
    }
    return w;
}

std::uint8_t toByte(std::int32_t sum) {
    return static_cast<std::uint8_t>(std::clamp(sum >> kFractionBits, 0, 255));
}

#if defined(__SSE2__)

// Four channels of pixels a and b, interleaved as 16-bit pairs (a.r, b.r),
// (a.g, b.g), ... for pmaddwd.
inline __m128i pairs(__m128i a, __m128i b) {
    return _mm_unpacklo_epi8(_mm_unpacklo_epi8(a, b), _mm_setzero_si128());
}

inline __m128i weightPair(std::int16_t a, std::int16_t b) {
    return _mm_set1_epi32(static_cast<int>(static_cast<std::uint16_t>(a)) |
                          (static_cast<int>(static_cast<std::uint16_t>(b)) << 16));
}

inline __m128i loadPixel(const std::uint8_t* p) {
    int value;
    std::memcpy(&value, p, 4);
    return _mm_cvtsi32_si128(value);
}

inline void storeBytes(__m128i sums, std::uint8_t* out) {
    sums = _mm_srai_epi32(sums, kFractionBits);
    sums = _mm_packs_epi32(sums, sums);
    sums = _mm_packus_epi16(sums, sums);
    const int value = _mm_cvtsi128_si32(sums);
    std::memcpy(out, &value, 4);
}

#endif

// One row resampled across.
void resizeRow(const std::uint8_t* in, std::uint8_t* out, int outWidth, const Weights& w) {
    for (int x = 0; x < outWidth; ++x, out += 4) {
        const std::int16_t* k = w.of(x);
        const int count = w.count[static_cast<std::size_t>(x)];
        const std::uint8_t* p =
            in + static_cast<std::ptrdiff_t>(w.first[static_cast<std::size_t>(x)]) * 4;
#if defined(__SSE2__)
        __m128i sums = _mm_set1_epi32(kHalf);
        int i = 0;
        for (; i + 1 < count; i += 2, p += 8) {
            sums = _mm_add_epi32(sums, _mm_madd_epi16(pairs(loadPixel(p), loadPixel(p + 4)),
                                                      weightPair(k[i], k[i + 1])));
        }
        if (i < count) {
            sums = _mm_add_epi32(sums, _mm_madd_epi16(pairs(loadPixel(p), _mm_setzero_si128()),
                                                      weightPair(k[i], 0)));
        }
        storeBytes(sums, out);
#else
        std::int32_t sums[4] = {kHalf, kHalf, kHalf, kHalf};
        for (int i = 0; i < count; ++i, p += 4) {
            for (int c = 0; c < 4; ++c) {
                sums[c] += p[c] * k[i];
            }
        }
        for (int c = 0; c < 4; ++c) {
            out[c] = toByte(sums[c]);
        }
#endif
    }
}

// One output row from the rows above and below it.
void resizeColumn(ConstRgbaPlane in, std::uint8_t* out, int y, const Weights& w) {
    const std::int16_t* k = w.of(y);
    const int count = w.count[static_cast<std::size_t>(y)];
    const std::uint8_t* top = in.bytes + w.first[static_cast<std::size_t>(y)] * in.stride;
    const int bytes = in.width * 4;
    int x = 0;
#if defined(__SSE2__)
    // Two pixels at a time: eight sums.
    for (; x + 8 <= bytes; x += 8) {
        __m128i low = _mm_set1_epi32(kHalf);
        __m128i high = low;
        const std::uint8_t* row = top + x;
        int i = 0;
        for (; i + 1 < count; i += 2, row += 2 * in.stride) {
            const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row));
            const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + in.stride));
            const __m128i mixed = _mm_unpacklo_epi8(a, b);
            const __m128i weights = weightPair(k[i], k[i + 1]);
            low = _mm_add_epi32(
                low, _mm_madd_epi16(_mm_unpacklo_epi8(mixed, _mm_setzero_si128()), weights));
            high = _mm_add_epi32(
                high, _mm_madd_epi16(_mm_unpackhi_epi8(mixed, _mm_setzero_si128()), weights));
        }
        if (i < count) {
            const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row));
            const __m128i mixed = _mm_unpacklo_epi8(a, _mm_setzero_si128());
            const __m128i weights = weightPair(k[i], 0);
            low = _mm_add_epi32(
                low, _mm_madd_epi16(_mm_unpacklo_epi8(mixed, _mm_setzero_si128()), weights));
            high = _mm_add_epi32(
                high, _mm_madd_epi16(_mm_unpackhi_epi8(mixed, _mm_setzero_si128()), weights));
        }
        low = _mm_srai_epi32(low, kFractionBits);
        high = _mm_srai_epi32(high, kFractionBits);
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(low, high), _mm_setzero_si128());
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), packed);
    }
#endif
    for (; x < bytes; ++x) {
        std::int32_t sum = kHalf;
        const std::uint8_t* row = top + x;
        for (int i = 0; i < count; ++i, row += in.stride) {
            sum += *row * k[i];
        }
        out[x] = toByte(sum);
    }
}

// Premultiplied colour never exceeds its alpha; the negative lobes can push
// it past.
void clampToAlpha(std::uint8_t* row, int width) {
    for (int x = 0; x < width; ++x, row += 4) {
        row[0] = std::min(row[0], row[3]);
        row[1] = std::min(row[1], row[3]);
        row[2] = std::min(row[2], row[3]);
    }
}

// Runs rows(first, end) over `rows` rows split into bands, one per thread.
template <typename Rows>
void inBands(int rows, int threads, const Rows& work) {
    threads = std::clamp(threads, 1, std::max(rows, 1));
    if (threads == 1) {
        work(0, rows);
        return;
    }
    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(threads - 1));
    int started = 1;
    for (; started < threads; ++started) {
        try {
            workers.emplace_back(work, rows * started / threads, rows * (started + 1) / threads);
        } catch (const std::system_error&) {
            break;  // no room for another thread (a memory limit): this one does the rest
        }
    }
    work(0, rows / threads);
    for (int t = started; t < threads; ++t) {
        work(rows * t / threads, rows * (t + 1) / threads);
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
}

}  // namespace

void ResizeLanczos(ConstRgbaPlane from, RgbaPlane to, int threads) {
    const bool across = from.width != to.width;
    const bool down = from.height != to.height;

    // The picture after the pass across: the output itself when no pass
    // down follows, else a buffer of the source's height.
    std::unique_ptr<std::uint8_t[]> between;
    ConstRgbaPlane middle = from;
    if (across) {
        RgbaPlane target = to;
        if (down) {
            between.reset(new std::uint8_t[static_cast<std::size_t>(to.width) * 4 *
                                           static_cast<std::size_t>(from.height)]);
            target = {between.get(), to.width, from.height,
                      static_cast<std::ptrdiff_t>(to.width) * 4};
        }
        const Weights w = makeWeights(from.width, to.width);
        inBands(from.height, threads, [&](int first, int end) {
            for (int y = first; y < end; ++y) {
                resizeRow(from.bytes + y * from.stride, target.bytes + y * target.stride, to.width,
                          w);
            }
        });
        middle = {target.bytes, target.width, target.height, target.stride};
    }
    if (down) {
        const Weights w = makeWeights(from.height, to.height);
        inBands(to.height, threads, [&](int first, int end) {
            for (int y = first; y < end; ++y) {
                resizeColumn(middle, to.bytes + y * to.stride, y, w);
            }
        });
    }
    if (!across && !down) {
        for (int y = 0; y < to.height; ++y) {
            std::memcpy(to.bytes + y * to.stride, from.bytes + y * from.stride,
                        static_cast<std::size_t>(to.width) * 4);
        }
    }
    inBands(to.height, threads, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            clampToAlpha(to.bytes + y * to.stride, to.width);
        }
    });
}

int NearestPowerOfTwoSide(int side) {
    int lower = 8;
    while (lower * 2 <= side && lower < 2048) {
        lower *= 2;
    }
    if (side <= lower || lower == 2048) {
        return lower;
    }
    return side - lower < lower * 2 - side ? lower : lower * 2;
}

}  // namespace texmill
