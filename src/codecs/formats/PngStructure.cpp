#include "codecs/formats/PngStructure.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <zlib.h>

#include "image/ImageSides.h"
#include "util/DecodeError.h"
#include "util/SourceReading.h"

namespace texmill {

namespace {

constexpr std::array<std::uint8_t, png::kSignatureBytes> kSignature = {0x89, 'P',  'N',  'G',
                                                                       '\r', '\n', 0x1A, '\n'};

std::uint32_t readBigU32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) << 24 |
           static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

bool isType(std::span<const std::uint8_t> bytes, std::size_t at, const char* type) {
    return std::equal(type, type + 4, bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

int channelsOf(int colourType) {
    switch (colourType) {
        case 2:
            return 3;  // RGB
        case 4:
            return 2;  // grey and alpha
        case 6:
            return 4;  // RGBA
        default:
            return 1;  // grey, palette
    }
}

// Deflate's stored blocks add 5 bytes per 65535, zlib 6 bytes around the
// stream; a plain Huffman coding of incompressible data costs at most one
// bit more per byte. Twice the raw size and a little room is far more than
// any encoder writes.
std::uint64_t largestHonestData(std::uint64_t raw) {
    return raw * 2 + 4096;
}

constexpr std::uint64_t kCrcBytes = 4;
// The pieces the image data is read and inflated in.
constexpr std::size_t kPieceBytes = 64 * 1024;

struct Sides {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // The raw rows they need; 0 before the header.
    std::uint64_t raw = 0;

    std::string text() const { return SidesText(width, height); }
};

// The image data seen so far: its bytes, and the zlib stream they make,
// inflated into a buffer that is overwritten piece by piece.
class ImageData {
public:
    ImageData() : in_(kPieceBytes), out_(kPieceBytes) {
        started_ = inflateInit(&stream_) == Z_OK;
        inflating_ = started_;
    }
    ~ImageData() {
        if (started_) {
            inflateEnd(&stream_);
        }
    }
    ImageData(const ImageData&) = delete;
    ImageData& operator=(const ImageData&) = delete;

    void take(ByteSource& source, std::uint64_t length, const Sides& sides) {
        held += length;
        while (length > 0 && inflating_ && sides.raw != 0) {
            const std::size_t piece =
                static_cast<std::size_t>(std::min<std::uint64_t>(length, in_.size()));
            const std::size_t got = ReadAvailable(source, std::span(in_.data(), piece));
            if (got == 0) {
                return;
            }
            length -= got;
            inflatePiece(got, sides);
        }
    }

    std::uint64_t held = 0;

private:
    void inflatePiece(std::size_t bytes, const Sides& sides) {
        stream_.next_in = in_.data();
        stream_.avail_in = static_cast<uInt>(bytes);
        while (inflating_ && stream_.avail_in > 0) {
            stream_.next_out = out_.data();
            stream_.avail_out = static_cast<uInt>(out_.size());
            const int result = inflate(&stream_, Z_NO_FLUSH);
            inflated_ += out_.size() - stream_.avail_out;
            if (inflated_ > sides.raw) {
                throw DecodeError(Refusal::Damaged,
                                  "The PNG's image data inflates to more than the " +
                                      ByteCount(sides.raw) + " that " + sides.text() +
                                      " pixels need: the file is damaged or made to exhaust "
                                      "memory, and is not read.");
            }
            if (result != Z_OK) {
                // The end of the stream, or data the decoder will refuse.
                inflating_ = false;
            }
        }
    }

    z_stream stream_{};
    bool started_ = false;
    bool inflating_ = false;
    std::uint64_t inflated_ = 0;
    std::vector<std::uint8_t> in_;
    std::vector<std::uint8_t> out_;
};

}  // namespace

bool IsPng(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= kSignature.size() &&
           std::equal(kSignature.begin(), kSignature.end(), bytes.begin());
}

std::uint64_t PngRawBytes(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType) {
    const std::uint64_t rowBits = static_cast<std::uint64_t>(width) *
                                  static_cast<std::uint64_t>(channelsOf(colourType)) *
                                  static_cast<std::uint64_t>(bitDepth);
    const std::uint64_t rows = (1 + (rowBits + 7) / 8) * height;
    // Adam7 splits each row over up to seven passes, each pass row with its
    // own filter byte and rounding up to a whole byte.
    return rows + 7 * (static_cast<std::uint64_t>(height) + 1) * 2;
}

void CheckPngInflation(ByteSource& source) {
    source.seek(0);
    std::array<std::uint8_t, png::kSignatureBytes> signature{};
    if (ReadAvailable(source, signature) < signature.size() || !IsPng(signature)) {
        return;
    }
    Sides sides;
    ImageData data;
    std::array<std::uint8_t, png::kChunkData> head{};
    while (ReadAvailable(source, head) == head.size()) {
        const std::uint64_t length = readBigU32(head, png::kChunkLength);
        if (length > source.remaining()) {
            break;  // cut short
        }
        const std::uint64_t next = source.position() + length + kCrcBytes;
        if (isType(head, png::kChunkType, "IHDR") && length >= png::kHeaderDataBytes &&
            sides.raw == 0) {
            std::array<std::uint8_t, png::kHeaderDataBytes> header{};
            ReadAvailable(source, header);
            sides.width = readBigU32(header, png::kWidth);
            sides.height = readBigU32(header, png::kHeight);
            sides.raw = PngRawBytes(sides.width, sides.height, header[png::kBitDepth],
                                    header[png::kColourType]);
        } else if (isType(head, png::kChunkType, "IDAT")) {
            data.take(source, length, sides);
        } else if (isType(head, png::kChunkType, "IEND")) {
            break;
        }
        if (next > source.size()) {
            break;
        }
        source.seek(next);
    }
    if (sides.raw != 0 && data.held > largestHonestData(sides.raw)) {
        throw DecodeError(Refusal::Damaged,
                          "The PNG's image data holds " + ByteCount(data.held) + " for " +
                              sides.text() + " pixels, which need at most " + ByteCount(sides.raw) +
                              ": the file is damaged or made to exhaust memory, and is not read.");
    }
}

void CheckPngInflation(std::span<const std::uint8_t> bytes) {
    MemorySource source(bytes);
    CheckPngInflation(source);
}

}  // namespace texmill
