/*
 * Reads a JSON text in one pass into one array of FlatJsonValue, in the order of the text, with
 * each container followed by all its elements and members. FlatJsonBuilder shares its lexer with
 * parseJson's reader: value dispatches on the first byte, and object and array add their own entry
 * first, then set its count and span when they close, which is what lets iteration jump over a
 * whole nested value. Strings and keys point either into the text or into the document's buffer of
 * decoded strings. The lookups, key-ordered walks and toLibraryJson all keep the last value of a
 * repeated key, as the library's reader does.
 */
#include "platform/FlatJson.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/JsonLexer.h"

namespace platform {

// Reads a text into a document's values with the lexer parseJson's reader uses, so that it takes
// exactly the texts that reader takes and reads every value alike.
class FlatJsonBuilder : detail::JsonLexer {
 public:
  FlatJsonBuilder(std::string_view text, std::size_t maxDepth, std::vector<FlatJsonValue>& values,
                  std::string& decoded)
      : JsonLexer(text), text_(text), maxDepth_(maxDepth), values_(values), decoded_(decoded) {}

  // The text must hold exactly one value with only whitespace around it: "1 2" fails at the check
  // against end_.
  bool read() {
    skipSpace();
    if (!value(nullptr, 0)) return false;
    skipSpace();
    return p_ == end_;
  }

 private:
  std::string_view text_;
  std::size_t maxDepth_;
  std::size_t depth_ = 0;
  std::vector<FlatJsonValue>& values_;
  std::string& decoded_;

  // A string read by the lexer, kept: a view of the text as it is, or a copy of its decoded form. The
  // decoded copies go one after the other into a buffer made as large as the text at the first one (no
  // decoded string is longer than its text), so that earlier views never move.
  std::string_view keep(std::string_view read) {
    // A view into the text can be kept as is; a decoded one lies in the lexer's scratch_, which
    // the next escaped string overwrites, so it is copied.
    if (read.data() >= text_.data() && read.data() + read.size() <= text_.data() + text_.size()) return read;
    if (decoded_.capacity() < text_.size()) decoded_.reserve(text_.size());
    const std::size_t at = decoded_.size();
    decoded_.append(read);
    return std::string_view(decoded_.data() + at, read.size());
  }

  // Root values and array elements get a null key of size 0. The reference returned is only good
  // until the next add, because emplace_back may move the array.
  FlatJsonValue& add(FlatJsonValue::Type type, std::string_view key) {
    auto& value = values_.emplace_back();
    value.type_ = type;
    value.key_ = key.data();
    value.keySize_ = static_cast<std::uint32_t>(key.size());
    return value;
  }

  bool value(const char* key, std::size_t keySize) {
    if (p_ == end_) return false;
    const std::string_view name(key, keySize);
    switch (*p_) {
      case '{':
      case '[': {
        // Depth counts open containers: with a maxDepth of 2, "[[1]]" is read but "[[[1]]]" fails
        // on its third bracket.
        if (++depth_ > maxDepth_) return false;
        const bool read = *p_ == '{' ? object(name) : array(name);
        --depth_;
        return read;
      }
      case '"': {
        std::string_view text;
        if (!string(text)) return false;
        text = keep(text);
        auto& value = add(FlatJsonValue::Type::String, name);
        value.data_ = text.data();
        value.size_ = static_cast<std::uint32_t>(text.size());
        return true;
      }
      case 't':
        // The value is added before its literal is checked; when the check fails, read drops the
        // whole array anyway.
        add(FlatJsonValue::Type::Boolean, name).boolean_ = true;
        return literal("true");
      case 'f':
        add(FlatJsonValue::Type::Boolean, name).boolean_ = false;
        return literal("false");
      case 'n':
        add(FlatJsonValue::Type::Null, name);
        return literal("null");
      default: {
        // Every other first byte goes to number, which fails unless it is a minus or a digit.
        detail::JsonNumber number;
        if (!this->number(number)) return false;
        switch (number.kind) {
          case detail::JsonNumber::Kind::Signed:
            add(FlatJsonValue::Type::Signed, name).signed_ = number.signedValue;
            break;
          case detail::JsonNumber::Kind::Unsigned:
            add(FlatJsonValue::Type::Unsigned, name).unsigned_ = number.unsignedValue;
            break;
          case detail::JsonNumber::Kind::Float:
            add(FlatJsonValue::Type::Float, name).float_ = number.floatValue;
            break;
        }
        return true;
      }
    }
  }

