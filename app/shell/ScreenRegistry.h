#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ui {
class ViewController;
}

namespace app {

class ScreenEnvironment;

// The app's storyboards in code: (storyboard, identifier) to a factory that makes the screen with its
// environment. Each screen area fills it from one table; an unknown pair is a loud error (a log line
// and null). Main thread.
class ScreenRegistry {
 public:
  using Factory = std::function<std::shared_ptr<ui::ViewController>(const std::shared_ptr<ScreenEnvironment>&)>;

  void add(const std::string& storyboard, const std::string& identifier, Factory factory);
  // A screen whose constructor takes the environment.
  template <class Screen>
  void add(const std::string& storyboard, const std::string& identifier) {
    add(storyboard, identifier, [](const std::shared_ptr<ScreenEnvironment>& env) {
      return std::static_pointer_cast<ui::ViewController>(std::make_shared<Screen>(env));
    });
  }

  bool contains(const std::string& storyboard, const std::string& identifier) const;
  std::shared_ptr<ui::ViewController> instantiate(const std::string& storyboard, const std::string& identifier,
                                                  const std::shared_ptr<ScreenEnvironment>& env) const;
  std::vector<std::pair<std::string, std::string>> identifiers() const;

 private:
  std::map<std::pair<std::string, std::string>, Factory> factories_;
};

}  // namespace app
