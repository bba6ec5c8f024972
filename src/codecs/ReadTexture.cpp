#include "codecs/ReadTexture.h"

#include <array>

#include "codecs/DdsHeader.h"
#include "codecs/DdsKindsDecode.h"
#include "codecs/DecodeError.h"
#include "codecs/SourceReading.h"
#include "codecs/TextureLevels.h"
#include "codecs/Zentra_PTX_Decode.h"
#include "util/InputFile.h"

namespace texmill {

TextureRead ReadTexture(ByteSource& file, ImageStore& store) {
    std::array<std::uint8_t, kClassifyBytes> head{};
    file.seek(0);
    const auto headRead = std::span(head).first(ReadAvailable(file, head));
    if (!ClassifyTexture(headRead) && HasDdsMagic(headRead)) {
        TextureRead read;
        read.container = Container::Dds;
        read.ddsPixels = DecodeDdsKinds(file, store).pixels;
        read.properties = store.properties();
        return read;
    }
    file.seek(0);
    const TextureLevels read =
        ReadTextureLevels(file, ReadPolicy::Game,
                          {store.ScratchBuffer.span(0, store.ScratchBuffer.size()),
                           store.PackedBuffer.span(0, store.PackedBuffer.size())});
    DecodeFirstLevel(read, store);
    return TextureRead{read.container, std::nullopt, store.properties(), read.fade};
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

std::string CompressionName(const ImageProperties& properties) {
    if (!properties.IsBlockCompressed) {
        return "Uncompressed";
    }
    // The window names the two PTX block layouts by the image's alpha.
    return std::string(FormatName(PtxBlockFormat(properties.HasAlpha))) + " compressed";
}

std::string CompressionName(const TextureRead& read) {
    if (read.ddsPixels == DdsPixels::Bc4 || read.ddsPixels == DdsPixels::Bc5 ||
        read.ddsPixels == DdsPixels::Bc7) {
        return DdsPixelsName(*read.ddsPixels) + " compressed";
    }
    return CompressionName(read.properties);
}

}  // namespace texmill
