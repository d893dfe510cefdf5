#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace platform {

// JSON from peers and files is read and written only through these: nesting is bounded at parse time
// (the library's dump, comparison and our redaction recurse, so a value 100 000 levels deep would
// overflow the stack) and text with invalid UTF-8 never throws out of a dump.
inline constexpr std::size_t kMaxJsonDepth = 512;

// The deepest nesting of arrays and objects in a JSON text (brackets inside strings do not count).
std::size_t jsonTextDepth(std::string_view text);

// The parsed value; a discarded value when the text is malformed or nested deeper than maxDepth.
nlohmann::json parseJson(std::string_view text, std::size_t maxDepth = kMaxJsonDepth);

// Whether the text is one well-formed JSON array or object, checked without building its value (a large
// reply is then read piece by piece). Nesting is not bounded here: whoever parses a piece bounds it.
bool isStructuredJsonText(std::string_view text);

// The texts of the elements of a JSON array, in order, each still to be parsed on its own (an element
// taken whole from a text that isStructuredJsonText accepted is well-formed by itself). False, with none
// given, when the text is no array or is malformed between its elements; a byte-order mark at the start is
// skipped, as the parser skips it.
bool jsonArrayElementTexts(std::string_view text, std::vector<std::string_view>& elements);

// The nesting depth of a value, measured without recursion.
std::size_t jsonValueDepth(const nlohmann::json& value);

// Whether the bytes are well-formed UTF-8 (no overlongs, surrogates or code points above U+10FFFF).
bool isValidUtf8(std::string_view text);

// Compact (indent < 0) or indented text. Invalid UTF-8 becomes U+FFFD; a value nested deeper than
// kMaxJsonDepth is written as null instead of overflowing the stack. Never throws.
std::string dumpJson(const nlohmann::json& value, int indent = -1);

}  // namespace platform
