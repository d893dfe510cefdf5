/*
 * Drives the contact card: a plain table with one row in each of three fixed sections, whose cells
 * are built once on first request and handed this controller as their action host along with the
 * advert. The table is created in viewDidLoad and inset by the theme's small padding in
 * viewDidLayoutSubviews. Row heights come from each section's static height function. Cells raise
 * actions through answers and perform; the e-mail and more-listings actions go through closeThen,
 * which removes the card before calling the opener with the advert. The opener is held weakly, so
 * once it is gone its calls are skipped.
 */
#include "app/screens/detail/DetailContactSellerViewController.h"

#include <algorithm>

#include "app/screens/detail/common/CustomDetailCell.h"
#include "app/screens/detail/sections/DetailContactSellerCell.h"
#include "app/screens/detail/sections/DetailMoreListingCell.h"
#include "app/screens/detail/sections/DetailPhoneNumberCell.h"
#include "app/services/TrackerManager.h"
#include "app/shell/Navigator.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/ThemeTypes.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/Window.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/lists/VLAdvertDetailList.h"

namespace app {

namespace {

// Event category for the tracking call sent each time the card appears.
constexpr const char* kCategory = "app_Interaction_PI-Detail";

}  // namespace

DetailContactSellerViewController::DetailContactSellerViewController(
    ScreenEnvironmentPtr environment, AdvertPtr advert, std::weak_ptr<DetailContactSellerViewDelegate> delegate)
    : BaseViewController(std::move(environment)), advert_(std::move(advert)), delegate_(std::move(delegate)) {}

// The table keeps plain pointers to this controller as data source and delegate, and the view
// hierarchy can hold the table longer than the controller lives. Clearing both pointers stops the
// table from calling back into a destroyed controller.
DetailContactSellerViewController::~DetailContactSellerViewController() {
  if (table_) {
    table_->setDataSource(nullptr);
    table_->setDelegate(nullptr);
  }
}

// Falls back in order: the theme's popup width on a tablet, then the window's width, then the
// loaded view's width, and 0 before any view exists. On a phone with a 375-wide window it returns
// 375 whatever the view's own size.
double DetailContactSellerViewController::cardWidth() const {
  if (env().isPad()) return env().theme().popupWidth();
  if (auto* window = env().window()) return window->bounds().width();
  auto* own = viewIfLoaded();
  return own ? own->bounds().width() : 0;
}

void DetailContactSellerViewController::viewDidLoad() {
  // The cancel callback captures only a weak link. The button, owned through the navigation item,
  // therefore does not keep the controller alive, and a tap after the controller is gone does
  // nothing.
  std::weak_ptr<DetailContactSellerViewController> weak = selfAs<DetailContactSellerViewController>();
  navigationItem().setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(
      text("apps.action.cancel"), ui::BarButtonItemStyle::Plain, [weak](ui::BarButtonItem&) {
        if (auto self = weak.lock()) self->dismiss();
      }));
  BaseViewController::viewDidLoad();
  setTitle(text("apps.contactinfo"));

  auto& theme = env().theme();
  // Created at the view's current bounds; viewDidLayoutSubviews gives it the padded frame once
  // layout runs.
  table_ = std::make_shared<ui::TableView>(view()->bounds(), ui::TableViewStyle::Plain);
  table_->setAccessibilityIdentifier("contactSellerViewTableView");
  table_->setBackgroundColor(ui::Color::clear());
  table_->setBackgroundView(std::make_shared<ui::ImageView>(theme.image(ImageTypeBgContact)));
  table_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  table_->setShowsHorizontalScrollIndicator(false);
  table_->setShowsVerticalScrollIndicator(false);
  // From here on the table asks this controller for its sections, rows, heights and cells.
  table_->setDataSource(this);
  table_->setDelegate(this);
  view()->addSubview(table_);
}

void DetailContactSellerViewController::viewDidLayoutSubviews() {
  BaseViewController::viewDidLayoutSubviews();
  // The sections stand at x 0 in the card, each the card's width less two small paddings wide: the table
  // keeps a small padding on either side.
  const auto bounds = view()->bounds();
  const double inset = env().theme().smallPadding();
  // The width is clamped at 0, so a view narrower than two paddings gets an empty table rather
  // than a negative width. With bounds 320 wide and a padding of 5, the frame is x 5 and width
  // 310.
  const ui::Rect frame{bounds.x() + inset, bounds.y(), std::max(0.0, bounds.width() - 2 * inset), bounds.height()};
  // Setting the frame only when it changed avoids relaying out the table on every layout pass.
  if (table_ && table_->frame() != frame) table_->setFrame(frame);
}

void DetailContactSellerViewController::viewDidAppear(bool animated) {
  BaseViewController::viewDidAppear(animated);
  // The open event is sent only when a tracker exists. It carries the search parameters of the
  // current advert list when there is one, otherwise null.
  if (auto* tracker = env().tracker()) {
    auto list = env().context()->advertDetailList();
    tracker->trackGoogleEvent(kCategory, std::string("Open_ContactCard"), std::nullopt,
                              list ? list->searchParameters() : nullptr, advert_);
  }
}

void DetailContactSellerViewController::dismiss() {
  // The card does not close itself here; it asks the opener, and nothing happens when the opener
  // is gone.
  if (auto delegate = delegate_.lock()) delegate->detailContactSellerViewDidClose(*this);
}

