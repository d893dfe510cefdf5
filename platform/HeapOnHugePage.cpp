#include "platform/HeapOnHugePage.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KIVANO_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KIVANO_SANITIZED 1
#endif

namespace platform {

namespace {
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
constexpr int kDefaultTopPad = 128 * 1024;  // the C library's own

// The blocks that fill the room below the boundary: kept for the whole run (reachable, so that no leak
// checker counts them).
void* gFillers[2] = {};
}  // namespace

HugePageHeap putHeapOnHugePage() {
#ifdef KIVANO_SANITIZED
  return {};
#else
  // The fillers (up to 2 MB) must come from the heap, not from a mapping of their own, and so do the
  // program's larger blocks (SQLite's page cache, transfer buffers, long replies, pictures), which would
  // otherwise each get fresh 4 kB pages; the heap grows past the boundary by a whole huge page at once; and a free
  // never hands the page's tail back.
  void* const current = sbrk(0);
  if (current == reinterpret_cast<void*>(-1)) return {};
  if (mallopt(M_MMAP_THRESHOLD, 32 << 20) != 1) return {};
  mallopt(M_TOP_PAD, 4 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  const auto top = reinterpret_cast<std::uintptr_t>(current);
  const std::uintptr_t boundary = (top + kHugePage - 1) & ~(kHugePage - 1);
  gFillers[0] = std::malloc(boundary - top);
  mallopt(M_TOP_PAD, kDefaultTopPad);
  // Asked before anything is written above the boundary: a page already there would be a small one.
  const auto brk = reinterpret_cast<std::uintptr_t>(sbrk(0));
  if (!gFillers[0] || brk < boundary + kHugePage) return {};
  if (madvise(reinterpret_cast<void*>(boundary), kHugePage, MADV_HUGEPAGE) != 0) return {};
  // The heap's free top began below the break: a second, smaller filler takes what the first left, so
  // that the next block lies above the boundary.
  const auto end = reinterpret_cast<std::uintptr_t>(gFillers[0]) + malloc_usable_size(gFillers[0]);
  if (end < boundary) gFillers[1] = std::malloc(boundary - end);
  return {boundary, boundary + kHugePage};
#endif
}

}  // namespace platform
