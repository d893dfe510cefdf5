#pragma once

#include <map>
#include <memory>
#include <mutex>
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
    bool found;
  };
  // Every lookup in order (tests check which names the screens asked for).
  const std::vector<Lookup>& lookups() const { return lookups_; }
  void clear();

 private:
  std::vector<std::string> paths_;
  double scale_ = 1;
  std::map<std::string, ImagePtr> cache_;
  std::map<std::string, bool> missingLogged_;
  std::vector<Lookup> lookups_;
};

}  // namespace ui
