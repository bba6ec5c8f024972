// texmill-cli convert --to FORMAT: many files at once, each through the same
// conversion as the single-file convert. Inputs are files, names listed by
// --files-from, and folders with --recursive (every .ptx, .dds, .tga, .bmp
// and .png below them, any letter case). An output goes beside its input
// with the new extension, or below --out DIR, where the tree below each
// folder input is mirrored and a file input lands in DIR itself.
//
// The run is decided before any work starts, in the order the inputs were
// given, as make would: an input named twice (or found twice) is one file;
// a file that is the output of another input of the run (a .png made from
// a .ptx beside it) is that input's product, not an input; a second input
// that would write an output already claimed fails; an output that is its
// own input, or that its input's content, shaping options and release made
// as it is now (BatchBuild.h), is up to date and left alone unless --force;
// a symbolic link at an output's name is never written through
// (refused, naming it, with --force too; a link planted later is replaced
// itself, never followed); and the folders of the outputs are made. Then
// -j N workers (by default one per core, fewer when memory holds fewer of
// their image stores) take the remaining files.
//
// Progress goes to `err`: a bar redrawn on one line when it is a terminal,
// else a line per file ("converted IN -> OUT", "up to date OUT", "failed
// IN: reason"); the bar counts the same files as the summary. At the end
// `out` gets "N converted, N up to date, N failed" (and a line when fewer
// workers ran than asked) and `err` one line per failure.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace texmill {

struct ConvertArguments;

// kExitDone when every file was converted or up to date, kExitFailed when
// one failed.
int RunBatch(const ConvertArguments& arguments, std::istream& in, std::ostream& out,
             std::ostream& err);

// How a pass reports: the summary of a run, or (for a watch) a line with
// the time of day per conversion and failure, on `out`.
enum class BatchEcho { Summary, Timed };

// One pass over `inputs`, the names already listed.
int RunBatchPass(const ConvertArguments& arguments, const std::vector<std::string>& inputs,
                 BatchEcho echo, std::ostream& out, std::ostream& err);

}  // namespace texmill
