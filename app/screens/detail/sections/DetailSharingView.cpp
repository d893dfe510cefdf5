/*
 * Lays out and draws the channel buttons of the sharing section and forwards a tap to the sharing
 * service. DetailSharingLayout::make does the geometry in two steps: a pure flow layout over given
 * button widths, and a style-driven wrapper that retries with smaller title margins until the
 * buttons fit the device's row count. layoutSubviews and the height query both run that wrapper at
 * the same width, so the frame and the row height agree. Buttons are made once per device family,
 * matched back to their channel by address, and given their frames and margins on every layout
 * pass.
 */
#include "app/screens/detail/sections/DetailSharingView.h"

#include <limits>
#include <map>

#include "app/screens/detail/common/DetailSharing.h"
#include "app/screens/detail/sections/DetailSectionStyle.h"
#include "app/services/SharingObject.h"
#include "app/services/SharingPresenter.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/Helper.h"
#include "kit/localization/DVLocalization.h"
#include "platform/ui/Button.h"
#include "platform/ui/Painter.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/adverts/VLAdvertDetail.h"

namespace app {
namespace {

constexpr double kButtonHeight = 29;
constexpr double kGap = 10;
// The y of the first button row, below the section title.
constexpr double kFirstRow = 44;
constexpr double kSecondRow = kFirstRow + kButtonHeight + kGap;
constexpr double kPhoneHeight = 135;
constexpr double kPadHeight = 90;

}  // namespace

// A button moves to a new row only when it is not already first in its row; a button wider than
// the row stays on it and overflows rather than wrapping endlessly.
DetailSharingLayout DetailSharingLayout::make(bool isPad, double width,
                                              const std::function<double(std::int32_t channel)>& buttonWidth) {
  DetailSharingLayout layout;
  // An infinite right edge means no button is ever too wide, so a width of 0 or less never wraps.
  const double right = width > 0 ? width - kGap : std::numeric_limits<double>::infinity();
  double x = kGap, y = kFirstRow;
  int rows = 1;
  auto place = [&](std::int32_t channel, bool newRow) {
    const double w = buttonWidth(channel);
    // Example on the phone at width 304 (right edge 294) with widths 60, 90 and 100: SMS at x 10,
    // WhatsApp at 80, Facebook at 180 (reaching 280, which fits); Twitter is then forced to x 10,
    // y 83 and rows = 2, giving a height of 135.
    if (x > kGap && (newRow || x + w > right)) {
      x = kGap;
      y += kButtonHeight + kGap;
      ++rows;
    }
    layout.buttons.push_back({channel, {x, y, w, kButtonHeight}});
    x += w + kGap;
  };
  if (isPad) {
    place(SharingChannelFacebook, false);
    place(SharingChannelTwitter, false);
  } else {
    place(SharingChannelSMS, false);
    place(SharingChannelWhatsApp, false);
    place(SharingChannelFacebook, false);
    // Twitter begins the second row; a button the first row had no room for went there before it.
    place(SharingChannelTwitter, rows == 1);
  }
  const int expectedRows = isPad ? 1 : 2;
  // Only rows beyond the device's expected count add height, 39 points each; fewer rows never
  // shrink the height.
  layout.height = (isPad ? kPadHeight : kPhoneHeight) + std::max(0, rows - expectedRows) * (kButtonHeight + kGap);
  layout.rows = rows;
  return layout;
}

DetailSharingLayout DetailSharingLayout::make(double width, const DetailSectionStyle& style) {
  // The theme's margin beside a title first; where the titles (German ones) need more rows than the
  // device's, the smaller margins, before any button has to start a row of its own.
  const auto& theme = style.theme;
  // Tried from the largest margin to the smallest; if even the smallest still needs extra rows,
  // that last layout is kept.
  const double margins[] = {theme.bigPadding(), theme.padding(), theme.smallPadding()};
  const int expectedRows = style.isPad ? 1 : 2;
  DetailSharingLayout layout;
  for (const double margin : margins) {
    layout = make(style.isPad, width, [&](std::int32_t channel) {
      return DetailSharingView::titleWidth(channel, style) + 2 * margin;
    });
    layout.titleMargin = margin;
    // Stops at the first margin that keeps the buttons within the device's rows.
    if (layout.rows <= expectedRows) break;
  }
  return layout;
}

std::string DetailSharingView::titleOf(std::int32_t channel, const DetailSectionStyle& style) {
  // Under the section's title ("Teilen", "Partager", "Condividi") the phone's buttons name their channel
  // alone: "Partager sur Facebook" beside SMS and WhatsApp would need a third row on 304 points.
  const bool pad = style.isPad;
  switch (channel) {
    case SharingChannelSMS: return style.localized(pad ? "apps.action.sharesms" : "apps.action.sharesms.short");
    // The WhatsApp title is a fixed name and is never localized.
    case SharingChannelWhatsApp: return "WhatsApp";
    case SharingChannelFacebook:
      return style.localized(pad ? "apps.action.sharefacebook" : "apps.action.sharefacebook.short");
    // Twitter, and any channel not matched above.
    default: return style.localized(pad ? "apps.action.sharetwitter" : "apps.action.sharetwitter.short");
  }
}

double DetailSharingView::titleWidth(std::int32_t channel, const DetailSectionStyle& style) {
  return style.widthForText(titleOf(channel, style), style.theme.lightFont14());
}

double DetailSharingView::buttonWidth(std::int32_t channel, const DetailSectionStyle& style) {
  // Always uses the big padding, independent of the margin the layout picks.
  return titleWidth(channel, style) + 2 * style.theme.bigPadding();
}

DetailSharingView::DetailSharingView(ScreenEnvironmentPtr environment, const ui::Rect& frame)
    : CustomDetailContentView(frame), environment_(std::move(environment)) {
  setBackgroundColor(ui::Color::clear());
  setAccessibilityIdentifier("DetailSharingView");
  setup();
}

std::int32_t DetailSharingView::buttonTypeOfChannel(std::int32_t channel) {
  switch (channel) {
    case SharingChannelSMS: return 16;
    case SharingChannelWhatsApp: return 17;
    case SharingChannelFacebook: return 18;
    default: return 19;
  }
}

std::shared_ptr<ui::Button> DetailSharingView::makeButton(std::int32_t channel) {
  // A starting frame only; layoutSubviews replaces it.
  auto button = std::make_shared<ui::Button>(ui::Rect{0, 0, 50, kButtonHeight});
  if (environment_) {
    environment_->theme().setupButton(button.get(), buttonTypeOfChannel(channel), ui::StateNormal);
    button->setTitle(titleOf(channel, DetailSectionStyle::of(*environment_)));
  }
  // The button is this view's own subview: it cannot be tapped once the view is gone.
  button->addTarget(ui::TouchUpInside, [this](ui::Control& sender) {
    buttonSharingTapped(static_cast<const ui::Button&>(sender));
  });
  addSubview(button);
  return button;
}

void DetailSharingView::setup() {
  // Twitter is made on both devices, so its presence marks setup as done, and a repeated call
  // returns before any button is made twice.
  if (twitter_) return;
  if (environment_ && environment_->isPad()) {
    facebook_ = makeButton(SharingChannelFacebook);
    twitter_ = makeButton(SharingChannelTwitter);
  } else {
    sms_ = makeButton(SharingChannelSMS);
    whatsApp_ = makeButton(SharingChannelWhatsApp);
    facebook_ = makeButton(SharingChannelFacebook);
    twitter_ = makeButton(SharingChannelTwitter);
  }
  setNeedsLayout();
}

// Skips channels the device does not have: two buttons on the tablet, four on the phone.
std::vector<ui::Button*> DetailSharingView::buttons() const {
  std::vector<ui::Button*> made;
  for (auto* button : {sms_.get(), whatsApp_.get(), facebook_.get(), twitter_.get()})
    if (button) made.push_back(button);
  return made;
}

void DetailSharingView::setAdVertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) {
  // Unlike the report section, this always redraws, even when the same advert is set again.
  advert_ = std::move(advert);
  setNeedsDisplay();
}

