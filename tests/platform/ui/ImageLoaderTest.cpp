#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <cstring>
#include <fstream>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "platform/http/HttpSession.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/support/FileOpens.h"
#include "tests/support/TestSupport.h"
#include "tools/standin/BackendStandin.h"
#include "tools/standin/StandinMedia.h"
#include "tools/standin/StandinPictures.h"
#include "tools/standin/StandinStore.h"
#include "tests/support/Patience.h"
#include "tests/support/backend/HeldReply.h"

namespace {

using ui::ImageCacheType;
using ui::ImageLoader;

bool samePixels(const ui::Image& a, const ui::Image& b) {
  if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return false;
  for (int y = 0; y < a.pixelHeight(); y += 3)
    for (int x = 0; x < a.pixelWidth(); x += 3)
      if (a.pixelAt(x, y) != b.pixelAt(x, y)) return false;
  return true;
}

std::size_t filesIn(const std::filesystem::path& dir) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return 0;
  std::size_t n = 0;
  for (auto& entry : std::filesystem::directory_iterator(dir, ec)) n += entry.is_regular_file() ? 1 : 0;
  return n;
}

class ImageLoaderTest : public uitest::UiTest {
 protected:
  // One stand-in for the suite: stopping it waits for the client's idle keep-alive connections.
  static void SetUpTestSuite() {
    standin::StandinOptions options;
    options.apiKey = "test-key";
    options.sharedSecret = "test-secret";
    options.advertCount = 20;
    options.threads = 8;
    server_ = new standin::BackendStandin(options);
    std::string error;
    ASSERT_TRUE(server_->start(&error)) << error;
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(server_);
    server_->clearScripts();
    server_->clearRequests();
    for (int id : server_->store().advertIds()) {
      auto advert = server_->store().advert(id);
      for (auto& [pictureId, order] : advert->pictures) pictureIds_.push_back(pictureId);
    }
    ASSERT_GE(pictureIds_.size(), 3u);
    loader_ = makeLoader();
    placeholder_ = ui::Image::filled(ui::Color::rgb(200, 30, 30), {40, 40});
  }

  void TearDown() override {
    drain();
    loader_.reset();
    UiTest::TearDown();
  }

  std::unique_ptr<ImageLoader> makeLoader() {
    return std::make_unique<ImageLoader>(ImageLoader::Options{
        .cacheDir = cacheDir(), .localFolders = {photosDir()}, .onOpen = [opened = opened_](const std::filesystem::path& file) {
          std::lock_guard lock(opened->mutex);
          opened->files.push_back(file);
        }});
  }
  std::filesystem::path cacheDir() const { return dir_ / "ImageCache"; }
  // The fixture loader's one folder of local pictures.
  std::filesystem::path photosDir() const { return dir_ / "photos"; }

  // The files the fixture loader opened to read a picture, from whichever thread opened them.
  struct Opened {
    std::mutex mutex;
    std::vector<std::filesystem::path> files;
  };
  std::vector<std::filesystem::path> openedFiles() const {
    std::lock_guard lock(opened_->mutex);
    return opened_->files;
  }

  std::string pictureUrl(std::size_t index, int size = 2) const {
    return server_->origin() + "/img/" + std::to_string(pictureIds_.at(index)) + "_" + std::to_string(size) + ".jpg";
  }
  // The picture as a view of `fit` pixels shows it (the tests' views are 80 x 80); an empty fit: whole.
  ui::ImagePtr expectedPicture(std::size_t index, int size = 2, ui::Size fit = {80, 80}) const {
    auto bytes = server_->store().picture(pictureIds_.at(index), size);
    return bytes ? ImageLoader::decode(bytes->second, nullptr, fit) : nullptr;
  }
  std::size_t pictureRequests() const {
    std::size_t n = 0;
    for (auto& r : server_->requests()) n += r.path.rfind("/img/", 0) == 0 ? 1 : 0;
    return n;
  }

  // Waits until nothing is in flight and every outcome has run.
  // After a late reply: every stage a load passes is idle at once (the decoding thread's disk look-ups
  // and decodes, the network, the main queue, each handing work to the next), then drained as below.
  void settlePipeline() {
    for (;;) {
      ImageLoader::waitForDiskWork();
      driver->runUntil([] { return platform::http::HttpSession::shared().activeCount() == 0; },
                       testsupport::kPatienceSeconds);
      ImageLoader::waitForDiskWork();
      if (platform::MainQueue::shared().runPending() == 0) break;
    }
    drain();
  }

  void drain() {
    if (loader_) driver->runUntil([&] { return loader_->pendingCount() == 0; }, testsupport::kPatienceSeconds);
    driver->runUntil([] { return platform::http::HttpSession::shared().activeCount() == 0; }, testsupport::kPatienceSeconds);
    driver->runUntilIdle();
  }

  struct Outcome {
    int calls = 0;
    ImageLoader::Result result;
  };
  ImageLoader::Completion recordInto(const std::shared_ptr<Outcome>& outcome) {
    return [outcome](const ImageLoader::Result& r) {
      ++outcome->calls;
      outcome->result = r;
    };
  }
  bool waitFor(const std::shared_ptr<Outcome>& outcome) {
    return driver->runUntil([&] { return outcome->calls > 0; }, testsupport::kPatienceSeconds);
  }

  static inline standin::BackendStandin* server_ = nullptr;
  testsupport::TempDir dir_;
  std::shared_ptr<Opened> opened_ = std::make_shared<Opened>();
  std::vector<int> pictureIds_;
  std::unique_ptr<ImageLoader> loader_;
  ui::ImagePtr placeholder_;
};

