/*
 * Shows the pictures of a folder on this device as a picker: for the photo library, a scrolling
 * grid of thumbnails; for the camera, a preview of the folder's newest picture with Cancel and Use
 * Photo buttons. scanFolder fills files_ with the folder's regular, non-link .jpg, .jpeg and .png
 * files. viewDidLoad builds the grid or the camera preview from that list, and
 * viewDidLayoutSubviews places them. A pick reads and decodes the chosen file on a serial work
 * queue through runWork, which counts jobs on the main thread and hands each result back to the
 * main queue, where the delegate hears of the picture, the failure or the cancel. Files go through
 * the same bounded decoder that downloads use.
 */
#include "platform/ui/ImagePicker.h"

#include <QImageIOHandler>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <system_error>

#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"
#include "platform/ThreadCheck.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Painter.h"
#include "platform/ui/detail/BoundedDecode.h"
#include "platform/ui/detail/DecodeSize.h"
#include "platform/ui/detail/ImageData.h"
#include "platform/ui/detail/ImageFormat.h"

namespace ui {

namespace {

constexpr int kColumns = 4;
constexpr double kSpacing = 2;
// Height of the camera's bottom bar; the preview takes the rest of the view above it.
constexpr double kCameraBarHeight = 60;

// Folders set with setSourceFolder, by source type. A folder set here wins over every default in
// sourceFolder; it is kept in a function-local static, so it exists before its first use.
std::map<ImagePickerSourceType, std::filesystem::path>& configuredFolders() {
  static std::map<ImagePickerSourceType, std::filesystem::path> folders;
  return folders;
}

// Judged by extension only, in any case: "IMG.JPG" passes, while "photo.heic" and a name without
// an extension do not. The bytes are checked only when the file is read (readPicture sniffs the
// format).
bool isPictureFile(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".jpg" || ext == ".jpeg" || ext == ".png";
}

// Turns the decoder's transformation into an orientation. Any value not listed, including no
// transformation, gives Up.
ImageOrientation orientationOf(QImageIOHandler::Transformations t) {
  switch (static_cast<int>(t)) {
    case QImageIOHandler::TransformationRotate180: return ImageOrientation::Down;
    case QImageIOHandler::TransformationRotate270: return ImageOrientation::Left;
    case QImageIOHandler::TransformationRotate90: return ImageOrientation::Right;
    case QImageIOHandler::TransformationMirror: return ImageOrientation::UpMirrored;
    case QImageIOHandler::TransformationFlip: return ImageOrientation::DownMirrored;
    case QImageIOHandler::TransformationFlipAndRotate90: return ImageOrientation::LeftMirrored;
    case QImageIOHandler::TransformationMirrorAndRotate90: return ImageOrientation::RightMirrored;
    default: return ImageOrientation::Up;
  }
}

// A null QImage gives a null pointer. Any format other than RGB32 or premultiplied ARGB32 is
// converted to premultiplied ARGB32.
ImagePtr wrap(QImage image) {
  if (image.isNull()) return nullptr;
  auto d = std::make_shared<detail::ImageData>();
  // An opaque photo stays as decoded: a conversion would copy every pixel once more.
  if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32_Premultiplied)
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  d->image = std::move(image);
  return std::make_shared<Image>(std::move(d));
}

// A picture file's bytes, read as a download is: at most kMaxPictureFileBytes (empty: not readable, or
// larger), then decoded by the same bounded decoder.
std::string pictureBytes(const std::filesystem::path& file) {
  std::string bytes;
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  // Refused unread when it says it is larger; read to the bound all the same (it may grow meanwhile).
  if (ec || size > kMaxPictureFileBytes) return bytes;
  // A failed read clears whatever was read, so callers get either the bounded read or nothing.
  if (!platform::Paths::readFile(file, bytes, kMaxPictureFileBytes)) bytes.clear();
  return bytes;
}

// A thumbnail decoded at about the cell's size (the decoder scales while it reads, upright).
ImagePtr thumbnail(const std::filesystem::path& file, int side) {
  // The cell side is the fit size on both axes. A failed decode, including of an empty read, gives
  // null, and the cell keeps its grey background.
  detail::BoundedPicture decoded;
  if (!detail::decodeBounded(pictureBytes(file), QSizeF(side, side), kMaxDecodedPixels, true, decoded)) return nullptr;
  return wrap(std::move(decoded.image));
}

// Reads picks and camera previews. Left to the process's end: the program's end stops it (stopWork), the
// statics' end at the latest.
platform::SerialQueue& workQueue() {
  // The queue is allocated and never deleted, so static destruction does not destroy it while work
  // may still be running on it; the stopper stops it at the end of the statics.
  static auto* queue = new platform::SerialQueue("ui.imagepicker.work");
  static platform::SerialQueue::StopAtExit stopper{*queue};
  return *queue;
}

// Main thread only.
std::size_t& pendingWorkCount() {
  // runWork jobs whose main-queue continuation has not run yet.
  static std::size_t count = 0;
  return count;
}

}  // namespace

