// The DDS reader: the 128-byte preamble, then the blocks of the largest
// image from offset 128. Mip levels after it are not read. The layout comes
// from the code the caller classified, not from the header's flags.
#include <optional>
#include <string>

#include "codecs/BlockLevel.h"
#include "codecs/DdsHeader.h"
#include "codecs/DecodeError.h"
#include "codecs/ImageSides.h"
#include "codecs/SourceReading.h"
#include "codecs/Zentra_PTX_Decode.h"

namespace texmill {

namespace {

std::optional<BlockLayout> layoutOf(const std::string& code) {
    if (code == "DXT1") {
        return BlockLayout::Dxt1;
    }
    if (code == "DXT3") {
        return BlockLayout::Dxt3;
    }
    if (code == "DXT5") {
        return BlockLayout::Dxt5;
    }
    return std::nullopt;
}

// The code as users can read it: unprintable bytes as \xNN.
std::string printable(const std::string& code) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string shown;
    for (const unsigned char c : code) {
        if (c >= 0x20 && c < 0x7F) {
            shown += static_cast<char>(c);
        } else {
            shown += "\\x";
            shown += kHex[c >> 4];
            shown += kHex[c & 15];
        }
    }
    return shown;
}

}  // namespace

void DecodeDDS(ByteSource& file, const std::string& code, ImageStore& store) {
    const std::optional<BlockLayout> layout = layoutOf(code);
    if (!layout) {
        throw DecodeError(Refusal::UnsupportedKind,
                          "DDS files of kind \"" + printable(code) +
                              "\" are not supported; only DXT1, DXT3 and DXT5 can be read.");
    }
    const auto first128 = store.ScratchBuffer.span(0, dds::kHeaderBytes);
    const std::size_t got = ReadAvailable(file, first128);
    if (got < dds::kHeaderBytes) {
        throw TruncatedFile(Refusal::HeaderTruncated, "a DDS header", dds::kHeaderBytes, got);
    }
    const DdsHeader header = ParseDdsHeader(first128);
    CheckImageSides(header.width, header.height);

    const std::size_t needed = BlockLevelSize(*layout, header.width, header.height);
    const std::string what =
        "its " + SidesText(header.width, header.height) + " " + code + " image";
    if (file.remaining() < needed) {
        throw TruncatedFile(Refusal::PayloadTruncated, what, dds::kHeaderBytes + needed,
                            file.size());
    }
    const auto payload = store.ScratchBuffer.span(0, needed);
    const std::size_t read = ReadAvailable(file, payload);
    if (read < needed) {
        throw TruncatedFile(Refusal::PayloadTruncated, what, dds::kHeaderBytes + needed,
                            dds::kHeaderBytes + read);
    }

    ImageProperties accepted = store.properties();
    accepted.ImageWidth = header.width;
    accepted.ImageHeight = header.height;
    accepted.MipLevelCount = header.mipLevelCount;
    accepted.HasAlpha = code.back() == '3' || code.back() == '5';
    accepted.IsBlockCompressed = true;

    DecodeBlockLevel(payload, *layout, header.width, header.height, store.PixelGrid);
    store.commit(accepted);
}

}  // namespace texmill
