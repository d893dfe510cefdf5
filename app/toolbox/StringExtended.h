#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace ui {
class Font;
class Painter;
struct TextLine;
}  // namespace ui

namespace app {

// Text operations the screens call on UTF-8 strings: trimming, number checks, URL coding, HTML to
// plain text, and the Cyrillic/Latin letter tests. Pure functions; safe on any thread, except the text size
// and drawing operations (main thread: they use the loaded fonts).
class StringExtended {
 public:
  // The empty text for JSON null and for a number whose integer value is 0; any other value unchanged.
  static nlohmann::json toEmptyIfNilOrNull(const nlohmann::json& value);

  // White space and line breaks (Unicode White_Space) trimmed at both ends; null when nothing is left.
  static std::optional<std::string> stringByRemovingNewLinesAndWhitespace(std::string_view text);

  // The whole text (blanks around it allowed) is one 32-bit integer / one decimal number with a full
  // stop as separator and an optional exponent. Empty text is neither.
  static bool isInteger(std::string_view text);
  static bool isDouble(std::string_view text);

  // Form encoding over the UTF-8 bytes: blank -> "+", A-Z a-z 0-9 - . _ ~ kept, every other byte %XX.
  static std::string urlencode(std::string_view text);
  // "+" -> blank, then %XX escapes decoded; null for a broken escape or a result that is not UTF-8.
  static std::optional<std::string> urldecode(std::string_view text);

  // An advert description as plain text: without "<" only trimmed (entities kept); otherwise the tags
  // stripped, then the entities decoded. Null when blank.
  static std::optional<std::string> stringByConvertingHTMLToPlainText(std::string_view text);
  // Named (HTML 4) and numeric (&#65; &#x41;) character references replaced by their characters;
  // unknown or malformed references stay as they are.
  static std::string stringByDecodingHTMLEntities(std::string_view text);
  // Tags removed: a "<" starts a tag only before a letter, "/" or "!", and the tag runs to the next ">".
  // Inline tags (a, b, i, q, span, em, strong, cite, abbr, acronym, label) and comments vanish, "br"
  // becomes a line break, every other tag a blank. A "<" without a closing ">" is text. Trimmed; null
  // when blank. A text without "<" is returned unchanged (untrimmed).
  static std::optional<std::string> stringByStrippingTags(std::string_view text);

  // The height of the trimmed text wrapped at the width (the width of the trimmed text unwrapped), rounded up to
  // a whole point, left aligned without paragraph spacing; 0 for blank text.
  static double heightForWidth(std::string_view text, double width, const ui::Font& font);
  static double widthForHeight(std::string_view text, double height, const ui::Font& font);
  // Draws the untrimmed text into the rectangle, wrapped, left aligned, the last line that fits truncated.
  static void drawInRect(ui::Painter& painter, std::string_view text, const ui::Rect& rect, const ui::Font& font,
                         ui::Color color);
  // The same in two steps, for a view that draws the same text often: the lines drawInRect draws, then
  // drawing them.
  static std::vector<ui::TextLine> linesInRect(std::string_view text, const ui::Rect& rect, const ui::Font& font);
  static void drawLinesInRect(ui::Painter& painter, const std::vector<ui::TextLine>& lines, const ui::Rect& rect,
                              const ui::Font& font, ui::Color color);

  // At least one letter of the Russian alphabet / of the basic Latin alphabet.
  static bool hasRussianCharacters(std::string_view text);
  static bool hasEnglishCharacters(std::string_view text);
  // Upper case by Unicode's full mapping (German "ß" becomes "SS"), independent of the device locale.
  static std::string uppercaseString(std::string_view text);
};

}  // namespace app
