#include "nvdxt/PackFriendly.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace texmill::dxt {

namespace {

constexpr std::size_t kWindow = 4096;
// Blocks just before a block that it may borrow from, besides the three
// above it and the three two rows up: more find little more and cost time.
constexpr std::size_t kReach = 16;
// Lambda's ladder: 2^(k/4) for k = 0 .. kRungs - 1, 1 to 4096.
constexpr int kRungs = 49;
// Rungs probed a round, whatever the threads, so that the rung found never
// depends on how many there are.
constexpr int kProbesPerRound = 2;

struct Layout {
    std::size_t blockBytes;
    // Where the colour half starts: after the alpha half of a DXT5 block.
    std::size_t colourAt;
    // DXT1 reads c0 <= c1 as three colours and transparent black.
    bool threeColourMode;
};

Layout layoutOf(BlockFormat format) {
    return format == BlockFormat::Dxt5 ? Layout{16, 8, false} : Layout{8, 0, true};
}

using Palette = std::array<std::array<int, 3>, 4>;

// The error of a block no offer may take: beyond any real error and any
// lambda's price for literals.
constexpr std::uint64_t kRuledOut = std::uint64_t{1} << 60;

bool threeColours(const std::uint8_t* colour, bool threeColourMode) {
    return threeColourMode && (colour[0] | colour[1] << 8) <= (colour[2] | colour[3] << 8);
}

// A three-colour block that puts a texel on entry 3: black and transparent
// under the standard reading, the midpoint under the viewer's. The encoder
// never writes one, and no borrowing may make one.
bool usesEntry3(const std::uint8_t* colour, bool threeColourMode) {
    if (!threeColours(colour, threeColourMode)) {
        return false;
    }
    for (int i = 4; i < 8; ++i) {
        // A 2-bit index of 3 has both bits set.
        if ((colour[i] & colour[i] >> 1 & 0x55) != 0) {
            return true;
        }
    }
    return false;
}

Palette paletteOf(const std::uint8_t* colour, bool threeColourMode) {
    Palette palette{};
    for (int e = 0; e < 2; ++e) {
        const int word = colour[2 * e] | colour[2 * e + 1] << 8;
        const int r = word >> 11 & 31, g = word >> 5 & 63, b = word & 31;
        palette[e] = {r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2};
    }
    if (threeColours(colour, threeColourMode)) {
        for (int c = 0; c < 3; ++c) {
            palette[2][c] = (palette[0][c] + palette[1][c]) / 2;
        }
        return palette;  // entry 3 black, and never chosen
    }
    for (int c = 0; c < 3; ++c) {
        palette[2][c] = (2 * palette[0][c] + palette[1][c]) / 3;
        palette[3][c] = (palette[0][c] + 2 * palette[1][c]) / 3;
    }
    return palette;
}

int distance(const Palette& palette, int entry, const std::uint8_t* texel) {
    int sum = 0;
    for (int c = 0; c < 3; ++c) {
        const int d = palette[entry][c] - texel[c];
        sum += d * d;
    }
    return sum;
}

// The squared error of the texels inside the level under an 8-byte colour
// block as stored; past any offer for a block that uses entry 3 in three-colour
// mode.
std::uint64_t errorOf(const BlockTexels& texels, const std::uint8_t* colour, bool threeColourMode) {
    if (usesEntry3(colour, threeColourMode)) {
        return kRuledOut;
    }
    const Palette palette = paletteOf(colour, threeColourMode);
    std::uint64_t error = 0;
    for (int k = 0; k < 16; ++k) {
        if (texels.inside[k]) {
            const int index = colour[4 + k / 4] >> (2 * (k % 4)) & 3;
            error += static_cast<std::uint64_t>(distance(palette, index, texels.rgba + 4 * k));
        }
    }
    return error;
}

// `colour`'s endpoints with the best index for each texel written into
// `out`; equal endpoints take index 0 throughout, as the encoder stores them.
std::uint64_t refit(const BlockTexels& texels, const std::uint8_t* colour, bool threeColourMode,
                    std::uint8_t* out) {
    const Palette palette = paletteOf(colour, threeColourMode);
    const int entries = colour[0] == colour[2] && colour[1] == colour[3] ? 1
                        : threeColours(colour, threeColourMode)          ? 3
                                                                         : 4;
    std::memcpy(out, colour, 4);
    std::memset(out + 4, 0, 4);
    std::uint64_t error = 0;
    for (int k = 0; k < 16; ++k) {
        if (!texels.inside[k]) {
            continue;
        }
        int best = 0;
        int bestError = distance(palette, 0, texels.rgba + 4 * k);
        for (int e = 1; e < entries; ++e) {
            const int d = distance(palette, e, texels.rgba + 4 * k);
            if (d < bestError) {
                bestError = d;
                best = e;
            }
        }
        error += static_cast<std::uint64_t>(bestError);
        out[4 + k / 4] |= static_cast<std::uint8_t>(best << (2 * (k % 4)));
    }
    return error;
}

class Borrowing {
public:
    Borrowing(const RgbaImage& level, BlockFormat format)
        : level_(level), layout_(layoutOf(format)), across_((level.width + 3) / 4) {}

