/*
 * Tests for the controller that saves, names and deletes listing photos, turns pixels upright, and
 * handles picking from the gallery or camera. The file and pixel tests build a PhotoController on
 * a temporary folder, with no app state, and call its methods directly. The picking tests run a
 * full screen. The photo library source is a folder holding a sideways-tagged portrait, and a
 * Recorder delegate collects every reported path. Each pick is read, turned and written on the
 * picker's work queue, so every pick is followed by finish() before any result is checked.
 */
#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/insertion/PhotoController.h"
#include "app/shell/AppState.h"
#include "platform/Log.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImagePicker.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "tests/app/screens/account/AccountTestSupport.h"
#include "tests/app/screens/insertion/PictureTestSupport.h"
#include "tests/support/Patience.h"
#include "tests/support/TestSupport.h"
#include "tests/support/screen/ScreenTest.h"

namespace {

namespace fs = std::filesystem;
using app::PhotoController;
using namespace picturetest;

// Makes the parent folders first, so a file can be placed in a photo folder that the controller
// has not yet created.
void touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  ASSERT_TRUE(platform::Paths::writeFileAtomically(file, "x"));
}

// ---- file names and housekeeping ----

struct NamingCase {
  const char* name;
  // Files are created first and the names in removed are deleted afterwards, which leaves gaps in
  // the numbering.
  std::vector<const char*> present;  // files made first
  std::vector<const char*> removed;  // then removed
  const char* expected;
};

class Naming : public ::testing::TestWithParam<NamingCase> {};

