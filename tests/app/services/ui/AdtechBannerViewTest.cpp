// The ad banner in a phone window against the stand-in's ad server, with snapshots for a person to look at
// (<build>/snapshots/adtech-banner-*.png).

#include "app/services/AdtechBannerView.h"

#include <gtest/gtest.h>

#include "app/services/LocalAdBannerClient.h"
#include <nlohmann/json.hpp>

#include "platform/Paths.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"
#include "tests/app/services/ServicesTestSupport.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/support/FileOpens.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Patience.h"

namespace app {
namespace {

// Each test gets a 375x667 phone window, a BackendStandin HTTP server on a local port, a ping
// sender aimed at that port and an ImageLoader of its own whose disk cache sits in the test's
// TempDir. makeBanner wires an AdtechBanner to these. load() then sends one ad request and waits
// for the owner's callback.
class AdtechBannerViewTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    useDevice({ui::UserInterfaceIdiom::Phone, {375, 667}, 1});  // a 375-point-wide phone
    standin::StandinOptions options;
    options.apiKey = "test-key";
    options.sharedSecret = "test-secret";
    options.advertCount = 1;
    options.threads = 4;
    options.masterDatabase = "/nonexistent/velmo.sqlite";
    server_ = std::make_unique<standin::BackendStandin>(options);
    std::string error;
    // In GoogleTest a fatal failure in SetUp skips the test body, and the text that start() wrote
    // into error is printed with it.
    ASSERT_TRUE(server_->start(&error)) << error;
    // Every request of the banner's client goes through this sender to server_'s port, so the
    // server's pings() log sees each of them.
    sender_ = std::make_shared<servicestest::ClosingPingSender>(server_->port());
    // The cache directory lies under dir_, so pictures cached by one test are gone before the next
    // one starts.
    loader_ = std::make_unique<ui::ImageLoader>(ui::ImageLoader::Options{.cacheDir = dir_ / "cache"});
    root_ = std::make_shared<ui::ViewController>();
    root_->view()->setBackgroundColor(ui::Color::hex(0xE8EEF3));
    window().setRootViewController(root_);
    // Lets the window lay out the root before any banner view is added to it.
    driver->runUntilIdle();
  }
  void TearDown() override {
    // The views go before the loader they use.
    view_.reset();
    window().setRootViewController(nullptr);
    root_.reset();
    driver->runUntilIdle();
    // Waits up to 10 seconds for the shared HTTP session to finish its requests, so no completion
    // runs once the loader and the server below are gone.
    platform::MainQueue::shared().runUntil(
        [] { return platform::http::HttpSession::shared().activeCount() == 0; }, 10);
    loader_.reset();
    if (server_) server_->stop();
    UiTest::TearDown();
  }

