// convert --watch: after the first pass, every input is converted again
// when it changes, until the run is interrupted. A batch (--to) watches its
// folder operands, their subfolders (new ones too) and the folders of its
// file operands, and runs its pass again over the same inputs after each
// settled burst of changes: its state (build/Staleness.h) then converts
// exactly the inputs whose content changed, the new ones, and reports
// those no longer there. A single file (IN OUT) watches IN's folder, so a
// save by rename is seen too. Each conversion, failure and removal is one
// line on standard output with the time of day. Ctrl-C ends the run as an
// interrupt ends every command (util/InterruptCleanup.h): the temporary of
// a conversion under way is removed.
#pragma once

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace texmill {

struct ConvertArguments;

// How long a change must be quiet before it counts.
inline constexpr std::chrono::milliseconds kWatchSettle{50};

// Runs until interrupted; returns only when the watch cannot start.
int WatchBatch(const ConvertArguments& arguments, const std::vector<std::string>& inputs,
               std::ostream& out, std::ostream& err);
int WatchConvert(const ConvertArguments& arguments, std::ostream& out, std::ostream& err);

// "12:03:04.250", local time.
std::string TimeOfDay();

}  // namespace texmill
