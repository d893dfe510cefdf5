#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Image.h"

namespace ui {

// Images by name, as the app's asset catalogue gave them: files "<name>.png" (or "@2x" at scale 2, or .jpg)
// in the search folders, or images registered in code. A missing name gives null and one log line per name.
// Main thread only.
class ImageStore {
 public:
  static ImageStore& shared();

  void addSearchPath(const std::string& folder);
  void setPreferredScale(double scale);  // 2 prefers "@2x" files
  void registerImage(const std::string& name, ImagePtr image);

  ImagePtr named(const std::string& name);
  // The name an image was found under, also for its stretchable copies (they share its pixels); empty for
  // an image that did not come from the store.
  std::string nameOf(const Image& image) const;

  struct Lookup {
    std::string name;
    bool found = false;
  };
  // The latest lookup (tests check which name a screen asked for last). Only that one is kept: views ask
  // at every paint, and a list of them all grew by megabytes over a session.
  std::optional<Lookup> lastLookup() const { return lastLookup_; }
  void clear();

 private:
  void noteLookup(const std::string& name, bool found);

  std::vector<std::string> paths_;
  double scale_ = 1;
  std::map<std::string, ImagePtr> cache_;
  std::map<std::string, bool> missingLogged_;
  std::optional<Lookup> lastLookup_;
};

}  // namespace ui
