// Whether the first bytes of a file are a texture this plug-in takes, told
// from content alone and strictly, because the names lie: ".ptx" is also
// the extension of another tool's assembly text. DDS needs the "DDS " magic
// and the 124-byte header size; PTX, which has no signature, needs the
// fields its reader checks before anything else to hold values a PTX
// writer can store (type 0 or 1, depth 24 or 32, both sides non-zero in
// the 16 bits that are read) and the whole 24-byte header. A PTX file
// whose sides are too large is still claimed, so that the reader's refusal
// names the reason; so is one that later proves damaged.
#pragma once

#include <cstddef>
#include <cstdint>

namespace texmill::qt {

enum class TextureSignature { None, Ptx, Dds };

// How many first bytes RecogniseTexture looks at.
inline constexpr std::size_t kSignatureBytes = 24;

TextureSignature RecogniseTexture(const std::uint8_t* bytes, std::size_t size);

}  // namespace texmill::qt
