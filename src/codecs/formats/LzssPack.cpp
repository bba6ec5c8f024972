#include "codecs/formats/LzssPack.h"

#include <algorithm>
#include <bit>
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

// One chain per match length: chain k links the positions whose first k
// bytes hash alike, so "is there a match of k bytes or more?" is the first
// true k-byte repeat on chain k. The window holds at most 4096 keys a
// chain, so up to 8192 buckets keep false entries rare, and a chain only
// ever reaches 4096 back, so its links live in a ring of that size.
// Positions are kept as their low 16 bits, which place a position exactly
// while it is in the window, and small tables stay in the cache. An entry
// from before the window (or never written) names some other position:
// its bytes are compared before it is taken, so it is a true repeat or
// nothing, and by then the chain holds nothing in the window that could be
// missed. A walk only ever goes further back, so it ends.
constexpr unsigned kMostHashBits = 13;
constexpr std::size_t kChains = kLongest - kShortest + 1;
using Slot = std::uint16_t;

// Before the data, the spaces the unpacker reads for a reference that
// reaches behind the first byte. Any match of up to 18 bytes that starts
// deeper in the spaces reads the same bytes as one starting 18 back, and
// lies further away, so 18 of them stand for all 4096.
constexpr std::size_t kSpaces = kLongest;

// The longest match at each position, exactly. A match of L bytes at one
// position leaves one of L - 1 at the next, at the same distance, so only
// longer ones are looked for, by halving the range of lengths still open,
// each step asking chain k for a true k-byte repeat within the window.
class MatchFinder {
public:
    explicit MatchFinder(std::span<const std::uint8_t> data)
        : bytes_(kSpaces + data.size(), kPrefill),
          hashBits_(std::clamp<unsigned>(std::bit_width(std::min(bytes_.size(), kWindow)), 6,
                                         kMostHashBits)),
          heads_(kChains << hashBits_, 0),
          links_(kChains * kWindow, 0) {
        std::copy(data.begin(), data.end(), bytes_.begin() + kSpaces);
        for (std::size_t at = 0; at < kSpaces; ++at) {
            insert(at);
        }
    }

    // The longest match at data position `i`, every earlier position being
    // in the chains and `previous` the match at i - 1; then puts `i` in them.
    LzssMatch longestAt(std::size_t i, const LzssMatch& previous) {
        const std::size_t at = kSpaces + i;
        const std::size_t longest = std::min(kLongest, bytes_.size() - at);
        std::size_t length = 0;
        std::size_t distance = 0;
        if (previous.length > kShortest && longest >= kShortest) {
            distance = previous.distance;
            length = std::min<std::size_t>(previous.length - 1u, longest);
        } else if (longest >= kShortest) {
            distance = repeatAt(at, kShortest);
            length = distance == 0 ? 0 : kShortest;
        }
        if (length > 0) {
            length = extend(at, distance, length, longest);
            // Halve the open range (length, longest] while it is not empty.
            std::size_t high = longest;
            while (length < high) {
                const std::size_t middle = (length + high + 1) / 2;
                const std::size_t found = repeatAt(at, middle);
                if (found == 0) {
                    high = middle - 1;
                } else {
                    distance = found;
                    length = extend(at, found, middle, longest);
                }
            }
        }
        insert(at);
        if (length < kShortest) {
            return {};
        }
        return {static_cast<std::uint16_t>(distance), static_cast<std::uint8_t>(length)};
    }

private:
    std::uint32_t hashOf(std::size_t at, std::size_t length) const {
        std::uint32_t h = 0;
        for (std::size_t k = 0; k < length; ++k) {
            h = (h + bytes_[at + k]) * 2654435761u;
        }
        return h >> (32 - hashBits_);
    }

    // How far back from `at` the position a slot names lies.
    static std::size_t backOf(Slot slot, std::size_t at) {
        return static_cast<Slot>(static_cast<Slot>(at) - slot);
    }

    // The distance of the nearest earlier position within the window whose
    // first `length` bytes repeat those at `at`; 0 when there is none.
    std::size_t repeatAt(std::size_t at, std::size_t length) const {
        const std::size_t chain = length - kShortest;
        const std::size_t reach = std::min(kWindow, at);
        std::size_t back = backOf(heads_[chain << hashBits_ | hashOf(at, length)], at);
        while (back != 0 && back <= reach) {
            const std::size_t from = at - back;
            if (std::memcmp(&bytes_[from], &bytes_[at], length) == 0) {
                return back;
            }
            const std::size_t next = backOf(links_[chain * kWindow + (from & (kWindow - 1))], at);
            if (next <= back) {
                break;
            }
            back = next;
        }
        return 0;
    }

    // How far a repeat from `distance` back, known to hold `known` bytes,
    // goes on, up to `longest`.
    std::size_t extend(std::size_t at, std::size_t distance, std::size_t known,
                       std::size_t longest) const {
        std::size_t length = known;
        while (length < longest && bytes_[at - distance + length] == bytes_[at + length]) {
            ++length;
        }
        return length;
    }

    // Puts position `at` at the head of every chain it has the bytes for,
    // the hashes of its prefixes taken one byte longer each time.
    void insert(std::size_t at) {
        const std::size_t lengths = std::min(kLongest, bytes_.size() - at);
        std::uint32_t h = 0;
        for (std::size_t k = 0; k < lengths; ++k) {
            h = (h + bytes_[at + k]) * 2654435761u;
            if (k + 1 < kShortest) {
                continue;
            }
            const std::size_t chain = k + 1 - kShortest;
            Slot& head = heads_[chain << hashBits_ | h >> (32 - hashBits_)];
            links_[chain * kWindow + (at & (kWindow - 1))] = head;
            head = static_cast<Slot>(at);
        }
    }

    std::vector<std::uint8_t> bytes_;
    unsigned hashBits_;
    std::vector<Slot> heads_;
    std::vector<Slot> links_;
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
    LzssMatch previous;
    for (std::size_t i = 0; i < data.size(); ++i) {
        matches[i] = finder.longestAt(i, previous);
        previous = matches[i];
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
