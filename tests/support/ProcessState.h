// Whether a process the test started, or one its program started, still
// runs: the compressor's children must end with the save that started them.
#pragma once

#include <sys/types.h>

namespace texmill::test {

// Running, not merely a zombie waiting for a parent that may be slow to
// reap it (inside containers the first process often is).
bool IsRunning(pid_t pid);

// A killed process takes a moment to go: waits up to five seconds for it to
// end and says whether it did.
bool EndsSoon(pid_t pid);

}  // namespace texmill::test
