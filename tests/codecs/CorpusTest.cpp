// Every PTX and DDS file of the test corpus, opened the way the programs
// open it (ReadTexture: classify the first 128 bytes, then read what the
// kind names), must end as the corpus README says: an image of the stated
// size or the stated refusal. Files the classification rejects are still
// handed to the games' reader of their folder's format, which must refuse
// them too. The fuzz regressions are replayed the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "codecs/ReadTexture.h"
#include "codecs/Zentra_PTX_Decode.h"
#include "codecs/formats/DdsHeader.h"
#include "codecs/formats/TextureKind.h"
#include "util/ByteSource.h"

#ifndef TEXMILL_FUZZ_REGRESSIONS
#error "TEXMILL_FUZZ_REGRESSIONS must name tests/fuzz-regressions"
#endif

namespace texmill {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct Outcome {
    int width = 0;
    int height = 0;
    std::optional<Refusal> refusal;

    bool operator==(const Outcome&) const = default;
};

Outcome opened(int width, int height) {
    return {width, height, std::nullopt};
}
Outcome refused(Refusal reason) {
    return {0, 0, reason};
}

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    if (o.refusal) {
        return out << "refused (reason " << static_cast<int>(*o.refusal) << ")";
    }
    return out << "opened " << o.width << "x" << o.height;
}

struct CorpusFile {
    std::string path;  // under tests/corpus
    std::string kind;  // what the classification says
    Outcome outcome;
};

