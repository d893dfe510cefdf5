#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Geometry.h"

namespace ui {
class Font;
class Label;
class Painter;
class TextMeasurer;
class View;
}  // namespace ui

namespace app {

class ApplicationThemeDelegate;
class DetailActionHost;
class ScreenEnvironment;

// What the seller sections of an advert page share: text heights measured as their labels lay text out,
// the section background and bottom line, and the widths their cells lay out with. Main thread.
namespace detail {

// The height of the trimmed text at the width, rounded up; 0 for no or blank text.
double sectionTextHeight(const std::optional<std::string>& text, double width, const ui::Font& font,
                         const ui::TextMeasurer& measurer);

// A wrapping label (hidden until a section gives it text) added to the view.
std::shared_ptr<ui::Label> addSectionLabel(ui::View& view, const ui::Font& font);
// Shows the text in the label at the frame, or hides the label when there is no text.
void placeSectionLabel(ui::Label& label, const std::optional<std::string>& text, const ui::Rect& frame);

// The background piece of the type over the rect (skipped when `background` is false), then the bottom
// line at (left, height - 2) across the width less both insets: the plain separator line on a clear
// background, the section line otherwise.
void drawSectionBackgroundAndLine(ui::Painter& painter, ApplicationThemeDelegate& theme, const ui::Rect& rect,
                                  bool background, int backgroundType, bool clearBackground, bool drawLine,
                                  double lineLeft, double lineRight);

// The width a section cell lays out with: its own width on the tablet, the window's width on the phone
// (the cell's own width when there is no window yet).
double sectionPageWidth(const ScreenEnvironment& environment, double cellWidth);

}  // namespace detail
}  // namespace app
