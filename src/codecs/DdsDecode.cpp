// The DDS reader: the first level read under the viewer's policy (see
// ReadPolicy.h), decoded into the grid. Mip levels after it are not read.
// The block layout is the one the caller's code names, whatever the header
// holds, so DXT5 data can be read as DXT3.
#include <string>

#include "codecs/DecodeFirstLevel.h"
#include "codecs/TextureLevels.h"
#include "codecs/Zentra_PTX_Decode.h"
#include "codecs/formats/DdsHeader.h"
#include "util/DecodeError.h"

namespace texmill {

namespace {

// The block format one of the games' codes names, or a refusal naming the
// code as an unsupported kind.
PixelFormat readableFormat(const std::string& code) {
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

}  // namespace

void DecodeDDS(ByteSource& file, const std::string& code, ImageStore& store) {
    const PixelFormat format = readableFormat(code);
    const TextureLevels read = ReadDdsLevels(
        file, ReadPolicy::Viewer, format, store.ScratchBuffer.span(0, store.ScratchBuffer.size()));
    DecodeFirstLevel(read, store);
}

}  // namespace texmill