    // One pass over a copy of `blocks` at `lambda`; returns the level's
    // squared error.
    std::uint64_t pass(double lambda, LevelBlocks& blocks) const {
        const std::size_t count = blocks.size() / layout_.blockBytes;
        const std::size_t windowBlocks = kWindow / layout_.blockBytes - 1;
        const std::size_t at = layout_.colourAt;
        std::uint64_t total = 0;
        BlockTexels texels;
        std::uint8_t tried[8];
        std::uint8_t chosen[8];
        std::vector<std::size_t> candidates;
        std::vector<std::uint64_t> seen;
        for (std::size_t i = 0; i < count; ++i) {
            LoadBlock(level_, static_cast<int>(i % across_), static_cast<int>(i / across_), texels);
            std::uint8_t* block = blocks.data() + i * layout_.blockBytes;
            std::uint64_t ownError = errorOf(texels, block + at, layout_.threeColourMode);
            std::uint64_t chosenError = ownError;
            double best = static_cast<double>(ownError) + lambda * 8;
            std::memcpy(chosen, block + at, 8);
            const bool flat = block[at] == block[at + 2] && block[at + 1] == block[at + 3];
            candidatesOf(i, windowBlocks, candidates);
            seen.clear();
            for (const std::size_t j : candidates) {
                const std::uint8_t* earlier = blocks.data() + j * layout_.blockBytes;
                // Only where the alpha halves agree does the repeat join
                // the match before it; a colour half met before offers
                // nothing new.
                std::uint64_t half = 0;
                std::memcpy(&half, earlier + at, 8);
                if (std::memcmp(earlier, block, at) != 0 ||
                    std::find(seen.begin(), seen.end(), half) != seen.end()) {
                    continue;
                }
                seen.push_back(half);
                const auto offer = [&](const std::uint8_t* colour, std::uint64_t error,
                                       int literals) {
                    const double cost = static_cast<double>(error) + lambda * literals;
                    if (cost < best) {
                        best = cost;
                        chosenError = error;
                        std::memcpy(chosen, colour, 8);
                    }
                };
                offer(earlier + at, errorOf(texels, earlier + at, layout_.threeColourMode), 0);
                offer(tried, refit(texels, earlier + at, layout_.threeColourMode, tried), 4);
                if (!flat) {
                    std::memcpy(tried, block + at, 4);
                    std::memcpy(tried + 4, earlier + at + 4, 4);
                    offer(tried, errorOf(texels, tried, layout_.threeColourMode), 4);
                }
            }
            std::memcpy(block + at, chosen, 8);
            total += chosenError;
        }
        return total;
    }

    std::uint64_t error(const LevelBlocks& blocks) const {
        std::uint64_t total = 0;
        BlockTexels texels;
        for (std::size_t i = 0; i < blocks.size() / layout_.blockBytes; ++i) {
            LoadBlock(level_, static_cast<int>(i % across_), static_cast<int>(i / across_), texels);
            total += errorOf(texels, blocks.data() + i * layout_.blockBytes + layout_.colourAt,
                             layout_.threeColourMode);
        }
        return total;
    }

private:
    // The `kReach` blocks before block i, then those above it one and two
    // rows up that the window still holds.
    void candidatesOf(std::size_t i, std::size_t windowBlocks,
                      std::vector<std::size_t>& list) const {
        list.clear();
        for (std::size_t j = i > kReach ? i - kReach : 0; j < i; ++j) {
            list.push_back(j);
        }
        const auto across = static_cast<std::size_t>(across_);
        const std::size_t x = i % across;
        for (std::size_t up = 1; up <= 2; ++up) {
            for (std::size_t dx = 0; dx < 3; ++dx) {
                if (i < up * across || x + dx < 1 || x + dx > across) {
                    continue;
                }
                const std::size_t j = i - up * across + dx - 1;
                if (i - j <= windowBlocks && i - j > kReach) {
                    list.push_back(j);
                }
            }
        }
    }

    const RgbaImage& level_;
    Layout layout_;
    int across_;
};

double rung(int k) {
    return std::exp2(k / 4.0);
}

}  // namespace

void BorrowEarlierColour(const RgbaImage& level, BlockFormat format, double lossDb, int threads,
                         LevelBlocks& blocks) {
    const Borrowing borrowing(level, format);
    // The error the budget allows: the plain encoding's, raised by lossDb.
    const double allowed =
        static_cast<double>(borrowing.error(blocks)) * std::pow(10.0, lossDb / 10.0);
    // Rungs below `low` are known to fit (-1: none yet); those from `high`
    // on are known not to. Each round probes up to `threads` rungs spread
    // over the open range.
    int low = -1;
    int high = kRungs;
    LevelBlocks best = blocks;
    std::vector<LevelBlocks> copies;
    while (high - low > 1) {
        const int probes = std::min(kProbesPerRound, high - low - 1);
        std::vector<int> rungs;
        for (int p = 1; p <= probes; ++p) {
            rungs.push_back(low + (high - low) * p / (probes + 1));
        }
        rungs.erase(std::unique(rungs.begin(), rungs.end()), rungs.end());
        copies.assign(rungs.size(), blocks);
        std::vector<std::uint64_t> errors(rungs.size());
        const auto probe = [&](std::size_t p) {
            errors[p] = borrowing.pass(rung(rungs[p]), copies[p]);
        };
        std::vector<std::thread> helpers;
        for (std::size_t p = 1; p < rungs.size(); ++p) {
            if (static_cast<int>(p) >= threads) {
                probe(p);
                continue;
            }
            try {
                helpers.emplace_back(probe, p);
            } catch (const std::system_error&) {
                probe(p);
            }
        }
        probe(0);
        for (std::thread& helper : helpers) {
            helper.join();
        }
        for (std::size_t p = 0; p < rungs.size(); ++p) {
            if (static_cast<double>(errors[p]) <= allowed) {
                low = rungs[p];
                best = std::move(copies[p]);
            } else {
                high = rungs[p];
                break;
            }
        }
    }
    blocks = std::move(best);
}

}  // namespace texmill::dxt
