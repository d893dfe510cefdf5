// The form's picture box: the choice of source shows where the box was tapped (on the tablet it points
// at the box over a dimmed form), and the photo library offers only pictures it can take.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/screens/insertion/NewAdHeaderView.h"
#include "app/screens/insertion/PhotoController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImagePicker.h"
#include "platform/ui/Window.h"
#include "tests/app/screens/insertion/PictureTestSupport.h"
#include "tests/app/screens/insertion/ScriptedSteps.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace picturetest;

class PictureSource : public insertiontest::ScriptedForm {
 protected:
  void SetUp() override {
    writeJpeg(library.path() / "a-beach.jpg", *quarters(60, 40));
    ui::ImagePicker::setSourceFolder(ui::ImagePickerSourceType::PhotoLibrary, library.path());
    ui::ImagePicker::setSourceFolder(ui::ImagePickerSourceType::Camera, {});
    ScriptedForm::SetUp();
  }
  void TearDown() override {
    ui::ImagePicker::setSourceFolder(ui::ImagePickerSourceType::PhotoLibrary, {});
    ScriptedForm::TearDown();
  }
  void finish() {
    ASSERT_TRUE(pumpUntil([] { return ui::ImagePicker::pendingWork() == 0; }, testsupport::kPatienceSeconds));
    settleAll();
  }
  // The empty picture box tapped: the choice of source that shows.
  ui::ActionSheet* tapPictureBox() {
    auto& strip = form->headerView()->collectionView();
    EXPECT_TRUE(driver().tapItem(strip, ui::IndexPath::forItem(0, 0)));
    settle();
    auto sheet = app::PhotoController::sharingPhotoController(*env())->actionSheet();
    return sheet && sheet->isVisible() ? sheet.get() : nullptr;
  }
  ui::Rect inWindow(const ui::View& view) { return view.convertRect(view.bounds(), nullptr); }

  testsupport::TempDir library;
};

using app::PhotoController;

TEST_P(PictureSource, TheChoiceShowsAtThePictureBox) {
  auto* sheet = tapPictureBox();
  ASSERT_NE(sheet, nullptr);
  const ui::Rect box = inWindow(form->headerView()->collectionView());
  const ui::Rect gallery = inWindow(*sheet->buttonAtIndex(app::PhotoController::kButtonGallery));
  const ui::Rect camera = inWindow(*sheet->buttonAtIndex(app::PhotoController::kButtonCamera));
  driver().snapshot("insertion-picture-source-" + device());
  if (GetParam()) {
    // At the box: beside its edge, over its width, within the form's column; the rest dimmed.
    EXPECT_GE(gallery.minY(), box.maxY());
    EXPECT_LE(gallery.minY(), box.maxY() + 20);
    EXPECT_GE(gallery.midX(), box.minX());
    EXPECT_LE(gallery.midX(), box.maxX());
    EXPECT_LE(camera.maxY(), form->view()->convertRect(form->view()->bounds(), nullptr).maxY());
    EXPECT_GT(sheet->backgroundColor().alpha, 0) << "the form under it is dimmed";
  } else {
    // The phone's sheet rises from the bottom of the window, over a dimmed screen.
    EXPECT_GT(gallery.minY(), window().bounds().height() / 2);
    EXPECT_GT(sheet->backgroundColor().alpha, 0);
  }
  // A tap beside the choice cancels it.
  driver().tapAt({window().bounds().width() - 5, window().bounds().height() - 5});
  settleAll();
  EXPECT_FALSE(sheet->isVisible());
}

TEST_P(PictureSource, ALinkInTheLibraryIsNotOfferedAndThePictureIsTaken) {
  // A link to a picture outside the library: the picture is never read through a link, so it is not shown.
  const testsupport::TempDir elsewhere;
  writeJpeg(elsewhere.path() / "outside.jpg", *quarters(40, 40));
  fs::create_symlink(elsewhere.path() / "outside.jpg", library.path() / "b-link.jpg");
  auto* sheet = tapPictureBox();
  ASSERT_NE(sheet, nullptr);
  driver().tap(*sheet->buttonAtIndex(app::PhotoController::kButtonGallery));
  finish();
  auto picker = app::PhotoController::sharingPhotoController(*env())->picker();
  ASSERT_TRUE(picker);
  ASSERT_EQ(picker->files().size(), 1u);
  EXPECT_EQ(picker->files()[0].filename(), "a-beach.jpg");
  driver().snapshot("insertion-picture-library-" + device());
  ASSERT_TRUE(picker->pick(0));
  finish();
  EXPECT_EQ(driver().visibleAlert(), nullptr) << "no refusal";
  EXPECT_EQ(form->headerView()->images().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Devices, PictureSource, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Pad" : "Phone"); });

}  // namespace