TEST_F(ImageLoaderTest, FirstLoadFromTheNetworkThenMemoryThenDiskAfterARestart) {
  const std::string url = pictureUrl(0);
  auto view = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 80, 80});

  auto first = std::make_shared<Outcome>();
  loader_->setImage(*view, url, placeholder_, recordInto(first));
  EXPECT_EQ(view->image(), placeholder_) << "the placeholder shows while the picture loads";
  ASSERT_TRUE(waitFor(first));
  ASSERT_TRUE(first->result.image) << first->result.error;
  EXPECT_EQ(first->result.cacheType, ImageCacheType::None);
  EXPECT_EQ(first->result.url, url);
  EXPECT_EQ(view->image(), first->result.image);
  EXPECT_TRUE(samePixels(*view->image(), *expectedPicture(0)));
  EXPECT_EQ(pictureRequests(), 1u);
  EXPECT_TRUE(std::filesystem::is_regular_file(loader_->diskPath(url)));

  auto second = std::make_shared<Outcome>();
  auto other = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 80, 80});
  loader_->setImage(*other, url, placeholder_, recordInto(second));
  EXPECT_EQ(second->calls, 1) << "a memory hit is answered before setImage returns";
  EXPECT_EQ(second->result.cacheType, ImageCacheType::Memory);
  EXPECT_EQ(other->image(), first->result.image);

  drain();
  loader_ = makeLoader();  // a new start: same folder, empty memory
  auto third = std::make_shared<Outcome>();
  auto again = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 80, 80});
  loader_->setImage(*again, url, placeholder_, recordInto(third));
  ASSERT_TRUE(waitFor(third));
  EXPECT_EQ(third->result.cacheType, ImageCacheType::Disk);
  ASSERT_TRUE(again->image());
  EXPECT_TRUE(samePixels(*again->image(), *expectedPicture(0)));
  EXPECT_EQ(pictureRequests(), 1u) << "neither the memory nor the disk hit touches the network";

  const auto fromDisk = loader_->diskImage(url);
  ASSERT_TRUE(fromDisk);
  EXPECT_TRUE(samePixels(*fromDisk, *expectedPicture(0, 2, {}))) << "the whole picture";
  EXPECT_EQ(loader_->diskImage(url), fromDisk) << "the whole picture, once decoded, is not decoded again";
  EXPECT_FALSE(loader_->diskImage(pictureUrl(1))) << "nothing on disk for a picture never loaded";
}

TEST_F(ImageLoaderTest, AReusedViewCancelsTheEarlierLoadAndNeverShowsItsPicture) {
  // The first row's picture is slow; the view is reused for the second row before it arrives.
  auto slowBytes = server_->store().picture(pictureIds_[0], 2);
  ASSERT_TRUE(slowBytes);
  testsupport::HeldReply slow;
  server_->script("GET", "slow/first.jpg", slow.reply(slowBytes->second, "image/jpeg"));
  const std::string slowUrl = server_->baseUrl() + "slow/first.jpg";

  auto view = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 80, 80});
  auto first = std::make_shared<Outcome>();
  loader_->setImage(*view, slowUrl, placeholder_, recordInto(first));
  ASSERT_TRUE(driver->runUntil([&] { return server_->requestCount() > 0; }, testsupport::kPatienceSeconds));

  auto second = std::make_shared<Outcome>();
  loader_->setImage(*view, pictureUrl(1), placeholder_, recordInto(second));
  ASSERT_TRUE(waitFor(second));
  ASSERT_TRUE(second->result.image);
  // Only now does the slow reply come; it has come and gone before the checks.
  slow.release();
  ASSERT_TRUE(slow.waitUntilAnswered());
  settlePipeline();
  EXPECT_EQ(first->calls, 0) << "a cancelled load reports nothing";
  ASSERT_TRUE(view->image());
  EXPECT_TRUE(samePixels(*view->image(), *expectedPicture(1)));
  EXPECT_FALSE(samePixels(*view->image(), *expectedPicture(0)));
  EXPECT_FALSE(loader_->memoryImage(slowUrl));
}

TEST_F(ImageLoaderTest, OneDownloadPerUrlServesEveryViewAndAReloadDoesNotRestartIt) {
  auto bytes = server_->store().picture(pictureIds_[0], 2);
  ASSERT_TRUE(bytes);
  testsupport::HeldReply slow;
  server_->script("GET", "slow/shared.jpg", slow.reply(bytes->second, "image/jpeg"));
  const std::string url = server_->baseUrl() + "slow/shared.jpg";
  auto requestsOfUrl = [&] {
    std::size_t n = 0;
    for (const auto& r : server_->requests()) n += r.path == "/v1/slow/shared.jpg" ? 1 : 0;
    return n;
  };

  auto a = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 80, 80});
  auto b = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 80, 80});
  auto c = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 80, 80});
  auto first = std::make_shared<Outcome>(), reloaded = std::make_shared<Outcome>(), other = std::make_shared<Outcome>(),
       gone = std::make_shared<Outcome>(), plain = std::make_shared<Outcome>();
  loader_->setImage(*a, url, placeholder_, recordInto(first));
  ASSERT_TRUE(driver->runUntil([&] { return requestsOfUrl() > 0; }, testsupport::kPatienceSeconds));
  // A table reload sets every visible cell's picture again while the download runs.
  loader_->setImage(*a, url, placeholder_, recordInto(reloaded));
  loader_->setImage(*b, url, placeholder_, recordInto(other));
  loader_->setImage(*c, url, placeholder_, recordInto(gone));
  loader_->cancel(*c);  // a cell scrolled away: the others still get the picture
  loader_->load(url, recordInto(plain));
  driver->runUntilIdle();
  slow.release();  // the download ends only after all of the above
  ASSERT_TRUE(waitFor(reloaded));
  ASSERT_TRUE(waitFor(other));
  ASSERT_TRUE(waitFor(plain));
  drain();
  EXPECT_EQ(requestsOfUrl(), 1u) << "one download for every view that asked";
  EXPECT_EQ(first->calls, 0) << "the load the reload replaced reports nothing";
  EXPECT_EQ(gone->calls, 0);
  EXPECT_EQ(reloaded->calls, 1);
  EXPECT_EQ(other->calls, 1);
  EXPECT_EQ(plain->calls, 1);
  ASSERT_TRUE(reloaded->result.image);
  EXPECT_EQ(a->image(), reloaded->result.image);
  EXPECT_EQ(b->image(), reloaded->result.image);
  EXPECT_EQ(c->image(), placeholder_);
  EXPECT_EQ(loader_->pendingCount(), 0u);
}

