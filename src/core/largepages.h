// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Memory for the large lists of a large group. On this kind of system a
// page fault costs microseconds, and a list of a million entries would take
// tens of thousands of them in 4 KiB pages: memory from here is aligned so
// that the system can back it with large pages (Linux with transparent huge
// pages) wherever a whole one fits.

#include <cstddef>
#include <memory>
#include <new>

namespace qb {

// From this size on, memory is aligned for large pages.
inline constexpr size_t LargeMemorySize = size_t(1) << 20;

// Memory of at least `size` bytes; freed with freeLarge().
void *allocateLarge(size_t size);
void freeLarge(void *data) noexcept;

// Memory that lives as long as the last copy of the pointer.
std::shared_ptr<char> sharedLarge(size_t size);

// For containers that may grow to megabytes.
template <class T>
struct LargePageAllocator {
    using value_type = T;
    LargePageAllocator() = default;
    template <class U>
    LargePageAllocator(const LargePageAllocator<U> &) noexcept
    {
    }
    T *allocate(size_t n)
    {
        if (n > size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        return static_cast<T *>(allocateLarge(n * sizeof(T)));
    }
    void deallocate(T *p, size_t) noexcept { freeLarge(p); }
    template <class U>
    friend bool operator==(const LargePageAllocator &, const LargePageAllocator<U> &) noexcept
    {
        return true;
    }
};

// Gives the free memory of the heap back to the system, where the C
// library keeps it (glibc keeps freed blocks of up to 32 MB for reuse):
// after a large text was read and let go.
void releaseFreeMemory() noexcept;

} // namespace qb
