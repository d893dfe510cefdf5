/*
 * Builds a one-section table of link rows, each with a title key and a link key chosen for the
 * device family, and opens the row's link in the browser when it is selected. viewDidLoad sets up
 * the table and its footer note first, then the rows. The footer is measured again on every
 * layout, but only when the table's width has changed or the footer is not yet attached.
 */
#include "app/screens/feedback/AboutViewController.h"

#include "app/shell/ExternalLinkCell.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/Helper.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

namespace app {

AboutViewController::AboutViewController(ScreenEnvironmentPtr environment)
    : BaseTableViewController(std::move(environment), ui::TableViewStyle::Plain) {}

AboutViewController::~AboutViewController() = default;

void AboutViewController::viewDidLoad() {
  BaseTableViewController::viewDidLoad();
  setupUI();
  setupData();
}

void AboutViewController::setupUI() {
  auto& theme = env().theme();
  setTitle(text("apps.about"));
  auto& table = tableView();
  // The factory holds the theme by reference and wakes each new cell before the table uses it.
  table.registerCell(ExternalLinkCell::nameOfCell(), [&theme](const std::string&) -> ui::TableViewCellPtr {
    auto cell = std::make_shared<ExternalLinkCell>(theme);
    cell->awakeFromNib();
    return cell;
  });
  table.setBackgroundColor(theme.backgroundColor());
  table.setSeparatorColor(theme.tableViewCellSeparatorColor());

  // The note under the list, as high as its text needs.
  footer_ = std::make_shared<ui::Label>();
  footer_->setFont(theme.lightFont14());
  footer_->setTextColor(theme.secondaryTextColor());
  footer_->setNumberOfLines(0);
  footer_->setText(text("apps.message.gotoweb"));
  footerView_ = std::make_shared<ui::View>();
  footerView_->addSubview(footer_);
  layoutFooter();
}

void AboutViewController::viewDidLayoutSubviews() {
  BaseTableViewController::viewDidLayoutSubviews();
  layoutFooter();
}

void AboutViewController::layoutFooter() {
  // Measured again whenever the table's width changes: the view is loaded wider than the tablet's column
  // it ends up in, and a height taken then would cut the note to one line.
  if (!footer_ || !footerView_) return;
  auto& table = tableView();
  const double width = table.bounds().width();
  // A zero width (not laid out yet) is skipped, and so is a repeat: the same width with this
  // footer already attached does nothing.
  if (width <= 0 || (footerWidth_ == width && table.tableFooterView() == footerView_)) return;
  footerWidth_ = width;
  const double big = env().theme().bigPadding();
  // The text is measured inside both side paddings; for example, a width of 320 with a big padding
  // of 16 measures it at 288 wide.
  const double height = Helper::heightForText(footer_->text(), width - 2 * big, footer_->font());
  footer_->setFrame({big, big, width - 2 * big, height});
  // The container adds a big padding above and below the label, so a 40-high text with padding 16
  // gives a 72-high footer.
  footerView_->setFrame({0, 0, width, height + 2 * big});
  // Setting the footer again after a resize makes the table take its new height.
  table.setTableFooterView(footerView_);
}

void AboutViewController::setupData() {
  // The rows are built only once; later calls keep them.
  if (!dataInfo_.empty()) return;
  // Web links come per device family: the key's last part.
  const std::string device = env().isPad() ? "tablet" : "phone";
  // On a tablet, for example, the conditions row opens the text behind
  // "apps.links.conditions.tablet".
  dataInfo_ = {
      {"apps.conditions", "apps.links.conditions." + device}, {"apps.tariff", "apps.links.tariff." + device},
      {"apps.safety", "apps.links.security." + device},       {"apps.faq", "apps.links.faq." + device},
      {"apps.imprint", "apps.links.imprint." + device},
  };
}

// The key is resolved to its text, and that text is the address that gets opened.
void AboutViewController::buttonLinkTapped(const Row& row) { Helper::openURL(text(row.KeyAboutButtonLink)); }

int AboutViewController::numberOfSections(ui::TableView&) { return 1; }

int AboutViewController::numberOfRows(ui::TableView&, int) { return static_cast<int>(dataInfo_.size()); }

ui::TableViewCellPtr AboutViewController::cellForRow(ui::TableView& table, ui::IndexPath indexPath) {
  auto cell = std::dynamic_pointer_cast<ExternalLinkCell>(table.dequeueReusableCell(ExternalLinkCell::nameOfCell()));
  // at throws for a row outside the list; a dequeued cell of another type is returned untitled as
  // null.
  if (cell) cell->setTitleForCell(text(dataInfo_.at(static_cast<size_t>(indexPath.row)).KeyAboutButtonTitle));
  return cell;
}

double AboutViewController::heightForRow(ui::TableView&, ui::IndexPath) { return ExternalLinkCell::cellHeight(); }

// Each section ends in a footer one point high.
double AboutViewController::heightForFooter(ui::TableView&, int) { return 1; }

void AboutViewController::didSelectRow(ui::TableView&, ui::IndexPath indexPath) {
  // Rows outside the list are ignored.
  if (indexPath.row >= 0 && indexPath.row < static_cast<int>(dataInfo_.size()))
    buttonLinkTapped(dataInfo_[static_cast<size_t>(indexPath.row)]);
}

}  // namespace app
