#include "app/screens/insertion/PhotoController.h"

#include <fmt/format.h>

#include <cmath>
#include <system_error>

#include "app/shell/AppState.h"
#include "app/shell/ScreenEnvironment.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"
#include "velmo/models/pictures/PictureFile.h"

namespace app {

namespace {

bool endsWith(const std::string& text, const char* suffix) {
  const std::string s(suffix);
  return text.size() >= s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
}

// A name that stays inside the folder: no separator, not "." or "..".
bool isPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

PhotoController::PhotoController(std::filesystem::path folder, AppState* state, std::uintmax_t maxFileBytes,
                                 TextLookup text)
    : folder_(std::move(folder)), state_(state), maxFileBytes_(maxFileBytes), text_(std::move(text)) {}

std::shared_ptr<PhotoController> PhotoController::sharingPhotoController(const ScreenEnvironment& environment) {
  if (!environment.photoController())
    environment.setPhotoController(
        std::make_shared<PhotoController>(platform::Paths::dataDir() / kFolderName, &environment.state(), kMaxFileBytes,
                                          // The environment keeps this controller: it outlives it.
                                          [env = &environment](const std::string& key) { return env->text(key); }));
  return environment.photoController();
}

// ---- choosing the source ----

void PhotoController::showPhotoInController(const std::shared_ptr<ui::ViewController>& controller) {
  rootViewController_ = controller;
  showActionSheet();
}

void PhotoController::showActionSheet() {
  auto root = rootViewController_.lock();
  if (!root) return;
  if (actionSheet_ && actionSheet_->isVisible()) return;  // a second tap while it shows
  // The system's choice of source: in the app's language, as the device's would be in the device's.
  actionSheet_ = std::make_shared<ui::ActionSheet>(
      "", ui::Application::systemText("apps.action.cancel", "Cancel"), "",
      std::vector<std::string>{ui::Application::systemText("apps.photos.library", "Gallery"),
                               ui::Application::systemText("apps.photos.camera", "Camera")});
  std::weak_ptr<PhotoController> weak = weak_from_this();
  actionSheet_->onClicked = [weak](ui::ActionSheet&, int index) {
    if (auto self = weak.lock()) self->actionSheetClickedButtonAtIndex(index);
  };
  if (auto* tabs = root->tabBarController()) actionSheet_->showFromTabBar(tabs->tabBar());
  else actionSheet_->showInView(*root->view());
}

void PhotoController::actionSheetClickedButtonAtIndex(int buttonIndex) {
  if (buttonIndex == kButtonGallery) showPhotoLibrary();
  else if (buttonIndex == kButtonCamera) showCamera();
}

void PhotoController::showPhotoLibrary() { presentPicker(ui::ImagePickerSourceType::PhotoLibrary); }

void PhotoController::showCamera() { presentPicker(ui::ImagePickerSourceType::Camera); }

void PhotoController::presentPicker(ui::ImagePickerSourceType type) {
  if (!ui::ImagePicker::isSourceTypeAvailable(type)) return;
  auto picker = std::make_shared<ui::ImagePicker>(std::weak_ptr<ui::ImagePickerDelegate>(shared_from_this()));
  picker->setSourceType(type);
  if (state_) state_->setShouldRotate(true);
  // After the sheet has gone: not from inside its button's callback.
  std::weak_ptr<PhotoController> weak = weak_from_this();
  std::weak_ptr<ui::ViewController> root = rootViewController_;
  platform::MainQueue::shared().post([weak, root, picker] {
    auto self = weak.lock();
    auto presenter = root.lock();
    if (!self || !presenter) return;
    self->picker_ = picker;
    presenter->presentViewController(std::make_shared<ui::NavigationController>(picker), true);
  });
}

// ---- the pick ----

void PhotoController::imagePickerDidFinishPicking(ui::ImagePicker& picker, const ui::PickedImage& image) {
  if (!image.originalImage) return imagePickerDidFailPicking(picker, image.path);
  // A picture cut short decodes all the same, its missing part grey: its file is checked whole first.
  if (!image.path.empty() &&
      velmo::PictureFile::read(image.path, kMaxSourceBytes).verdict == velmo::PictureFile::Verdict::kNotAPicture) {
    platform::log("PhotoController: " + image.path + " is not a whole picture");
    return tell("apps.picture.truncated");
  }
  auto upright = scaleAndRotateImage(*image.originalImage, static_cast<int>(image.orientation));
  const std::string name = getImageName();
  if (!saveImage(*upright, name)) {
    // Not reported: the file is not there, and the member learns why.
    platform::log("PhotoController: could not write " + name);
    picker.dismissViewController(true);
    return tell("apps.picture.notsaved");
  }
  if (auto delegate = delegate_.lock()) delegate->selectedImagePath((folder_ / name).string());
  picker.dismissViewController(true);
}

void PhotoController::imagePickerDidFailPicking(ui::ImagePicker&, const std::string& path) {
  platform::log("PhotoController: " + path + " cannot be read as a picture");
  tell("apps.picture.unreadable");
}

void PhotoController::tell(const std::string& key) const {
  auto lookup = [this](const std::string& k) { return text_ ? text_(k) : k; };
  auto alert = std::make_shared<ui::AlertView>("", lookup(key), lookup("apps.action.ok"));
  alert->show(nullptr);
}

void PhotoController::imagePickerDidCancel(ui::ImagePicker& picker) { picker.dismissViewController(true); }

// ---- pixels ----

ui::ImagePtr PhotoController::scaleAndRotateImage(const ui::Image& image, int orientation) {
  if (orientation < 0 || orientation > 7) {
    platform::log(fmt::format("PhotoController: orientation {} is not one of 0-7; the picture is taken as it is",
                              orientation));
    orientation = 0;
  }
  const int w = image.pixelWidth(), h = image.pixelHeight();
  const std::vector<std::uint32_t> in = image.argbPixels();
  const bool turned = orientation == 2 || orientation == 3 || orientation == 6 || orientation == 7;
  const int outW = turned ? h : w, outH = turned ? w : h;
  std::vector<std::uint32_t> out(in.size());
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      int x = c, y = r;
      switch (orientation) {
        case 1: x = w - 1 - c, y = h - 1 - r; break;  // down: half a turn
        case 2: x = r, y = w - 1 - c; break;          // left: a quarter turn anticlockwise
        case 3: x = h - 1 - r, y = c; break;          // right: a quarter turn clockwise
        case 4: x = w - 1 - c; break;                 // up, mirrored
        case 5: y = h - 1 - r; break;                 // down, mirrored
        case 6: x = r, y = c; break;                  // left, mirrored: the transpose
        case 7: x = h - 1 - r, y = w - 1 - c; break;  // right, mirrored: the transverse
        default: break;
      }
      out[static_cast<std::size_t>(y) * static_cast<std::size_t>(outW) + static_cast<std::size_t>(x)] =
          in[static_cast<std::size_t>(r) * static_cast<std::size_t>(w) + static_cast<std::size_t>(c)];
    }
  }
  return ui::Image::fromArgbPixels(outW, outH, out);
}

