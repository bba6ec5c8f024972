// The reading half of the C interface: opening, describing and decoding,
// each a thin wrapper that checks its arguments and turns failures into a
// status and message (ErrorReport.h).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "ErrorReport.h"
#include "Texture.h"
#include "codecs/ReadTexture.h"
#include "image/CellGrid.h"
#include "image/ImageSides.h"
#include "texmill/texmill.h"

using namespace texmill;
using namespace texmill::library;

namespace {

// Reports a failed check by throwing, so it belongs inside a Guarded callback: an exception must
// not cross the C boundary, and Guarded is what turns it into a status.
void requireArgument(bool present, const char* what) {
    if (!present) {
        throw ArgumentError(std::string(what) + " is missing");
    }
}

// Dereferences the texture, so the null check has to come first. The bound is levelsReadable
// rather than the count the header states: a file that states 8 levels but opened with only its
// first readable refuses level 1 here.
void requireLevel(const texmill_texture* texture, int level) {
    const int readable = texture->opened().levelsReadable;
    if (level < 0 || level >= readable) {
        throw ArgumentError("There is no level " + std::to_string(level) + "; the picture has " +
                            std::to_string(readable) + (readable == 1 ? " level." : " levels."));
    }
}

template <std::size_t Size>
void copyName(char (&to)[Size], const std::string& name) {
    // One byte is kept for the terminator, so the 16-byte format_name takes at most 15 characters
    // and a longer name is cut.
    const std::size_t length = std::min(name.size(), Size - 1);
    std::memcpy(to, name.data(), length);
    to[length] = '\0';
}

// The label texmill-cli info shows, from the header facts.
std::string labelOf(const TextureLevels& header) {
    // No level is decoded for a label; the header facts kept at opening are enough.
    TextureRead read;
    read.container = header.container;
    read.format = header.format;
    read.properties.HasAlpha = header.hasAlpha;
    read.properties.IsBlockCompressed = IsBlockFormat(header.format);
    return CompressionName(read);
}

}  // namespace

