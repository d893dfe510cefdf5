#include "platform/SafeJson.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/JsonLexer.h"

namespace platform {

std::size_t jsonTextDepth(std::string_view text) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        if (++depth > deepest) deepest = depth;
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return deepest;
}

namespace {

// Reads well-formed JSON text into the library's value in one pass over the bytes (the lexer's), where the
// library's own reader takes the text a byte at a time through its token buffer (most of a reply's
// parse). It gives exactly the value the library's reader
// gives (the same number types, the last of repeated keys, the same UTF-8 rules); on anything it does not
// read as that reader would, malformed text included, it gives up and the library reads the text.
class JsonTextReader : detail::JsonLexer {
 public:
  JsonTextReader(std::string_view text, std::size_t maxDepth) : JsonLexer(text), maxDepth_(maxDepth) {}

  bool read(nlohmann::json& out) {
    skipSpace();
    if (!value(out)) return false;
    skipSpace();
    return p_ == end_;
  }

  // Whether it gave up at an object or array nested deeper than allowed.
  bool tooDeep() const { return tooDeep_; }

 private:
  std::size_t maxDepth_;
  std::size_t depth_ = 0;
  bool tooDeep_ = false;
  std::vector<nlohmann::json> pending_;  // elements of the arrays being read, innermost last

  bool value(nlohmann::json& out) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{':
      case '[': {
        // Nesting is counted as the text's depth check counts it, and refused before it recurses.
        if (++depth_ > maxDepth_) {
          tooDeep_ = true;
          return false;
        }
        const bool read = *p_ == '{' ? object(out) : array(out);
        --depth_;
        return read;
      }
      case '"': {
        std::string_view text;
        if (!string(text)) return false;
        // The value's string is made from the bytes read and moved into place: no copy in between.
        out = nlohmann::json::string_t(text);
        return true;
      }
      case 't':
        out = true;
        return literal("true");
      case 'f':
        out = false;
        return literal("false");
      case 'n':
        out = nullptr;
        return literal("null");
      default: {
        detail::JsonNumber number;
        if (!this->number(number)) return false;
        switch (number.kind) {
          case detail::JsonNumber::Kind::Signed: out = number.signedValue; break;
          case detail::JsonNumber::Kind::Unsigned: out = number.unsignedValue; break;
          case detail::JsonNumber::Kind::Float: out = number.floatValue; break;
        }
        return true;
      }
    }
  }

  bool object(nlohmann::json& out) {
    ++p_;
    out = nlohmann::json(nlohmann::json::value_t::object);
    auto& members = out.get_ref<nlohmann::json::object_t&>();
    skipSpace();
    if (p_ != end_ && *p_ == '}') {
      ++p_;
      return true;
    }
    for (;;) {
      if (p_ == end_ || *p_ != '"') return false;
      std::string_view key;
      if (!string(key)) return false;
      skipSpace();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      skipSpace();
      // Keys usually come sorted: the hint makes each insertion constant time. The member's value is read
      // in its place in the map (nodes never move); a repeated key reads its value again over the one
      // before, so the last one stays, as with the library's reader.
      auto member = members.emplace_hint(members.end(), std::piecewise_construct, std::forward_as_tuple(key),
                                         std::forward_as_tuple());
      if (!value(member->second)) return false;
      skipSpace();
      if (p_ == end_) return false;
      if (*p_ == '}') {
        ++p_;
        return true;
      }
      if (*p_ != ',') return false;
      ++p_;
      skipSpace();
    }
  }

  bool array(nlohmann::json& out) {
    ++p_;
    skipSpace();
    if (p_ != end_ && *p_ == ']') {
      ++p_;
      out = nlohmann::json(nlohmann::json::value_t::array);
      return true;
    }
    // The elements wait on one stack shared by every array being read, and each array is then made at
    // its final size in one allocation, instead of growing (and moving its elements) as it is read.
    const std::size_t first = pending_.size();
    for (;;) {
      nlohmann::json element;
      if (!value(element)) return false;
      pending_.push_back(std::move(element));
      skipSpace();
      if (p_ == end_) return false;
      if (*p_ == ']') {
        ++p_;
        break;
      }
      if (*p_ != ',') return false;
      ++p_;
      skipSpace();
    }
    const auto from = pending_.begin() + static_cast<std::ptrdiff_t>(first);
    out = nlohmann::json::array_t(std::make_move_iterator(from), std::make_move_iterator(pending_.end()));
    pending_.erase(from, pending_.end());
    return true;
  }
};

}  // namespace

