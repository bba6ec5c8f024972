/*
 * Reads a texture's first level into the store's own buffers, decodes it into the store's image,
 * and names its compression for display.
 */
#include "codecs/ReadTexture.h"

#include "codecs/DecodeFirstLevel.h"
#include "codecs/TextureLevels.h"
#include "util/DecodeError.h"
#include "util/InputFile.h"

namespace texmill {

TextureRead ReadTexture(ByteSource& file, ImageStore& store, BlockReading reading) {
    const TextureLevels read =
        ReadTextureLevels(file, ReadPolicy::Viewer,
                          {store.ScratchBuffer.span(0, store.ScratchBuffer.size()),
                           store.PackedBuffer.span(0, store.PackedBuffer.size())});
    DecodeFirstLevel(read, store, reading);
    // The properties are taken after decoding, so they describe the image just read.
    return TextureRead{read.container, read.format, store.properties(), read.fade};
}

TextureRead ReadTextureFile(const std::string& path, ImageStore& store, BlockReading reading) {
    InputFile file(path);
    // Opening the file happens before this wrapper, so only refusals thrown while reading gain the
    // path here.
    return WithRefusalPath(path, [&] { return ReadTexture(file, store, reading); });
}

std::string CompressionName(const ImageProperties& properties) {
    if (!properties.IsBlockCompressed) {
        return "Uncompressed";
    }
    // The window names the two PTX block layouts by the image's alpha.
    return std::string(FormatName(PtxBlockFormat(properties.HasAlpha))) + " compressed";
}

std::string CompressionName(const TextureRead& read) {
    // The label comes first because the properties only tell alpha from none: by them a DXT3 file
    // with alpha would be named DXT5.
    if (const char* label = FormatInfo(read.format).label) {
        return label;
    }
    return CompressionName(read.properties);
}

}  // namespace texmill
