// LZSS unpacking on hand-made streams: literals, references into the
// space-filled window, overlapping and full-window references, a reference
// missing its second byte, streams near and far from their ends (the
// unpacker has a fast path for the latter), the stop at a full output, the
// test-side packer's round trip, and random and hostile streams against a
// ring-buffer unpacker kept here.
#include "codecs/formats/Lzss.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "LzssPacker.h"

namespace texmill {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes repeated(std::size_t count, std::uint8_t value) {
    return Bytes(count, value);
}

// The buffer starts as 0xEE and is trimmed to the count the unpacker returns, so a wrong count
// shows up as a wrong length in the comparison.
Bytes unpack(const Bytes& packed, std::size_t capacity) {
    Bytes out(capacity, 0xEE);
    out.resize(UnpackLzss(packed, out));
    return out;
}

// One token of a hand-made stream: a literal byte, or a reference `distance`
// bytes back (4096 being the window position about to be dropped).
struct Token {
    // A literal uses only its byte; a reference uses only its distance and length, the length
    // being 3 to 18 to fit the four bits it is stored in.
    bool literal;
    std::uint8_t byte;
    std::size_t distance;
    std::size_t length;
};

Bytes encode(const std::vector<Token>& tokens) {
    Bytes packed;
    // An index, not a pointer, because the vector may reallocate before the group's later flag
    // bits are set.
    std::size_t flagAt = 0;
    // Counts the bytes the stream will have produced so far, which is needed to turn a distance
    // into a window position.
    std::size_t q = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (i % 8 == 0) {
            flagAt = packed.size();
            packed.push_back(0);
        }
        const Token& t = tokens[i];
        if (t.literal) {
            packed[flagAt] |= static_cast<std::uint8_t>(1u << (i % 8));
            packed.push_back(t.byte);
            ++q;
            continue;
        }
        // The first output byte sits at window position 4078. After one literal, a distance of 1
        // gives (1 + 4078 + 4096 - 1) % 4096 = 4078, stored as 0xEE and a high nibble of 0xF. A
        // distance of 4096 gives the position the next byte will be written to.
        const std::size_t position = (q + 4078 + 4096 - t.distance) % 4096;
        packed.push_back(static_cast<std::uint8_t>(position & 0xFF));
        packed.push_back(static_cast<std::uint8_t>((position >> 8) << 4 | (t.length - 3)));
        q += t.length;
    }
    return packed;
}

// `count` literals 0, 1, 2, ..., one reference, then `trailing` literals
// 0xA0, 0xA1, ...; trailing literals keep the reference far from the
// stream's end, where the unpacker takes its fast path.
Bytes literalsThenReference(std::size_t count, std::size_t distance, std::size_t length,
                            std::size_t trailing = 0) {
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < count; ++i) {
        // Values wrap at 256, so literal 4100 would again be 4; countingUpTo wraps the same way
        // and gives the matching expectation.
        tokens.push_back({true, static_cast<std::uint8_t>(i), 0, 0});
    }
    tokens.push_back({false, 0, distance, length});
    for (std::size_t i = 0; i < trailing; ++i) {
        tokens.push_back({true, static_cast<std::uint8_t>(0xA0 + i), 0, 0});
    }
    return encode(tokens);
}

// The expected output of the trailing literals that literalsThenReference adds, so both must start
// at 0xA0.
Bytes trailingLiterals(std::size_t count) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(0xA0 + i);
    }
    return bytes;
}

Bytes countingUpTo(std::size_t count) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i);
    }
    return bytes;
}

