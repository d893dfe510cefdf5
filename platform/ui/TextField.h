#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/AttributedString.h"
#include "platform/ui/Control.h"
#include "platform/ui/Font.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextInput.h"

namespace ui {

class Button;

namespace detail {
class LineEdit;
}

// A one-line text field over the platform's line editor. Every user edit (typing, deleting, pasting,
// clearing) is first offered to the delegate's shouldChangeCharacters with the UTF-16 range it replaces and
// the UTF-8 replacement; a refused edit does not happen. Edits send EditingChanged; the return key sends
// EditingDidEndOnExit after asking shouldReturn. Becoming first responder shows the keyboard stand-in.
class TextField : public Control {
 public:
  struct Delegate {
    std::function<bool(TextField&)> shouldBeginEditing;
    std::function<void(TextField&)> didBeginEditing;
    std::function<bool(TextField&)> shouldEndEditing;
    std::function<void(TextField&)> didEndEditing;
    std::function<bool(TextField&, TextRange, const std::string&)> shouldChangeCharacters;
    std::function<bool(TextField&)> shouldClear;
    std::function<bool(TextField&)> shouldReturn;
  };

  // Posted with the field as sender.
  struct TextDidChangeNotification {
    static constexpr const char* kName = "UITextFieldTextDidChangeNotification";
  };
  struct TextDidBeginEditingNotification {
    static constexpr const char* kName = "UITextFieldTextDidBeginEditingNotification";
  };
  struct TextDidEndEditingNotification {
    static constexpr const char* kName = "UITextFieldTextDidEndEditingNotification";
  };

  TextField();
  explicit TextField(const Rect& frame);
  ~TextField() override;

  Delegate delegate;

  std::string text() const;
  // Programmatic: no delegate question, no EditingChanged.
  void setText(const std::string& text);
  std::string placeholder() const;
  void setPlaceholder(const std::string& placeholder);
  const Font& font() const { return font_; }
  void setFont(const Font& font);
  Color textColor() const { return textColor_; }
  void setTextColor(Color color);
  void setPlaceholderColor(Color color);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment);
  TextBorderStyle borderStyle() const { return borderStyle_; }
  void setBorderStyle(TextBorderStyle style);
  bool isSecureTextEntry() const { return secure_; }
  void setSecureTextEntry(bool secure);
  KeyboardType keyboardType() const { return keyboardType_; }
  void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
  ReturnKeyType returnKeyType() const { return returnKeyType_; }
  void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
  void setAutocorrection(bool) {}
  void setAutocapitalization(bool) {}
  TextFieldViewMode clearButtonMode() const { return clearMode_; }
  void setClearButtonMode(TextFieldViewMode mode);
  // Views at the left and right inside the field, shown per mode.
  void setLeftView(std::shared_ptr<View> view, TextFieldViewMode mode = TextFieldViewMode::Always);
  void setRightView(std::shared_ptr<View> view, TextFieldViewMode mode = TextFieldViewMode::Always);
  const std::shared_ptr<View>& leftView() const { return leftView_; }
  const std::shared_ptr<View>& rightView() const { return rightView_; }
  void setRightViewMode(TextFieldViewMode mode);
  int maxLength() const { return maxLength_; }

  bool isEditing() const { return editing_; }
  // The cursor (or selection start) and the selection, in UTF-16 units.
  TextRange selectedRange() const;
  void setSelectedRange(TextRange range);

  // Edits as if typed: offered to the delegate first. Return whether the edit happened.
  bool insertText(const std::string& text);
  bool deleteBackward();
  // The clear button's action.
  bool clear();
  // The return key's action.
  void returnKey();

  Button* clearButton() const { return clearButton_.get(); }

  bool canBecomeFirstResponder() const override { return isEnabled(); }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  void setEnabled(bool enabled) override;

  void layoutSubviews() override;
  // How far from the left edge the text begins (after the border, the left view and the editor's own
  // margin), for lining up other text with it.
  double textInsetLeft() const;
  void drawRect(Painter& painter, const Rect& rect) override;
  void touchesBegan(const Touch& touch) override;
  void touchesMoved(const Touch&) override {}
  void touchesEnded(const Touch& touch) override;
  void touchesCancelled(const Touch&) override {}

  detail::LineEdit* native() const { return edit_; }

 private:
  friend class detail::LineEdit;
  // Asks the delegate about replacing range with text; true to go ahead.
  bool allowsChange(TextRange range, const std::string& replacement);
  void userEdited();
  void updateAccessoryViews();
  bool showsFor(TextFieldViewMode mode) const;
  // True when the view is in the field by its mode; it keeps its place even while its owner hides it.
  bool accessoryInField(const std::shared_ptr<View>& view) const;
  void applyPalette();

  detail::LineEdit* edit_ = nullptr;
  Font font_ = Font::system(14);
  Color textColor_ = Color::black();
  Color placeholderColor_ = Color::rgb(199, 199, 205);
  TextAlignment alignment_ = TextAlignment::Left;
  TextBorderStyle borderStyle_ = TextBorderStyle::None;
  bool secure_ = false;
  KeyboardType keyboardType_ = KeyboardType::Default;
  ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
  TextFieldViewMode clearMode_ = TextFieldViewMode::Never;
  std::shared_ptr<Button> clearButton_;
  std::shared_ptr<View> leftView_, rightView_;
  TextFieldViewMode leftMode_ = TextFieldViewMode::Always, rightMode_ = TextFieldViewMode::Always;
  bool editing_ = false;
  int maxLength_ = 32767;
};

}  // namespace ui
