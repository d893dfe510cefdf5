#pragma once

#include <cstdint>
#include <memory>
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
// the user edited it and leaves. It never writes the advert nor stores the search. Main thread.
class NewAdFreeTextViewCtronller : public BaseTableViewController {
 public:
  explicit NewAdFreeTextViewCtronller(ScreenEnvironmentPtr environment);
  ~NewAdFreeTextViewCtronller() override;

  static const char* nameOfController() { return "NewAdFreeTextViewCtronller"; }

  void setSearchParameters(std::shared_ptr<velmo::VLSearchParameters> searchParameters);
  void setCategoryAttribute(std::shared_ptr<velmo::VLCategoryAttribute> categoryAttribute);
  const std::shared_ptr<velmo::VLCategoryAttribute>& categoryAttribute() const { return categoryAttribute_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  int numberOfRows(ui::TableView& tableView, int section) override;

  void buttonBackTapped();
  void displayCategoryAttribute(const std::shared_ptr<velmo::VLCategoryAttribute>& categoryAttribute);
  // Whether the text after an edit may stand: empty, or a number of the attribute's kind (an integer for
  // type 6; otherwise with at most one decimal mark, the app language's or "."), leading blanks and a sign
  // allowed.
  static bool acceptsText(std::int32_t attributeType, const std::string& text, const std::string& decimalMark = ".");

  ui::Label& lblTitle() { return *lblTitle_; }
  ui::TextField& txtValue() { return *txtValue_; }
  // Says what the input takes after a refused keystroke; empty otherwise.
  ui::Label& lblRefused() { return *lblRefused_; }

 private:
  void setupUI();
  void storeValue();
  bool isWhole() const;

  std::weak_ptr<velmo::VLSearchParameters> searchParameters_;  // the opener's, not owned
  std::shared_ptr<velmo::VLCategoryAttribute> categoryAttribute_;
  std::shared_ptr<ui::Label> lblTitle_;
  std::shared_ptr<ui::TextField> txtValue_;
  std::shared_ptr<ui::Label> lblRefused_;
  // Only a value the user edited is written back: a shown value is never rewritten in another form.
  bool edited_ = false;
};

}  // namespace app
