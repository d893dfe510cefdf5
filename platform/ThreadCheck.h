#pragma once

#include "platform/MainQueue.h"

// Thread contracts, checked rather than only commented. A breach is a programming error: it writes one
// log line naming the place and aborts when checks are fatal: in debug builds (the sanitizer presets)
// and in every test binary (the test mains turn them on, whatever NDEBUG says); the shipping programs
// of the default preset log and go on.
namespace platform {
void setThreadChecksFatal(bool fatal);
bool threadChecksFatal();
}  // namespace platform

namespace platform::detail {
// Logs the breach, then aborts when checks are fatal.
void threadCheckFailed(const char* what, const char* file, int line);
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
