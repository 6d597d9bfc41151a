#pragma once

#include <cstddef>

namespace qb {

// Asks the system to back this memory with large pages where it can (Linux
// with transparent huge pages): the list of a large group fills tens of
// megabytes that would otherwise be faulted in 4 KiB at a time. Call it on
// fresh memory before writing to it.
void adviseLargePages(void *data, size_t size);

} // namespace qb