const std::vector<CorpusFile>& corpusTable() {
    static const std::vector<CorpusFile> table = {
        {"ptx/valid/u32_2x1_pixel_order.ptx", "PTX", opened(2, 1)},
        {"ptx/valid/u24_2x1_pixel_order.ptx", "PTX", opened(2, 1)},
        {"ptx/valid/u32_16x8_3lv_fade10-20-30.ptx", "PTX", opened(16, 8)},
        {"ptx/valid/dxt5_16x16_3lv.ptx", "PTX", opened(16, 16)},
        {"ptx/valid/dxt1_16x16_3lv.ptx", "PTX", opened(16, 16)},
        {"ptx/valid/dxt5_16x16_packed.ptx", "PTX", opened(16, 16)},
        {"ptx/valid/dxt5_16x16_packed_refs.ptx", "PTX", opened(16, 16)},
        {"ptx/edge/lzss_literal_then_overlap_0141EEFE.ptx", "PTX", opened(4, 4)},
        {"ptx/edge/lzss_prefilled_window_00000F.ptx", "PTX", opened(4, 4)},
        {"ptx/edge/lzss_single_00_byte.ptx", "PTX", refused(Refusal::UnpacksShort)},
        {"ptx/edge/lzss_dangling_half_reference.ptx", "PTX", refused(Refusal::UnpacksShort)},
        {"ptx/bad/header_10_bytes.ptx", "PTX", refused(Refusal::HeaderTruncated)},
        {"ptx/bad/header_23_bytes.ptx", "PTX", refused(Refusal::HeaderTruncated)},
        {"ptx/bad/zero_width.ptx", "PTX", refused(Refusal::ZeroSide)},
        {"ptx/bad/zero_height.ptx", "PTX", refused(Refusal::ZeroSide)},
        {"ptx/bad/zero_by_zero_dxt.ptx", "PTX", refused(Refusal::ZeroSide)},
        {"ptx/bad/width_field_65544.ptx", "PTX", opened(8, 8)},
        {"ptx/bad/width_2049.ptx", "PTX", refused(Refusal::TooBig)},
        {"ptx/bad/width_65535_height_65535.ptx", "PTX", refused(Refusal::TooBig)},
        {"ptx/bad/ratio_3x2_fit_rule_div0.ptx", "PTX", opened(3, 2)},
        {"ptx/bad/side_6_mip_count_hang.ptx", "PTX", opened(6, 6)},
        {"ptx/bad/side_1_mip_count_hang.ptx", "PTX", opened(1, 1)},
        {"ptx/bad/dxt5_payload_truncated.ptx", "PTX", refused(Refusal::PayloadTruncated)},
        {"ptx/bad/uncompressed_rows_truncated.ptx", "PTX", refused(Refusal::PayloadTruncated)},
        {"ptx/bad/packed_size_negative.ptx", "PTX", refused(Refusal::BadPackedSize)},
        {"ptx/bad/packed_size_int_min.ptx", "PTX", refused(Refusal::BadPackedSize)},
        {"ptx/bad/packed_size_over_16MiB.ptx", "PTX", refused(Refusal::BadPackedSize)},
        {"ptx/bad/packed_size_beyond_file.ptx", "PTX", refused(Refusal::BadPackedSize)},
        {"ptx/bad/packed_unpacks_short.ptx", "PTX", refused(Refusal::UnpacksShort)},
        {"ptx/bad/lzss_expands_past_payload.ptx", "PTX", opened(64, 64)},
        {"ptx/bad/type0_and_packed.ptx", "PTX", opened(4, 4)},
        {"ptx/bad/type2_not_ptx.ptx", "", refused(Refusal::NotPtx)},
        {"ptx/bad/depth16_not_ptx.ptx", "", refused(Refusal::NotPtx)},
        {"ptx/bad/uncompressed_with_DXT5_at_84.ptx", "DXT", refused(Refusal::PayloadTruncated)},
        {"ptx/bad/level_count_255_one_level.ptx", "PTX", opened(4, 4)},
        {"ptx/bad/dxt1_side_below_4_2x2.ptx", "PTX", refused(Refusal::PayloadTruncated)},

        {"dds/dxt1-rgb-4bbp-noalpha_MipMaps-1.dds", "DXT", opened(256, 256)},
        {"dds/dxt3-argb-8bbp-explicitalpha_MipMaps-1.dds", "DXT", opened(256, 256)},
        {"dds/dxt5-argb-8bbp-interpolatedalpha_MipMaps-1.dds", "DXT", opened(256, 256)},
        {"dds/dxt5-colorblock-alpha-issue-4142.dds", "DXT", opened(4, 4)},
        {"dds/DXGI_FORMAT_BC7_UNORM_SRGB.dds", "", opened(16, 16)},
        {"dds/DXGI_FORMAT_R8G8B8A8_UNORM_SRGB.dds", "", opened(16, 16)},
        {"dds/argb-32bpp_MipMaps-1.dds", "", opened(256, 256)},
        {"dds/ati1.dds", "", opened(64, 64)},
        {"dds/ati2.dds", "", opened(256, 256)},
        {"dds/bc1.dds", "", opened(256, 256)},
        {"dds/bc1_typeless.dds", "", opened(256, 256)},
        {"dds/bc4_typeless.dds", "", opened(64, 64)},
        {"dds/bc4_unorm.dds", "", opened(64, 64)},
        {"dds/bc4u.dds", "", opened(64, 64)},
        {"dds/bc5_snorm.dds", "", refused(Refusal::UnsupportedKind)},
        {"dds/bc5_typeless.dds", "", opened(256, 256)},
        {"dds/bc5_unorm.dds", "", opened(256, 256)},
        {"dds/bc5s.dds", "", refused(Refusal::UnsupportedKind)},
        {"dds/bc5u.dds", "", opened(256, 256)},
        {"dds/bc6h.dds", "", refused(Refusal::UnsupportedKind)},
        {"dds/bc6h_sf.dds", "", refused(Refusal::UnsupportedKind)},
        {"dds/bc7-argb-8bpp_MipMaps-1.dds", "", opened(256, 256)},
        {"dds/bgr15.dds", "", opened(128, 128)},
        {"dds/hopper.dds", "", opened(128, 128)},
        {"dds/palette.dds", "", refused(Refusal::UnsupportedKind)},
        {"dds/timeout-041dd17dfde800360a47a172269df127af138c6b.dds", "",
         refused(Refusal::UnsupportedKind)},
        {"dds/timeout-52d106579505547091ef69b58341351a37c23e31.dds", "",
         refused(Refusal::UnsupportedKind)},
        {"dds/timeout-755a4d204f4208e3597ac3391edebee196462bd0.dds", "",
         refused(Refusal::UnsupportedKind)},
        {"dds/timeout-c60a3d7314213624607bfb3e38d551a8b24a7435.dds", "",
         refused(Refusal::UnsupportedKind)},
        {"dds/uncompressed_l.dds", "", opened(128, 128)},
        {"dds/uncompressed_la.dds", "", opened(128, 128)},
        // DXGI code 93 (B8G8R8X8 sRGB) over a quarter of the pixels it needs.
        {"dds/unimplemented_dxgi_format.dds", "", refused(Refusal::PayloadTruncated)},
        {"dds/unimplemented_pfflags.dds", "", refused(Refusal::UnsupportedKind)},
        {"dds/unimplemented_pixel_format.dds", "", refused(Refusal::UnsupportedKind)},
        {"dds/unsupported_bitcount.dds", "", refused(Refusal::UnsupportedKind)},
        {"dds/zero_mask_totals.dds", "", refused(Refusal::UnsupportedKind)},

        {"dds/crafted/nvcompress_bc3_1x1.dds", "DXT", opened(1, 1)},
        {"dds/crafted/nvcompress_bc3_2x2.dds", "DXT", opened(2, 2)},
        {"dds/crafted/nvcompress_bc3_4x4.dds", "DXT", opened(4, 4)},
        {"dds/crafted/nvcompress_bc3_6x6.dds", "DXT", opened(6, 6)},
        {"dds/crafted/nvcompress_bc3_8x2.dds", "DXT", opened(8, 2)},
        {"dds/crafted/nvcompress_bc3_8x8.dds", "DXT", opened(8, 8)},
        {"dds/crafted/nvcompress_bc3_10x8.dds", "DXT", opened(10, 8)},
        {"dds/crafted/nvcompress_bc3_16x16.dds", "DXT", opened(16, 16)},
        {"dds/crafted/nvcompress_bc3_256x64.dds", "DXT", opened(256, 64)},
        {"dds/crafted/nvcompress_bc3_2048x8.dds", "DXT", opened(2048, 8)},
        {"dds/crafted/nvcompress_bc1_6x6.dds", "DXT", opened(6, 6)},
        {"dds/crafted/nvcompress_bc1_8x8.dds", "DXT", opened(8, 8)},
        {"dds/crafted/nvcompress_bc2_6x6.dds", "DXT", opened(6, 6)},
        {"dds/crafted/nvcompress_bc2_8x8.dds", "DXT", opened(8, 8)},
        {"dds/crafted/header_only_declares_256x256.dds", "DXT", refused(Refusal::PayloadTruncated)},
        {"dds/crafted/blocks_truncated_half.dds", "DXT", refused(Refusal::PayloadTruncated)},
        {"dds/crafted/shorter_than_header_100_bytes.dds", "DXT", refused(Refusal::HeaderTruncated)},
        {"dds/crafted/width_field_65552.dds", "DXT", opened(16, 16)},
        {"dds/crafted/height_2049.dds", "DXT", refused(Refusal::TooBig)},
        {"dds/crafted/zero_width.dds", "DXT", refused(Refusal::ZeroSide)},
        {"dds/crafted/mipcount_255.dds", "DXT", opened(16, 16)},
        {"dds/crafted/mipcount_256_lowbyte_0.dds", "DXT", opened(16, 16)},
        {"dds/crafted/no_magic.dds", "DXT", opened(16, 16)},
        {"dds/crafted/header_size_0.dds", "DXT", opened(16, 16)},
        {"dds/crafted/fourcc_DXT2.dds", "", refused(Refusal::UnsupportedKind)},
        {"dds/crafted/fourcc_DXT3_on_dxt5_data.dds", "DXT", opened(16, 16)},
    };
    return table;
}

