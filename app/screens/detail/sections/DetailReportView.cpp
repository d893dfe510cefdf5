/*
 * Draws the closing section of an advert page, the title "apps.supiciouslisting" over two stacked
 * links, and turns a link tap into a host action plus a tracking event. DetailReportLayout::make
 * is the single source of geometry: the cell's height query, layoutSubviews, drawRect and
 * paintedTexts all call it with the same width and style, so the measured, drawn and laid-out
 * title agree. The links are made once in the constructor, and layoutSubviews only moves them
 * vertically. The stored advert is read only when a link is tapped.
 */
#include "app/screens/detail/sections/DetailReportView.h"

#include "app/screens/detail/sections/DetailSectionStyle.h"
#include "app/services/TrackerManager.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/Helper.h"
#include "platform/ui/Button.h"
#include "platform/ui/Painter.h"
#include "velmo/models/adverts/VLAdvertDetail.h"

namespace app {
namespace {

constexpr double kLinkHeight = 29;
constexpr double kTitleTop = 9;
constexpr double kUnderTitle = 8;
// The margins around the title and the two links.
constexpr double kBelowTitle = 8 + 8 + 29 + 6 + 29;
constexpr std::int32_t kLinkArrowImage = 4;

// The horizontal space left for the title: with the title at x = 10, this leaves 10 points on the
// right on the phone and 19 on the tablet.
double titleWidth(double width, bool isPad) { return width - (isPad ? 29 : 20); }

}  // namespace

// Example on the phone at width 300 with a title measured 20 high: w = 280, titleFrame = {10, 9,
// 280, 20}, reportY = 29 + 8 = 37 and height = 20 + 80 = 100.
DetailReportLayout DetailReportLayout::make(double width, const DetailSectionStyle& style) {
  DetailReportLayout layout;
  const double w = titleWidth(width, style.isPad);
  const double title = style.heightForText(style.localized("apps.supiciouslisting"), w, style.theme.boldFont17());
  // integral() rounds the frame to whole points, so maxY below reflects the rounded frame rather
  // than the raw measured height.
  layout.titleFrame = ui::Rect{10, kTitleTop, w, title}.integral();
  // Under the measured title, so that a title of two lines never covers the first link.
  layout.reportY = layout.titleFrame.maxY() + kUnderTitle;
  // The height is measured from the raw title height, not from the rounded frame.
  layout.height = title + kBelowTitle;
  return layout;
}

DetailReportView::DetailReportView(ScreenEnvironmentPtr environment, const ui::Rect& frame)
    : CustomDetailContentView(frame), environment_(std::move(environment)) {
  setBackgroundColor(ui::Color::clear());
  setAccessibilityIdentifier("DetailReportView");
  setup();
}

std::shared_ptr<ui::Button> DetailReportView::makeLink(const char* key) {
  // Only y is changed by layoutSubviews, so x = 10 and the 29-point height set here persist; the
  // width of 10 is a starting value.
  auto link = std::make_shared<ui::Button>(ui::Rect{10, 0, 10, kLinkHeight});
  // Without an environment the link stays unstyled and has no title, but it is still wired and
  // added.
  if (environment_)
    environment_->theme().setupLinkButton(link.get(), environment_->text(key), kLinkArrowImage, 0, ui::StateNormal);
  // The link is this view's own subview: it cannot be tapped once the view is gone.
  link->addTarget(ui::TouchUpInside, [this](ui::Control& sender) {
    buttonReportTapped(static_cast<const ui::Button&>(sender));
  });
  addSubview(link);
  return link;
}

void DetailReportView::setup() {
  // Each link is made only when it is still missing, so calling setup again neither duplicates nor
  // rewires them.
  if (!reportAbuse_) reportAbuse_ = makeLink("apps.action.reportfraud");
  if (!reportSafety_) reportSafety_ = makeLink("apps.action.showsecurityhint");
  setNeedsLayout();
}

void DetailReportView::setAdVertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) {
  // Compares shared pointers, so a different object holding the same listing still triggers a
  // redraw.
  if (advert == advert_) return;
  advert_ = std::move(advert);
  setNeedsDisplay();
}

// The advert is ignored: the height depends only on the width and the style.
double DetailReportView::heightOfReportViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>&, double width,
                                                    const DetailSectionStyle& style) {
  return DetailReportLayout::make(width, style).height;
}

void DetailReportView::buttonReportTapped(const ui::Button& sender) {
  DetailAction action;
  const char* trackingAction = nullptr;
  // The sender is matched by address against the two links; any other button returns before
  // anything is sent or tracked.
  if (&sender == reportAbuse_.get()) {
    action = DetailAction::ButtonReportAbuseTapped;
    trackingAction = "Open_ReportFraud";
  } else if (&sender == reportSafety_.get()) {
    action = DetailAction::ButtonReportSafetyTapped;
    trackingAction = "Open_SecurityHint";
  } else {
    return;
  }
  // With no advert, the tracked listing id is the string "0".
  const std::string listingId = advert_ ? std::to_string(advert_->id()) : std::string("0");
  DetailActionArgument argument;
  argument.advert = advert_;
  // The argument carries the shared advert pointer, which may be null.
  executeMethod(action, argument);
  // Tracked whether or not the host answered.
  if (auto* tracker = environment_ ? environment_->tracker() : nullptr)
    tracker->trackEvent(kTrackingCategory, std::string(trackingAction), TrackerManager::Parameters{{"listingId", listingId}});
}

DetailReportLayout DetailReportView::currentLayout() const {
  // With no environment the layout is all zeros, which puts the links at y = 0 and gives the title
  // an empty frame.
  if (!environment_) return {};
  return DetailReportLayout::make(bounds().width(), DetailSectionStyle::of(*environment_));
}

void DetailReportView::layoutSubviews() {
  const auto layout = currentLayout();
  // Only origin.y of each frame is rewritten; x, width and height keep whatever was set before.
  auto abuse = reportAbuse_->frame();
  abuse.origin.y = layout.reportY;
  reportAbuse_->setFrame(abuse);
  auto safety = reportSafety_->frame();
  // The safety link starts exactly at the abuse link's bottom edge, with no gap between them.
  safety.origin.y = abuse.maxY();
  reportSafety_->setFrame(safety);
}

void DetailReportView::drawRect(ui::Painter& painter, const ui::Rect&) {
  if (!environment_) return;
  auto& theme = environment_->theme();
  // On a clear background only the title is drawn.
  if (!isClearBackground)
    if (auto background = theme.detailBackgroundImageWithType(2)) painter.drawImage(*background, bounds());
  // Uses the same titleFrame as paintedTexts, so the reported text position matches what is
  // painted.
  Helper::drawText(painter, environment_->text("apps.supiciouslisting"), currentLayout().titleFrame,
                   theme.boldFont17(), theme.mainTextColor());
}

std::vector<ui::PaintedText> DetailReportView::paintedTexts() const {
  if (!environment_) return {};
  return {{currentLayout().titleFrame, environment_->text("apps.supiciouslisting")}};
}

}  // namespace app
