#include "platform/LargeAllocations.h"

#include <cstdlib> // names the C library (__GLIBC__)

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void mapLargeAllocationsApart() {
#if defined(__GLIBC__)
    // Setting it at all also turns off the C library's own raising of it.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

void returnFreedPages() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
