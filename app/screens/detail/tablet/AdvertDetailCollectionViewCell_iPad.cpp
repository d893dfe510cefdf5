/*
 * Lays out one advert page inside a collection cell. A background scroll view, inset by the side
 * margin, holds a non-scrolling content view. A full-width header goes into that content view,
 * with two columns of section views under it. setAdvertDetail resets the scroll offset and runs
 * layoutPage, which does nothing until an environment is set; layoutPage records the bottom of
 * each column in leftOffset_ and rightOffset_, and updateContentHeight sizes the content and the
 * scroll range from the taller of the two. heightOfDescriptionViewChanged later shifts only the
 * left column when the description opens or closes.
 */
#include "app/screens/detail/tablet/AdvertDetailCollectionViewCell_iPad.h"

#include <algorithm>

#include "app/screens/detail/sections/DetailAttributeView.h"
#include "app/screens/detail/sections/DetailContactSellerView.h"
#include "app/screens/detail/sections/DetailDescriptionView.h"
#include "app/screens/detail/sections/DetailMoreListingView.h"
#include "app/screens/detail/sections/DetailPhoneNumberView.h"
#include "app/screens/detail/sections/DetailReportView.h"
#include "app/screens/detail/sections/DetailSectionStyle.h"
#include "app/screens/detail/sections/DetailSharingView.h"
#include "app/screens/detail/tablet/CustomDetailContentScrollView.h"
#include "app/screens/detail/tablet/DetailHeaderView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextMeasurer.h"
#include "velmo/models/adverts/VLAdvertDetail.h"

namespace app {

AdvertDetailCollectionViewCell_iPad::AdvertDetailCollectionViewCell_iPad(ApplicationThemeDelegate& appTheme)
    : BaseCollectionViewCell(appTheme) {
  // The background scroll view is made once here; it bounces vertically even when the page is
  // shorter than the cell, and the content view is added to it later by layoutPage.
  setAccessibilityIdentifier("page");
  backgroundScrollView_ = std::make_shared<ui::ScrollView>();
  backgroundScrollView_->setAccessibilityIdentifier("pageScroll");
  backgroundScrollView_->setBackgroundColor(ui::Color::clear());
  backgroundScrollView_->setShowsHorizontalScrollIndicator(false);
  backgroundScrollView_->setShowsVerticalScrollIndicator(false);
  backgroundScrollView_->setAlwaysBounceVertical(true);
  contentView().addSubview(backgroundScrollView_);
}

AdvertDetailCollectionViewCell_iPad::~AdvertDetailCollectionViewCell_iPad() = default;

const ui::TextMeasurer& AdvertDetailCollectionViewCell_iPad::measurer() const {
  // Without a measurer set, the platform's standard one is used; the cell keeps only a pointer, so
  // a measurer that was set must outlive the cell.
  return measurer_ ? *measurer_ : ui::TextMeasurer::standard();
}

double AdvertDetailCollectionViewCell_iPad::pageWidth() const { return bounds().width(); }

double AdvertDetailCollectionViewCell_iPad::widthOfContentView() const {
  // Example: a page 1024 wide gives (1024 - 16) * 0.5 = 504; pages narrower than both margins give
  // 0 instead of a negative width.
  return std::max(0.0, (pageWidth() - 2 * kSideMargin) * 0.5);
}

void AdvertDetailCollectionViewCell_iPad::layoutSubviews() {
  // laidOutWidth_ starts at -1, so the first pass with an advert always lays out. Example: an
  // advert set while the width is 0 records 0; a later pass at 1024 differs and calls layoutPage
  // again at the real width.
  BaseCollectionViewCell::layoutSubviews();
  frameBackgroundScrollView();
  // A page that got its advert before its size is laid out again at its size.
  if (advert_ && laidOutWidth_ != pageWidth())
    layoutPage();
  else
    updateContentHeight();
}

void AdvertDetailCollectionViewCell_iPad::frameBackgroundScrollView() {
  const auto b = bounds();
  // Example: bounds 1024 x 700 give {8, 0, 1008, 700}; the frame is set only when it differs from
  // the current one.
  const ui::Rect frame{kSideMargin, 0, std::max(0.0, b.width() - 2 * kSideMargin), b.height()};
  if (backgroundScrollView_->frame() != frame) backgroundScrollView_->setFrame(frame);
}

void AdvertDetailCollectionViewCell_iPad::setAdvertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) {
  // A null advert is accepted; the sections are then laid out with a null advert and the contact
  // block gets zero height.
  advert_ = std::move(advert);
  // Jumps to the top without animation before the layout; layoutPage then also scrolls to the top,
  // animated.
  backgroundScrollView_->setContentOffset({0, 0}, false);
  layoutPage();
}

