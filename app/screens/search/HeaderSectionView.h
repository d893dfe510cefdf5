#pragma once

#include <memory>
#include <string>

#include "platform/ui/CollectionViewCell.h"

namespace ui {
class Label;
}

namespace app {

class ApplicationThemeDelegate;

// The header of every result page after the first: "ADVERTS 21 – 40". Main thread.
class HeaderSectionView : public ui::CollectionReusableView {
 public:
  static constexpr double kHeight = 36;
  static const char* nameOfView() { return "HeaderSectionView"; }

  explicit HeaderSectionView(ApplicationThemeDelegate& theme);
  void setTitle(const std::string& title);
  ui::Label& lblTitle() { return *lblTitle_; }
  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::Label> lblTitle_;
};

}  // namespace app
