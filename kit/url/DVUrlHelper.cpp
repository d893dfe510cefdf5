/*
 * Parses a URL text into scheme, host, port, path and a map from parameter name to a
 * duplicate-free list of values, and writes the map back as a sorted query. setURL() checks the
 * whole text with isValidUrlText() first and otherwise leaves the helper empty; readQuery() fills
 * parameters_ from the part after "?". Every writer goes through write(), which orders names with
 * caseInsensitiveLess, optionally sorts values, rebuilds the text and validates it again. The
 * character tests are byte-based ASCII and do not depend on the locale.
 */
#include "kit/url/DVUrlHelper.h"

#include <algorithm>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace kit {

namespace {

bool isAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
// Only called on characters isHex() accepted; e.g. 'b' gives 11 and 'F' gives 15.
int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return c - 'a' + 10;
}
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isAllowedInUrl(char c) {
  if (isUnreserved(c)) return true;
  switch (c) {
    case ':': case '/': case '?': case '#': case '[': case ']': case '@': case '!': case '$': case '&':
    case '\'': case '(': case ')': case '*': case '+': case ',': case ';': case '=':
      return true;
    default:
      return false;
  }
}

// Always returns at least one piece and keeps empty ones: "a,,b" gives "a", "", "b", and an empty
// text gives one empty piece.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// Keeps the first occurrence's position, so values stay in insertion order without duplicates; the
// lookup is linear.
void addUnique(std::vector<std::string>& values, std::string value) {
  if (std::find(values.begin(), values.end(), value) == values.end()) values.push_back(std::move(value));
}

std::string joinValues(const std::vector<std::string>& values) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    out += values[i];
  }
  return out;
}

}  // namespace

bool DVUrlHelper::isValidUrlText(std::string_view text) {
  if (text.empty()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      // A "%" needs two more characters: for "a%4" (size 3) i=1 and i+2=3 is not below 3, so the
      // text is invalid.
      if (i + 2 >= text.size()) return false;
      if (!isHex(text[i + 1]) || !isHex(text[i + 2])) return false;
      i += 2;
      continue;
    }
    if (!isAllowedInUrl(c)) return false;
  }
  return true;
}

bool DVUrlHelper::caseInsensitiveLess(const std::string& a, const std::string& b) {
  const icu::UnicodeString ua = icu::UnicodeString::fromUTF8(a);
  const icu::UnicodeString ub = icu::UnicodeString::fromUTF8(b);
  // Both sides are compared under default case folding, so "Apple" and "apple" compare equal here.
  const int8_t order = ua.caseCompare(ub, U_FOLD_CASE_DEFAULT);
  if (order != 0) return order < 0;
  // Equal under folding, byte order decides: "Apple" < "apple" because 'A' (0x41) < 'a' (0x61),
  // giving the strict weak order std::sort needs and one fixed output.
  return a < b;
}

