#pragma once

#include <memory>
#include <vector>

#include "platform/ui/ViewController.h"

namespace ui {

// Two columns on the tablet: the primary controller in a 320-point column and the detail controller in the
// rest, with a one-point separator. Collapsed on the phone: only the primary controller shows.
class SplitViewController : public ViewController {
 public:
  static constexpr double kPrimaryColumnWidth = 320;

  SplitViewController();

  // [primary, detail]; the detail may be missing.
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers);
  ViewController* primaryViewController() const { return primary_.get(); }
  ViewController* detailViewController() const { return detail_.get(); }
  // Replaces the detail controller (appearance calls when on screen).
  void setDetailViewController(std::shared_ptr<ViewController> controller);
  bool isCollapsed() const;

  void loadView() override;
  void viewDidLayoutSubviews() override;

 protected:
  std::vector<ViewController*> childrenForAppearance() const override;

 private:
  Rect primaryFrame() const;
  Rect detailFrame() const;
  void install(const std::shared_ptr<ViewController>& controller, const Rect& frame);

  std::shared_ptr<ViewController> primary_;
  std::shared_ptr<ViewController> detail_;
  std::shared_ptr<View> separator_;
};

}  // namespace ui