TEST_F(ImageLoaderTest, ADownloadNobodyWaitsForAnyMoreStops) {
  auto bytes = server_->store().picture(pictureIds_[0], 2);
  ASSERT_TRUE(bytes);
  testsupport::HeldReply slow;
  server_->script("GET", "slow/dropped.jpg", slow.reply(bytes->second, "image/jpeg"));
  const std::string url = server_->baseUrl() + "slow/dropped.jpg";
  auto a = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 80, 80});
  auto b = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 80, 80});
  auto outcome = std::make_shared<Outcome>();
  loader_->setImage(*a, url, placeholder_, recordInto(outcome));
  loader_->setImage(*b, url, placeholder_, recordInto(outcome));
  ASSERT_TRUE(driver->runUntil([&] { return server_->requestCount() > 0; }, testsupport::kPatienceSeconds));
  loader_->cancel(*a);
  loader_->cancel(*b);
  driver->runUntilIdle();  // the download is let go
  slow.release();
  ASSERT_TRUE(slow.waitUntilAnswered());
  settlePipeline();
  EXPECT_EQ(outcome->calls, 0);
  EXPECT_EQ(loader_->pendingCount(), 0u);
  EXPECT_FALSE(loader_->memoryImage(url)) << "the stopped download is neither decoded nor kept";
  EXPECT_EQ(filesIn(cacheDir()), 0u);
}

TEST_F(ImageLoaderTest, AReuseWhileTheFirstPictureIsReadyStillShowsTheSecond) {
  // Both are fast here: the first may well be decoded before the reuse; the view still ends on the second.
  for (int round = 0; round < 5; ++round) {
    loader_->clearMemory();
    std::filesystem::remove_all(cacheDir());
    auto view = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 80, 80});
    auto first = std::make_shared<Outcome>();
    loader_->setImage(*view, pictureUrl(0), placeholder_, recordInto(first));
    driver->runUntil([] { return false; }, 0.005 * round);
    const int firstCallsBeforeReuse = first->calls;
    auto second = std::make_shared<Outcome>();
    loader_->setImage(*view, pictureUrl(2), placeholder_, recordInto(second));
    ASSERT_TRUE(waitFor(second));
    drain();
    ASSERT_TRUE(view->image());
    EXPECT_TRUE(samePixels(*view->image(), *expectedPicture(2))) << "round " << round;
    EXPECT_EQ(first->calls, firstCallsBeforeReuse) << "nothing of the first load comes after the reuse, round " << round;
  }
}

TEST_F(ImageLoaderTest, ABrokenDownloadKeepsThePlaceholderLogsOnceAndCachesNothing) {
  auto good = server_->store().picture(pictureIds_[0], 1);
  ASSERT_TRUE(good);
  const std::string jpeg = good->second;
  std::string huge = jpeg.substr(0, 20);
  huge.resize(50u * 1024u * 1024u, '\0');
  struct Case {
    const char* name;
    standin::ScriptedReply reply;
  };
  const std::vector<Case> cases = {
      {"404", {.status = 404, .contentType = "text/html", .body = "<html>not found</html>"}},
      {"truncated JPEG", {.contentType = "image/jpeg", .body = jpeg.substr(0, jpeg.size() / 2)}},
      {"cut before the end marker", {.contentType = "image/jpeg", .body = jpeg.substr(0, jpeg.size() - 2)}},
      {"not an image", {.contentType = "image/jpeg", .body = "<html><body>Moved</body></html>"}},
      {"a text the decoder would take as a bitmap", {.contentType = "image/jpeg", .body = "P1\n2 2\n0 1\n1 0\n"}},
      {"empty body", {.contentType = "image/jpeg", .body = ""}},
      {"50 MB", {.contentType = "image/jpeg", .body = huge}},
      {"connection cut short", {.contentType = "image/jpeg", .body = jpeg, .fault = standin::Fault::TruncatedBody}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = "broken/" + std::to_string(++n) + ".jpg";
    server_->script("GET", path, c.reply);
    const std::string url = server_->baseUrl() + path;
    auto view = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 80, 80});
    auto outcome = std::make_shared<Outcome>();
    platform::LogCapture capture;
    loader_->setImage(*view, url, placeholder_, recordInto(outcome));
    ASSERT_TRUE(waitFor(outcome));
    drain();
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_FALSE(outcome->result.image);
    EXPECT_FALSE(outcome->result.error.empty());
    EXPECT_EQ(view->image(), placeholder_);
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u) << capture.joined();
    EXPECT_NE(lines[0].find("ImageLoader: could not load"), std::string::npos) << lines[0];
    EXPECT_EQ(filesIn(cacheDir()), 0u);
    EXPECT_FALSE(loader_->memoryImage(url));
  }
  // A good picture still loads afterwards.
  auto outcome = std::make_shared<Outcome>();
  loader_->load(pictureUrl(0), recordInto(outcome));
  ASSERT_TRUE(waitFor(outcome));
  EXPECT_TRUE(outcome->result.image);
  EXPECT_EQ(filesIn(cacheDir()), 1u);
}

// A server that trickles a picture (a chunk a second, so the idle time-out never fires) holds a view no
// longer than the load's overall deadline: 60 s unless configured.
TEST_F(ImageLoaderTest, ATricklingPictureFailsAtTheDeadlineAndTheViewKeepsThePlaceholder) {
  auto good = server_->store().picture(pictureIds_[0], 1);
  ASSERT_TRUE(good);
  struct Case {
    const char* name;
    ImageLoader::Options options;
    double deadline;
  };
  const std::vector<Case> cases = {
      {"the default", {.cacheDir = cacheDir()}, 60},
      {"configured", {.cacheDir = cacheDir(), .deadlineSeconds = 5}, 5},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = "trickle/" + std::to_string(++n) + ".jpg";
    server_->script("GET", path, {.contentType = "image/jpeg",
                                  .body = good->second,
                                  .fault = standin::Fault::SlowBody,
                                  .chunkInterval = std::chrono::milliseconds(1000)});
    loader_ = std::make_unique<ImageLoader>(c.options);
    auto view = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 80, 80});
    auto outcome = std::make_shared<Outcome>();
    loader_->setImage(*view, server_->baseUrl() + path, placeholder_, recordInto(outcome));
    ASSERT_TRUE(driver->runUntil([&] {
      for (const auto& r : server_->requests())
        if (r.path == "/v1/" + path) return true;
      return false;
    }));
    driver->advance(c.deadline - 1);
    EXPECT_EQ(outcome->calls, 0) << "still within the deadline";
    driver->advance(2);
    ASSERT_TRUE(driver->runUntil([&] { return outcome->calls > 0; })) << "the load outlived its deadline";
    EXPECT_FALSE(outcome->result.image);
    EXPECT_NE(outcome->result.error.find("within"), std::string::npos) << outcome->result.error;
    EXPECT_EQ(view->image(), placeholder_);
    EXPECT_EQ(loader_->pendingCount(), 0u);
    drain();
    EXPECT_EQ(filesIn(cacheDir()), 0u);
  }
}

