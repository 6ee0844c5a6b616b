#include "platform/base/Memory.h"

#include <malloc.h>

namespace platform {

void KeepFreedMemoryForReuse() {
#ifdef __GLIBC__
    // Blocks up to 32 MB (a 2048 x 2048 texture is 16 MB) come from the heap rather than a mapping of their
    // own, and up to 256 MB freed at its top are kept.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

} // namespace platform
