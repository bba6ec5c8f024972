// Feeds arbitrary bytes to the PTX reader as a whole file. A refusal is an
// expected outcome; a crash, sanitizer report or hang is a finding.
#include <cstddef>
#include <cstdint>
#include <span>

#include "FuzzStore.h"
#include "codecs/Zentra_PTX_Decode.h"
#include "util/ByteSource.h"
#include "util/CommandError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    texmill::MemorySource file(std::span<const std::uint8_t>(data, size));
    texmill::IgnoredFade sink;
    try {
        texmill::DecodePTX(file, texmill::FuzzStore(), sink);
    } catch (const texmill::CommandError&) {
    }
    return 0;
}
