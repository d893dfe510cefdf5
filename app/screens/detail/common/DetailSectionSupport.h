#pragma once

#include <cstddef>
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

// What an advert page lays out of the advert's own texts, in UTF-16 units as the validation counts them.
// The insertion takes titles of at most 100 and descriptions of at most 4,000; adverts placed elsewhere
// may hold more, a reply anything. Five times those maxima shows every real advert whole, while a
// megabyte from a hostile reply costs the page no more than the bound: its measuring stays within a
// few milliseconds and its height within Qt's widget geometry.
inline constexpr std::size_t kPageTitleLength = 500;
inline constexpr std::size_t kPageDescriptionLength = 20000;
// A text of the advert's seller or contact address that a page shows is shown whole up to its bound in
// UTF-16 units, as many lines as it takes, and cut with "…" after that; a megabyte from a hostile reply
// costs the page what the bound's units cost. A character takes at most two units.
// - The seller's name and street: the insertion bounds neither, and no text field of the back-end takes
//   more than 4,000 characters.
inline constexpr std::size_t kPageFieldLength = 8000;
// - The place (country code and city of at most 30 characters each, and the zip) and the region.
inline constexpr std::size_t kPagePlaceLength = 500;
// - The phone number, of at most 30 characters (shown on one line, cut with "…" where the row ends).
inline constexpr std::size_t kPagePhoneLength = 200;
// A short text of the app's own beside them (a heading, the seller's language) takes at most
// kPageFactLines lines, the last one ending with "…" when more remains.
inline constexpr int kPageFactLines = 4;
// A row of the attribute table (a value written as a text of at most 4,000 characters, or the entries of
// a multiple choice a line each) and the sentence naming the seller's web site: shown whole up to
// kPageTextLength units, as many lines as that takes.
inline constexpr std::size_t kPageTextLength = 20000;
// The text cut after `maxLength` UTF-16 units at a character cluster's start, with "…" in place of the
// rest (trailing blanks before it dropped); unchanged when it is no longer.
std::optional<std::string> boundedPageText(std::optional<std::string> text, std::size_t maxLength);

// The height of the trimmed text at the width in at most `maxLines` lines (0: all), rounded up; 0 for no or
// blank text. Only those lines are laid out, whatever the text's length.
double sectionTextHeight(const std::optional<std::string>& text, double width, const ui::Font& font,
                         const ui::TextMeasurer& measurer, int maxLines);

// A wrapping label (hidden until a section gives it text) added to the view.
std::shared_ptr<ui::Label> addSectionLabel(ui::View& view, const ui::Font& font);
// Shows the text in the label at the frame in at most `maxLines` lines (0: all), the last one cut with
// "…" when text remains; hides the label when there is no text.
void placeSectionLabel(ui::Label& label, const std::optional<std::string>& text, const ui::Rect& frame,
                       int maxLines);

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
