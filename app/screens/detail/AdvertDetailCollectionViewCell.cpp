/*
 * Builds one pager page as a plain table with a single-row section per entry of displayableCells_,
 * which is always the whole kDetailCellDisplayOrder. Each identifier is registered with a factory
 * that reads environment_ when the cell is dequeued, so setEnvironment must come before the first
 * reload. The first setEnvironment also builds the banner footer. heightForRow measures rows
 * through heightOfSection, except the attribute row: its layout is computed once and parked in
 * attributeLayout_ for cellForRow in the same reload. setAdvertDetail collapses the description,
 * reloads, scrolls to the top, and hides or re-targets the banner.
 */
#include "app/screens/detail/AdvertDetailCollectionViewCell.h"

#include <algorithm>

#include "app/screens/detail/common/CustomDetailCell.h"
#include "app/screens/detail/gallery/DetailGalleryCell.h"
#include "app/screens/detail/gallery/DetailGalleryView.h"
#include "app/screens/detail/sections/DetailAttributeCell.h"
#include "app/screens/detail/sections/DetailContactSellerCell.h"
#include "app/screens/detail/sections/DetailDescriptionCell.h"
#include "app/screens/detail/sections/DetailMoreListingCell.h"
#include "app/screens/detail/sections/DetailMoreListingView.h"
#include "app/screens/detail/sections/DetailPhoneNumberCell.h"
#include "app/screens/detail/sections/DetailReportCell.h"
#include "app/screens/detail/sections/DetailSectionStyle.h"
#include "app/screens/detail/sections/DetailSharingCell.h"
#include "app/services/AdtechBannerView.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/AdvertDetailHelper.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/Window.h"
#include "velmo/models/adverts/VLAdvertDetail.h"

