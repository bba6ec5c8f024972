// Feeds arbitrary bytes to the strict check, once as a file named like a
// PTX texture and once as a DDS image, so both walks see every input. The
// check reports findings and never throws for what the bytes hold: any
// exception escapes and crashes the target, as does a sanitizer report; a
// hang or a large allocation is a finding too.
#include <cstddef>
#include <cstdint>
#include <span>

#include "codecs/check/TextureCheck.h"
#include "util/ByteSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const texmill::NamedAs named : {texmill::NamedAs::Ptx, texmill::NamedAs::Dds}) {
        texmill::MemorySource file(std::span<const std::uint8_t>(data, size));
        texmill::CheckTexture(file, named);
    }
    return 0;
}