// The next name counts the existing .jpg and .png files and then steps past any name already
// taken. For AGapBelowTheCount, Ad_0 and Ad_2 remain, so the count is 2; Ad_2.jpg is taken, so the
// answer is Ad_3.jpg. x.JPG does not count because its extension is in capitals.
TEST_P(Naming, TheNextNameStartsAtTheCountAndSkipsTakenNames) {
  const auto& c = GetParam();
  testsupport::TempDir dir;
  // The state argument is null here because naming never reaches the app state.
  PhotoController photos(dir / "insertion-photos", nullptr);
  for (const char* name : c.present) touch(photos.documentsPath() / name);
  for (const char* name : c.removed) fs::remove(photos.documentsPath() / name);
  EXPECT_EQ(photos.getImageName(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    PhotoController, Naming,
    ::testing::Values(NamingCase{"Empty", {}, {}, "Ad_0.jpg"}, NamingCase{"AfterTheFirst", {"Ad_0.jpg"}, {}, "Ad_1.jpg"},
                      NamingCase{"AGapBelowTheCount", {"Ad_0.jpg", "Ad_1.jpg", "Ad_2.jpg"}, {"Ad_1.jpg"}, "Ad_3.jpg"},
                      NamingCase{"AnOlderPngCounts", {"Ad_0.png"}, {}, "Ad_1.jpg"},
                      NamingCase{"OtherFilesDoNotCount", {"x.JPG", "notes.txt"}, {}, "Ad_0.jpg"}),
    [](const auto& info) { return std::string(info.param.name); });

// Asking for a name or a listing before the folder exists must not fail: the name is Ad_0.jpg and
// the listing is empty. The first save then creates the folder.
TEST(PhotoControllerFiles, TheFolderIsMadeOnTheFirstSaveAndANameIsFreeWithoutIt) {
  testsupport::TempDir dir;
  PhotoController photos(dir / "insertion-photos", nullptr);
  EXPECT_EQ(photos.getImageName(), "Ad_0.jpg");
  EXPECT_TRUE(photos.getAllLocalImages().empty());
  ASSERT_TRUE(photos.saveImage(*quarters(8, 6), "Ad_0.jpg"));
  EXPECT_EQ(photos.getAllLocalImages(), std::vector<std::string>{"Ad_0.jpg"});
  EXPECT_EQ(photos.getImageName(), "Ad_1.jpg");
}

// The extension match is case-sensitive, so x.JPG and the text file survive the cleanup.
TEST(PhotoControllerFiles, DeletingAllRemovesOnlyPngAndJpgNames) {
  testsupport::TempDir dir;
  PhotoController photos(dir / "insertion-photos", nullptr);
  for (const char* name : {"Ad_0.jpg", "Ad_2.png", "x.JPG", "notes.txt"}) touch(photos.documentsPath() / name);
  photos.deleteAllLocalImages();
  EXPECT_FALSE(fs::exists(photos.documentsPath() / "Ad_0.jpg"));
  EXPECT_FALSE(fs::exists(photos.documentsPath() / "Ad_2.png"));
  EXPECT_TRUE(fs::exists(photos.documentsPath() / "x.JPG"));
  EXPECT_TRUE(fs::exists(photos.documentsPath() / "notes.txt"));
}

// The four calls try a URL, a file directly in the data folder, a ".." route out of the photo
// folder, and a relative name with "..". All of them must leave their files alone. Only a path
// whose file sits inside documentsPath() is removed.
TEST(PhotoControllerFiles, OnlyFilesOfItsOwnFolderAreDeleted) {
  testsupport::TempDir dir;
  PhotoController photos(dir / "insertion-photos", nullptr);
  touch(photos.documentsPath() / "Ad_0.jpg");
  touch(dir / "Ad_0.jpg");  // the data folder itself
  touch(dir / "elsewhere" / "Ad_1.jpg");
  photos.deleteImageWithPath("http://127.0.0.1:8080/img/901_1.jpg");
  photos.deleteImageWithPath((dir / "Ad_0.jpg").string());
  photos.deleteImageWithPath((photos.documentsPath() / ".." / "elsewhere" / "Ad_1.jpg").string());
  photos.deleteImageInLocal("../Ad_0.jpg");
  EXPECT_TRUE(fs::exists(dir / "Ad_0.jpg"));
  EXPECT_TRUE(fs::exists(dir / "elsewhere" / "Ad_1.jpg"));
  EXPECT_TRUE(fs::exists(photos.documentsPath() / "Ad_0.jpg"));
  photos.deleteImageWithPath((photos.documentsPath() / "Ad_0.jpg").string());
  EXPECT_FALSE(fs::exists(photos.documentsPath() / "Ad_0.jpg"));
}

TEST(PhotoControllerFiles, APictureOverTheLimitIsScaledDownUntilItsFileFits) {
  // Noise compresses badly: at full size the file would be far over the (test's small) limit.
  const int w = 300, h = 200;
  std::vector<std::uint32_t> pixels(static_cast<size_t>(w * h));
  std::uint32_t seed = 12345;
  for (auto& p : pixels) {
    seed = seed * 1103515245u + 12345u;
    p = 0xFF000000u | (seed >> 8);
  }
  auto noise = ui::Image::fromArgbPixels(w, h, pixels);
  ASSERT_GT(noise->jpegData(1.0).size(), 40000u);
  testsupport::TempDir dir;
  PhotoController photos(dir / "insertion-photos", nullptr, 40000);
  ASSERT_TRUE(photos.saveImage(*noise, "Ad_0.jpg"));
  // The format is checked by the leading three bytes of the written file, not by its name.
  const std::string bytes = readBytes(photos.documentsPath() / "Ad_0.jpg");
  EXPECT_LE(bytes.size(), 40000u);
  ASSERT_GE(bytes.size(), 3u);
  EXPECT_EQ(bytes.substr(0, 3), "\xFF\xD8\xFF");
  auto saved = ui::Image::fromData(bytes);
  ASSERT_TRUE(saved);
  // The saved picture must be narrower than 300 pixels, yet it must keep the 300 ÷ 200 = 1.5 ratio
  // within 0.05.
  EXPECT_LT(saved->pixelWidth(), w);
  EXPECT_NEAR(static_cast<double>(saved->pixelWidth()) / saved->pixelHeight(), 1.5, 0.05) << "the shape is kept";
  // A picture within the limit keeps its pixels.
  PhotoController roomy(dir / "roomy", nullptr);
  ASSERT_TRUE(roomy.saveImage(*noise, "Ad_0.jpg"));
  EXPECT_EQ(ui::Image::fromData(readBytes(roomy.documentsPath() / "Ad_0.jpg"))->pixelWidth(), w);
}

// ---- turning pixels upright ----

struct Mark {
  int x, y;
};
struct OrientationCase {
  int orientation;
  int width, height;  // of the result
  // Positions are measured in the result, which is 3 × 4 whenever the orientation swaps the axes.
  Mark red, green, blue, white;  // where the corners of the 4 × 3 picture land
};

class Orientation : public ::testing::TestWithParam<OrientationCase> {};

TEST_P(Orientation, EachCornerLandsWhereTheOrientationPutsIt) {
  const auto& c = GetParam();
  // 4 × 3, black, with a coloured pixel in each corner.
  std::vector<std::uint32_t> pixels(12, kBlack);
  pixels[0] = kRed;     // (0, 0)
  pixels[3] = kGreen;   // (3, 0)
  pixels[8] = kBlue;    // (0, 2)
  pixels[11] = kWhite;  // (3, 2)
  auto image = ui::Image::fromArgbPixels(4, 3, pixels);
  auto upright = PhotoController::scaleAndRotateImage(*image, c.orientation);
  ASSERT_TRUE(upright);
  EXPECT_EQ(upright->pixelWidth(), c.width);
  EXPECT_EQ(upright->pixelHeight(), c.height);
  const auto out = upright->argbPixels();
  // The lookup uses the result's width. For orientation 2, red at (0, 3) in a 3-wide result is
  // out[9].
  auto at = [&](Mark m) { return out[static_cast<size_t>(m.y * c.width + m.x)]; };
  EXPECT_EQ(at(c.red), kRed);
  EXPECT_EQ(at(c.green), kGreen);
  EXPECT_EQ(at(c.blue), kBlue);
  EXPECT_EQ(at(c.white), kWhite);
}

// Value 0 leaves the picture as it is and value 1 turns it half round. Values 2 and 3 give quarter
// turns with the axes swapped: 2 sends the top-left red to the bottom-left, and 3 sends it to the
// top-right. Values 4 and 5 mirror left-right and top-bottom. Values 6 and 7 swap the axes, with
// red staying at (0, 0) for 6 and moving to the opposite corner for 7.
INSTANTIATE_TEST_SUITE_P(PhotoController, Orientation,
                         ::testing::Values(OrientationCase{0, 4, 3, {0, 0}, {3, 0}, {0, 2}, {3, 2}},
                                           OrientationCase{1, 4, 3, {3, 2}, {0, 2}, {3, 0}, {0, 0}},
                                           OrientationCase{2, 3, 4, {0, 3}, {0, 0}, {2, 3}, {2, 0}},
                                           OrientationCase{3, 3, 4, {2, 0}, {2, 3}, {0, 0}, {0, 3}},
                                           OrientationCase{4, 4, 3, {3, 0}, {0, 0}, {3, 2}, {0, 2}},
                                           OrientationCase{5, 4, 3, {0, 2}, {3, 2}, {0, 0}, {3, 0}},
                                           OrientationCase{6, 3, 4, {0, 0}, {0, 3}, {2, 0}, {2, 3}},
                                           OrientationCase{7, 3, 4, {2, 3}, {2, 0}, {0, 3}, {0, 0}}),
                         [](const auto& info) { return "Orientation" + std::to_string(info.param.orientation); });

// Values outside 0–7 still produce a result, with the pixels unchanged, and the rejected value
// appears in the captured log.
TEST(PhotoControllerPixels, AnOrientationOutsideTheKnownOnesIsTakenUprightAndLogged) {
  auto image = quarters(4, 2);
  for (int orientation : {-1, 8, 99}) {
    platform::LogCapture log;
    auto upright = PhotoController::scaleAndRotateImage(*image, orientation);
    ASSERT_TRUE(upright) << orientation;
    EXPECT_EQ(upright->argbPixels(), image->argbPixels()) << orientation;
    EXPECT_TRUE(log.contains(std::to_string(orientation))) << orientation;
  }
}

// Every EXIF orientation comes out as the picture's decoder shows it upright.
TEST(PhotoControllerPixels, EveryExifOrientationComesOutAsTheDecoderTurnsIt) {
  testsupport::TempDir dir;
  for (int exif = 1; exif <= 8; ++exif) {
    const auto file = dir / ("o" + std::to_string(exif) + ".jpg");
    writeJpeg(file, *quarters(40, 24), exif);
    const auto picked = ui::ImagePicker::readPicture(file);
    ASSERT_TRUE(picked.originalImage) << exif;
    auto ours = PhotoController::scaleAndRotateImage(*picked.originalImage, static_cast<int>(picked.orientation));
    auto decoder = ui::Image::fromFile(file.string());
    ASSERT_EQ(ours->pixelWidth(), decoder->pixelWidth()) << exif;
    ASSERT_EQ(ours->pixelHeight(), decoder->pixelHeight()) << exif;
    const int w = ours->pixelWidth(), h = ours->pixelHeight();
    for (auto [x, y] : {std::pair{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}})
      EXPECT_TRUE(near(ours->pixelAt(x, y), decoder->pixelAt(x, y))) << "EXIF " << exif << " at " << x << "," << y;
  }
}

// ---- picking ----

class Recorder : public app::PhotoDelegate {
 public:
  // Every call is kept, so the tests can tell a single report from a repeated one.
  void selectedImagePath(const std::string& path) override { paths.push_back(path); }
  std::vector<std::string> paths;
};

class PhotoPicking : public screentest::ScreenTest {
 protected:
  // The library holds one 60 × 40 picture tagged with EXIF orientation 6. The camera folder and
  // the camera environment variable are cleared so the camera counts as unavailable. The delegate
  // is set before the screen appears, so no pick can go unreported.
  void SetUp() override {
    ScreenTest::SetUp();
    writeJpeg(library.path() / "portrait.jpg", *quarters(60, 40), 6);
    ui::ImagePicker::setSourceFolder(ui::ImagePickerSourceType::PhotoLibrary, library.path());
    ui::ImagePicker::setSourceFolder(ui::ImagePickerSourceType::Camera, {});
    ::unsetenv("KIVANO_CAMERA");
    // The text lookup lets the tests compare alert messages with the same keyed texts the app
    // uses.
    photos = std::make_shared<PhotoController>(folder.path() / "insertion-photos", &env()->state(),
                                               PhotoController::kMaxFileBytes,
                                               [this](const std::string& key) { return env()->text(key); });
    recorder = std::make_shared<Recorder>();
    photos->setDelegate(recorder);
    screen = make<accounttest::AskingScreen>();
    show(screen);
    settle();
  }
  void TearDown() override {
    // Picker source folders are static, so the library folder is reset here and does not leak into
    // later tests.
    ui::ImagePicker::setSourceFolder(ui::ImagePickerSourceType::PhotoLibrary, {});
    ScreenTest::TearDown();
  }
  // Settled with the animations run to their end.
  void finish() {
    // A pick is read, turned and written on the picker's work queue.
    ASSERT_TRUE(pumpUntil([] { return ui::ImagePicker::pendingWork() == 0; }, testsupport::kPatienceSeconds));
    // settleAll runs the animations to their end, so the picker is dismissed and alerts are fully
    // shown.
    settleAll();
  }
  // The sheet's "Gallery" tapped; the picker shows once the queue has turned.
  std::shared_ptr<ui::ImagePicker> openGallery(const char* snapshot = nullptr) {
    // The sheet's buttons must appear in the order Gallery, Camera, Cancel, because callers tap
    // them by index.
    photos->showPhotoInController(screen);
    settle();
    auto sheet = photos->actionSheet();
    EXPECT_TRUE(sheet && sheet->isVisible());
    if (!sheet) return nullptr;
    EXPECT_EQ(sheet->buttonTitleAtIndex(0), "Gallery");
    EXPECT_EQ(sheet->buttonTitleAtIndex(1), "Camera");
    EXPECT_EQ(sheet->buttonTitleAtIndex(2), "Cancel");
    if (snapshot) driver().snapshot(snapshot);
    driver().tap(*sheet->buttonAtIndex(0));
    // The picker is built on the work queue, so it exists only after finish().
    finish();
    return photos->picker();
  }
  std::vector<std::string> written() const {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code form of the iterator means a missing folder gives an empty list instead of
    // throwing.
    for (auto it = fs::directory_iterator(photos->documentsPath(), ec); !ec && it != fs::directory_iterator(); it.increment(ec))
      names.push_back(it->path().filename().string());
    return names;
  }

  testsupport::TempDir library, folder;
  std::shared_ptr<PhotoController> photos;
  std::shared_ptr<Recorder> recorder;
  std::shared_ptr<accounttest::AskingScreen> screen;
};

TEST_F(PhotoPicking, AGalleryPickIsWrittenUprightAsJpegAndReportedOnce) {
  auto picker = openGallery("photo_action_sheet_phone");
  ASSERT_TRUE(picker);
  EXPECT_TRUE(env()->state().shouldRotate());
  driver().snapshot("photo_picker_grid_phone");
  ASSERT_TRUE(picker->pick(0));
  finish();
  ASSERT_EQ(recorder->paths.size(), 1u);
  const fs::path file = recorder->paths[0];
  EXPECT_EQ(file, photos->documentsPath() / "Ad_0.jpg");
  EXPECT_TRUE(file.is_absolute());
  const std::string bytes = readBytes(file);
  ASSERT_GE(bytes.size(), 3u);
  EXPECT_EQ(bytes.substr(0, 3), "\xFF\xD8\xFF");
  // Stored turned: 40 × 60, the way the decoder shows the tagged original.
  auto saved = ui::Image::fromData(bytes);
  auto expected = ui::Image::fromFile((library.path() / "portrait.jpg").string());
  ASSERT_TRUE(saved && expected);
  ASSERT_EQ(saved->pixelWidth(), 40);
  ASSERT_EQ(saved->pixelHeight(), 60);
  for (auto [x, y] : {std::pair{10, 15}, {30, 15}, {10, 45}, {30, 45}})
    EXPECT_TRUE(near(saved->pixelAt(x, y), expected->pixelAt(x, y))) << x << "," << y;
  EXPECT_EQ(screen->presentedViewController(), nullptr) << "the picker went";
}

TEST_F(PhotoPicking, APictureCutShortOrAFileThatIsNoPictureIsRefusedAndTheMemberToldWhy) {
  // Sorted before the whole portrait: a JPEG cut at 30 % (it decodes, grey below the cut) and a text.
  // A busy 400 x 300 picture: the cut lands well inside its pixels, which the decoder shows grey.
  std::vector<std::uint32_t> noise(400 * 300);
  // Each pixel is a multiplicative hash of its index with alpha set, so the image is busy
  // everywhere and its bytes are spread across the whole file.
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
  const std::string whole = ui::Image::fromArgbPixels(400, 300, noise)->jpegData(0.9);
  // Only the first 30 % of the bytes are written. The names sort a-cut.jpg, b-notes.jpg,
  // portrait.jpg, which gives index 0 for the cut file and index 1 for the text file.
  std::ofstream(library.path() / "a-cut.jpg", std::ios::binary) << whole.substr(0, whole.size() * 3 / 10);
  std::ofstream(library.path() / "b-notes.jpg", std::ios::binary) << "not a picture";
  struct Case {
    std::size_t index;
    const char* key;
  };
  // Each case opens the gallery again and afterwards closes both the alert and the picker, so the
  // second case starts from the same screen state as the first.
  for (const Case& c : {Case{0, "apps.picture.truncated"}, Case{1, "apps.picture.unreadable"}}) {
    SCOPED_TRACE(c.key);
    auto picker = openGallery();
    ASSERT_TRUE(picker);
    ASSERT_EQ(picker->files().size(), 3u);
    picker->pick(c.index);
    finish();
    auto* alert = driver().visibleAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), env()->text(c.key));
    driver().snapshot(std::string("photo_refused_") + c.key);
    EXPECT_TRUE(recorder->paths.empty());
    // A refused pick must leave nothing behind in the photo folder.
    EXPECT_TRUE(written().empty());
    ASSERT_TRUE(driver().tapAlertButton(0));
    picker->cancel();
    finish();
  }
}

