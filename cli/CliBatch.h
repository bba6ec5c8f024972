// texmill-cli convert --to FORMAT: many files at once, each through the same
// conversion as the single-file convert. Inputs are files, and folders with
// --recursive (every .ptx, .dds, .tga, .bmp and .png below them, any letter
// case, walked in byte order without following links to folders). An output
// goes beside its input with the new extension, or below --out DIR, where
// the tree below each folder input is mirrored and a file input lands in
// DIR itself.
//
// Every decision that needs no file content is taken before any work
// starts, in the order the inputs were given: a second input that would
// write an output already claimed fails, an output that is its own input or
// already exists is skipped (an existing output is replaced only with
// --force, and never when it is itself an input of the run), and the folders
// of the outputs are made. Then -j N workers (by default one per core) take
// the remaining files, each with one image store of its own.
//
// Progress goes to `err`: a bar redrawn on one line when it is a terminal,
// else a line per file ("converted IN -> OUT", "skipped OUT: exists",
// "failed IN: reason"). At the end `out` gets "N converted, N skipped,
// N failed" and `err` one line per failure.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace texmill {

// True when convert's arguments ask for a batch (they name --to).
bool IsBatchConvert(const std::vector<std::string>& arguments);

// Returns 0 when every file was converted or skipped, 1 when one failed,
// 2 for wrong usage.
int runBatch(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace texmill
