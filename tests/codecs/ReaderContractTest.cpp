// The reader contract (ReaderContract.h) run over every reader: the PTX and
// DDS readings of the open command, the block copy's reading of every
// level, the TGA import and the BMP header checks. The PTX, DDS and
// every-level rows are built here; the open command classifies the first
// 128 bytes and reads what the classification names, so its rows also state
// what each corpus file is taken for.
#include "ReaderContract.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "PtxFixtures.h"
#include "TextureBuilder.h"
#include "codecs/ReadTexture.h"
#include "codecs/TextureLevels.h"
#include "codecs/Zentra_PTX_Decode.h"
#include "codecs/formats/DdsHeader.h"
#include "codecs/formats/TextureKind.h"
#include "util/ByteSource.h"

#ifndef TEXMILL_FUZZ_REGRESSIONS
#error "TEXMILL_FUZZ_REGRESSIONS must name tests/fuzz-regressions"
#endif

namespace texmill::test {

// Sits outside the unnamed namespace so that gtest can find it and print a failed comparison as,
// say, "PTX opened 16x8" instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    if (!o.kind.empty()) {
        out << o.kind << " ";
    }
    // A refused outcome has no sides worth printing, so this returns before they are written.
    if (o.refusal) {
        return out << "refused (reason " << static_cast<int>(*o.refusal) << ")";
    }
    out << "opened " << o.width << "x" << o.height;
    // Zero bits means the reading states no depth, so the depth is left out.
    return o.bits != 0 ? out << " at " << o.bits << " bits" : out;
}

// Reads two bytes, low one first: 08 01 gives 8 | 1 << 8 = 264. Both bytes must lie inside the
// vector, otherwise the result is 0 and nothing past the end is touched.
int Le16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return at + 1 < bytes.size() ? bytes[at] | bytes[at + 1] << 8 : 0;
}

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------------------
// The readings

// The open command: the file's kind from its first bytes, then its first
// level read.
Outcome openTexture(std::span<const std::uint8_t> bytes, ImageStore& store) {
    Outcome outcome;
    // Taken before the read, so a refused file still reports its kind. The min is needed because
    // first() may not ask for more bytes than the span has: a 10-byte file is classified by its 10
    // bytes. With no classification the kind stays empty, which does not stop ReadTexture from
    // opening the file.
    if (const auto kind = ClassifyTexture(bytes.first(std::min(bytes.size(), kClassifyBytes)))) {
        outcome.kind = ContainerName(kind->container);
    }
    MemorySource source(bytes);
    TextureRead read;
    // The refusal is caught here and stored in the outcome rather than passed on, so the kind
    // found above is kept beside the reason.
    if (const auto refusal = RefusalOf([&] { read = ReadTexture(source, store); })) {
        outcome.refusal = refusal->reason();
        return outcome;
    }
    // These sides come from the properties the read returns, whereas readPtx and ddsAs take theirs
    // from the store.
    outcome.width = read.properties.ImageWidth;
    outcome.height = read.properties.ImageHeight;
    return outcome;
}

Outcome readPtx(std::span<const std::uint8_t> bytes, ImageStore& store) {
    // Goes straight to the decoder with no classification first, so files of another kind reach it
    // too. A refusal leaves this function as an exception and is caught in readKeepingTheContract.
    DecodePtxBytes(bytes, store);
    return Opened(store.ImageWidth, store.ImageHeight);
}

// The DDS reader with a block layout forced onto any header, as the fuzz
// target forces it; nullopt takes the layout the file's own code names.
Reading ddsAs(std::optional<PixelFormat> format) {
    // The lambda captures the format by value because the Reading is kept in a row and called long
    // after this function has returned.
    return {format ? std::string("DDS read as ") + FormatName(*format) : "DDS by its own code",
            [format](std::span<const std::uint8_t> bytes, ImageStore& store) {
                MemorySource source(bytes);
                // Without a forced format the code is looked up in the bytes of each call, so a
                // mutant with a changed code is read by the changed one.
                DecodeDDS(source, format ? std::string(FormatInfo(*format).fourCC) : DdsCode(bytes),
                          store);
                return Opened(store.ImageWidth, store.ImageHeight);
            }};
}

