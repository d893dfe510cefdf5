/*
 * Draws a search job's name above its criteria, with each label in the left half and its value in
 * the right. heightOfView computes the same height without a view, so a table can size its header
 * before anything is drawn. setSearchJob copies the name and criteria map once. drawRect and
 * heightOfView walk that sorted map with the same widths, fonts, paddings and textHeight, so both
 * agree line for line. An optional measurer replaces the standard one in both.
 */
#include "app/screens/search/CriteriasView.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/Helper.h"
#include "app/toolbox/StringExtended.h"
#include "platform/ui/Painter.h"
#include "platform/ui/TextMeasurer.h"
#include "velmo/models/searchjobs/VLSearchJob.h"

namespace app {

namespace {

// The name and each label and value show at most this many lines, the last cut with "…": a reply may
// give a text of any length, and the job's switch and buttons below the criteria stay within reach.
constexpr int kMostLines = 10;

// Helper's measure (trimmed text, whole points up, at most kMostLines) with the given measurer when
// there is one; the drawing fits the lines into that height.
double textHeight(const std::string& text, double width, const ui::Font& font, const ui::TextMeasurer* measurer) {
  // The trimming depends on whether a measurer is given: with one, only trailing spaces and
  // newlines go; without one, StringExtended's removal of newlines and whitespace is used.
  const auto trimmed = measurer ? Helper::removeEndSpaceAndNewLineFrom(text)
                                : StringExtended::stringByRemovingNewLinesAndWhitespace(text);
  // A text that trims to no value takes no height.
  if (!trimmed) return 0;
  const auto& used = measurer ? *measurer : ui::TextMeasurer::standard();
  return std::ceil(used.boundingSize(*trimmed, font, width, kMostLines).height);
}

}  // namespace

CriteriasView::CriteriasView(const ui::Rect& frame, ApplicationThemeDelegate& theme, const ui::TextMeasurer* measurer)
    : ui::View(frame), theme_(theme), measurer_(measurer) {
  setBackgroundColor(ui::Color::clear());
}

void CriteriasView::setSearchJob(std::shared_ptr<velmo::VLSearchJob> job) {
  searchJob_ = std::move(job);
  // A null job, or one without a name, gives an empty name and no criteria.
  name_ = searchJob_ ? searchJob_->name().value_or("") : "";
  criteria_ = searchJob_ ? searchJob_->createSearchCriteriaDictionary() : std::map<std::string, std::string>{};
  setNeedsDisplay();
}

double CriteriasView::heightOfView(const velmo::VLSearchJob* job, double width, ApplicationThemeDelegate& theme,
                                   const ui::TextMeasurer* measurer) {
  // A null job measures like an empty name with no criteria.
  if (!job) return heightOfView("", {}, width, theme, measurer);
  return heightOfView(job->name().value_or(""), job->createSearchCriteriaDictionary(), width, theme, measurer);
}

double CriteriasView::heightOfView(const std::string& name, const std::map<std::string, std::string>& criteria,
                                   double width, ApplicationThemeDelegate& theme, const ui::TextMeasurer* measurer) {
  const double p = theme.padding(), s = theme.smallPadding(), b = theme.bigPadding();
  // The name spans the full width less a padding on each side, as drawRect draws it.
  double height = b + textHeight(name, width - 2 * p, theme.boldFont14(), measurer) + p;
  const double column = width / 2 - 2 * p;
  for (const auto& [label, value] : criteria) {
    height += std::max(textHeight(label, column, theme.boldFont14(), measurer),
                       textHeight(value, column, theme.lightFont14(), measurer)) +
              s / 2;
  }
  // The loop adds s/2 after every line, so the last one is taken back. With b 16, p 8, s 4, a
  // 20-point name and one 20-point line, the height is 16+20+8+22-2+16 = 80.
  return height - s / 2 + b;
}

void CriteriasView::drawRect(ui::Painter& painter, const ui::Rect& rect) {
  ui::View::drawRect(painter, rect);
  const double p = theme_.padding(), s = theme_.smallPadding(), b = theme_.bigPadding();
  const double w = bounds().width();
  const ui::Color color = theme_.mainTextColor();
  const double nameHeight = textHeight(name_, w - 2 * p, theme_.boldFont14(), measurer_);
  Helper::drawText(painter, name_, {p, b, w - 2 * p, nameHeight}, theme_.boldFont14(), color);
  // With no criteria only the name is drawn, and the lines below start nowhere.
  if (criteria_.empty()) return;
  // The first line starts exactly where heightOfView places it, one padding below the name.
  double y = b + nameHeight + p;
  const double column = w / 2 - 2 * p;
  for (const auto& [label, value] : criteria_) {
    const double labelHeight = textHeight(label, column, theme_.boldFont14(), measurer_);
    const double valueHeight = textHeight(value, column, theme_.lightFont14(), measurer_);
    Helper::drawText(painter, label, {p, y, column, labelHeight}, theme_.boldFont14(), color);
    Helper::drawText(painter, value, {w / 2, y, column, valueHeight}, theme_.lightFont14(), color);
    // The y position advances by the taller of label and value, so a long value never runs into
    // the next line.
    y += std::max(labelHeight, valueHeight) + s / 2;
  }
}

}  // namespace app