std::string DVUrlHelper::escapeFreeText(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (isUnreserved(c)) {
      out += c;
    } else {
      // Through unsigned char so bytes above 0x7F index the table correctly: the byte 0xC3 gives
      // "%C3".
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

std::string DVUrlHelper::unescapeFreeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text; a "%" near the end or before a non-hex character is
    // copied unchanged, e.g. "100%" stays "100%".
    if (text[i] == '%' && i + 2 < text.size() && isHex(text[i + 1]) &&
        isHex(text[i + 2])) {
      // E.g. "%20" gives 2*16+0 = 32, the blank.
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

DVUrlHelper DVUrlHelper::initWithURL(std::string_view url) { return initWithUrlString(url); }

DVUrlHelper DVUrlHelper::initWithUrlString(std::string_view url) {
  DVUrlHelper helper;
  helper.setURL(url);
  return helper;
}

DVUrlHelper DVUrlHelper::initWithQueryString(std::string_view query) {
  // A leading "?" is kept as it is, so "?x=1" gets no second "?"; "x=1" becomes "?x=1", which
  // setURL() reads as a query with no path.
  if (!query.empty() && query.front() == '?') return initWithUrlString(query);
  return initWithUrlString("?" + std::string(query));
}

DVUrlHelper DVUrlHelper::initWithScheme(const std::optional<std::string>& scheme,
                                        const std::optional<std::string>& host,
                                        const std::optional<std::string>& path,
                                        const std::optional<std::string>& query) {
  std::string text;
  if (scheme) text += *scheme + "://";
  if (host) text += *host;
  // With a host the path is joined by "/": host "h" and path "a/b" give "h/a/b". Without a host
  // the path is used as it is.
  if (path) text += host ? "/" + *path : *path;
  if (query) text += "?" + *query;
  return initWithUrlString(text);
}

void DVUrlHelper::setURL(std::string_view url) {
  // Everything is reset before validation, so an invalid text leaves the helper empty rather than
  // holding the previous URL.
  scheme_.reset();
  host_.reset();
  port_.reset();
  path_.reset();
  parameters_.clear();
  ignoreable_.clear();
  if (!isValidUrlText(url)) return;

  std::string_view rest = url;
  // The fragment is not part of anything this helper keeps.
  if (const auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);

  const std::size_t colon = rest.find(':');
  // A scheme needs a letter first and only letters, digits, "+", "-" or "." before the first
  // colon; otherwise the colon stays in the path, e.g. "1ab:x" gives path "1ab:x".
  if (colon != std::string_view::npos && colon > 0 && isAlpha(rest.front())) {
    const std::string_view candidate = rest.substr(0, colon);
    const bool schemeChars = std::all_of(candidate.begin(), candidate.end(), [](char c) {
      return isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.';
    });
    if (schemeChars) {
      scheme_ = std::string(candidate);
      rest.remove_prefix(colon + 1);
    }
  }
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    // The authority runs up to the first "/" or "?": for "//h:8080/p?q" it is "h:8080" and rest
    // becomes "/p?q".
    const std::size_t end = rest.find_first_of("/?");
    std::string_view authority = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    // User information up to the last "@" is dropped and never stored.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    const std::size_t bracket = authority.rfind(']');
    const std::size_t portColon = authority.rfind(':');
    // A colon is taken as the port separator only after any "]": "[::1]:80" gives host "[::1]" and
    // port "80", while "[::1]" keeps its colons in the host.
    if (portColon != std::string_view::npos && (bracket == std::string_view::npos || portColon > bracket)) {
      // An empty port, as in "h:", sets no port but still drops the colon from the host.
      if (portColon + 1 < authority.size()) port_ = std::string(authority.substr(portColon + 1));
      authority = authority.substr(0, portColon);
    }
    if (!authority.empty()) host_ = std::string(authority);
  }
  const std::size_t question = rest.find('?');
  // With no "?", substr takes the rest, so the whole remainder is path.
  const std::string_view path = rest.substr(0, question);
  if (!path.empty()) path_ = std::string(path);
  if (question != std::string_view::npos) readQuery(rest.substr(question + 1));
}

void DVUrlHelper::readQuery(std::string_view query) {
  for (const std::string_view piece : split(query, '&')) {
    const auto parts = split(piece, '=');
    // Pieces without exactly one "=" are skipped: "a", "a=b=c" and "" add nothing, while "a=" adds
    // the name with one empty value.
    if (parts.size() != 2) continue;
    auto& values = parameters_[std::string(parts[0])];
    for (const std::string_view value : split(parts[1], ',')) addUnique(values, std::string(value));
  }
}

std::vector<std::string> DVUrlHelper::allParameters() const {
  std::vector<std::string> names;
  names.reserve(parameters_.size());
  for (const auto& entry : parameters_) names.push_back(entry.first);
  return names;
}

std::optional<std::vector<std::string>> DVUrlHelper::valuesForParameter(const std::string& name) const {
  const auto found = parameters_.find(name);
  if (found == parameters_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::vector<std::string>> DVUrlHelper::allValuesForParameter(const std::string& name) const {
  const auto found = parameters_.find(name);
  // Unlike valuesForParameter(), a name that removeValue() has left without values also gives
  // null.
  if (found == parameters_.end() || found->second.empty()) return std::nullopt;
  return found->second;
}

std::string DVUrlHelper::valueStringForParameter(const std::string& name) const {
  const auto found = parameters_.find(name);
  return found == parameters_.end() ? std::string() : joinValues(found->second);
}

void DVUrlHelper::addValue(const std::string& value, const std::string& name) { addUnique(parameters_[name], value); }

void DVUrlHelper::removeValue(const std::string& value, const std::string& name) {
  const auto found = parameters_.find(name);
  if (found == parameters_.end()) return;
  auto& values = found->second;
  values.erase(std::remove(values.begin(), values.end(), value), values.end());
}

void DVUrlHelper::setValue(const std::string& value, const std::string& name) {
  // Clearing first leaves the name with exactly this one value.
  clearParameter(name);
  addValue(value, name);
}

void DVUrlHelper::clearParameter(const std::string& name) { parameters_.erase(name); }

void DVUrlHelper::clearAllParameters() { parameters_.clear(); }

std::optional<std::string> DVUrlHelper::write(const std::set<std::string>* leaveOut, bool sortValues) const {
  std::vector<std::string> names = allParameters();
  // E.g. "b", "A", "a" become "A", "a", "b".
  std::sort(names.begin(), names.end(), caseInsensitiveLess);
  std::string query;
  bool first = true;
  for (const auto& name : names) {
    // Skipping a name writes no separator, as first is only cleared once a pair is written.
    if (leaveOut != nullptr && leaveOut->count(name) > 0) continue;
    if (!first) query += '&';
    first = false;
    // A copy, so sorting for output leaves the stored insertion order unchanged.
    std::vector<std::string> values = parameters_.at(name);
    if (sortValues) std::sort(values.begin(), values.end(), caseInsensitiveLess);
    query += name + "=" + joinValues(values);
  }
  std::string text;
  if (scheme_) text += *scheme_ + "://";
  if (host_) text += *host_;
  // A port is written only together with a host.
  if (host_ && port_) text += ":" + *port_;
  if (path_) text += *path_;
  text += "?" + query;
  // Checked again because names and values added through the changing methods are never escaped
  // here.
  if (!isValidUrlText(text)) return std::nullopt;
  return text;
}

std::optional<std::string> DVUrlHelper::toSortedURLIgnoringIgnoreables(bool ignoring) const {
  return write(ignoring ? &ignoreable_ : nullptr, true);
}

std::optional<std::string> DVUrlHelper::queryStringIgnoringIgnoreables(bool ignoring) const {
  auto url = toSortedURLIgnoringIgnoreables(ignoring);
  if (!url) return std::nullopt;
  const auto hash = url->find('#');
  const auto question = url->find('?');
  if (question == std::string::npos) return std::string();
  return url->substr(question + 1, hash == std::string::npos ? std::string::npos : hash - question - 1);
}

std::optional<std::string> DVUrlHelper::toUrlWithSortedParamtersUnsortedValuesIgnoringParameters(
    const std::optional<std::set<std::string>>& names) const {
  return write(names ? &*names : nullptr, false);
}

}  // namespace kit
