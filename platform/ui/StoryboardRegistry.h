#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace ui {

class ViewController;

// The app's storyboards, filled in code: (storyboard name, identifier) to a factory of a fresh controller.
// An unknown pair is a loud error: a log line and null, never a crash. Main thread only.
class StoryboardRegistry {
 public:
  using Factory = std::function<std::shared_ptr<ViewController>()>;

  static StoryboardRegistry& shared();

  void registerController(const std::string& storyboard, const std::string& identifier, Factory factory);
  std::shared_ptr<ViewController> instantiate(const std::string& storyboard, const std::string& identifier) const;
  bool contains(const std::string& storyboard, const std::string& identifier) const;
  void clear() { factories_.clear(); }

 private:
  std::map<std::pair<std::string, std::string>, Factory> factories_;
};

}  // namespace ui
