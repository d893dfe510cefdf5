/*
 * Finds the text keys named in the C++ sources under a folder by tokenizing every .cpp, .h and
 * .hpp file. It collects key-shaped string literals and, optionally, the first argument of lookup
 * calls. tokenize drops whitespace, comments, character literals and raw literals, and joins
 * adjacent string literals. read then adds a table of name-to-literal constants for each file.
 * scanTextKeys reads all files before matching, so a call in C.cpp can resolve a constant defined
 * in C.h. Each key is kept with the first file in path order that held it.
 */
#include "tests/resources/TextKeyScanner.h"

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

namespace resourcetests {

namespace {

namespace fs = std::filesystem;

// Identifiers keep their spelling, literals keep their decoded body, and punctuation is one
// character per token, so -> arrives as two tokens.
struct Token {
  enum Kind { Identifier, Literal, Punct } kind;
  std::string text;
};

bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Decodes the body of a string literal starting after its opening quote; `i` ends after the closing one.
std::string readLiteral(const std::string& s, size_t& i) {
  std::string out;
  while (i < s.size() && s[i] != '"') {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char e = s[i + 1];
      // Only \n and \t are translated. Any other escaped character stands for itself, so an
      // escaped quote gives a quote and a doubled backslash gives one backslash.
      out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
      i += 2;
    } else {
      out += s[i++];
    }
  }
  // Steps past the closing quote. On an unterminated literal i ends one past the end, which the
  // caller's i < s.size() test still stops on.
  ++i;
  return out;
}

std::vector<Token> tokenize(const std::string& s) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (s.compare(i, 2, "//") == 0) {
      // i stops on the newline, which the whitespace branch consumes next. A line comment with no
      // newline after it ends the scan.
      i = s.find('\n', i);
      if (i == std::string::npos) break;
    } else if (s.compare(i, 2, "/*") == 0) {
      i = s.find("*/", i + 2);
      if (i == std::string::npos) break;
      i += 2;
    } else if (c == '\'') {
      // A character literal ('"', '\'').
      ++i;
      while (i < s.size() && s[i] != '\'') i += s[i] == '\\' ? 2 : 1;
      // Skips the closing quote. An escape jumps two characters, so an escaped quote does not
      // close the literal early, and a quote character inside never opens a string.
      ++i;
    } else if (c == 'R' && s.compare(i, 2, "R\"") == 0 && (i == 0 || !isIdentifierChar(s[i - 1]))) {
      // A raw literal: no text key is written that way; skipped whole.
      const size_t open = s.find('(', i);
      if (open == std::string::npos) break;
      // The terminator is built from the delimiter between R" and the parenthesis. For R"x(...)x"
      // the scan looks for )x", and for R"(...)" it looks for )".
      const std::string close = ")" + s.substr(i + 2, open - i - 2) + "\"";
      i = s.find(close, open);
      if (i == std::string::npos) break;
      i += close.size();
    } else if (c == '"') {
      ++i;
      std::string text = readLiteral(s, i);
      // Whitespace and comments in between have already been skipped, so "No such " and "joined
      // key" on two lines become one literal.
      if (!tokens.empty() && tokens.back().kind == Token::Literal) {
        tokens.back().text += text;  // "a" "b" is one literal
      } else {
        tokens.push_back({Token::Literal, std::move(text)});
      }
    } else if (isIdentifierChar(c)) {
      const size_t start = i;
      while (i < s.size() && isIdentifierChar(s[i])) ++i;
      // Numbers also come out as identifiers, because digits are identifier characters.
      tokens.push_back({Token::Identifier, s.substr(start, i - start)});
    } else {
      tokens.push_back({Token::Punct, std::string(1, c)});
      ++i;
    }
  }
  return tokens;
}

// rfind at position 0 only matches at the start, so this is a prefix test.
bool isPrefixedKey(const std::string& literal) {
  return literal.rfind("apps.", 0) == 0 || literal.rfind("search.", 0) == 0;
}

bool isFixedTextKey(const std::string& literal) {
  if (literal.size() < 2 || literal[0] != '#') return false;
  const auto next = static_cast<unsigned char>(literal[1]);
  // The second character must be a letter, a digit, or a byte of a multi-byte UTF-8 character (>=
  // 0x80). So "#Meine" counts as a key, but "#,##0.00" and "#%02X" do not.
  return std::isalnum(next) || next >= 0x80;
}

