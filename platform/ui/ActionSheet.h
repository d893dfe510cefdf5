#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

class Button;

// A choice of actions inside the window: on the phone a sheet at the bottom with the cancel button apart;
// on the tablet a box pointing at the view it is shown from (above it, else below it), over a light dim,
// without a cancel button (a tap outside cancels).
// Buttons are numbered destructive first, then the others, then cancel.
class ActionSheet : public View {
 public:
  using Callback = std::function<void(ActionSheet&, int buttonIndex)>;

  ActionSheet(std::string title, std::string cancelButtonTitle, std::string destructiveButtonTitle,
              std::vector<std::string> otherButtonTitles);

  Callback onClicked;
  Callback onDismissed;

  // Shown in the view's window; on the tablet above the view.
  void showInView(View& view);
  void showFromTabBar(View& tabBar) { showInView(tabBar); }
  void dismissWithClickedButtonIndex(int index, bool animated);

  int numberOfButtons() const { return static_cast<int>(titles_.size()); }
  std::string buttonTitleAtIndex(int index) const;
  int cancelButtonIndex() const { return cancelIndex_; }
  int destructiveButtonIndex() const { return destructiveIndex_; }
  Button* buttonAtIndex(int index) const;
  bool isVisible() const { return superview() != nullptr && !dismissing_; }

  void layoutSubviews() override;
  void touchesBegan(const Touch&) override {}
  void touchesMoved(const Touch&) override {}
  void touchesEnded(const Touch& touch) override;
  void touchesCancelled(const Touch&) override {}

 private:
  std::string title_;
  std::vector<std::string> titles_;
  int cancelIndex_ = -1;
  int destructiveIndex_ = -1;
  std::shared_ptr<View> sheet_;
  std::shared_ptr<View> pointer_;
  std::shared_ptr<View> cancelGroup_;
  std::vector<std::shared_ptr<Button>> buttons_;
  Rect anchor_;
  bool pad_ = false;
  bool dismissing_ = false;
};

}  // namespace ui
