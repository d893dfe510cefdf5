#pragma once

#include <cstdint>

namespace platform {

// Where the heap's next blocks lie after `putHeapOnHugePage`, for tests.
struct HugePageHeap {
  std::uintptr_t start = 0;  // the huge page's first byte (0: not done)
  std::uintptr_t end = 0;
};

// A program's start touches megabytes of fresh heap (a command's replies, their parsed values, SQLite's
// page cache; the app's widgets, fonts and texts too), one 4 kB page fault at a time: on a virtual
// machine each costs tens of microseconds, for a command more than everything else it does itself. This
// moves the heap's growth to the next 2 MB boundary and asks the kernel for a transparent huge page
// there, which comes in one fault: the first 2 MB the program uses, which every start uses whole. The
// room skipped below the boundary is kept allocated and never touched. Call it first in main, on the only
// thread. Nothing is done under a sanitizer (its allocator has no such heap) or when the C library's
// heap is not where it expects; where huge pages are switched off, the kernel gives 4 kB pages as before.
// Whether the heap can grow there and the kernel takes the advice is tried before malloc's settings are
// changed: a set-up that gives up leaves them as they were.
HugePageHeap putHeapOnHugePage();

// For a program that runs on after its start (the app): from now on the heap gives back what lies free at
// its top beyond 128 kB, the C library's own trim threshold, instead of keeping up to 8 MB there. Keeping
// it spares the start the faults of growing the heap again; over a long session it held 1-2 MB more
// resident for good. Blocks under 4 MB still come from the heap. Does nothing when the set-up was not done.
void endHeapStartUp();

}  // namespace platform
