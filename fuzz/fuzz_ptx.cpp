// Feeds arbitrary bytes to the PTX reader as a whole file, then to the
// block copy's reading of every level, which follows the level records the
// first reading does not. Only a refusal is an expected outcome; any other
// exception (an index out of range inside the reader) escapes and crashes
// the target, as does a sanitizer report; a hang is a finding too.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "FuzzStore.h"
#include "codecs/TextureLevels.h"
#include "codecs/Zentra_PTX_Decode.h"
#include "util/ByteSource.h"
#include "util/DecodeError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    texmill::MemorySource file(std::span<const std::uint8_t>(data, size));
    try {
        texmill::DecodePTX(file, texmill::FuzzStore());
    } catch (const texmill::DecodeError&) {
    }
    // As large as the copy's own buffers, so that no chain is refused for
    // want of room before its records are walked.
    static std::vector<std::uint8_t> levels(24u << 20);
    static std::vector<std::uint8_t> packed(16u << 20);
    try {
        file.seek(0);
        texmill::ReadPtxLevels(file, texmill::ReadPolicy::Copy, {levels, packed});
    } catch (const texmill::DecodeError&) {
    }
    return 0;
}
