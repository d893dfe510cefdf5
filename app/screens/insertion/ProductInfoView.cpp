/*
 * Lays out and draws a fixed promotion box. One layout pass does both the measuring and the
 * drawing, so the height heightOfViewWithWidth reports matches what drawRect paints. Measuring
 * passes null callbacks; drawing passes callbacks that paint each text line and image, after the
 * theme's background image fills the bounds.
 */
#include "app/screens/insertion/ProductInfoView.h"

#include <cmath>
#include <functional>
#include <string>

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/Helper.h"
#include "platform/ui/Image.h"
#include "platform/ui/Painter.h"

namespace app {

namespace {

constexpr const char* kName = "#Prenium-Inserat";
constexpr const char* kFeature = "1 - 18 Wochen Laufzeit";
constexpr const char* kPrice = "Nur CHF 12.-";
constexpr const char* kPeriod = "fur 7 Tage";
constexpr int kFeatureRows = 7;
constexpr std::int32_t kBackgroundType = 2;
constexpr std::int32_t kFeatureImageType = 12;
constexpr double kPriceHeight = 21;

// One pass over the layout; `draw` (may be null) gets each text or image with its frame. Answers the
// height: the period's bottom edge plus the big padding.
double layOut(ApplicationThemeDelegate& theme, double width,
              const std::function<void(const std::string&, const ui::Rect&, const ui::Font&)>& text,
              const std::function<void(const ui::Image&, const ui::Rect&)>& image) {
  const double big = theme.bigPadding();
  const double pad = theme.padding();
  const auto bold = theme.boldFont14();
  const auto light = theme.lightFont14();
  const auto name = theme.localizedText(kName);
  const auto feature = theme.localizedText(kFeature);
  const auto price = theme.localizedText(kPrice);
  const auto period = theme.localizedText(kPeriod);
  // The name is wrapped to the width inside the big padding on both sides. Its height is rounded
  // up, so y starts on a whole point (17.3 gives 18); feature heights are not rounded.
  const double nameHeight = std::ceil(Helper::heightForText(name, width - 2 * big, bold));
  if (text) text(name, {big, big, width - 2 * big, nameHeight}, bold);
  double y = big + nameHeight + pad;
  const auto icon = theme.image(kFeatureImageType);
  // Without the theme's icon its size counts as zero, so the feature texts start at big + pad.
  const ui::Size iconSize = icon ? icon->size() : ui::Size{0, 0};
  const double x = big + iconSize.width + pad;
  // The text column leaves the big padding free on the right, as on the left.
  const double columnWidth = width - big - x;
  for (int row = 0; row < kFeatureRows; ++row) {
    if (image && icon) image(*icon, {big, y, iconSize.width, iconSize.height});
    const double h = Helper::heightForText(feature, columnWidth, light);
    if (text) text(feature, {x, y, columnWidth, h}, light);
    // Each row moves y down by its text's height plus the padding. All seven rows show the same
    // text, so they are equally tall.
    y += h + pad;
  }
  // The price and the period are one line of the fixed height, each as wide as its text at that
  // height.
  const double priceWidth = Helper::widthForText(price, kPriceHeight, bold);
  if (text) text(price, {x, y, priceWidth, kPriceHeight}, bold);
  // The period follows the price after a fifth of the padding (padding 10 gives a gap of 2).
  const double periodX = x + priceWidth + pad / 5;
  if (text)
    text(period, {periodX, y, Helper::widthForText(period, kPriceHeight, light), kPriceHeight}, light);
  // With a big padding of 15, the height is the price line's top plus 21 plus 15.
  return y + kPriceHeight + big;
}

}  // namespace

ProductInfoView::ProductInfoView(const ui::Rect& frame, ApplicationThemeDelegate& theme)
    : ui::View(frame), theme_(theme) {}

double ProductInfoView::heightOfViewWithWidth(ApplicationThemeDelegate& theme, double width) {
  return layOut(theme, width, nullptr, nullptr);
}

void ProductInfoView::drawRect(ui::Painter& painter, const ui::Rect&) {
  if (auto background = theme_.detailBackgroundImageWithType(kBackgroundType))
    painter.drawImage(*background, bounds());
  const auto color = theme_.mainTextColor();
  layOut(
      theme_, bounds().size.width,
      [&](const std::string& text, const ui::Rect& frame, const ui::Font& font) {
        painter.drawTextLine(text, frame, font, color);
      },
      [&](const ui::Image& image, const ui::Rect& frame) { painter.drawImage(image, frame); });
}

}  // namespace app
