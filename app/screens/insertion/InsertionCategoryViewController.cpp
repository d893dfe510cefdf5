/*
 * Shows a fixed category screen: a table of kRows identical rows, a header title and a footer
 * offering manual selection. viewDidLoad registers a plain cell factory under kCellIdentifier and
 * then builds the header and footer once. cellForRow dequeues that cell and sets its fixed text.
 * No target is added to the select button here.
 */
#include "app/screens/insertion/InsertionCategoryViewController.h"

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

namespace app {

namespace {
constexpr double kLabelHeight = 24;
constexpr double kButtonHeight = 36;
}  // namespace

InsertionCategoryViewController::InsertionCategoryViewController(ScreenEnvironmentPtr environment)
    : BaseTableViewController(std::move(environment), ui::TableViewStyle::Plain),
      lblTitle_(std::make_shared<ui::Label>()),
      lblNoMatching_(std::make_shared<ui::Label>()),
      lblCategoryManual_(std::make_shared<ui::Label>()),
      btnSelect_(std::make_shared<ui::Button>(ui::ButtonType::Custom)) {}

void InsertionCategoryViewController::viewDidLoad() {
  BaseTableViewController::viewDidLoad();
  // The cell has to be registered before the first dequeue in cellForRow; the factory makes
  // Default-style cells.
  tableView().registerCell(kCellIdentifier, [](const std::string& identifier) -> ui::TableViewCellPtr {
    return std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, identifier);
  });
  setupUI();
}

void InsertionCategoryViewController::setupUI() {
  auto& theme = env().theme();
  navigationItem().setTitle("Kategorien");
  lblTitle_->setText("KATEGORIE VORSCHILAGE");
  lblNoMatching_->setText("Keine passenden Kategorien?");
  lblCategoryManual_->setText("Kategorie manuell");
  btnSelect_->setTitle("auswahlen", ui::StateNormal);
  btnSelect_->setTitleColor(theme.secondaryBlueColor(), ui::StateNormal);
  btnSelect_->setTitleFont(theme.lightFont14());
  for (auto* label : {lblTitle_.get(), lblNoMatching_.get(), lblCategoryManual_.get()}) {
    label->setFont(theme.lightFont14());
    label->setTextColor(theme.mainTextColor());
  }
  // This has to follow the loop, which gave every label the light font: only the title turns bold.
  lblTitle_->setFont(theme.boldFont14());

  // The width is read once, so the header and footer are sized to the view as it is at load.
  const double width = view()->bounds().size.width;
  const double pad = theme.bigPadding();
  // Header height is pad + 24 + pad/2; if bigPadding were 16 that is 16 + 24 + 8 = 48.
  auto header = std::make_shared<ui::View>(ui::Rect{0, 0, width, pad + kLabelHeight + pad / 2});
  lblTitle_->setFrame({pad, pad, width - 2 * pad, kLabelHeight});
  header->addSubview(lblTitle_);
  tableView().setTableHeaderView(header);

  // Footer height is 2 * pad + 48 + 36; with a pad of 16 it is 116, which leaves one pad below the
  // button row.
  auto footer = std::make_shared<ui::View>(ui::Rect{0, 0, width, 2 * pad + 2 * kLabelHeight + kButtonHeight});
  lblNoMatching_->setFrame({pad, pad, width - 2 * pad, kLabelHeight});
  // The manual label takes the left half of the row; the button takes the right half and stops one
  // pad short of the right edge.
  lblCategoryManual_->setFrame({pad, pad + kLabelHeight, width / 2, kButtonHeight});
  btnSelect_->setFrame({width / 2, pad + kLabelHeight, width / 2 - pad, kButtonHeight});
  footer->addSubview(lblNoMatching_);
  footer->addSubview(lblCategoryManual_);
  footer->addSubview(btnSelect_);
  tableView().setTableFooterView(footer);
}

int InsertionCategoryViewController::numberOfRows(ui::TableView&, int) { return kRows; }

ui::TableViewCellPtr InsertionCategoryViewController::cellForRow(ui::TableView& table, ui::IndexPath) {
  // A null cell is passed back as it is, with no text set.
  auto cell = table.dequeueReusableCell(kCellIdentifier);
  if (cell) cell->textLabel()->setText("Immmobilien");
  return cell;
}

}  // namespace app
