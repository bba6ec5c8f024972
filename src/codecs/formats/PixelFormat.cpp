/*
 * Answers questions about pixel formats from one constant table, so sizes, names and codes cannot
 * drift apart. FormatInfo finds a format's row, and LevelBytes builds on it; FormatOfFourCC
 * searches the other way, from a DDS code to a format. The three list functions filter the same
 * rows through namesOf, so names come out in table order.
 */
#include "codecs/formats/PixelFormat.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace texmill {

namespace {

struct Row {
    PixelFormat format;
    PixelFormatInfo info;
};

// name, label, block bytes, pixel bytes, alpha, PTX holds it, DDS code
constexpr std::array<Row, 8> kFormats = {{
    {PixelFormat::Dxt1, {"DXT1", nullptr, 8, 0, false, true, "DXT1"}},
    {PixelFormat::Dxt3, {"DXT3", "DXT3 compressed", 16, 0, true, false, "DXT3"}},
    {PixelFormat::Dxt5, {"DXT5", nullptr, 16, 0, true, true, "DXT5"}},
    {PixelFormat::Bc4, {"BC4", "BC4 compressed", 8, 0, false, false, nullptr}},
    {PixelFormat::Bc5, {"BC5", "BC5 compressed", 16, 0, false, false, nullptr}},
    {PixelFormat::Bc7, {"BC7", "BC7 compressed", 16, 0, true, false, nullptr}},
    {PixelFormat::PtxBgra, {"uncompressed", nullptr, 0, 4, true, true, nullptr}},
    {PixelFormat::Masked, {"uncompressed", nullptr, 0, 0, false, false, nullptr}},
}};

// Rounds up, since a partly covered block is stored whole: a side of 5 gives 8 / 4 = 2 blocks, and
// sides 1 to 4 give 1.
std::size_t blocksAcross(int side) {
    return static_cast<std::size_t>((side + 3) / 4);
}

template <typename Keep>
std::string namesOf(Keep keep, const char* lastJoin) {
    // Collected before joining because the last name, which takes `lastJoin` instead of a comma,
    // is known only once every row has been tested.
    std::vector<const char*> names;
    for (const Row& row : kFormats) {
        if (keep(row.info)) {
            names.push_back(row.info.name);
        }
    }
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            text += i + 1 == names.size() ? std::string(" ") + lastJoin + " " : ", ";
        }
        text += names[i];
    }
    return text;
}

}  // namespace

std::string DdsFormatNames(const char* lastJoin) {
    return namesOf([](const PixelFormatInfo& info) { return info.fourCC != nullptr; }, lastJoin);
}

std::string DdsReadableKinds(const char* lastJoin) {
    return namesOf([](const PixelFormatInfo& info) { return info.blockBytes != 0; }, lastJoin) +
           " blocks, " + lastJoin + " uncompressed pixels";
}

std::string PtxBlockFormatNames(const char* lastJoin) {
    return namesOf(
        [](const PixelFormatInfo& info) { return info.ptxHoldsIt && info.blockBytes != 0; },
        lastJoin);
}

const PixelFormatInfo& FormatInfo(PixelFormat format) {
    for (const Row& row : kFormats) {
        if (row.format == format) {
            return row.info;
        }
    }
    // A value without a row gets the first one, DXT1, so the returned reference is always valid.
    // It points into the constant table and never expires.
    return kFormats.front().info;
}

std::size_t LevelBytes(PixelFormat format, int width, int height) {
    const PixelFormatInfo& info = FormatInfo(format);
    if (info.blockBytes != 0) {
        // DXT1 at 10 x 6 takes 3 * 2 blocks of 8 bytes, 48 in all.
        return blocksAcross(width) * blocksAcross(height) * info.blockBytes;
    }
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * info.pixelBytes;
}

std::optional<PixelFormat> FormatOfFourCC(std::span<const std::uint8_t> code) {
    // The comparison below reads exactly 4 bytes, so any other length must leave here.
    if (code.size() != 4) {
        return std::nullopt;
    }
    for (const Row& row : kFormats) {
        // Rows without a code hold nullptr, which must not reach memcmp.
        if (row.info.fourCC != nullptr && std::memcmp(row.info.fourCC, code.data(), 4) == 0) {
            return row.format;
        }
    }
    return std::nullopt;
}

}  // namespace texmill