nlohmann::json parseJson(std::string_view text, std::size_t maxDepth) {
  const auto refused = [] { return nlohmann::json(nlohmann::json::value_t::discarded); };
  // Text starting with a byte-order mark is left to the library, which skips the mark. The one-pass reader
  // counts the nesting itself; the library's reader recurses without a bound, so its text is measured first.
  if (!text.empty() && static_cast<unsigned char>(text.front()) != 0xEF) {
    JsonTextReader reader(text, maxDepth);
    nlohmann::json value;
    if (reader.read(value)) return value;
    if (reader.tooDeep()) return refused();
  }
  if (jsonTextDepth(text) > maxDepth) return refused();
  return nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
}

bool isStructuredJsonText(std::string_view text) {
  std::size_t first = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  first = text.find_first_not_of(" \t\r\n", first);
  if (first == std::string_view::npos || (text[first] != '[' && text[first] != '{')) return false;
  // The library's acceptor keeps its nesting on a heap stack of its own, so a deep text cannot overflow ours.
  return nlohmann::json::accept(text.begin(), text.end());
}

bool jsonArrayElementTexts(std::string_view text, std::vector<std::string_view>& elements) {
  elements.clear();
  const std::size_t n = text.size();
  std::size_t i = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  const auto skipSpace = [&] {
    while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  };
  const auto refuse = [&] {
    elements.clear();
    return false;
  };
  skipSpace();
  if (i >= n || text[i] != '[') return refuse();
  ++i;
  skipSpace();
  if (i < n && text[i] == ']') {
    ++i;
    skipSpace();
    return i == n || refuse();
  }
  for (;;) {
    const std::size_t start = i;
    if (i >= n) return refuse();
    const char c = text[i];
    if (c == '{' || c == '[') {
      // To the bracket that closes this one; strings may hold brackets of their own.
      std::size_t depth = 0;
      bool inString = false, closed = false;
      for (; i < n && !closed; ++i) {
        const char d = text[i];
        if (inString) {
          if (d == '\\') {
            ++i;
          } else if (d == '"') {
            inString = false;
          }
        } else if (d == '"') {
          inString = true;
        } else if (d == '{' || d == '[') {
          ++depth;
        } else if ((d == '}' || d == ']') && --depth == 0) {
          closed = true;
        }
      }
      if (!closed) return refuse();
    } else if (c == '"') {
      for (++i; i < n && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
      if (i >= n) return refuse();
      ++i;
    } else {
      while (i < n && text[i] != ',' && text[i] != ']' && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' &&
             text[i] != '\n')
        ++i;
    }
    if (i == start) return refuse();
    elements.push_back(text.substr(start, i - start));
    skipSpace();
    if (i >= n) return refuse();
    if (text[i] == ',') {
      ++i;
      skipSpace();
      continue;
    }
    if (text[i] != ']') return refuse();
    ++i;
    skipSpace();
    return i == n || refuse();
  }
}

std::size_t jsonValueDepth(const nlohmann::json& value) {
  std::size_t deepest = 0;
  std::vector<std::pair<const nlohmann::json*, std::size_t>> pending{{&value, 0}};
  while (!pending.empty()) {
    auto [node, depth] = pending.back();
    pending.pop_back();
    if (!node->is_structured()) continue;
    ++depth;
    if (depth > deepest) deepest = depth;
    // Only arrays and objects nest: a long array of numbers adds nothing to walk.
    for (const auto& child : *node) {
      if (child.is_structured()) pending.emplace_back(&child, depth);
    }
  }
  return deepest;
}

bool isValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    std::uint32_t code = 0;
    if ((c & 0xE0) == 0xC0) {
      length = 2;
      code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3;
      code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4;
      code = c & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

std::string dumpJson(const nlohmann::json& value, int indent) {
  if (jsonValueDepth(value) > kMaxJsonDepth) return "null";
  try {
    return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (...) {
    return "null";
  }
}

}  // namespace platform