  // A list banner in a 375-wide slot at y = 120. The ad host resolves to the loopback, so the ad's picture
  // URL (which names the host the request went to) reaches the stand-in too.
  // `processLoader`: the view is given no loader and uses the process's.
  void makeBanner(bool processLoader = false) {
    AdtechBanner::Dependencies d;
    d.client = std::make_shared<LocalAdBannerClient>(sender_);
    const int port = server_->port();
    // The lambda copies the port, not this, and builds the environment each time the banner asks
    // for it; the endpoint becomes "ads.localhost:<port>", which reaches the local server.
    d.environment = [port] {
      ATAdtechManager::Environment e;
      e.ads = servicestest::testConfiguration().ads;
      e.ads.endpoint.host = "ads.localhost:" + std::to_string(port);
      e.language = "de";
      e.screenWidth = 375;
      e.screenHeight = 667;
      return e;
    };
    // Each tracked event is kept as "category/action", e.g.
    // "app_Interaction_PI-List/Ad_Displayed".
    d.track = [this](const std::string& category, const std::string& action) { events_.push_back(category + "/" + action); };
    // Records the landing URL rather than opening it, and returns true so the banner takes the
    // open as done.
    d.openUrl = [this](const std::string& url) {
      opened_.push_back(url);
      return true;
    };
    // The frame starts with height 0: the slot's height is reported later through the delegate's
    // resize callback, as "size 375x50".
    auto banner = std::make_shared<AdtechBanner>(std::move(d), AdtechBanner::Frame{0, 120, 375, 0});
    // A null loader makes the view use the process's shared loader, which the last test swaps out.
    view_ = std::make_shared<AdtechBannerView>(banner, processLoader ? nullptr : loader_.get());
    delegate_ = std::make_shared<AdtechBannerViewDelegate>();
    delegate_->didFetchAd = [this](bool success) { heard_.push_back(success ? "ad" : "failed"); };
    // Width and height are truncated to int before formatting, so 375.0 by 50.0 reads "size
    // 375x50".
    delegate_->resizeAdtechBannerViewToSize = [this](double w, double h) {
      heard_.push_back("size " + std::to_string(static_cast<int>(w)) + "x" + std::to_string(static_cast<int>(h)));
    };
    view_->setDelegate(delegate_);
    root_->view()->addSubview(view_);
  }
  // Loads one ad and waits until the owner heard the outcome.
  void load() {
    // Counting from the current size makes the wait end on this load's outcome only, which matters
    // when a test loads twice.
    const auto before = heard_.size();
    view_->setRootViewController(AdPlacementList, nullptr);
    // A fatal failure here returns from load() alone, as GoogleTest does for helper functions; the
    // test goes on to its next line.
    ASSERT_TRUE(driver->runUntil([&] { return heard_.size() > before; }, testsupport::kPatienceSeconds));
  }
  // The picture arrives after the ad outcome, so this needs both the view counted as showing by
  // the driver and an image set in the banner's image view.
  bool showsPicture() const { return ui::testing::Driver::isShowing(*view_) && view_->bannerView()->image(); }
  void expectHidden() {
    // Drains queued work first, so a late picture would already be set before the checks below.
    driver->runUntilIdle();
    EXPECT_TRUE(view_->isHidden());
    EXPECT_FALSE(view_->bannerView()->image());
    // (187, 140) lies inside the 375-wide band that a 50-high slot at y = 120 would cover, so a
    // tap there reaches the banner if it takes taps.
    driver->tapAt({187, 140});
    EXPECT_TRUE(opened_.empty()) << "a hidden banner takes no taps";
  }

  testsupport::TempDir dir_;
  std::unique_ptr<standin::BackendStandin> server_;
  std::shared_ptr<PingSender> sender_;
  std::unique_ptr<ui::ImageLoader> loader_;
  std::shared_ptr<ui::ViewController> root_;
  std::shared_ptr<AdtechBannerView> view_;
  std::shared_ptr<AdtechBannerViewDelegate> delegate_;
  // heard_ holds the owner's callbacks in order, events_ the tracked events and opened_ the URLs
  // given to openUrl.
  std::vector<std::string> heard_, events_, opened_;
};

TEST_F(AdtechBannerViewTest, TheAdsPictureSitsCentredInTheSlotAndATapOpensItsLandingPage) {
  makeBanner();
  EXPECT_TRUE(view_->isHidden()) << "nothing shows before an ad arrived";
  load();
  // The "ad" callback comes before the picture is loaded, so the test waits for the picture on its
  // own.
  ASSERT_TRUE(driver->runUntil([&] { return showsPicture(); }, testsupport::kPatienceSeconds));
  EXPECT_EQ(heard_, (std::vector<std::string>{"ad", "size 375x50"}));
  const auto slot = view_->frame();
  EXPECT_EQ(slot.origin.x, 0);
  EXPECT_EQ(slot.origin.y, 120);
  EXPECT_EQ(slot.size.width, 375);
  EXPECT_EQ(slot.size.height, 50);
  const auto picture = view_->bannerView()->frame();
  // (375 − 320) / 2 = 27.5, which lands on x = 28.
  EXPECT_EQ(picture.origin.x, 28) << "a 320-wide ad in a 375-wide slot";
  EXPECT_EQ(picture.origin.y, 0);
  EXPECT_EQ(picture.size.width, 320);
  EXPECT_EQ(picture.size.height, 50);
  EXPECT_TRUE(servicestest::findPing(server_->pings(), "ads.localhost", "/ads/creative/1.jpg"))
      << "the picture came from the ad server";
  driver->snapshot("adtech-banner-list");

  driver->tap(*view_);
  EXPECT_EQ(opened_, std::vector<std::string>{"https://www.kivano.example.test/promo"});
  // The display event is tracked when the ad shows, the open event on the tap.
  EXPECT_EQ(events_, (std::vector<std::string>{"app_Interaction_PI-List/Ad_Displayed", "app_Interaction_PI-List/Open_Ad"}));
}

