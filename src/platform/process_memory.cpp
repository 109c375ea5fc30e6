#include "platform/process_memory.h"

#include <malloc.h>

namespace kelvra {

void KeepFreedMemoryForNextDocuments() {
  // Setting either value ends the C library's own adjustment of both, so both are set.
  ::mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  ::mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
}

}  // namespace kelvra
