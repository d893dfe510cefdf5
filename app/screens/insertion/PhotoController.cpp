#include "app/screens/insertion/PhotoController.h"

#include <fmt/format.h>

#include <cmath>
#include <fstream>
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
  environment.photoController()->setPresentsInColumn(environment.isPad());
  return environment.photoController();
}

// ---- choosing the source ----

void PhotoController::showPhotoInController(const std::shared_ptr<ui::ViewController>& controller,
                                           std::weak_ptr<ui::View> from) {
  rootViewController_ = controller;
  anchor_ = std::move(from);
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
  // On the tablet the choice points at the box it was opened from; the phone's sheet rises from the bottom.
  if (auto anchor = anchor_.lock(); anchor && presentsInColumn_ && anchor->window()) actionSheet_->showInView(*anchor);
  else if (auto* tabs = root->tabBarController()) actionSheet_->showFromTabBar(tabs->tabBar());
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
    auto stack = std::make_shared<ui::NavigationController>(picker);
    auto* column = presenter->navigationController();
    if (self->presentsInColumn_ && column) {
      // On the tablet the library covers the form's column, as the form's other pickers do, not the window.
      stack->setModalPresentationStyle(ui::ModalPresentationStyle::CurrentContext);
      column->setDefinesPresentationContext(true);
      if (auto* columnView = column->viewIfLoaded()) stack->view()->setFrame(columnView->bounds());
      column->presentViewController(stack, true);
      return;
    }
    presenter->presentViewController(stack, true);
  });
}

// ---- the pick ----

void PhotoController::imagePickerDidFinishPicking(ui::ImagePicker& picker, const ui::PickedImage& image) {
  if (!image.originalImage) return imagePickerDidFailPicking(picker, image.path);
  // The name is taken now, so that a second pick while this one is written gets the next.
  const std::string name = getImageName();
  reservedNames_.insert(name);
  enum class Outcome { Saved, Truncated, NotSaved };
  std::weak_ptr<PhotoController> weak = weak_from_this();
  std::weak_ptr<ui::ViewController> weakPicker = picker.weak_from_this();
  // Reading the whole file, turning and encoding a camera's photo take long: off the main thread, with a
  // writer of the same folder and limit (this object's other state is the main thread's).
  ui::ImagePicker::runWork([weak, weakPicker, image, name, writer = PhotoController(folder_, nullptr, maxFileBytes_)]()
                               -> std::function<void()> {
    Outcome outcome = Outcome::Saved;
    // A picture cut short may decode all the same, its missing part grey (the picker refuses a cut JPEG,
    // not every other format): its file is checked whole first.
    if (!image.path.empty() &&
        velmo::PictureFile::read(image.path, kMaxSourceBytes).verdict == velmo::PictureFile::Verdict::kNotAPicture)
      outcome = Outcome::Truncated;
    else if (!writer.saveImage(*scaleAndRotateImage(*image.originalImage, static_cast<int>(image.orientation)), name))
      outcome = Outcome::NotSaved;
    return [weak, weakPicker, name, outcome, path = image.path] {
      auto self = weak.lock();
      if (!self) return;
      self->reservedNames_.erase(name);
      auto picker = weakPicker.lock();
      switch (outcome) {
        case Outcome::Truncated:
          // The picker stays for another choice.
          platform::log("PhotoController: " + path + " is not a whole picture");
          return self->tell("apps.picture.truncated");
        case Outcome::NotSaved:
          // Not reported: the file is not there, and the member learns why.
          platform::log("PhotoController: could not write " + name);
          if (picker) picker->dismissViewController(true);
          return self->tell("apps.picture.notsaved");
        case Outcome::Saved:
          if (auto delegate = self->delegate_.lock()) delegate->selectedImagePath((self->folder_ / name).string());
          if (picker) picker->dismissViewController(true);
          return;
      }
    };
  });
}

void PhotoController::imagePickerDidFailPicking(ui::ImagePicker&, const std::string& path) {
  platform::log("PhotoController: " + path + " cannot be read as a picture");
  std::weak_ptr<PhotoController> weak = weak_from_this();
  // A file that starts as a picture but is not a whole one was cut short: said as such (off the main
  // thread, as the file is read whole).
  ui::ImagePicker::runWork([weak, path]() -> std::function<void()> {
    std::string head(16, '\0');
    std::ifstream in(path, std::ios::binary);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    const bool cut = !velmo::PictureFile::signatureOf(head).empty() &&
                     velmo::PictureFile::read(path, kMaxSourceBytes).verdict == velmo::PictureFile::Verdict::kNotAPicture;
    return [weak, cut] {
      if (auto self = weak.lock()) self->tell(cut ? "apps.picture.truncated" : "apps.picture.unreadable");
    };
  });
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
  // Per orientation: quarter turns clockwise, then a mirror left to right. Up, down, left (a quarter turn
  // anticlockwise), right (clockwise), and their mirrors: the transpose is right mirrored, the transverse
  // left mirrored.
  struct Turn {
    int quarters;
    bool mirrored;
  };
  static constexpr Turn kTurns[8] = {{0, false}, {2, false}, {3, false}, {1, false},
                                     {0, true},  {2, true},  {1, true},  {3, true}};
  const Turn turn = kTurns[orientation];
  return image.turned(turn.quarters, turn.mirrored);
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
    if (!std::filesystem::exists(folder_ / name, ec) && !reservedNames_.count(name)) return name;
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

bool PhotoController::isLocalImagePath(const std::string& path) const {
  const std::filesystem::path file(path);
  return file.is_absolute() && isPlainName(file.filename().string()) &&
         file.parent_path().lexically_normal() == folder_.lexically_normal();
}

void PhotoController::deleteImageWithPath(const std::string& path) const {
  // Only this folder's own files: a back-end address or a path elsewhere is never removed.
  if (isLocalImagePath(path)) deleteImageInLocal(std::filesystem::path(path).filename().string());
}

void PhotoController::deleteImageInLocal(const std::string& name) const {
  if (!isPlainName(name)) return;
  std::error_code ec;
  std::filesystem::remove(folder_ / name, ec);
}

void PhotoController::deleteAllLocalImages() const {
  for (const auto& name : getAllLocalImages()) deleteImageInLocal(name);
}

void PhotoController::deleteLocalImagesExcept(const std::set<std::string>& keep) const {
  for (const auto& name : getAllLocalImages())
    if (!keep.count((folder_ / name).string())) deleteImageInLocal(name);
}

}  // namespace app
