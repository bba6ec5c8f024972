// A test-side BMP builder: header fields as a plain struct, palette and pixel
// bytes appended as given, so a fixture states exactly which field is wrong.
// Header-only, for both the Qt-free header tests and the import tests.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace texmill::test {

using Bytes = std::vector<std::uint8_t>;

struct BmpFields {
    std::string signature = "BM";
    std::uint32_t infoSize = 40;  // 12 writes the OS/2 1.x core header
    std::int32_t width = 8;
    std::int32_t height = 8;
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
    // Written after a 40-byte header (bit fields) or inside a 108/124-byte one.
    std::vector<std::uint32_t> masks;
    // Default: right after the headers, masks and palette.
    std::optional<std::uint32_t> pixelOffset;
    // Default: the file's length.
    std::optional<std::uint32_t> fileSizeField;
};

inline void PutLe(Bytes& bytes, std::size_t offset, std::uint64_t value, int count) {
    if (bytes.size() < offset + count) {
        bytes.resize(offset + count, 0);
    }
    for (int i = 0; i < count; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// The file: headers, masks, `palette` (raw entries), then `pixels`.
inline Bytes BuildBmp(const BmpFields& f, const Bytes& palette, const Bytes& pixels) {
    Bytes out(14 + f.infoSize, 0);
    for (std::size_t i = 0; i < f.signature.size() && i < 2; ++i) {
        out[i] = static_cast<std::uint8_t>(f.signature[i]);
    }
    PutLe(out, 14, f.infoSize, 4);
    if (f.infoSize == 12) {
        PutLe(out, 18, static_cast<std::uint16_t>(f.width), 2);
        PutLe(out, 20, static_cast<std::uint16_t>(f.height), 2);
        PutLe(out, 22, f.planes, 2);
        PutLe(out, 24, f.bitCount, 2);
    } else {
        PutLe(out, 18, static_cast<std::uint32_t>(f.width), 4);
        PutLe(out, 22, static_cast<std::uint32_t>(f.height), 4);
        PutLe(out, 26, f.planes, 2);
        PutLe(out, 28, f.bitCount, 2);
        PutLe(out, 30, f.compression, 4);
        PutLe(out, 38, 2835, 4);
        PutLe(out, 42, 2835, 4);
        PutLe(out, 46, f.coloursUsed, 4);
        out.resize(14 + f.infoSize, 0);
    }
    if (f.infoSize >= 108) {
        for (std::size_t i = 0; i < f.masks.size() && i < 4; ++i) {
            PutLe(out, 54 + 4 * i, f.masks[i], 4);
        }
    } else {
        for (const std::uint32_t mask : f.masks) {
            PutLe(out, out.size(), mask, 4);
        }
    }
    out.insert(out.end(), palette.begin(), palette.end());
    PutLe(out, 10, f.pixelOffset.value_or(static_cast<std::uint32_t>(out.size())), 4);
    out.insert(out.end(), pixels.begin(), pixels.end());
    PutLe(out, 2, f.fileSizeField.value_or(static_cast<std::uint32_t>(out.size())), 4);
    return out;
}

struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// Bottom-up 24-bit rows (B, G, R, padded to four bytes) of a picture given
// top row first by `at(x, y)`.
inline Bytes Rgb24Rows(int width, int height, const std::function<Rgb(int, int)>& at) {
    Bytes rows;
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    for (int y = height - 1; y >= 0; --y) {
        const std::size_t start = rows.size();
        for (int x = 0; x < width; ++x) {
            const Rgb c = at(x, y);
            rows.insert(rows.end(), {c.b, c.g, c.r});
        }
        rows.resize(start + stride, 0);
    }
    return rows;
}

// Bottom-up 8-bit index rows padded to four bytes.
inline Bytes Index8Rows(int width, int height, const std::function<std::uint8_t(int, int)>& at) {
    Bytes rows;
    const std::size_t stride = (static_cast<std::size_t>(width) + 3) & ~std::size_t{3};
    for (int y = height - 1; y >= 0; --y) {
        const std::size_t start = rows.size();
        for (int x = 0; x < width; ++x) {
            rows.push_back(at(x, y));
        }
        rows.resize(start + stride, 0);
    }
    return rows;
}

// Palette entries B, G, R and a fourth byte (the 40-byte header's layout).
inline Bytes PaletteQuads(const std::vector<Rgb>& colours) {
    Bytes out;
    for (const Rgb& c : colours) {
        out.insert(out.end(), {c.b, c.g, c.r, 0});
    }
    return out;
}

}  // namespace texmill::test
