/*
 * Drives the toolbox's view helpers through the platform's UI test driver: the label and text-size
 * helpers, text drawing checked by counting pixels in snapshots, image loading with fading against
 * a local picture server, and alerts that report taps to a block. The fixture owns the driver,
 * which is rebuilt whenever the device changes, as well as the server and the shared image loader.
 * TearDown drains and detaches these in a fixed order so that no load or request is still running
 * once the test ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/toolbox/AlertViewBlockExtensions.h"
#include "app/toolbox/Helper.h"
#include "app/toolbox/ImageViewFading.h"
#include "app/toolbox/StringExtended.h"
#include "platform/MainQueue.h"
#include "platform/http/HttpSession.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Painter.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/Driver.h"
#include "tests/support/TestSupport.h"
#include "tools/standin/BackendStandin.h"
#include "tools/standin/StandinStore.h"
#include "tests/support/Patience.h"

namespace {

class ToolboxUiTest : public ::testing::Test {
 protected:
  // Every test starts on the phone device; a test that needs another device calls useDevice again.
  void SetUp() override { useDevice(ui::Device::phone()); }
  // Waits in turn for pending image loads, open HTTP requests and idle UI work before detaching
  // the shared loader and stopping the server, so nothing is still in flight when they go; the
  // main queue is cleared last.
  void TearDown() override {
    if (loader_) driver->runUntil([&] { return loader_->pendingCount() == 0; }, testsupport::kPatienceSeconds);
    driver->runUntil([] { return platform::http::HttpSession::shared().activeCount() == 0; }, testsupport::kPatienceSeconds);
    driver->runUntilIdle();
    ui::ImageLoader::setShared(nullptr);
    loader_.reset();
    if (server_) server_->stop();
    platform::MainQueue::shared().clear();
  }
  // Switching the device builds a fresh driver, and the main queue is cleared both before and
  // after so that work queued under the old device or during start-up does not run in the next
  // step.
  void useDevice(const ui::Device& device) {
    platform::MainQueue::shared().clear();
    ui::Application::shared()->setDevice(device);
    driver = std::make_unique<ui::testing::Driver>();
    driver->runUntilIdle();
    platform::MainQueue::shared().clear();
  }
  ui::Window& window() { return ui::Application::shared()->window(); }

  // The stand-in serving pictures, and the shared loader caching into a temporary folder.
  void startPictures() {
    // Ten adverts give enough pictures; the tests use the first two ids, hence the check for at
    // least two below.
    standin::StandinOptions options;
    options.apiKey = "k";
    options.sharedSecret = "s";
    options.advertCount = 10;
    options.threads = 4;
    server_ = std::make_unique<standin::BackendStandin>(options);
    ASSERT_TRUE(server_->start());
    for (int id : server_->store().advertIds()) {
      const auto advert = server_->store().advert(id);
      for (auto& [pictureId, order] : advert->pictures) pictureIds_.push_back(pictureId);
    }
    ASSERT_GE(pictureIds_.size(), 2u);
    // The cache sits in the test's temporary folder, which the fade test deletes to force loads
    // over the network.
    loader_ = std::make_shared<ui::ImageLoader>(ui::ImageLoader::Options{.cacheDir = dir_ / "cache"});
    ui::ImageLoader::setShared(loader_);
  }
  // Id 42, for example, gives origin/img/42_1.jpg; at() throws for an index past the collected
  // ids.
  std::string pictureUrl(std::size_t i) const {
    return server_->origin() + "/img/" + std::to_string(pictureIds_.at(i)) + "_1.jpg";
  }

  std::unique_ptr<ui::testing::Driver> driver;
  testsupport::TempDir dir_;
  std::unique_ptr<standin::BackendStandin> server_;
  std::shared_ptr<ui::ImageLoader> loader_;
  std::vector<int> pictureIds_;
};

// The frame grows outward to whole points: the origin 10.4,5.6 floors to 10,5 and the far edges
// 110.6 and 25.7 ceil to 111 and 26, giving a width of 101 and a height of 21.
TEST_F(ToolboxUiTest, LabelWithFrameTakesTheWholePointRectangleAroundTheFrame) {
  const auto font = ui::Font::system(14);
  auto label = app::Helper::labelWithFrame({10.4, 5.6, 100.2, 20.1}, font, ui::Color::rgb(10, 20, 30), "Preis");
  ASSERT_TRUE(label);
  EXPECT_EQ(label->frame(), (ui::Rect{10, 5, 101, 21}));
  EXPECT_EQ(label->backgroundColor(), ui::Color::clear());
  EXPECT_FALSE(label->isOpaque());
  EXPECT_EQ(label->numberOfLines(), 0);
  EXPECT_EQ(label->text(), "Preis");
  EXPECT_EQ(label->textColor(), ui::Color::rgb(10, 20, 30));
  EXPECT_EQ(label->font(), font);
  // A missing text leaves an empty label rather than no label.
  EXPECT_EQ(app::Helper::labelWithFrame({0, 0, 10, 10}, font, ui::Color::black(), std::nullopt)->text(), "");
}

// No text, an empty text or a text of only blanks measures 0; any other text is trimmed first and
// rounded up to whole points.
TEST_F(ToolboxUiTest, TextSizesMeasureTheTrimmedTextRoundedUp) {
  const auto font = ui::Font::system(15);
  const double line = std::ceil(font.lineHeight());
  const auto& measurer = ui::TextMeasurer::standard();
  struct Case {
    std::optional<std::string> text;
    double height;
  };
  const std::vector<Case> heights = {
      {std::nullopt, 0},
      {"", 0},
      {"   \n ", 0},
      {"Golf", line},
      {"  Golf  \n", line},  // measured trimmed
      {"Golf\nPolo", std::ceil(measurer.boundingSize("Golf\nPolo", font, 300).height)},
  };
  for (const auto& c : heights)
    EXPECT_EQ(app::Helper::heightForText(c.text, 300, font), c.height) << c.text.value_or("(none)");
  // A long text wraps at the width and grows by whole lines.
  const std::string longText = "Ein sehr gut erhaltenes Velo mit neuen Reifen und frischem Service";
  // A width of 120 forces the text onto at least three lines, compared against whole lines by
  // flooring.
  EXPECT_GE(app::Helper::heightForText(longText, 120, font), 3 * std::floor(font.lineHeight()));
  EXPECT_EQ(app::Helper::widthForText("  Golf ", 40, font), std::ceil(measurer.widthOf("Golf", font)));
  EXPECT_EQ(app::Helper::widthForText(std::nullopt, 40, font), 0);
  // widthForText does not wrap at 40, so a long text runs past even 300.
  EXPECT_GT(app::Helper::widthForText(longText, 40, font), 300) << "no wrapping when measuring the width";
}

// A view that draws its text through the toolbox.
class TextView : public ui::View {
 public:
  // A fixed 200x60 frame on white means any dark pixel in a snapshot can only come from the drawn
  // text.
  explicit TextView(std::optional<std::string> text) : ui::View({0, 0, 200, 60}), text_(std::move(text)) {
    setBackgroundColor(ui::Color::white());
  }
  void drawRect(ui::Painter& painter, const ui::Rect&) override {
    app::Helper::drawText(painter, text_, {10, 10, 180, 20}, ui::Font::system(14), ui::Color::black());
  }

 private:
  std::optional<std::string> text_;
};

// The empty view sits at y 80 so the two snapshots do not overlap.
TEST_F(ToolboxUiTest, DrawTextPaintsInsideTheFrameOnly) {
  auto drawn = std::make_shared<TextView>("Zweite Zeile wird abgeschnitten, weil der Rahmen nur eine Zeile hoch ist");
  auto empty = std::make_shared<TextView>(std::nullopt);
  empty->setFrame({0, 80, 200, 60});
  window().contentLayer().addSubview(drawn);
  window().contentLayer().addSubview(empty);
  driver->runUntilIdle();
  auto shot = ui::Image::fromFile(driver->snapshot(*drawn, "toolbox_draw_text").string());
  auto blank = ui::Image::fromFile(driver->snapshot(*empty, "toolbox_draw_no_text").string());
  ASSERT_TRUE(shot);
  ASSERT_TRUE(blank);
  // Counts pixels with red below one half inside a rectangle given in points, scaled to pixels by
  // the image's scale and clipped to the image.
  auto dark = [](const ui::Image& image, int x0, int y0, int x1, int y1) {
    int n = 0;
    const double s = image.scale();
    for (int y = static_cast<int>(y0 * s); y < static_cast<int>(y1 * s) && y < image.pixelHeight(); ++y)
      for (int x = static_cast<int>(x0 * s); x < static_cast<int>(x1 * s) && x < image.pixelWidth(); ++x)
        n += image.pixelAt(x, y).red < 0.5 ? 1 : 0;
    return n;
  };
  EXPECT_GT(dark(*shot, 10, 10, 190, 30), 20) << "the text is drawn in the frame";
  // The frame ends at y 30, so from y 32 down, past a two-point margin, the line that does not fit
  // must leave no dark pixel.
  EXPECT_EQ(dark(*shot, 0, 32, 200, 60), 0) << "the line that does not fit is not drawn";
  EXPECT_EQ(dark(*blank, 0, 0, 200, 60), 0);
}

TEST_F(ToolboxUiTest, APictureFromTheNetworkFadesInAndOneFromTheCacheShowsAtOnce) {
  startPictures();
  struct Case {
    ui::Device device;
    double duration;
  };
  // The phone fades for 0.2 s and the pad for 0.3 s; each round clears memory and deletes the disk
  // cache so that the first load goes over the network.
  for (const auto& c : {Case{ui::Device::phone(), 0.2}, Case{ui::Device::pad(), 0.3}}) {
    SCOPED_TRACE(c.duration);
    useDevice(c.device);
    loader_->clearMemory();
    std::filesystem::remove_all(dir_ / "cache");
    EXPECT_DOUBLE_EQ(app::ImageViewFading::fadeDuration(), c.duration);
    auto placeholder = ui::Image::filled(ui::Color::rgb(220, 220, 220), {30, 30});
    auto view = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 64, 64});
    app::ImageViewFading::setImageWithURL(*view, pictureUrl(0), placeholder, true);
    EXPECT_EQ(view->image(), placeholder);
    ASSERT_TRUE(driver->runUntil([&] { return view->image() != placeholder; }, testsupport::kPatienceSeconds));
    EXPECT_TRUE(view->isTransitioning()) << "a downloaded picture fades in";
    // Advancing to 0.01 s short of the duration and then to 0.01 s past it brackets the end of the
    // fade.
    driver->advance(c.duration - 0.01);
    EXPECT_TRUE(view->isTransitioning());
    driver->advance(0.02);
    EXPECT_FALSE(view->isTransitioning());

    // The same URL again: from memory, no fade.
    auto again = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 64, 64});
    // A hit in memory sets the image at once, before the driver runs, and with no fade.
    app::ImageViewFading::setImageWithURL(*again, pictureUrl(0), placeholder, true);
    EXPECT_EQ(again->image(), view->image());
    EXPECT_FALSE(again->isTransitioning());

    // From disk after a restart: no fade either.
    loader_->clearMemory();
    auto fromDisk = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 64, 64});
    app::ImageViewFading::setImageWithURL(*fromDisk, pictureUrl(0), placeholder, true);
    ASSERT_TRUE(driver->runUntil([&] { return fromDisk->image() != placeholder; }, testsupport::kPatienceSeconds));
    EXPECT_FALSE(fromDisk->isTransitioning());

    // Without fading a downloaded picture shows at once.
    auto plain = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 64, 64});
    // Picture 1 has not been loaded in this round, so it comes over the network and still shows
    // without a fade.
    app::ImageViewFading::setImageWithURL(*plain, pictureUrl(1), placeholder, false);
    ASSERT_TRUE(driver->runUntil([&] { return plain->image() != placeholder; }, testsupport::kPatienceSeconds));
    EXPECT_FALSE(plain->isTransitioning());
  }
}

TEST_F(ToolboxUiTest, TheDiskCacheLookupAndTheCancelOfAReusedView) {
  startPictures();
  // Before any load the disk holds nothing for the URL; once the view has its image, it does.
  EXPECT_FALSE(app::ImageViewFading::cacheImageForURL(pictureUrl(0)));
  auto view = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 64, 64});
  app::ImageViewFading::setImageWithURL(*view, pictureUrl(0), false);
  ASSERT_TRUE(driver->runUntil([&] { return view->image() != nullptr; }, testsupport::kPatienceSeconds));
  EXPECT_TRUE(app::ImageViewFading::cacheImageForURL(pictureUrl(0)));

  auto reused = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 64, 64});
  app::ImageViewFading::setImageWithURL(*reused, pictureUrl(1), false);
  // Cancelling right after the request leaves no pending load in the loader.
  app::ImageViewFading::cancelImageRequestOperation(*reused);
  EXPECT_EQ(loader_->pendingCount(), 0u);
  // Every stage a load passes is idle at once (the decoding thread's disk look-up and decode, the
  // network, the main queue, each handing work to the next): a load that went on has landed by then.
  for (;;) {
    // The loop repeats until a pass finds nothing to run on the main queue, because a single pass
    // could miss work that one stage hands to the next late.
    ui::ImageLoader::waitForDiskWork();
    ASSERT_TRUE(driver->runUntil([] { return platform::http::HttpSession::shared().activeCount() == 0; },
                                 testsupport::kPatienceSeconds));
    ui::ImageLoader::waitForDiskWork();
    if (platform::MainQueue::shared().runPending() == 0) break;
  }
  driver->runUntilIdle();
  EXPECT_FALSE(reused->image()) << "a cancelled load never lands";
}

TEST_F(ToolboxUiTest, TheAlertReportsTheTappedButtonToItsBlock) {
  struct Case {
    std::optional<std::string> cancel;
    std::vector<std::string> others;
    int tap;
    int expected;
  };
  // With a cancel title the cancel button is index 0 and the others follow it; without one, the
  // others start at 0 and cancelButtonIndex is -1.
  const std::vector<Case> cases = {
      {"Abbrechen", {"Ja", "Nein"}, 0, 0},
      {"Abbrechen", {"Ja", "Nein"}, 1, 1},
      {"Abbrechen", {"Ja", "Nein"}, 2, 2},
      {std::nullopt, {"OK", "Später"}, 0, 0},
      {std::nullopt, {"OK", "Später"}, 1, 1},
  };
  for (const auto& c : cases) {
    std::vector<int> heard;
    ui::AlertView* reported = nullptr;
    auto alert = app::AlertViewBlockExtensions::alertWithTitle(
        "Titel", "Nachricht", [&](int index, ui::AlertView& a) {
          heard.push_back(index);
          reported = &a;
        },
        c.cancel, c.others);
    EXPECT_EQ(alert->cancelButtonIndex(), c.cancel ? 0 : -1);
    alert->show();
    driver->runUntilIdle();
    ASSERT_TRUE(driver->tapAlertButton(c.tap));
    driver->advance(1);
    // The block hears exactly one index and receives the alert it belongs to.
    EXPECT_EQ(heard, std::vector<int>{c.expected});
    EXPECT_EQ(reported, alert.get());
  }
}

}  // namespace
