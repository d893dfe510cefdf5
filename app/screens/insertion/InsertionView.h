#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/BaseView.h"

namespace ui {
class Button;
class Label;
}  // namespace ui

namespace velmo {
class VLMember;
}

namespace app {

class InsertionViewDelegate;

// The notice the insertion form shows instead of its rows while the user may not post adverts: what is
// missing (a log-in, the e-mail confirmation or the one-time SMS verification), in one of three variants.
// Only the log-in link acts. The variant's texts and buttons are made once per variant, when the notice
// is shown for a member in another state than before. Main thread.
class InsertionView : public BaseView {
 public:
  enum class Variant { None, NoLogin, NoConfirmEmail, NoVerifySMS };

  static constexpr double kInset = 23;   // smallPadding + bigPadding
  static constexpr double kGap = 15;     // bigPadding
  static constexpr double kButtonHeight = 29;

  // The texts of localization keys in the app's language.
  using Texts = std::function<std::string(const std::string&)>;

  InsertionView(ApplicationThemeDelegate& theme, const ui::Rect& frame, Texts texts);

  std::weak_ptr<InsertionViewDelegate> delegate;

  // Picks the variant for the member (null or logged out: registration) and lays it out.
  void showForMember(const std::shared_ptr<velmo::VLMember>& member);
  static Variant variantForMember(const std::shared_ptr<velmo::VLMember>& member);
  Variant variant() const { return variant_; }
  // The texts of the current variant, top-down.
  std::vector<std::string> texts() const;
  // The buttons of the current variant, top-down.
  const std::vector<std::shared_ptr<ui::Button>>& buttons() const { return buttons_; }
  // The height the current variant needs at the view's width.
  double contentHeight() const { return contentHeight_; }

  void login();

  void layoutSubviews() override;
  void drawRect(ui::Painter& painter, const ui::Rect& rect) override;

 private:
  enum class ItemKind { Title, Text, Line, Button, LinkButton };
  struct Item {
    ItemKind kind;
    std::shared_ptr<ui::View> view;
  };
  std::string text(const std::string& key) const;
  void build(Variant variant);
  void addText(const std::string& key, bool title);
  void addLine();
  std::shared_ptr<ui::Button> addButton(ItemKind kind);

  Texts textOf_;
  Variant variant_ = Variant::None;
  std::vector<Item> items_;
  std::vector<std::shared_ptr<ui::Button>> buttons_;
  std::vector<double> lineYs_;
  double contentHeight_ = 0;
};

}  // namespace app