std::string PhotoController::jpegDataWithinLimit(const ui::Image& image) const {
  std::string bytes = image.jpegData(1.0);
  ui::ImagePtr current;
  const ui::Image* source = &image;
  // Each round aims a little below the limit; the file size follows the pixel count closely.
  for (int round = 0; round < 8 && bytes.size() > maxFileBytes_; ++round) {
    const double k = std::sqrt(static_cast<double>(maxFileBytes_) / static_cast<double>(bytes.size())) * 0.95;
    const int w = std::max(1, static_cast<int>(source->pixelWidth() * k));
    const int h = std::max(1, static_cast<int>(source->pixelHeight() * k));
    current = source->scaledToPixels(w, h);
    if (!current) break;
    source = current.get();
    bytes = source->jpegData(1.0);
  }
  return bytes;
}

bool PhotoController::saveImage(const ui::Image& image, const std::string& name) const {
  if (!isPlainName(name) || !platform::Paths::ensurePrivateDirectory(folder_)) return false;
  return platform::Paths::writeFileAtomically(folder_ / name, jpegDataWithinLimit(image));
}

// ---- files ----

std::string PhotoController::getImageName() const {
  auto n = getAllLocalImages().size();
  std::error_code ec;
  for (;; ++n) {
    std::string name = fmt::format("Ad_{}.jpg", n);
    if (!std::filesystem::exists(folder_ / name, ec)) return name;
  }
}

std::vector<std::string> PhotoController::getAllLocalImages() const {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(folder_, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (endsWith(name, ".png") || endsWith(name, ".jpg")) names.push_back(std::move(name));
  }
  return names;
}

void PhotoController::deleteImageWithPath(const std::string& path) const {
  const std::filesystem::path file(path);
  // Only this folder's own files: a back-end address or a path elsewhere is never removed.
  if (!file.is_absolute() || file.parent_path().lexically_normal() != folder_.lexically_normal()) return;
  deleteImageInLocal(file.filename().string());
}

void PhotoController::deleteImageInLocal(const std::string& name) const {
  if (!isPlainName(name)) return;
  std::error_code ec;
  std::filesystem::remove(folder_ / name, ec);
}

void PhotoController::deleteAllLocalImages() const {
  for (const auto& name : getAllLocalImages()) deleteImageInLocal(name);
}

}  // namespace app
