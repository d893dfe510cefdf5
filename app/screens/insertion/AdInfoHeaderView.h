#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

namespace app {

class ApplicationThemeDelegate;

// A notice over an own advert (its online-until date), optionally with a text button under the message.
// Built in code; main thread.
class AdInfoHeaderView : public ui::View {
 public:
  static constexpr std::int32_t kButtonTypeExtend = 32;
  static constexpr double kButtonHeight = 29;

  AdInfoHeaderView(const ui::Rect& frame, ApplicationThemeDelegate& theme);

  // The height that fits the message at that width (with the button for type 32).
  static double heightForMessage(ApplicationThemeDelegate& theme, const std::string& message,
                                 std::int32_t buttonType, double width);
  void updateViewWithMessage(const std::string& message, std::int32_t buttonType);

  ui::ImageView& groupView() const { return *groupView_; }
  ui::Label& lblDescription() const { return *lblDescription_; }
  ui::Button& button() const { return *button_; }

 private:
  void buildUI();

  ApplicationThemeDelegate& theme_;
  std::shared_ptr<ui::ImageView> groupView_;
  std::shared_ptr<ui::Label> lblDescription_;
  std::shared_ptr<ui::Button> button_;
};

}  // namespace app