// The library's grid of thumbnails; scrolls by wheel or drag, picks by tap.
class ImagePicker::Grid : public View {
 public:
  explicit Grid(ImagePicker& picker) : picker_(picker) {
    setBackgroundColor(Color::white());
    setClipsToBounds(true);
  }

  // Drops the old cells, makes `count` empty cells and clears every requested_ flag, so each
  // thumbnail is asked for again once its row comes into sight.
  void reload(std::size_t count) {
    for (auto& cell : cells_) cell->removeFromSuperview();
    cells_.clear();
    requested_.assign(count, false);
    for (std::size_t i = 0; i < count; ++i) {
      auto cell = make<ImageView>();
      cell->setContentMode(ContentMode::ScaleAspectFill);
      cell->setClipsToBounds(true);
      cell->setBackgroundColor(Color::rgb(225, 225, 225));
      addSubview(cell);
      cells_.push_back(cell);
    }
    setNeedsLayout();
  }

  // Four cells and five gaps share the width: at 320 points wide, (320 - 10) / 4 = 77.5.
  double side() const { return (bounds().size.width - kSpacing * (kColumns + 1)) / kColumns; }
  // Edges fall on whole points and the rounding goes into the cells, so every gap is kSpacing wide.
  Rect cellRect(std::size_t i) const {
    // For i = 5 at s = 77.5: row 1, column 1, left = top = 81.5, so x = 82 and width = round(159)
    // - 82 = 77. Cell 4 ends at round(79.5) = 80, which leaves the 2-point gap.
    const double s = side();
    const auto row = static_cast<double>(i / kColumns), col = static_cast<double>(i % kColumns);
    const double left = kSpacing + col * (s + kSpacing), top = kSpacing + row * (s + kSpacing);
    const double x = std::round(left), y = std::round(top);
    return {x, y, std::round(left + s) - x, std::round(top + s) - y};
  }
  // Bottom of the last cell plus one gap; 0 with no cells.
  double contentHeight() const {
    if (cells_.empty()) return 0;
    return cellRect(cells_.size() - 1).maxY() + kSpacing;
  }

  void layoutSubviews() override {
    for (std::size_t i = 0; i < cells_.size(); ++i) cells_[i]->setFrame(cellRect(i));
    loadVisible();
  }

  // last_ holds the previous window location, so each move scrolls by the finger's step since
  // then.
  void touchesBegan(const Touch& touch) override { last_ = touch.windowLocation; }
  void touchesMoved(const Touch& touch) override {
    scrollBy(last_.y - touch.windowLocation.y);
    last_ = touch.windowLocation;
  }
  void touchesEnded(const Touch& touch) override {
    const double dx = touch.windowLocation.x - touch.startWindowLocation.x;
    const double dy = touch.windowLocation.y - touch.startWindowLocation.y;
    // A touch that moved more than 10 points (squared distance over 100) counts as a drag: dx 6
    // and dy 8 give 100, still a tap; dx 7 and dy 8 give 113, no pick.
    if (dx * dx + dy * dy > 100) return;
    const Point p = touch.locationIn(this);
    for (std::size_t i = 0; i < cells_.size(); ++i)
      if (cellRect(i).contains(p)) {
        picker_.pick(i);
        return;
      }
  }
  bool scrollWheel(double, double dy) override {
    scrollBy(-dy);
    return true;
  }

 private:
  void scrollBy(double dy) {
    // maxY is 0 when the content is shorter than the view, so the clamp then pins the grid at the
    // top.
    const double maxY = std::max(0.0, contentHeight() - bounds().size.height);
    setBoundsOrigin({0, std::clamp(bounds().origin.y + dy, 0.0, maxY)});
    loadVisible();
  }

  // Thumbnails are decoded off the main thread, only for the rows in sight.
  void loadVisible() {
    const Rect visible = bounds();
    // Thumbnails are decoded at twice the cell side in pixels.
    const int px = static_cast<int>(side() * 2);
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      // Each cell is asked for once. The flag stays set even when the decode fails, so a failed
      // thumbnail is not tried again until reload.
      if (requested_[i] || !cellRect(i).intersects(visible)) continue;
      requested_[i] = true;
      // The cell is held weakly: a cell dropped by reload, or a grid gone meanwhile, just discards
      // the result. These decodes go to the shared background queue, so pendingWork does not count
      // them.
      std::weak_ptr<View> cell = cells_[i];
      const auto file = picker_.files()[i];
      platform::SerialQueue::background().async([cell, file, px] {
        auto image = thumbnail(file, px);
        platform::MainQueue::shared().post([cell, image] {
          if (auto view = std::static_pointer_cast<ImageView>(cell.lock())) view->setImage(image);
        });
      });
    }
  }

  ImagePicker& picker_;
  std::vector<std::shared_ptr<ImageView>> cells_;
  // One flag per entry of cells_, set once its thumbnail has been requested.
  std::vector<bool> requested_;
  Point last_;
};

bool ImagePicker::isSourceTypeAvailable(ImagePickerSourceType type) {
  std::error_code ec;
  const auto folder = sourceFolder(type);
  // Available only when the folder resolves to a non-empty path that is a directory; an error
  // while checking counts as unavailable.
  return !folder.empty() && std::filesystem::is_directory(folder, ec);
}

void ImagePicker::setSourceFolder(ImagePickerSourceType type, const std::filesystem::path& folder) {
  // An empty path removes the setting, so the default folder applies again.
  if (folder.empty()) configuredFolders().erase(type);
  else configuredFolders()[type] = folder;
}

// Order: the configured folder; for the camera, an environment variable, with no further default
// (empty when it is unset or empty); for the library, another environment variable, then
// "$HOME/Pictures", else an empty path.
std::filesystem::path ImagePicker::sourceFolder(ImagePickerSourceType type) {
  if (auto it = configuredFolders().find(type); it != configuredFolders().end()) return it->second;
  if (type == ImagePickerSourceType::Camera) {
    const char* camera = std::getenv("KIVANO_CAMERA");
    return camera && *camera ? std::filesystem::path(camera) : std::filesystem::path();
  }
  if (const char* library = std::getenv("KIVANO_PHOTO_LIBRARY"); library && *library) return library;
  const char* home = std::getenv("HOME");
  return home && *home ? std::filesystem::path(home) / "Pictures" : std::filesystem::path();
}

ImagePicker::ImagePicker(std::weak_ptr<ImagePickerDelegate> delegate) : delegate_(std::move(delegate)) {}

PickedImage ImagePicker::readPicture(const std::filesystem::path& file, long long maxPixels) {
  PickedImage picked;
  // The path is set even when the read fails. A picked image with a null originalImage is what
  // pick reports as a failure.
  picked.path = file.string();
  const std::string bytes = pictureBytes(file);
  // The format is sniffed from at most the first 16 bytes. Anything but JPEG or PNG is refused
  // before decoding, whatever the extension says.
  const QByteArray format = detail::sniffImageFormat(QByteArrayView(bytes.data(), std::min<qsizetype>(16, bytes.size())));
  if (format != "jpeg" && format != "png") return picked;
  // A camera's 12 megapixels are never held whole: a JPEG is scaled in the decoder while it is read.
  detail::BoundedPicture decoded;
  if (!detail::decodeBounded(bytes, {}, maxPixels, false, decoded)) return picked;
  // The orientation is reported alongside the decoded image.
  picked.orientation = orientationOf(decoded.transformation);
  picked.originalImage = wrap(std::move(decoded.image));
  return picked;
}

// work runs on the work queue and returns what runs next on the main queue. The count drops on the
// main thread before that continuation, even when it is empty.
void ImagePicker::runWork(std::function<std::function<void()>()> work) {
  KIVANO_ASSERT_MAIN_THREAD();
  ++pendingWorkCount();
  workQueue().async([work = std::move(work)] {
    auto then = work();
    platform::MainQueue::shared().post([then = std::move(then)] {
      --pendingWorkCount();
      if (then) then();
    });
  });
}

std::size_t ImagePicker::pendingWork() { return pendingWorkCount(); }

// Queued jobs are dropped, and their continuations never run.
void ImagePicker::stopWork() { workQueue().stop(platform::SerialQueue::Queued::Drop); }

void ImagePicker::scanFolder() {
  // files_ is emptied first, so a missing folder leaves an empty list. An error while listing ends
  // the scan with what was found so far.
  files_.clear();
  std::error_code ec;
  const auto folder = sourceFolder(sourceType_);
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return;
  for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    // A link is left out: the picture is read without following links (so that a link cannot hand over
    // a file from elsewhere), and a link shown here could never be taken.
    if (it->is_symlink(ec) || ec) continue;
    if (it->is_regular_file(ec) && isPictureFile(it->path())) files_.push_back(it->path());
  }
  // Sorted by path, so the grid keeps a stable order between scans.
  std::sort(files_.begin(), files_.end());
}

