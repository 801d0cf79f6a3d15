#pragma once
// Counts heap allocations, to show that a steady frame makes none. It replaces the global
// operator new, so include it from one file of a benchmark only, and only where the count is
// wanted (every allocation then pays for an atomic add).
#include <atomic>
#include <cstdlib>
#include <new>

namespace Skerrow::Bench {
inline std::atomic<long> allocations{0};
} // namespace Skerrow::Bench

// GCC takes the replaced operator new for the library's own and warns at the matching free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    Skerrow::Bench::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop
