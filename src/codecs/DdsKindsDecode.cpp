/*
 * Reads the first image of a DDS file into the store's grid and returns the layout it found.
 * Control runs straight through: header bytes, layout, sides, byte count, payload, grid, commit,
 * and each step relies on the checks before it. The header and the payload pass through the same
 * scratch buffer, so header fields must be taken out before the payload is read over them. The
 * refusals raised here come before the grid or the properties are touched.
 */
#include "codecs/DdsKindsDecode.h"

#include <algorithm>
#include <string>

#include "codecs/BcLevel.h"
#include "codecs/BlockLevel.h"
#include "codecs/DdsHeader.h"
#include "codecs/DecodeError.h"
#include "codecs/ImageSides.h"
#include "codecs/SourceReading.h"
#include "util/LittleEndian.h"

namespace texmill {

namespace {

// A side field, capped just above the limit so that CheckImageSides can
// name the refusal without the value wrapping.
int sideOf(std::span<const std::uint8_t> head, std::size_t offset) {
    // Without the cap 0xFFFFFFFF would become -1, which passes both tests in CheckImageSides; with
    // it the side becomes 2049 and is refused as too big.
    return static_cast<int>(std::min<std::uint32_t>(readU32(head, offset), kLargestSide + 1));
}

void decodeImage(std::span<const std::uint8_t> payload, const DdsPixelLayout& format, int width,
                 int height, CellGrid& grid) {
    switch (format.pixels) {
        case DdsPixels::Dxt1:
            return DecodeBlockLevel(payload, BlockLayout::Dxt1, width, height, grid);
        case DdsPixels::Dxt3:
            return DecodeBlockLevel(payload, BlockLayout::Dxt3, width, height, grid);
        case DdsPixels::Dxt5:
            return DecodeBlockLevel(payload, BlockLayout::Dxt5, width, height, grid);
        case DdsPixels::Bc4:
            return DecodeBcLevel(payload, BcFormat::Bc4, width, height, grid);
        case DdsPixels::Bc5:
            return DecodeBcLevel(payload, BcFormat::Bc5, width, height, grid);
        case DdsPixels::Bc7:
            return DecodeBcLevel(payload, BcFormat::Bc7, width, height, grid);
        case DdsPixels::Masked:
            return DecodeMaskedLevel(payload, format.masks, width, height, grid);
    }
}

}  // namespace

DdsPixelLayout DecodeDdsKinds(ByteSource& file, ImageStore& store) {
    file.seek(0);
    const auto head = store.ScratchBuffer.span(0, dds::kExtendedHeaderBytes);
    // A short file gives a shorter span here, not an error; DescribeDdsPixels decides whether the
    // bytes suffice, since 128 are enough for a file without the DX10 extension.
    const auto headRead = head.first(ReadAvailable(file, head));
    const DdsPixelLayout format = DescribeDdsPixels(headRead);
    const int width = sideOf(headRead, dds::kWidth);
    const int height = sideOf(headRead, dds::kHeight);
    CheckImageSides(width, height);
    const int mipLevelCount = readU8(headRead, dds::kMipMapCount);

    const std::size_t needed = DdsImageSize(format, width, height);
    const std::string what =
        "its " + SidesText(width, height) + " " + DdsPixelsName(format.pixels) + " image";
    if (file.size() < format.dataOffset + needed) {
        throw TruncatedFile(Refusal::PayloadTruncated, what, format.dataOffset + needed,
                            file.size());
    }
    file.seek(format.dataOffset);
    const auto payload = store.ScratchBuffer.span(0, needed);
    const std::size_t read = ReadAvailable(file, payload);
    // The size test above relied on the stated length; this one counts what was really delivered,
    // so a source that ends early cannot leave old scratch bytes to be decoded as pixels.
    if (read < needed) {
        throw TruncatedFile(Refusal::PayloadTruncated, what, format.dataOffset + needed,
                            format.dataOffset + read);
    }

    ImageProperties accepted = store.properties();
    accepted.ImageWidth = width;
    accepted.ImageHeight = height;
    accepted.MipLevelCount = mipLevelCount;
    accepted.HasAlpha = format.hasAlpha;
    accepted.IsBlockCompressed = format.pixels != DdsPixels::Masked;

    decodeImage(payload, format, width, height, store.PixelGrid);
    store.commit(accepted);
    return format;
}

}  // namespace texmill
