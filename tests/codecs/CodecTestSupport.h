// What the codec tests share: a store holding a recognisable "previous image" with a snapshot to
// prove a refusal changed nothing, decoding straight from byte vectors, and the paths of the corpus
// and the fuzz regressions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/FadeColour.h"
#include "image/ImageStore.h"
#include "support/Files.h"
#include "util/DecodeError.h"

namespace texmill::test {

// The side of the grid square that snapshots compare and the previous image fills.
constexpr int kSnapshotSide = 64;

struct StoreSnapshot {
    ImageProperties properties;
    std::vector<std::uint8_t> cells;

    bool operator==(const StoreSnapshot&) const = default;
};

StoreSnapshot Snapshot(const ImageStore& store);

// A store that already shows a 64x64 image: properties unlike any fixture's
// and a grid square of distinct bytes.
std::unique_ptr<ImageStore> StoreWithPreviousImage();
// Puts that previous image back into `store`.
void ShowPreviousImage(ImageStore& store);

// The four bytes R, G, B, A of a grid cell.
std::vector<int> CellBytes(const ImageStore& store, int row, int column);

// The PTX reader on `bytes`, returning the fade colour of the header.
FadeColour DecodePtxBytes(std::span<const std::uint8_t> bytes, ImageStore& store);
// The DDS reader on `bytes`, reading the blocks the code `code` names.
void DecodeDdsBytes(std::span<const std::uint8_t> bytes, const std::string& code,
                    ImageStore& store);

// The refusal `decode` throws, or nullopt when it returns normally. Any
// other exception escapes and fails the test.
template <typename Decode>
std::optional<DecodeError> RefusalOf(Decode&& decode) {
    try {
        decode();
    } catch (const DecodeError& error) {
        return error;
    }
    return std::nullopt;
}

// Every byte of `file` (or of its first `firstBytes`) inverted, zeroed, set
// to 255 and with each bit flipped, one change per copy.
std::vector<std::vector<std::uint8_t>> MutationsOf(const std::vector<std::uint8_t>& file,
                                                   std::size_t firstBytes = SIZE_MAX);

// The corpus folder: TEXMILL_CORPUS when set, else the source tree's
// tests/corpus. When the folder is missing the test fails saying so, and
// the path is empty.
std::filesystem::path CorpusDir();

}  // namespace texmill::test