TEST_F(AdtechBannerViewTest, NoFillLeavesTheViewHidden) {
  makeBanner();
  // once(204) answers only the next ad request, with an empty 204 reply that the banner reports as
  // "failed".
  server_->scriptPing("GET", "/ads/request", servicestest::once(204));
  load();
  EXPECT_EQ(heard_, std::vector<std::string>{"failed"});
  expectHidden();
  // With no ad, no creative is ever fetched.
  EXPECT_FALSE(servicestest::findPing(server_->pings(), "ads.localhost", "/ads/creative/1.jpg"));
  driver->snapshot("adtech-banner-nofill");
}

TEST_F(AdtechBannerViewTest, AFailureThenASuccessShowsTheAd) {
  makeBanner();
  // Only the first request gets the 500; the second load gets the server's normal ad.
  server_->scriptPing("GET", "/ads/request", servicestest::once(500));
  load();
  EXPECT_EQ(heard_, std::vector<std::string>{"failed"});
  expectHidden();

  load();
  ASSERT_TRUE(driver->runUntil([&] { return showsPicture(); }, testsupport::kPatienceSeconds));
  // heard_ keeps the earlier "failed" ahead of this load's outcome.
  EXPECT_EQ(heard_, (std::vector<std::string>{"failed", "ad", "size 375x50"}));
  EXPECT_EQ(view_->bannerView()->frame().origin.x, 28);
  driver->snapshot("adtech-banner-after-failure");
}

TEST_F(AdtechBannerViewTest, ABrokenPictureKeepsTheSlotHidden) {
  makeBanner();
  // A 200 reply typed image/jpeg whose body does not decode as a picture.
  standin::ScriptedReply broken = servicestest::once(200);
  broken.contentType = "image/jpeg";
  broken.body = "not a picture";
  server_->scriptPing("GET", "/ads/creative/1.jpg", broken);
  load();
  // The ad itself was valid, so the owner still hears "ad" and the size; only the picture fails.
  EXPECT_EQ(heard_, (std::vector<std::string>{"ad", "size 375x50"}));
  // Waiting for the loader to finish makes sure the picture was tried and refused, not just still
  // on its way, before checking that the slot is hidden.
  ASSERT_TRUE(driver->runUntil([&] { return loader_->pendingCount() == 0; }, testsupport::kPatienceSeconds));
  expectHidden();
}

// The creative's address comes from the ad server's reply: a file of the device is never read for it, and
// the slot stays hidden as for a broken picture.
TEST_F(AdtechBannerViewTest, ACreativeThatIsAFileOfTheDeviceIsNeverReadAndTheSlotStaysHidden) {
  // A real 320x50 JPEG that would decode and show if it were ever read.
  const auto planted = dir_ / "outside.jpg";
  ASSERT_TRUE(platform::Paths::writeFileAtomically(
      planted, ui::Image::filled(ui::Color::rgb(20, 160, 20), {320, 50})->jpegData(0.9)));
  // FileOpens counts each open of the watched path over the whole test.
  testsupport::FileOpens opens;
  ASSERT_TRUE(opens.watch(planted));
  makeBanner();
  for (const std::string& address : {"file://" + planted.string(), planted.string()}) {
    SCOPED_TRACE(address);
    standin::ScriptedReply reply = servicestest::once(200);
    reply.body = nlohmann::json{{"imageUrl", address}, {"width", 320}, {"height", 50},
                                {"landingUrl", "https://www.kivano.example.test/promo"}}
                     .dump();
    // Scripted again on each pass, because each scripted reply answers a single request.
    server_->scriptPing("GET", "/ads/request", reply);
    load();
    ASSERT_TRUE(driver->runUntil([&] { return loader_->pendingCount() == 0; }, testsupport::kPatienceSeconds));
    expectHidden();
  }
  // Zero opens across both forms shows that neither one reached the file.
  EXPECT_EQ(opens.opens(planted), 0);
}

TEST_F(AdtechBannerViewTest, AViewOnTheProcessLoaderOutlivesThatLoaderBeingReplaced) {
  // Tests install a loader of their own and take it away while screens may still hold a banner.
  ui::ImageLoader::setShared(
      std::make_shared<ui::ImageLoader>(ui::ImageLoader::Options{.cacheDir = dir_ / "process-cache"}));
  makeBanner(/*processLoader=*/true);
  // The shared loader is taken away while the view that uses it is still alive.
  ui::ImageLoader::setShared(nullptr);
  view_->cleanUpAd();
  view_->removeFromSuperview();
  // The test has no expectations: it passes when cleanUpAd, removal and release finish with the
  // loader already replaced.
  view_.reset();  // cancels its picture on whatever loader the process has now, not on the one that went
  ui::ImageLoader::setShared(nullptr);
}

}  // namespace
}  // namespace app