TEST_F(ImageLoaderTest, ACacheFileThatNoLongerDecodesIsFetchedAnew) {
  const std::string url = pictureUrl(0);
  std::filesystem::create_directories(cacheDir());
  platform::Paths::writeFileAtomically(loader_->diskPath(url), "garbage");
  auto outcome = std::make_shared<Outcome>();
  loader_->load(url, recordInto(outcome));
  ASSERT_TRUE(waitFor(outcome));
  ASSERT_TRUE(outcome->result.image);
  EXPECT_EQ(outcome->result.cacheType, ImageCacheType::None);
  EXPECT_TRUE(loader_->diskImage(url)) << "the good picture replaced the broken file";
}

TEST_F(ImageLoaderTest, TheMemoryCacheStaysWithinItsLimit) {
  const auto pixels = standin::pictureSizeFor(2);  // of every picture loaded here
  const std::size_t picture = static_cast<std::size_t>(pixels.width * pixels.height * 4);
  ImageLoader small(ImageLoader::Options{.cacheDir = cacheDir(), .memoryLimitBytes = 2 * picture});
  for (std::size_t i = 0; i < 3; ++i) {
    auto outcome = std::make_shared<Outcome>();
    small.load(pictureUrl(i), recordInto(outcome));
    ASSERT_TRUE(waitFor(outcome));
    ASSERT_TRUE(outcome->result.image);
  }
  EXPECT_LE(small.memoryCost(), 2 * picture);
  EXPECT_FALSE(small.memoryImage(pictureUrl(0))) << "the least recently used went first";
  EXPECT_TRUE(small.memoryImage(pictureUrl(2)));
}

// New limits shrink both caches at once, the disk cache by its oldest files down to three quarters of its
// limit; later writes keep within the disk limit the same way; clearing the disk leaves no file.
TEST_F(ImageLoaderTest, NewCacheLimitsTrimMemoryAndDiskOldestFirstAndTheDiskEmpties) {
  auto loadPicture = [&](std::size_t index) {
    auto outcome = std::make_shared<Outcome>();
    loader_->load(pictureUrl(index), recordInto(outcome));
    ASSERT_TRUE(waitFor(outcome));
    ASSERT_TRUE(outcome->result.image) << outcome->result.error;
    ImageLoader::waitForDiskWork();
  };
  for (std::size_t i = 0; i < 3; ++i) loadPicture(i);
  ASSERT_EQ(filesIn(cacheDir()), 3u);
  const auto size = [&](std::size_t i) { return std::filesystem::file_size(loader_->diskPath(pictureUrl(i))); };
  const auto bytesOnDisk = [&] {
    std::uintmax_t total = 0;
    for (auto& entry : std::filesystem::directory_iterator(cacheDir())) total += entry.file_size();
    return total;
  };
  // Just too little room on disk for all three.
  const std::size_t diskLimit = size(0) + size(1) + size(2) - 1;

  const auto latest = expectedPicture(2, 2, {});
  ASSERT_TRUE(latest);
  // Room in memory for the latest picture alone.
  const std::size_t onePicture =
      static_cast<std::size_t>(latest->pixelWidth()) * static_cast<std::size_t>(latest->pixelHeight()) * 4;
  loader_->setCacheLimits(onePicture, diskLimit);
  ImageLoader::waitForDiskWork();
  EXPECT_LE(loader_->memoryCost(), onePicture);
  EXPECT_TRUE(loader_->memoryImage(pictureUrl(2))) << "the most recently used stays";
  EXPECT_FALSE(loader_->memoryImage(pictureUrl(1)));
  EXPECT_FALSE(std::filesystem::exists(loader_->diskPath(pictureUrl(0)))) << "the oldest file went first";
  EXPECT_TRUE(std::filesystem::exists(loader_->diskPath(pictureUrl(2)))) << "the newest stays";
  EXPECT_LE(bytesOnDisk(), diskLimit - diskLimit / 4) << "down to three quarters of the limit";

  loadPicture(0);  // from the network again; the folder stays within the limit, the now oldest file going first
  EXPECT_TRUE(std::filesystem::exists(loader_->diskPath(pictureUrl(0))));
  EXPECT_FALSE(std::filesystem::exists(loader_->diskPath(pictureUrl(1))));
  EXPECT_LE(bytesOnDisk(), diskLimit);

  loader_->clearDisk();
  ImageLoader::waitForDiskWork();
  EXPECT_EQ(filesIn(cacheDir()), 0u);
}

