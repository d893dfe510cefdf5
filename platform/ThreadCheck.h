#pragma once

#include <string>

#include "platform/Log.h"
#include "platform/MainQueue.h"

// Thread contracts, checked rather than only commented. A breach is a programming error: it writes one
// log line naming the place and aborts in debug builds (tests and sanitizer presets); release builds
// log and go on.
namespace platform::detail {
[[noreturn]] void threadCheckAbort();
inline void threadCheckFailed(const char* what, const char* file, int line) {
  platform::log(std::string("Thread check failed: ") + what + " at " + file + ":" + std::to_string(line));
#ifndef NDEBUG
  threadCheckAbort();
#endif
}
}  // namespace platform::detail

#define KIVANO_ASSERT_MAIN_THREAD()                                                           \
  do {                                                                                        \
    if (!::platform::MainQueue::shared().isMainThread())                                            \
      ::platform::detail::threadCheckFailed("not on the main thread", __FILE__, __LINE__);   \
  } while (0)

#define KIVANO_ASSERT_ON_QUEUE(queue)                                                         \
  do {                                                                                        \
    if (!(queue).isCurrent()) ::platform::detail::threadCheckFailed("not on " #queue, __FILE__, __LINE__); \
  } while (0)
