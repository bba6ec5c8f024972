// Reading a texture file of either kind into the image store: classify it
// from its first bytes (up to 128), then decode it with the PTX or the DDS
// reader. This is the reading core of every command that takes a texture:
// the window's open, the command-line tool and the writers' tests. Nothing
// here draws; callers present what was read.
#pragma once

#include <optional>
#include <string>

#include "codecs/BlockLevel.h"
#include "codecs/DdsFormat.h"
#include "codecs/FadeColour.h"
#include "codecs/ImageStore.h"
#include "util/ByteSource.h"

namespace texmill {

enum class TextureFormat { Ptx, Dds };

struct TextureRead {
    TextureFormat format = TextureFormat::Ptx;
    // The block layout of the level read; none for uncompressed pixels and
    // for the DDS formats beyond DXT1/DXT3/DXT5.
    std::optional<BlockLayout> layout;
    // For a DDS file beyond the legacy DXT codes, its pixel format.
    std::optional<DdsPixels> ddsPixels;
    ImageProperties properties;
    // As written in a PTX header; black for DDS files, which carry none.
    FadeColour writtenFade;
};

// Reads from offset 0. A file that is neither kind, or that a reader
// refuses, throws DecodeError and leaves the store's image and properties
// as they were.
TextureRead ReadTexture(ByteSource& file, ImageStore& store);

// Opens `path` (bytes as the system gave them) and reads it; a refusal
// carries the path.
TextureRead ReadTextureFile(const std::string& path, ImageStore& store);

// "PTX" or "DDS".
const char* FormatName(TextureFormat format);
// "Uncompressed", "DXT1 compressed" or "DXT5 compressed", as the window
// shows it: a texture with alpha counts as DXT5.
std::string CompressionName(const ImageProperties& properties);
// The same for a file just read, which also names "BC4 compressed", "BC5
// compressed" and "BC7 compressed".
std::string CompressionName(const TextureRead& read);

}  // namespace texmill
