// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One switch for the SIMD paths. QUILLBOX_SSE2 is 1 where the SSE2 code is
// compiled: GCC and Clang say so with __SSE2__, MSVC with _M_X64 (every x64
// processor has SSE2) or _M_IX86_FP >= 2. The build turns every SIMD path
// off with QUILLBOX_NO_SIMD (CMake: -DQUILLBOX_SIMD=OFF), so that the scalar
// paths, which a processor without SSE2 runs, are built and tested too.

#if !defined(QUILLBOX_NO_SIMD) \
    && (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#define QUILLBOX_SSE2 1
#include <emmintrin.h>
#else
#define QUILLBOX_SSE2 0
#endif
