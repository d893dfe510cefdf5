/*
 * Shows an advert's description under a localized title, collapsed to a fixed height with a
 * more/less button when the whole text is taller. trimDescription prepares the raw text: it undoes
 * escapes, turns HTML into plain text, bounds the length and adds an ellipsis. The static heights
 * and DetailDescriptionLayout::make measure that prepared text. drawRect, layoutSubviews and
 * paintedTexts all read one layout from currentLayout, so the drawn text, the button's place and
 * the reported texts agree. On the tablet a tap toggles the state in place and reports the height
 * change; on the phone the delegate gets the new state and the host hands it back.
 */
#include "app/screens/detail/sections/DetailDescriptionView.h"

#include <algorithm>

#include "app/screens/detail/sections/DetailDescriptionViewDelegate.h"
#include "app/screens/detail/common/DetailSectionSupport.h"
#include "app/screens/detail/sections/DetailSectionStyle.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/KivClearTextButton.h"
#include "app/toolbox/Helper.h"
#include "app/toolbox/StringExtended.h"
#include "platform/ui/Painter.h"
#include "velmo/models/adverts/VLAdvertDetail.h"

namespace app {
namespace {

constexpr double kButtonHeight = 29;
constexpr double kMargin = 8;
// 8 above and below the title's gap, 8 and 5 under a text that needs no button.
constexpr double kWithoutButton = 8 + 8 + 8 + 5;

// The text with every escaped "\n" as a line break and every escaped "\t" and tab left out.
std::string unescaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // At the last character next is '\0', so a trailing backslash is kept as it is.
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (text[i] == '\\' && (next == 'n' || next == 't')) {
      if (next == 'n') out += '\n';
      ++i;
    } else if (text[i] != '\t') {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> DetailDescriptionView::trimDescription(const std::optional<std::string>& text) {
  // Absent or empty text yields no description, and with it height 0 and no drawing.
  if (Helper::isEmptyText(text)) return std::nullopt;
  // Preparing never makes a text longer: what lies far past the page's bound is not prepared at all.
  constexpr std::size_t kPrepared = 8 * detail::kPageDescriptionLength;
  std::size_t end = text->size();
  // The cut is moved back to the start of a UTF-8 character, since bytes of the form 10xxxxxx only
  // continue one. For example, a cut on the second byte of a two-byte character steps back one
  // byte, to its lead byte.
  if (end > kPrepared) {
    end = kPrepared;
    while (end > 0 && (static_cast<unsigned char>((*text)[end]) & 0xC0) == 0x80) --end;
  }
  // Escapes are undone before the HTML conversion, and only the plain text is bounded to the
  // page's length.
  auto prepared = detail::boundedPageText(
      StringExtended::stringByConvertingHTMLToPlainText(unescaped(text->substr(0, end))), detail::kPageDescriptionLength);
  constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
  // The ellipsis marks text dropped before preparing, unless the prepared text already ends with
  // one.
  if (prepared && end < text->size() && !prepared->ends_with(kEllipsis)) prepared->append(kEllipsis);
  return prepared;
}

double DetailDescriptionView::heightOfDescription(const std::optional<std::string>& text, double width, bool full,
                                                  const DetailSectionStyle& style) {
  if (Helper::isEmptyText(text)) return 0;
  const double height = style.heightForText(text, width, style.theme.lightFont14());
  return full ? height : std::min(height, kCollapsedHeight);
}

double DetailDescriptionView::heightOfDescriptionViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert,
                                                              double width, bool full,
                                                              const DetailSectionStyle& style) {
  const auto text = advert ? trimDescription(advert->description()) : std::nullopt;
  if (!text) return 0;
  const double textWidth = width - leftInset(style.isPad) - rightInset(style.isPad);
  const double title = style.heightForText(style.localized("apps.description"), textWidth, style.theme.boldFont17());
  const double whole = heightOfDescription(text, textWidth, true, style);
  // A text that fits the collapsed height needs no button. Because the whole text decides this,
  // the answer is the same whatever the state.
  if (whole <= kCollapsedHeight) return title + whole + kWithoutButton;
  // The title with a margin above and below, the shown text, the theme's padding, and the button's
  // 29.
  return title + 2 * kMargin + (full ? whole : kCollapsedHeight) + style.theme.bigPadding() + kButtonHeight;
}

DetailDescriptionLayout DetailDescriptionLayout::make(const std::optional<std::string>& description, double width,
                                                      bool full, bool clearBackground,
                                                      const DetailSectionStyle& style) {
  DetailDescriptionLayout layout;
  layout.text = DetailDescriptionView::trimDescription(description);
  if (!layout.text) return layout;
  double textWidth = width - DetailDescriptionView::leftInset(style.isPad) - DetailDescriptionView::rightInset(style.isPad);
  double x = 10;
  double y = kMargin;
  // On the tablet a clear background still keeps the title and the insets.
  if (clearBackground && !style.isPad) {
    // On another section's background the phone shows the bare text, whole.
    textWidth = width;
    x = 0;
  } else {
    layout.title = style.localized("apps.description");
    const double title = style.heightForText(layout.title, textWidth, style.theme.boldFont17());
    layout.titleFrame = ui::Rect{10, kMargin, textWidth, title}.integral();
    // The text starts one margin below the title, which itself sits one margin from the top.
    y = title + 2 * kMargin;
  }
  const double height = DetailDescriptionView::heightOfDescription(layout.text, textWidth, full, style);
  layout.textFrame = ui::Rect{x, y, textWidth, height}.integral();
  layout.fullTextHeight = DetailDescriptionView::heightOfDescription(layout.text, textWidth, true, style);
  // Decided from the whole text, so an expanded text keeps its button for collapsing again.
  layout.buttonShown = layout.fullTextHeight > DetailDescriptionView::kCollapsedHeight;
  layout.buttonY = y + height + kMargin;
  return layout;
}

DetailDescriptionView::DetailDescriptionView(ScreenEnvironmentPtr environment, const ui::Rect& frame)
    : CustomDetailContentView(frame), environment_(std::move(environment)) {
  setBackgroundColor(ui::Color::clear());
  setAccessibilityIdentifier("DetailDescriptionView");
  // The width of 44 is only a start; fitButton sizes the button to its title.
  button_ = std::make_shared<KivClearTextButton>(environment_->theme(), ui::Rect{10, 0, 44, kButtonHeight});
  button_->setAccessibilityIdentifier("buttonMoreDescription");
  // The button is this view's own subview: it cannot be tapped once the view is gone.
  button_->addTarget(ui::TouchUpInside, [this](ui::Control&) { buttonMoreDesciptionTapped(); });
  addSubview(button_);
  displayTitleForButtonMoreOrLessDescription();
  // Stays hidden until layoutSubviews finds a text taller than the collapsed height.
  button_->setHidden(true);
}

void DetailDescriptionView::applyClearBackgroundRule() {
  // Applies only to the phone with a clear background. The text shows whole and the button is
  // dropped for good, so every later check finds button_ null.
  if (!isClearBackground || !environment_ || environment_->isPad()) return;
  showAllDescription_ = true;
  if (button_) {
    button_->removeFromSuperview();
    button_.reset();
  }
}

void DetailDescriptionView::setAdVertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) {
  advert_ = std::move(advert);
  showAllDescription_ = false;
  applyClearBackgroundRule();
  displayTitleForButtonMoreOrLessDescription();
  // A view lower than 10 hides its button at once, without waiting for layout.
  if (button_ && frame().height() < 10) button_->setHidden(true);
  setNeedsLayout();
  setNeedsDisplay();
}

void DetailDescriptionView::setAdVertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert, bool isFull) {
  advert_ = std::move(advert);
  // The page passes the state it keeps, which is how a phone tap comes back to the view.
  showAllDescription_ = isFull;
  applyClearBackgroundRule();
  displayTitleForButtonMoreOrLessDescription();
  setNeedsLayout();
  setNeedsDisplay();
}