double DetailSharingView::heightOfSharingViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>&, double width,
                                                      const DetailSectionStyle& style) {
  return DetailSharingLayout::make(width, style).height;
}

std::int32_t DetailSharingView::channelOf(const ui::Button& sender) const {
  if (&sender == facebook_.get()) return SharingChannelFacebook;
  if (&sender == whatsApp_.get()) return SharingChannelWhatsApp;
  if (&sender == sms_.get()) return SharingChannelSMS;
  // Any button not matched above, including a foreign one, is treated as Twitter.
  return SharingChannelTwitter;
}

void DetailSharingView::buttonSharingTapped(const ui::Button& sender) {
  if (!environment_) return;
  const std::int32_t channel = channelOf(sender);
  // The source is 1 on the tablet and 0 on the phone.
  shareWithSourceChannel(environment_->isPad() ? 1 : 0, DetailSharing::objectFor(*environment_, advert_, channel),
                         channel);
}

void DetailSharingView::shareWithSourceChannel(std::int32_t, std::shared_ptr<SharingObject> object,
                                               std::int32_t channel) {
  auto* window = environment_ ? environment_->window() : nullptr;
  // Without a window nothing is shared and the previous presenter is kept.
  if (!window) return;
  // The share is shown over the window's root screen.
  std::shared_ptr<ui::ViewController> root;
  // weak_from_this gives an empty pointer for a controller not owned by a shared_ptr, so the share
  // may receive a null root.
  if (auto* controller = window->rootViewController()) root = controller->weak_from_this().lock();
  // Replaces, and so releases, any presenter kept from the previous tap.
  presenter_ = DetailSharing::share(*environment_, std::move(object), channel, root);
}