// The block copy's reading: every level, into the store's work buffers.
Outcome readEveryLevel(std::span<const std::uint8_t> bytes, ImageStore& store) {
    MemorySource source(bytes);
    // Both work buffers are lent at their full size. The result describes the chain, so the sides
    // returned below come from it and not from the store's image fields.
    const TextureLevels read =
        ReadTextureLevels(source, ReadPolicy::Copy,
                          {store.ScratchBuffer.span(0, store.ScratchBuffer.size()),
                           store.PackedBuffer.span(0, store.PackedBuffer.size())});
    // Records a failure without throwing, so an empty chain fails the test but is not mistaken for
    // a refusal.
    if (read.levels < 1) {
        ADD_FAILURE() << "a chain read with no level";
    }
    return Opened(read.width, read.height);
}

// ---------------------------------------------------------------------------
// The files

CorpusFile file(const std::string& path, const std::string& kind, Outcome outcome) {
    // The outcome is a copy, so the kind can be added to what Opened or Refused built without
    // either of them needing to know it.
    outcome.kind = kind;
    return {path, outcome};
}

std::vector<CorpusFile> ptxCorpus() {
    // Sides count by their low 16 bits: a width field of 65544 is 65536 + 8 and opens as 8, while
    // 2049 fits in 16 bits and is refused as too big.
    return {
        file("ptx/valid/u32_2x1_pixel_order.ptx", "PTX", Opened(2, 1)),
        file("ptx/valid/u24_2x1_pixel_order.ptx", "PTX", Opened(2, 1)),
        file("ptx/valid/u32_16x8_3lv_fade10-20-30.ptx", "PTX", Opened(16, 8)),
        file("ptx/valid/dxt5_16x16_3lv.ptx", "PTX", Opened(16, 16)),
        file("ptx/valid/dxt1_16x16_3lv.ptx", "PTX", Opened(16, 16)),
        file("ptx/valid/dxt5_16x16_packed.ptx", "PTX", Opened(16, 16)),
        file("ptx/valid/dxt5_16x16_packed_refs.ptx", "PTX", Opened(16, 16)),
        file("ptx/edge/lzss_literal_then_overlap_0141EEFE.ptx", "PTX", Opened(4, 4)),
        file("ptx/edge/lzss_prefilled_window_00000F.ptx", "PTX", Opened(4, 4)),
        file("ptx/edge/lzss_single_00_byte.ptx", "PTX", Refused(Refusal::UnpacksShort)),
        file("ptx/edge/lzss_dangling_half_reference.ptx", "PTX", Refused(Refusal::UnpacksShort)),
        file("ptx/bad/header_10_bytes.ptx", "PTX", Refused(Refusal::HeaderTruncated)),
        file("ptx/bad/header_23_bytes.ptx", "PTX", Refused(Refusal::HeaderTruncated)),
        file("ptx/bad/zero_width.ptx", "PTX", Refused(Refusal::ZeroSide)),
        file("ptx/bad/zero_height.ptx", "PTX", Refused(Refusal::ZeroSide)),
        file("ptx/bad/zero_by_zero_dxt.ptx", "PTX", Refused(Refusal::ZeroSide)),
        file("ptx/bad/width_field_65544.ptx", "PTX", Opened(8, 8)),
        file("ptx/bad/width_2049.ptx", "PTX", Refused(Refusal::TooBig)),
        file("ptx/bad/width_65535_height_65535.ptx", "PTX", Refused(Refusal::TooBig)),
        file("ptx/bad/ratio_3x2_fit_rule_div0.ptx", "PTX", Opened(3, 2)),
        file("ptx/bad/side_6_mip_count_hang.ptx", "PTX", Opened(6, 6)),
        file("ptx/bad/side_1_mip_count_hang.ptx", "PTX", Opened(1, 1)),
        file("ptx/bad/dxt5_payload_truncated.ptx", "PTX", Refused(Refusal::PayloadTruncated)),
        file("ptx/bad/uncompressed_rows_truncated.ptx", "PTX", Refused(Refusal::PayloadTruncated)),
        file("ptx/bad/packed_size_negative.ptx", "PTX", Refused(Refusal::BadPackedSize)),
        file("ptx/bad/packed_size_int_min.ptx", "PTX", Refused(Refusal::BadPackedSize)),
        file("ptx/bad/packed_size_over_16MiB.ptx", "PTX", Refused(Refusal::BadPackedSize)),
        file("ptx/bad/packed_size_beyond_file.ptx", "PTX", Refused(Refusal::BadPackedSize)),
        file("ptx/bad/packed_unpacks_short.ptx", "PTX", Refused(Refusal::UnpacksShort)),
        file("ptx/bad/lzss_expands_past_payload.ptx", "PTX", Opened(64, 64)),
        file("ptx/bad/type0_and_packed.ptx", "PTX", Opened(4, 4)),
        file("ptx/bad/type2_not_ptx.ptx", "", Refused(Refusal::UnsupportedKind)),
        file("ptx/bad/depth16_not_ptx.ptx", "", Refused(Refusal::UnsupportedKind)),
        file("ptx/bad/uncompressed_with_DXT5_at_84.ptx", "DDS", Refused(Refusal::PayloadTruncated)),
        file("ptx/bad/level_count_255_one_level.ptx", "PTX", Opened(4, 4)),
        file("ptx/bad/dxt1_side_below_4_2x2.ptx", "PTX", Refused(Refusal::PayloadTruncated)),
    };
}

