#include <cstddef>
#include <cstdint>
// placeholder: being written
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }
