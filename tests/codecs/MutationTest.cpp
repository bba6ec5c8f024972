// Every byte of a few small valid files, inverted, zeroed, set to 255 and
// with each bit flipped: the reader may refuse, but must not crash, and
// either way it keeps its promise: a refusal leaves the store as it was, an
// accepted file takes the sides its header gives. Only refusals are caught:
// an index out of range inside a reader fails the test.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "PtxFixtures.h"
#include "TextureBuilder.h"
#include "codecs/Zentra_PTX_Decode.h"
#include "codecs/formats/DdsHeader.h"

namespace texmill {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A payload with runs, so the packed stream holds references as well as literals.
Bytes dxt5Payload8x8() {
    Bytes payload = test::FourFlatBlocks(true);
    payload[20] = 0x8F;
    payload[21] = 0xC6;
    return payload;
}

struct BaseFile {
    std::string name;
    Bytes file;
    bool dds;
    int width, height;  // as the header's low 16 bits give them
};

std::vector<BaseFile> baseFiles() {
    test::PtxDescription packed;
    packed.width = 8;
    packed.height = 8;
    test::PtxDescription raw;
    raw.type = 0;
    raw.width = 3;
    raw.height = 2;
    Bytes pixels(3 * 2 * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<std::uint8_t>(i * 11);
    }
    test::DdsDescription dds;
    dds.width = 8;
    dds.height = 8;
    return {
        {"packed DXT5 PTX", test::BuildPackedPtx(packed, dxt5Payload8x8()), false, 8, 8},
        {"uncompressed PTX", test::BuildPtx(raw, pixels), false, 3, 2},
        {"DXT5 DDS", test::BuildDds(dds, dxt5Payload8x8()), true, 8, 8},
    };
}

TEST(Mutations, EveryByteMutatedEndsInAnImageOrACleanRefusal) {
    auto store = test::StoreWithPreviousImage();
    for (const auto& base : baseFiles()) {
        int accepted = 0;
        int refused = 0;
        for (const Bytes& mutant : test::MutationsOf(base.file)) {
            const auto before = test::Snapshot(*store);
            test::RecordingSink sink;
            const auto refusal = test::RefusalOf([&] {
                if (base.dds) {
                    test::DecodeDdsBytes(mutant, DdsCode(mutant), *store, sink);
                } else {
                    test::DecodePtxBytes(mutant, *store, sink);
                }
            });
            if (refusal) {
                ++refused;
                ASSERT_TRUE(test::Snapshot(*store) == before)
                    << base.name << ": refusal changed the store: " << refusal->what();
                ASSERT_EQ(sink.calls, 0) << base.name;
                continue;
            }
            ++accepted;
            ASSERT_EQ(sink.calls, 1) << base.name;
            const std::size_t widthAt = base.dds ? 16 : 4;
            const std::size_t heightAt = base.dds ? 12 : 8;
            ASSERT_EQ(store->ImageWidth, mutant[widthAt] | mutant[widthAt + 1] << 8) << base.name;
            ASSERT_EQ(store->ImageHeight, mutant[heightAt] | mutant[heightAt + 1] << 8)
                << base.name;
            // Put the previous image back so the next refusal is checked against it.
            test::ShowPreviousImage(*store);
        }
        std::cout << base.name << ": " << accepted << " mutants accepted, " << refused
                  << " refused\n";
        EXPECT_GT(refused, 0) << base.name;
        EXPECT_GT(accepted, 0) << base.name;
    }
}

}  // namespace
}  // namespace texmill
