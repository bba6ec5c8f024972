// The DDS reader: the first level read under the viewer's policy (see
// ReadPolicy.h), decoded into the grid. Mip levels after it are not read.
#include <string>

#include "codecs/TextureLevels.h"
#include "codecs/Zentra_PTX_Decode.h"
#include "codecs/formats/DdsHeader.h"
#include "util/DecodeError.h"

namespace texmill {

PixelFormat ReadableDdsFormat(const std::string& code) {
    const auto bytes = reinterpret_cast<const std::uint8_t*>(code.data());
    const std::optional<PixelFormat> format = FormatOfFourCC(std::span(bytes, code.size()));
    if (!format) {
        throw DecodeError(Refusal::UnsupportedKind,
                          "DDS files of kind \"" + PrintableCode(std::span(bytes, code.size())) +
                              "\" are not supported; only " + DdsFormatNames("and") +
                              " can be read.");
    }
    return *format;
}

void DecodeDDS(ByteSource& file, PixelFormat format, ImageStore& store) {
    const TextureLevels read = ReadDdsLevels(
        file, ReadPolicy::Viewer, format, store.ScratchBuffer.span(0, store.ScratchBuffer.size()));
    DecodeFirstLevel(read, store);
}

}  // namespace texmill
