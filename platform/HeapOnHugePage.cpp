#include "platform/HeapOnHugePage.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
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
constexpr int kDefaultThreshold = 128 * 1024;  // the C library's mapping and trim thresholds and top pad
constexpr int kLargeBlock = 4 << 20;
constexpr int kTopPad = 2 * static_cast<int>(kHugePage);
// A block's chunk header in the C library's heap, and the part of it that lies before the block.
constexpr std::uintptr_t kChunkHeader = 2 * sizeof(std::size_t);

// The blocks that fill the room below the boundary: kept for the whole run (reachable, so that no leak
// checker counts them).
void* gFillers[2] = {};
// Whether the set-up went through (its settings are in force).
bool gDone = false;

// Whether the break can move from `top` as far as the filler's growth takes it (the filler, the top pad
// and the page rounding), and the kernel takes the advice for the page there. Tried by moving the break
// and putting it back before any setting is changed: the C library has no call that switches its
// sliding thresholds back on once one of them has been set.
bool heapCanGrowOntoThePage(std::uintptr_t top, std::uintptr_t boundary) {
  const auto growth = static_cast<std::intptr_t>(boundary - top + kTopPad +
                                                 2 * static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)));
  if (sbrk(growth) != reinterpret_cast<void*>(top)) return false;
  const bool advised = madvise(reinterpret_cast<void*>(boundary), kHugePage, MADV_HUGEPAGE) == 0;
  sbrk(-growth);
  return advised && sbrk(0) == reinterpret_cast<void*>(top);
}

// After a step that failed once the settings were changed (another program took the memory between the
// trial and the growth): the fillers go back and the values are the C library's own again, though its
// sliding rule stays off.
HugePageHeap giveUp() {
  for (void*& filler : gFillers) {
    std::free(filler);
    filler = nullptr;
  }
  mallopt(M_MMAP_THRESHOLD, kDefaultThreshold);
  mallopt(M_TRIM_THRESHOLD, kDefaultThreshold);
  mallopt(M_TOP_PAD, kDefaultThreshold);
  return {};
}
}  // namespace
#endif

HugePageHeap putHeapOnHugePage() {
#ifdef KIVANO_SANITIZED
  return {};
#else
  void* const current = sbrk(0);
  if (current == reinterpret_cast<void*>(-1)) return {};
  const auto top = reinterpret_cast<std::uintptr_t>(current);
  // The heap's free top ends at the break; the next block is cut from its start.
  const std::uintptr_t freeTop = mallinfo2().keepcost;
  if (freeTop > top) return {};
  const std::uintptr_t freeStart = top - freeTop;
  std::uintptr_t boundary = (top + kHugePage - 1) & ~(kHugePage - 1);
  if (boundary - freeStart < 4 * kChunkHeader) boundary += kHugePage;
  if (!heapCanGrowOntoThePage(top, boundary)) return {};

  // Setting any of these ends the C library's own rule, which raises the mapping threshold (and the trim
  // threshold with it) to the largest block freed so far. The filler (up to 2 MB) must come from the
  // heap, and so do the program's larger blocks (SQLite's page cache, transfer buffers, long replies,
  // decoded pictures) as under that rule once it has warmed up; blocks from 4 MB on (a large photo) still
  // get a mapping of their own and give their memory back when freed, and the heap gives back what lies
  // free at its top beyond 8 MB. The filler reaches from the free top's start to the boundary, more than
  // the free top holds, so the heap grows, by the top pad too: past the boundary by a whole huge page.
  if (mallopt(M_MMAP_THRESHOLD, kLargeBlock) != 1) return {};
  mallopt(M_TRIM_THRESHOLD, 2 * kLargeBlock);
  mallopt(M_TOP_PAD, kTopPad);
  gFillers[0] = std::malloc(boundary - freeStart - kChunkHeader - sizeof(std::size_t));
  mallopt(M_TOP_PAD, kDefaultThreshold);
  // Asked before anything is written above the boundary: a page already there would be a small one.
  const auto brk = reinterpret_cast<std::uintptr_t>(sbrk(0));
  if (!gFillers[0] || brk < boundary + kHugePage) return giveUp();
  if (madvise(reinterpret_cast<void*>(boundary), kHugePage, MADV_HUGEPAGE) != 0) return giveUp();
  // Where freed blocks beside the free top had joined it, the filler began lower: a second, smaller one
  // takes what the first left, so that the next block lies above the boundary.
  const auto end = reinterpret_cast<std::uintptr_t>(gFillers[0]) + malloc_usable_size(gFillers[0]);
  if (end + sizeof(std::size_t) < boundary) gFillers[1] = std::malloc(boundary - end);
  gDone = true;
  return {boundary, boundary + kHugePage};
#endif
}

void endHeapStartUp() {
#ifndef KIVANO_SANITIZED
  if (gDone) mallopt(M_TRIM_THRESHOLD, kDefaultThreshold);
#endif
}

}  // namespace platform
