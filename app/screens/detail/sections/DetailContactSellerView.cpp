/*
 * Builds an advert page's seller section in one of two modes, chosen by whether the advert has an
 * external URL. The external mode shows a title, a sentence naming the outside site and a button
 * to it. The normal mode shows the seller's name, registration date, street and place, plus
 * validation badges and, for form contact types, an e-mail button. sellerBlockInDetail is the one
 * computation of the normal mode's frames and height; the page's static height functions and
 * layoutSubviews both use it, so the measured row and the drawn labels agree. setAdVertDetail
 * shows or hides the badges and buttons, then layoutSubviews places everything from the bounds,
 * and taps go to the host through executeMethod.
 */
#include "app/screens/detail/sections/DetailContactSellerView.h"

#include <algorithm>
#include <vector>

#include "app/screens/detail/common/DetailSectionSupport.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/ThemeTypes.h"
#include "app/toolbox/CategoryHelper.h"
#include "app/toolbox/Helper.h"
#include "kit/localization/DVLocalization.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMeasurer.h"
#include "velmo/models/adverts/VLAddress.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/adverts/VLUser.h"

namespace app {
namespace {

// Contact-type bits that offer the e-mail form; either bit alone shows the button.
constexpr std::int32_t kContactTypeForm = 1;
constexpr std::int32_t kContactTypeUnnamedForm = 4;
constexpr double kTitleTop = 8;
constexpr double kGap = 6;
// Top of the SMS badge; the SKG badge starts below it, after the SMS image height and bigPadding.
constexpr double kBadgeTop = 35;
// Floor on the normal block's height for an SKG-validated advert.
constexpr double kSkgMinimumHeight = 120;
constexpr double kEmailButtonHeight = 29;
constexpr double kExternalButtonHeight = 28;
constexpr double kExternalButtonBottomPhone = 17;

// Between a text and a badge beside it.
constexpr double kBadgeGap = 6;

// The tablet insets 9 on the left and 20 on the right; the phone insets 10 on each side.
double leftInset(bool pad) { return pad ? 9 : 10; }
double rightInset(bool pad) { return pad ? 20 : 10; }
// The text width of the height formulas, the same as the drawing's width less both insets.
double blockTextWidth(double parentWidth, bool pad) { return std::max(0.0, parentWidth - 20 - (pad ? 9 : 0)); }

struct BadgeFrames {
  ui::Rect sms, skg;
};
// The badges at the right edge of a view of that width, the SKG mark under the SMS mark.
BadgeFrames badgeFrames(double viewWidth, bool pad, ApplicationThemeDelegate& theme) {
  const auto sms = theme.detailUserSMSValidatedImage();
  const auto skg = theme.detailSKGImage();
  // A missing image counts as zero size, so its frame collapses to a point at the right edge
  // instead of failing.
  const auto smsSize = sms ? sms->size() : ui::Size{};
  const auto skgSize = skg ? skg->size() : ui::Size{};
  const double right = rightInset(pad);
  // Example: a 320-wide phone view with a 24 by 24 SMS image puts the SMS badge at x = 320 - 10 -
  // 24 = 286, y = 35; the SKG badge starts at 35 + 24 + bigPadding.
  return {{viewWidth - right - smsSize.width, kBadgeTop, smsSize.width, smsSize.height},
          {viewWidth - right - skgSize.width, kBadgeTop + smsSize.height + theme.bigPadding(), skgSize.width,
           skgSize.height}};
}

std::optional<std::string> trimmed(const std::optional<std::string>& text) {
  return Helper::removeEndSpaceAndNewLineFrom(text);
}

// A null advert or user gives no name, and place then returns an empty text with a zero-height
// frame.
std::optional<std::string> userName(const DetailContactSellerView::AdvertPtr& advert) {
  auto user = advert ? advert->user() : nullptr;
  return user ? trimmed(user->username()) : std::nullopt;
}

std::optional<std::string> street(const DetailContactSellerView::AdvertPtr& advert) {
  auto address = advert ? advert->address() : nullptr;
  return address ? trimmed(address->street()) : std::nullopt;
}

}  // namespace

DetailContactSellerView::DetailContactSellerView(ScreenEnvironmentPtr environment, const ui::Rect& frame)
    : CustomDetailContentView(frame), environment_(std::move(environment)) {
  setBackgroundColor(ui::Color::clear());
  setup();
}

bool DetailContactSellerView::hasExternalUrl(const AdvertPtr& advert) {
  return advert && !Helper::isEmptyText(advert->externalUrl());
}

bool DetailContactSellerView::showsEmailButton(const AdvertPtr& advert) {
  if (!advert || hasExternalUrl(advert)) return false;
  return (advert->contactType() & (kContactTypeForm | kContactTypeUnnamedForm)) != 0;
}

std::optional<std::string> DetailContactSellerView::addressLine(const std::optional<std::string>& zip,
                                                                const std::optional<std::string>& city,
                                                                const std::optional<std::string>& countryCode) {
  // Only the parts that are there: no street in place of a missing zip, no dangling "-" or blank.
  const auto zipText = trimmed(zip), cityText = trimmed(city), country = trimmed(countryCode);
  // Example: zip 1010, city Town and country XX give "XX-1010 Town"; city alone gives "Town";
  // country alone gives "XX".
  std::string place;
  if (zipText) place = *zipText;
  if (cityText) place += (place.empty() ? "" : " ") + *cityText;
  if (country) place = place.empty() ? *country : *country + "-" + place;
  // When all three parts are missing or empty there is no line, and the height formula then counts
  // -6 for the place.
  if (place.empty()) return std::nullopt;
  return place;
}

std::optional<std::string> DetailContactSellerView::addressLine(const velmo::VLAddress* address) {
  if (!address) return std::nullopt;
  return addressLine(address->zip(), address->city(), address->countryCode());
}

std::optional<std::string> DetailContactSellerView::registrationLine(const AdvertPtr& advert,
                                                                     const ScreenEnvironment& environment) {
  auto user = advert ? advert->user() : nullptr;
  if (!user) return std::nullopt;
  // A user without a date that formats gets no line, rather than the label with nothing after it.
  const auto date = Helper::stringFromDate(user->registeredSince());
  if (!date) return std::nullopt;
  return environment.text("apps.registeredsince") + " " + *date;
}

std::string DetailContactSellerView::externalContactText(const AdvertPtr& advert, const ScreenEnvironment& environment) {
  // An advert without a base URL still gets the sentence, with an empty host substituted.
  const auto host = CategoryHelper::getBaseURLFromAdvert(advert).value_or(std::string());
  // The host comes from the reply: the sentence is cut where the page stops laying it out.
  return detail::boundedPageText(
             kit::DVLocalization::substitute(environment.text("apps.contactexternal"), {host}),
             detail::kPageTextLength)
      .value_or(std::string());
}

DetailContactSellerView::SellerBlock DetailContactSellerView::sellerBlockInDetail(
    const AdvertPtr& advert, double viewWidth, const ScreenEnvironment& environment,
    const ui::TextMeasurer& measurer) {
  auto& theme = environment.theme();
  const bool pad = environment.isPad();
  const double left = leftInset(pad);
  const double width = blockTextWidth(viewWidth, pad);
  const auto badges = badgeFrames(viewWidth, pad, theme);
  std::vector<ui::Rect> shown;
  // Badges narrow texts only in the normal mode and only when the advert sets them, which matches
  // what updatePosition shows.
  if (advert && !hasExternalUrl(advert)) {
    auto user = advert->user();
    if (user && user->isSmsValidated()) shown.push_back(badges.sms);
    if (advert->isSKGValidated()) shown.push_back(badges.skg);
  }
  // The text (whole up to the page's bound) with its frame at (left, y): the block's width, narrowed
  // until none of its lines lies beside a badge it would run under.
  auto place = [&](const std::optional<std::string>& text, double y, const ui::Font& font,
                   std::size_t bound = detail::kPageFieldLength) -> SellerText {
    // The text is first cut to the bound, and every measurement and the returned text use the cut
    // version.
    const auto shownText = detail::boundedPageText(text, bound);
    double textWidth = width;
    for (;;) {
      const double height =
          detail::sectionTextHeight(shownText, textWidth, font, measurer, 0);
      // A missing or empty text gets an empty frame of zero height, so it adds nothing to the y of
      // the lines below.
      if (height <= 0) return {};
      // Example: with width 300, left 10 and a badge at x 286 overlapping the text's rows, room is
      // 286 - 6 - 10 = 270, so the text is measured again at 270 and may grow tall enough to meet
      // the next badge.
      double room = width;
      for (const auto& badge : shown)
        if (badge.minY() < y + height && y < badge.maxY())
          room = std::min(room, badge.minX() - kBadgeGap - left);
      room = std::max(0.0, room);
      // Each pass narrows to a badge it did not clear before, so this ends after one pass per badge.
      if (room >= textWidth) return {*shownText, {left, y, textWidth, height}};
      textWidth = room;
    }
  };

  SellerBlock block;
  // Lines stack from kTitleTop; each starts where the previous one ended, with kGap after the
  // title and after the registration.
  block.title = place(environment.text("apps.seller"), kTitleTop, theme.boldFont17());
  double y = kTitleTop + block.title.frame.height() + kGap;
  const auto& font = theme.lightFont14();
  block.name = place(userName(advert), y, font);
  y += block.name.frame.height();
  const auto registration = registrationLine(advert, environment);
  block.registration = place(registration, y, font);
  // The name already moved the line down; only the registration line is added here, so the street and
  // place stay inside the height the section asks for.
  y += kGap + block.registration.frame.height();
  block.street = place(street(advert), y, font);
  y += block.street.frame.height();
  auto address = advert ? advert->address() : nullptr;
  const auto line = addressLine(address.get());
  block.address = place(line, y, font, detail::kPagePlaceLength);

  // The height is summed from the measured parts with their own padding, not taken from the final
  // y. Example: title 20, name 17, registration 17, no street and a 17-high place give t = 34, g =
  // 29, n = 17, s = 0, a = 29, for a total of 109.
  const double n = block.name.frame.height();
  const double g = registration ? block.registration.frame.height() + 12 : 0;
  double t = block.title.frame.height() + 12;
  // The extra 4 applies only when both the name and the registration are missing.
  if (n == 0 && g == 0) t += 4;
  t += 2;
  const double s = block.street.frame.height();
  // Without a place line the block is 6 shorter instead of adding the place's height plus 12.
  const double a = line ? block.address.frame.height() + 12 : -6;
  // The place frame grows by kGap only after a has been read, so the drawn label gets the room
  // without changing the height.
  if (!block.address.frame.isEmpty()) block.address.frame.size.height += kGap;
  block.height = s + a + n + t + g;
  // Example: an SKG-validated seller whose parts sum to 109 is still given 120.
  if (advert && advert->isSKGValidated()) block.height = std::max(block.height, kSkgMinimumHeight);
  return block;
}

double DetailContactSellerView::heightOfContactSellerNormalInfoInDetail(const AdvertPtr& advert,
                                                                        double parentWidth,
                                                                        const ScreenEnvironment& environment,
                                                                        const ui::TextMeasurer& measurer) {
  return sellerBlockInDetail(advert, parentWidth, environment, measurer).height;
}

double DetailContactSellerView::heightOfContactSellerWithExternalURLInDetail(const AdvertPtr& advert,
                                                                             double parentWidth,
                                                                             const ScreenEnvironment& environment,
                                                                             const ui::TextMeasurer& measurer) {
  auto& theme = environment.theme();
  const bool pad = environment.isPad();
  const double width = blockTextWidth(parentWidth, pad);
  // The tablet shows no title, so only 6 is reserved for it; the phone reserves the title height
  // plus 12. Example: on the phone, a 20-high title and a 34-high sentence give 32 + 34 + 60 =
  // 126.
  const double t = pad ? 6
                       : detail::sectionTextHeight(environment.text("apps.seller"), width, theme.boldFont17(),
                                                   measurer, detail::kPageFactLines) +
                             12;
  const double x = detail::sectionTextHeight(externalContactText(advert, environment), width,
                                             theme.lightFont14(), measurer, 0);
  return t + x + 60;
}

double DetailContactSellerView::heightOfContactSellerViewInDetail(const AdvertPtr& advert, double parentWidth,
                                                                  std::int32_t contactType,
                                                                  const ScreenEnvironment& environment,
                                                                  const ui::TextMeasurer& measurer) {
  if (!advert) return 0;
  const bool external = hasExternalUrl(advert);
  double height = external ? heightOfContactSellerWithExternalURLInDetail(advert, parentWidth, environment, measurer)
                           : heightOfContactSellerNormalInfoInDetail(advert, parentWidth, environment, measurer);
  // The e-mail button's room is added only in the normal mode and only for form bits of the
  // contact type passed in; the cell passes the advert's own type.
  if (!external && (contactType & (kContactTypeForm | kContactTypeUnnamedForm)) != 0)
    height += environment.theme().bigPadding() + kEmailButtonHeight;
  return height;
}

void DetailContactSellerView::setup() {
  auto& theme = environment_->theme();
  const auto frame = this->frame();
  // Each badge and button is made once and starts hidden; updatePosition decides per advert which
  // of them show.
  if (!smsBadge_) {
    smsBadge_ = std::make_shared<ui::ImageView>(theme.detailUserSMSValidatedImage());
    smsBadge_->setAccessibilityIdentifier("DetailSMSValidatedBadge");
    smsBadge_->setHidden(true);
    addSubview(smsBadge_);
  }
  if (!skgBadge_) {
    skgBadge_ = std::make_shared<ui::ImageView>(theme.detailSKGImage());
    skgBadge_->setAccessibilityIdentifier("DetailSKGBadge");
    skgBadge_->setHidden(true);
    addSubview(skgBadge_);
  }
  // The buttons belong to this view, so their actions never outlive it.
  if (!buttonExternalContact_) {
    // These frames are provisional; layoutSubviews places both buttons from the bounds each time.
    buttonExternalContact_ = std::make_shared<ui::Button>(ui::Rect{10, frame.height() - 40, 44, 28});
    theme.setupButton(buttonExternalContact_.get(), ButtonTypeContactExternal, ui::StateNormal);
    buttonExternalContact_->setHidden(true);
    buttonExternalContact_->addTarget(ui::TouchUpInside, [this](ui::Control&) { buttonExternalContactTapped(); });
    addSubview(buttonExternalContact_);
  }
  if (!buttonEmail_) {
    buttonEmail_ = std::make_shared<ui::Button>(ui::Rect{10, frame.height() - 35, 100, kEmailButtonHeight});
    theme.setupButton(buttonEmail_.get(), ButtonTypeContactEmail, ui::StateNormal);
    buttonEmail_->setHidden(true);
    buttonEmail_->addTarget(ui::TouchUpInside, [this](ui::Control&) { buttonEmailTapped(); });
    addSubview(buttonEmail_);
  }
  // One label per text line; layoutSubviews clears them all before filling the ones the current
  // mode uses.
  title_ = detail::addSectionLabel(*this, theme.boldFont17());
  title_->setTextColor(theme.mainTextColor());
  userName_ = detail::addSectionLabel(*this, theme.lightFont14());
  userName_->setTextColor(theme.mainTextColor());
  registration_ = detail::addSectionLabel(*this, theme.lightFont14());
  registration_->setTextColor(theme.detailPostedDateColor());
  street_ = detail::addSectionLabel(*this, theme.lightFont14());
  street_->setTextColor(theme.mainTextColor());
  address_ = detail::addSectionLabel(*this, theme.lightFont14());
  address_->setTextColor(theme.mainTextColor());
  external_ = detail::addSectionLabel(*this, theme.lightFont14());
  external_->setTextColor(theme.mainTextColor());
}

void DetailContactSellerView::setAdVertDetail(AdvertPtr advert) {
  advert_ = std::move(advert);
  updatePosition();
  setNeedsDisplay();
  setNeedsLayout();
}

void DetailContactSellerView::updatePosition() {
  const bool external = hasExternalUrl(advert_);
  // The external button shows exactly when there is an external URL; showsEmailButton already
  // excludes that case, so the two buttons never show together.
  buttonExternalContact_->setHidden(!external);
  // The badges speak for the seller here; beside the external sentence they would cover it and vouch
  // for a contact made on another site.
  auto user = advert_ && !external ? advert_->user() : nullptr;
  smsBadge_->setHidden(!(user && user->isSmsValidated()));
  skgBadge_->setHidden(!(advert_ && !external && advert_->isSKGValidated()));
  buttonEmail_->setHidden(!showsEmailButton(advert_));
}

double DetailContactSellerView::insetLeft() const { return leftInset(environment_->isPad()); }
double DetailContactSellerView::insetRight() const { return rightInset(environment_->isPad()); }

void DetailContactSellerView::layoutSubviews() {
  auto& theme = environment_->theme();
  const auto& measurer = ui::TextMeasurer::standard();
  const bool pad = environment_->isPad();
  const auto b = bounds();
  const double left = insetLeft(), right = insetRight();
  const double width = std::max(0.0, b.width() - left - right);

  const auto badges = badgeFrames(b.width(), pad, theme);
  smsBadge_->setFrame(badges.sms);
  skgBadge_->setFrame(badges.skg);

  const double externalBottom = pad ? theme.bigPadding() : kExternalButtonBottomPhone;
  // Both buttons hang from the bottom edge. The external one sits 17 above it on the phone
  // (bigPadding on the tablet), so a 150-high phone view puts it at 150 - 17 - 28 = 105.
  buttonExternalContact_->setFrame({10, b.height() - externalBottom - kExternalButtonHeight,
                                    std::max(0.0, b.width() - 10 - right), kExternalButtonHeight});
  // The e-mail button is at least 100 wide, wider when the themed title needs it, and sits
  // bigPadding above the bottom.
  const double emailWidth = std::max(100.0, buttonEmail_->sizeThatFits({0, kEmailButtonHeight}).width);
  buttonEmail_->setFrame({10, b.height() - theme.bigPadding() - kEmailButtonHeight, emailWidth, kEmailButtonHeight});

  // All labels are cleared first, so a reused view keeps no text from a previous advert or from
  // the other mode.
  for (auto* label : {title_.get(), userName_.get(), registration_.get(), street_.get(), address_.get(), external_.get()})
    detail::placeSectionLabel(*label, std::nullopt, {}, 0);
  if (!advert_) return;

  const std::string sellerTitle = environment_->text("apps.seller");
  if (hasExternalUrl(advert_)) {
    const double titleHeight =
        detail::sectionTextHeight(sellerTitle, width, theme.boldFont17(), measurer, detail::kPageFactLines);
    double y = kTitleTop;
    // The tablet drops the title and starts the sentence at kTitleTop; the phone starts it 16
    // below the title's height.
    if (!pad) {
      detail::placeSectionLabel(*title_, sellerTitle, {left, kTitleTop, width, titleHeight},
                                detail::kPageFactLines);
      y = titleHeight + 16;
    }
    const auto sentence = externalContactText(advert_, *environment_);
    const double sentenceHeight =
        detail::sectionTextHeight(sentence, width, theme.lightFont14(), measurer, 0);
    detail::placeSectionLabel(*external_, sentence, {left, y, width, sentenceHeight}, 0);
    return;
  }

  // The same block computation the height function uses, at the view's full width, so the labels
  // land inside the row height the page computed.
  const auto block = sellerBlockInDetail(advert_, b.width(), *environment_, measurer);
  auto show = [](ui::Label& label, const SellerText& text) {
    // An empty frame marks a missing text, so its label gets no text.
    detail::placeSectionLabel(label,
                              text.frame.isEmpty() ? std::nullopt : std::optional<std::string>(text.text),
                              text.frame, 0);
  };
  show(*title_, block.title);
  show(*userName_, block.name);
  show(*registration_, block.registration);
  show(*street_, block.street);
  show(*address_, block.address);
}

void DetailContactSellerView::drawRect(ui::Painter& painter, const ui::Rect&) {
  auto host = detailViewController();
  // The contact card draws with background type 0; any other host, or no host, draws with type 1.
  const int backgroundType = host && host->isContactCard() ? 0 : 1;
  detail::drawSectionBackgroundAndLine(painter, environment_->theme(), bounds(), !environment_->isPad(), backgroundType,
                                       isClearBackground, true, insetLeft(), insetRight());
}

void DetailContactSellerView::buttonEmailTapped() {
  // The host may let the page go while it acts.
  const auto keepAlive = weak_from_this().lock();
  DetailActionArgument argument;
  argument.advert = advert_;
  executeMethod(DetailAction::ButtonEmailTapped, argument);
}

void DetailContactSellerView::buttonExternalContactTapped() {
  // The host may let the page go while it acts.
  const auto keepAlive = weak_from_this().lock();
  DetailActionArgument argument;
  // The URL goes to the host as text; with no advert or no URL an empty string is sent.
  argument.text = advert_ ? advert_->externalUrl().value_or(std::string()) : std::string();
  executeMethod(DetailAction::ButtonExternalContactTapped, argument);
}

}  // namespace app
