/*
 * Gives both work buffers the same fixed size, ByteBuffer::kWorkspaceSize.
 */
#include "image/ImageStore.h"

namespace texmill {

ImageStore::ImageStore()
    : ScratchBuffer(ByteBuffer::kWorkspaceSize), PackedBuffer(ByteBuffer::kWorkspaceSize) {}

}  // namespace texmill
