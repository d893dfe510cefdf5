/*
 * Hands cache limits and clearing, on the main thread only, to an injected image loader, or to the
 * process's shared one when none was given.
 */
#include "app/services/LocalUrlCache.h"

#include "platform/ThreadCheck.h"
#include "platform/ui/ImageLoader.h"

namespace app {

ui::ImageLoader& LocalUrlCache::loader() const { return loader_ ? *loader_ : ui::ImageLoader::shared(); }

void LocalUrlCache::configure(std::size_t memoryCapacity, std::size_t diskCapacity) {
  KIVANO_ASSERT_MAIN_THREAD();
  loader().setCacheLimits(memoryCapacity, diskCapacity);
}

void LocalUrlCache::removeAllCachedResponses() {
  KIVANO_ASSERT_MAIN_THREAD();
  loader().clearMemory();
  loader().clearDisk();
}

}  // namespace app