// The head is taken by value, so the shared counting arrays passed to it stay unchanged.
Bytes plus(Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

struct StreamCase {
    std::string name;
    Bytes packed;
    Bytes expected;
};

TEST(Lzss, UnpacksStreams) {
    const Bytes count9000 = countingUpTo(9000);
    const Bytes count4100 = countingUpTo(4100);
    // In the first case 0xEE, 0xFE is position 0xFEE = 4078 and length 14 + 3 = 17, which with the
    // literal makes 18 bytes. In the straddling case 0xEC, 0xF1 is position 4076 and length 4: two
    // spaces, then the two literals at 4078 and 4079. After 4,100 literals, a reference 4,096 back
    // starts at byte 4 and gives 4, 5, 6.
    const std::vector<StreamCase> cases = {
        {"literal then overlapping copy one byte back",
         {0x01, 0x41, 0xEE, 0xFE},
         repeated(18, 0x41)},
        {"reference into the space-filled window", {0x00, 0x00, 0x0F}, repeated(18, 0x20)},
        {"eight literals",
         {0xFF, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48},
         {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48}},
        {"flag byte with fewer literals than flags", {0xFF, 0x41, 0x42}, {0x41, 0x42}},
        {"a flag byte alone gives nothing", {0x00}, {}},
        {"empty stream", {}, {}},
        {"reference missing its second byte ends the stream", {0x01, 0x41, 0xEE}, {0x41}},
        {"reference straddling the start reads spaces first",
         {0x03, 0x41, 0x42, 0xEC, 0xF1},
         {0x41, 0x42, 0x20, 0x20, 0x41, 0x42}},
        {"9,000 literals then five repeats of the last", literalsThenReference(9000, 1, 5),
         plus(count9000, repeated(5, count9000.back()))},
        {"distance 0 means the full window, 4,096 back", literalsThenReference(4100, 4096, 3),
         plus(count4100, {4, 5, 6})},
        {"16 back, 16 long, far from the end", literalsThenReference(40, 16, 16, 40),
         plus(plus(countingUpTo(40),
                   {24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39}),
              trailingLiterals(40))},
        {"18 long, far from the end", literalsThenReference(40, 30, 18, 40),
         plus(plus(countingUpTo(40),
                   {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27}),
              trailingLiterals(40))},
        {"one back, far from the end", literalsThenReference(40, 1, 18, 40),
         plus(plus(countingUpTo(40), repeated(18, 39)), trailingLiterals(40))},
        {"into the spaces, far from the end", literalsThenReference(2, 4, 6, 40),
         plus(plus(countingUpTo(2), {0x20, 0x20, 0, 1, 0x20, 0x20}), trailingLiterals(40))},
        {"copy 20 back does not overlap", literalsThenReference(20, 20, 18),
         plus(countingUpTo(20), countingUpTo(18))},
        {"copy 16 back repeats its own first bytes", literalsThenReference(20, 16, 18),
         plus(countingUpTo(20), {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 4, 5})},
    };
    // 65,536 bytes of room is well above the longest expected output of 9,005, so these cases end
    // with the stream and not with the output.
    for (const auto& c : cases) {
        EXPECT_EQ(unpack(c.packed, 1 << 16), c.expected) << c.name;
    }
}

TEST(Lzss, StopsWhenTheOutputIsFull) {
    // A group of eight 18-byte references to the last byte: 17 stream bytes
    // that would give 144, repeated to suggest far more than fits.
    Bytes expanding = {0x01, 0x41};
    for (int group = 0; group < 1000; ++group) {
        expanding.push_back(0x00);
        for (int i = 0; i < 8; ++i) {
            expanding.push_back(0xEE);
            expanding.push_back(0xFF);
        }
    }
    struct Case {
        const char* name;
        Bytes packed;
        std::size_t capacity;
    };
    // The first stream would give 18 bytes and has room for 16, so it stops two bytes before the
    // reference ends; the second stops after five of its eight literals.
    const std::vector<Case> cases = {
        {"inside a reference", {0x01, 0x41, 0xEE, 0xFE}, 16},
        {"inside a run of literals", {0xFF, 1, 2, 3, 4, 5, 6, 7, 8}, 5},
        {"long before the stream ends", expanding, 4096},
    };
    for (const auto& c : cases) {
        // The 32 bytes past the span handed to the unpacker keep their 0xEE unless it writes
        // beyond its capacity.
        Bytes buffer(c.capacity + 32, 0xEE);
        const std::span<std::uint8_t> out(buffer.data(), c.capacity);
        EXPECT_EQ(UnpackLzss(c.packed, out), c.capacity) << c.name;
        const Bytes beyond(buffer.begin() + static_cast<std::ptrdiff_t>(c.capacity), buffer.end());
        EXPECT_EQ(beyond, repeated(32, 0xEE)) << c.name << ": wrote past the output";
    }
    // The loop checks counts and the bytes beyond; this checks that the part of the reference that
    // fits is really written.
    EXPECT_EQ(unpack({0x01, 0x41, 0xEE, 0xFE}, 16), repeated(16, 0x41));
}

TEST(LzssPacker, RoundTripsThroughTheUnpacker) {
    std::mt19937 random(7);
    Bytes noise(20000);
    for (auto& b : noise) {
        b = static_cast<std::uint8_t>(random());
    }
    Bytes blocks;
    for (int i = 0; i < 3000; ++i) {
        // Byte 9 repeats every seven blocks and byte 14 counts up, so the block 112 bytes back
        // differs only in its counter. That leaves long matches well inside the window without
        // making the data one plain run.
        const Bytes block = {0xFF, 0x00, 0x49, 0x92, 0x24,
                             0x49, 0x92, 0x24, 0x1F, static_cast<std::uint8_t>(i % 7),
                             0x00, 0xF8, 0xE4, 0xE4, static_cast<std::uint8_t>(i),
                             0x1B};
        blocks.insert(blocks.end(), block.begin(), block.end());
    }
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"noise", noise},
        {"one byte repeated", repeated(10000, 0x20)},
        {"repeating block data", blocks},
        {"short", {1, 2, 3}},
        {"empty", {}},
    };
    for (const auto& [name, data] : cases) {
        const Bytes packed = test::PackLzss(data);
        // The output has exactly the input's size, so a stream that unpacks to too few bytes fails
        // on length.
        EXPECT_EQ(unpack(packed, data.size()), data) << name;
    }
    // A packer that wrote only literals would pass the round trip too, at nine stream bytes for
    // every eight of input; this rules that out.
    EXPECT_LT(test::PackLzss(blocks).size(), blocks.size() / 2) << "the packer finds matches";
}

