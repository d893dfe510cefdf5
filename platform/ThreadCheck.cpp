/*
 * Holds one process-wide flag deciding whether a failed thread check aborts: on by default unless
 * NDEBUG is defined. The setter and getter share it, and threadCheckFailed logs the place before
 * reading it.
 */
#include "platform/ThreadCheck.h"

#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/Log.h"

namespace platform {
namespace {

#ifdef NDEBUG
constexpr bool kFatalByDefault = false;
#else
constexpr bool kFatalByDefault = true;
#endif

// A function-local static is initialized at its first call, so checks made from other statics'
// constructors still see the default.
std::atomic<bool>& fatalFlag() {
  static std::atomic<bool> fatal{kFatalByDefault};
  return fatal;
}

}  // namespace

void setThreadChecksFatal(bool fatal) { fatalFlag().store(fatal); }
bool threadChecksFatal() { return fatalFlag().load(); }

namespace detail {

void threadCheckFailed(const char* what, const char* file, int line) {
  platform::log(std::string("Thread check failed: ") + what + " at " + file + ":" + std::to_string(line));
  if (threadChecksFatal()) std::abort();
}

}  // namespace detail
}  // namespace platform