const std::set<std::string>& lookupCallNames() {
  static const std::set<std::string> names{"text", "localized", "localizedText", "localizedTextForKey",
                                           "localizedTextForOptionalKey", "lookup", "addText"};
  return names;
}

struct Source {
  std::vector<Token> tokens;
  // emplace keeps the first definition of a name within a file.
  std::map<std::string, std::string> constants;  // name -> literal, from `NAME = "..."` or `NAME[] = "..."`
};

Source read(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream content;
  content << in.rdbuf();
  Source source{tokenize(content.str()), {}};
  const auto& t = source.tokens;
  // Matches NAME = "..." and NAME [ ] = "...". The loop bound covers the three-token form and the
  // inner checks guard the five-token one. For example, const char* kTitle = "x" records kTitle ->
  // x.
  for (size_t i = 0; i + 2 < t.size(); ++i) {
    if (t[i].kind != Token::Identifier) continue;
    size_t j = i + 1;
    if (j + 1 < t.size() && t[j].text == "[" && t[j + 1].text == "]") j += 2;
    if (j + 1 < t.size() && t[j].kind == Token::Punct && t[j].text == "=" && t[j + 1].kind == Token::Literal)
      source.constants.emplace(t[i].text, t[j + 1].text);
  }
  return source;
}

}  // namespace

// True for object.name( or object->name( when the object's identifier contains reader in any
// letter case, as in jsonReader->text(...). Such calls read fields and are not lookups.
static bool isReaderCall(const std::vector<Token>& t, size_t call) {
  if (call < 2) return false;
  size_t object = call - 1;
  if (t[object].text == ".") {
    --object;
  } else if (t[object].text == ">" && call >= 3 && t[object - 1].text == "-") {
    object -= 2;
  } else {
    return false;
  }
  std::string name = t[object].text;
  for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return t[object].kind == Token::Identifier && name.find("reader") != std::string::npos;
}

std::map<std::string, std::string> scanTextKeys(const fs::path& dir, bool lookupCalls) {
  std::map<std::string, std::string> keys;
  std::error_code ec;
  // The error_code overloads turn a missing or unreadable folder into an empty result instead of
  // an exception.
  if (!fs::is_directory(dir, ec)) return keys;
  std::map<fs::path, Source> sources;
  for (fs::recursive_directory_iterator it(dir, ec), end; it != end; it.increment(ec)) {
    // An error during the walk stops it. Files already read are still scanned.
    if (ec) break;
    const auto ext = it->path().extension();
    if (it->is_regular_file() && (ext == ".cpp" || ext == ".h" || ext == ".hpp")) sources[it->path()] = read(it->path());
  }
  // A constant named in a call: this file's, else the one of its header or source.
  auto constant = [&](const fs::path& file, const std::string& name) -> const std::string* {
    // Looks in the calling file first, then in the same stem with .h and with .cpp.
    for (const char* ext : {"", ".h", ".cpp"}) {
      fs::path other = file;
      if (*ext) other.replace_extension(ext);
      auto source = sources.find(other);
      if (source == sources.end()) continue;
      auto found = source->second.constants.find(name);
      if (found != source->second.constants.end()) return &found->second;
    }
    return nullptr;
  };
  for (const auto& [file, source] : sources) {
    const auto& t = source.tokens;
    for (size_t i = 0; i < t.size(); ++i) {
      // Key-shaped literals count anywhere, even outside calls and even when lookupCalls is false.
      if (t[i].kind == Token::Literal && (isPrefixedKey(t[i].text) || isFixedTextKey(t[i].text)))
        keys.emplace(t[i].text, file.string());
      if (!lookupCalls || t[i].kind != Token::Identifier || !lookupCallNames().count(t[i].text) ||
          i + 3 >= t.size() || isReaderCall(t, i))
        continue;
      // Only a one-token first argument qualifies. text("a") and text(kKey, x) match, but
      // text(prefix + x) has + at i + 3 and is skipped.
      if (t[i + 1].text != "(" || (t[i + 3].text != ")" && t[i + 3].text != ",")) continue;
      if (t[i + 2].kind == Token::Literal) {
        keys.emplace(t[i + 2].text, file.string());
      } else if (t[i + 2].kind == Token::Identifier) {
        // An identifier argument counts only if it resolves to a literal constant; otherwise
        // nothing is recorded.
        if (const auto* literal = constant(file, t[i + 2].text)) keys.emplace(*literal, file.string());
      }
    }
  }
  // emplace never overwrites an entry, so each key keeps the first file in the map's path order.
  return keys;
}

}  // namespace resourcetests
