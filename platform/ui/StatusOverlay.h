#pragma once

#include <memory>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"

namespace ui {

class ActivityIndicator;
class Label;
class OverlayMark;
class View;
class Window;

// What the overlay does with touches and how it dims the window (the platform's values).
enum class OverlayMask { None = 1, Clear = 2, Black = 3, Gradient = 4 };

// The status overlay of the window: a box in the middle with a spinner, a check mark or a cross and a text.
// Progress stays until dismissed; success and error hide themselves after a time that grows with the text.
// Main thread only.
class StatusOverlay {
 public:
  enum class Kind { Hidden, Progress, Success, Error, Info };

  explicit StatusOverlay(Window& window);
  ~StatusOverlay();

  void show(const std::string& status = {}, OverlayMask mask = OverlayMask::None);
  void showSuccess(const std::string& status);
  void showError(const std::string& status);
  void showInfo(const std::string& status);
  void dismiss();

  bool isVisible() const { return kind_ != Kind::Hidden; }
  Kind kind() const { return kind_; }
  const std::string& status() const { return status_; }
  OverlayMask mask() const { return mask_; }

  void setBackgroundColor(Color color);
  void setForegroundColor(Color color);
  void setFont(const Font& font);

  // Seconds a success or error text stays: 0.5 + 0.06 per character, within 1.5...5.
  static double displayDuration(const std::string& status);

  View& container() const { return *container_; }

 private:
  void present(Kind kind, const std::string& status, OverlayMask mask);
  void layout();

  Window& window_;
  std::shared_ptr<View> container_;  // covers the window; takes touches unless the mask is None
  std::shared_ptr<View> box_;
  std::shared_ptr<OverlayMark> mark_;
  std::shared_ptr<ActivityIndicator> spinner_;
  std::shared_ptr<Label> label_;
  Kind kind_ = Kind::Hidden;
  std::string status_;
  OverlayMask mask_ = OverlayMask::None;
  Color background_ = Color::white(1, 0.95);
  Color foreground_ = Color::black();
  Font font_ = Font::system(15);
  unsigned long generation_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace ui
