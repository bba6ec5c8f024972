// What the corpus READMEs say of particular files beyond their outcomes
// (which ReaderContractTest.cpp checks): the pixel order of the smallest
// PTX files, a written fade colour, what short LZSS streams unpack to, and
// the mip-map count a DDS header's low byte gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "CodecTestSupport.h"

namespace texmill {
namespace {

namespace fs = std::filesystem;

TEST(Corpus, DetailsTheReadmesState) {
    const fs::path root = test::CorpusDir();
    ASSERT_FALSE(root.empty());
    auto store = test::StoreWithPreviousImage();
    for (const char* name : {"u24_2x1_pixel_order.ptx", "u32_2x1_pixel_order.ptx"}) {
        test::DecodePtxBytes(test::ReadFileBytes(root / "ptx/valid" / name), *store);
        EXPECT_EQ(test::CellBytes(*store, 1, 1), (std::vector<int>{3, 2, 1, 4})) << name;
        EXPECT_EQ(test::CellBytes(*store, 1, 2), (std::vector<int>{7, 6, 5, 8})) << name;
    }

    const FadeColour fade = test::DecodePtxBytes(
        test::ReadFileBytes(root / "ptx/valid/u32_16x8_3lv_fade10-20-30.ptx"), *store);
    EXPECT_EQ(fade, (FadeColour{10, 20, 30}));
    EXPECT_EQ(store->MipLevelCount, 3);

    struct Unpacked {
        const char* name;
        std::uint8_t byte;
    };
    for (const auto& u : {Unpacked{"lzss_literal_then_overlap_0141EEFE.ptx", 0x41},
                          Unpacked{"lzss_prefilled_window_00000F.ptx", 0x20}}) {
        test::DecodePtxBytes(test::ReadFileBytes(root / "ptx/edge" / u.name), *store);
        const auto payload = store->ScratchBuffer.span(0, 16);
        EXPECT_TRUE(std::all_of(payload.begin(), payload.end(), [&](std::uint8_t b) {
            return b == u.byte;
        })) << u.name;
    }

    for (const auto& [name, mips] :
         std::map<std::string, int>{{"mipcount_255.dds", 255}, {"mipcount_256_lowbyte_0.dds", 0}}) {
        test::DecodeDdsBytes(test::ReadFileBytes(root / "dds/crafted" / name), "DXT5", *store);
        EXPECT_EQ(store->MipLevelCount, mips) << name;
    }
}

}  // namespace
}  // namespace texmill
