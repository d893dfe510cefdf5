/*
 * Stores styling attributes over a UTF-8 text while counting every range in UTF-16 units. Each
 * substring is found by byte offset, then converted by walking the UTF-8 with ICU's U8_NEXT. The
 * add methods name an attribute and package its value as JSON, then go through addOver and add,
 * which append to the list in call order and drop ranges that were not found. Attributes are never
 * merged or removed, so adding the same one twice keeps both.
 */
#include "app/toolbox/AttributedText.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>
#include <nlohmann/json.hpp>

namespace app {
namespace {

// UTF-16 units of the UTF-8 bytes [0, end); a malformed byte counts as one unit (it reads as U+FFFD).
std::size_t utf16Length(std::string_view text, std::size_t end) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  std::int32_t offset = 0;
  std::size_t units = 0;
  while (offset < static_cast<std::int32_t>(end)) {
    UChar32 c = 0;
    U8_NEXT(bytes, offset, static_cast<std::int32_t>(end), c);
    // A code point above U+FFFF takes two units: a four-byte emoji counts as 2.
    units += c >= 0 ? static_cast<std::size_t>(U16_LENGTH(c)) : 1;
  }
  return units;
}

// U+0410 to U+044F hold А to я; Ё and ё lie outside that run and are tested separately.
bool isRussianLetter(UChar32 c) { return (c >= 0x0410 && c <= 0x044F) || c == 0x0401 || c == 0x0451; }

}  // namespace

AttributedText::Range AttributedText::rangeOfSubstring(std::string_view substring) const {
  // An empty substring counts as absent rather than matching at 0.
  if (substring.empty()) return Range{kNotFound, 0};
  const auto at = text_.find(substring);
  if (at == std::string::npos) return Range{kNotFound, 0};
  // Example: in "Grüße Welt", "Welt" starts at byte 8 but unit 6, since ü and ß take two bytes but
  // one unit each; its length is 10 minus 6, so 4 units.
  const auto start = utf16Length(text_, at);
  return Range{start, utf16Length(text_, at + substring.size()) - start};
}

void AttributedText::add(Range range, std::string name, nlohmann::json value) {
  // The list keeps duplicates and call order.
  if (range.location == kNotFound) return;
  attributes_.push_back(Attribute{range, std::move(name), std::move(value)});
}

void AttributedText::addOver(std::string_view substring, std::string name, nlohmann::json value) {
  add(rangeOfSubstring(substring), std::move(name), std::move(value));
}

void AttributedText::addColor(const std::string& color, std::string_view substring) {
  addOver(substring, "foregroundColor", color);
}
void AttributedText::addBackgroundColor(const std::string& color, std::string_view substring) {
  addOver(substring, "backgroundColor", color);
}
void AttributedText::addUnderlineForSubstring(std::string_view substring) { addOver(substring, "underline", 1); }
void AttributedText::addStrikeThrough(std::int32_t style, std::string_view substring) {
  addOver(substring, "strikethrough", style);
}
void AttributedText::addShadowColor(const std::string& color, std::int32_t width, std::int32_t height,
                                    std::int32_t radius, std::string_view substring) {
  // Integer sizes are stored as doubles, so these JSON numbers have the same type as those addFont
  // stores.
  addOver(substring, "shadow",
          {{"color", color}, {"width", static_cast<double>(width)}, {"height", static_cast<double>(height)},
           {"radius", static_cast<double>(radius)}});
}
void AttributedText::addFontWithName(const std::string& fontName, std::int32_t size, std::string_view substring) {
  addOver(substring, "font", {{"name", fontName}, {"size", static_cast<double>(size)}});
}
void AttributedText::addAlignment(std::int32_t alignment, std::string_view substring) {
  addOver(substring, "paragraphAlignment", alignment);
}
void AttributedText::addStrokeColor(const std::string& color, std::int32_t thickness, std::string_view substring) {
  // One look-up serves both attributes, so colour and width land on the same range or, when the
  // substring is absent, neither is added.
  const auto range = rangeOfSubstring(substring);
  add(range, "strokeColor", color);
  add(range, "strokeWidth", thickness);
}
void AttributedText::addVerticalGlyph(bool vertical, std::string_view substring) {
  addOver(substring, "verticalGlyphForm", vertical ? 1 : 0);
}
void AttributedText::addColor(const std::string& color, Range range) { add(range, "foregroundColor", color); }
void AttributedText::addFont(const std::string& fontName, double size, Range range) {
  add(range, "font", {{"name", fontName}, {"size", size}});
}

void AttributedText::addColorToRussianText(const std::string& color) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text_.data());
  const auto length = static_cast<std::int32_t>(text_.size());
  std::int32_t offset = 0;
  std::size_t unit = 0;
  while (offset < length) {
    UChar32 c = 0;
    U8_NEXT(bytes, offset, length, c);
    // Counted the same way as utf16Length, so these ranges line up with those of rangeOfSubstring.
    const std::size_t units = c >= 0 ? static_cast<std::size_t>(U16_LENGTH(c)) : 1;
    // Each letter gets its own range, so a five-letter word adds five attributes, not one.
    if (c >= 0 && isRussianLetter(c)) add(Range{unit, units}, "foregroundColor", color);
    unit += units;
  }
}

}  // namespace app
