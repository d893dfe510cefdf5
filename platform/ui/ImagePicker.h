#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"


namespace ui {

class ImagePicker;
class ImageView;

enum class ImagePickerSourceType { PhotoLibrary = 0, Camera = 1 };

// The platform's orientation values of a picture's pixels (EXIF orientations 1, 3, 8, 6, 2, 4, 5, 7).
enum class ImageOrientation { Up = 0, Down = 1, Left = 2, Right = 3, UpMirrored = 4, DownMirrored = 5, LeftMirrored = 6, RightMirrored = 7 };

struct PickedImage {
  ImagePtr originalImage;  // the pixels as stored (at most kMaxDecodedPixels), not yet turned upright
  ImageOrientation orientation = ImageOrientation::Up;
  std::string path;  // the file it came from
};

class ImagePickerDelegate {
 public:
  virtual ~ImagePickerDelegate() = default;
  virtual void imagePickerDidFinishPicking(ImagePicker& picker, const PickedImage& image) = 0;
  virtual void imagePickerDidCancel(ImagePicker& picker) = 0;
  // The chosen file could not be read as a picture; the picker stays. Main thread, as the others.
  virtual void imagePickerDidFailPicking(ImagePicker& picker, const std::string& path) {
    (void)picker;
    (void)path;
  }
};

// The system picker of this platform: the photo library is a folder of pictures (JPEG, PNG) shown as a grid of
// thumbnails, newest name last; the camera, when one is configured, is a folder whose newest picture counts
// as the one just taken, shown for confirmation. Sources: setSourceFolder, else $KIVANO_PHOTO_LIBRARY
// (default ~/Pictures) and $KIVANO_CAMERA (no default: no camera). Main thread only.
class ImagePicker : public ViewController {
 public:
  static bool isSourceTypeAvailable(ImagePickerSourceType type);
  // An empty path restores the environment's choice.
  static void setSourceFolder(ImagePickerSourceType type, const std::filesystem::path& folder);
  static std::filesystem::path sourceFolder(ImagePickerSourceType type);

  explicit ImagePicker(std::weak_ptr<ImagePickerDelegate> delegate);

  ImagePickerSourceType sourceType() const { return sourceType_; }
  void setSourceType(ImagePickerSourceType type) { sourceType_ = type; }

  // The pictures offered, sorted by name.
  const std::vector<std::filesystem::path>& files() const { return files_; }
  // What a tap on a thumbnail (or on "Use Photo") does: the file is read on the work queue, never on the
  // main thread, and the delegate hears of it on the main thread (a file that does not decode is logged
  // and the picker stays). False, with nothing started, for an index out of range or while an earlier pick
  // is still being read.
  bool pick(std::size_t index);
  bool isPicking() const { return picking_; }
  void cancel();

  void viewDidLoad() override;
  // The camera fills the screen: the navigation bar it is shown in hides while it is on top.
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

  // The picture's pixels and orientation as stored, scaled down while read to at most `maxPixels`; null
  // image for a file that is not a JPEG or PNG, is larger than kMaxPictureFileBytes, or that the bounded
  // decoder of downloads refuses (a cut-off JPEG, one padded with metadata). Any thread.
  static PickedImage readPicture(const std::filesystem::path& file, long long maxPixels = kMaxDecodedPixels);

  // The queue that reads picks and camera previews. `work` runs there and what it returns runs on the main
  // thread: a delegate does the slow work a pick leads to (turning, encoding, writing the picture) this
  // way, so the main thread never waits for pixels. Main thread.
  static void runWork(std::function<std::function<void()>()> work);
  // Work handed to runWork (picks included) whose main-thread part has not run yet.
  static std::size_t pendingWork();
  // At the program's end: a task under way finishes, what is queued is dropped, nothing later runs.
  static void stopWork();

  class Grid;

 private:
  void scanFolder();

  std::weak_ptr<ImagePickerDelegate> delegate_;
  ImagePickerSourceType sourceType_ = ImagePickerSourceType::PhotoLibrary;
  std::vector<std::filesystem::path> files_;
  std::shared_ptr<Grid> grid_;
  std::shared_ptr<ImageView> preview_;  // the camera's picture
  std::shared_ptr<View> cameraBar_;
  bool picking_ = false;
};

}  // namespace ui