// An empty kind is not a refusal: many rows, such as ati1.dds, have none and still open, because
// ReadTexture handles formats that the classification does not name.
std::vector<CorpusFile> ddsCorpus() {
    // As with PTX, the low 16 bits of a side decide: a width field of 65552 is 65536 + 16 and
    // opens as 16. The 100-byte file is still classed as DDS, and it is the reader that finds its
    // header too short.
    return {
        file("dds/dxt1-rgb-4bbp-noalpha_MipMaps-1.dds", "DDS", Opened(256, 256)),
        file("dds/dxt3-argb-8bbp-explicitalpha_MipMaps-1.dds", "DDS", Opened(256, 256)),
        file("dds/dxt5-argb-8bbp-interpolatedalpha_MipMaps-1.dds", "DDS", Opened(256, 256)),
        file("dds/dxt5-colorblock-alpha-issue-4142.dds", "DDS", Opened(4, 4)),
        file("dds/DXGI_FORMAT_BC7_UNORM_SRGB.dds", "", Opened(16, 16)),
        file("dds/DXGI_FORMAT_R8G8B8A8_UNORM_SRGB.dds", "", Opened(16, 16)),
        file("dds/argb-32bpp_MipMaps-1.dds", "", Opened(256, 256)),
        file("dds/ati1.dds", "", Opened(64, 64)),
        file("dds/ati2.dds", "", Opened(256, 256)),
        file("dds/bc1.dds", "", Opened(256, 256)),
        file("dds/bc1_typeless.dds", "", Opened(256, 256)),
        file("dds/bc4_typeless.dds", "", Opened(64, 64)),
        file("dds/bc4_unorm.dds", "", Opened(64, 64)),
        file("dds/bc4u.dds", "", Opened(64, 64)),
        file("dds/bc5_snorm.dds", "", Refused(Refusal::UnsupportedKind)),
        file("dds/bc5_typeless.dds", "", Opened(256, 256)),
        file("dds/bc5_unorm.dds", "", Opened(256, 256)),
        file("dds/bc5s.dds", "", Refused(Refusal::UnsupportedKind)),
        file("dds/bc5u.dds", "", Opened(256, 256)),
        file("dds/bc6h.dds", "", Refused(Refusal::UnsupportedKind)),
        file("dds/bc6h_sf.dds", "", Refused(Refusal::UnsupportedKind)),
        file("dds/bc7-argb-8bpp_MipMaps-1.dds", "", Opened(256, 256)),
        file("dds/bgr15.dds", "", Opened(128, 128)),
        file("dds/hopper.dds", "", Opened(128, 128)),
        file("dds/palette.dds", "", Refused(Refusal::UnsupportedKind)),
        file("dds/timeout-041dd17dfde800360a47a172269df127af138c6b.dds", "",
             Refused(Refusal::UnsupportedKind)),
        file("dds/timeout-52d106579505547091ef69b58341351a37c23e31.dds", "",
             Refused(Refusal::UnsupportedKind)),
        file("dds/timeout-755a4d204f4208e3597ac3391edebee196462bd0.dds", "",
             Refused(Refusal::UnsupportedKind)),
        file("dds/timeout-c60a3d7314213624607bfb3e38d551a8b24a7435.dds", "",
             Refused(Refusal::UnsupportedKind)),
        file("dds/uncompressed_l.dds", "", Opened(128, 128)),
        file("dds/uncompressed_la.dds", "", Opened(128, 128)),
        // DXGI code 93 (B8G8R8X8 sRGB) over a quarter of the pixels it needs.
        file("dds/unimplemented_dxgi_format.dds", "", Refused(Refusal::PayloadTruncated)),
        file("dds/unimplemented_pfflags.dds", "", Refused(Refusal::UnsupportedKind)),
        file("dds/unimplemented_pixel_format.dds", "", Refused(Refusal::UnsupportedKind)),
        file("dds/unsupported_bitcount.dds", "", Refused(Refusal::UnsupportedKind)),
        file("dds/zero_mask_totals.dds", "", Refused(Refusal::UnsupportedKind)),

        file("dds/crafted/nvcompress_bc3_1x1.dds", "DDS", Opened(1, 1)),
        file("dds/crafted/nvcompress_bc3_2x2.dds", "DDS", Opened(2, 2)),
        file("dds/crafted/nvcompress_bc3_4x4.dds", "DDS", Opened(4, 4)),
        file("dds/crafted/nvcompress_bc3_6x6.dds", "DDS", Opened(6, 6)),
        file("dds/crafted/nvcompress_bc3_8x2.dds", "DDS", Opened(8, 2)),
        file("dds/crafted/nvcompress_bc3_8x8.dds", "DDS", Opened(8, 8)),
        file("dds/crafted/nvcompress_bc3_10x8.dds", "DDS", Opened(10, 8)),
        file("dds/crafted/nvcompress_bc3_16x16.dds", "DDS", Opened(16, 16)),
        file("dds/crafted/nvcompress_bc3_256x64.dds", "DDS", Opened(256, 64)),
        file("dds/crafted/nvcompress_bc3_2048x8.dds", "DDS", Opened(2048, 8)),
        file("dds/crafted/nvcompress_bc1_6x6.dds", "DDS", Opened(6, 6)),
        file("dds/crafted/nvcompress_bc1_8x8.dds", "DDS", Opened(8, 8)),
        file("dds/crafted/nvcompress_bc2_6x6.dds", "DDS", Opened(6, 6)),
        file("dds/crafted/nvcompress_bc2_8x8.dds", "DDS", Opened(8, 8)),
        file("dds/crafted/header_only_declares_256x256.dds", "DDS",
             Refused(Refusal::PayloadTruncated)),
        file("dds/crafted/blocks_truncated_half.dds", "DDS", Refused(Refusal::PayloadTruncated)),
        file("dds/crafted/shorter_than_header_100_bytes.dds", "DDS",
             Refused(Refusal::HeaderTruncated)),
        file("dds/crafted/width_field_65552.dds", "DDS", Opened(16, 16)),
        file("dds/crafted/height_2049.dds", "DDS", Refused(Refusal::TooBig)),
        file("dds/crafted/zero_width.dds", "DDS", Refused(Refusal::ZeroSide)),
        file("dds/crafted/mipcount_255.dds", "DDS", Opened(16, 16)),
        file("dds/crafted/mipcount_256_lowbyte_0.dds", "DDS", Opened(16, 16)),
        file("dds/crafted/no_magic.dds", "DDS", Opened(16, 16)),
        file("dds/crafted/header_size_0.dds", "DDS", Opened(16, 16)),
        file("dds/crafted/fourcc_DXT2.dds", "", Refused(Refusal::UnsupportedKind)),
        file("dds/crafted/fourcc_DXT3_on_dxt5_data.dds", "DDS", Opened(16, 16)),
    };
}

