/*
 * Keeps the picture list and the counter for the pagers built on it. takePictures stores the list
 * (an empty one becomes none), countFromFirstPicture resets the counter from that list, and
 * addCounter creates the counter once at counterFrame. urlForCachedImageAtIndex reads the same
 * list.
 */
#include "app/screens/detail/gallery/DetailPicturePager.h"

#include <cmath>

#include "app/shell/theme/KivButtonImageCount.h"

namespace app {

namespace {
constexpr double kCounterWidth = 100;
constexpr double kCounterHeight = 19;
constexpr double kCounterBottom = 10;
}  // namespace

DetailPicturePager::DetailPicturePager(const ui::Rect& frame, ApplicationThemeDelegate& theme)
    : ui::View(frame), theme_(theme) {}

std::optional<std::string> DetailPicturePager::urlForCachedImageAtIndex(std::int32_t index) const {
  // No list, a negative index or one past the end all give null.
  if (!pictures_ || index < 0 || static_cast<std::size_t>(index) >= pictures_->size()) return std::nullopt;
  const auto& entry = (*pictures_)[static_cast<std::size_t>(index)];
  if (entry.empty()) return std::nullopt;
  return entry;
}

void DetailPicturePager::takePictures(std::vector<std::string> pictures) {
  if (pictures.empty()) pictures_.reset();
  else pictures_ = std::move(pictures);
}

void DetailPicturePager::countFromFirstPicture() {
  if (pictures_) {
    // Needs addCounter first. Without pictures only the number goes to 0; the total keeps its old
    // value.
    buttonImageCount_->setTotalNumber(static_cast<int>(pictures_->size()));
    buttonImageCount_->setNumber(1);
  } else {
    buttonImageCount_->setNumber(0);
  }
}

ui::Rect DetailPicturePager::counterFrame() const {
  const double w = bounds().width(), h = bounds().height();
  // Example: a 320 by 218 pager puts the counter at 110, 189, 100 by 19.
  return {(w - kCounterWidth) / 2, h - kCounterBottom - kCounterHeight, kCounterWidth, kCounterHeight};
}

bool DetailPicturePager::addCounter() {
  if (buttonImageCount_) return false;
  const auto frame = counterFrame();
  // Rounded outward to whole points. A 375-wide pager gives x 137.5, floored to 137, and a right
  // edge of 237.5, raised to 238, so the width is 101.
  buttonImageCount_ = std::make_shared<KivButtonImageCount>(
      theme_, ui::Rect{std::floor(frame.minX()), std::floor(frame.minY()), std::ceil(frame.maxX()) - std::floor(frame.minX()),
               std::ceil(frame.maxY()) - std::floor(frame.minY())});
  addSubview(buttonImageCount_);
  return true;
}

}  // namespace app
