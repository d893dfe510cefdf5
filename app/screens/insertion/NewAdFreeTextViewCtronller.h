#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/shell/BaseTableViewController.h"

namespace ui {
class Label;
class TextField;
}  // namespace ui

namespace velmo {
class VLCategoryAttribute;
class VLSearchParameters;
}  // namespace velmo

namespace app {

// The number input of the insertion form (the price and other number attributes without an option
// list): the value goes into the opener's search as the from side of the attribute's range (to 0) when
// the user edited it and leaves. A text that is no number the attribute takes (a fraction where a whole
// number is needed, a value outside the catalogue's range, not a number) is refused as it stands: the
// search then holds no value for the attribute and the opener is told the text. It never writes the
// advert nor stores the search. Main thread.
class NewAdFreeTextViewCtronller : public BaseTableViewController {
 public:
  explicit NewAdFreeTextViewCtronller(ScreenEnvironmentPtr environment);
  ~NewAdFreeTextViewCtronller() override;

  static const char* nameOfController() { return "NewAdFreeTextViewCtronller"; }

  void setSearchParameters(std::shared_ptr<velmo::VLSearchParameters> searchParameters);
  void setCategoryAttribute(std::shared_ptr<velmo::VLCategoryAttribute> categoryAttribute);
  // The text refused when the member last left the input, shown instead of the number held.
  void setRefusedText(std::optional<std::string> text) { refusedText_ = std::move(text); }
  // Told, when the member leaves after editing, the text refused, or none when the search holds the number.
  void setLeaveHandler(std::function<void(const std::optional<std::string>& refused)> handler) {
    leaveHandler_ = std::move(handler);
  }
  const std::shared_ptr<velmo::VLCategoryAttribute>& categoryAttribute() const { return categoryAttribute_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  int numberOfRows(ui::TableView& tableView, int section) override;

  void buttonBackTapped();
  void displayCategoryAttribute(const std::shared_ptr<velmo::VLCategoryAttribute>& categoryAttribute);
  ui::Label& lblTitle() { return *lblTitle_; }
  ui::TextField& txtValue() { return *txtValue_; }
  // Says why the text as it stands would be refused, once it can no longer become a number the attribute
  // takes; empty otherwise.
  ui::Label& lblRefused() { return *lblRefused_; }

 private:
  void setupUI();
  void storeValue();
  // Why the text would be refused as it stands; empty when it would be taken (or, while typing, may still
  // become a number).
  std::string refusalOf(const std::string& text, bool typing) const;

  std::weak_ptr<velmo::VLSearchParameters> searchParameters_;  // the opener's, not owned
  std::shared_ptr<velmo::VLCategoryAttribute> categoryAttribute_;
  std::shared_ptr<ui::Label> lblTitle_;
  std::shared_ptr<ui::TextField> txtValue_;
  std::shared_ptr<ui::Label> lblRefused_;
  // Only a value the user edited is written back: a shown value is never rewritten in another form.
  bool edited_ = false;
  std::optional<std::string> refusedText_;
  std::function<void(const std::optional<std::string>& refused)> leaveHandler_;
};

}  // namespace app