void ImagePicker::viewDidLoad() {
  KIVANO_ASSERT_MAIN_THREAD();
  scanFolder();
  auto& root = *view();
  root.setBackgroundColor(Color::white());
  if (sourceType_ == ImagePickerSourceType::PhotoLibrary) {
    setTitle(Application::systemText("apps.photos", "Photos"));
    navigationItem().setRightBarButtonItem(
        std::make_shared<BarButtonItem>(Application::systemText("apps.action.cancel", "Cancel"), BarButtonItemStyle::Plain, [this](BarButtonItem&) { cancel(); }));
    grid_ = std::make_shared<Grid>(*this);
    root.addSubview(grid_);
    grid_->reload(files_.size());
    return;
  }
  // The camera: its newest picture, to use or to cancel.
  root.setBackgroundColor(Color::black());
  preview_ = make<ImageView>();
  preview_->setContentMode(ContentMode::ScaleAspectFit);
  if (!files_.empty()) {
    std::error_code ec;
    // The camera keeps only its most recently written file, so pick(0) takes the picture shown in
    // the preview.
    std::sort(files_.begin(), files_.end(), [&ec](const auto& a, const auto& b) {
      return std::filesystem::last_write_time(a, ec) < std::filesystem::last_write_time(b, ec);
    });
    files_ = {files_.back()};
    std::weak_ptr<View> preview = preview_;
    // The preview is decoded on the work queue through runWork, so pendingWork counts it; the view
    // is held weakly.
    runWork([preview, file = files_.front()]() -> std::function<void()> {
      auto image = thumbnail(file, 1024);
      return [preview, image] {
        if (auto view = std::static_pointer_cast<ImageView>(preview.lock())) view->setImage(image);
      };
    });
  }
  root.addSubview(preview_);
  cameraBar_ = make<View>();
  cameraBar_->setBackgroundColor(Color::rgb(20, 20, 20));
  // The buttons' tags place them in viewDidLayoutSubviews: tag 1 (Cancel) on the left, any other
  // tag on the right.
  auto add = [this](const std::string& title, int tag, std::function<void()> action) {
    auto button = make<Button>();
    button->setTitle(title);
    button->setTitleColor(Color::white());
    button->setTag(tag);
    button->addTarget(TouchUpInside, [action = std::move(action)](Control&) { action(); });
    cameraBar_->addSubview(button);
  };
  add(Application::systemText("apps.action.cancel", "Cancel"), 1, [this] { cancel(); });
  add(Application::systemText("apps.action.usephoto", "Use Photo"), 2, [this] { pick(0); });
  root.addSubview(cameraBar_);
}

void ImagePicker::viewWillAppear(bool animated) {
  if (sourceType_ != ImagePickerSourceType::Camera) return;
  // The camera hides the navigation bar while it shows.
  if (auto* nav = navigationController()) nav->setNavigationBarHidden(true, animated);
}

void ImagePicker::viewWillDisappear(bool animated) {
  if (sourceType_ != ImagePickerSourceType::Camera) return;
  // The bar comes back only when another controller is at the top by then.
  if (auto* nav = navigationController(); nav && nav->topViewController() != this)
    nav->setNavigationBarHidden(false, animated);
}

void ImagePicker::viewDidLayoutSubviews() {
  const Rect b = view()->bounds();
  if (grid_) grid_->setFrame(b);
  if (preview_) preview_->setFrame({0, 0, b.size.width, b.size.height - kCameraBarHeight});
  if (cameraBar_) {
    cameraBar_->setFrame({0, b.size.height - kCameraBarHeight, b.size.width, kCameraBarHeight});
    for (auto& child : cameraBar_->subviews())
      child->setFrame({child->tag() == 1 ? 10 : b.size.width - 110, 8, 100, kCameraBarHeight - 16});
  }
}

bool ImagePicker::pick(std::size_t index) {
  KIVANO_ASSERT_MAIN_THREAD();
  // Refuses an index out of range, or any pick while one is still being read; picking_ is cleared
  // only in the continuation.
  if (index >= files_.size() || picking_) return false;
  picking_ = true;
  // The picker is held weakly, so once it is gone the finished read reaches no delegate and
  // picking_ stays as it was.
  std::weak_ptr<ViewController> weak = weak_from_this();
  runWork([weak, file = files_[index]]() -> std::function<void()> {
    PickedImage picked = readPicture(file);
    return [weak, file, picked = std::move(picked)] {
      auto self = std::static_pointer_cast<ImagePicker>(weak.lock());
      if (!self) return;
      self->picking_ = false;
      auto d = self->delegate_.lock();
      if (!picked.originalImage) {
        platform::log("ImagePicker: " + file.filename().string() + " is not a picture");
        if (d) d->imagePickerDidFailPicking(*self, file.string());
        return;
      }
      if (d) d->imagePickerDidFinishPicking(*self, picked);
    };
  });
  return true;
}

void ImagePicker::cancel() {
  // Only tells the delegate, if it still exists; the picker itself changes nothing.
  if (auto d = delegate_.lock()) d->imagePickerDidCancel(*this);
}

}  // namespace ui