namespace {

// Frames a section: rounded outwards to whole points, made (and added, given the host) the first time.
template <class View, class Make>
View& place(std::shared_ptr<View>& view, const ui::Rect& frame, ui::View& container,
            const std::weak_ptr<DetailActionHost>& host, Make make) {
  // integral() rounds the frame outwards, so the section's frame may be up to a point wider or
  // taller than asked. The factory runs only while the pointer is empty, so each section is made
  // and added once and only reframed afterwards. The host is passed again on every call, so a
  // newly set controller reaches views that already exist.
  const auto integral = frame.integral();
  if (!view) {
    view = make(integral);
    container.addSubview(view);
  } else {
    view->setFrame(integral);
  }
  view->setDetailViewController(host);
  return *view;
}

}  // namespace

void AdvertDetailCollectionViewCell_iPad::layoutPage() {
  // Returning here leaves laidOutWidth_ unchanged, so the next layoutSubviews with an advert tries
  // again once the environment is set.
  if (!environment_) return;
  auto& env = *environment_;
  auto& theme = env.theme();
  const auto& measure = measurer();
  const auto style = DetailSectionStyle::of(env, measure);
  laidOutWidth_ = pageWidth();
  frameBackgroundScrollView();
  const double width = std::max(0.0, pageWidth() - 2 * kSideMargin);
  // Example at a page width of 1024: width 1008, column 504, left 494; the right column starts at
  // x 504 and ends at 1008.
  const double column = widthOfContentView();
  const double left = std::max(0.0, column - kColumnGap);

  // Made on the first layout and reused after that. Its own scrolling is off, so only the
  // background scroll view scrolls; updateContentHeight sets its height.
  if (!contentScrollView_) {
    contentScrollView_ = std::make_shared<CustomDetailContentScrollView>(
        ui::Rect{0, kContentTop, backgroundScrollView_->bounds().width(), bounds().height()}, theme);
    contentScrollView_->setAccessibilityIdentifier("pageContent");
    contentScrollView_->setBackgroundColor(ui::Color::clear());
    contentScrollView_->setScrollEnabled(false);
    backgroundScrollView_->addSubview(contentScrollView_);
  }
  auto& content = *contentScrollView_;
  const auto environment = environment_;

  auto& header = place(header_, {0, 0, width, DetailHeaderView::heightOfHeaderViewInDetail(advert_, width, theme, measure)},
                       content, host_, [&](const ui::Rect& frame) {
                         auto view = std::make_shared<DetailHeaderView>(environment, frame);
                         view->setTextMeasurer(measure);
                         return view;
                       });
  header.setAdvertDetail(advert_);
  // Both columns start under the header, at its framed height.
  const double top = header.frame().height();

  double y = top;
  // The rows laid out once, at the width the view is framed with, for its height and its drawing.
  const double attributesWidth = ui::Rect{0, y, left, 0}.integral().width();
  auto attributeRows = DetailAttributeView::layout(advert_, attributesWidth, style);
  auto& attributes =
      place(attributes_, {0, y, attributesWidth, attributeRows.height}, content, host_,
            [&](const ui::Rect& frame) { return std::make_shared<DetailAttributeView>(environment, frame); });
  attributes.setAdvertDetail(advert_, std::move(attributeRows), attributesWidth);
  y += attributes.frame().height();
  auto& description = place(
      description_, {0, y, left, DetailDescriptionView::heightOfDescriptionViewInDetail(advert_, left, false, style)},
      content, host_, [&](const ui::Rect& frame) {
        auto view = std::make_shared<DetailDescriptionView>(environment, frame);
        view->setTextMeasurer(measure);
        return view;
      });
  // weak_from_this().lock() is null when the cell is not owned by a shared_ptr, and the
  // description then has no delegate to report height changes to.
  description.setDelegate(std::dynamic_pointer_cast<DetailDescriptionViewDelegate>(weak_from_this().lock()));
  description.setAdVertDetail(advert_);
  y += description.frame().height();
  auto& report = place(report_, {0, y, left, DetailReportView::heightOfReportViewInDetail(advert_, left, style)}, content,
                       host_, [&](const ui::Rect& frame) { return std::make_shared<DetailReportView>(environment, frame); });
  // These flags are set again on every layout because the views are reused across adverts.
  report.notNeedToDrawLine = true;
  report.isClearBackground = true;
  report.setAdVertDetail(advert_);
  y += report.frame().height();
  // The left column's bottom; heightOfDescriptionViewChanged moves it later without a full layout.
  leftOffset_ = y;

  y = top;
  // With no advert, the contact type is 0 and the contact block's height is 0.
  const auto contactType = advert_ ? advert_->contactType() : 0;
  auto& contact = place(
      contact_,
      {column, y, column,
       advert_ ? DetailContactSellerView::heightOfContactSellerViewInDetail(advert_, column, contactType, env, measure) : 0},
      content, host_, [&](const ui::Rect& frame) { return std::make_shared<DetailContactSellerView>(environment, frame); });
  contact.notNeedToDrawLine = false;
  contact.setAdVertDetail(advert_);
  y += contact.frame().height();
  auto& phone = place(phone_, {column, y, column, DetailPhoneNumberView::heightOfPhoneNumberViewInDetail(advert_, theme)},
                      content, host_,
                      [&](const ui::Rect& frame) { return std::make_shared<DetailPhoneNumberView>(environment, frame); });
  phone.setAdVertDetail(advert_);
  y += phone.frame().height();
  auto& more = place(moreListings_,
                     {column, y, column, DetailMoreListingView::heightOfMoreListingViewInDetail(advert_, column, theme)},
                     content, host_,
                     [&](const ui::Rect& frame) { return std::make_shared<DetailMoreListingView>(environment, frame); });
  more.notNeedToDrawLine = false;
  more.setAdVertDetail(advert_);
  y += more.frame().height();
  auto& sharing = place(sharing_, {column, y, column, DetailSharingView::heightOfSharingViewInDetail(advert_, column, style)},
                        content, host_,
                        [&](const ui::Rect& frame) { return std::make_shared<DetailSharingView>(environment, frame); });
  sharing.setAdVertDetail(advert_);
  sharing.notNeedToDrawLine = true;
  y += sharing.frame().height();
  rightOffset_ = y;

  // Runs after both column bottoms are known, because the content height comes from the taller
  // one.
  updateContentHeight();
  backgroundScrollView_->setScrollsToTop(true);
  backgroundScrollView_->setContentOffset({0, 0}, true);
}

