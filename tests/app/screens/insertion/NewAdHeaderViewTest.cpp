/*
 * Tests the insertion form's picture header on phone and pad. Pictures are saved by the shared
 * PhotoController into its documents folder and handed to the header with selectedImagePath. The
 * tests then check the strip, the counter, the add and delete buttons, the header's height and the
 * table rows below it. Other tests cover refused files, the validation box, the path from a tap
 * through the picker to a file, a big photo handled off the main thread, and an own advert's
 * back-end pictures. After every hand-over or delete, finish() waits for the picker's work queue
 * to empty and then settles before anything is checked.
 */
#include <gmock/gmock.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/screens/Screens.h"
#include "app/screens/insertion/NewAdHeaderView.h"
#include "app/screens/insertion/NewAdViewController.h"
#include "app/screens/insertion/PhotoController.h"
#include "app/shell/NoteView.h"
#include "app/toolbox/FailedChecksText.h"
#include "kit/localization/DVLocalization.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/testing/Driver.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImagePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/TableView.h"
#include "tests/app/screens/insertion/InsertionTestSupport.h"
#include "tests/app/screens/insertion/PictureTestSupport.h"
#include "tests/support/FileOpens.h"
#include "tests/support/Patience.h"
#include "tests/support/TestSupport.h"
#include "tools/standin/BackendStandin.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/adverts/VLPicture.h"
#include "velmo/models/manager/VLAdvertManager.h"

namespace {

namespace fs = std::filesystem;
using app::NewAdHeaderView;
using app::PhotoController;
using namespace picturetest;

// The bool parameter picks the device, true meaning the pad. Pictures are made through photos, the
// same PhotoController the form shares.
class Header : public insertiontest::InsertionScreenTest, public ::testing::WithParamInterface<bool> {
 protected:
  // A text key's text with its numbers put in, as the header shows it.
  std::string counted(const std::string& key, const std::vector<std::string>& numbers) const {
    // Fills the text's placeholders in order. Worked: "#Bild %d/%d" with {"3", "3"} is the counter
    // for the third of three pictures.
    return kit::DVLocalization::substitute(env()->text(key), numbers);
  }
  // The box's height for a validation's lines: it shows each line's sentence under the heading for them.
  double boxHeight(const std::string& keys, double width) const {
    auto lookup = [this](const std::string& key) { return env()->text(key); };
    // Builds the box text the same way the form does. No "#" may remain in it, which would mean a
    // key was shown instead of its text.
    const auto shown = app::FailedChecksText::shown(keys, lookup, nullptr).value_or("");
    EXPECT_EQ(shown.find("#"), std::string::npos) << "a line shows its key: " << shown;
    // The expected height comes from the same NoteView measure as the header, for the given text,
    // its heading and the header's width.
    return app::NoteView::heightForMessage(env()->theme(), shown,
                                           env()->text(app::FailedChecksText::headingKey(keys)), width);
  }

 protected:
  void SetUp() override {
    InsertionScreenTest::SetUp();
    if (GetParam()) useDevice(ui::Device::pad());
    // Picks come from this test's temporary library folder. The camera gets no folder, and
    // TearDown clears the library folder again.
    ui::ImagePicker::setSourceFolder(ui::ImagePickerSourceType::PhotoLibrary, library.path());
    ui::ImagePicker::setSourceFolder(ui::ImagePickerSourceType::Camera, {});
    logIn("max", "max-secret");
    form = make<app::NewAdViewController>();
    tabs(form);
    // Waits for the picker's queue and the first layout before the header is read.
    finish();
    header = form->headerView();
    ASSERT_TRUE(header);
    photos = PhotoController::sharingPhotoController(*env());
  }
  void TearDown() override {
    ui::ImagePicker::setSourceFolder(ui::ImagePickerSourceType::PhotoLibrary, {});
    InsertionScreenTest::TearDown();
  }
  void finish() {
    // A pick is read, turned and written on the picker's work queue.
    ASSERT_TRUE(pumpUntil([] { return ui::ImagePicker::pendingWork() == 0; }, testsupport::kPatienceSeconds));
    settleAll();
  }
  std::string device() const { return GetParam() ? "pad" : "phone"; }

