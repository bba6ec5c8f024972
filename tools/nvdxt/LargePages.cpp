// Large buffers on large pages, for the compressor program alone. One run
// reads a picture of up to 16 MB through two buffers of its size, builds a
// chain a third as big again and writes its blocks: some 11,000 pages of
// 4 KB, each faulted in on its first touch, which cost a fifth of a 2048 x
// 2048 run. Every allocation of 4 MB or more asks the kernel, before
// anything touches it, for 2 MB pages where whole ones fit; where large
// pages are off or refused, the advice is ignored and nothing else changes.
// Memory still comes from and returns to malloc, so delete is plain free.
// Linked into the program and its benchmark, never into a library, since
// it replaces operator new for the whole process.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
constexpr std::size_t kAdvisedFrom = 2 * kLargePage;

void adviseLargePages(void* block, std::size_t size) {
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (at + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t last = (at + size) & ~(kLargePage - 1);
    if (last > first) {
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
}

}  // namespace

void* operator new(std::size_t size) {
    for (;;) {
        if (void* block = std::malloc(size == 0 ? 1 : size)) {
            if (size >= kAdvisedFrom) {
                adviseLargePages(block, size);
            }
            return block;
        }
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        handler();
    }
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