TEST_F(PhotoPicking, APhotoThatCannotBeWrittenIsSaidSoAndNotReported) {
  // The picture folder's place is taken by a file: nothing can be written there.
  std::ofstream(photos->documentsPath()) << "in the way";
  auto picker = openGallery();
  ASSERT_TRUE(picker);
  ASSERT_TRUE(picker->pick(0));
  finish();
  auto* alert = driver().visibleAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->message(), env()->text("apps.picture.notsaved"));
  // The delegate must not be given a path when the write has failed.
  EXPECT_TRUE(recorder->paths.empty()) << "not reported as a file that is not there";
}

TEST_F(PhotoPicking, CancellingThePickerWritesAndReportsNothing) {
  auto picker = openGallery();
  ASSERT_TRUE(picker);
  picker->cancel();
  finish();
  EXPECT_TRUE(recorder->paths.empty());
  EXPECT_TRUE(written().empty());
  EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST_F(PhotoPicking, CancelInTheSheetAndAMissingCameraDoNothing) {
  // Tapping Cancel opens no picker and leaves the rotate flag unset.
  photos->showPhotoInController(screen);
  settle();
  driver().tap(*photos->actionSheet()->buttonAtIndex(PhotoController::kButtonCancel));
  settle();
  EXPECT_FALSE(photos->picker());
  EXPECT_FALSE(env()->state().shouldRotate());

  photos->showPhotoInController(screen);
  settle();
  // With no camera folder and the camera variable unset, tapping Camera shows nothing, writes
  // nothing and reports nothing.
  driver().tap(*photos->actionSheet()->buttonAtIndex(PhotoController::kButtonCamera));
  settle();
  EXPECT_FALSE(photos->picker());
  EXPECT_FALSE(screen->presentedViewController());
  EXPECT_TRUE(recorder->paths.empty());
  EXPECT_TRUE(written().empty());
}

TEST_F(PhotoPicking, TheCameraIsOfferedWhenConfigured) {
  const testsupport::TempDir camera;
  writeJpeg(camera.path() / "shot.jpg", *quarters(30, 20));
  ::setenv("KIVANO_CAMERA", camera.path().c_str(), 1);
  photos->showPhotoInController(screen);
  settle();
  driver().tap(*photos->actionSheet()->buttonAtIndex(PhotoController::kButtonCamera));
  settle();
  ::unsetenv("KIVANO_CAMERA");
  auto picker = photos->picker();
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->sourceType(), ui::ImagePickerSourceType::Camera);
  ASSERT_TRUE(picker->pick(0));
  finish();
  // A camera pick follows the same naming as a gallery pick, starting at Ad_0.jpg.
  EXPECT_EQ(written(), std::vector<std::string>{"Ad_0.jpg"});
}

TEST_F(PhotoPicking, TheSheetAndThePickerOnTheTablet) {
  // The device is switched before a new controller and screen are built. This one uses the default
  // size limit and no text lookup, and the delegate is set again on the new controller.
  useDevice(ui::Device::pad());
  photos = std::make_shared<PhotoController>(folder.path() / "insertion-photos", &env()->state());
  photos->setDelegate(recorder);
  screen = make<accounttest::AskingScreen>();
  show(screen);
  settle();
  auto picker = openGallery("photo_action_sheet_pad");
  ASSERT_TRUE(picker);
  driver().snapshot("photo_picker_grid_pad");
  ASSERT_TRUE(picker->pick(0));
  finish();
  EXPECT_EQ(recorder->paths.size(), 1u);
}

}  // namespace