// "PTX", "DXT" for a DDS file, "" for neither.
std::string classify(const Bytes& file) {
    const std::optional<TextureKind> kind =
        ClassifyTexture(std::span(file).first(std::min<std::size_t>(file.size(), 128)));
    if (!kind) {
        return "";
    }
    return kind->container == Container::Ptx ? "PTX" : "DXT";
}

// Opens as the programs do, through ReadTexture, every file it classifies
// and every DDS file with the "DDS " magic and another pixel format, which
// it describes by its header. Any other file goes to the games' reader of
// its extension, which must refuse it too.
Outcome open(const Bytes& file, bool ddsExtension, ImageStore& store, test::RecordingSink& sink) {
    const std::string kind = classify(file);
    const auto refusal = test::RefusalOf([&] {
        if (!kind.empty() || (ddsExtension && HasDdsMagic(file))) {
            MemorySource source(file);
            ReadTexture(source, store);
            ++sink.calls;
        } else if (ddsExtension) {
            test::DecodeDdsBytes(file, DdsCode(file), store, sink);
        } else {
            test::DecodePtxBytes(file, store, sink);
        }
    });
    if (refusal) {
        return refused(refusal->reason());
    }
    return opened(store.ImageWidth, store.ImageHeight);
}

std::set<std::string> textureFilesUnder(const fs::path& root) {
    std::set<std::string> files;
    for (const char* folder : {"ptx", "dds"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string extension = entry.path().extension().string();
            if (entry.is_regular_file() && (extension == ".ptx" || extension == ".dds")) {
                files.insert(fs::relative(entry.path(), root).generic_string());
            }
        }
    }
    return files;
}

