// SPDX-License-Identifier: GPL-3.0-or-later
#include "largepages.h"

#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qb {

#if defined(Q_OS_LINUX)
namespace {

constexpr size_t LargePage = size_t(2) << 20;

} // namespace
#endif

void *allocateLarge(size_t size)
{
#if defined(Q_OS_LINUX)
    if (size >= LargeMemorySize) {
        // aligned_alloc wants a multiple of the alignment; the pages past `size`
        // are never touched and cost no memory.
        const size_t rounded = (size + LargePage - 1) & ~(LargePage - 1);
        if (rounded < size)
            throw std::bad_alloc();
        void *p = std::aligned_alloc(LargePage, rounded);
        if (!p)
            throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
        // Only the large pages that `size` fills whole: the rest stays in small
        // pages, so that the memory used is what is asked for.
        const size_t whole = size & ~(LargePage - 1);
        if (whole > 0)
            madvise(p, whole, MADV_HUGEPAGE);
#endif
        return p;
    }
#endif
    // Elsewhere large pages are not given to a program that merely aligns its
    // memory (Windows needs a privilege for them, and has no aligned_alloc that
    // free() can free): plain memory, which freeLarge() frees on every platform.
    void *p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void freeLarge(void *data) noexcept
{
    std::free(data);
}

std::shared_ptr<char> sharedLarge(size_t size)
{
    return std::shared_ptr<char>(static_cast<char *>(allocateLarge(size)), freeLarge);
}

void releaseFreeMemory() noexcept
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace qb
