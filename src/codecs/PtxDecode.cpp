// The PTX reader: header, first level's record, then the first level, which
// may be LZSS-packed; later levels are never read. The level's size follows
// from the header (one block per started 4x4 area, or four bytes a pixel),
// not from the record's payload-size field. A packed size below 0, above the
// 16 MiB work buffer or past the end of the file is refused before anything
// is read; unpacking stops once the level is complete, and a stream that
// falls short of it is refused. An uncompressed level that is also packed
// takes its rows from the unpacked data, which has the same layout.
#include <string>

#include "codecs/BgraRows.h"
#include "codecs/BlockLevel.h"
#include "codecs/DecodeError.h"
#include "codecs/ImageSides.h"
#include "codecs/Lzss.h"
#include "codecs/PtxHeader.h"
#include "codecs/SourceReading.h"
#include "codecs/Zentra_PTX_Decode.h"

namespace texmill {

namespace {

std::string describe(const PtxHeader& header) {
    const std::string kind = !header.blockCompressed ? "uncompressed"
                             : header.hasAlpha       ? "DXT5"
                                                     : "DXT1";
    return "its " + SidesText(header.width, header.height) + " " + kind + " image";
}

// Reads the packed stream into PackedBuffer and unpacks exactly the level's
// payload into ScratchBuffer.
std::span<const std::uint8_t> readPacked(ByteSource& file, const PtxHeader& header,
                                         ImageStore& store) {
    const std::uint64_t rest = file.remaining();
    const std::int32_t packedSize = header.packedSize;
    if (packedSize < 0 || static_cast<std::uint64_t>(packedSize) > store.PackedBuffer.size() ||
        static_cast<std::uint64_t>(packedSize) > rest) {
        throw DecodeError(Refusal::BadPackedSize,
                          "The file gives an impossible size of " + std::to_string(packedSize) +
                              " bytes for its packed image data: the file has " + ByteCount(rest) +
                              " after its header.");
    }
    const std::uint64_t start = file.position();
    const auto packed = store.PackedBuffer.span(0, static_cast<std::size_t>(packedSize));
    const std::size_t got = ReadAvailable(file, packed);
    if (got < packed.size()) {
        throw TruncatedFile(Refusal::PackedTruncated, "its packed image data",
                            start + packed.size(), start + got);
    }
    const std::size_t needed = header.payloadSize();
    const auto payload = store.ScratchBuffer.span(0, needed);
    const std::size_t produced = UnpackLzss(packed, payload);
    if (produced < needed) {
        throw DecodeError(Refusal::UnpacksShort,
                          "The packed image data unpacks to only " + ByteCount(produced) +
                              ", but " + describe(header) + " needs " + ByteCount(needed) + ".");
    }
    return payload;
}

std::span<const std::uint8_t> readPlain(ByteSource& file, const PtxHeader& header,
                                        ImageStore& store) {
    const std::size_t needed = header.payloadSize();
    const std::uint64_t start = file.position();
    if (file.remaining() < needed) {
        throw TruncatedFile(Refusal::PayloadTruncated, describe(header), start + needed,
                            file.size());
    }
    const auto payload = store.ScratchBuffer.span(0, needed);
    const std::size_t got = ReadAvailable(file, payload);
    if (got < needed) {
        throw TruncatedFile(Refusal::PayloadTruncated, describe(header), start + needed,
                            start + got);
    }
    return payload;
}

}  // namespace

FadeColour DecodePTX(ByteSource& file, ImageStore& store) {
    const auto first24 = store.ScratchBuffer.span(0, ptx::kHeaderBytes);
    const std::size_t got = ReadAvailable(file, first24);
    if (got >= 2 && !IsPtxTypeAndDepth(first24[ptx::kType], first24[ptx::kDepth])) {
        throw DecodeError(Refusal::NotPtx,
                          "This is not a PTX texture: it starts with type " +
                              std::to_string(first24[ptx::kType]) + " and depth " +
                              std::to_string(first24[ptx::kDepth]) +
                              ", where a PTX texture has type 0 or 1 and depth 24 or 32.");
    }
    if (got < ptx::kHeaderBytes) {
        throw TruncatedFile(Refusal::HeaderTruncated, "a PTX header", ptx::kHeaderBytes, got);
    }
    const PtxHeader header = ParsePtxHeader(first24);
    CheckImageSides(header.width, header.height);

    const auto payload =
        header.packedSize != 0 ? readPacked(file, header, store) : readPlain(file, header, store);

    ImageProperties accepted;
    accepted.ImageWidth = header.width;
    accepted.ImageHeight = header.height;
    accepted.MipLevelCount = header.levelCount;
    accepted.HasAlpha = header.hasAlpha;
    accepted.IsBlockCompressed = header.blockCompressed;
    accepted.IsPacked = header.packedSize != 0;
    accepted.PackedSize = header.packedSize;

    if (header.blockCompressed) {
        DecodeBlockLevel(payload, header.blockLayout(), header.width, header.height,
                         store.PixelGrid);
    } else {
        CopyBgraLevel(payload, header.width, header.height, store.PixelGrid);
    }
    store.commit(accepted);
    return header.fade;
}

}  // namespace texmill
