#include "CodecTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "codecs/Zentra_PTX_Decode.h"
#include "util/ByteSource.h"

#ifndef TEXMILL_CORPUS_DIR
#error "TEXMILL_CORPUS_DIR must name tests/corpus"
#endif

namespace texmill::test {

StoreSnapshot Snapshot(const ImageStore& store) {
    StoreSnapshot snapshot{store.properties(), {}};
    for (int row = 1; row <= kSnapshotSide; ++row) {
        const auto cells = store.PixelGrid.cells(row, 1, kSnapshotSide);
        snapshot.cells.insert(snapshot.cells.end(), cells.begin(), cells.end());
    }
    return snapshot;
}

std::unique_ptr<ImageStore> StoreWithPreviousImage() {
    auto store = std::make_unique<ImageStore>();
    ShowPreviousImage(*store);
    return store;
}

void ShowPreviousImage(ImageStore& store) {
    ImageProperties previous;
    previous.ImageWidth = kSnapshotSide;
    previous.ImageHeight = kSnapshotSide;
    previous.MipLevelCount = 9;
    previous.HasAlpha = true;
    previous.IsBlockCompressed = false;
    previous.IsPacked = true;
    previous.PackedSize = 12345;
    store.commit(previous);
    for (int row = 1; row <= kSnapshotSide; ++row) {
        const auto cells = store.PixelGrid.cells(row, 1, kSnapshotSide);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            cells[i] = static_cast<std::uint8_t>(row * 31 + i * 7 + 5);
        }
    }
}

std::vector<int> CellBytes(const ImageStore& store, int row, int column) {
    const auto cell = store.PixelGrid.cell(row, column);
    return {cell[0], cell[1], cell[2], cell[3]};
}

FadeColour DecodePtxBytes(std::span<const std::uint8_t> bytes, ImageStore& store) {
    MemorySource file(bytes);
    return DecodePTX(file, store);
}

void DecodeDdsBytes(std::span<const std::uint8_t> bytes, const std::string& code,
                    ImageStore& store) {
    MemorySource file(bytes);
    DecodeDDS(file, code, store);
}

std::vector<std::vector<std::uint8_t>> MutationsOf(const std::vector<std::uint8_t>& file,
                                                   std::size_t firstBytes) {
    std::vector<std::vector<std::uint8_t>> mutants;
    for (std::size_t at = 0; at < std::min(firstBytes, file.size()); ++at) {
        std::vector<std::uint8_t> values = {static_cast<std::uint8_t>(~file[at]), 0x00, 0xFF};
        for (int bit = 0; bit < 8; ++bit) {
            values.push_back(static_cast<std::uint8_t>(file[at] ^ (1u << bit)));
        }
        for (const std::uint8_t value : values) {
            std::vector<std::uint8_t> mutant = file;
            mutant[at] = value;
            mutants.push_back(std::move(mutant));
        }
    }
    return mutants;
}

std::filesystem::path CorpusDir() {
    const char* variable = std::getenv("TEXMILL_CORPUS");
    const char* corpus = variable != nullptr ? variable : TEXMILL_CORPUS_DIR;
    if (!std::filesystem::is_directory(corpus)) {
        ADD_FAILURE() << "corpus folder missing: " << corpus;
        return {};
    }
    return corpus;
}

}  // namespace texmill::test
