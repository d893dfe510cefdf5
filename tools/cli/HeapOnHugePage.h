#pragma once

#include <cstdint>

namespace cli {

// Where the heap's next blocks lie after `putHeapOnHugePage`, for tests.
struct HugePageHeap {
  std::uintptr_t start = 0;  // the huge page's first byte (0: not done)
  std::uintptr_t end = 0;
};

// A command touches about a megabyte of fresh heap (the replies, their parsed values, SQLite's page
// cache), one 4 kB page fault at a time: on a virtual machine each costs tens of microseconds, together
// more than everything else the command does itself. This moves the heap's growth to the next 2 MB
// boundary and asks the kernel for a transparent huge page there, which comes in one fault. The room
// skipped below the boundary is kept allocated and never touched. Call it first in main, on the only
// thread. Nothing is done under a sanitizer (its allocator has no such heap) or when the C library's
// heap is not where it expects; where huge pages are switched off, the kernel gives 4 kB pages as before.
HugePageHeap putHeapOnHugePage();

}  // namespace cli
