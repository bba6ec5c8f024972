// Feeds arbitrary bytes to the DDS readers as a whole file. The input's last
// byte chooses the reader: the DDS reader with the file's own code at
// offset 84 or with DXT1, DXT3 or DXT5 forced, so every block layout meets
// every header; or the open command's, which describes a file with the magic and
// none of those codes (DX10 extension, BC4/BC5/BC7, masked pixels) by its
// header. Only
// a refusal is an expected outcome; any other exception (an index out of
// range inside a reader) escapes and crashes the target, as does a
// sanitizer report; a hang is a finding too.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "FuzzStore.h"
#include "codecs/ReadTexture.h"
#include "codecs/Zentra_PTX_Decode.h"
#include "codecs/formats/DdsHeader.h"
#include "util/ByteSource.h"
#include "util/DecodeError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    static const char* const kForced[] = {"DXT1", "DXT3", "DXT5"};
    const unsigned choice = size > 0 ? data[size - 1] % 5 : 3;

    texmill::MemorySource file(bytes);
    try {
        if (choice == 4) {
            texmill::ReadTexture(file, texmill::FuzzStore());
        } else {
            const std::string code = choice < 3 ? kForced[choice] : texmill::DdsCode(bytes);
            texmill::DecodeDDS(file, code, texmill::FuzzStore());
        }
    } catch (const texmill::DecodeError&) {
    }
    return 0;
}
