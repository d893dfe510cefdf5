#include "platform/http/Redactor.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cctype>

#include <nlohmann/json.hpp>

#include "platform/SafeJson.h"

namespace platform::http {

namespace {

// ASCII letters and digits, '_', '-' and '.': the same whatever the process's locale.
constexpr auto kNameChars = [] {
  std::array<bool, 256> name{};
  for (int c = 0; c < 256; ++c)
    name[static_cast<std::size_t>(c)] = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                        c == '_' || c == '-' || c == '.';
  return name;
}();

bool isNameChar(char c) { return kNameChars[static_cast<unsigned char>(c)]; }

nlohmann::json redactBounded(const nlohmann::json& value) {
  if (value.is_object()) {
    nlohmann::json out = nlohmann::json::object();
    for (auto it = value.begin(); it != value.end(); ++it) {
      out[it.key()] = Redactor::isSecretName(it.key()) && !it.value().is_null()
                          ? nlohmann::json(Redactor::kRedacted)
                          : redactBounded(it.value());
    }
    return out;
  }
  if (value.is_array()) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& element : value) out.push_back(redactBounded(element));
    return out;
  }
  return value;
}

std::string cut(std::string_view text) {
  if (text.size() <= Redactor::kMaxDumpedBodyBytes) return std::string(text);
  // Made at its size: a page's reply is dumped cut, and a copy grown by concatenation took twice its size
  // again for each reply.
  const std::string note = "\n... (" + std::to_string(text.size()) + " bytes in all)";
  std::string out;
  out.reserve(Redactor::kMaxDumpedBodyBytes + note.size());
  out.append(text.substr(0, Redactor::kMaxDumpedBodyBytes));
  out += note;
  return out;
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsNoCase(std::string_view text, std::string_view lowerWord) {
  if (text.size() != lowerWord.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (lowerAscii(text[i]) != lowerWord[i]) return false;
  return true;
}

constexpr std::string_view kSecretWords[] = {"password", "passwd", "secret", "token", "apikey", "api-key", "api_key"};
constexpr std::size_t kShortestSecretWord = [] {
  std::size_t shortest = kSecretWords[0].size();
  for (std::string_view word : kSecretWords) shortest = std::min(shortest, word.size());
  return shortest;
}();
// For each byte, the secret words that begin with it in either case, a bit per word.
constexpr auto kWordsStartingWith = [] {
  std::array<std::uint8_t, 256> words{};
  static_assert(std::size(kSecretWords) <= 8);
  for (std::size_t w = 0; w < std::size(kSecretWords); ++w) {
    const char first = kSecretWords[w][0];
    words[static_cast<unsigned char>(first)] |= static_cast<std::uint8_t>(1u << w);
    if (first >= 'a' && first <= 'z')
      words[static_cast<unsigned char>(first - 'a' + 'A')] |= static_cast<std::uint8_t>(1u << w);
  }
  return words;
}();

}  // namespace

bool Redactor::isSecretHeader(std::string_view name) {
  for (std::string_view header : {"authorization", "proxy-authorization", "x-token", "cookie", "set-cookie"})
    if (equalsNoCase(name, header)) return true;
  return isSecretName(name);
}

bool Redactor::isSecretName(std::string_view name) {
  // Whether the name holds one of the words in any case. A dump asks this of every key it shows: one pass
  // over the places a word could begin, a word compared only where its first letter stands, the case
  // folded as it compares.
  if (name.size() < kShortestSecretWord) return false;
  const std::size_t lastStart = name.size() - kShortestSecretWord;
  for (std::size_t at = 0; at <= lastStart; ++at) {
    for (unsigned words = kWordsStartingWith[static_cast<unsigned char>(name[at])]; words != 0; words &= words - 1) {
      const std::string_view word = kSecretWords[std::countr_zero(words)];
      if (word.size() <= name.size() - at && equalsNoCase(std::string_view(name.data() + at, word.size()), word))
        return true;
    }
  }
  return false;
}

std::string Redactor::headerValue(std::string_view name, const std::string& value) {
  return isSecretHeader(name) ? std::string(kRedacted) : text(value);
}

std::string Redactor::url(std::string_view url) {
  // Credentials in the authority ("user:pass@host") and secret query parameters.
  std::string out(url);
  const auto scheme = out.find("://");
  if (scheme != std::string::npos) {
    const auto authorityStart = scheme + 3;
    const auto authorityEnd = out.find_first_of("/?#", authorityStart);
    const auto at = out.rfind('@', authorityEnd == std::string::npos ? std::string::npos : authorityEnd);
    if (at != std::string::npos && at >= authorityStart &&
        (authorityEnd == std::string::npos || at < authorityEnd)) {
      out.replace(authorityStart, at - authorityStart, kRedacted);
    }
  }
  return text(out);
}

nlohmann::json Redactor::json(const nlohmann::json& value) {
  if (jsonValueDepth(value) > kMaxJsonDepth) return nlohmann::json("<nested too deeply>");
  return redactBounded(value);
}

std::string Redactor::text(std::string_view text) {
  std::string out;
  appendText(out, text);
  return out;
}

void Redactor::appendText(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size());
  // The text goes out in stretches as it is, up to each value replaced by the marker: `shown` is where
  // the stretch not yet written begins.
  std::size_t shown = 0;
  auto redact = [&](std::size_t keptUpTo, std::string_view before, std::string_view after, std::size_t resumeAt) {
    out.append(text.substr(shown, keptUpTo - shown));
    out += before;
    out += kRedacted;
    out += after;
    shown = resumeAt;
  };
  std::size_t i = 0;
  bool lineStart = true;
  while (i < text.size()) {
    const char c = text[i];
    if (lineStart) {
      lineStart = false;
      // "[+ ]Name: value" where Name is a secret header: keep the name, drop the rest of the line.
      std::size_t j = i;
      while (j < text.size() &&
             (text[j] == ' ' || text[j] == '\t' || text[j] == '+' || text[j] == '<' || text[j] == '>'))
        ++j;
      std::size_t k = j;
      while (k < text.size() && isNameChar(text[k])) ++k;
      if (k < text.size() && text[k] == ':' && k > j && isSecretHeader(text.substr(j, k - j))) {
        std::size_t end = text.find('\n', k);
        i = end == std::string_view::npos ? text.size() : end;
        redact(k + 1, " ", "", i);
        continue;
      }
    }
    if (c == '\n') {
      ++i;
      lineStart = true;
      continue;
    }
    if (c == '"') {
      // A JSON member "secretName" : "value" -> the value becomes the marker.
      const std::size_t close = text.find('"', i + 1);
      if (close == std::string_view::npos) break;
      const std::string_view name(text.data() + i + 1, close - i - 1);
      i = close + 1;
      // Only a key (a string followed by a colon and a string) is looked at as a name.
      std::size_t j = i;
      while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
      if (j < text.size() && text[j] == ':') {
        ++j;
        while (j < text.size() && (text[j] == ' ' || text[j] == '\t' || text[j] == '\n' || text[j] == '\r'))
          ++j;
        if (j < text.size() && text[j] == '"' && isSecretName(name)) {
          std::size_t end = j + 1;
          while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
          // The value's quotes stay, also around a value the text cut off.
          i = std::min(end + 1, text.size());
          redact(j + 1, "", "\"", i);
        }
      }
      continue;
    }
    if (isNameChar(c) && (i == 0 || !isNameChar(text[i - 1]))) {
      // A query parameter or cookie secretName=value -> the value becomes the marker.
      std::size_t k = i;
      while (k < text.size() && isNameChar(text[k])) ++k;
      if (k < text.size() && text[k] == '=' && isSecretName(text.substr(i, k - i))) {
        std::size_t end = k + 1;
        while (end < text.size() && text[end] != '&' && text[end] != '#' && text[end] != '"' &&
               text[end] != ';' && !std::isspace(static_cast<unsigned char>(text[end]))) {
          ++end;
        }
        redact(k + 1, "", "", end);
        i = end;
        continue;
      }
      i = k;
      continue;
    }
    ++i;
  }
  out.append(text.substr(shown));
}

std::string Redactor::headerLines(const HeaderMap& headers) {
  std::string out;
  for (const auto& [name, value] : headers) out += "\n+ " + name + ": " + headerValue(name, value);
  return out;
}

std::string Redactor::jsonBody(std::string_view body) {
  if (body.empty() || body.size() > kMaxDumpedBodyBytes) return {};
  const nlohmann::json value = parseJson(body);
  if (value.is_discarded()) return {};
  return dumpJson(json(value), 2);
}

std::string Redactor::body(std::string_view body) {
  std::string out;
  appendBody(out, body);
  return out;
}

void Redactor::appendBody(std::string& out, std::string_view body) {
  if (body.empty()) return;
  if (body.size() > kMaxDumpedBodyBytes) {
    // The note of the size is read with the cut text, as one text.
    appendText(out, cut(body));
  } else if (std::string pretty = jsonBody(body); !pretty.empty()) {
    out += pretty;
  } else {
    appendText(out, body);
  }
}

}  // namespace platform::http
