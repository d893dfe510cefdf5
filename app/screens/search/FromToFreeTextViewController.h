#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/shell/BaseTableViewController.h"
#include "velmo/models/search/VLRange.h"

namespace ui {
class Label;
class TextField;
struct TextRange;
}  // namespace ui

namespace velmo {
class VLCategoryAttribute;
class VLSearchParameters;
}  // namespace velmo

namespace app {

// Types both bounds of a numeric range. Each keystroke is checked on the text it would leave; when
// editing ends in either field the range goes into the search it is handed (swapped when from > to > 0).
// A bound whose field still shows what the screen put there keeps its stored value. Main thread.
class FromToFreeTextViewController : public BaseTableViewController {
 public:
  using RowPtr = std::shared_ptr<velmo::VLCategoryAttribute>;

  // Without a search the screen writes into the default list's search.
  FromToFreeTextViewController(ScreenEnvironmentPtr environment, std::shared_ptr<velmo::VLSearchParameters> search,
                               RowPtr row);
  ~FromToFreeTextViewController() override;

  static const char* nameOfController() { return "FromToFreeTextViewController"; }

  const RowPtr& categoryAttribute() const { return categoryAttribute_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  int numberOfRows(ui::TableView& tableView, int section) override;

  void displayCategoryAttribute(const RowPtr& row);
  // Ends editing in both fields (which writes the range), then pops.
  void buttonBackTapped();

  // The text a field would hold after replacing `range` (UTF-16 units) of `before` by `replacement`.
  static std::string textAfterEdit(const std::string& before, const ui::TextRange& range, const std::string& replacement);
  // Empty, or a whole number for integer attributes (type 6), a decimal number for the others.
  static bool acceptsText(std::int32_t attributeType, const std::string& text);
  // A stored bound as its field shows it: for integers the whole part ("" for 0), otherwise the
  // shortest decimal text that reads back as the same number, never with an exponent.
  static std::string displayableBound(double value, std::int32_t attributeType);

  ui::Label& lblTitleFrom() const { return *lblTitleFrom_; }
  ui::Label& lblTitleTo() const { return *lblTitleTo_; }
  ui::TextField& txtFrom() const { return *txtFrom_; }
  ui::TextField& txtTo() const { return *txtTo_; }

 private:
  std::shared_ptr<velmo::VLSearchParameters> search() const;
  std::int32_t attributeType() const;
  void setupUI();
  void setupField(ui::TextField& field, const std::string& name);
  void storeRange();

  std::shared_ptr<velmo::VLSearchParameters> searchParameters_;
  RowPtr categoryAttribute_;
  std::shared_ptr<ui::Label> lblTitleFrom_, lblTitleTo_;
  std::shared_ptr<ui::TextField> txtFrom_, txtTo_;
  // What the fields showed when the screen filled them, and the range behind it.
  std::string shownFrom_, shownTo_;
  velmo::VLRange shownRange_;
};

}  // namespace app