void DetailDescriptionView::buttonMoreDesciptionTapped() {
  showAllDescription_ = !showAllDescription_;
  if (environment_ && environment_->isPad()) {
    updateView();
    return;
  }
  // The phone's host decides and gives the state back through setAdVertDetail(advert, isFull).
  if (auto delegate = delegate_.lock()) delegate->extendDescriptionView(showAllDescription_);
}

void DetailDescriptionView::updateView() {
  if (environment_) {
    const auto style = this->style();
    const double width = frame().width() - leftInset(style.isPad) - rightInset(style.isPad);
    const auto text = advert_ ? trimDescription(advert_->description()) : std::nullopt;
    // Both heights use the view's current width. For example, a whole height of 300 and a
    // collapsed height of 120 report +180 on expanding and −180 on collapsing.
    const double full = heightOfDescription(text, width, true, style);
    const double collapsed = heightOfDescription(text, width, false, style);
    if (auto delegate = delegate_.lock())
      delegate->heightOfDescriptionViewChanged(showAllDescription_ ? full - collapsed : collapsed - full);
  }
  displayTitleForButtonMoreOrLessDescription();
  setNeedsLayout();
  setNeedsDisplay();
}

void DetailDescriptionView::displayTitleForButtonMoreOrLessDescription() {
  if (!button_) return;
  const char* key = showAllDescription_ ? "apps.action.lessdescription" : "apps.action.moredescription";
  button_->setTitle(environment_ ? environment_->text(key) : std::string(key));
  button_->fitButton(0);
}

