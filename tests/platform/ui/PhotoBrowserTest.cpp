/*
 * Tests the photo browser shown inside a navigation controller, fed by a Gallery delegate holding
 * five generated pictures and backed by an image loader with a temporary cache directory. show()
 * builds a browser at a chosen index and makes its navigation controller the window's root; the
 * tests then check the current index, the title, which pages hold image views, what the delegate
 * was told, swiping, zooming, reloading and placeholders. The browser gets the loader as a raw
 * pointer, so TearDown drops the root and the browser and runs the driver idle before destroying
 * the loader.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ImageLoader.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhotoBrowser.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Patience.h"

namespace {

// A landscape picture with a colour gradient and its number, so a snapshot shows which one is on screen.
ui::ImagePtr samplePicture(int number, int width = 800, int height = 600) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, width, height);
  // Hues follow the number: picture 1 runs from hue 70 to 190, picture 2 from 140 to 260, so
  // neighbouring pictures differ in a snapshot.
  g.setColorAt(0, QColor::fromHsv((number * 70) % 360, 160, 230));
  g.setColorAt(1, QColor::fromHsv((number * 70 + 120) % 360, 200, 120));
  p.fillRect(image.rect(), g);
  p.setPen(Qt::white);
  QFont font;
  // The number is a third of the picture's height, 200 pixels for the default 600.
  font.setPixelSize(height / 3);
  p.setFont(font);
  p.drawText(image.rect(), Qt::AlignCenter, QString::number(number));
  p.end();
  // The picture is encoded as PNG bytes so it reaches the browser through Image::fromData, as
  // loaded data would.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return ui::Image::fromData(bytes.toStdString());
}

// Records every index the browser reports as displayed, plus counts of Done presses and action
// button presses; an index past the end yields nullptr.
class Gallery : public ui::PhotoBrowserDelegate {
 public:
  std::vector<ui::PhotoPtr> photos;
  std::vector<std::size_t> displayed;
  int closed = 0;
  int actions = 0;

  std::size_t numberOfPhotosInPhotoBrowser(ui::PhotoBrowser&) override { return photos.size(); }
  ui::PhotoPtr photoBrowserPhotoAtIndex(ui::PhotoBrowser&, std::size_t index) override {
    return index < photos.size() ? photos[index] : nullptr;
  }
  void photoBrowserDidDisplayPhotoAtIndex(ui::PhotoBrowser&, std::size_t index) override { displayed.push_back(index); }
  void photoBrowserActionButtonPressed(ui::PhotoBrowser&, std::size_t) override { ++actions; }
  void photoBrowserDidFinishModalPresentation(ui::PhotoBrowser&) override { ++closed; }
};

class PhotoBrowserTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The cache lives under the test's temporary directory, so each test starts with an empty
    // cache.
    loader = std::make_unique<ui::ImageLoader>(ui::ImageLoader::Options{.cacheDir = dir / "cache"});
    gallery = std::make_shared<Gallery>();
    for (int i = 1; i <= 5; ++i) gallery->photos.push_back(ui::Photo::withImage(samplePicture(i)));
  }
  void TearDown() override {
    window().setRootViewController(nullptr);
    browser.reset();
    driver->runUntilIdle();
    loader.reset();
    UiTest::TearDown();
  }

  // The loader, action button and start index are set before the browser is placed in the window,
  // so its first layout already uses them.
  void show(std::size_t index) {
    browser = std::make_shared<ui::PhotoBrowser>(gallery);
    browser->setImageLoader(loader.get());
    browser->setDisplayActionButton(true);
    browser->setCurrentPhotoIndex(index);
    auto nav = std::make_shared<ui::NavigationController>(browser);
    window().setRootViewController(nav);
    driver->runUntilIdle();
  }

  // The pages that hold views, by photo index.
  std::vector<std::size_t> pageIndexes() {
    // Only the pages in use are in the view tree.
    EXPECT_EQ(ui::testing::Driver::findAll<ui::ImageView>(*browser->view()).size(), browser->pagedIndexes().size());
    return browser->pagedIndexes();
  }

  testsupport::TempDir dir;
  std::unique_ptr<ui::ImageLoader> loader;
  std::shared_ptr<Gallery> gallery;
  std::shared_ptr<ui::PhotoBrowser> browser;
};

TEST_F(PhotoBrowserTest, OpensAtTheIndexAndHoldsOnlyTheNeighbours) {
  show(2);
  EXPECT_EQ(browser->currentIndex(), 2u);
  EXPECT_EQ(browser->title(), "3 / 5");
  // Index 2 holds itself and one neighbour on each side; only index 2 is reported as displayed.
  EXPECT_EQ(pageIndexes(), (std::vector<std::size_t>{1, 2, 3}));
  EXPECT_EQ(gallery->displayed, (std::vector<std::size_t>{2}));
  driver->snapshot("photo_browser_phone");
}

TEST_F(PhotoBrowserTest, SwipesPageAndSnap) {
  show(0);
  struct Step {
    double dx;
    std::size_t expected;
  };
  // Short drags snap back; a drag past a fifth of the width pages; the ends do not page further.
  const std::vector<Step> steps = {{30, 0}, {-40, 0}, {-200, 1}, {-200, 2}, {150, 1}, {200, 0}, {200, 0},
                                   {-200, 1}, {-200, 2}, {-200, 3}, {-200, 4}, {-200, 4}};
  for (const auto& s : steps) {
    driver->swipe(*browser->view(), s.dx, 0);
    driver->advance(0.5);
    EXPECT_EQ(browser->currentIndex(), s.expected) << "after a drag of " << s.dx;
    EXPECT_LE(pageIndexes().size(), 3u);
  }
  EXPECT_EQ(browser->title(), "5 / 5");
  // At the last page only the one neighbour before it is held.
  EXPECT_EQ(pageIndexes(), (std::vector<std::size_t>{3, 4}));
  EXPECT_EQ(gallery->displayed, (std::vector<std::size_t>{0, 1, 2, 1, 0, 1, 2, 3, 4}));
  // After the snap the current page fills the browser exactly.
  auto* shown = browser->imageViewForPhotoAtIndex(4);
  ASSERT_TRUE(shown);
  // The current page's rect in browser coordinates is centred on the browser, so no part of a
  // neighbour is left in view.
  const ui::Rect inBrowser = shown->convertRect(shown->bounds(), browser->view().get());
  EXPECT_DOUBLE_EQ(inBrowser.center().x, browser->view()->bounds().center().x);
}

TEST_F(PhotoBrowserTest, AZoomedPagePansInsteadOfPagingAndZoomsBackOut) {
  show(1);
  browser->setZoomScale(2);
  EXPECT_EQ(browser->zoomScale(), 2);
  driver->swipe(*browser->view(), -200, 0);
  driver->advance(0.5);
  // A zoomed page takes the drag as a pan, so the index stays at 1.
  EXPECT_EQ(browser->currentIndex(), 1u) << "the drag moved the zoomed photo, not the page";
  driver->snapshot("photo_browser_zoomed");
  browser->setZoomScale(10);
  // A scale of 10 is clamped to 3.
  EXPECT_EQ(browser->zoomScale(), 3) << "zoom is capped";
  // toggleZoom from a zoomed state goes back to 1, and from 1 zooms in again.
  browser->toggleZoom({160, 240});
  EXPECT_EQ(browser->zoomScale(), 1);
  browser->toggleZoom({160, 240});
  EXPECT_GT(browser->zoomScale(), 1);
  browser->showNextPhoto(false);
  EXPECT_EQ(browser->zoomScale(), 1) << "a new page starts unzoomed";
}

TEST_F(PhotoBrowserTest, DoneReportsAndReloadClampsTheIndex) {
  show(4);
  auto* nav = browser->navigationController();
  ASSERT_TRUE(nav);
  // The Done button is the right bar button item and reports through the delegate's finish call.
  browser->navigationItem().rightBarButtonItem()->trigger();
  EXPECT_EQ(gallery->closed, 1);
  // Shrinking to two photos clamps index 4 to the last one, 1, and the title follows.
  gallery->photos.resize(2);
  browser->reloadData();
  EXPECT_EQ(browser->currentIndex(), 1u);
  EXPECT_EQ(browser->title(), "2 / 2");
  EXPECT_EQ(pageIndexes(), (std::vector<std::size_t>{0, 1}));
  gallery->photos.clear();
  browser->reloadData();
  EXPECT_EQ(browser->numberOfPhotos(), 0u);
  EXPECT_TRUE(pageIndexes().empty());
  // With no photos showNextPhoto leaves the index at 0 and reports nothing.
  browser->showNextPhoto(true);  // nothing to show: no crash, nothing reported
  EXPECT_EQ(browser->currentIndex(), 0u);
}

TEST_F(PhotoBrowserTest, APhotoThatDoesNotLoadKeepsThePlaceholder) {
  // The first photo's URL points at the local machine's port 9, where the test expects the load to
  // fail.
  gallery->photos = {ui::Photo::withURL("http://127.0.0.1:9/none.jpg"), ui::Photo::withImage(samplePicture(2))};
  browser = std::make_shared<ui::PhotoBrowser>(gallery);
  browser->setImageLoader(loader.get());
  auto placeholder = ui::Image::filled(ui::Color::rgb(90, 90, 90), {100, 100});
  browser->setPlaceholderImage(placeholder);
  window().setRootViewController(std::make_shared<ui::NavigationController>(browser));
  driver->runUntilIdle();
  // Waits until the loader has nothing pending, then runs idle so the failed load's result is
  // handled before the image is checked.
  ASSERT_TRUE(driver->runUntil([&] { return loader->pendingCount() == 0; }, testsupport::kPatienceSeconds));
  driver->runUntilIdle();
  auto* first = browser->imageViewForPhotoAtIndex(0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->image(), placeholder);
}

}  // namespace
