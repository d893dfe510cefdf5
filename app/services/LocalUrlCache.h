#pragma once

#include <cstddef>

#include "app/services/UrlCache.h"

namespace ui {
class ImageLoader;
}

namespace app {

// The URL responses the app keeps are its pictures: this cache bounds the image loader's memory and disk
// caches and empties both. Main thread.
class LocalUrlCache final : public UrlCache {
 public:
  // Null: the process's shared loader, looked up at each call (tests replace it).
  explicit LocalUrlCache(ui::ImageLoader* loader = nullptr) : loader_(loader) {}
  void configure(std::size_t memoryCapacity, std::size_t diskCapacity) override;
  void removeAllCachedResponses() override;

 private:
  ui::ImageLoader& loader() const;
  ui::ImageLoader* const loader_;
};

}  // namespace app
