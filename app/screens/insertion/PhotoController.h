#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/ImagePicker.h"

namespace ui {
class ActionSheet;
class ViewController;
}  // namespace ui

namespace app {

class AppState;
class ScreenEnvironment;

// Told of a picture the member picked: the full path of its local file.
class PhotoDelegate {
 public:
  virtual ~PhotoDelegate() = default;
  virtual void selectedImagePath(const std::string& path) = 0;
};

// The insertion screens' one picture picker and the keeper of the advert's local picture files: asks
// for the source (gallery or camera), presents the platform's picker, turns the picked pixels upright,
// writes them as JPEG into a folder of its own and reports the file's path. The folder holds nothing
// else, so clearing it never touches other data. Main thread; a pick's pixels are checked, turned and
// written on the picker's work queue (ui::ImagePicker::runWork), and reported once they are written.
class PhotoController : public ui::ImagePickerDelegate, public std::enable_shared_from_this<PhotoController> {
 public:
  static constexpr const char* kFolderName = "insertion-photos";
  // The advert manager refuses larger files; a picture is scaled down until it fits.
  static constexpr std::uintmax_t kMaxFileBytes = 10000000;
  // A chosen file is read whole to check that it is not cut short; a larger one is not checked.
  static constexpr std::uintmax_t kMaxSourceBytes = 100000000;
  static constexpr int kButtonGallery = 0;
  static constexpr int kButtonCamera = 1;
  static constexpr int kButtonCancel = 2;

  using TextLookup = std::function<std::string(const std::string& key)>;
  // `state` (may be null) gets shouldRotate while a picker shows; it must outlive this object. `text`
  // gives the texts of the alerts that say why a picture was not taken (the key itself without it).
  PhotoController(std::filesystem::path folder, AppState* state, std::uintmax_t maxFileBytes = kMaxFileBytes,
                  TextLookup text = {});

  // The environment's picker, made on first use over "insertion-photos" in the data folder.
  static std::shared_ptr<PhotoController> sharingPhotoController(const ScreenEnvironment& environment);

  // Held weakly; the header sets itself before each showPhotoInController.
  void setDelegate(std::weak_ptr<PhotoDelegate> delegate) { delegate_ = std::move(delegate); }
  // The tablet's picker covers the column of the screen it is shown over instead of the whole window.
  void setPresentsInColumn(bool inColumn) { presentsInColumn_ = inColumn; }
  // Keeps the screen (weakly) to present the picker over, then asks for the source: on the tablet at
  // `from` (the picture box tapped) when given, else over the screen's tab bar.
  void showPhotoInController(const std::shared_ptr<ui::ViewController>& controller,
                             std::weak_ptr<ui::View> from = {});
  void showActionSheet();
  void actionSheetClickedButtonAtIndex(int buttonIndex);
  // Nothing happens when the device lacks the source.
  void showPhotoLibrary();
  void showCamera();

  void imagePickerDidFinishPicking(ui::ImagePicker& picker, const ui::PickedImage& image) override;
  void imagePickerDidCancel(ui::ImagePicker& picker) override;
  void imagePickerDidFailPicking(ui::ImagePicker& picker, const std::string& path) override;

  // The picture turned so that it stands upright (orientation 0); any value outside 0...7 counts as
  // upright (logged). Nothing is scaled. Any thread.
  static ui::ImagePtr scaleAndRotateImage(const ui::Image& image, int orientation);

  // "Ad_N.jpg": N starts at the number of local pictures and steps up past names that are taken (also by a
  // pick still being written).
  std::string getImageName() const;
  // Writes the picture as JPEG (best quality, scaled down while the file would be over the limit)
  // through a temporary file and a rename; false when it could not be written.
  bool saveImage(const ui::Image& image, const std::string& name) const;
  // The JPEG bytes saveImage writes.
  std::string jpegDataWithinLimit(const ui::Image& image) const;

  const std::filesystem::path& documentsPath() const { return folder_; }
  // The names of the files in the folder ending in ".png" or ".jpg" (as written, case counts).
  std::vector<std::string> getAllLocalImages() const;
  // Whether the path names a file directly in this folder (a picked photo), not a back-end address or any
  // other path.
  bool isLocalImagePath(const std::string& path) const;
  // Removes the file when it is one of this folder's (a back-end address or any other path is left).
  void deleteImageWithPath(const std::string& path) const;
  // Removes the folder's file of that name (a plain name only).
  void deleteImageInLocal(const std::string& name) const;
  void deleteAllLocalImages() const;
  // The same but the files named by a full path in `keep` (pictures a kept form still needs).
  void deleteLocalImagesExcept(const std::set<std::string>& keep) const;

  // What shows now, for the screens' tests and scripts.
  const std::shared_ptr<ui::ActionSheet>& actionSheet() const { return actionSheet_; }
  std::shared_ptr<ui::ImagePicker> picker() const { return picker_.lock(); }

 private:
  void presentPicker(ui::ImagePickerSourceType type);
  // An alert with the text of `key`: why the picture was not taken.
  void tell(const std::string& key) const;

  std::filesystem::path folder_;
  AppState* state_;
  std::uintmax_t maxFileBytes_;
  TextLookup text_;
  std::weak_ptr<PhotoDelegate> delegate_;
  std::weak_ptr<ui::ViewController> rootViewController_;
  std::weak_ptr<ui::View> anchor_;
  std::shared_ptr<ui::ActionSheet> actionSheet_;
  std::weak_ptr<ui::ImagePicker> picker_;
  std::set<std::string> reservedNames_;
  bool presentsInColumn_ = false;
};

}  // namespace app
