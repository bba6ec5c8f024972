// The Qt-free part of the texture workspace: the image grid, the properties
// that came with the image, and the fixed work buffers the codecs use. It is
// allocated once for the run; nothing here is allocated per file.
#pragma once

#include <cstdint>

#include "image/ByteBuffer.h"
#include "image/CellGrid.h"
#include "image/MipPlaneSet.h"

namespace texmill {

// What a reader or an import learns about an image. Readers fill a copy and
// commit it only once the whole file has been accepted, so that a refused
// file leaves the previous image's properties in place.
struct ImageProperties {
    int ImageWidth = 0;
    int ImageHeight = 0;
    int MipLevelCount = 0;
    bool HasAlpha = false;
    bool IsBlockCompressed = false;
    bool IsPacked = false;
    std::int32_t PackedSize = 0;

    bool operator==(const ImageProperties&) const = default;
};

class ImageStore : public ImageProperties {
public:
    ImageStore();
    ImageStore(const ImageStore&) = delete;
    ImageStore& operator=(const ImageStore&) = delete;

    ImageProperties properties() const { return *this; }
    void commit(const ImageProperties& accepted) {
        static_cast<ImageProperties&>(*this) = accepted;
    }

    CellGrid PixelGrid;
    ByteBuffer ScratchBuffer;
    ByteBuffer PackedBuffer;
    MipPlaneSet MipPlanes;
};

}  // namespace texmill
