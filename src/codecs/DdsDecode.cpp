// The DDS reader: the first level read under the games' policy (see
// TextureLevels.h), decoded into the grid. Mip levels after it are not read.
#include <string>

#include "codecs/DdsHeader.h"
#include "codecs/DecodeError.h"
#include "codecs/TextureLevels.h"
#include "codecs/Zentra_PTX_Decode.h"

namespace texmill {

namespace {

// The code as users can read it: unprintable bytes as \xNN.
std::string printable(const std::string& code) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string shown;
    for (const unsigned char c : code) {
        if (c >= 0x20 && c < 0x7F) {
            shown += static_cast<char>(c);
        } else {
            shown += "\\x";
            shown += kHex[c >> 4];
            shown += kHex[c & 15];
        }
    }
    return shown;
}

}  // namespace

PixelFormat ReadableDdsFormat(const std::string& code) {
    const auto bytes = reinterpret_cast<const std::uint8_t*>(code.data());
    const std::optional<PixelFormat> format = FormatOfFourCC(std::span(bytes, code.size()));
    if (!format) {
        throw DecodeError(Refusal::UnsupportedKind, "DDS files of kind \"" + printable(code) +
                                                        "\" are not supported; only " +
                                                        DdsFormatNames("and") + " can be read.");
    }
    return *format;
}

void DecodeDDS(ByteSource& file, PixelFormat format, ImageStore& store) {
    const TextureLevels read = ReadDdsLevels(
        file, ReadPolicy::Game, format, store.ScratchBuffer.span(0, store.ScratchBuffer.size()));
    DecodeFirstLevel(read, store);
}

}  // namespace texmill
