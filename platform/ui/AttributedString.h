#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"

namespace ui {

// A range in UTF-16 code units, as the platform counts text.
struct TextRange {
  size_t location = 0;
  size_t length = 0;
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

struct TextAttributes {
  std::optional<Font> font = std::nullopt;
  std::optional<Color> color = std::nullopt;
  std::optional<Color> backgroundColor = std::nullopt;
  bool underline = false;
  bool strikethrough = false;
};

// UTF-8 text with attribute runs over UTF-16 ranges. Later runs win where they overlap.
class AttributedString {
 public:
  struct Run {
    TextRange range;
    TextAttributes attributes;
  };

  AttributedString() = default;
  explicit AttributedString(std::string text, TextAttributes attributes = {});

  const std::string& string() const { return text_; }
  size_t length() const;  // UTF-16 units

  // Ranges beyond the end are clipped; an empty or outside range is ignored.
  void addAttributes(TextRange range, const TextAttributes& attributes);
  void append(const AttributedString& other);

  const std::vector<Run>& runs() const { return runs_; }
  // The attributes in effect at a UTF-16 offset (merged over the runs).
  TextAttributes attributesAt(size_t utf16Offset) const;

 private:
  std::string text_;
  std::vector<Run> runs_;
};

}  // namespace ui
