#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/shell/BaseViewController.h"

namespace ui {
class Button;
class ImageView;
class Label;
class TextField;
}  // namespace ui

namespace velmo {
class VLCategoryAttribute;
class VLSearchParameters;
}  // namespace velmo

namespace app {

class AttributeInputViewDelegate;

// Types a free text (a text attribute, the place, the user name) or the advert number. The text goes into
// the search it is handed when editing ends and again when the screen goes; the advert number goes to
// the delegate instead, once it is 1 to 10 digits. Any other advert number is refused as it stands: the
// field turns red with a line saying why as soon as the text can no longer become one, Done stays, and
// on every way out (Done, return, back, the screen covered) the delegate is told the text refused, so
// that the form keeps it to show and to refuse a search with. Done and the back button end editing and
// pop. Main thread.
class AttributeInputViewController : public BaseViewController {
 public:
  using RowPtr = std::shared_ptr<velmo::VLCategoryAttribute>;
  static constexpr const char* kAdvertNumberIdentifier = "advertNumber";
  // An advert number is 1 to 10 digits, without a sign.
  static constexpr std::size_t kAdvertNumberMaxDigits = 10;

  explicit AttributeInputViewController(ScreenEnvironmentPtr environment);
  ~AttributeInputViewController() override;

  static const char* nameOfController() { return "AttributeInputViewController"; }

  // Set-up before the push. Without a search the text goes into the default list's search.
  void setSearchParameters(std::shared_ptr<velmo::VLSearchParameters> search) { searchParameters_ = std::move(search); }
  void setDelegate(std::weak_ptr<AttributeInputViewDelegate> delegate) { delegate_ = std::move(delegate); }
  void setCategoryAttribute(RowPtr row) { categoryAttribute_ = std::move(row); }
  void setAdvertNumber(std::string advertNumber) { advertNumber_ = std::move(advertNumber); }
  // The text is a value of the advert being built: a date attribute's text is read as a day (as the app
  // shows dates, or "yyyy-MM-dd") and kept as "yyyy-MM-dd"; an emptied field clears it. A text naming no
  // day is refused as it stands: the field turns red with a line under it saying what a date needs, Done
  // stays, the search holds no day for the attribute and the opener is told the text.
  void setAdvertValue(bool advertValue) { advertValue_ = advertValue; }
  // The date or advert number refused when the member last left the input, shown again (with why) instead
  // of the value held.
  void setRefusedText(std::optional<std::string> text) { refusedText_ = std::move(text); }
  // Told, as a date is refused or taken after one was refused, the text refused or none.
  void setLeaveHandler(std::function<void(const std::optional<std::string>& refused)> handler) {
    leaveHandler_ = std::move(handler);
  }
  const RowPtr& categoryAttribute() const { return categoryAttribute_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

  void displayCategoryAttribute(const RowPtr& row);
  void valueChanged();
  void buttonBackTapped();
  void buttonDoneTapped();

  // Empty, or 1 to 10 digits (no sign, no blanks): an advert number as it is handed on.
  static bool acceptsAdvertNumber(const std::string& text);
  // Why the advert number typed is refused (blanks around it aside), from the text database (`lookup`):
  // it has something else than digits, or more than ten; empty when it is taken.
  static std::string advertNumberRefusal(const std::string& text,
                                         const std::function<std::string(const std::string& key)>& lookup);

  ui::Label& lblAttributeName() const { return *lblAttributeName_; }
  ui::TextField& txtAttributeValue() const { return *txtAttributeValue_; }
  // Under a date's or the advert number's field: why the text is refused; empty otherwise.
  ui::Label& lblRefused() const { return *lblRefused_; }
  ui::Button* btnDone() const { return btnDone_.get(); }

 private:
  bool isAdvertNumberRow() const;
  bool isAdvertDateRow() const;
  std::shared_ptr<velmo::VLSearchParameters> search() const;
  // False when the text could not be written (a date row's text names no day).
  bool storeValue();
  bool storeDate(const std::string& text);
  // The field red with the line under it, or as usual for an empty line.
  void showRefusal(const std::string& line);
  std::function<std::string(const std::string& key)> lookup() const;

  std::shared_ptr<velmo::VLSearchParameters> searchParameters_;
  std::weak_ptr<AttributeInputViewDelegate> delegate_;
  RowPtr categoryAttribute_;
  std::string advertNumber_;
  bool advertValue_ = false;
  // The text the field holds as last shown or written.
  std::string shownText_;
  std::shared_ptr<ui::Label> lblAttributeName_;
  std::shared_ptr<ui::TextField> txtAttributeValue_;
  std::shared_ptr<ui::ImageView> textFieldBackground_;
  std::shared_ptr<ui::Button> btnDone_;
  std::shared_ptr<ui::Label> lblRefused_;
  std::optional<std::string> refusedText_;
  std::function<void(const std::optional<std::string>& refused)> leaveHandler_;
};

}  // namespace app
