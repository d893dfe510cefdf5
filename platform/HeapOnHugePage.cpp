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

#ifndef KIVANO_SANITIZED
namespace {
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
constexpr int kDefaultTopPad = 128 * 1024;  // the C library's own
constexpr int kLargeBlock = 4 << 20;

// The blocks that fill the room below the boundary: kept for the whole run (reachable, so that no leak
// checker counts them).
void* gFillers[2] = {};
}  // namespace
#endif

HugePageHeap putHeapOnHugePage() {
#ifdef KIVANO_SANITIZED
  return {};
#else
  // Setting any of these ends the C library's own rule, which raises the mapping threshold (and the trim
  // threshold with it) to the largest block freed so far. The fillers (up to 2 MB) must come from the
  // heap, and so do the program's larger blocks (SQLite's page cache, transfer buffers, long replies,
  // decoded pictures) as under that rule once it has warmed up; blocks from 4 MB on (a large photo) still
  // get a mapping of their own and give their memory back when freed, and the heap gives back what lies
  // free at its top beyond 8 MB. The heap grows past the boundary by a whole huge page at once.
  void* const current = sbrk(0);
  if (current == reinterpret_cast<void*>(-1)) return {};
  if (mallopt(M_MMAP_THRESHOLD, kLargeBlock) != 1) return {};
  mallopt(M_TRIM_THRESHOLD, 2 * kLargeBlock);
  mallopt(M_TOP_PAD, 2 * kHugePage);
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