// A payload with runs, so the packed stream holds references as well as literals.
Bytes dxt5Payload8x8() {
    // The two changed bytes fall at offsets 4 and 5 of the second 16-byte block, among its alpha
    // indices. The first block stays flat, and chainBases copies that one for its smaller levels.
    Bytes payload = FourFlatBlocks(true);
    payload[20] = 0x8F;
    payload[21] = 0xC6;
    return payload;
}

// Only the low halves of the two side fields are read, as the reader does. A mutant whose width is
// 8 with byte 6 set to 255 is therefore still expected to open 8 wide.
Outcome ptxSides(const Bytes& file) {
    return Opened(Le16(file, 4), Le16(file, 8));
}

// A DDS header stores the height before the width, hence offset 16 for the first argument and 12
// for the second.
Outcome ddsSides(const Bytes& file) {
    return Opened(Le16(file, 16), Le16(file, 12));
}

std::vector<MutationBase> ptxBases() {
    PtxDescription packed;
    packed.width = 8;
    packed.height = 8;
    // Type 0 takes the uncompressed path. Sides of 3 and 2 differ from each other, so a swap of
    // width and height would show in the comparison.
    PtxDescription raw;
    raw.type = 0;
    raw.width = 3;
    raw.height = 2;
    Bytes pixels(3 * 2 * 4);
    // The 24 bytes run from 0 to 23 * 11 = 253, so none wraps and all of them differ.
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<std::uint8_t>(i * 11);
    }
    return {
        {"packed DXT5 PTX", BuildPackedPtx(packed, dxt5Payload8x8()), ptxSides},
        {"uncompressed PTX", BuildPtx(raw, pixels), ptxSides},
    };
}