// A cache folder full from earlier runs (thousands of files a member browsing a while leaves) is listed
// once every quarter of its limit written, not again at each picture stored: a full cache is trimmed to
// three quarters of its limit, and the loader counts what it writes meanwhile. Setting the limits, as the
// app does at its start, lists nothing: the first picture written counts the folder.
TEST_F(ImageLoaderTest, AFullDiskCacheIsListedOnceEveryQuarterOfItsLimitWrittenNotAtEachPicture) {
  constexpr std::size_t kFiles = 1000;
  constexpr std::size_t kLimit = kFiles * 2048;
  std::filesystem::create_directories(cacheDir());
  const auto earlier = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  for (std::size_t i = 0; i < kFiles; ++i) {
    const auto file = cacheDir() / ("earlier-" + std::to_string(i) + ".img");
    ASSERT_TRUE(platform::Paths::writeFileAtomically(file, std::string(2048, 'x'), 0600, false));
    std::filesystem::last_write_time(file, earlier + std::chrono::seconds(i));
  }
  ImageLoader full(ImageLoader::Options{.cacheDir = cacheDir(), .diskLimitBytes = kLimit});
  testsupport::FileOpens opens;
  ASSERT_TRUE(opens.watch(cacheDir()));
  full.setCacheLimits(4u * 1024u * 1024u, kLimit);
  ImageLoader::waitForDiskWork();
  EXPECT_EQ(opens.opens(cacheDir()), 0) << "listed for the limits alone";

  // Every size of every picture of the stand-in's adverts that is not the original: some dozens.
  std::vector<std::string> urls;
  for (std::size_t i = 0; i < pictureIds_.size() && urls.size() < 40; ++i)
    for (int size : {3, 5}) urls.push_back(pictureUrl(i, size));
  ASSERT_GE(urls.size(), 20u);
  for (const auto& url : urls) {
    auto outcome = std::make_shared<Outcome>();
    full.load(url, recordInto(outcome));
    ASSERT_TRUE(waitFor(outcome));
    ASSERT_TRUE(outcome->result.image) << outcome->result.error;
    ImageLoader::waitForDiskWork();
  }
  std::uintmax_t written = 0;
  for (const auto& url : urls) written += std::filesystem::file_size(full.diskPath(url));
  ASSERT_LT(written, kLimit / 4) << "the test stores less than a quarter of the limit";

  // The first write of the run lists the folder to learn what it holds (and trims it); no other does.
  EXPECT_EQ(opens.opens(cacheDir()), 1) << urls.size() << " pictures stored";
  std::uintmax_t total = 0;
  std::size_t earlierLeft = 0;
  for (auto& entry : std::filesystem::directory_iterator(cacheDir())) {
    total += entry.file_size();
    earlierLeft += entry.path().filename().string().rfind("earlier-", 0) == 0 ? 1 : 0;
  }
  EXPECT_LE(total, kLimit);
  EXPECT_LT(earlierLeft, kFiles * 3 / 4 + 1) << "the oldest quarter went";
  for (const auto& url : urls) EXPECT_TRUE(std::filesystem::exists(full.diskPath(url))) << url;
}

// A picture named under a service's host (the ad banner's creative) comes from the local stand-in that
// answers for that host; other hosts are asked as they are named.
TEST_F(ImageLoaderTest, APictureOfARoutedHostComesFromTheStandinThatAnswersForIt) {
  const std::string standin = "127.0.0.1:" + std::to_string(server_->port());
  const std::string creative = "http://ads.kivano.example.test/ads/creative/3.jpg";
  for (const bool routed : {false, true}) {
    loader_ = makeLoader();
    if (routed) loader_->routeHosts({"Ads.Kivano.Example.Test", "tags.kivano.example.test"}, standin);
    auto outcome = std::make_shared<Outcome>();
    loader_->load(creative, recordInto(outcome));
    ASSERT_TRUE(waitFor(outcome)) << routed;
    EXPECT_EQ(outcome->result.image != nullptr, routed) << outcome->result.error;
    if (routed) {
      bool asked = false;
      for (const auto& ping : server_->pings())
        asked = asked || (ping.host == "ads.kivano.example.test" && ping.path == "/ads/creative/3.jpg");
      EXPECT_TRUE(asked) << "asked under its own host";
    }
  }
  // A host that is not routed is still asked as named, even with routes set.
  auto other = std::make_shared<Outcome>();
  loader_->load("http://elsewhere.kivano.example.test/ads/creative/3.jpg", recordInto(other));
  ASSERT_TRUE(waitFor(other));
  EXPECT_EQ(other->result.image, nullptr);
}

TEST_F(ImageLoaderTest, ALocalFileIsReadWhereItLiesEveryTimeAndNeverCached) {
  const auto file = photosDir() / "Ad_0.jpg";
  std::filesystem::create_directories(file.parent_path());
  auto red = ui::Image::filled(ui::Color::rgb(250, 0, 0), {30, 20});
  auto blue = ui::Image::filled(ui::Color::rgb(0, 0, 250), {20, 30});
  ASSERT_TRUE(platform::Paths::writeFileAtomically(file, red->jpegData(0.9)));
  auto view = std::make_shared<ui::ImageView>();
  std::vector<ImageLoader::Result> results;
  loader_->setLocalImage(*view, file, placeholder_, [&](const ImageLoader::Result& r) { results.push_back(r); });
  drain();
  ASSERT_EQ(results.size(), 1u);
  ASSERT_TRUE(results[0].image) << results[0].error;
  EXPECT_EQ(view->image()->pixelWidth(), 30);
  EXPECT_EQ(loader_->memoryCost(), 0u) << "not kept in memory";
  EXPECT_EQ(filesIn(cacheDir()), 0u) << "nor on disk";
  EXPECT_EQ(pictureRequests(), 0u);

  // The same name with new content shows the new picture.
  ASSERT_TRUE(platform::Paths::writeFileAtomically(file, blue->jpegData(0.9)));
  loader_->setLocalImage(*view, file, placeholder_);
  drain();
  EXPECT_EQ(view->image()->pixelWidth(), 20);

  // A file that is gone leaves the placeholder.
  std::filesystem::remove(file);
  platform::LogCapture log;
  loader_->setLocalImage(*view, file, placeholder_);
  drain();
  EXPECT_EQ(view->image(), placeholder_);
  EXPECT_TRUE(log.contains("Ad_0.jpg"));
}

// Files a hostile reply's picture address could name: one outside every folder of the app, a FIFO (an
// open for reading waits for a writer) and one of the app's own local pictures.
struct PlantedFiles {
  std::filesystem::path outside, fifo, own;
};
PlantedFiles plantFiles(const std::filesystem::path& dir, const std::filesystem::path& photos) {
  std::filesystem::create_directories(photos);
  PlantedFiles files{dir / "outside.jpg", dir / "fifo.jpg", photos / "Ad_0.jpg"};
  const std::string jpeg = ui::Image::filled(ui::Color::rgb(20, 160, 20), {30, 20})->jpegData(0.9);
  EXPECT_TRUE(platform::Paths::writeFileAtomically(files.outside, jpeg));
  EXPECT_TRUE(platform::Paths::writeFileAtomically(files.own, jpeg));
  EXPECT_EQ(::mkfifo(files.fifo.c_str(), 0600), 0);
  return files;
}

