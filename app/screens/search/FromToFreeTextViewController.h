#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/screens/routes/RefusedRange.h"
#include "app/shell/BaseTableViewController.h"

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

// Types both bounds of a numeric range. Every keystroke stays: each field's text is read as the insertion
// form reads a number (TypedNumber: "12,50" is 12.5, "1 250" and "1'250" are 1250), and when editing ends
// in either field the bounds read go into the search it is handed (swapped when from > to > 0). A text
// that is no number, a fraction for a whole-number attribute, a price with more than two decimals or a
// bound outside the search's range (below 0, or longer than the search can send exactly) is refused
// whole: the field turns red with a line under it saying what it needs, its bound stays as the search
// holds it, and the opener is told the text refused, so that the form keeps it to show and to refuse a
// search with; handed such texts again, the screen shows them with why. A bound whose field still shows
// what the screen put there keeps its stored value too. Main thread.
class FromToFreeTextViewController : public BaseTableViewController {
 public:
  using RowPtr = std::shared_ptr<velmo::VLCategoryAttribute>;

  using LeaveHandler = std::function<void(const RefusedRange& refused)>;

  // Without a search the screen writes into the default list's search. `refused`: the texts refused when
  // the member last left, shown instead of the bounds held; `left` is told the texts refused each time a
  // field is left.
  FromToFreeTextViewController(ScreenEnvironmentPtr environment, std::shared_ptr<velmo::VLSearchParameters> search,
                               RowPtr row, RefusedRange refused = {}, LeaveHandler left = {});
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
  // Why the text typed as a bound of the row's range is refused, from the text database (`lookup`); empty
  // when it is taken.
  static std::string boundRefusal(const std::string& text, const RowPtr& row,
                                  const std::function<std::string(const std::string& key)>& lookup);
  // A stored bound as its field shows it: for integers the whole part ("" for 0), otherwise the
  // shortest decimal text that reads back as the same number, never with an exponent.
  static std::string displayableBound(double value, std::int32_t attributeType);

  ui::Label& lblTitleFrom() const { return *lblTitleFrom_; }
  ui::Label& lblTitleTo() const { return *lblTitleTo_; }
  ui::TextField& txtFrom() const { return *txtFrom_; }
  ui::TextField& txtTo() const { return *txtTo_; }
  // Under each field: why its text is refused as it stands; empty while it is a number (or, as it is
  // typed, may still become one).
  ui::Label& lblRefusedFrom() const { return *lblRefusedFrom_; }
  ui::Label& lblRefusedTo() const { return *lblRefusedTo_; }

 private:
  std::shared_ptr<velmo::VLSearchParameters> search() const;
  std::int32_t attributeType() const;
  void setupUI();
  void setupField(ui::TextField& field, ui::Label& line, const std::string& name);
  bool isWhole() const;
  // Why the text is refused; empty when it is a number (or, while typing, may still become one).
  std::string refusalOf(const std::string& text, bool typing) const;
  // The field red with the line under it, or as usual for an empty refusal.
  void showRefusal(ui::TextField& field, ui::Label& line, const std::string& refusal);
  void storeRange();

  std::shared_ptr<velmo::VLSearchParameters> searchParameters_;
  RowPtr categoryAttribute_;
  std::shared_ptr<ui::Label> lblTitleFrom_, lblTitleTo_;
  std::shared_ptr<ui::TextField> txtFrom_, txtTo_;
  std::shared_ptr<ui::Label> lblRefusedFrom_, lblRefusedTo_;
  // What the fields showed when the screen filled them.
  std::string shownFrom_, shownTo_;
  RefusedRange refused_;
  LeaveHandler left_;
};

}  // namespace app
