/*
 * Packs bytes in one forward pass, writing a flag byte ahead of each group of up to eight tokens.
 * At each position the hash table gives the newest earlier place with the same three-byte hash,
 * and the chain of previous places leads to older ones. Every position passed must be entered in
 * the chains before the search moves on, or later matches would miss it.
 */
#include "LzssPacker.h"

#include <algorithm>
#include <cstddef>

namespace texmill::test {

namespace {

constexpr std::size_t kWindow = 4096;
constexpr std::size_t kLongest = 18;
constexpr std::size_t kShortest = 3;
constexpr std::size_t kFirstPosition = kWindow - kLongest;
// Bounds the search on repetitive data; a longer match further down the chain is missed.
constexpr int kChainLimit = 64;
constexpr std::size_t kHashSize = 1 << 15;
constexpr std::ptrdiff_t kNone = -1;

std::size_t hash3(const std::uint8_t* p) {
    return ((p[0] << 10) ^ (p[1] << 5) ^ p[2]) & (kHashSize - 1);
}

}  // namespace

std::vector<std::uint8_t> PackLzss(std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> out;
    std::vector<std::ptrdiff_t> head(kHashSize, kNone);
    std::vector<std::ptrdiff_t> previous(data.size(), kNone);
    std::size_t flagAt = 0;
    // Starting at a full group makes the first token open a flag byte, while empty input gives
    // empty output.
    int tokens = 8;

    const auto insert = [&](std::size_t at) {
        if (at + kShortest <= data.size()) {
            const std::size_t h = hash3(&data[at]);
            previous[at] = head[h];
            head[h] = static_cast<std::ptrdiff_t>(at);
        }
    };

    std::size_t q = 0;
    while (q < data.size()) {
        if (tokens == 8) {
            flagAt = out.size();
            out.push_back(0);
            tokens = 0;
        }
        std::size_t bestLength = 0;
        std::size_t bestDistance = 0;
        const std::size_t longest = std::min(kLongest, data.size() - q);
        if (longest >= kShortest) {
            std::ptrdiff_t candidate = head[hash3(&data[q])];
            for (int step = 0; step < kChainLimit && candidate != kNone; ++step) {
                const std::size_t distance = q - static_cast<std::size_t>(candidate);
                // Chains run from newest to oldest, so every later candidate is further away
                // still.
                if (distance > kWindow) {
                    break;
                }
                std::size_t length = 0;
                // The match may run past q into bytes it will itself produce, as in a run one byte
                // back.
                while (length < longest && data[candidate + length] == data[q + length]) {
                    ++length;
                }
                if (length > bestLength) {
                    bestLength = length;
                    bestDistance = distance;
                }
                candidate = previous[static_cast<std::size_t>(candidate)];
            }
        }
        if (bestLength >= kShortest) {
            // References carry a window position, not a distance: with q = 1 and distance 1 it is
            // 4078, or 0xFEE.
            const std::size_t position = (q + kFirstPosition + kWindow - bestDistance) % kWindow;
            out.push_back(static_cast<std::uint8_t>(position & 0xFF));
            out.push_back(
                static_cast<std::uint8_t>((position >> 8) << 4 | (bestLength - kShortest)));
            for (std::size_t i = 0; i < bestLength; ++i) {
                insert(q + i);
            }
            q += bestLength;
        } else {
            out[flagAt] |= static_cast<std::uint8_t>(1u << tokens);
            out.push_back(data[q]);
            insert(q);
            ++q;
        }
        ++tokens;
    }
    return out;
}

}  // namespace texmill::test
