#pragma once

#include <functional>
#include <string>

#include "platform/ui/AttributedString.h"
#include "platform/ui/Font.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/View.h"

namespace ui {

namespace detail {
class PlainEdit;
}

// Multi-line text over the platform's plain-text editor. Like TextField, every user edit is first offered to
// shouldChangeText with the UTF-16 range it replaces; a refused edit does not happen.
class TextView : public View {
 public:
  struct Delegate {
    std::function<bool(TextView&)> shouldBeginEditing;
    std::function<void(TextView&)> didBeginEditing;
    std::function<bool(TextView&)> shouldEndEditing;
    std::function<void(TextView&)> didEndEditing;
    std::function<bool(TextView&, TextRange, const std::string&)> shouldChangeText;
    std::function<void(TextView&)> didChange;
  };

  // Posted with the view as sender.
  struct TextDidChangeNotification {
    static constexpr const char* kName = "UITextViewTextDidChangeNotification";
  };

  TextView();
  explicit TextView(const Rect& frame);
  ~TextView() override;

  Delegate delegate;

  std::string text() const;
  void setText(const std::string& text);
  const Font& font() const { return font_; }
  void setFont(const Font& font);
  void setTextColor(Color color);
  void setTextAlignment(TextAlignment alignment);
  bool isEditable() const { return editable_; }
  void setEditable(bool editable);
  void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
  void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
  // Room between the bounds and the text (8 above and below, 5 at the sides, as on the platform).
  const EdgeInsets& textContainerInset() const { return inset_; }
  void setTextContainerInset(const EdgeInsets& inset);
  // The height the text needs at the current width, the insets included.
  double contentHeight() const;
  bool isEditing() const { return editing_; }
  TextRange selectedRange() const;

  // Edits as if typed (offered to the delegate first).
  bool insertText(const std::string& text);

  bool canBecomeFirstResponder() const override { return editable_; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;

  void layoutSubviews() override;
  void touchesBegan(const Touch& touch) override;
  void touchesMoved(const Touch&) override {}
  void touchesEnded(const Touch&) override {}
  void touchesCancelled(const Touch&) override {}
  bool scrollWheel(double dx, double dy) override;

  detail::PlainEdit* native() const { return edit_; }

 private:
  friend class detail::PlainEdit;
  bool allowsChange(TextRange range, const std::string& replacement);
  void userEdited();
  void applyPalette();

  detail::PlainEdit* edit_ = nullptr;
  Font font_ = Font::system(14);
  Color textColor_ = Color::black();
  bool editable_ = true;
  bool editing_ = false;
  bool settingText_ = false;
  KeyboardType keyboardType_ = KeyboardType::Default;
  ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
  EdgeInsets inset_{8, 5, 8, 5};
};

}  // namespace ui