// A picture's address comes from a reply or a service: only a web address is loaded. Anything else (a
// file of the device, however it is written, another scheme) is no picture at once, logged once, and
// opens nothing: not /dev/zero (read for ever), not a FIFO (waits for ever), not a file outside the app's
// folders, and not even one of the app's own pictures.
TEST_F(ImageLoaderTest, AnAddressThatIsNotAWebAddressIsNoPictureAndOpensNothing) {
  const auto files = plantFiles(dir_.path(), photosDir());
  testsupport::FileOpens opens;
  for (const auto& file : {files.outside, files.fifo, files.own}) ASSERT_TRUE(opens.watch(file));
  const std::vector<std::string> addresses = {
      "file:///dev/zero", "file://" + files.fifo.string(), "file://" + files.outside.string(),
      "file://" + files.own.string(), "FILE://" + files.outside.string(), "file:" + files.outside.string(),
      "file://localhost" + files.outside.string(), files.outside.string(), "/dev/zero", "../outside.jpg",
      "ftp://127.0.0.1/a.jpg", "data:image/jpeg;base64,/9j/4AAQ", "javascript:alert(1)", "http://", "https:///dev/zero",
      "http:" + files.outside.string()};
  for (const auto& address : addresses) {
    SCOPED_TRACE(address);
    platform::LogCapture capture;
    for (int time = 0; time < 2; ++time) {
      auto view = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 80, 80});
      auto outcome = std::make_shared<Outcome>();
      loader_->setImage(*view, address, placeholder_, recordInto(outcome));
      ASSERT_EQ(outcome->calls, 1) << "answered at once";
      EXPECT_FALSE(outcome->result.image);
      EXPECT_EQ(outcome->result.error, "not a web address");
      EXPECT_EQ(view->image(), placeholder_);
      auto loaded = std::make_shared<Outcome>();
      EXPECT_EQ(loader_->load(address, recordInto(loaded)), 0u);
      EXPECT_EQ(loaded->calls, 1);
      EXPECT_FALSE(loader_->diskImage(address));
    }
    EXPECT_EQ(loader_->pendingCount(), 0u);
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u) << "logged once: " << capture.joined();
    EXPECT_NE(lines[0].find("not a web address"), std::string::npos) << lines[0];
  }
  drain();
  ImageLoader::waitForDiskWork();
  EXPECT_EQ(opens.opens(files.outside), 0);
  EXPECT_EQ(opens.opens(files.fifo), 0);
  EXPECT_EQ(opens.opens(files.own), 0);
  EXPECT_TRUE(openedFiles().empty());
  EXPECT_EQ(pictureRequests(), 0u);

  // The watch sees an open: the app's own picture, asked for as one.
  auto view = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 80, 80});
  auto outcome = std::make_shared<Outcome>();
  loader_->setLocalImage(*view, files.own, placeholder_, recordInto(outcome));
  ASSERT_TRUE(waitFor(outcome));
  EXPECT_TRUE(outcome->result.image) << outcome->result.error;
  EXPECT_EQ(opens.opens(files.own), 1);
}

// The app's own pictures are read only inside its folders, only as regular files, and within the size cap:
// a link out of a folder, a FIFO, a device, a folder, a path that climbs out or a file over the cap is no
// picture, and nothing outside the folders is opened. The run ends (no open waits for a FIFO's writer).
TEST_F(ImageLoaderTest, TheAppsOwnPicturesAreReadOnlyAsRegularFilesInsideItsFolders) {
  const auto files = plantFiles(dir_.path(), photosDir());
  std::filesystem::create_directories(dir_.path() / "elsewhere");
  std::filesystem::copy_file(files.outside, dir_.path() / "elsewhere" / "Ad_1.jpg");
  std::filesystem::create_symlink(files.outside, photosDir() / "link.jpg");
  std::filesystem::create_symlink("/dev/zero", photosDir() / "zero.jpg");
  std::filesystem::create_directory_symlink(dir_.path() / "elsewhere", photosDir() / "linked");
  std::filesystem::create_directory(photosDir() / "folder.jpg");
  ASSERT_EQ(::mkfifo((photosDir() / "fifo.jpg").c_str(), 0600), 0);
  {
    std::ofstream(photosDir() / "huge.jpg").put('x');
    std::filesystem::resize_file(photosDir() / "huge.jpg", ui::kMaxPictureFileBytes + 1);
  }
  testsupport::FileOpens opens;
  ASSERT_TRUE(opens.watch(files.outside));
  ASSERT_TRUE(opens.watch(files.fifo));
  ASSERT_TRUE(opens.watch(dir_.path() / "elsewhere" / "Ad_1.jpg"));

  struct Case {
    std::string name;
    std::filesystem::path file;
    bool shows;
  };
  const std::vector<Case> cases = {
      {"a picture in the folder", files.own, true},
      {"the same through a path that stays inside", photosDir() / "." / "Ad_0.jpg", true},
      {"a file outside the folders", files.outside, false},
      {"a FIFO outside the folders", files.fifo, false},
      {"a path that climbs out", photosDir() / ".." / "outside.jpg", false},
      {"a link in the folder to a file outside", photosDir() / "link.jpg", false},
      {"a link in the folder to a device", photosDir() / "zero.jpg", false},
      {"a picture in a linked folder that leads out", photosDir() / "linked" / "Ad_1.jpg", false},
      {"a device", "/dev/zero", false},
      {"a FIFO in the folder", photosDir() / "fifo.jpg", false},
      {"a folder", photosDir() / "folder.jpg", false},
      {"a path that ends in a folder's parent", photosDir() / "folder.jpg" / "..", false},
      {"a file over the size cap", photosDir() / "huge.jpg", false},
      {"a relative path", "photos/Ad_0.jpg", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto view = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 80, 80});
    auto outcome = std::make_shared<Outcome>();
    loader_->setLocalImage(*view, c.file, placeholder_, recordInto(outcome));
    ASSERT_TRUE(waitFor(outcome));
    EXPECT_EQ(outcome->result.image != nullptr, c.shows) << outcome->result.error;
    EXPECT_EQ(view->image() != placeholder_, c.shows);
  }
  EXPECT_EQ(opens.opens(files.outside), 0);
  EXPECT_EQ(opens.opens(files.fifo), 0);
  EXPECT_EQ(opens.opens(dir_.path() / "elsewhere" / "Ad_1.jpg"), 0);
  for (const auto& file : openedFiles())
    EXPECT_EQ(file.parent_path(), std::filesystem::weakly_canonical(photosDir())) << file;
  EXPECT_EQ(loader_->memoryCost(), 0u);
}

