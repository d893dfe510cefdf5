#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class AlertView;
}

namespace app {

// An alert that reports the tapped button to a block: 0 is the cancel button when a cancel title is given,
// then 1, 2 ... the other titles in order (0, 1 ... without a cancel title). The block lives as long as the
// alert. Main thread.
class AlertViewBlockExtensions {
 public:
  using Completion = std::function<void(int buttonIndex, ui::AlertView& alert)>;

  static std::shared_ptr<ui::AlertView> alertWithTitle(const std::string& title, const std::string& message,
                                                       Completion completion,
                                                       const std::optional<std::string>& cancelButtonTitle,
                                                       const std::vector<std::string>& otherButtonTitles);
};

}  // namespace app
