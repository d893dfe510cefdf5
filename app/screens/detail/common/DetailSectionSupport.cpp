/*
 * Helpers shared by the seller sections of an advert page: bounding a text at a cluster boundary,
 * measuring its height as a label lays it out, creating and placing those labels, drawing the
 * section background and bottom line, and choosing the width a cell lays out with.
 */
#include "app/screens/detail/common/DetailSectionSupport.h"

#include <algorithm>
#include <cmath>

#include "app/shell/ScreenEnvironment.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/StringExtended.h"
#include "platform/ui/Label.h"
#include "platform/ui/Painter.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/Window.h"

namespace app::detail {

std::optional<std::string> boundedPageText(std::optional<std::string> text, std::size_t maxLength) {
  if (!text) return text;
  // maxLength counts UTF-16 units; the helper maps it to a byte offset, and an offset at or past
  // the end means the text already fits.
  const std::size_t cut = ui::utf8OffsetOfUtf16(*text, maxLength);
  if (cut >= text->size()) return text;
  // The cluster the cut falls in starts within a few code points before it.
  const std::string_view head = std::string_view(*text).substr(0, std::min(text->size(), cut + 64));
  std::size_t at = 0;
  for (const std::size_t start : ui::clusterBoundaries(head))
    if (start <= cut) at = start;
  text->resize(at);
  while (!text->empty() && (text->back() == ' ' || text->back() == '\n' || text->back() == '\t')) text->pop_back();
  text->append("\xE2\x80\xA6");
  return text;
}

double sectionTextHeight(const std::optional<std::string>& text, double width, const ui::Font& font,
                         const ui::TextMeasurer& measurer, int maxLines) {
  if (!text) return 0;
  const auto trimmed = StringExtended::stringByRemovingNewLinesAndWhitespace(*text);
  // A text that is blank once trimmed gives no text here, and so a height of 0.
  if (!trimmed) return 0;
  // A negative width is measured as 0.
  return std::ceil(measurer.boundingSize(*trimmed, font, std::max(0.0, width), maxLines).height);
}

std::shared_ptr<ui::Label> addSectionLabel(ui::View& view, const ui::Font& font) {
  auto label = std::make_shared<ui::Label>();
  label->setFont(font);
  label->setNumberOfLines(0);
  label->setHidden(true);
  view.addSubview(label);
  return label;
}

void placeSectionLabel(ui::Label& label, const std::optional<std::string>& text, const ui::Rect& frame,
                       int maxLines) {
  label.setHidden(!text);
  label.setNumberOfLines(maxLines);
  label.setText(text.value_or(std::string()));
  label.setFrame(frame);
}

void drawSectionBackgroundAndLine(ui::Painter& painter, ApplicationThemeDelegate& theme, const ui::Rect& rect,
                                  bool background, int backgroundType, bool clearBackground, bool drawLine,
                                  double lineLeft, double lineRight) {
  if (background && !clearBackground) {
    if (auto image = theme.detailBackgroundImageWithType(backgroundType)) painter.drawImage(*image, rect);
  }
  if (!drawLine) return;
  auto line = clearBackground ? theme.lineSeparatorImage() : theme.detailLine();
  if (!line) return;
  // The line is drawn at least one unit tall even when its image reports a smaller height.
  const double height = std::max(1.0, line->size().height);
  painter.drawImage(*line, {lineLeft, rect.height() - 2, std::max(0.0, rect.width() - lineLeft - lineRight), height});
}

double sectionPageWidth(const ScreenEnvironment& environment, double cellWidth) {
  if (environment.isPad()) return cellWidth;
  if (auto* window = environment.window()) return window->bounds().width();
  return cellWidth;
}

}  // namespace app::detail