DetailDescriptionLayout DetailDescriptionView::currentLayout() const {
  // Without an environment or advert the layout is empty: nothing is drawn and the button hides.
  if (!environment_ || !advert_) return {};
  return DetailDescriptionLayout::make(advert_->description(), bounds().width(), showAllDescription_,
                                       isClearBackground, style());
}

DetailSectionStyle DetailDescriptionView::style() const {
  return measurer_ ? DetailSectionStyle::of(*environment_, *measurer_) : DetailSectionStyle::of(*environment_);
}

void DetailDescriptionView::layoutSubviews() {
  if (!button_) return;
  const auto layout = currentLayout();
  auto frame = button_->frame();
  frame.origin.y = layout.buttonY;
  button_->setFrame(frame);
  // Hidden when there is no text, when the whole text fits collapsed, or when the view is lower
  // than 10.
  button_->setHidden(!layout.text || !layout.buttonShown || bounds().height() < 10);
}

void DetailDescriptionView::drawRect(ui::Painter& painter, const ui::Rect&) {
  const auto layout = currentLayout();
  if (!layout.text || !environment_) return;
  auto& theme = environment_->theme();
  const auto b = bounds();
  if (!isClearBackground)
    if (auto background = theme.detailBackgroundImageWithType(1)) painter.drawImage(*background, b);
  const bool pad = environment_->isPad();
  const double width = b.width() - leftInset(pad) - rightInset(pad);
  if (!notNeedToDrawLine)
    if (auto line = theme.detailLine()) painter.drawImage(*line, ui::Rect{10, b.height() - 2, width, 1}.integral());
  if (layout.title) Helper::drawText(painter, layout.title, layout.titleFrame, theme.boldFont17(), theme.mainTextColor());
  Helper::drawText(painter, layout.text, layout.textFrame, theme.lightFont14(), theme.mainTextColor());
}

// Returns the same frames and texts that drawRect paints, title first when there is one.
std::vector<ui::PaintedText> DetailDescriptionView::paintedTexts() const {
  const auto layout = currentLayout();
  std::vector<ui::PaintedText> texts;
  if (!layout.text) return texts;
  if (layout.title) texts.push_back({layout.titleFrame, *layout.title});
  texts.push_back({layout.textFrame, *layout.text});
  return texts;
}

}  // namespace app
