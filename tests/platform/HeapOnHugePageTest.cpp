#include "platform/HeapOnHugePage.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace {

constexpr std::uintptr_t kHugePageSize = std::uintptr_t{2} << 20;

// The child's exit codes that are not failures: the machine cannot show what the test is about.
constexpr int kKernelGaveNoHugePage = 90;
constexpr int kNoSystemCallFilter = 91;
constexpr int kSetUpNotDone = 92;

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
  if (field == std::string::npos || std::sscanf(entry.c_str() + field, "AnonHugePages: %lu kB", &kb) != 1)
    return 0;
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
      std::fprintf(stderr, "a block of %zu bytes at %lx, outside the page\n", size,
                   static_cast<unsigned long>(at));
      return 2;
    }
    block[0] = block[size - 1] = 1;
  }
  const long fallbacksAfter = hugePageFallbacks();
  // Backed by one huge page, not by the small pages it would take if anything had touched it first.
  const std::string entry = smapsEntryHolding(page.start);
  if (anonHugeKb(entry) < 2048) {
    // The kernel may have had none to give (memory fragmented, or held by other programs): then a fresh
    // region advised alike gets none either, or the kernel counted the heap's fault as one it failed.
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
  if (code == kNoSystemCallFilter) return "this process may not install a system call filter";
  if (code == kSetUpNotDone) return "the heap could not be put on a huge page here";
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

// Runs `check` in a child process (what it changes holds for the rest of that process) and takes its
// exit: a pass, a skip with its reason, or a failure with the child's output.
void expectInAChild(int (*check)()) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's allocator has no heap to move";
#endif
  if (hugePagesSwitchedOff()) GTEST_SKIP() << "transparent huge pages are switched off on this machine";
  int code = -1;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(check()), passedOrSkipped(code), "");
  if (const char* why = skipReasonOfChild(code)) GTEST_SKIP() << why;
}

TEST(HeapOnHugePage, TheProgramsHeapGrowsOnATransparentHugePage) { expectInAChild(checkTheHeapGrowsOnTheHugePage); }

// ---- the start's end: the heap gives its free top back ----

// The break while a block of `size` bytes is held, and after it is freed again.
std::pair<std::uintptr_t, std::uintptr_t> breakWhileHeldAndFreed(std::size_t size) {
  // Volatile: the compiler may leave out a block that is only freed.
  char* volatile block = static_cast<char*>(std::malloc(size));
  block[0] = block[size - 1] = 1;
  const auto held = reinterpret_cast<std::uintptr_t>(::sbrk(0));
  std::free(block);
  return {held, reinterpret_cast<std::uintptr_t>(::sbrk(0))};
}

// Run in a child process. A block under the 4 MB mapping threshold comes from the heap's top: during the
// start its memory stays with the heap when it is freed (the next growth costs no faults), after
// endHeapStartUp it is given back to the system, as without the set-up.
int checkTheStartsEndGivesTheFreeTopBack() {
  if (platform::putHeapOnHugePage().start == 0) return kSetUpNotDone;
  constexpr std::size_t kBlock = std::size_t{3} << 20;
  const auto [heldAtStart, freedAtStart] = breakWhileHeldAndFreed(kBlock);
  if (freedAtStart < heldAtStart) {
    std::fprintf(stderr, "during the start a freed 3 MB block was given back (%lu bytes)\n",
                 static_cast<unsigned long>(heldAtStart - freedAtStart));
    return 8;
  }
  platform::endHeapStartUp();
  const auto [held, freed] = breakWhileHeldAndFreed(kBlock);
  if (held - freed < kBlock - (std::size_t{1} << 20)) {
    std::fprintf(stderr, "after the start the heap kept a freed 3 MB block (the break moved %lu bytes)\n",
                 static_cast<unsigned long>(held - freed));
    return 9;
  }
  return 0;
}

TEST(HeapOnHugePage, AfterTheStartTheHeapGivesItsFreeTopBack) { expectInAChild(checkTheStartsEndGivesTheFreeTopBack); }

// ---- a set-up that gives up leaves malloc's settings alone ----

// A page mapped a megabyte above the heap's end: the heap cannot grow past it.
void* gHeapBlocker = nullptr;

bool blockTheHeap() {
  const auto top = reinterpret_cast<std::uintptr_t>(::sbrk(0));
  const auto at = ((top + 4095) & ~std::uintptr_t{4095}) + (std::uintptr_t{1} << 20);
  gHeapBlocker = ::mmap(reinterpret_cast<void*>(at), 4096, PROT_NONE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (gHeapBlocker != MAP_FAILED) return true;
  std::perror("a page above the heap");
  return false;
}
void unblockTheHeap() { ::munmap(gHeapBlocker, 4096); }

// The kernel answers the huge-page advice as one built without huge pages does (EINVAL).
bool refuseTheAdvice() {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the filter reads the advice's low half");
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_madvise, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, MADV_HUGEPAGE, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EINVAL & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}
void nothingToUndo() {}

struct GiveUpCase {
  const char* name;
  bool (*arrange)();
  void (*undo)();
  int codeWhenUnarranged;
};

const GiveUpCase kGiveUpCases[] = {
    {"HeapCannotGrow", blockTheHeap, unblockTheHeap, 4},
    {"AdviceRefused", refuseTheAdvice, nothingToUndo, kNoSystemCallFilter},
};

// Whether the C library's own sliding mapping threshold still holds: a block above its starting 128 kB
// gets a mapping of its own, and once freed, the next block of that size comes from the heap. Setting
// any threshold or the top pad through mallopt ends that rule for the rest of the run.
int checkMallocsOwnRuleHolds() {
  constexpr std::size_t kBlock = 1 << 20;
  const std::size_t mappedBefore = mallinfo2().hblks;
  // Volatile: the compiler may leave out a block that is only freed.
  void* volatile first = std::malloc(kBlock);
  if (mallinfo2().hblks != mappedBefore + 1) {
    std::fprintf(stderr, "a block of 1 MB came from the heap: the mapping threshold was changed\n");
    return 5;
  }
  std::free(first);
  void* volatile second = std::malloc(kBlock);
  if (mallinfo2().hblks != mappedBefore) {
    std::fprintf(stderr, "a freed 1 MB block did not raise the mapping threshold: its sliding rule is off\n");
    return 6;
  }
  std::free(second);
  return 0;
}

class HeapOnHugePageGivingUp : public testing::TestWithParam<GiveUpCase> {};

const GiveUpCase* gGiveUpCase = nullptr;

int giveUpAndCheckTheSettings() {
  if (!gGiveUpCase->arrange()) return gGiveUpCase->codeWhenUnarranged;
  const platform::HugePageHeap page = platform::putHeapOnHugePage();
  gGiveUpCase->undo();
  if (page.start != 0) {
    std::fprintf(stderr, "the set-up went through: %lx\n", static_cast<unsigned long>(page.start));
    return 7;
  }
  return checkMallocsOwnRuleHolds();
}

TEST_P(HeapOnHugePageGivingUp, LeavesMallocsSettingsAsTheyWere) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's allocator has no heap to move";
#endif
  gGiveUpCase = &GetParam();
  int code = -1;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(giveUpAndCheckTheSettings()), passedOrSkipped(code), "");
  if (const char* why = skipReasonOfChild(code)) GTEST_SKIP() << why;
}

INSTANTIATE_TEST_SUITE_P(HeapOnHugePage, HeapOnHugePageGivingUp, testing::ValuesIn(kGiveUpCases),
                         [](const testing::TestParamInfo<GiveUpCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
