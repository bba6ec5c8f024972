#include "codecs/formats/LzssPack.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace texmill {

namespace {

constexpr std::size_t kWindow = 4096;
constexpr std::size_t kLongest = 18;
constexpr std::size_t kShortest = 3;
constexpr std::uint8_t kPrefill = 0x20;
// The window position the first output byte goes to.
constexpr std::size_t kFirstPosition = kWindow - kLongest;
constexpr unsigned kLiteralBits = 9;
constexpr unsigned kReferenceBits = 17;

constexpr unsigned kHashBits = 16;
constexpr std::int32_t kNone = -1;

// Before the data, the spaces the unpacker reads for a reference that
// reaches behind the first byte. Any match of up to 18 bytes that starts
// deeper in the spaces reads the same bytes as one starting 18 back, and
// lies further away, so 18 of them stand for all 4096.
constexpr std::size_t kSpaces = kLongest;

std::uint32_t hash3(const std::uint8_t* p) {
    const std::uint32_t key =
        static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
    return (key * 2654435761u) >> (32 - kHashBits);
}

// Hash chains over the spaces and the data: `head` the latest position of
// each hash, `previous` the one before of the same hash.
class MatchFinder {
public:
    explicit MatchFinder(std::span<const std::uint8_t> data)
        : bytes_(kSpaces + data.size(), kPrefill),
          head_(std::size_t{1} << kHashBits, kNone),
          previous_(bytes_.size(), kNone) {
        std::copy(data.begin(), data.end(), bytes_.begin() + kSpaces);
        for (std::size_t at = 0; at < kSpaces; ++at) {
            insert(at);
        }
    }

    // The longest match at data position `i`, every earlier position being
    // in the chains; then puts `i` in them.
    LzssMatch longestAt(std::size_t i) {
        const std::size_t at = kSpaces + i;
        const std::size_t longest = std::min(kLongest, bytes_.size() - at);
        LzssMatch best;
        if (longest >= kShortest) {
            const std::uint8_t* here = bytes_.data() + at;
            const std::size_t nearest = at > kWindow ? at - kWindow : 0;
            std::size_t bestLength = 0;
            for (std::int32_t candidate = head_[hash3(here)];
                 candidate != kNone && static_cast<std::size_t>(candidate) >= nearest;
                 candidate = previous_[static_cast<std::size_t>(candidate)]) {
                const std::uint8_t* there = bytes_.data() + candidate;
                // Only a candidate that beats the best so far at its last
                // byte is worth comparing in full.
                if (there[bestLength] != here[bestLength]) {
                    continue;
                }
                std::size_t length = 0;
                while (length < longest && there[length] == here[length]) {
                    ++length;
                }
                if (length > bestLength) {
                    bestLength = length;
                    best.distance = static_cast<std::uint16_t>(at - candidate);
                    if (length == longest) {
                        break;
                    }
                }
            }
            if (bestLength >= kShortest) {
                best.length = static_cast<std::uint8_t>(bestLength);
            } else {
                best = {};
            }
        }
        insert(at);
        return best;
    }

private:
    void insert(std::size_t at) {
        if (at + kShortest <= bytes_.size()) {
            const std::uint32_t h = hash3(bytes_.data() + at);
            previous_[at] = head_[h];
            head_[h] = static_cast<std::int32_t>(at);
        }
    }

    std::vector<std::uint8_t> bytes_;
    std::vector<std::int32_t> head_;
    std::vector<std::int32_t> previous_;
};

// Tokens into bytes: a flag byte before every eight tokens.
class StreamWriter {
public:
    explicit StreamWriter(std::size_t reserve) { out_.reserve(reserve); }

    void literal(std::uint8_t byte) {
        startToken();
        out_[flagAt_] |= static_cast<std::uint8_t>(1u << tokens_);
        out_.push_back(byte);
        ++tokens_;
    }

    // A reference at output position `q`: the window position it reads
    // from, low byte first, then its top four bits over the length less 3.
    void reference(std::size_t q, const LzssMatch& match, std::size_t length) {
        startToken();
        const std::size_t position = (q + kFirstPosition + kWindow - match.distance) % kWindow;
        out_.push_back(static_cast<std::uint8_t>(position & 0xFF));
        out_.push_back(static_cast<std::uint8_t>((position >> 8) << 4 | (length - kShortest)));
        ++tokens_;
    }

    std::vector<std::uint8_t> take() { return std::move(out_); }

private:
    void startToken() {
        if (tokens_ == 8) {
            flagAt_ = out_.size();
            out_.push_back(0);
            tokens_ = 0;
        }
    }

    std::vector<std::uint8_t> out_;
    std::size_t flagAt_ = 0;
    unsigned tokens_ = 8;
};

}  // namespace

std::vector<LzssMatch> FindLzssMatches(std::span<const std::uint8_t> data) {
    MatchFinder finder(data);
    std::vector<LzssMatch> matches(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        matches[i] = finder.longestAt(i);
    }
    return matches;
}

std::string PackedRatioText(std::uint64_t packed, std::uint64_t payload) {
    // Tenths of a per cent, in whole numbers so that no locale can get in.
    const std::uint64_t tenths = payload == 0 ? 0 : (packed * 1000 + payload / 2) / payload;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "%";
}

std::uint64_t LzssStreamBytes(std::uint64_t literals, std::uint64_t references) {
    return literals + 2 * references + (literals + references + 7) / 8;
}

std::vector<std::uint8_t> PackLzss(std::span<const std::uint8_t> data) {
    const std::vector<LzssMatch> matches = FindLzssMatches(data);
    const std::size_t n = data.size();
    // cost[i]: the fewest bits that produce data[i..]; step[i]: the length
    // of the first token of that parse, 1 for a literal.
    std::vector<std::uint32_t> cost(n + 1, 0);
    std::vector<std::uint8_t> step(n, 1);
    for (std::size_t i = n; i-- > 0;) {
        std::uint32_t best = cost[i + 1] + kLiteralBits;
        std::uint8_t length = 1;
        for (std::size_t l = kShortest; l <= matches[i].length; ++l) {
            const std::uint32_t bits = cost[i + l] + kReferenceBits;
            if (bits < best) {
                best = bits;
                length = static_cast<std::uint8_t>(l);
            }
        }
        cost[i] = best;
        step[i] = length;
    }
    StreamWriter writer(n / 2 + 16);
    for (std::size_t i = 0; i < n; i += step[i]) {
        if (step[i] == 1) {
            writer.literal(data[i]);
        } else {
            writer.reference(i, matches[i], step[i]);
        }
    }
    return writer.take();
}

}  // namespace texmill
