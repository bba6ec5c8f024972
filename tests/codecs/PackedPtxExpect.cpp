/*
 * Compares a packed PTX file with its plain twin in two ways. Both are first read whole and their
 * format, sides and level count compared; the packed file is then walked record by record, so that
 * its streams can be measured and unpacked on their own. Differing level counts end the comparison
 * early, since the later steps index both files alike. Most checks go on after a failure, so one
 * run can report several broken rules.
 */
#include "PackedPtxExpect.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>

#include "codecs/TextureLevels.h"
#include "codecs/check/TextureCheck.h"
#include "codecs/formats/LevelWalk.h"
#include "codecs/formats/Lzss.h"
#include "image/ByteBuffer.h"
#include "util/ByteSource.h"

namespace texmill::test {

namespace {

// Owns the two work buffers beside the levels read with them, so both files can be held at once
// without sharing a buffer. The source ends with the constructor.
struct ReadLevels {
    std::vector<std::uint8_t> out = std::vector<std::uint8_t>(ByteBuffer::kWorkspaceSize);
    std::vector<std::uint8_t> work = std::vector<std::uint8_t>(ByteBuffer::kWorkspaceSize);
    TextureLevels levels;

    explicit ReadLevels(const std::vector<std::uint8_t>& file) {
        MemorySource source(file);
        levels = ReadTextureLevels(source, ReadPolicy::Copy, {out, work});
    }
};

}  // namespace

int ExpectPackedLike(const std::vector<std::uint8_t>& packed,
                     const std::vector<std::uint8_t>& plain) {
    const auto fromPacked = std::make_unique<ReadLevels>(packed);
    const auto fromPlain = std::make_unique<ReadLevels>(plain);
    const TextureLevels& a = fromPacked->levels;
    const TextureLevels& b = fromPlain->levels;
    EXPECT_EQ(a.format, b.format);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.levels, b.levels);
    EXPECT_LE(packed.size(), plain.size());
    // An EXPECT does not stop the function, and going on could ask the plain file for a level it
    // lacks.
    if (a.levels != b.levels) {
        return 0;
    }
    // The same headers but for the records: the plain file's layout is the
    // packed one's with every level stored as it is.
    EXPECT_TRUE(std::equal(packed.begin(), packed.begin() + 16, plain.begin()));

    MemorySource source(packed);
    const LevelChain chain{a.format, a.masks, a.width, a.height, a.levels, true};
    const LevelWalk walk = WalkPtxLevels(source, chain, ByteBuffer::kWorkspaceSize);
    EXPECT_TRUE(walk.complete(chain));
    EXPECT_EQ(walk.end, packed.size()) << "bytes after the last level";
    int packedLevels = 0;
    for (const LevelSpan& span : walk.levels) {
        SCOPED_TRACE("level " + std::to_string(span.index));
        const auto level = b.level(span.index);
        EXPECT_EQ(span.record.payloadSize, level.size());
        // A packed size of 0 marks a level stored as it is: there is no stream to test.
        if (span.record.packedSize == 0) {
            continue;
        }
        ++packedLevels;
        const std::span<const std::uint8_t> stream(packed.data() + span.dataAt,
                                                   static_cast<std::size_t>(span.stored));
        EXPECT_LT(stream.size(), level.size());
        const LzssShape shape = MeasureLzss(stream);
        EXPECT_EQ(shape.produced, level.size());
        EXPECT_EQ(shape.leftover, 0u);
        // The 32 spare bytes let a stream that yields too much show it, instead of being cut at
        // the level's end. Shrinking to the returned count makes the comparison cover length as
        // well as content.
        std::vector<std::uint8_t> unpacked(level.size() + 32, 0xEE);
        unpacked.resize(UnpackLzss(stream, unpacked));
        EXPECT_TRUE(std::equal(unpacked.begin(), unpacked.end(), level.begin(), level.end()))
            << "the stream does not unpack to the level";
    }
    for (int i = 0; i < a.levels; ++i) {
        const auto x = a.level(i);
        const auto y = b.level(i);
        EXPECT_TRUE(std::equal(x.begin(), x.end(), y.begin(), y.end())) << "level " << i;
    }
    MemorySource checked(packed);
    for (const Finding& finding : CheckTexture(checked, NamedAs::Ptx)) {
        EXPECT_EQ(finding.severity, Severity::Note)
            << FindingName(finding.kind) << ": " << finding.text;
    }
    // Also 0 after the early return, but the running test has then already failed.
    return packedLevels;
}

}  // namespace texmill::test
