#include "app/screens/detail/sections/DetailSharingView.h"

#include <cmath>
#include <map>

#include "app/screens/detail/sections/DetailSectionStyle.h"
#include "app/services/SharingClient.h"
#include "app/services/SharingObject.h"
#include "app/services/UiSharingPresenter.h"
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
constexpr double kFirstRow = 44;
constexpr double kSecondRow = kFirstRow + kButtonHeight + kGap;
constexpr double kPhoneHeight = 135;
constexpr double kPadHeight = 90;

}  // namespace

DetailSharingLayout DetailSharingLayout::make(bool isPad,
                                              const std::function<double(std::int32_t channel)>& buttonWidth) {
  DetailSharingLayout layout;
  auto place = [&](std::int32_t channel, double x, double y) {
    layout.buttons.push_back({channel, {x, y, buttonWidth(channel), kButtonHeight}});
    return layout.buttons.back().frame.maxX() + kGap;
  };
  if (isPad) {
    const double next = place(SharingChannelFacebook, kGap, kFirstRow);
    place(SharingChannelTwitter, next, kFirstRow);
    layout.height = kPadHeight;
  } else {
    double next = place(SharingChannelSMS, kGap, kFirstRow);
    next = place(SharingChannelWhatsApp, next, kFirstRow);
    place(SharingChannelFacebook, next, kFirstRow);
    place(SharingChannelTwitter, kGap, kSecondRow);
    layout.height = kPhoneHeight;
  }
  return layout;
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
  auto button = std::make_shared<ui::Button>(ui::Rect{0, 0, 50, kButtonHeight});
  if (environment_) environment_->theme().setupButton(button.get(), buttonTypeOfChannel(channel), ui::StateNormal);
  // The button is this view's own subview: it cannot be tapped once the view is gone.
  button->addTarget(ui::TouchUpInside, [this](ui::Control& sender) {
    buttonSharingTapped(static_cast<const ui::Button&>(sender));
  });
  addSubview(button);
  return button;
}

void DetailSharingView::setup() {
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

std::vector<ui::Button*> DetailSharingView::buttons() const {
  std::vector<ui::Button*> made;
  for (auto* button : {sms_.get(), whatsApp_.get(), facebook_.get(), twitter_.get()})
    if (button) made.push_back(button);
  return made;
}

void DetailSharingView::setAdVertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) {
  advert_ = std::move(advert);
  setNeedsDisplay();
}

double DetailSharingView::heightOfSharingViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>&, double,
                                                      const DetailSectionStyle& style) {
  return style.isPad ? kPadHeight : kPhoneHeight;
}

std::int32_t DetailSharingView::channelOf(const ui::Button& sender) const {
  if (&sender == facebook_.get()) return SharingChannelFacebook;
  if (&sender == whatsApp_.get()) return SharingChannelWhatsApp;
  if (&sender == sms_.get()) return SharingChannelSMS;
  return SharingChannelTwitter;
}

void DetailSharingView::buttonSharingTapped(const ui::Button& sender) {
  const std::int32_t channel = channelOf(sender);
  std::string language = "de";
  if (environment_ && environment_->hasContext())
    language = environment_->context()->localization().appLanguageIsoString().value_or(language);
  auto object = SharingObject::sharingObjectFromAdvertDetail(advert_, channel, language);
  const bool pad = environment_ && environment_->isPad();
  shareWithSourceChannel(pad ? 1 : 0, std::move(object), channel);
}

void DetailSharingView::shareWithSourceChannel(std::int32_t source, std::shared_ptr<SharingObject> object,
                                               std::int32_t channel) {
  if (!environment_ || !object) return;
  auto sharing = environment_->sharingClient();
  auto* window = environment_->window();
  if (!sharing || !window) return;
  // The share is shown over the window's root screen, with the window's status overlay (which lives as
  // long as the window).
  std::shared_ptr<ui::ViewController> root;
  if (auto* controller = window->rootViewController()) root = controller->shared_from_this();
  std::shared_ptr<ui::StatusOverlay> overlay(std::shared_ptr<void>(), &window->statusOverlay());
  presenter_ = std::make_shared<UiSharingPresenter>(root, std::move(overlay));
  sharing->shareWithSourceChannel(source, std::move(object), channel, presenter_);
}

void DetailSharingView::layoutSubviews() {
  std::map<std::int32_t, ui::Button*> byChannel;
  for (auto* button : buttons()) byChannel[channelOf(*button)] = button;
  const auto layout = DetailSharingLayout::make(environment_ && environment_->isPad(), [&](std::int32_t channel) {
    auto* button = byChannel[channel];
    return button ? std::ceil(button->sizeThatFits({0, kButtonHeight}).width) : 0.0;
  });
  for (const auto& slot : layout.buttons)
    if (auto* button = byChannel[slot.channel]) button->setFrame(slot.frame);
}

ui::Rect DetailSharingView::titleFrame() const {
  if (!environment_) return {};
  const auto style = DetailSectionStyle::of(*environment_);
  const double width = bounds().width() - 20;
  return ui::Rect{10, 9, width, style.heightForText(style.localized("apps.share"), width, style.theme.boldFont17())}
      .integral();
}

void DetailSharingView::drawRect(ui::Painter& painter, const ui::Rect&) {
  if (!environment_) return;
  auto& theme = environment_->theme();
  const auto b = bounds();
  if (auto background = theme.detailBackgroundImageWithType(1)) painter.drawImage(*background, b);
  if (!notNeedToDrawLine)
    if (auto line = theme.detailLine()) painter.drawImage(*line, ui::Rect{10, b.height() - 3, b.width() - 20, 1}.integral());
  Helper::drawText(painter, environment_->text("apps.share"), titleFrame(), theme.boldFont17(), theme.mainTextColor());
}

std::vector<ui::PaintedText> DetailSharingView::paintedTexts() const {
  if (!environment_) return {};
  return {{titleFrame(), environment_->text("apps.share")}};
}

}  // namespace app