TEST_F(ImageLoaderTest, SnapshotOfViewsWithPlaceholderAndPicture) {
  window().rootView().setBackgroundColor(ui::Color::white());
  auto loaded = std::make_shared<ui::ImageView>(ui::Rect{20, 60, 130, 130});
  auto broken = std::make_shared<ui::ImageView>(ui::Rect{170, 60, 130, 130});
  loaded->setContentMode(ui::ContentMode::ScaleAspectFill);
  loaded->setClipsToBounds(true);
  broken->setContentMode(ui::ContentMode::ScaleAspectFit);
  window().rootView().addSubview(loaded);
  window().rootView().addSubview(broken);
  server_->script("GET", "missing.jpg", {.status = 404, .body = "{}"});
  auto a = std::make_shared<Outcome>();
  auto b = std::make_shared<Outcome>();
  loader_->setImage(*loaded, pictureUrl(1, 1), placeholder_, recordInto(a));
  loader_->setImage(*broken, server_->baseUrl() + "missing.jpg", placeholder_, recordInto(b));
  ASSERT_TRUE(waitFor(a));
  ASSERT_TRUE(waitFor(b));
  driver->runUntilIdle();
  driver->snapshot("image_loader_picture_and_placeholder");
  EXPECT_NE(loaded->image(), placeholder_);
  EXPECT_EQ(broken->image(), placeholder_);
}

// The stand-in's first picture of each advert as a results list shows it: a thumbnail (medium size), the
// title and the price, for a person to look at. Every advert's thumbnail differs from the one above it.
TEST_F(ImageLoaderTest, SnapshotOfTheStandinsPicturesInAResultsList) {
  window().rootView().setBackgroundColor(ui::Color::rgb(238, 238, 238));
  std::vector<int> adverts;
  for (int id : server_->store().advertIds())
    if (!server_->store().advert(id)->pictures.empty() && adverts.size() < 6) adverts.push_back(id);
  ASSERT_GE(adverts.size(), 4u);
  std::vector<std::shared_ptr<ui::ImageView>> thumbs;
  double y = 24;
  for (int id : adverts) {
    const auto advert = *server_->store().advert(id);
    auto cell = std::make_shared<ui::View>(ui::Rect{8, y, 304, 81});
    cell->setBackgroundColor(ui::Color::white());
    auto thumb = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 108, 81});
    thumb->setContentMode(ui::ContentMode::ScaleAspectFill);
    thumb->setClipsToBounds(true);
    auto title = std::make_shared<ui::Label>(ui::Rect{116, 8, 180, 30});
    title->setFont(ui::Font::named("HelveticaNeue", 12));
    title->setNumberOfLines(2);
    title->setText(advert.title);
    auto price = std::make_shared<ui::Label>(ui::Rect{116, 56, 180, 18});
    price->setFont(ui::Font::named("HelveticaNeue-Light", 14));
    price->setText("CHF " + std::to_string(static_cast<long long>(advert.price)) + ".-");
    cell->addSubview(thumb);
    cell->addSubview(title);
    cell->addSubview(price);
    window().rootView().addSubview(cell);
    const std::string url = server_->origin() + "/img/" + std::to_string(advert.pictures.front().first) + "_3.jpg";
    auto outcome = std::make_shared<Outcome>();
    loader_->setImage(*thumb, url, placeholder_, recordInto(outcome));
    ASSERT_TRUE(waitFor(outcome));
    ASSERT_TRUE(outcome->result.image) << url;
    thumbs.push_back(thumb);
    y += 81 + 8;
  }
  driver->runUntilIdle();
  driver->snapshot("standin_pictures_in_a_results_list");
  for (std::size_t i = 1; i < thumbs.size(); ++i)
    EXPECT_FALSE(samePixels(*thumbs[i]->image(), *thumbs[i - 1]->image())) << i;
}

// ---- pictures far larger than any view ----

// A camera's picture as the issue met it: 7900 x 4000 pixels in a JPEG of well under a megabyte. Grey
// levels (a quarter of the memory of colour while it is made), dark on the left half, light on the right.
const std::string& hugeJpeg() {
  static const std::string bytes = [] {
    QImage image(7900, 4000, QImage::Format_Grayscale8);
    image.fill(40);
    for (int y = 0; y < image.height(); ++y) std::memset(image.scanLine(y) + 3950, 220, 3950);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return data.toStdString();
  }();
  return bytes;
}

long long pixelsOf(const ui::Image& image) {
  return static_cast<long long>(image.pixelWidth()) * image.pixelHeight();
}

class HugePictures : public ImageLoaderTest {
 protected:
  void SetUp() override {
    ImageLoaderTest::SetUp();
    ASSERT_LT(hugeJpeg().size(), 2000000u);
    server_->script("GET", "huge/7900x4000.jpg", {.contentType = "image/jpeg", .body = hugeJpeg()});
  }
  std::string url() const { return server_->baseUrl() + "huge/7900x4000.jpg"; }
  ImageLoader::Result show(ui::ImageView& view) {
    auto outcome = std::make_shared<Outcome>();
    loader_->setImage(view, url(), placeholder_, recordInto(outcome));
    EXPECT_TRUE(waitFor(outcome));
    EXPECT_TRUE(outcome->result.image) << outcome->result.error;
    return outcome->result;
  }
};

