// Reads for the check go through ReadAvailable, which returns what arrived
// instead of throwing at the end of the data.
#include "codecs/check/CheckedFile.h"

#include "util/SourceReading.h"

namespace texmill {

std::vector<std::uint8_t> CheckedFile::readAt(std::uint64_t offset, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    file_.seek(offset);
    bytes.resize(ReadAvailable(file_, bytes));
    return bytes;
}

}  // namespace texmill