TEST(Corpus, EveryFileEndsAsItsReadmeSays) {
    const fs::path root = test::CorpusDir();
    ASSERT_FALSE(root.empty());
    std::set<std::string> listed;
    for (const auto& row : corpusTable()) {
        listed.insert(row.path);
        const Bytes file = test::ReadFileBytes(root / row.path);
        auto store = test::StoreWithPreviousImage();
        const auto before = test::Snapshot(*store);
        test::RecordingSink sink;
        EXPECT_EQ(classify(file), row.kind) << row.path;
        const Outcome outcome = open(file, row.path.ends_with(".dds"), *store, sink);
        EXPECT_EQ(outcome, row.outcome) << row.path;
        if (outcome.refusal) {
            EXPECT_TRUE(test::Snapshot(*store) == before)
                << row.path << ": refusal changed the store";
            EXPECT_EQ(sink.calls, 0) << row.path;
        } else {
            EXPECT_EQ(sink.calls, 1) << row.path;
        }
    }
    EXPECT_EQ(textureFilesUnder(root), listed)
        << "the table and the corpus folders list different files";
}

TEST(Corpus, DetailsTheReadmesState) {
    const fs::path root = test::CorpusDir();
    ASSERT_FALSE(root.empty());
    auto store = test::StoreWithPreviousImage();
    test::RecordingSink sink;
    for (const char* name : {"u24_2x1_pixel_order.ptx", "u32_2x1_pixel_order.ptx"}) {
        test::DecodePtxBytes(test::ReadFileBytes(root / "ptx/valid" / name), *store, sink);
        EXPECT_EQ(test::CellBytes(*store, 1, 1), (std::vector<int>{3, 2, 1, 4})) << name;
        EXPECT_EQ(test::CellBytes(*store, 1, 2), (std::vector<int>{7, 6, 5, 8})) << name;
    }

    test::DecodePtxBytes(test::ReadFileBytes(root / "ptx/valid/u32_16x8_3lv_fade10-20-30.ptx"),
                         *store, sink);
    EXPECT_EQ(sink.last, (FadeColour{10, 20, 30}));
    EXPECT_EQ(store->MipLevelCount, 3);

    struct Unpacked {
        const char* name;
        std::uint8_t byte;
    };
    for (const auto& u : {Unpacked{"lzss_literal_then_overlap_0141EEFE.ptx", 0x41},
                          Unpacked{"lzss_prefilled_window_00000F.ptx", 0x20}}) {
        test::DecodePtxBytes(test::ReadFileBytes(root / "ptx/edge" / u.name), *store, sink);
        const auto payload = store->ScratchBuffer.span(0, 16);
        EXPECT_TRUE(std::all_of(payload.begin(), payload.end(), [&](std::uint8_t b) {
            return b == u.byte;
        })) << u.name;
    }

    for (const auto& [name, mips] :
         std::map<std::string, int>{{"mipcount_255.dds", 255}, {"mipcount_256_lowbyte_0.dds", 0}}) {
        test::DecodeDdsBytes(test::ReadFileBytes(root / "dds/crafted" / name), "DXT5", *store,
                             sink);
        EXPECT_EQ(store->MipLevelCount, mips) << name;
    }
}

TEST(FuzzRegressions, EveryInputEndsInAnImageOrARefusal) {
    const fs::path root = TEXMILL_FUZZ_REGRESSIONS;
    auto store = test::StoreWithPreviousImage();
    test::RecordingSink sink;
    for (const char* folder : {"ptx", "dds"}) {
        ASSERT_TRUE(fs::is_directory(root / folder))
            << "regression folder missing: " << root / folder;
        for (const auto& entry : fs::directory_iterator(root / folder)) {
            if (entry.path().filename() == "README.md") {
                continue;
            }
            const Bytes file = test::ReadFileBytes(entry.path());
            SCOPED_TRACE(entry.path().string());
            if (std::string(folder) == "ptx") {
                test::RefusalOf([&] { test::DecodePtxBytes(file, *store, sink); });
                continue;
            }
            // The DDS target forces each block layout onto any header, and
            // hands every input to the open command's reading too.
            const std::vector<std::string> codes = {DdsCode(file), "DXT1", "DXT3", "DXT5"};
            for (const std::string& code : codes) {
                test::RefusalOf([&] { test::DecodeDdsBytes(file, code, *store, sink); });
            }
            MemorySource source(file);
            test::RefusalOf([&] { ReadTexture(source, *store); });
        }
    }
}

}  // namespace
}  // namespace texmill
