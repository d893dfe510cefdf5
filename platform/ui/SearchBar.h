/*
 * Declares the search bar view. Its Delegate holds optional callbacks that the bar forwards from
 * its text field and cancel button. Text and placeholder accessors read and write the field
 * directly. First-responder calls go to the field, so focusing the bar starts editing in the
 * field.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Image.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

namespace ui {

class Button;

// A 44-point bar with a rounded search field and, when asked, a Cancel button. Typing reaches textDidChange;
// the return key is the search button.
class SearchBar : public View {
 public:
  // Any member may be left empty: a should-callback then allows the action, and the others are
  // skipped.
  struct Delegate {
    std::function<bool(SearchBar&)> shouldBeginEditing;
    std::function<void(SearchBar&)> didBeginEditing;
    std::function<bool(SearchBar&)> shouldEndEditing;
    std::function<void(SearchBar&)> didEndEditing;
    // Receives the range being replaced and the new string; returning false blocks that edit.
    std::function<bool(SearchBar&, TextRange, const std::string&)> shouldChangeText;
    std::function<void(SearchBar&, const std::string&)> textDidChange;
    // Fired by the return key, whose type is set to Search.
    std::function<void(SearchBar&)> searchButtonClicked;
    std::function<void(SearchBar&)> cancelButtonClicked;
  };

  // The default height only; layoutSubviews centres the 28-point field vertically in whatever
  // height the bar has.
  static constexpr double kHeight = 44;

  SearchBar();
  explicit SearchBar(const Rect& frame);

  // Public and read at each event, so handlers can be set or swapped at any time.
  Delegate delegate;

  std::string text() const { return field_->text(); }
  void setText(const std::string& text) { field_->setText(text); }
  void setPlaceholder(const std::string& placeholder) { field_->setPlaceholder(placeholder); }
  bool showsCancelButton() const { return showsCancel_; }
  void setShowsCancelButton(bool shows, bool animated = false);
  void setCancelButtonTitle(const std::string& title);
  void setBarTintColor(Color color);
  void setBackgroundImage(ImagePtr image);
  void setSearchFieldBackgroundImage(ImagePtr image);

  // Setting members of this field's delegate replaces the lambdas that forward to the bar's
  // delegate.
  TextField& searchField() const { return *field_; }
  Button* cancelButton() const { return cancel_.get(); }

  // Focus is handed to the field, so the bar's begin and end editing callbacks fire as they would
  // for a tap.
  bool becomeFirstResponder() override { return field_->becomeFirstResponder(); }
  bool resignFirstResponder() override { return field_->resignFirstResponder(); }
  bool canBecomeFirstResponder() const override { return true; }

  void layoutSubviews() override;
  void drawRect(Painter& painter, const Rect& rect) override;

 private:
  std::shared_ptr<TextField> field_;
  std::shared_ptr<Button> cancel_;
  bool showsCancel_ = false;
  // Fills the bar whenever no background image is set.
  Color barTint_ = Color::rgb(201, 201, 206);
  ImagePtr background_;
  ImagePtr fieldBackground_;
};

}  // namespace ui
