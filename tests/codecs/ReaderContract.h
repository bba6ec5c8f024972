// The contract every reader keeps, as rows of one table: for any bytes, it
// ends in an image or a refusal (DecodeError; anything else fails the
// test), a refusal leaves the store as it was, and an accepted file takes
// the sides its header gives. Each row names a reader's readings (the first
// is the one the programs call, the rest are the other ways its fuzz target
// reads the same bytes), its corpus folders with the outcome each file's
// README states, its fuzz-regression folders and the small valid files
// whose every byte is mutated. ReaderContractTest.cpp runs the contract over
// every row; a format's rows are built beside that format's own fixtures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "image/ImageStore.h"
#include "util/DecodeError.h"

namespace texmill::test {

// How one reading of a file ended. `kind` is what the reading took the file
// for and `bits` its pixel depth, where the reader says; empty and 0
// otherwise.
struct Outcome {
    int width = 0;
    int height = 0;
    int bits = 0;
    std::string kind;
    std::optional<Refusal> refusal;

    bool operator==(const Outcome&) const = default;
};

inline Outcome Opened(int width, int height, int bits = 0) {
    return {width, height, bits, "", std::nullopt};
}
inline Outcome Refused(Refusal reason) {
    return {0, 0, 0, "", reason};
}
std::ostream& operator<<(std::ostream& out, const Outcome& outcome);

// A reading returns the sides it read and throws DecodeError to refuse.
// Promises of its own (an alpha flag that follows the depth, pixels inside
// the file) it checks itself and reports as test failures.
struct Reading {
    std::string name;
    std::function<Outcome(std::span<const std::uint8_t>, ImageStore&)> read;
};

struct CorpusFile {
    std::string path;  // under tests/corpus
    Outcome outcome;   // of the row's first reading
};

struct MutationBase {
    std::string name;
    std::vector<std::uint8_t> file;
    // What an accepted copy of the file, with one byte changed, reads as:
    // the sides (and depth, where the reader gives one) its header states.
    std::function<Outcome(const std::vector<std::uint8_t>& mutant)> accepted;
    // Only the first bytes are mutated (a header check reads no further).
    std::size_t mutatedBytes = SIZE_MAX;
    // The reading that takes the file unchanged.
    std::size_t acceptedBy = 0;
};

struct ReaderRow {
    std::string name;
    // Under tests/corpus and tests/fuzz-regressions; files named with the
    // folder's extension (.ptx in ptx/) are the reader's.
    std::vector<std::string> folders;
    std::vector<Reading> readings;
    // Every file of the folders with its outcome, when the READMEs state
    // outcomes for this reader; empty when they do not, and the reader must
    // then only keep the contract on every corpus file.
    std::vector<CorpusFile> corpus;
    std::vector<MutationBase> bases;
};

// The little-endian 16-bit number at `at`, 0 past the end.
int Le16(const std::vector<std::uint8_t>& bytes, std::size_t at);

// Rows built beside their formats' fixtures.
ReaderRow TgaReaderRow();
ReaderRow BmpReaderRow();

}  // namespace texmill::test
