#include "platform/HeapOnHugePage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

bool hugePagesSwitchedOff() {
  std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(in, modes);
  return !in || modes.find("[never]") != std::string::npos;
}

// The smaps entry of the mapping that holds `address`: its "THPeligible" line says whether the kernel
// may back it with huge pages.
std::string smapsEntryHolding(std::uintptr_t address) {
  std::ifstream in("/proc/self/smaps");
  std::string line, entry;
  bool inside = false;
  while (std::getline(in, line)) {
    unsigned long from = 0, to = 0;
    // A mapping's first line begins with its range; its fields ("Size:", "THPeligible:") do not.
    if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2) {
      if (inside) break;
      inside = from <= address && address < to;
    }
    if (inside) entry += line + "\n";
  }
  return entry;
}

// Run in a child process: the call changes how this process's heap grows from then on.
int checkTheHeapGrowsOnTheHugePage() {
  const platform::HugePageHeap page = platform::putHeapOnHugePage();
  if (page.start == 0 || page.start % (2u << 20) != 0 || page.end - page.start != (2u << 20)) {
    std::fprintf(stderr, "no huge page: %lx-%lx\n", static_cast<unsigned long>(page.start),
                 static_cast<unsigned long>(page.end));
    return 1;
  }
  // A small block and one above the C library's usual mapping threshold both come from the page.
  for (std::size_t size : {std::size_t{48}, std::size_t{4000}, std::size_t{256 * 1024}}) {
    auto* block = static_cast<char*>(std::malloc(size));
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    if (at < page.start || at + size > page.end) {
      std::fprintf(stderr, "a block of %zu bytes at %lx, outside the page\n", size, static_cast<unsigned long>(at));
      return 2;
    }
    block[0] = block[size - 1] = 1;
  }
  // Backed by one huge page, not by the small pages it would take if anything had touched it first.
  const std::string entry = smapsEntryHolding(page.start);
  unsigned long hugeKb = 0;
  const auto field = entry.find("AnonHugePages:");
  if (field == std::string::npos || std::sscanf(entry.c_str() + field, "AnonHugePages: %lu kB", &hugeKb) != 1 ||
      hugeKb < 2048) {
    std::fprintf(stderr, "the page's mapping is not on a huge page:\n%s", entry.c_str());
    return 3;
  }
  return 0;
}

TEST(HeapOnHugePage, TheProgramsHeapGrowsOnATransparentHugePage) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's allocator has no heap to move";
#endif
  if (hugePagesSwitchedOff()) GTEST_SKIP() << "transparent huge pages are switched off on this machine";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(checkTheHeapGrowsOnTheHugePage()), testing::ExitedWithCode(0), "");
}

}  // namespace
