/*
 * Tests the image picker against folders on disk that act as its photo library and camera. The
 * fixture writes pictures and non-pictures into a temporary library, points the picker's static
 * source folders at it, and clears both folders in teardown so no test leaves them configured. UI
 * tests show a picker inside a navigation controller, then tap or call pick(). They wait until
 * pendingWork() reaches zero before checking what the recording delegate received. The static
 * readPicture is also called directly to check EXIF orientation, the pixel bound and the bounded
 * decoder it shares with downloads.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/ImagePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/support/Patience.h"
#include "tests/support/TestSupport.h"

namespace {

// Fills a picture with one colour; Qt picks the format from the file's extension. The 60x40
// default is wider than tall, so a width of 60 shows the pixels were not turned. An ASSERT here
// only returns from this helper; the calling test carries on.
void writePicture(const std::filesystem::path& file, QColor color, int w = 60, int h = 40) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(color);
  ASSERT_TRUE(image.save(QString::fromStdString(file.string())));
}

// The same JPEG with an EXIF orientation tag inserted after its start marker.
void tagOrientation(const std::filesystem::path& file, int exifOrientation) {
  std::string bytes;
  ASSERT_TRUE(platform::Paths::readFile(file, bytes));
  const unsigned char app1[] = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0x00, 0x2A, 0, 0, 0, 8,
                                0x00, 0x01, 0x01, 0x12, 0x00, 0x03, 0, 0, 0, 1, 0x00,
                                static_cast<unsigned char>(exifOrientation), 0, 0, 0, 0, 0, 0};
  bytes.insert(2, reinterpret_cast<const char*>(app1), sizeof app1);
  ASSERT_TRUE(platform::Paths::writeFileAtomically(file, bytes));
}

// Records every delegate callback, so tests can count picks, cancels and failures by path.
class Picks : public ui::ImagePickerDelegate {
 public:
  std::vector<ui::PickedImage> picked;
  std::vector<std::string> failed;
  int cancelled = 0;
  void imagePickerDidFinishPicking(ui::ImagePicker&, const ui::PickedImage& image) override { picked.push_back(image); }
  void imagePickerDidCancel(ui::ImagePicker&) override { ++cancelled; }
  void imagePickerDidFailPicking(ui::ImagePicker&, const std::string& path) override { failed.push_back(path); }
};

class ImagePickerTest : public uitest::UiTest {
 protected:
  // The library holds three readable pictures, c.jpg being 40x60. It also holds a text file and a
  // d.jpg whose bytes are no picture. They are written out of name order, yet the listing is
  // expected sorted by name.
  void SetUp() override {
    UiTest::SetUp();
    std::filesystem::create_directories(library());
    writePicture(library() / "b.jpg", Qt::blue);
    writePicture(library() / "a.png", Qt::red);
    writePicture(library() / "c.jpg", Qt::green, 40, 60);
    platform::Paths::writeFileAtomically(library() / "notes.txt", "not a picture");
    platform::Paths::writeFileAtomically(library() / "d.jpg", "not a picture either");
    ui::ImagePicker::setSourceFolder(ui::ImagePickerSourceType::PhotoLibrary, library());
    // With no camera folder, the camera's availability depends on what each test configures.
    ui::ImagePicker::setSourceFolder(ui::ImagePickerSourceType::Camera, {});
    delegate = std::make_shared<Picks>();
  }
  void TearDown() override {
    // The picker is released and pending work drained before its static folders are reset.
    window().setRootViewController(nullptr);
    driver->runUntilIdle();
    ui::ImagePicker::setSourceFolder(ui::ImagePickerSourceType::PhotoLibrary, {});
    ui::ImagePicker::setSourceFolder(ui::ImagePickerSourceType::Camera, {});
    UiTest::TearDown();
  }
  std::filesystem::path library() const { return dir / "library"; }
  // Until the picks and previews handed to the work queue have come back to the main thread.
  void waitForPicks() {
    // Polls until no pick or preview is outstanding, failing after kPatienceSeconds. The extra
    // idle run then delivers the callbacks posted back to the main thread.
    ASSERT_TRUE(driver->runUntil([] { return ui::ImagePicker::pendingWork() == 0; }, testsupport::kPatienceSeconds));
    driver->runUntilIdle();
  }

  std::shared_ptr<ui::ImagePicker> show(ui::ImagePickerSourceType type) {
    // The source type is set before the picker enters the hierarchy; the idle run lets it lay out
    // its view and start its thumbnails.
    auto picker = std::make_shared<ui::ImagePicker>(delegate);
    picker->setSourceType(type);
    window().setRootViewController(std::make_shared<ui::NavigationController>(picker));
    driver->runUntilIdle();
    return picker;
  }

  testsupport::TempDir dir;
  std::shared_ptr<Picks> delegate;
};

TEST_F(ImagePickerTest, TheLibraryIsTheFolderAndACameraOnlyWhenConfigured) {
  EXPECT_TRUE(ui::ImagePicker::isSourceTypeAvailable(ui::ImagePickerSourceType::PhotoLibrary));
  ::unsetenv("KIVANO_CAMERA");
  // The camera is unavailable without a folder and with a folder that does not exist. It becomes
  // available only once it points at an existing folder.
  EXPECT_FALSE(ui::ImagePicker::isSourceTypeAvailable(ui::ImagePickerSourceType::Camera));
  ui::ImagePicker::setSourceFolder(ui::ImagePickerSourceType::Camera, dir / "absent");
  EXPECT_FALSE(ui::ImagePicker::isSourceTypeAvailable(ui::ImagePickerSourceType::Camera));
  ui::ImagePicker::setSourceFolder(ui::ImagePickerSourceType::Camera, library());
  EXPECT_TRUE(ui::ImagePicker::isSourceTypeAvailable(ui::ImagePickerSourceType::Camera));

  auto picker = show(ui::ImagePickerSourceType::PhotoLibrary);
  std::vector<std::string> names;
  for (auto& f : picker->files()) names.push_back(f.filename().string());
  // d.jpg is listed although its bytes are no picture; notes.txt is not listed.
  EXPECT_EQ(names, (std::vector<std::string>{"a.png", "b.jpg", "c.jpg", "d.jpg"}));
  // The thumbnails arrive from the background.
  ASSERT_TRUE(driver->runUntil([&] {
    auto cells = ui::testing::Driver::findAll<ui::ImageView>(*picker->view());
    int shown = 0;
    for (auto* c : cells) shown += c->image() ? 1 : 0;
    // Four cells, but d.jpg never yields a thumbnail, so three images mark the end of loading.
    return shown == 3;
  }));
  driver->snapshot("image_picker_library");
  // Four columns of fractional width: the cells take the rounding, every gap is the same whole points.
  auto cells = ui::testing::Driver::findAll<ui::ImageView>(*picker->view());
  ASSERT_EQ(cells.size(), 4u);
  std::sort(cells.begin(), cells.end(), [](auto* a, auto* b) { return a->frame().minX() < b->frame().minX(); });
  for (std::size_t i = 1; i < cells.size(); ++i) {
    // Each gap between neighbouring cells is exactly 2 points, and each cell starts on a whole
    // point. Any fractional width left over goes into the cells' own widths.
    EXPECT_EQ(cells[i]->frame().minX() - cells[i - 1]->frame().maxX(), 2) << i;
    EXPECT_EQ(cells[i]->frame().minX(), std::round(cells[i]->frame().minX())) << i;
  }
  // The trailing margin matches the gaps.
  EXPECT_EQ(picker->view()->bounds().width() - cells.back()->frame().maxX(), 2);
}

TEST_F(ImagePickerTest, TappingAThumbnailHandsOverThePictureAndCancelReports) {
  auto picker = show(ui::ImagePickerSourceType::PhotoLibrary);
  // The second cell of the first row: b.jpg.
  auto* root = picker->view().get();
  // With four equal columns, the second one spans from 1/4 to 1/2 of the width, so its centre is
  // at 3/8. For a width of 320 that is x = 120. A y of 40 falls inside the first row. A nullptr
  // target converts the point to window coordinates for the tap.
  const ui::Point inRoot{root->bounds().size.width * 3 / 8, 40};
  driver->tapAt(root->convertPoint(inRoot, nullptr));
  EXPECT_TRUE(delegate->picked.empty()) << "the tap returns before the picture is read";
  EXPECT_TRUE(picker->isPicking());
  // Index 2 exists (c.jpg), so the refusal comes only from the pick already in flight.
  EXPECT_FALSE(picker->pick(2)) << "a second tap while the first pick is read starts nothing";
  waitForPicks();
  EXPECT_FALSE(picker->isPicking());
  ASSERT_EQ(delegate->picked.size(), 1u);
  EXPECT_EQ(std::filesystem::path(delegate->picked[0].path).filename(), "b.jpg");
  ASSERT_TRUE(delegate->picked[0].originalImage);
  EXPECT_EQ(delegate->picked[0].originalImage->pixelWidth(), 60);

  platform::LogCapture capture;
  // Index 3 is d.jpg. pick returns true because the read starts; the failure arrives later. It
  // logs the name and reports the full path to the delegate, and nothing is added to picked.
  EXPECT_TRUE(picker->pick(3));
  waitForPicks();
  EXPECT_TRUE(capture.contains("d.jpg")) << "d.jpg is not a picture";
  EXPECT_EQ(delegate->failed, std::vector<std::string>{(library() / "d.jpg").string()});
  EXPECT_EQ(delegate->picked.size(), 1u);
  // Only four files are listed, so index 4 is out of range and nothing starts.
  EXPECT_FALSE(picker->pick(4)) << "no such file";

  // Cancel is the right bar button; triggering it reports to the delegate synchronously.
  picker->navigationItem().rightBarButtonItem()->trigger();
  EXPECT_EQ(delegate->cancelled, 1);
}

TEST_F(ImagePickerTest, TheOrientationIsReportedAsStored) {
  struct Case {
    int exif;
    ui::ImageOrientation expected;
  };
  const std::vector<Case> cases = {
      {1, ui::ImageOrientation::Up},           {3, ui::ImageOrientation::Down},
      {8, ui::ImageOrientation::Left},         {6, ui::ImageOrientation::Right},
      {2, ui::ImageOrientation::UpMirrored},   {4, ui::ImageOrientation::DownMirrored},
      {5, ui::ImageOrientation::LeftMirrored}, {7, ui::ImageOrientation::RightMirrored},
  };
  for (const auto& c : cases) {
    const auto file = dir / ("o" + std::to_string(c.exif) + ".jpg");
    writePicture(file, Qt::blue, 60, 40);
    tagOrientation(file, c.exif);
    // readPicture reports the EXIF orientation as an enum value but hands back the stored pixels
    // unrotated.
    auto picked = ui::ImagePicker::readPicture(file);
    ASSERT_TRUE(picked.originalImage) << c.exif;
    EXPECT_EQ(picked.orientation, c.expected) << c.exif;
    EXPECT_EQ(picked.originalImage->pixelWidth(), 60) << "pixels as stored, not turned";
  }
}

// A large photo is read scaled down (its shape and orientation kept); one within the bound keeps its pixels.
TEST_F(ImagePickerTest, APictureIsReadWithinThePixelBound) {
  struct Case {
    const char* file;
    int width, height, exif;
    long long maxPixels;
    int expectedWidth, expectedHeight;
  };
  // For 600x400 with a bound of 24000, the scale is sqrt(24000/240000) ≈ 0.316. That gives 189.7 →
  // 189 and 126.5 → 126, so 189 × 126 = 23814 ≤ 24000. 200 × 120 equals the bound exactly and is
  // kept.
  const std::vector<Case> cases = {
      {"big.jpg", 600, 400, 6, 24000, 189, 126},   // 24 000 pixels at most, rounded down
      {"big.png", 600, 400, 0, 24000, 189, 126},   // a PNG the same
      {"small.jpg", 60, 40, 6, 24000, 60, 40},     // within the bound: as it is
      {"exact.jpg", 200, 120, 0, 24000, 200, 120},  // exactly the bound
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto file = dir / c.file;
    writePicture(file, Qt::blue, c.width, c.height);
    if (c.exif) tagOrientation(file, c.exif);
    auto picked = ui::ImagePicker::readPicture(file, c.maxPixels);
    ASSERT_TRUE(picked.originalImage);
    EXPECT_EQ(picked.originalImage->pixelWidth(), c.expectedWidth);
    EXPECT_EQ(picked.originalImage->pixelHeight(), c.expectedHeight);
    EXPECT_LE(static_cast<long long>(picked.originalImage->pixelWidth()) * picked.originalImage->pixelHeight(),
              c.maxPixels);
    // Scaling keeps the EXIF tag, so case 6 still reads as Right.
    EXPECT_EQ(picked.orientation, c.exif ? ui::ImageOrientation::Right : ui::ImageOrientation::Up);
  }
}

// A chosen file is read as a download is: by the same bounded decoder, so a file padded with metadata
// (which Qt's decoder would hold several times over), a cut-off JPEG or a file over the size bound is
// refused, while real metadata passes.
TEST_F(ImagePickerTest, APictureFileIsReadByTheBoundedDecoderOfDownloads) {
  const auto file = dir / "photo.jpg";
  writePicture(file, Qt::blue, 60, 40);
  std::string photo;
  ASSERT_TRUE(platform::Paths::readFile(file, photo));
  // Comment segments of 64 KB after the start marker, `bytes` of them in all.
  auto withComments = [&](std::size_t bytes) {
    std::string padded = photo, comments;
    // The loop advances 65535 per segment. For 1 MB (1048576) that gives 17 segments; for 3 MB it
    // gives 49.
    for (std::size_t n = 0; n < bytes; n += 65535) comments += "\xFF\xFE\xFF\xFF" + std::string(65533, 'c');
    padded.insert(2, comments);
    return padded;
  };
  struct Case {
    const char* name;
    std::string bytes;
    bool read;
  };
  const Case cases[] = {
      {"a photo", photo, true},
      {"a photo with 1 MB of comments", withComments(1u << 20), true},
      {"a photo padded with 3 MB of comments", withComments(3u << 20), false},
      {"a cut-off photo", photo.substr(0, photo.size() - 4), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(platform::Paths::writeFileAtomically(file, c.bytes));
    // The picker and ImageLoader::decode must agree on every case. A file accepted by one and
    // refused by the other fails here.
    EXPECT_EQ(ui::ImagePicker::readPicture(file).originalImage != nullptr, c.read);
    EXPECT_EQ(ui::ImageLoader::decode(c.bytes) != nullptr, c.read) << "the same as a download";
  }
  // Larger than the bound (here by a hole at its end): refused unread.
  ASSERT_TRUE(platform::Paths::writeFileAtomically(file, photo));
  // The leading JPEG bytes stay valid and only zeros are added past the limit. A refusal can
  // therefore come only from the file's size.
  std::filesystem::resize_file(file, ui::kMaxPictureFileBytes + 1);
  EXPECT_FALSE(ui::ImagePicker::readPicture(file).originalImage);
}

TEST_F(ImagePickerTest, TheCameraOffersItsNewestPicture) {
  const auto camera = dir / "camera";
  std::filesystem::create_directories(camera);
  writePicture(camera / "z-old.jpg", Qt::red);
  writePicture(camera / "a-new.jpg", Qt::darkCyan, 40, 60);
  // z-old is backdated an hour, so "newest" is decided by modification time, not by name. By name,
  // z-old would come last.
  std::filesystem::last_write_time(camera / "z-old.jpg", std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  ui::ImagePicker::setSourceFolder(ui::ImagePickerSourceType::Camera, camera);
  auto picker = show(ui::ImagePickerSourceType::Camera);
  ASSERT_EQ(picker->files().size(), 1u);
  EXPECT_EQ(picker->files()[0].filename(), "a-new.jpg");
  // The preview is read on the work queue too.
  waitForPicks();
  auto previews = ui::testing::Driver::findAll<ui::ImageView>(*picker->view());
  EXPECT_TRUE(std::any_of(previews.begin(), previews.end(), [](auto* v) { return v->image() != nullptr; }));
  driver->snapshot("image_picker_camera");
  // The camera offers one file, so index 0 is a-new.jpg. Its height of 60 at the end confirms
  // which file was read.
  EXPECT_TRUE(picker->pick(0));
  waitForPicks();
  ASSERT_EQ(delegate->picked.size(), 1u);
  EXPECT_EQ(delegate->picked[0].originalImage->pixelHeight(), 60);
}

}  // namespace
