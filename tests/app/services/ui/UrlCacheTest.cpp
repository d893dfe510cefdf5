// The app's URL cache over the picture caches: its bounds and its emptying on a memory warning.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/services/LocalUrlCache.h"
#include "platform/Paths.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageLoader.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/standin/BackendStandin.h"
#include "tools/standin/StandinStore.h"
#include "tests/support/Patience.h"

namespace app {
namespace {

// A BackendStandin with four adverts provides the pictures; SetUp gathers every picture id of
// every advert, and the test's loader keeps its disk cache under dir_.
class LocalUrlCacheTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    standin::StandinOptions options;
    options.apiKey = "test-key";
    options.sharedSecret = "test-secret";
    options.advertCount = 4;
    server_ = std::make_unique<standin::BackendStandin>(options);
    std::string error;
    ASSERT_TRUE(server_->start(&error)) << error;
    for (int id : server_->store().advertIds()) {
      const auto advert = server_->store().advert(id);
      for (const auto& [pictureId, order] : advert->pictures) pictureIds_.push_back(pictureId);
    }
    // The eviction check needs at least two different pictures.
    ASSERT_GE(pictureIds_.size(), 2u);
    loader_ = std::make_unique<ui::ImageLoader>(ui::ImageLoader::Options{.cacheDir = dir_.path() / "ImageCache"});
  }
  void TearDown() override {
    // Pending loads and disk writes finish before the loader is released, so no write lands after
    // the cache directory is gone.
    driver->runUntil([&] { return loader_->pendingCount() == 0; }, testsupport::kPatienceSeconds);
    ui::ImageLoader::waitForDiskWork();
    loader_.reset();
    server_->stop();
    UiTest::TearDown();
  }
  std::string pictureUrl(std::size_t index) const {
    // The "_2" suffix asks for size 2 of the picture, the same size that memoryCostOf reads from
    // the store.
    return server_->origin() + "/img/" + std::to_string(pictureIds_.at(index)) + "_2.jpg";
  }
  // What the picture costs in the memory cache once decoded (4 bytes a pixel).
  std::size_t memoryCostOf(std::size_t index) const {
    const auto bytes = server_->store().picture(pictureIds_.at(index), 2);
    const auto image = bytes ? ui::Image::fromData(bytes->second) : nullptr;
    // A 320x240 picture, for example, costs 320 × 240 × 4 = 307200 bytes; a picture that is
    // missing or does not decode costs 0.
    return image ? static_cast<std::size_t>(image->pixelWidth()) * static_cast<std::size_t>(image->pixelHeight()) * 4
                 : 0;
  }
  void load(std::size_t index) {
    bool done = false;
    loader_->load(pictureUrl(index), [&](const ui::ImageLoader::Result& r) {
      done = true;
      EXPECT_TRUE(r.image) << r.error;
    });
    ASSERT_TRUE(driver->runUntil([&] { return done; }, testsupport::kPatienceSeconds));
    // Waits for the disk cache write, so the diskImage checks after a load see a settled cache.
    ui::ImageLoader::waitForDiskWork();
  }

  testsupport::TempDir dir_;
  std::unique_ptr<standin::BackendStandin> server_;
  std::vector<int> pictureIds_;
  std::unique_ptr<ui::ImageLoader> loader_;
};

TEST_F(LocalUrlCacheTest, ConfiguredBoundsHoldAndRemovingAllEmptiesMemoryAndDisk) {
  LocalUrlCache cache(loader_.get());
  // Room in memory for the second picture alone, none on disk.
  const std::size_t onePicture = memoryCostOf(1);
  ASSERT_GT(onePicture, 0u);
  // Memory for one picture of size 1 and no disk at all, so loading 0 and then 1 must evict 0.
  cache.configure(onePicture, 0);
  load(0);
  load(1);
  EXPECT_LE(loader_->memoryCost(), onePicture);
  EXPECT_TRUE(loader_->memoryImage(pictureUrl(1)));
  EXPECT_FALSE(loader_->memoryImage(pictureUrl(0))) << "the older picture made room";
  EXPECT_FALSE(loader_->diskImage(pictureUrl(0)));
  EXPECT_FALSE(loader_->diskImage(pictureUrl(1)));

  // 4 MiB in memory and 32 MiB on disk, the same limits the launch passes to urlCache.configure.
  cache.configure(4 * 1024 * 1024, 32 * 1024 * 1024);
  load(0);
  ASSERT_TRUE(loader_->diskImage(pictureUrl(0)));
  // Removing all responses must empty the memory cache and, once the disk work has run, the disk
  // cache as well.
  cache.removeAllCachedResponses();
  ui::ImageLoader::waitForDiskWork();
  EXPECT_EQ(loader_->memoryCost(), 0u);
  EXPECT_FALSE(loader_->memoryImage(pictureUrl(0)));
  EXPECT_FALSE(loader_->diskImage(pictureUrl(0)));
}

}  // namespace
}  // namespace app