extern "C" {

const char* texmill_version(void) {
    return TEXMILL_RELEASE;
}

texmill_status texmill_open_file(const char* path, texmill_texture** texture,
                                 texmill_error* error) {
    // Cleared ahead of the guarded work, so that a throw before the assignment leaves the caller
    // with null and not a stale pointer.
    if (texture != nullptr) {
        *texture = nullptr;
    }
    // This argument is evaluated before the lambda checks the path, so null has to be replaced
    // here already.
    return Guarded(path != nullptr ? path : "", TEXMILL_ERROR_REFUSED, error, [&] {
        requireArgument(path != nullptr, "The path");
        requireArgument(texture != nullptr, "The texture pointer");
        *texture = texmill_texture::OpenFile(path);
    });
}

texmill_status texmill_open_memory(const void* bytes, size_t size, texmill_texture** texture,
                                   texmill_error* error) {
    if (texture != nullptr) {
        *texture = nullptr;
    }
    return Guarded({}, TEXMILL_ERROR_REFUSED, error, [&] {
        // Null with a size of 0 passes as an empty input, which describe() then handles as no
        // texture.
        requireArgument(bytes != nullptr || size == 0, "The bytes");
        requireArgument(texture != nullptr, "The texture pointer");
        *texture = texmill_texture::OpenMemory({static_cast<const std::uint8_t*>(bytes), size});
    });
}

void texmill_close(texmill_texture* texture) {
    // The open calls hand over ownership of the handle, which ends here; no other thread may still
    // be using it. Deleting null does nothing.
    delete texture;
}

texmill_status texmill_get_info(const texmill_texture* texture, texmill_info* info) {
    return Guarded({}, TEXMILL_ERROR_ARGUMENT, nullptr, [&] {
        requireArgument(texture != nullptr, "The texture");
        requireArgument(info != nullptr, "The info");
        const OpenedTexture& opened = texture->opened();
        const TextureLevels& header = opened.viewer;
        *info = texmill_info{};
        // Fields not set from here on, such as reserved, keep the zeros just assigned.
        info->container =
            header.container == Container::Ptx ? TEXMILL_CONTAINER_PTX : TEXMILL_CONTAINER_DDS;
        info->width = header.width;
        info->height = header.height;
        // The two counts can differ: when the full chain cannot be planned or the first level
        // unpacks short, readable is 1 whatever the header states.
        info->levels_stated = header.statedLevels;
        info->levels_readable = opened.levelsReadable;
        info->has_alpha = header.hasAlpha ? 1 : 0;
        info->block_compressed = IsBlockFormat(header.format) ? 1 : 0;
        info->packed = header.packedSize != 0 ? 1 : 0;
        info->has_fade = header.container == Container::Ptx ? 1 : 0;
        info->fade_red = header.fade.red;
        info->fade_green = header.fade.green;
        info->fade_blue = header.fade.blue;
        copyName(info->format_name, FormatName(header.format));
        copyName(info->format_label, labelOf(header));
    });
}

texmill_status texmill_level_size(const texmill_texture* texture, int level, int* width,
                                  int* height) {
    return Guarded({}, TEXMILL_ERROR_ARGUMENT, nullptr, [&] {
        requireArgument(texture != nullptr, "The texture");
        requireArgument(width != nullptr && height != nullptr, "The sides");
        // Both sides are written only after every check has passed, so a failure leaves them
        // untouched.
        requireLevel(texture, level);
        *width = LevelSide(texture->opened().viewer.width, level);
        *height = LevelSide(texture->opened().viewer.height, level);
    });
}

int texmill_level_for_size(const texmill_texture* texture, int width, int height) {
    // There is no status to return, so unusable arguments give level 0, which every opened texture
    // has.
    if (texture == nullptr || width < 1 || height < 1) {
        return 0;
    }
    const TextureLevels& header = texture->opened().viewer;
    // The picture fitted inside width x height, its aspect kept; never
    // enlarged.
    const double scale = std::min({1.0, static_cast<double>(width) / header.width,
                                   static_cast<double>(height) / header.height});
    // Rounding could take a thin picture's short side to 0: 1024 x 2 fitted in 100 x 100 gives 100
    // x 0.2, kept at 1.
    const int wantWidth = std::max(1, static_cast<int>(std::lround(header.width * scale)));
    const int wantHeight = std::max(1, static_cast<int>(std::lround(header.height * scale)));
    int chosen = 0;
    // Sides shrink with each level, so the first one too small ends the search. For 1024 x 512
    // fitted in 200 x 200 the wanted size is 200 x 100: level 2 (256 x 128) covers it, level 3
    // (128 x 64) does not, and 2 is chosen.
    for (int level = 1; level < texture->opened().levelsReadable; ++level) {
        if (LevelSide(header.width, level) < wantWidth ||
            LevelSide(header.height, level) < wantHeight) {
            break;
        }
        chosen = level;
    }
    return chosen;
}

texmill_status texmill_decode_level(const texmill_texture* texture, int level,
                                    texmill_reading reading, uint8_t* rgba, size_t stride,
                                    texmill_error* error) {
    return Guarded(texture != nullptr ? texture->path() : "", TEXMILL_ERROR_REFUSED, error, [&] {
        requireArgument(texture != nullptr, "The texture");
        requireArgument(rgba != nullptr, "The pixel buffer");
        requireLevel(texture, level);
        // A C caller can pass any integer as the enum. Without this check the choice below would
        // take an unknown value as the Texmill reading.
        if (reading != TEXMILL_READING_TEXMILL && reading != TEXMILL_READING_STANDARD) {
            throw ArgumentError("The reading " + std::to_string(reading) + " is not known");
        }
        const int width = LevelSide(texture->opened().viewer.width, level);
        // Only the row distance can be checked, as the buffer's length is not passed: the caller
        // must provide stride x (height - 1) bytes plus one full row. A level 256 wide needs a
        // stride of at least 1024.
        if (stride < static_cast<std::size_t>(width) * CellGrid::kCellBytes) {
            throw ArgumentError("Rows " + std::to_string(stride) + " bytes apart cannot hold " +
                                std::to_string(width) + " pixels");
        }
        // The file may be read again here, and a level in contiguous rows can be read straight
        // into the caller's buffer, so a failed decode may leave it partly written.
        texture->decode(
            level,
            reading == TEXMILL_READING_STANDARD ? BlockReading::Standard : BlockReading::Texmill,
            {rgba, stride});
    });
}

}  // extern "C"
