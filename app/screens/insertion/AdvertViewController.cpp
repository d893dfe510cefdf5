/*
 * Builds and lays out the screen shown once an advert is live: a themed banner button, a two-row
 * table (summary, then promotion) and two buttons that report the member's choice to the delegate
 * and then dismiss the screen. setupUI runs once from viewDidLoad and fills layout_, the list of
 * cell identifiers that numberOfRows, cellForRow and the layout pass all read. Each viewWillAppear
 * starts a new detail fetch for the stored advert and observes it; a successful fetch reloads the
 * table and asks for layout, because the summary's height depends on the title.
 * viewDidLayoutSubviews sizes the table to the sum of its row heights and stacks the two buttons
 * right below it.
 */
#include "app/screens/insertion/AdvertViewController.h"

#include <algorithm>

#include "app/screens/insertion/AdvertEditingTableViewCell.h"
#include "app/screens/insertion/BaseAdvertTableViewCell.h"
#include "app/shell/ThemedCells.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "platform/ui/Button.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/adverts/VLAdvertDetail.h"

namespace app {

namespace {

constexpr std::int32_t kLiveButtonType = 36;
constexpr std::int32_t kShowMyAdsButtonType = 34;
constexpr std::int32_t kCreateAdButtonType = 35;

// Registers a cell class built in code (CellStep::Construct) under its own nameOfCell identifier,
// which is the same string that layout_ later dequeues with.
template <class Cell>
void registerCodeCell(ui::TableView& table, ApplicationThemeDelegate& theme) {
  registerThemedCell<Cell>(table, Cell::nameOfCell(), theme, CellStep::Construct);
}

}  // namespace

AdvertViewController::AdvertViewController(ScreenEnvironmentPtr environment)
    : BaseViewController(std::move(environment)) {}

// The table was handed this object as a raw pointer in setupUI, so both links are cleared in case
// the table outlives the controller.
AdvertViewController::~AdvertViewController() {
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setDelegate(nullptr);
  }
}

void AdvertViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setupUI();
}

void AdvertViewController::setupUI() {
  setTitle(text("#Inserate"));
  auto& theme = env().theme();
  auto v = view();
  v->setBackgroundColor(theme.backgroundColor());
  // The controller owns the buttons and the buttons own these lambdas, so the lambdas capture a
  // weak pointer; a strong one would form a cycle, and a tap after destruction does nothing.
  std::weak_ptr<AdvertViewController> weak = selfAs<AdvertViewController>();

  btnLive_ = std::make_shared<ui::Button>(ui::Rect{});
  theme.setupImageTextButton(btnLive_.get(), kLiveButtonType, ui::StateNormal);
  btnLive_->setAccessibilityIdentifier("advertIsLive");
  v->addSubview(btnLive_);

  tableView_ = std::make_shared<ui::TableView>(v->bounds(), ui::TableViewStyle::Plain);
  tableView_->setSeparatorInset({0, 0, 0, 0});
  tableView_->setSeparatorColor(theme.tableViewCellSeparatorColor());
  tableView_->setBackgroundColor(ui::Color::clear());
  registerCodeCell<AdvertEditingTableViewCell>(*tableView_, env().theme());
  registerCodeCell<PromotionCell>(*tableView_, env().theme());
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  v->addSubview(tableView_);

  btnShowMyAds_ = std::make_shared<ui::Button>(ui::Rect{});
  theme.setupButton(btnShowMyAds_.get(), kShowMyAdsButtonType, ui::StateNormal);
  btnShowMyAds_->setTitle(text("#Meine Inserate"), ui::StateNormal);
  btnShowMyAds_->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
    if (auto self = weak.lock()) self->openMyAds();
  });
  v->addSubview(btnShowMyAds_);

  btnCreateAd_ = std::make_shared<ui::Button>(ui::Rect{});
  theme.setupButton(btnCreateAd_.get(), kCreateAdButtonType, ui::StateNormal);
  btnCreateAd_->setTitle(text("#Weiteres Inserat erstellen"), ui::StateNormal);
  btnCreateAd_->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
    if (auto self = weak.lock()) self->createNewAd();
  });
  v->addSubview(btnCreateAd_);

  // Row 0 is the summary and row 1 the promotion; heightForRow relies on this order by treating
  // row 0 as the summary and every other row as the promotion.
  layout_ = {AdvertEditingTableViewCell::nameOfCell(), PromotionCell::nameOfCell()};
}

