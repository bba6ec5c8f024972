#include "codecs/ReadTexture.h"

#include "codecs/DdsKindsDecode.h"
#include "codecs/DecodeError.h"
#include "codecs/TextureKind.h"
#include "codecs/Zentra_PTX_Decode.h"
#include "util/InputFile.h"

namespace texmill {

namespace {

constexpr std::size_t kClassifyBytes = 128;

BlockLayout layoutOfCode(const std::string& code) {
    if (code == "DXT1") {
        return BlockLayout::Dxt1;
    }
    return code == "DXT3" ? BlockLayout::Dxt3 : BlockLayout::Dxt5;
}

}  // namespace

TextureRead ReadTexture(ByteSource& file, ImageStore& store) {
    if (file.size() == 0) {
        throw DecodeError(Refusal::HeaderTruncated, "The file is empty.");
    }
    // Only the bytes the file has take part in the classification.
    file.seek(0);
    const auto head = store.ScratchBuffer.span(0, kClassifyBytes);
    const auto headRead = head.first(file.read(head));
    const std::string kind = ClassifyTexture(headRead);
    if (kind.empty() && HasDdsMagic(headRead)) {
        TextureRead read;
        read.format = TextureFormat::Dds;
        const DdsFormat format = DecodeDdsKinds(file, store);
        read.ddsPixels = format.pixels;
        read.properties = store.properties();
        return read;
    }
    if (kind.empty()) {
        throw DecodeError(
            Refusal::UnsupportedKind,
            "This is neither a PTX texture nor a DDS image.");
    }
    const std::string code = DdsCode(headRead);
    file.seek(0);

    TextureRead read;
    if (kind == "PTX") {
        read.format = TextureFormat::Ptx;
        read.writtenFade = DecodePTX(file, store);
        if (store.IsBlockCompressed) {
            read.layout = store.HasAlpha ? BlockLayout::Dxt5 : BlockLayout::Dxt1;
        }
    } else {
        read.format = TextureFormat::Dds;
        DecodeDDS(file, code, store);
        read.layout = layoutOfCode(code);
    }
    read.properties = store.properties();
    return read;
}

TextureRead ReadTextureFile(const std::string& path, ImageStore& store) {
    InputFile file(path);
    try {
        return ReadTexture(file, store);
    } catch (DecodeError& refusal) {
        refusal.setPath(path);
        throw;
    }
}

const char* FormatName(TextureFormat format) {
    return format == TextureFormat::Ptx ? "PTX" : "DDS";
}

std::string CompressionName(const ImageProperties& properties) {
    if (!properties.IsBlockCompressed) {
        return "Uncompressed";
    }
    return properties.HasAlpha ? "DXT5 compressed" : "DXT1 compressed";
}

std::string CompressionName(const TextureRead& read) {
    if (read.ddsPixels == DdsPixels::Bc4 || read.ddsPixels == DdsPixels::Bc5 ||
        read.ddsPixels == DdsPixels::Bc7) {
        return DdsPixelsName(*read.ddsPixels) + " compressed";
    }
    return CompressionName(read.properties);
}

}  // namespace texmill
