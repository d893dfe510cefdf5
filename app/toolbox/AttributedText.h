#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace app {

// A text with attributes over ranges of UTF-16 code units, the way text views count: what the drawing
// code turns into styled runs. Values are plain data (a colour is its theme name or "#RRGGBB", a font its
// name and size), so the toolkit decides how to draw them. Main thread.
class AttributedText {
 public:
  struct Range {
    std::size_t location = 0;
    std::size_t length = 0;
    friend bool operator==(const Range&, const Range&) = default;
  };
  struct Attribute {
    Range range;
    std::string name;  // "foregroundColor", "backgroundColor", "underline", "strikethrough", "shadow",
                       // "font", "paragraphAlignment", "strokeColor", "strokeWidth", "verticalGlyphForm"
    nlohmann::json value;
    friend bool operator==(const Attribute&, const Attribute&) = default;
  };
  static constexpr std::size_t kNotFound = 2147483647;

  explicit AttributedText(std::string text) : text_(std::move(text)) {}

  const std::string& text() const { return text_; }
  const std::vector<Attribute>& attributes() const { return attributes_; }

  // The first occurrence of the substring (literal, case-sensitive), in UTF-16 units; kNotFound when absent.
  Range rangeOfSubstring(std::string_view substring) const;

  // Each adds its attribute over the first occurrence of the substring; nothing when it is absent.
  void addColor(const std::string& color, std::string_view substring);
  void addBackgroundColor(const std::string& color, std::string_view substring);
  void addUnderlineForSubstring(std::string_view substring);
  void addStrikeThrough(std::int32_t style, std::string_view substring);
  void addShadowColor(const std::string& color, std::int32_t width, std::int32_t height, std::int32_t radius,
                      std::string_view substring);
  void addFontWithName(const std::string& fontName, std::int32_t size, std::string_view substring);
  void addAlignment(std::int32_t alignment, std::string_view substring);
  void addStrokeColor(const std::string& color, std::int32_t thickness, std::string_view substring);
  void addVerticalGlyph(bool vertical, std::string_view substring);
  // Over a given range; nothing when its location is kNotFound.
  void addColor(const std::string& color, Range range);
  void addFont(const std::string& fontName, double size, Range range);
  // The foreground colour on every letter of the Russian alphabet, one letter at a time.
  void addColorToRussianText(const std::string& color);

 private:
  void add(Range range, std::string name, nlohmann::json value);
  void addOver(std::string_view substring, std::string name, nlohmann::json value);

  std::string text_;
  std::vector<Attribute> attributes_;
};

}  // namespace app
