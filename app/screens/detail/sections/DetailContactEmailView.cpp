/*
 * Builds the e-mail block: a static height function sized from the advert, and a view holding the
 * e-mail button, a favourite toggle above it on the tablet, and a seller-language label at its
 * bottom. setAdVertDetail rebuilds the subview set in updateButtonEmail, then layoutSubviews
 * places the language label up from the bottom of the bounds. Both steps read the frame height, so
 * the frame must be set before the advert. A tap goes to the host through executeMethod with the
 * advert as its argument.
 */
#include "app/screens/detail/sections/DetailContactEmailView.h"

#include <algorithm>

#include "app/screens/detail/sections/DetailFavoriteView.h"
#include "app/screens/detail/common/DetailSectionSupport.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/ThemeTypes.h"
#include "app/toolbox/AdvertDetailHelper.h"
#include "app/toolbox/Helper.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMeasurer.h"
#include "velmo/models/adverts/VLAdvertDetail.h"

namespace app {
namespace {

// Contact-type bits for which the block offers the form; either bit alone is enough.
constexpr std::int32_t kFormBits = 1 | 4;
constexpr double kButtonTop = 13;
constexpr double kFavoriteHeight = 60;

// False for a null advert, so callers need no separate null test.
bool offersForm(const DetailContactEmailView::AdvertPtr& advert) {
  return advert && (advert->contactType() & kFormBits) != 0;
}

}  // namespace

DetailContactEmailView::DetailContactEmailView(ScreenEnvironmentPtr environment, const ui::Rect& frame)
    : CustomDetailContentView(frame), environment_(std::move(environment)) {
  setBackgroundColor(ui::Color::clear());
  setup();
}

double DetailContactEmailView::heightOfContactEmailViewInDetail(const AdvertPtr& advert, double parentWidth,
                                                                const ScreenEnvironment& environment,
                                                                const ui::TextMeasurer& measurer) {
  // An advert with a non-empty external URL gets no block at all, the same rule updateButtonEmail
  // applies before adding anything.
  if (!advert || !Helper::isEmptyText(advert->externalUrl())) return 0;
  const bool pad = environment.isPad();
  double height = 0;
  if (pad) height += DetailFavoriteView::heightOfFavoriteViewInDetail(advert, parentWidth) + 24;
  if (offersForm(advert)) {
    const double language =
        detail::sectionTextHeight(AdvertDetailHelper::sellerLanguageTextForAdvertDetail(advert), parentWidth - 20,
                                  environment.theme().lightFont14(), measurer, detail::kPageFactLines);
    // Example: a language text 17 high adds 52 + 17 + 12 = 81; with no language text the block
    // adds 52 + 6 = 58.
    height += 52 + (language > 0 ? language + 12 : 6);
  }
  // On the tablet 12 is taken back here; it is the same 12 that layoutSubviews lifts the language
  // label by on the tablet.
  if (pad) height -= 12;
  return height;
}

void DetailContactEmailView::setup() {
  auto& theme = environment_->theme();
  if (!buttonEmail_) {
    buttonEmail_ = std::make_shared<ui::Button>(ui::Rect{10, kButtonTop, 44, 28});
    // The button belongs to this view, so its action never outlives it.
    buttonEmail_->addTarget(ui::TouchUpInside, [this](ui::Control&) { buttonEmailTapped(); });
    // A view made with zero height does not get the button here; updateButtonEmail adds it only
    // once the frame has height.
    if (frame().height() > 0) addSubview(buttonEmail_);
  }
  // Made once at the view's current width; layoutSubviews later resizes it to the bounds.
  if (environment_->isPad() && !favorite_)
    favorite_ = std::make_shared<DetailFavoriteView>(environment_, ui::Rect{0, 0, frame().width(), kFavoriteHeight});
  sellerLanguage_ = detail::addSectionLabel(*this, theme.lightFont14());
  sellerLanguage_->setTextColor(theme.mainTextColor());
}

void DetailContactEmailView::setDetailViewController(std::weak_ptr<DetailActionHost> host) {
  CustomDetailContentView::setDetailViewController(host);
  if (favorite_) favorite_->setDetailViewController(std::move(host));
}

void DetailContactEmailView::setAdVertDetail(AdvertPtr advert) {
  advert_ = std::move(advert);
  updateButtonEmail();
  setNeedsDisplay();
  setNeedsLayout();
}

void DetailContactEmailView::updateButtonEmail() {
  // Every optional subview is removed first, so each call rebuilds the set for the new advert
  // instead of stacking subviews from the previous one.
  buttonEmail_->removeFromSuperview();
  if (favorite_) {
    favorite_->removeFromSuperview();
    favorite_->notNeedToDrawLine = true;
  }
  // With no advert or an external URL the block stays empty: no toggle and no button.
  if (!advert_ || !Helper::isEmptyText(advert_->externalUrl())) return;
  if (favorite_) addSubview(favorite_);
  if (frame().height() > 0 && offersForm(advert_)) {
    // The button sits 13 below the toggle's bottom on the tablet and 13 from the top otherwise; a
    // toggle ending at 60 puts it at y = 73.
    const double top = (favorite_ ? favorite_->frame().maxY() : 0) + kButtonTop;
    environment_->theme().setupButton(buttonEmail_.get(), ButtonTypeContactEmail, ui::StateNormal);
    // At least 44 wide, wider when the themed title needs it, and always 28 high.
    const double width = std::max(44.0, buttonEmail_->sizeThatFits({0, 28}).width);
    buttonEmail_->setFrame({10, top, width, 28});
    addSubview(buttonEmail_);
    // The toggle draws its last line only when a button follows it, and drops it otherwise.
    if (favorite_) favorite_->drawLastLine = true;
  } else if (favorite_) {
    favorite_->drawLastLine = false;
  }
  if (favorite_) favorite_->setAdVertDetail(advert_);
}

void DetailContactEmailView::layoutSubviews() {
  const auto b = bounds();
  if (favorite_) favorite_->setFrame({0, 0, b.width(), kFavoriteHeight});
  const auto text = AdvertDetailHelper::sellerLanguageTextForAdvertDetail(advert_);
  const double width = std::max(0.0, b.width() - 20);
  const double height = detail::sectionTextHeight(text, width, environment_->theme().lightFont14(),
                                                  ui::TextMeasurer::standard(), detail::kPageFactLines);
  // With no advert, no language text or no height, the label is cleared, so a reused view shows no
  // stale text.
  if (!advert_ || height <= 0 || !(b.height() > 0)) {
    detail::placeSectionLabel(*sellerLanguage_, std::nullopt, {}, 0);
    return;
  }
  // Example: on the tablet, at bounds height 100 with a 17-high text, the label's y is 100 - 12 -
  // 17 - 12 = 59; on the phone it is 71.
  const double lift = environment_->isPad() ? 12 : 0;
  detail::placeSectionLabel(*sellerLanguage_, text, {10, b.height() - 12 - height - lift, width, height},
                            detail::kPageFactLines);
}

void DetailContactEmailView::drawRect(ui::Painter& painter, const ui::Rect&) {
  detail::drawSectionBackgroundAndLine(painter, environment_->theme(), bounds(), !environment_->isPad(), 1, false,
                                       !notNeedToDrawLine, 10, 10);
}

void DetailContactEmailView::buttonEmailTapped() {
  // The host may let the page go while it acts.
  const auto keepAlive = weak_from_this().lock();
  DetailActionArgument argument;
  argument.advert = advert_;
  executeMethod(DetailAction::ButtonEmailTapped, argument);
}

}  // namespace app
