/*
 * Keeps UTF-8 text with a list of attribute runs whose ranges count UTF-16 units. Runs are only
 * appended, never merged or split. attributesAt walks them in order, so later runs override the
 * optional fields, while underline and strikethrough accumulate.
 */
#include "platform/ui/AttributedString.h"

#include "platform/ui/TextMeasurer.h"

namespace ui {

AttributedString::AttributedString(std::string text, TextAttributes attributes) : text_(std::move(text)) {
  addAttributes({0, length()}, attributes);
}

size_t AttributedString::length() const { return utf16Length(text_); }

void AttributedString::addAttributes(TextRange range, const TextAttributes& attributes) {
  const size_t len = length();
  // For a text of length 3, {2, 5} is clipped to {2, 1}, while {3, 1} and {0, 0} add nothing.
  if (range.location >= len || range.length == 0) return;
  range.length = std::min(range.length, len - range.location);
  runs_.push_back({range, attributes});
}

void AttributedString::append(const AttributedString& other) {
  const size_t offset = length();
  text_ += other.text_;
  for (auto run : other.runs_) {
    // Shifts each appended run by this text's UTF-16 length so it still covers the same
    // characters.
    run.range.location += offset;
    runs_.push_back(run);
  }
}

TextAttributes AttributedString::attributesAt(size_t utf16Offset) const {
  TextAttributes merged;
  for (const auto& run : runs_) {
    if (utf16Offset < run.range.location || utf16Offset >= run.range.location + run.range.length) continue;
    const auto& a = run.attributes;
    if (a.font) merged.font = a.font;
    if (a.color) merged.color = a.color;
    if (a.backgroundColor) merged.backgroundColor = a.backgroundColor;
    // The flags are OR-ed, so a later run cannot turn off an earlier underline or strikethrough.
    merged.underline = merged.underline || a.underline;
    merged.strikethrough = merged.strikethrough || a.strikethrough;
  }
  return merged;
}

}  // namespace ui