// The unpacker as the format describes it: a 4096-byte ring of spaces that
// every output byte also enters, first at position 4078.
Bytes ringUnpack(const Bytes& packed, std::size_t capacity) {
    std::vector<std::uint8_t> ring(4096, 0x20);
    std::size_t at = 4078;
    Bytes out;
    // Each byte enters the ring before the next one is read, which is what makes an overlapping
    // reference repeat its own output. The byte is passed by value, so a full-window reference
    // reads the old content of a slot before overwriting it.
    const auto emit = [&](std::uint8_t byte) {
        out.push_back(byte);
        ring[at] = byte;
        at = (at + 1) % 4096;
    };
    std::size_t r = 0;
    while (r < packed.size() && out.size() < capacity) {
        const unsigned flags = packed[r++];
        // Flag bits left over when the stream ends are ignored, so a last group may hold fewer
        // than eight tokens.
        for (unsigned bit = 0; bit < 8 && r < packed.size() && out.size() < capacity; ++bit) {
            if (flags & (1u << bit)) {
                emit(packed[r++]);
                continue;
            }
            // A reference needs two bytes; with one left the stream ends and the output so far
            // stands.
            if (packed.size() - r < 2) {
                return out;
            }
            // The first byte holds the low eight bits of the position and the high nibble of the
            // second holds the upper four: 0xEE, 0xFE gives 0x0EE | 0xF00 = 4078, and the low
            // nibble 14 gives length 17.
            const std::size_t position = packed[r] | (packed[r + 1] & 0xF0u) << 4;
            const std::size_t length = (packed[r + 1] & 15u) + 3;
            r += 2;
            // Capacity is checked for each byte, so a reference is cut short in the middle rather
            // than dropped whole.
            for (std::size_t k = 0; k < length && out.size() < capacity; ++k) {
                emit(ring[(position + k) % 4096]);
            }
        }
    }
    return out;
}

