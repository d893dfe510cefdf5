#include "platform/ui/ShownText.h"

namespace ui {

namespace {

// U+2028, U+2029 and U+202A to U+202E are E2 80 A8 to E2 80 AE in UTF-8.
bool isE280(std::string_view text, std::size_t i, unsigned char low, unsigned char high) {
  if (i + 2 >= text.size() || static_cast<unsigned char>(text[i]) != 0xE2 ||
      static_cast<unsigned char>(text[i + 1]) != 0x80)
    return false;
  const auto third = static_cast<unsigned char>(text[i + 2]);
  return third >= low && third <= high;
}

bool isSeparator(std::string_view text, std::size_t i) { return isE280(text, i, 0xA8, 0xA9); }
// An embedding or override that is not closed right where it opens (a shown text's are).
bool opensEmbedding(std::string_view text, std::size_t i) {
  return (isE280(text, i, 0xAA, 0xAB) || isE280(text, i, 0xAD, 0xAE)) && !isE280(text, i + 3, 0xAC, 0xAC);
}

}  // namespace

bool needsShowing(std::string_view text, bool oneLine) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\t' || (oneLine && c == '\n')) return true;
    if (isSeparator(text, i) || opensEmbedding(text, i)) return true;
  }
  return false;
}

std::string shownText(std::string_view text, bool oneLine) {
  if (!needsShowing(text, oneLine)) return std::string(text);
  const char lineBreak = oneLine ? ' ' : '\n';
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += lineBreak;
    } else if (c == '\n') {
      out += lineBreak;
    } else if (c == '\t') {
      out += ' ';
    } else if (isSeparator(text, i)) {
      out += lineBreak;
      i += 2;
    } else if (opensEmbedding(text, i)) {
      out.append(text.substr(i, 3));
      out.append("\xE2\x80\xAC");  // U+202C POP DIRECTIONAL FORMATTING
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace ui