void DetailContactSellerViewController::closeThen(void (DetailContactSellerViewDelegate::*then)(const AdvertPtr&)) {
  // The callback gets its own copies of the weak delegate and the advert, so it never reaches
  // through this controller, which may already be released when the dismissal finishes.
  std::weak_ptr<DetailContactSellerViewDelegate> delegate = delegate_;
  auto advert = advert_;
  auto call = [delegate, advert, then] {
    if (auto d = delegate.lock()) ((*d).*then)(advert);
  };
  // The card is gone before the opener acts, so that what the opener shows next is its own to present.
  if (env().isPad()) {
    // A tablet popup leaves at once (its slide-out runs on without it).
    env().navigator().close(*this);
    // On the tablet the opener is called right after the navigator closes the card, without
    // waiting for the slide-out to end.
    call();
    return;
  }
  // On the phone the opener is called as the completion of an unanimated dismissal.
  dismissViewController(false, call);
}

void DetailContactSellerViewController::buttonEmailTapped() {
  closeThen(&DetailContactSellerViewDelegate::detailContactSellerOpenEmailContact);
}

void DetailContactSellerViewController::buttonMoreListingsTapped() {
  closeThen(&DetailContactSellerViewDelegate::detailSellerMoreListing);
}

// Every other action returns false, so a section's executeMethod reports it as not performed.
bool DetailContactSellerViewController::answers(DetailAction action) const {
  // The phone section calls by itself; the external contact link has no handler on the card.
  return action == DetailAction::ButtonEmailTapped || action == DetailAction::ButtonMoreListingsTapped;
}

void DetailContactSellerViewController::perform(DetailAction action, const DetailActionArgument&) {
  // Anything that answers rejects is ignored here too.
  if (action == DetailAction::ButtonEmailTapped) buttonEmailTapped();
  else if (action == DetailAction::ButtonMoreListingsTapped) buttonMoreListingsTapped();
}

// ---- table ----

ui::TableViewCellPtr DetailContactSellerViewController::sectionCell(std::size_t section) {
  // Cells are made lazily, one per section, and kept in cells_ for the card's life, so the table
  // gets the same cell each time instead of dequeuing. Any section type other than the first two
  // gets the more-listings cell.
  if (!cells_[section]) {
    switch (kSections[section]) {
      case DetailCellTypeContactSeller:
        cells_[section] = std::make_shared<DetailContactSellerCell>("DetailContactSellerCell", environment());
        break;
      case DetailCellTypeContactPhoneNumber:
        cells_[section] = std::make_shared<DetailPhoneNumberCell>("DetailPhoneNumberCell", environment());
        break;
      default:
        cells_[section] = std::make_shared<DetailMoreListingCell>("DetailMoreListingCell", environment());
        break;
    }
  }
  return cells_[section];
}

int DetailContactSellerViewController::numberOfSections(ui::TableView&) { return static_cast<int>(kSections.size()); }

// Each of the three sections holds exactly one row.
int DetailContactSellerViewController::numberOfRows(ui::TableView&, int) { return 1; }

ui::TableViewCellPtr DetailContactSellerViewController::cellForRow(ui::TableView&, ui::IndexPath indexPath) {
  // Index paths outside the three single-row sections get no cell.
  if (indexPath.section < 0 || indexPath.section >= static_cast<int>(kSections.size()) || indexPath.row != 0)
    return nullptr;
  // If a section cell is not a CustomDetailCell, the cast yields null and so does the method.
  auto cell = std::dynamic_pointer_cast<CustomDetailCell>(sectionCell(static_cast<std::size_t>(indexPath.section)));
  if (!cell) return nullptr;
  // Host, background flag and advert are set again on every request because the cached cells are
  // handed out repeatedly. The cell keeps the host only weakly.
  cell->setDetailViewController(std::static_pointer_cast<DetailActionHost>(selfAs<DetailContactSellerViewController>()));
  cell->isClearBackground = false;
  cell->setAdVertDetail(advert_);
  return cell;
}

double DetailContactSellerViewController::heightForRow(ui::TableView& tableView, ui::IndexPath indexPath) {
  // Out-of-range paths fall back to the table's default row height; with no advert every row is 0
  // tall.
  if (indexPath.section < 0 || indexPath.section >= static_cast<int>(kSections.size()) || indexPath.row != 0)
    return tableView.rowHeight();
  if (!advert_) return 0;
  auto& theme = env().theme();
  switch (kSections[static_cast<std::size_t>(indexPath.section)]) {
    case DetailCellTypeContactSeller:
      // The seller section is measured at the card width less two small paddings, matching the
      // table's padded width. A 375 card with a padding of 5 gives 365.
      return DetailContactSellerCell::heightOfContactSellerViewInDetail(
          advert_, cardWidth() - 2 * theme.smallPadding(), advert_->contactType(), env(), ui::TextMeasurer::standard());
    case DetailCellTypeContactPhoneNumber:
      return DetailPhoneNumberCell::heightOfPhoneNumberViewInDetail(advert_, theme);
    default:
      return DetailMoreListingCell::heightOfSellerAddressViewInDetail(advert_, env());
  }
}

void DetailContactSellerViewController::willDisplayCell(ui::TableView&, ui::TableViewCell& cell, ui::IndexPath) {
  // Each row is cleared on display so the table's background image shows through.
  cell.setBackgroundColor(ui::Color::clear());
  cell.setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

std::optional<ui::IndexPath> DetailContactSellerViewController::willSelectRow(ui::TableView&, ui::IndexPath) {
  // Returning no index path blocks selection of every row; the sections' own buttons carry the
  // actions.
  return std::nullopt;
}

}  // namespace app
