#include "platform/HeapOnHugePage.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr std::uintptr_t kHugePageSize = std::uintptr_t{2} << 20;

// The child's exit code that is not a failure: the machine cannot show what the test is about.
constexpr int kKernelGaveNoHugePage = 90;

bool hugePagesSwitchedOff() {
  std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(in, modes);
  return !in || modes.find("[never]") != std::string::npos;
}

// The smaps entry of the mapping that holds `address`: its "AnonHugePages:" line says how much of it
// lies on huge pages.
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

unsigned long anonHugeKb(const std::string& entry) {
  unsigned long kb = 0;
  const auto field = entry.find("AnonHugePages:");
  if (field == std::string::npos || std::sscanf(entry.c_str() + field, "AnonHugePages: %lu kB", &kb) != 1) return 0;
  return kb;
}

// How often the kernel had no huge page for a fault that could take one, machine-wide. Read with plain
// system calls into a buffer of its own: a read through the heap would touch the page under test.
long hugePageFallbacks() {
  static char text[64 * 1024];
  const int fd = ::open("/proc/vmstat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  std::size_t size = 0;
  for (ssize_t got; size + 1 < sizeof text && (got = ::read(fd, text + size, sizeof text - 1 - size)) > 0;)
    size += static_cast<std::size_t>(got);
  ::close(fd);
  text[size] = '\0';
  const char* line = std::strstr(text, "\nthp_fault_fallback ");
  return line ? std::strtol(line + std::strlen("\nthp_fault_fallback "), nullptr, 10) : -1;
}

// Whether the kernel backs a fresh region, advised before its first write, with a huge page now.
bool freshRegionGetsAHugePage() {
  const std::size_t size = 2 * kHugePageSize;
  void* raw = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return false;
  const auto aligned = (reinterpret_cast<std::uintptr_t>(raw) + kHugePageSize - 1) & ~(kHugePageSize - 1);
  ::madvise(reinterpret_cast<void*>(aligned), kHugePageSize, MADV_HUGEPAGE);
  *reinterpret_cast<volatile char*>(aligned) = 1;
  const bool huge = anonHugeKb(smapsEntryHolding(aligned)) >= 2048;
  ::munmap(raw, size);
  return huge;
}

// Run in a child process: the call changes how this process's heap grows from then on.
int checkTheHeapGrowsOnTheHugePage() {
  const long fallbacksBefore = hugePageFallbacks();
  const platform::HugePageHeap page = platform::putHeapOnHugePage();
  if (page.start == 0 || page.start % kHugePageSize != 0 || page.end - page.start != kHugePageSize) {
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
  const long fallbacksAfter = hugePageFallbacks();
  // Backed by one huge page, not by the small pages it would take if anything had touched it first.
  const std::string entry = smapsEntryHolding(page.start);
  if (anonHugeKb(entry) < 2048) {
    // The kernel may have had none to give (memory fragmented, or held by other programs): then a fresh
    // region advised alike gets none either, or the kernel counted the heap's fault as one it could not serve.
    if (fallbacksAfter > fallbacksBefore || !freshRegionGetsAHugePage()) return kKernelGaveNoHugePage;
    std::fprintf(stderr, "the page's mapping is not on a huge page:\n%s", entry.c_str());
    return 3;
  }
  return 0;
}

// Why the test is skipped after the child ended with `code`; null when it is not.
const char* skipReasonOfChild(int code) {
  if (code == kKernelGaveNoHugePage)
    return "the kernel gave no huge page (memory fragmented or taken by other programs): a fresh region "
           "advised alike got none either, or the kernel counted a fault it could not serve";
  return nullptr;
}

// The exit the death test expects: a pass or a skip, so that only a failure prints the child's output.
// The child's code is kept for the skip's reason.
auto passedOrSkipped(int& code) {
  return [&code](int status) {
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return code == 0 || skipReasonOfChild(code) != nullptr;
  };
}

TEST(HeapOnHugePage, TheProgramsHeapGrowsOnATransparentHugePage) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's allocator has no heap to move";
#endif
  if (hugePagesSwitchedOff()) GTEST_SKIP() << "transparent huge pages are switched off on this machine";
  int code = -1;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(checkTheHeapGrowsOnTheHugePage()), passedOrSkipped(code), "");
  if (const char* why = skipReasonOfChild(code)) GTEST_SKIP() << why;
}

}  // namespace