void AdvertViewController::viewDidLayoutSubviews() {
  BaseViewController::viewDidLayoutSubviews();
  if (!tableView_) return;
  auto& theme = env().theme();
  const auto b = view()->bounds();
  const double pad = theme.bigPadding();
  const double small = theme.smallPadding();
  // Clamped at zero so that a view narrower than two paddings gives the buttons zero width rather
  // than a negative one.
  const double width = std::max(0.0, b.size.width - 2 * pad);
  // The banner on top, the rows under it, the two ways back right under the rows (at the bottom when the
  // rows need all the room): no empty band between the promotion box and the buttons.
  btnLive_->setFrame({pad, pad, width, kButtonHeight});
  const double tableY = pad + kButtonHeight + pad;
  const double tableWidth = b.size.width;
  // The old width is read before the move so a width change can be detected; the height is kept
  // for now because it is recomputed from the rows below.
  const auto before = tableView_->frame().size.width;
  tableView_->setFrame({0, tableY, tableWidth, tableView_->frame().size.height});
  // The promotion row's height follows the width.
  if (before != tableWidth) tableView_->reloadData();
  double rows = 0;
  // Row heights are summed with the table's new width from the frame just set; for example, a
  // summary of 81 plus a promotion row of 120 gives 201.
  for (int row = 0; row < static_cast<int>(layout_.size()); ++row) rows += heightForRow(*tableView_, {0, row});
  const double buttons = kButtonHeight + small + kButtonHeight;
  // The table gets its content height, but never more than what is left above the two buttons and
  // the bottom padding. With pad 16 and small 8, tableY is 76, the buttons take 96, and a view 600
  // tall caps the table at 600-16-96-16-76 = 396, so 201 stays 201 while 500 becomes 396.
  const double tableHeight = std::clamp(rows, 0.0, std::max(0.0, b.size.height - pad - buttons - pad - tableY));
  tableView_->setFrame({0, tableY, tableWidth, tableHeight});
  // The buttons follow the table directly, so no empty band can open between the rows and the
  // buttons.
  const double showY = tableY + tableHeight + pad;
  btnShowMyAds_->setFrame({pad, showY, width, kButtonHeight});
  btnCreateAd_->setFrame({pad, showY + kButtonHeight + small, width, kButtonHeight});
}

void AdvertViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // advertDetail_ is still null if the opener has not set it; the fetch then returns at once.
  asyncGetAdvertDetail(advertDetail_);
}

void AdvertViewController::asyncGetAdvertDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert) {
  if (!advert) return;
  using Advert = velmo::VLAdvertDetail;
  // Every outcome drops the observation, so it lasts for this one fetch only.
  auto finish = [](AdvertViewController& self) { self.getAdvertDetailObservation_.reset(); };
  // The observer is registered before the fetch is started, so an answer that comes back
  // immediately is still observed.
  getAdvertDetailObservation_ = kit::Observation::observe(
      advert, &Advert::addObserverForGetAdvertDetailOperation,
      &Advert::removeObserverForGetAdvertDetailOperation,
      kit::Observation::bind(selfAs<AdvertViewController>(),
                             kit::OwnerCallbacks<AdvertViewController>{
                                 .success =
                                     [finish](AdvertViewController& self, const auto&, std::int32_t) {
                                       self.tableView_->reloadData();
                                       // The refreshed title may take another number of lines.
                                       self.view()->setNeedsLayout();
                                       finish(self);
                                     },
                                 // A failed refresh leaves the summary as it was.
                                 .failure = [finish](AdvertViewController& self, const auto&, std::int32_t,
                                                     const kit::DVOptionalError&) { finish(self); },
                                 .cancellation = [finish](AdvertViewController& self) { finish(self); }}));
  advert->asyncGetAdvertDetail();
}

int AdvertViewController::numberOfRows(ui::TableView&, int) { return static_cast<int>(layout_.size()); }

ui::TableViewCellPtr AdvertViewController::cellForRow(ui::TableView& table, ui::IndexPath indexPath) {
  // A row outside layout_ gets no cell.
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(layout_.size())) return nullptr;
  auto cell = table.dequeueReusableCell(layout_[static_cast<size_t>(indexPath.row)]);
  // Only the summary cell receives the advert and the clock; the promotion cell is returned as
  // dequeued. Without a context, no time is set on the cell.
  if (auto* summary = dynamic_cast<AdvertEditingTableViewCell*>(cell.get())) {
    if (env().hasContext()) summary->setNow(env().context()->now());
    summary->setData(advertDetail_);
  }
  return cell;
}

double AdvertViewController::heightForRow(ui::TableView& table, ui::IndexPath indexPath) {
  // The summary grows by a line where the advert's title needs two: it is never cut.
  if (indexPath.row == 0)
    return BaseAdvertTableViewCell::heightShowingTitle(env().theme(), advertDetail_, table.bounds().size.width,
                                                       kSummaryHeight);
  // Every row other than 0 is the promotion row, whose height depends on the table's width; this
  // is why a width change makes viewDidLayoutSubviews reload the table.
  return PromotionCell::heightOfCellWithParentWidth(env().theme(), table.bounds().size.width);
}

// Returning nullopt refuses selection for every row.
std::optional<ui::IndexPath> AdvertViewController::willSelectRow(ui::TableView&, ui::IndexPath) {
  return std::nullopt;
}

void AdvertViewController::openMyAds() {
  // The delegate hears first: the form empties and switches tabs while this screen still covers it.
  if (auto delegate = delegate_.lock()) delegate->openMyAds();
  dismissViewController(true);
}

void AdvertViewController::createNewAd() {
  // Same order as openMyAds: the delegate is told first, then the screen dismisses itself.
  if (auto delegate = delegate_.lock()) delegate->createNewAd();
  dismissViewController(true);
}

void AdvertViewController::promoteAdvert() { promoteForAdvert(); }

}  // namespace app
