#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class View;

// The app's nibs, filled in code: a nib name to a factory of its top-level views (a cell, a loading
// footer...). The owner is handed to the factory so it can connect outlets and actions. An unknown name
// is a loud error: a log line and nothing loaded. Main thread only.
class NibRegistry {
 public:
  using Factory = std::function<std::vector<std::shared_ptr<View>>(void* owner)>;

  static NibRegistry& shared();

  void registerNib(const std::string& name, Factory factory);
  std::vector<std::shared_ptr<View>> load(const std::string& name, void* owner = nullptr) const;
  // The first top-level view of the nib that is a T, or null.
  template <class T>
  std::shared_ptr<T> loadFirst(const std::string& name, void* owner = nullptr) const {
    for (auto& v : load(name, owner))
      if (auto t = std::dynamic_pointer_cast<T>(v)) return t;
    return nullptr;
  }
  bool contains(const std::string& name) const { return factories_.count(name) != 0; }
  void clear() { factories_.clear(); }

 private:
  std::map<std::string, Factory> factories_;
};

}  // namespace ui