namespace app {
namespace {

// The row of the description in the display order.
constexpr int kDescriptionSection = 2;
// The width of the tablet's detail column, which the sections use in every orientation.
constexpr double kPadParentWidth = 304;

using SectionCellMaker = ui::TableViewCellPtr (*)(const std::string& id, const ScreenEnvironmentPtr& environment);

// One instantiation per cell class gives a plain function pointer, which sectionCellMaker can
// return from its switch.
template <class Cell>
ui::TableViewCellPtr makeSectionCell(const std::string& id, const ScreenEnvironmentPtr& environment) {
  return std::make_shared<Cell>(id, environment);
}

// The cells of the built sections; null for the others. The e-mail block (DetailContactEmailCell) has no
// id on this page, so it gets no row.
SectionCellMaker sectionCellMaker(DetailCellType type) {
  // The gallery has no case here because the constructor registers its factory separately.
  switch (type) {
    case DetailCellTypeAttribute: return &makeSectionCell<DetailAttributeCell>;
    case DetailCellTypeDescription: return &makeSectionCell<DetailDescriptionCell>;
    case DetailCellTypeSharing: return &makeSectionCell<DetailSharingCell>;
    case DetailCellTypeReport: return &makeSectionCell<DetailReportCell>;
    case DetailCellTypeContactSeller: return &makeSectionCell<DetailContactSellerCell>;
    case DetailCellTypeContactPhoneNumber: return &makeSectionCell<DetailPhoneNumberCell>;
    case DetailCellTypeMoreListing: return &makeSectionCell<DetailMoreListingCell>;
    default: return nullptr;
  }
}

// The style the sections' heights are measured in: the environment's texts (the keys without one).
DetailSectionStyle sectionStyle(ApplicationThemeDelegate& theme, const ui::TextMeasurer& measurer,
                                const ScreenEnvironment* environment) {
  std::function<std::string(const std::string&)> text;
  // With no environment, text stays an empty function.
  if (environment) text = [environment](const std::string& key) { return environment->text(key); };
  return DetailSectionStyle{theme, measurer, false, text};
}

}  // namespace

AdvertDetailCollectionViewCell::AdvertDetailCollectionViewCell(ApplicationThemeDelegate& appTheme)
    : BaseCollectionViewCell(appTheme) {
  setAccessibilityIdentifier("page");
  tableView_ = std::make_shared<ui::TableView>(ui::TableViewStyle::Plain);
  tableView_->setBackgroundColor(ui::Color::clear());
  tableView_->setBackgroundView(nullptr);
  tableView_->setSeparatorColor(ui::Color::clear());
  tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  tableView_->setShowsHorizontalScrollIndicator(false);
  tableView_->setShowsVerticalScrollIndicator(false);
  tableView_->setAllowsSelection(false);
  // Every type in the display order gets a registered identifier, so dequeueReusableCell in
  // cellForRow finds a factory for any displayable section.
  for (const auto type : kDetailCellDisplayOrder) {
    const std::string identifier = cellIdentifier(type);
    if (type == DetailCellTypeGallery) {
      // Cells are made while the table reloads for an advert, after the pager set the environment.
      tableView_->registerCell(identifier, [this](const std::string& id) -> ui::TableViewCellPtr {
        // The gallery cell gets environment_ as it stands, null included.
        return std::make_shared<DetailGalleryCell>(id, environment_);
      });
    } else {
      // Made when first dequeued, after the pager handed the page its environment.
      const auto make = sectionCellMaker(type);
      tableView_->registerCell(identifier, [this, make](const std::string& id) -> ui::TableViewCellPtr {
        // Without an environment a plain CustomDetailCell is made, so cellForRow still gets a cell
        // of the type it casts to.
        if (!environment_) return std::make_shared<CustomDetailCell>(id);
        return make(id, environment_);
      });
    }
  }
  // The page is both data source and delegate of its own table.
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  contentView().addSubview(tableView_);
  contentView().setBackgroundColor(theme()->backgroundColor());
}

AdvertDetailCollectionViewCell::~AdvertDetailCollectionViewCell() {
  // Cleared first, so no table callback reaches the page once its destruction has begun.
  tableView_->setDataSource(nullptr);
  tableView_->setDelegate(nullptr);
}

void AdvertDetailCollectionViewCell::setEnvironment(ScreenEnvironmentPtr environment) {
  // The footer is built only on the first environment. Later calls replace the environment but
  // keep the banner made for the first one.
  const bool first = !environment_;
  environment_ = std::move(environment);
  if (first) buildTableFooterView();
}

void AdvertDetailCollectionViewCell::setDetailViewController(std::weak_ptr<DetailActionHost> host) {
  host_ = std::move(host);
}

std::vector<DetailCellType> AdvertDetailCollectionViewCell::displayableCellsForAdvertDetail(
    const std::shared_ptr<velmo::VLAdvertDetail>&) {
  // The advert is not consulted: every page lists all sections in display order.
  return {kDetailCellDisplayOrder.begin(), kDetailCellDisplayOrder.end()};
}

const char* AdvertDetailCollectionViewCell::cellIdentifier(DetailCellType type) {
  switch (type) {
    case DetailCellTypeGallery: return "DetailGalleryCell";
    case DetailCellTypeAttribute: return "DetailAttributeCell";
    case DetailCellTypeDescription: return "DetailDescriptionCell";
    case DetailCellTypeSharing: return "DetailSharingCell";
    case DetailCellTypeContactSeller: return "DetailContactSellerCell";
    case DetailCellTypeContactPhoneNumber: return "DetailPhoneNumberCell";
    case DetailCellTypeMoreListing: return "DetailMoreListingCell";
    case DetailCellTypeReport: return "DetailReportCell";
  }
  // Reached only for a value outside the enumerators handled above.
  return "CustomDetailCell";
}

double AdvertDetailCollectionViewCell::heightOfSection(DetailCellType type,
                                                       const std::shared_ptr<velmo::VLAdvertDetail>& advert,
                                                       bool showAllDescription, double pageWidth,
                                                       ApplicationThemeDelegate& theme,
                                                       const ui::TextMeasurer& measurer,
                                                       const ScreenEnvironment* environment) {
  // The gallery, seller and more-listing sections are measured at the page width less 16 (375
  // gives 359), clamped at zero. The others get the full page width.
  const double sectionWidth = std::max(0.0, pageWidth - 16);
  const DetailSectionStyle style = sectionStyle(theme, measurer, environment);
  switch (type) {
    case DetailCellTypeGallery:
      return DetailGalleryView::heightOfGalleryViewInDetail(advert, sectionWidth, false, theme, measurer);
    case DetailCellTypeAttribute:
      return DetailAttributeCell::heightOfAttributeViewInDetail(advert, pageWidth, style);
    case DetailCellTypeDescription:
      return DetailDescriptionCell::heightOfDescriptionViewInDetail(advert, showAllDescription, pageWidth, style);
    case DetailCellTypeSharing:
      return DetailSharingCell::heightOfSharingViewInDetail(advert, pageWidth, style);
    case DetailCellTypeReport:
      return DetailReportCell::heightOfReportViewInDetail(advert, pageWidth, style);
    case DetailCellTypeContactSeller:
      // The seller block needs both an environment and an advert; without either, its row is 0
      // high.
      return environment && advert ? DetailContactSellerCell::heightOfContactSellerViewInDetail(
                                         advert, sectionWidth, advert->contactType(), *environment, measurer)
                                   : 0;
    case DetailCellTypeContactPhoneNumber:
      return DetailPhoneNumberCell::heightOfPhoneNumberViewInDetail(advert, theme);
    case DetailCellTypeMoreListing:
      return DetailMoreListingView::heightOfMoreListingViewInDetail(advert, sectionWidth, theme);
  }
  // Reached only for a type outside the switch.
  return 0;
}

void AdvertDetailCollectionViewCell::setAdvertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) {
  // Reset before the reload, so the new advert is measured with its description collapsed.
  showAllDescription_ = false;
  // The old advert is kept to decide below whether the banner must be re-targeted.
  const auto previous = advert_;
  advert_ = std::move(advert);
  displayableCells_ = displayableCellsForAdvertDetail(advert_);
  // The reload asks heightForRow, which parks the attribute layout, and then cellForRow, which
  // takes it.
  tableView_->reloadData();
  // Handed over within that reload only: later cells of the row lay the advert out as it is then.
  attributeLayout_.reset();
  // Jumps to the top without animation, so a reused page never opens partway down the previous
  // advert.
  tableView_->setContentOffset(tableView_->minimumContentOffset(), false);
  tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  // Prestige adverts drop the footer entirely and leave the banner untouched.
  isPrestige_ = advert_ && AdvertDetailHelper::isPrestigeAdvertDetail(advert_);
  if (isPrestige_) {
    tableView_->setTableFooterView(nullptr);
    return;
  }
  // With no banner (no environment yet, or none made) or no advert, nothing more is done.
  if (!banner_ || !advert_) return;
  // The same advert again keeps the banner as it is. A different one hides it until the fetch or
  // resize callback shows it.
  if (!previous || previous != advert_) {
    banner_->setHidden(true);
    banner_->setRootViewController(AdPlacementDetailFooter, advert_->category());
  }
}