  // The container's value was added at `at`; its count and span are set when it closes.
  void close(std::size_t at, std::uint32_t count) {
    // For [1,[2,3]], the values are 0 outer, 1, 2 inner, 3, 4. The inner array closes with 5
    // values held, so its span is 3 and its count 2. The outer one gets span 5, so its iteration
    // goes 1, then 2, then 2+3=5, which is its end.
    auto& container = values_[at];
    container.count_ = count;
    container.span_ = static_cast<std::uint32_t>(values_.size() - at);
  }

  bool object(std::string_view name) {
    ++p_;
    // An index and not a reference, since adding the members may move the array.
    const std::size_t at = values_.size();
    add(FlatJsonValue::Type::Object, name);
    skipSpace();
    std::uint32_t count = 0;
    if (p_ != end_ && *p_ == '}') {
      ++p_;
      close(at, count);
      return true;
    }
    std::string_view previous;
    bool inOrder = true;
    for (;;) {
      if (p_ == end_ || *p_ != '"') return false;
      std::string_view key;
      if (!string(key)) return false;
      key = keep(key);
      // Strictly ascending keys (as the back-end writes them) are the map's order already.
      if (count > 0 && inOrder && !(previous < key)) inOrder = false;
      previous = key;
      skipSpace();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      skipSpace();
      if (!value(key.data(), key.size())) return false;
      ++count;
      skipSpace();
      if (p_ == end_) return false;
      if (*p_ == '}') {
        ++p_;
        close(at, count);
        // Only set on the closing brace; an empty object keeps the default, true.
        values_[at].keysInOrder_ = inOrder;
        return true;
      }
      if (*p_ != ',') return false;
      ++p_;
      skipSpace();
    }
  }