// Each view gets the picture just large enough to cover it; a larger view decodes it again from the disk
// cache, a smaller one takes the larger decode from memory; without a view, and from the disk cache, the
// picture stays within the cap. The memory cache holds what was decoded, not the picture's 126 MB.
TEST_F(HugePictures, AreDecodedAtTheSizeTheirViewShowsAndNeverOverTheCap) {
  auto thumb = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 80, 80});
  const auto small = show(*thumb);
  ASSERT_TRUE(small.image);
  EXPECT_EQ(small.cacheType, ImageCacheType::None);
  EXPECT_EQ(small.image->pixelHeight(), 80) << "covers the view's height";
  EXPECT_EQ(small.image->pixelWidth(), 158) << "the picture's shape kept";
  EXPECT_EQ(thumb->image(), small.image);
  EXPECT_EQ(loader_->memoryCost(), 158u * 80u * 4u);
  // Dark left, light right: the picture itself, not a corner of it.
  EXPECT_LT(small.image->pixelAt(20, 40).red, 0.3);
  EXPECT_GT(small.image->pixelAt(138, 40).red, 0.7);

  auto page = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 320, 240});
  const auto larger = show(*page);
  ASSERT_TRUE(larger.image);
  EXPECT_EQ(larger.cacheType, ImageCacheType::Disk) << "the smaller decode in memory is not enough";
  EXPECT_EQ(larger.image->pixelHeight(), 240);
  EXPECT_EQ(larger.image->pixelWidth(), 474);

  auto again = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 100, 60});
  const auto fromMemory = show(*again);
  EXPECT_EQ(fromMemory.cacheType, ImageCacheType::Memory);
  EXPECT_EQ(fromMemory.image, larger.image) << "the larger decode serves a smaller view";
  std::size_t downloads = 0;
  for (auto& r : server_->requests()) downloads += r.path.find("huge/") != std::string::npos ? 1 : 0;
  EXPECT_EQ(downloads, 1u) << "one download";

  auto whole = std::make_shared<Outcome>();
  loader_->clearMemory();
  loader_->load(url(), recordInto(whole));
  ASSERT_TRUE(waitFor(whole));
  ASSERT_TRUE(whole->result.image);
  EXPECT_LE(pixelsOf(*whole->result.image), ui::kMaxDecodedPixels);
  EXPECT_GT(pixelsOf(*whole->result.image), ui::kMaxDecodedPixels * 99 / 100) << "as large as the cap allows";
  EXPECT_NEAR(static_cast<double>(whole->result.image->pixelWidth()) / whole->result.image->pixelHeight(), 7900.0 / 4000,
              0.01);

  auto disk = loader_->diskImage(url());
  ASSERT_TRUE(disk);
  EXPECT_LE(pixelsOf(*disk), ui::kMaxDecodedPixels);
  auto diskForAThumb = loader_->diskImage(url(), {80, 80});
  ASSERT_TRUE(diskForAThumb);
  EXPECT_EQ(diskForAThumb->pixelWidth(), 158);
  std::string problem;
  auto decoded = ImageLoader::decode(hugeJpeg(), &problem);
  ASSERT_TRUE(decoded) << problem;
  EXPECT_LE(pixelsOf(*decoded), ui::kMaxDecodedPixels);
}

// A view laid out after the load was asked for (a cell filled before its layout runs) gets the picture
// at its laid-out size; one that never gets a size gets it whole, within the cap.
TEST_F(HugePictures, AViewWithoutASizeYetGetsThePictureAtItsLaidOutSize) {
  auto laidOutLater = std::make_shared<ui::ImageView>();
  auto outcome = std::make_shared<Outcome>();
  loader_->setImage(*laidOutLater, url(), placeholder_, recordInto(outcome));
  laidOutLater->setFrame({0, 0, 120, 90});
  ASSERT_TRUE(waitFor(outcome));
  ASSERT_TRUE(outcome->result.image) << outcome->result.error;
  EXPECT_EQ(outcome->result.image->pixelHeight(), 90);
  EXPECT_EQ(outcome->result.image->pixelWidth(), 178);

  loader_->clearMemory();
  auto never = std::make_shared<ui::ImageView>();
  const auto whole = show(*never);
  ASSERT_TRUE(whole.image);
  EXPECT_LE(pixelsOf(*whole.image), ui::kMaxDecodedPixels);
  EXPECT_GT(whole.image->pixelWidth(), 2000);

  // The whole decode in memory serves a view without a size at once; a view that then turns out small
  // keeps it (it is larger than it needs).
  auto cell = std::make_shared<ui::ImageView>();
  const auto hit = show(*cell);
  EXPECT_EQ(hit.cacheType, ImageCacheType::Memory);
  EXPECT_EQ(hit.image, whole.image);
}

// A smaller decode in memory shown in a view that has no size yet is decoded again once the view's layout
// shows it larger.
TEST_F(HugePictures, ASmallDecodeShownInAViewLaidOutLargerIsDecodedAgain) {
  auto thumb = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 80, 80});
  const auto small = show(*thumb);
  ASSERT_TRUE(small.image);
  auto page = std::make_shared<ui::ImageView>();
  auto outcome = std::make_shared<Outcome>();
  loader_->setImage(*page, url(), placeholder_, recordInto(outcome));
  EXPECT_EQ(outcome->calls, 1) << "answered from memory at once";
  EXPECT_EQ(page->image(), small.image);
  page->setFrame({0, 0, 320, 240});
  ASSERT_TRUE(driver->runUntil([&] { return page->image() && page->image()->pixelHeight() == 240; },
                               testsupport::kPatienceSeconds));
  EXPECT_EQ(page->image()->pixelWidth(), 474);
}

// A view that zooms into its picture (the full-screen browser) asks for it whole: a smaller decode in
// memory does not serve it, and it gets as many pixels as the cap allows, whatever its own size.
TEST_F(HugePictures, AZoomingViewGetsThePictureWholeWithinTheCap) {
  auto thumb = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 80, 80});
  ASSERT_TRUE(show(*thumb).image);
  auto zooming = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 80, 80});
  auto outcome = std::make_shared<Outcome>();
  loader_->setImage(*zooming, url(), placeholder_, recordInto(outcome), ImageLoader::Decode::Whole);
  ASSERT_TRUE(waitFor(outcome));
  ASSERT_TRUE(outcome->result.image) << outcome->result.error;
  EXPECT_EQ(outcome->result.cacheType, ImageCacheType::Disk);
  EXPECT_LE(pixelsOf(*outcome->result.image), ui::kMaxDecodedPixels);
  EXPECT_GT(pixelsOf(*outcome->result.image), ui::kMaxDecodedPixels * 99 / 100);
  // Now in memory, it serves the next whole request and the small view alike.
  auto again = std::make_shared<Outcome>();
  loader_->setImage(*zooming, url(), placeholder_, recordInto(again), ImageLoader::Decode::Whole);
  EXPECT_EQ(again->calls, 1);
  EXPECT_EQ(again->result.cacheType, ImageCacheType::Memory);
  EXPECT_EQ(show(*thumb).image, outcome->result.image);
}

}  // namespace