void AdvertDetailCollectionViewCell::extendDescriptionView(bool extend) {
  showAllDescription_ = extend;
  // Only the description row is rebuilt, with a fade; heightForRow measures it again with the new
  // flag.
  tableView_->reloadRows({ui::IndexPath{kDescriptionSection, 0}}, ui::TableViewRowAnimation::Fade);
}

double AdvertDetailCollectionViewCell::screenWidth() const {
  // Uses the window's width when the environment has a window, else the cell's own width; rows are
  // measured at this width.
  if (environment_)
    if (auto* window = environment_->window()) return window->bounds().width();
  return bounds().width();
}

double AdvertDetailCollectionViewCell::bannerWidth() const {
  // On a tablet the banner takes the screen width; otherwise it takes the window's shorter side,
  // so an 812 x 375 window gives a 375-wide banner.
  if (environment_ && environment_->isPad()) return screenWidth();
  if (environment_)
    if (auto* window = environment_->window()) return std::min(window->bounds().width(), window->bounds().height());
  return screenWidth();
}

void AdvertDetailCollectionViewCell::buildTableFooterView() {
  // The banner and its delegate are made at most once; later calls only rebuild the footer around
  // the banner.
  if (!banner_ && environment_) {
    banner_ = environment_->makeBannerView(bannerWidth());
    if (banner_) {
      // Zero height until the ad reports its size through the resize callback.
      banner_->setFrame({0, 0, bannerWidth(), 0});
      banner_->setAccessibilityIdentifier("DetailFooterBanner");
      bannerDelegate_ = std::make_shared<AdtechBannerDelegate>();
      // The banner lives with this cell, so the cell outlives its calls.
      bannerDelegate_->didFetchAd = [this](bool success) { adtechBannerViewDidFetchAd(success); };
      bannerDelegate_->resizeAdtechBannerViewToSize = [this](double width, double height) {
        adtechBannerViewResize(width, height);
      };
      banner_->setDelegate(bannerDelegate_);
    }
  }
  if (!banner_) return;
  // A new footer is made on each call, as tall as the banner plus bigPadding; after a resize to
  // 50, the footer is 50 + bigPadding.
  auto footer = std::make_shared<ui::View>(
      ui::Rect{0, 0, bannerWidth(), banner_->frame().height() + theme()->bigPadding()});
  footer->setAccessibilityIdentifier("DetailFooter");
  footer->addSubview(banner_);
  tableView_->setTableFooterView(footer);
}

void AdvertDetailCollectionViewCell::adtechBannerViewDidFetchAd(bool success) {
  // Prestige pages ignore late callbacks, since their footer was removed.
  if (isPrestige_ || !banner_) return;
  // A failed fetch shrinks the banner to zero height and hides it; the footer keeps the height it
  // was built with.
  if (!success) updateViewHeight(*banner_, 0);
  banner_->setHidden(!success);
}

void AdvertDetailCollectionViewCell::adtechBannerViewResize(double, double height) {
  if (isPrestige_ || !banner_) return;
  // The order matters: the new height first, then a footer rebuilt at that height, then the banner
  // shown.
  updateViewHeight(*banner_, height);
  buildTableFooterView();
  banner_->setHidden(false);
}