  bool array(std::string_view name) {
    ++p_;
    const std::size_t at = values_.size();
    add(FlatJsonValue::Type::Array, name);
    skipSpace();
    std::uint32_t count = 0;
    if (p_ != end_ && *p_ == ']') {
      ++p_;
      close(at, count);
      return true;
    }
    for (;;) {
      if (!value(nullptr, 0)) return false;
      ++count;
      skipSpace();
      if (p_ == end_) return false;
      if (*p_ == ']') {
        ++p_;
        close(at, count);
        return true;
      }
      if (*p_ != ',') return false;
      ++p_;
      skipSpace();
    }
  }
};

template <>
bool FlatJsonValue::get<bool>() const {
  // Only a true boolean gives true; a number, even 1, gives false.
  return type_ == Type::Boolean && boolean_;
}

template <>
std::int64_t FlatJsonValue::get<std::int64_t>() const {
  switch (type_) {
    case Type::Signed: return signed_;
    case Type::Unsigned: return static_cast<std::int64_t>(unsigned_);
    // The cast truncates toward zero: 2.9 gives 2, -2.9 gives -2.
    case Type::Float: return static_cast<std::int64_t>(float_);
    case Type::Boolean: return boolean_ ? 1 : 0;
    default: return 0;
  }
}

template <>
std::uint64_t FlatJsonValue::get<std::uint64_t>() const {
  switch (type_) {
    case Type::Signed: return static_cast<std::uint64_t>(signed_);
    case Type::Unsigned: return unsigned_;
    case Type::Float: return static_cast<std::uint64_t>(float_);
    case Type::Boolean: return boolean_ ? 1 : 0;
    default: return 0;
  }
}

template <>
double FlatJsonValue::get<double>() const {
  switch (type_) {
    case Type::Signed: return static_cast<double>(signed_);
    case Type::Unsigned: return static_cast<double>(unsigned_);
    case Type::Float: return float_;
    case Type::Boolean: return boolean_ ? 1 : 0;
    default: return 0;
  }
}

const FlatJsonValue* FlatJsonValue::find(std::string_view key) const {
  if (!is_object()) return nullptr;
  // An empty key has no first byte to compare, so it takes the linear scan below.
  if (keysInOrder_ && !key.empty()) {
    // No repeat, and no key beyond those starting with the same byte can match.
    const auto first = static_cast<unsigned char>(key.front());
    for (const auto& value : *this) {
      // Sorted keys mean that once a member's first byte exceeds the key's, no later member can
      // match: looking for "b" among "a" and "c" stops at "c".
      if (value.keySize_ != 0 && static_cast<unsigned char>(*value.key_) > first) return nullptr;
      if (value.key() == key) return &value;
    }
    return nullptr;
  }
  // The scan goes on after a match, so the last of a repeated key wins.
  const FlatJsonValue* found = nullptr;
  for (const auto& value : *this)
    if (value.key() == key) found = &value;
  return found;
}

const FlatJsonValue& FlatJsonValue::operator[](std::string_view key) const {
  // A shared null value, so a missing member can still be read as null, with no elements.
  static const FlatJsonValue kNull;
  const FlatJsonValue* found = find(key);
  return found ? *found : kNull;
}

std::vector<const FlatJsonValue*> FlatJsonValue::membersInKeyOrder() const {
  std::vector<const FlatJsonValue*> members;
  members.reserve(count_);
  for (const auto& value : *this) members.push_back(&value);
  // Stable: of a repeated key, the last in the text comes last and is the one kept.
  std::stable_sort(members.begin(), members.end(),
                   [](const FlatJsonValue* a, const FlatJsonValue* b) { return a->key() < b->key(); });
  std::vector<const FlatJsonValue*> kept;
  kept.reserve(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    // After the stable sort, equal keys stand together in the order of the text; each one followed
    // by an equal key is skipped. "b", "a", "b" sorts to "a", "b"(1st), "b"(2nd) and keeps "a" and
    // the second "b".
    if (i + 1 < members.size() && members[i + 1]->key() == members[i]->key()) continue;
    kept.push_back(members[i]);
  }
  return kept;
}

std::vector<FlatJsonValue::Member> FlatJsonValue::items() const {
  std::vector<Member> members;
  // The keys and values refer into the document and are valid only while it holds this read.
  forEachMemberInKeyOrder([&](std::string_view key, const FlatJsonValue& value) { members.push_back({key, value}); });
  return members;
}

bool FlatJson::read(std::string_view text, std::size_t maxDepth) {
  clear();
  FlatJsonBuilder builder(text, maxDepth, values_, decoded_);
  if (builder.read()) return true;
  // On failure nothing partial is left: empty() is true, and root() must not be called.
  clear();
  return false;
}

void FlatJson::clear() {
  values_.clear();
  decoded_.clear();
  // Clearing keeps a buffer's capacity; swapping it with an empty one is what frees it. Each
  // buffer may keep up to half of kKeptBytes, so together they keep at most kKeptBytes.
  if (values_.capacity() * sizeof(FlatJsonValue) > kKeptBytes / 2) std::vector<FlatJsonValue>().swap(values_);
  if (decoded_.capacity() > kKeptBytes / 2) std::string().swap(decoded_);
}

nlohmann::json toLibraryJson(const FlatJsonValue& value) {
  switch (value.type()) {
    case FlatJsonValue::Type::Null: return nullptr;
    case FlatJsonValue::Type::Boolean: return value.get<bool>();
    case FlatJsonValue::Type::Signed: return value.get<std::int64_t>();
    case FlatJsonValue::Type::Unsigned: return value.get<std::uint64_t>();
    case FlatJsonValue::Type::Float: return value.get<double>();
    case FlatJsonValue::Type::String: return std::string(value.text());
    case FlatJsonValue::Type::Array: {
      nlohmann::json array = nlohmann::json::array();
      // Recursion is as deep as the nesting, which read limits to maxDepth.
      for (const auto& element : value) array.push_back(toLibraryJson(element));
      return array;
    }
    case FlatJsonValue::Type::Object: {
      nlohmann::json object = nlohmann::json::object();
      // In the order of the text: a repeated key's last value stays, as with the library's reader.
      for (const auto& member : value) object[std::string(member.key())] = toLibraryJson(member);
      return object;
    }
  }
  return nullptr;
}

}  // namespace platform