TEST(Lzss, RandomAndHostileStreamsMatchTheRingBufferUnpacker) {
    // The fixed seed gives the same streams on every run, so a failing case can be repeated.
    std::mt19937 random(1215);
    // The generator is taken by reference, so its state moves on from one stream to the next; a
    // copy would start later streams from the same numbers. Each value is cut to its low eight
    // bits.
    const auto bytes = [&](std::size_t count, auto&& make) {
        Bytes b(count);
        for (auto& x : b) {
            x = static_cast<std::uint8_t>(make());
        }
        return b;
    };
    Bytes blocks;
    for (int i = 0; i < 4000; ++i) {
        Bytes block = {0xFF, 0x00, 0, 0, 0, 0, 0, 0, 0x1F, 0x00, 0x00, 0xF8, 0, 0xE4, 0, 0x1B};
        // Three possible values here and a counter in byte 14 break up otherwise equal blocks, so
        // the packed stream mixes references with literals.
        block[12] = static_cast<std::uint8_t>(random() % 3);
        block[14] = static_cast<std::uint8_t>(i);
        blocks.insert(blocks.end(), block.begin(), block.end());
    }
    struct Case {
        std::string name;
        Bytes packed;
    };
    // Flag bytes drawn from a few values so that streams mix literal runs
    // with references of every distance, overlapping ones and ones that
    // reach into the window's spaces.
    const auto mostlyReferences = [&] {
        const std::uint8_t flags[] = {0x00, 0x01, 0x80, 0x10, 0xF0};
        return bytes(60000, [&] { return random() % 3 == 0 ? flags[random() % 5] : random(); });
    };
    const std::vector<Case> cases = {
        {"random bytes", bytes(60000, random)},
        {"mostly references", mostlyReferences()},
        {"short distances only", bytes(60000, [&] { return random() % 2 ? 0xFF : 0xEE; })},
        {"all references of one byte back", bytes(60000, [] { return 0xEF; })},
        {"packed block data", test::PackLzss(blocks)},
        {"packed noise", test::PackLzss(bytes(30000, random))},
    };
    for (const auto& c : cases) {
        // The full output length sets the capacities below: an exact fit, room to spare, one byte
        // short, half, and 17, which is less than a single longest reference.
        const std::size_t unbounded = ringUnpack(c.packed, SIZE_MAX).size();
        for (const std::size_t capacity :
             {unbounded, unbounded + 100, unbounded - 1, unbounded / 2, std::size_t{17}}) {
            // Guard bytes behind the span show any write beyond the capacity.
            Bytes buffer(capacity + 64, 0xEE);
            const std::span<std::uint8_t> out(buffer.data(), capacity);
            const std::size_t produced = UnpackLzss(c.packed, out);
            // The ring unpacker runs again with the same capacity, so both have to stop at the
            // same byte even inside a reference.
            const Bytes expected = ringUnpack(c.packed, capacity);
            // Fatal, because comparing contents means little once the lengths differ.
            ASSERT_EQ(produced, expected.size()) << c.name << ", room for " << capacity;
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin()))
                << c.name << ", room for " << capacity;
            // The check begins at the capacity and not at the produced count, so it says nothing
            // about unused room inside the output.
            EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(capacity),
                                    buffer.end(), [](std::uint8_t b) { return b == 0xEE; }))
                << c.name << ", room for " << capacity << ": wrote past the output";
        }
    }
}

}  // namespace
}  // namespace texmill