  // A picture file in the picker's folder, as a pick leaves it, handed to the header.
  std::string addPicture(int hue) {
    // The next file name comes from the controller. The colour is hue % 6, so hue 7 gives
    // colours[1]. The 64x48 picture gets a black line across row 24: index 24 * 64 + x.
    const auto name = photos->getImageName();
    const std::uint32_t colours[] = {kRed, kGreen, kBlue, kWhite, 0xFFFF8800, 0xFF8800FF};
    std::vector<std::uint32_t> pixels(64 * 48, colours[hue % 6]);
    for (int x = 0; x < 64; ++x) pixels[static_cast<size_t>(24 * 64 + x)] = kBlack;  // a line across
    EXPECT_TRUE(photos->saveImage(*ui::Image::fromArgbPixels(64, 48, pixels), name));
    const auto path = (photos->documentsPath() / name).string();
    // The path is handed over the way a finished pick hands it, then finish() waits until the
    // header has dealt with it.
    header->selectedImagePath(path);
    finish();
    return path;
  }
  ui::TableView& table() { return form->tableView(); }
  double height() const { return header->frame().height(); }
  std::vector<std::string> localFiles() const { return photos->getAllLocalImages(); }

  testsupport::TempDir library;
  std::shared_ptr<app::NewAdViewController> form;
  std::shared_ptr<NewAdHeaderView> header;
  std::shared_ptr<PhotoController> photos;
};

// The header is 218 high with no pictures and 277 with any, and the table rows always start below
// it. The counter reads n/n and the add button shows 10 - n left. Worked: after the third picture,
// "7" is left and the strip shows item 2, the newest.
TEST_P(Header, TheStatesFollowTheNumberOfPictures) {
  ASSERT_EQ(table().tableHeaderView(), header);
  // None: the placeholder page and the hint.
  EXPECT_EQ(height(), 218);
  // With no pictures the strip still holds one item, the placeholder page.
  EXPECT_EQ(header->collectionView().numberOfItems(0), 1);
  EXPECT_TRUE(driver().isShowing(header->lblTapHere()));
  EXPECT_EQ(header->lblTapHere().text(), env()->text("#Hiertppen,\numd ein Bildhinzuzugugen"));
  EXPECT_FALSE(driver().isShowing(header->btnNumber()));
  EXPECT_FALSE(driver().isShowing(header->btnAdd()));
  EXPECT_FALSE(driver().isShowing(header->btnDelete()));
  EXPECT_GE(table().rectForRow(ui::IndexPath::forRow(0, 0)).minY(), 218);
  driver().snapshot("insertion_header_empty_" + device());

  // One.
  addPicture(0);
  EXPECT_EQ(height(), 277);
  EXPECT_GE(table().rectForRow(ui::IndexPath::forRow(0, 0)).minY(), 277) << "the rows moved down";
  EXPECT_FALSE(driver().isShowing(header->lblTapHere()));
  EXPECT_EQ(header->btnNumber().title(ui::StateNormal), counted("#Bild %d/%d", {"1", "1"}));
  EXPECT_EQ(header->btnAdd().title(ui::StateNormal), counted("#Sie konnen noch %d Bilder hinzufugen +", {"9"}));
  EXPECT_TRUE(header->btnAdd().isEnabled());
  EXPECT_TRUE(driver().isShowing(header->btnDelete()));
  // A 64-pixel-wide image in the strip can only be the picture addPicture wrote, so this waits for
  // the local file to show.
  ASSERT_TRUE(pumpUntil([&] {
    auto cells = ui::testing::Driver::findAll<ui::ImageView>(header->collectionView());
    for (auto* cell : cells)
      if (cell->image() && cell->image()->pixelWidth() == 64) return true;
    return false;
  })) << "the local file shows";
  driver().snapshot("insertion_header_one_" + device());

  // Three: the strip ends on the newest, counted.
  addPicture(1);
  addPicture(2);
  EXPECT_EQ(header->collectionView().numberOfItems(0), 3);
  EXPECT_EQ(header->btnNumber().title(ui::StateNormal), counted("#Bild %d/%d", {"3", "3"}));
  EXPECT_EQ(header->btnAdd().title(ui::StateNormal), counted("#Sie konnen noch %d Bilder hinzufugen +", {"7"}));
  EXPECT_EQ(header->indexPathOfVisibleCell()->item(), 2);
  driver().snapshot("insertion_header_three_" + device());

  // Nine: one more, in the singular.
  for (int i = 3; i < 9; ++i) addPicture(i);
  // Nine pictures, three plus six, leave one, and the singular text is compared literally.
  EXPECT_EQ(header->btnAdd().title(ui::StateNormal), "Sie können noch 1 Bild hinzufügen +");
  EXPECT_TRUE(header->btnAdd().isEnabled());

  // Ten: no more.
  addPicture(9);
  EXPECT_EQ(header->images().size(), 10u);
  // At ten, the add button is disabled and counts "0".
  EXPECT_FALSE(header->btnAdd().isEnabled());
  EXPECT_EQ(header->btnAdd().title(ui::StateNormal), counted("#Sie konnen noch %d Bilder hinzufugen +", {"0"}));
  EXPECT_EQ(header->btnNumber().title(ui::StateNormal), counted("#Bild %d/%d", {"10", "10"}));

  // An eleventh is refused: its file goes, the strip stays, the member is told why.
  const auto eleventh = addPicture(10);
  // The eleventh file is deleted. The strip, the collection and the local files all stay at ten,
  // and an error overlay gives the reason.
  EXPECT_FALSE(fs::exists(eleventh));
  EXPECT_EQ(header->images().size(), 10u);
  EXPECT_EQ(header->collectionView().numberOfItems(0), 10);
  EXPECT_EQ(localFiles().size(), 10u);
  EXPECT_EQ(window().statusOverlay().kind(), ui::StatusOverlay::Kind::Error);
  EXPECT_EQ(window().statusOverlay().status(), env()->text("#Es konnen hochstens 10 Bilder hinzugefugt werden"));
}

// French counts nought and one in the singular, many in the plural.
TEST_P(Header, InFrenchTheAddButtonTakesTheSingularForNoughtAndOne) {
  // The language is switched on the shared context's localization and set back to German at the
  // end. Worked: eight pictures leave 2 (plural), nine leave 1 and ten leave 0, both singular.
  auto& localization = env()->context()->localization();
  localization.setCurrentLanguage(kit::Language::French);
  for (int i = 0; i < 8; ++i) addPicture(i);
  EXPECT_EQ(header->btnAdd().title(ui::StateNormal), "Vous pouvez encore ajouter 2 photos +");
  addPicture(8);
  EXPECT_EQ(header->btnAdd().title(ui::StateNormal), "Vous pouvez encore ajouter 1 photo +");
  addPicture(9);
  EXPECT_EQ(header->btnAdd().title(ui::StateNormal), "Vous pouvez encore ajouter 0 photo +");
  localization.setCurrentLanguage(kit::Language::German);
}

TEST_P(Header, PagesAreAsWideAsTheStripOnThePhoneAnd320OnTheTablet) {
  addPicture(0);
  // Page size is read from the layout attributes of item 0: always 218 high, 320 wide on the pad,
  // and as wide as the header on the phone.
  const auto attributes = header->collectionView().layoutAttributesForItem(ui::IndexPath::forItem(0, 0));
  ASSERT_TRUE(attributes);
  EXPECT_EQ(attributes->frame.height(), 218);
  EXPECT_EQ(attributes->frame.width(), GetParam() ? 320 : header->bounds().width());
  EXPECT_TRUE(header->collectionView().isPagingEnabled());
}

TEST_P(Header, AMissingFileAsFirstPickIsRefusedWithoutScrolling) {
  // Ad_0.jpg is named but was never written. The pick is refused as not found, the placeholder
  // page stays, the strip does not scroll and the height stays 218.
  header->selectedImagePath((photos->documentsPath() / "Ad_0.jpg").string());
  finish();
  EXPECT_TRUE(header->images().empty());
  EXPECT_EQ(header->collectionView().numberOfItems(0), 1);
  EXPECT_EQ(header->collectionView().contentOffset().x, 0);
  EXPECT_EQ(height(), 218);
  EXPECT_EQ(window().statusOverlay().status(), env()->text("#Das Bild wurde nicht gefunden"));
}

TEST_P(Header, AFileThatIsNoPictureIsRefusedAndRemoved) {
  const auto path = photos->documentsPath() / "Ad_0.jpg";
  fs::create_directories(path.parent_path());
  // Text is written under a .jpg name. The header refuses it, deletes the file and reports an
  // unsupported format.
  ASSERT_TRUE(platform::Paths::writeFileAtomically(path, "not a picture at all"));
  header->selectedImagePath(path.string());
  finish();
  EXPECT_TRUE(header->images().empty());
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(window().statusOverlay().status(), env()->text("#Dieses Bildformat wird nicht unterstutzt"));
}

TEST_P(Header, DeletingRemovesThePictureOnScreenAndItsFile) {
  // Delete removes the picture on screen, here the second, along with its file, while the first
  // file stays. The advert manager's list follows the strip. Deleting the last picture brings back
  // the placeholder page and the height of 218.
  const auto first = addPicture(0);
  const auto second = addPicture(1);
  ASSERT_EQ(header->indexPathOfVisibleCell()->item(), 1);
  driver().tap(header->btnDelete());
  finish();
  EXPECT_FALSE(fs::exists(second));
  EXPECT_TRUE(fs::exists(first));
  ASSERT_EQ(header->images().size(), 1u);
  EXPECT_EQ(header->images()[0]->filePath(), first);
  EXPECT_EQ(header->btnNumber().title(ui::StateNormal), counted("#Bild %d/%d", {"1", "1"}));
  EXPECT_EQ(form->advertManager()->getPictures().size(), 1u);

  driver().tap(header->btnDelete());
  finish();
  EXPECT_FALSE(fs::exists(first));
  EXPECT_TRUE(header->images().empty());
  EXPECT_EQ(header->collectionView().numberOfItems(0), 1) << "the placeholder page is back";
  EXPECT_TRUE(driver().isShowing(header->lblTapHere()));
  EXPECT_EQ(height(), 218);
}

TEST_P(Header, TheValidationBoxGrowsTheHeaderAndGoesAgain) {
  // Two keys are joined by a newline. With no pictures the box sits at 218, right below the strip,
  // and the header grows by the box's measured height. Worked: height = 218 + box.
  const std::string two = "#•VLValidationAdvertTitleEmpty\n#•VLValidationAdvertDescriptionEmptys";
  const double width = header->bounds().width();
  form->buildMessageView(two);
  finish();
  ASSERT_TRUE(header->messageView());
  const double box = boxHeight(two, width);
  EXPECT_EQ(header->messageView()->frame().minY(), 218);
  EXPECT_EQ(height(), 218 + box);
  EXPECT_GE(table().rectForRow(ui::IndexPath::forRow(0, 0)).minY(), 218 + box) << "the rows moved down";
  // An empty text removes the box and the height returns to 218. Further down, std::nullopt
  // removes it as well.
  form->buildMessageView("");
  finish();
  EXPECT_FALSE(header->messageView());
  EXPECT_EQ(height(), 218);

  // With pictures the box overlaps the band by 7 points.
  addPicture(0);
  // With a picture the band ends at 277 and the box starts 7 points higher, at 270. Worked: height
  // = 270 + box3, and it stays so with a second picture.
  const std::string three = two + "\n#•VLValidationAddressZip";
  form->buildMessageView(three);
  finish();
  const double box3 = boxHeight(three, width);
  EXPECT_EQ(header->messageView()->frame().minY(), 270);
  EXPECT_EQ(height(), 270 + box3);
  driver().snapshot("insertion_header_box_" + device());
  // A second picture keeps the box under the band.
  addPicture(1);
  EXPECT_EQ(header->messageView()->frame().minY(), 270);
  EXPECT_EQ(height(), 270 + box3);
  form->buildMessageView(std::nullopt);
  finish();
  // Without the box but with two pictures, the header is back to the pictures' height of 277.
  EXPECT_EQ(height(), 277);
}

TEST_P(Header, TheEmptyStripOpensTheSourceChoiceAndAPickShowsInTheStrip) {
  // The library gets a 60x40 JPEG with orientation 6. Tapping the hint opens the source sheet, and
  // the gallery choice opens the picker. Picking item 0 writes Ad_0.jpg into the documents folder
  // and closes the picker, and cancelNewAd then clears the strip and the files.
  writeJpeg(library.path() / "photo.jpg", *quarters(60, 40), 6);
  driver().tap(header->lblTapHere());
  finish();
  auto sheet = photos->actionSheet();
  ASSERT_TRUE(sheet && sheet->isVisible());
  // The choices lie in the form's column, above its tab bar (the tablet's sheet stands on the tab bar).
  const auto tabBar = form->tabBarController()->tabBar().convertRect(form->tabBarController()->tabBar().bounds(), nullptr);
  for (int i : {PhotoController::kButtonGallery, PhotoController::kButtonCamera}) {
    auto* choice = sheet->buttonAtIndex(i);
    ASSERT_TRUE(choice);
    const auto at = choice->convertRect(choice->bounds(), nullptr);
    EXPECT_GE(at.minX(), tabBar.minX());
    EXPECT_LE(at.maxX(), tabBar.maxX());
    EXPECT_LE(at.maxY(), tabBar.minY());
  }
  driver().snapshot("insertion_header_sheet_" + device());
  driver().tap(*sheet->buttonAtIndex(PhotoController::kButtonGallery));
  finish();
  auto picker = photos->picker();
  ASSERT_TRUE(picker);
  // The phone's library covers the window; the tablet's the form's column, beside the detail pane.
  auto* library = picker->navigationController();
  ASSERT_TRUE(library);
  const auto shown = library->view()->convertRect(library->view()->bounds(), nullptr);
  const auto column = form->navigationController()->view()->convertRect(form->navigationController()->view()->bounds(), nullptr);
  // On the pad the picker covers exactly the form's navigation column, 320 wide. On the phone it
  // is the size of the root view.
  if (GetParam()) {
    EXPECT_EQ(shown, column);
    EXPECT_EQ(shown.width(), 320);
  } else {
    EXPECT_EQ(shown.size, window().rootViewController()->view()->bounds().size);
  }
  driver().snapshot("insertion_header_library_" + device());
  ASSERT_TRUE(picker->pick(0));
  finish();
  ASSERT_EQ(header->images().size(), 1u);
  EXPECT_EQ(header->images()[0]->filePath(), (photos->documentsPath() / "Ad_0.jpg").string());
  EXPECT_EQ(header->btnNumber().title(ui::StateNormal), counted("#Bild %d/%d", {"1", "1"}));
  EXPECT_EQ(form->presentedViewController(), nullptr);

  // Cancel clears the form and its files.
  form->cancelNewAd();
  finish();
  EXPECT_TRUE(localFiles().empty());
  EXPECT_TRUE(header->images().empty());
  EXPECT_EQ(height(), 218);
}

// A camera's 12-megapixel photo, taken in portrait (stored on its side, EXIF orientation 6), picked from
// the strip: the main thread goes on while the picture is read, turned and written, and the file keeps at
// most the bounded pixels, upright.
TEST_P(Header, ABigPhotoIsTakenOffTheMainThreadBoundedAndUpright) {
  // A 4000x3000 JPEG stored on its side, orientation 6. The pick returns before the header has the
  // picture. The saved file stays within kMaxFileBytes and kMaxDecodedPixels, is portrait, and its
  // height-to-width ratio is 4000/3000 within 0.01.
  const int storedWidth = 4000, storedHeight = 3000;
  writeJpeg(library.path() / "camera.jpg", *quarters(storedWidth, storedHeight), 6);
  driver().tap(header->lblTapHere());
  finish();
  auto sheet = photos->actionSheet();
  ASSERT_TRUE(sheet && sheet->isVisible());
  driver().tap(*sheet->buttonAtIndex(PhotoController::kButtonGallery));
  finish();
  auto picker = photos->picker();
  ASSERT_TRUE(picker);

  ASSERT_TRUE(picker->pick(0));
  EXPECT_TRUE(header->images().empty()) << "the tap returns before the picture is read";
  // A task queued after the tap runs before the picture arrives: the main loop turns meanwhile.
  std::optional<std::size_t> picturesWhenTheNextTaskRan;
  // The task is posted only after pick() returned. It records 0 pictures, which shows the main
  // queue kept running tasks while the picture was being prepared.
  platform::MainQueue::shared().post([&] { picturesWhenTheNextTaskRan = header->images().size(); });
  ASSERT_TRUE(pumpUntil([&] { return header->images().size() == 1; }, testsupport::kPatienceSeconds));
  ASSERT_TRUE(picturesWhenTheNextTaskRan);
  EXPECT_EQ(*picturesWhenTheNextTaskRan, 0u);
  finish();
  EXPECT_EQ(form->presentedViewController(), nullptr) << "the picker went once the file was written";

  const auto file = photos->documentsPath() / "Ad_0.jpg";
  ASSERT_EQ(header->images()[0]->filePath(), file.string());
  const std::string bytes = readBytes(file);
  EXPECT_LE(bytes.size(), PhotoController::kMaxFileBytes);
  auto saved = ui::Image::fromData(bytes);
  ASSERT_TRUE(saved);
  EXPECT_LE(static_cast<long long>(saved->pixelWidth()) * saved->pixelHeight(), ui::kMaxDecodedPixels);
  EXPECT_LT(saved->pixelWidth(), saved->pixelHeight()) << "upright: portrait";
  EXPECT_NEAR(static_cast<double>(saved->pixelHeight()) / saved->pixelWidth(),
              static_cast<double>(storedWidth) / storedHeight, 0.01);
  // Each quarter where the decoder puts it when it shows the original upright.
  auto upright = ui::Image::fromFile((library.path() / "camera.jpg").string());
  ASSERT_TRUE(upright);
  // The decoder's own upright reading of the original is 4000 high, so orientation 6 is applied.
  // It is the reference for the quarter checks below.
  ASSERT_EQ(upright->pixelHeight(), storedWidth);
  // The saved file and the upright original are each sampled at the centres of their four
  // quarters, scaled to their own sizes, and compared with near().
  for (auto [fx, fy] : {std::pair{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}})
    EXPECT_TRUE(near(saved->pixelAt(static_cast<int>(fx * saved->pixelWidth()), static_cast<int>(fy * saved->pixelHeight())),
                     upright->pixelAt(static_cast<int>(fx * upright->pixelWidth()),
                                      static_cast<int>(fy * upright->pixelHeight()))))
        << fx << "," << fy;
  driver().snapshot("insertion_header_big_photo_" + device());
}

// A local picture is added first and then advert 4001 is handed over, not fully fetched, so the
// form fetches it. The local file is removed, every picture's path starts with "http", and
// deleting one picture removes it from the strip and from the advert manager without leaving any
// local file.
TEST_P(Header, AnOwnAdvertsBackEndPicturesShowFromTheWebAndDeletingOneTouchesNoFile) {
  // The stand-in's advert 4001 has three pictures; the form fetches it whole.
  auto advert = velmo::VLAdvertDetail::create();
  advert->setId(4001);
  advert->setIsFullyPopulated(false);
  const auto local = addPicture(0);  // a file of the form before the hand-over goes with its reset
  env()->state().setAdvertDetail(advert);
  form->viewWillAppear(false);
  finish();
  ASSERT_FALSE(advert->pictures().empty());
  EXPECT_FALSE(fs::exists(local));
  const auto count = header->images().size();
  ASSERT_GT(count, 0u);
  for (const auto& picture : header->images()) EXPECT_THAT(picture->filePath().value_or(""), ::testing::StartsWith("http"));
  EXPECT_EQ(header->btnNumber().title(ui::StateNormal), counted("#Bild %d/%d", {"1", std::to_string(count)}));
  ASSERT_TRUE(pumpUntil([&] {
    for (auto* cell : ui::testing::Driver::findAll<ui::ImageView>(header->collectionView()))
      if (cell->image() && cell->image()->pixelWidth() > 40) return true;
    return false;
  })) << "the first picture arrives from the stand-in";
  driver().snapshot("insertion_header_own_advert_" + device());
  header->deleteImage();
  finish();
  EXPECT_EQ(header->images().size(), count - 1);
  EXPECT_EQ(form->advertManager()->getPictures().size(), count - 1);
  EXPECT_TRUE(localFiles().empty());
}

// An own advert whose reply names files of the device as its pictures (a bare path, a FIFO, a file outside
// the app's folders): the form shows them as pictures without an image, opens none of them, and a photo the
// member picks afterwards shows from its file as before.
TEST_P(Header, AnOwnAdvertsPicturesNamingFilesOfTheDeviceOpenNothingAndAPickedPhotoStillShows) {
  // Outside any app folder, outside.jpg is a real 320x240 JPEG and fifo.jpg is a named pipe.
  // FileOpens counts opens of both, and both counts must end at 0.
  testsupport::TempDir elsewhere;
  const auto outside = elsewhere.path() / "outside.jpg";
  const auto fifo = elsewhere.path() / "fifo.jpg";
  ASSERT_TRUE(platform::Paths::writeFileAtomically(
      outside, ui::Image::filled(ui::Color::rgb(20, 160, 20), {320, 240})->jpegData(0.9)));
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  testsupport::FileOpens opens;
  ASSERT_TRUE(opens.watch(outside));
  ASSERT_TRUE(opens.watch(fifo));
  // Picture i of the reply, in all its sizes, names address i.
  const std::vector<std::string> addresses = {"/dev/zero", "file://" + fifo.string(), outside.string()};
  standin().rewriteReplies("GET", "advertdetails", [addresses](const std::string& body) {
    // With exceptions off, a body that does not parse yields a discarded value, which fails
    // is_object() and is returned untouched.
    auto json = nlohmann::json::parse(body, nullptr, false);
    if (!json.is_object() || !json.contains("Pictures") || !json["Pictures"].is_array()) return body;
    std::size_t i = 0;
    for (auto& sizes : json["Pictures"]) {
      for (auto& picture : sizes) picture["FilePath"] = addresses[i % addresses.size()];
      ++i;
    }
    return json.dump();
  });

  auto advert = velmo::VLAdvertDetail::create();
  advert->setId(4001);
  advert->setIsFullyPopulated(false);
  env()->state().setAdvertDetail(advert);
  form->viewWillAppear(false);
  finish();
  ASSERT_EQ(header->images().size(), 3u);
  // The header keeps the three addresses as the pictures' paths, in the reply's order.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(header->images()[i]->filePath(), addresses[i]);
  ASSERT_TRUE(pumpUntil([] { return ui::ImageLoader::shared().pendingCount() == 0; }));
  settle();
  // Once the loader is idle, no image in the strip may be 320 wide, the width of outside.jpg.
  for (auto* view : ui::testing::Driver::findAll<ui::ImageView>(header->collectionView())) {
    if (view->image()) {
      EXPECT_NE(view->image()->pixelWidth(), 320) << "the planted picture does not show";
    }
  }
  driver().snapshot("insertion_header_hostile_pictures_" + device());

  // A picture picked afterwards still loads from its own file: an image 64 pixels wide shows.
  addPicture(1);
  ASSERT_EQ(header->images().size(), 4u);
  ASSERT_TRUE(pumpUntil([&] {
    for (auto* view : ui::testing::Driver::findAll<ui::ImageView>(header->collectionView()))
      if (view->image() && view->image()->pixelWidth() == 64) return true;
    return false;
  })) << "the picked photo shows from its file";
  EXPECT_EQ(opens.opens(outside), 0);
  EXPECT_EQ(opens.opens(fifo), 0);
}

// Test names end in Pad or Phone, after the bool parameter.
INSTANTIATE_TEST_SUITE_P(InsertionHeader, Header, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Pad" : "Phone"; });

}  // namespace
