/*
 * The phone section shows the seller's private number from the advert's address as a link button
 * with a phone icon, cut to fit the row. The static height decides whether the row exists at all.
 * setAdVertDetail lays the button out through updatePosition, which hides it for a zero-height
 * frame or a blank number. On the phone a tap opens a confirmation alert whose callback holds only
 * a weak link to the view. openPhoneAppWithPhoneNumber then builds a tel: URL from the digits and,
 * once the system opened it, sends a contact event and an attribution event.
 */
#include "app/screens/detail/sections/DetailPhoneNumberView.h"

#include <algorithm>
#include <cmath>

#include "app/screens/detail/common/DetailSectionSupport.h"
#include "app/services/TrackerManager.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/ThemeTypes.h"
#include "app/toolbox/AlertViewBlockExtensions.h"
#include "app/toolbox/Helper.h"
#include "kit/formatters/DVCommonFormattersProvider.h"
#include "kit/localization/DVLocalization.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextMeasurer.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/adverts/VLAddress.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/adverts/VLUser.h"

namespace app {
namespace {

constexpr std::int32_t kContactTypePhone = 2;
constexpr double kButtonHeight = 29;
constexpr double kInset = 10;

// Returns an empty string for a null advert, a null address or a missing number, so callers need
// no null checks.
std::string phonePrivate(const DetailPhoneNumberView::AdvertPtr& advert) {
  auto address = advert ? advert->address() : nullptr;
  return address ? address->phonePrivate().value_or(std::string()) : std::string();
}

// Centres the 29-point button in the theme row: a 44-point row gives floor(7.5) = 7.
double buttonTop(ApplicationThemeDelegate& theme) { return std::floor((theme.rowHeight() - kButtonHeight) * 0.5); }

}  // namespace

DetailPhoneNumberView::DetailPhoneNumberView(ScreenEnvironmentPtr environment, const ui::Rect& frame)
    : CustomDetailContentView(frame), environment_(std::move(environment)) {
  setBackgroundColor(ui::Color::clear());
  setup();
}

double DetailPhoneNumberView::heightOfPhoneNumberViewInDetail(const AdvertPtr& advert, ApplicationThemeDelegate& theme) {
  // A null advert or one with an external link gets no row.
  if (!advert || !Helper::isEmptyText(advert->externalUrl())) return 0;
  // Only a seller who offered the phone has the number shown; a number without digits cannot be called.
  if ((advert->contactType() & kContactTypePhone) == 0) return 0;
  if (kit::DVCommonFormattersProvider::toPhoneNumberString(phonePrivate(advert)).empty()) return 0;
  return theme.rowHeight();
}

std::string DetailPhoneNumberView::toPhoneNumberString(const std::string& number) {
  const std::string digits = kit::DVCommonFormattersProvider::toPhoneNumberString(number);
  // Keeps the "+" only when digits follow: for "+12 345" the digits are "12345" and the result is
  // "+12345". A lone "+" or a number without digits yields an empty string, never a bare "+".
  if (number.size() >= 2 && number.front() == '+' && !digits.empty()) return "+" + digits;
  return digits;
}

void DetailPhoneNumberView::setup() {
  // Returns early once the button exists, so a repeated call adds no second button.
  if (buttonCall_) return;
  auto& theme = environment_->theme();
  // Starts 10 wide and hidden; updatePosition gives it a title and shows it only when there is a
  // number.
  buttonCall_ = std::make_shared<ui::Button>(ui::Rect{kInset, buttonTop(theme), 10, kButtonHeight});
  buttonCall_->setAccessibilityIdentifier("DetailCallButton");
  // The button belongs to this view, so its action never outlives it.
  buttonCall_->addTarget(ui::TouchUpInside, [this](ui::Control&) { buttonCallTapped(); });
  buttonCall_->setHidden(true);
  addSubview(buttonCall_);
}

void DetailPhoneNumberView::setAdVertDetail(AdvertPtr advert) {
  advert_ = std::move(advert);
  updatePosition();
  setNeedsDisplay();
}

void DetailPhoneNumberView::updatePosition() {
  // Written as !(h > 0) so that a NaN height also hides the button.
  if (!(frame().height() > 0)) {
    buttonCall_->setHidden(true);
    return;
  }
  const std::string number = phonePrivate(advert_);
  // A blank number keeps the button hidden, so no empty link shows.
  if (Helper::isEmptyText(number)) {
    buttonCall_->setHidden(true);
    return;
  }
  auto& theme = environment_->theme();
  const bool pad = environment_->isPad();
  buttonCall_->setHidden(false);
  // The frame is reset on each call, so the layout of an earlier number does not carry over.
  buttonCall_->setFrame({kInset, buttonTop(theme), 10, kButtonHeight});
  // The number as the reply gives it, cut with "…" where the row ends (the link is as wide as its title
  // with the icon before it).
  const std::int32_t iconType = pad ? ImageTypeBlackPhone : ImageTypeBluePhone;
  const auto icon = theme.image(iconType);
  // This is the room for the title: the width less both 10-point insets, the icon's width and
  // three small paddings. At 320 wide with a 20-point icon and a padding of 5 it is 320 - 20 - 20
  // - 15 = 265.
  const double room = bounds().width() - 2 * kInset - (icon ? icon->size().width : 0) -
                      3 * static_cast<double>(theme.smallPadding());
  // The number is first bounded to kPagePhoneLength, then cut to the room in lightFont14; the room
  // is floored at 0 for narrow rows.
  const std::string title = ui::TextMeasurer::standard().truncate(
      detail::boundedPageText(number, detail::kPagePhoneLength).value_or(std::string()), theme.lightFont14(),
      std::max(0.0, room));
  theme.setupLinkButton(buttonCall_.get(), title, iconType, LinkIconBeforeTitle, ui::StateNormal);
  // On the tablet the title colour is replaced with the theme's main text colour after the link
  // setup.
  if (pad) buttonCall_->setTitleColor(theme.mainTextColor(), ui::StateNormal);
}

void DetailPhoneNumberView::drawRect(ui::Painter& painter, const ui::Rect&) {
  const bool pad = environment_->isPad();
  // The line flag is passed as true, so notNeedToDrawLine has no effect here; insets are 9 / 20 on
  // the tablet and 10 / 10 on the phone.
  detail::drawSectionBackgroundAndLine(painter, environment_->theme(), bounds(), true, 1, isClearBackground, true,
                                       pad ? 9 : 10, pad ? 20 : 10);
}

void DetailPhoneNumberView::buttonCallTapped() {
  // On the tablet taps do nothing; the number only shows there.
  if (environment_->isPad()) return;
  // The number is read from the advert at tap time, not from the truncated title.
  showConfirmDialogWithPhoneNumber(phonePrivate(advert_));
}

void DetailPhoneNumberView::showConfirmDialogWithPhoneNumber(const std::string& number) {
  const auto& env = *environment_;
  // shared_from_this requires that a shared_ptr owns the view when the alert is built.
  std::weak_ptr<DetailPhoneNumberView> weak =
      std::static_pointer_cast<DetailPhoneNumberView>(shared_from_this());
  auto alert = AlertViewBlockExtensions::alertWithTitle(
      env.text("apps.sellerconfirmcall"),
      kit::DVLocalization::substitute(env.text("apps.sellerconfirmcall.description"), {number}),
      [weak, number](int buttonIndex, ui::AlertView&) {
        // Index 1 is the one button after cancel, the call button; any other index does nothing.
        if (buttonIndex != 1) return;
        // A page that went away while the alert showed has nobody to call for.
        if (auto self = weak.lock()) self->openPhoneAppWithPhoneNumber(number);
      },
      env.text("apps.action.cancel"), {env.text("apps.action.call")});
  alert->setAccessibilityIdentifier("DetailCallAlert");
  alert->show(env.window());
}

bool DetailPhoneNumberView::openPhoneAppWithPhoneNumber(const std::string& number) {
  // Normalised first, so the URL holds only digits, plus a leading "+" when the number had one.
  const std::string normalised = toPhoneNumberString(number);
  // "tel:" without digits calls nobody.
  if (kit::DVCommonFormattersProvider::toPhoneNumberString(normalised).empty()) return false;
  // When the system does not open the URL, the method stops here and nothing is tracked.
  if (!Helper::openURL("tel:" + normalised)) return false;
  auto* tracker = environment_->tracker();
  // Without a tracker the call still counts as opened.
  if (!tracker) return true;
  // The parameter joins the app and seller languages with "-", each empty when unknown: "de" and
  // no seller language give "de-".
  const auto appLanguage =
      environment_->hasContext() ? environment_->context()->localization().appLanguageIsoString() : std::nullopt;
  auto user = advert_ ? advert_->user() : nullptr;
  const auto sellerLanguage = user ? user->language() : std::nullopt;
  tracker->trackEvent("app_Contact_KPI", std::string("Contact_Phone"),
                      TrackerManager::Parameters{{"buyerlng-sellerlng", appLanguage.value_or(std::string()) + "-" +
                                                                            sellerLanguage.value_or(std::string())}});
  const std::string token = tracker->attributionToken("phoneContact");
  // An empty token sends no attribution event.
  if (!token.empty()) tracker->adjustTrackEvent(token);
  return true;
}

}  // namespace app