void DetailSharingView::layoutSubviews() {
  if (!environment_) return;
  std::map<std::int32_t, ui::Button*> byChannel;
  // Indexes the buttons by channel so that each layout slot can find its button.
  for (auto* button : buttons()) byChannel[channelOf(*button)] = button;
  const auto layout = DetailSharingLayout::make(bounds().width(), DetailSectionStyle::of(*environment_));
  for (const auto& slot : layout.buttons) {
    auto* button = byChannel[slot.channel];
    // A slot with no matching button is skipped; its entry was default-inserted as null by
    // operator[].
    if (!button) continue;
    // The margin applied here is the one the layout chose, which can be smaller than the big
    // padding in buttonWidth.
    button->setContentEdgeInsets({0, layout.titleMargin, 0, layout.titleMargin});
    button->setFrame(slot.frame);
  }
}

ui::Rect DetailSharingView::titleFrame() const {
  if (!environment_) return {};
  const auto style = DetailSectionStyle::of(*environment_);
  // The title spans the width less 10 points on each side, at y = 9, in the bold 17-point font.
  const double width = bounds().width() - 20;
  return ui::Rect{10, 9, width, style.heightForText(style.localized("apps.share"), width, style.theme.boldFont17())}
      .integral();
}

void DetailSharingView::drawRect(ui::Painter& painter, const ui::Rect&) {
  if (!environment_) return;
  auto& theme = environment_->theme();
  const auto b = bounds();
  // The background is drawn even on a clear background; this view has no check for that flag.
  if (auto background = theme.detailBackgroundImageWithType(1)) painter.drawImage(*background, b);
  if (!notNeedToDrawLine)
    if (auto line = theme.detailLine()) painter.drawImage(*line, ui::Rect{10, b.height() - 3, b.width() - 20, 1}.integral());
  Helper::drawText(painter, environment_->text("apps.share"), titleFrame(), theme.boldFont17(), theme.mainTextColor());
}

std::vector<ui::PaintedText> DetailSharingView::paintedTexts() const {
  if (!environment_) return {};
  // Uses the same frame and text as drawRect draws.
  return {{titleFrame(), environment_->text("apps.share")}};
}

}  // namespace app
