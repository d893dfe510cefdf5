#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

class Button;
class Label;
class Window;

// A modal alert inside the window (never a nested event loop): a title, a message and buttons numbered
// cancel first (index 0, when given), then the others from 1. One alert shows at a time; an alert shown
// while another is up waits for it. Tapping a button calls onClicked, removes the alert, then onDismissed.
class AlertView : public View {
 public:
  using Callback = std::function<void(AlertView&, int buttonIndex)>;

  AlertView(std::string title, std::string message, std::string cancelButtonTitle = {},
            std::vector<std::string> otherButtonTitles = {});

  Callback onClicked;
  Callback onDismissed;

  // In the application's window unless another is given.
  void show(Window* window = nullptr);
  void dismissWithClickedButtonIndex(int index, bool animated);

  const std::string& title() const { return title_; }
  const std::string& message() const { return message_; }
  int numberOfButtons() const { return static_cast<int>(titles_.size()); }
  std::string buttonTitleAtIndex(int index) const;
  int cancelButtonIndex() const { return hasCancel_ ? 0 : -1; }
  int firstOtherButtonIndex() const { return hasCancel_ ? 1 : 0; }
  bool isVisible() const { return onScreen_; }
  Button* buttonAtIndex(int index) const;
  // The button at `index` does what cannot be undone (a deletion): its title is red and not bold, as the
  // platforms mark a destructive action, so that it never looks like the cancel beside it. -1: none.
  void setDestructiveButtonIndex(int index);
  int destructiveButtonIndex() const { return destructiveIndex_; }
  // The box in the middle (the rest of the alert dims the window).
  View& box() const { return *box_; }

  void layoutSubviews() override;

 private:
  friend class Window;
  void presentIn(Window& window);

  std::string title_, message_;
  std::vector<std::string> titles_;
  bool hasCancel_ = false;
  int destructiveIndex_ = -1;
  std::shared_ptr<View> box_;
  std::shared_ptr<Label> titleLabel_, messageLabel_;
  std::vector<std::shared_ptr<Button>> buttons_;
  std::vector<std::shared_ptr<View>> separators_;
  Window* owner_ = nullptr;  // the window it was shown in (on screen or waiting)
  bool onScreen_ = false;
  bool dismissed_ = false;
};

}  // namespace ui