void AdvertDetailCollectionViewCell_iPad::updateContentHeight() {
  if (!contentScrollView_) return;
  // Example: left 900 and right 650 give a content frame of 902 high; with a cell 700 high the
  // scroll content is 950. A column total of 400 in the same cell still gives 750.
  const double tallest = std::max(leftOffset_, rightOffset_);
  auto frame = contentScrollView_->frame();
  frame.size.width = std::max(0.0, pageWidth() - 2 * kSideMargin);
  // The same height after a full layout and after the description opened or closed.
  frame.size.height = tallest + 2;
  contentScrollView_->setFrame(frame);
  contentScrollView_->setNeedsDisplay();
  backgroundScrollView_->setContentSize(
      {backgroundScrollView_->frame().width(), std::max(tallest, bounds().height()) + kBottomRoom});
}

void AdvertDetailCollectionViewCell_iPad::heightOfDescriptionViewChanged(double change) {
  // Both views exist only after a layout with an environment; before that, changes are dropped.
  if (!description_ || !report_) return;
  auto frame = description_->frame();
  // Only the description grows and the report moves down by the same amount; the right column
  // stays put. Example: +120 with leftOffset_ at 900 gives 1020.
  frame.size.height += change;
  description_->setFrame(frame);
  auto reportFrame = report_->frame();
  reportFrame.origin.y += change;
  report_->setFrame(reportFrame);
  leftOffset_ += change;
  updateContentHeight();
}

}  // namespace app
