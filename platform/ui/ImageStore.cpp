#include "platform/ui/ImageStore.h"

#include <algorithm>
#include <filesystem>

#include "platform/Log.h"
#include "platform/Paths.h"

namespace ui {

ImageStore& ImageStore::shared() {
  static ImageStore store;
  return store;
}

void ImageStore::addSearchPath(const std::string& folder) {
  // Each theme made adds its folder: one entry is enough.
  if (std::find(paths_.begin(), paths_.end(), folder) == paths_.end()) paths_.push_back(folder);
}

void ImageStore::setPreferredScale(double scale) {
  if (scale != scale_) cache_.clear();
  scale_ = scale;
}

void ImageStore::registerImage(const std::string& name, ImagePtr image) { cache_[name] = std::move(image); }

void ImageStore::noteLookup(const std::string& name, bool found) {
  // Assigned over the last one: its string keeps its room, so a view asking at every paint allocates nothing.
  if (!lastLookup_) lastLookup_.emplace();
  lastLookup_->name = name;
  lastLookup_->found = found;
}

void ImageStore::clear() {
  cache_.clear();
  missingLogged_.clear();
  lastLookup_.reset();
  paths_.clear();
}

std::string ImageStore::nameOf(const Image& image) const {
  for (const auto& [name, cached] : cache_)
    if (cached && cached->sharesPixelsWith(image)) return name;
  return {};
}

ImagePtr ImageStore::named(const std::string& name) {
  if (name.empty()) {
    noteLookup(name, false);
    return nullptr;
  }
  if (auto it = cache_.find(name); it != cache_.end() && it->second) {
    noteLookup(name, true);
    return it->second;
  }
  std::vector<std::string> candidates;
  if (scale_ >= 2) candidates.push_back(name + "@2x.png");
  candidates.push_back(name + ".png");
  if (scale_ < 2) candidates.push_back(name + "@2x.png");
  candidates.push_back(name + ".jpg");
  // A name with its own extension is a file name.
  if (name.find('.') != std::string::npos) candidates.insert(candidates.begin(), name);
  for (const auto& dir : paths_) {
    for (const auto& file : candidates) {
      // Read in one go and decoded from memory: a missing candidate costs its one failed open, a found one
      // no further look-ups of its size and kind by the image library (a start reads some twenty of them).
      std::string bytes;
      if (!platform::Paths::readFile(std::filesystem::path(dir) / file, bytes, kMaxPictureFileBytes)) continue;
      // Decoded when first drawn: a start sets up pictures it never shows (selected states, other tabs).
      if (auto image = Image::fromDataWhenUsed(std::move(bytes), Image::scaleOfFileName(file), true)) {
        cache_[name] = image;
        noteLookup(name, true);
        return image;
      }
    }
  }
  noteLookup(name, false);
  if (!missingLogged_[name]) {
    missingLogged_[name] = true;
    platform::log("ImageStore: no image named \"" + name + "\"");
  }
  return nullptr;
}

}  // namespace ui