std::vector<MutationBase> ddsBases() {
    DdsDescription dxt5;
    dxt5.width = 8;
    dxt5.height = 8;
    DdsDescription bc7;
    bc7.code = "DX10";
    // 98 is the DXGI number of BC7_UNORM; the code "DX10" tells the reader to look for it in the
    // extra header.
    bc7.dx10 = Dx10Description{98};
    bc7.width = 8;
    bc7.height = 4;
    // 8x4 pixels are two 4x4 blocks of 16 bytes each.
    Bytes bc7Blocks(32);
    for (std::size_t i = 0; i < bc7Blocks.size(); ++i) {
        // The + 1 makes the first byte of both blocks odd (1 and 81), which selects BC7 mode 0.
        // Without it the first block would start with 0, which names no mode.
        bc7Blocks[i] = static_cast<std::uint8_t>(i * 37 + 1);
    }
    DdsDescription masked;
    // Built with an explicit count because a literal of zero characters would end at the first one
    // and leave the string empty. With no code in the header, the masks below describe the pixels.
    masked.code = std::string(4, '\0');
    masked.pixelFlags = 0x41;
    masked.bitCount = 16;
    // Four masks of four bits each, in the order red, green, blue, alpha. Together they cover all
    // 16 bits with no overlap.
    masked.masks[0] = 0xF00;
    masked.masks[1] = 0xF0;
    masked.masks[2] = 0xF;
    masked.masks[3] = 0xF000;
    masked.width = 3;
    masked.height = 2;
    // The masked file holds 3 * 2 pixels of two bytes, hence its 12 bytes of payload.
    return {
        {"DXT5 DDS", BuildDds(dxt5, dxt5Payload8x8()), ddsSides},
        {"DX10 BC7", BuildDds(bc7, bc7Blocks), ddsSides},
        {"A4R4G4B4", BuildDds(masked, Bytes(12, 0x5A)), ddsSides},
    };
}

// Chains of three levels, the largest one packed in the PTX file.
std::vector<MutationBase> chainBases() {
    PtxDescription packed;
    packed.width = 8;
    packed.height = 8;
    packed.levelCount = 3;
    const Bytes payload = dxt5Payload8x8();
    Bytes ptx = BuildPackedPtx(packed, payload);
    // One 16-byte block serves both smaller levels: 4x4 fills it exactly, and 2x2 still takes a
    // whole block.
    const Bytes block(payload.begin(), payload.begin() + 16);
    for (int level = 1; level < 3; ++level) {
        // Each smaller level starts with eight bytes of its own. The 16 matches the length of the
        // block after them and must change with it.
        ptx.insert(ptx.end(), {16, 0, 0, 0, 0, 0, 0, 0});
        ptx.insert(ptx.end(), block.begin(), block.end());
    }
    // The DDS levels are 8x4, 4x2 and 2x1. In DXT1 they take two, one and one blocks of 8 bytes,
    // which is the 32 bytes that four blocks supply.
    return {
        {"PTX chain", ptx, ptxSides},
        {"DDS chain", BuildDds({8, 4, 3, "DXT1"}, FourFlatBlocks(false)), ddsSides},
    };
}

std::vector<ReaderRow> readerRows() {
    // The open command must stay first in the PTX and DDS rows: the corpus test compares only
    // reading 0 with the stated outcomes. The every-level row states none, so its files are
    // checked against the contract alone.
    const Reading open{"open command", openTexture};
    return {
        {"Ptx", {"ptx"}, {open, {"PTX reader", readPtx}}, ptxCorpus(), ptxBases()},
        {"Dds",
         {"dds"},
         {open, ddsAs(std::nullopt), ddsAs(PixelFormat::Dxt1), ddsAs(PixelFormat::Dxt3),
          ddsAs(PixelFormat::Dxt5)},
         ddsCorpus(),
         ddsBases()},
        {"EveryLevel", {"ptx", "dds"}, {{"every-level reading", readEveryLevel}}, {}, chainBases()},
        TgaReaderRow(),
        BmpReaderRow(),
    };
}

