#include "largepages.h"

#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

namespace qb {

namespace {

constexpr size_t LargePage = size_t(2) << 20;

} // namespace

void *allocateLarge(size_t size)
{
    if (size < LargeMemorySize) {
        void *p = std::malloc(size ? size : 1);
        if (!p)
            throw std::bad_alloc();
        return p;
    }
    // aligned_alloc wants a multiple of the alignment; the pages past `size`
    // are never touched and cost no memory.
    const size_t rounded = (size + LargePage - 1) & ~(LargePage - 1);
    if (rounded < size)
        throw std::bad_alloc();
    void *p = std::aligned_alloc(LargePage, rounded);
    if (!p)
        throw std::bad_alloc();
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    // Only the large pages that `size` fills whole: the rest stays in small
    // pages, so that the memory used is what is asked for.
    const size_t whole = size & ~(LargePage - 1);
    if (whole > 0)
        madvise(p, whole, MADV_HUGEPAGE);
#endif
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

} // namespace qb
