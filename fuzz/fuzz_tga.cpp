// Feeds arbitrary bytes to the TGA import as a whole file. Only a refusal
// is an expected outcome; any other exception (an index out of range inside
// the import) escapes and crashes the target, as does a sanitizer report; a
// hang is a finding too.
#include <cstddef>
#include <cstdint>
#include <span>

#include "FuzzStore.h"
#include "codecs/formats/TgaLayout.h"
#include "util/ByteSource.h"
#include "util/DecodeError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    texmill::MemorySource file(std::span<const std::uint8_t>(data, size));
    try {
        texmill::ImportTGA(file, texmill::FuzzStore());
    } catch (const texmill::DecodeError&) {
    }
    return 0;
}