// ---------------------------------------------------------------------------
// The contract

// Reads `bytes` and checks what every reading promises whatever the bytes:
// a refusal leaves the store as it was. An accepted file's image is then
// replaced by the previous one again, so the next refusal is checked
// against it.
Outcome readKeepingTheContract(const Reading& reading, std::span<const std::uint8_t> bytes,
                               ImageStore& store) {
    // Taken before the read, since the reader works on this same store and a refusal can be judged
    // only against its earlier state.
    const StoreSnapshot before = Snapshot(store);
    Outcome outcome;
    // A refusal arrives in one of two ways: thrown, as by readPtx, or already stored in the
    // outcome, as by openTexture. Both are brought to the same form here, so the check below
    // covers them alike.
    if (const auto refusal = RefusalOf([&] { outcome = reading.read(bytes, store); })) {
        outcome = Refused(refusal->reason());
    }
    if (outcome.refusal) {
        EXPECT_TRUE(Snapshot(store) == before) << reading.name << ": the refusal changed the store";
    } else {
        ShowPreviousImage(store);
    }
    return outcome;
}

// The row's files under `root`: those named with a folder's extension.
std::set<std::string> filesOf(const ReaderRow& row, const fs::path& root) {
    // A set, so the order in which the file system lists entries does not matter when it is
    // compared with the table's paths.
    std::set<std::string> files;
    for (const std::string& folder : row.folders) {
        EXPECT_TRUE(fs::is_directory(root / folder)) << "folder missing: " << root / folder;
        // The expectation above only records the failure. Without this skip the iterator would
        // throw on the missing folder and the remaining folders would not be listed.
        if (!fs::is_directory(root / folder)) {
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            // The extension test leaves out readmes and the PNG pictures stored beside the DDS
            // files.
            if (entry.is_regular_file() && entry.path().extension() == "." + folder) {
                // Paths are relative to the root and use forward slashes on every platform, so
                // they match the table's spelling, such as "dds/crafted/zero_width.dds".
                files.insert(fs::relative(entry.path(), root).generic_string());
            }
        }
    }
    return files;
}

// Holds no state: each test makes its own store, so nothing carries over from one test to another.
class ReaderContract : public ::testing::TestWithParam<ReaderRow> {};

TEST_P(ReaderContract, CorpusFilesEndAsTheirReadmesSay) {
    const ReaderRow& row = GetParam();
    const fs::path root = CorpusDir();
    ASSERT_FALSE(root.empty());
    const std::set<std::string> present = filesOf(row, root);
    // Without this, an empty corpus would let a row with no table pass without reading anything.
    ASSERT_FALSE(present.empty()) << "no corpus file for " << row.name;
    std::map<std::string, Outcome> stated;
    for (const CorpusFile& file : row.corpus) {
        stated[file.path] = file.outcome;
    }
    std::set<std::string> listed;
    for (const auto& entry : stated) {
        listed.insert(entry.first);
    }
    // Compared in both directions: a new corpus file without a row fails, and so does a row whose
    // file is gone.
    if (!stated.empty()) {
        EXPECT_EQ(listed, present) << "the table and the corpus folders list different files";
    }
    auto store = StoreWithPreviousImage();
    // With a table the loop follows its rows; without one it takes whatever the folders hold.
    for (const std::string& path : stated.empty() ? present : listed) {
        SCOPED_TRACE(path);
        const Bytes bytes = ReadFileBytes(root / path);
        for (std::size_t r = 0; r < row.readings.size(); ++r) {
            const Outcome outcome = readKeepingTheContract(row.readings[r], bytes, *store);
            // The other readings may end differently on the same file, for instance when a DXT1
            // file is read as DXT5, so for them only the store is checked.
            if (r == 0 && !stated.empty()) {
                EXPECT_EQ(outcome, stated[path]);
            }
        }
    }
}

