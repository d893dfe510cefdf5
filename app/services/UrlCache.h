#pragma once

#include <cstddef>

namespace app {

// The app's cache of URL responses, bounded in memory and on disk. A memory warning empties it. Main
// thread.
class UrlCache {
 public:
  virtual ~UrlCache() = default;
  virtual void configure(std::size_t memoryCapacity, std::size_t diskCapacity) = 0;
  virtual void removeAllCachedResponses() = 0;
};

}  // namespace app