void AdvertDetailCollectionViewCell::updateViewHeight(ui::View& view, double height) {
  auto frame = view.frame();
  // Only the height changes; the origin and width stay.
  frame.size.height = height;
  view.setFrame(frame);
}

void AdvertDetailCollectionViewCell::layoutSubviews() {
  BaseCollectionViewCell::layoutSubviews();
  tableView_->setFrame(contentView().bounds());
}

void AdvertDetailCollectionViewCell::prepareForReuse() { BaseCollectionViewCell::prepareForReuse(); }

int AdvertDetailCollectionViewCell::numberOfSections(ui::TableView&) {
  // One section per displayable type, each holding a single row.
  return static_cast<int>(displayableCells_.size());
}

int AdvertDetailCollectionViewCell::numberOfRows(ui::TableView&, int) { return 1; }

ui::TableViewCellPtr AdvertDetailCollectionViewCell::cellForRow(ui::TableView& tableView, ui::IndexPath indexPath) {
  // Out-of-range sections give null instead of indexing past the vector.
  if (indexPath.section < 0 || indexPath.section >= static_cast<int>(displayableCells_.size())) return nullptr;
  const auto type = displayableCells_[static_cast<std::size_t>(indexPath.section)];
  // A dequeued cell that is not a CustomDetailCell yields null.
  auto cell = std::dynamic_pointer_cast<CustomDetailCell>(tableView.dequeueReusableCell(cellIdentifier(type)));
  if (!cell) return nullptr;
  // The host is set on every dequeue, since a reused cell may have served another page.
  cell->setDetailViewController(host_);
  if (auto* description = dynamic_cast<DetailDescriptionCell*>(cell.get())) {
    // The description cell gets this page as its delegate, so its expand request reaches
    // extendDescriptionView.
    description->setDelegate(std::dynamic_pointer_cast<DetailDescriptionViewDelegate>(weak_from_this().lock()));
    description->setAdVertDetail(advert_, showAllDescription_);
  } else if (auto* attributes = dynamic_cast<DetailAttributeCell*>(cell.get());
             attributes && attributeLayout_ && attributeLayout_->advert == advert_) {
    // The rows laid out for this row's height a moment ago, in this reload: the same rows and height.
    auto kept = std::move(*attributeLayout_);
    // Reset right after the move: the moved-from optional would still test true and could be
    // handed to a later cell.
    attributeLayout_.reset();
    // The width travels with the layout, so the cell draws at the width it was measured at.
    attributes->setAdVertDetail(advert_, std::move(kept.layout), kept.width);
  } else {
    // Every other section, and an attribute cell without a matching kept layout, lays the advert
    // out itself.
    cell->setAdVertDetail(advert_);
  }
  // Reset on every dequeue: no accessory, no selection highlight, touches enabled.
  cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
  cell->setUserInteractionEnabled(true);
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  return cell;
}

double AdvertDetailCollectionViewCell::heightForRow(ui::TableView&, ui::IndexPath indexPath) {
  // Out-of-range sections get zero height.
  if (indexPath.section < 0 || indexPath.section >= static_cast<int>(displayableCells_.size())) return 0;
  // The shared layout is used only when the environment holds this same theme object (compared by
  // address); otherwise the attribute row is measured through heightOfSection like the others.
  if (displayableCells_[static_cast<std::size_t>(indexPath.section)] == DetailCellTypeAttribute && environment_ &&
      &environment_->theme() == theme()) {
    // Laid out once for both the height and the table the row's cell shows (made right after, in the
    // same reload): the rows read the advert's values and format its dates.
    auto [layout, width] = DetailAttributeCell::layoutOfAttributeViewInDetail(
        advert_, screenWidth(), sectionStyle(*theme(), ui::TextMeasurer::standard(), environment_.get()));
    // The height is read before the layout is moved into attributeLayout_.
    const double height = layout.height;
    // Kept together with its advert: cellForRow uses it only while advert_ is still that advert.
    attributeLayout_ = KeptAttributeLayout{advert_, std::move(layout), width};
    return height;
  }
  // Measured at the same screen width as the attribute row, with the standard text measurer.
  return heightOfSection(displayableCells_[static_cast<std::size_t>(indexPath.section)], advert_, showAllDescription_,
                         screenWidth(), *theme(), ui::TextMeasurer::standard(), environment_.get());
}

void AdvertDetailCollectionViewCell::willDisplayCell(ui::TableView&, ui::TableViewCell& cell, ui::IndexPath) {
  // Cells are cleared so the content view's background colour shows through the clear table.
  cell.setBackgroundColor(ui::Color::clear());
}

}  // namespace app
