// Reading a texture file of either kind into the image store: classify it
// from its first bytes (up to 128), then read its first level under the
// viewer's policy (ReadPolicy.h; a DDS file with the "DDS " magic and none
// of the games' DXT codes is described by its header) and decode it. This is
// the entry every program reads a texture's image through: the window's
// open, and texmill-cli's info, convert (when it decodes) and thumbnail,
// all by ReadTextureFile. Every DDS kind DescribeDdsPixels describes is
// read. Nothing here draws; callers present what was read.
#pragma once

#include <string>

#include "codecs/blocks/LevelDecode.h"
#include "codecs/formats/TextureKind.h"
#include "image/FadeColour.h"
#include "image/ImageStore.h"
#include "util/ByteSource.h"

namespace texmill {

struct TextureRead {
    Container container = Container::Ptx;
    // The first level's pixel format.
    PixelFormat format = PixelFormat::Dxt1;
    ImageProperties properties;
    // As written in a PTX header; black for DDS files, which carry none.
    FadeColour writtenFade;
};

// Reads from offset 0. A file that is neither kind, or that a reader
// refuses, throws DecodeError and leaves the store's image and properties
// as they were. DXT blocks become pixels in `reading`; the window keeps
// Texmill's.
TextureRead ReadTexture(ByteSource& file, ImageStore& store,
                        BlockReading reading = BlockReading::Texmill);

// Opens `path` (bytes as the system gave them) and reads it; a refusal
// carries the path.
TextureRead ReadTextureFile(const std::string& path, ImageStore& store,
                            BlockReading reading = BlockReading::Texmill);

// "Uncompressed", "DXT1 compressed" or "DXT5 compressed", as the window
// shows it: a texture with alpha counts as DXT5.
std::string CompressionName(const ImageProperties& properties);
// The same for a file just read, which names formats with a label of their
// own by it ("BC7 compressed", "DXT3 compressed").
std::string CompressionName(const TextureRead& read);

}  // namespace texmill