TEST_P(ReaderContract, FuzzRegressionsEndInAnImageOrACleanRefusal) {
    const ReaderRow& row = GetParam();
    auto store = StoreWithPreviousImage();
    for (const std::string& folder : row.folders) {
        const fs::path regressions = fs::path(TEXMILL_FUZZ_REGRESSIONS) / folder;
        ASSERT_TRUE(fs::is_directory(regressions)) << "regression folder missing: " << regressions;
        // Looks at the folder itself and not below it. Entries are taken whatever their extension,
        // so every one except the readme is fed to the readings.
        for (const auto& entry : fs::directory_iterator(regressions)) {
            if (entry.path().filename() == "README.md") {
                continue;
            }
            SCOPED_TRACE(entry.path().string());
            const Bytes bytes = ReadFileBytes(entry.path());
            for (const Reading& reading : row.readings) {
                // The outcome is dropped on purpose: an image and a refusal both pass, and the
                // store check happens inside the call.
                readKeepingTheContract(reading, bytes, *store);
            }
        }
    }
}

// Every byte inverted, zeroed, set to 255 and with each bit flipped: every
// reading may refuse, but an accepted copy takes the sides its header
// states. Each file is one that a reading (the programs' one unless the
// file says otherwise) accepts unchanged, and its copies give that reading
// both outcomes.
TEST_P(ReaderContract, EveryByteMutatedEndsInAnImageOrACleanRefusal) {
    const ReaderRow& row = GetParam();
    ASSERT_FALSE(row.bases.empty()) << "no file to mutate for " << row.name;
    auto store = StoreWithPreviousImage();
    for (const MutationBase& base : row.bases) {
        SCOPED_TRACE(base.name);
        // at() throws on an index outside the row's readings, so a wrongly built base cannot pick
        // a reading that does not exist.
        const Reading& taking = row.readings.at(base.acceptedBy);
        const Outcome unchanged = readKeepingTheContract(taking, base.file, *store);
        // If the unchanged file were refused, its mutants would say little about how single bytes
        // affect an accepted one.
        ASSERT_FALSE(unchanged.refusal.has_value()) << "the unchanged file is refused";
        int accepted = 0;
        int refused = 0;
        const std::vector<Bytes> mutants = MutationsOf(base.file, base.mutatedBytes);
        for (std::size_t m = 0; m < mutants.size(); ++m) {
            // Worked out from the mutant and not from the base: when the change hits a side field,
            // the reader has to follow the new value.
            const Outcome expected = base.accepted(mutants[m]);
            for (std::size_t r = 0; r < row.readings.size(); ++r) {
                // Each byte has 11 mutants: inverted, zeroed, 255 and eight single-bit flips.
                // Mutant 37 is therefore change 4 of byte 3. The divisor must follow MutationsOf
                // if the number of changes differs.
                SCOPED_TRACE(row.readings[r].name + ", byte " + std::to_string(m / 11) +
                             ", change " + std::to_string(m % 11));
                const Outcome outcome = readKeepingTheContract(row.readings[r], mutants[m], *store);
                // Only the reading that accepts the base is counted. A reading with another layout
                // may refuse every mutant, which would say nothing about the base.
                if (r == base.acceptedBy) {
                    ++(outcome.refusal ? refused : accepted);
                }
                if (!outcome.refusal) {
                    EXPECT_EQ(outcome.width, expected.width);
                    EXPECT_EQ(outcome.height, expected.height);
                    // A base that states no depth leaves bits at 0, and the depth is then not
                    // compared.
                    if (expected.bits != 0) {
                        EXPECT_EQ(outcome.bits, expected.bits);
                    }
                }
                // One fault tends to repeat over many mutants, so the test stops at the first
                // failing one, and the traces name its byte and change.
                if (HasFailure()) {
                    return;
                }
            }
        }
        std::cout << row.name << ", " << base.name << ": " << accepted << " mutants accepted, "
                  << refused << " refused by the " << taking.name << "\n";
        // Both counts must be above zero: no refusal would mean that no change reached a check,
        // and no acceptance would leave the side comparison unused for this reading.
        EXPECT_GT(refused, 0);
        EXPECT_GT(accepted, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, ReaderContract, ::testing::ValuesIn(readerRows()),
                         [](const ::testing::TestParamInfo<ReaderRow>& info) {
                             // gtest accepts only letters, digits and underscores here, and each
                             // name must be unique, so this binds the names in readerRows.
                             return info.param.name;
                         });

}  // namespace
}  // namespace texmill::test
