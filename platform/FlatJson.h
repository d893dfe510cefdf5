#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/SafeJson.h"

namespace platform {

// One value of a FlatJson document. The document keeps its values in one array, in the order of the
// text, each array or object followed by its elements: a value is read where it lies, and the whole
// document goes at once, with no value freed by itself. The names below are the JSON library's for what
// a reader uses (kinds, numbers, elements, members by key), so that a reader written for the library's
// values reads these too. Valid while its document holds what it read.
class FlatJsonValue {
 public:
  enum class Type : std::uint8_t { Null, Boolean, Signed, Unsigned, Float, String, Array, Object };

  Type type() const { return type_; }
  bool is_null() const { return type_ == Type::Null; }
  bool is_boolean() const { return type_ == Type::Boolean; }
  // Signed and unsigned integers, as the library types them (an integer that fits is unsigned unless
  // negative), and doubles.
  bool is_number() const { return is_number_integer() || type_ == Type::Float; }
  bool is_number_integer() const { return type_ == Type::Signed || type_ == Type::Unsigned; }
  bool is_number_unsigned() const { return type_ == Type::Unsigned; }
  bool is_number_float() const { return type_ == Type::Float; }
  bool is_string() const { return type_ == Type::String; }
  bool is_array() const { return type_ == Type::Array; }
  bool is_object() const { return type_ == Type::Object; }
  bool is_structured() const { return is_array() || is_object(); }

  // A number or boolean as the library converts it (a number of another kind is cast); false, 0 for
  // other kinds.
  template <class T>
  T get() const;
  // A string's text (decoded); empty for other kinds.
  std::string_view text() const { return is_string() ? std::string_view(data_, size_) : std::string_view(); }

  // Elements of an array or members of an object (repeated keys each counted).
  std::size_t size() const { return is_structured() ? count_ : 0; }

  // An array's elements, or an object's values in the order of the text.
  class Iterator {
   public:
    using value_type = FlatJsonValue;
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    explicit Iterator(const FlatJsonValue* at) : at_(at) {}
    const FlatJsonValue& operator*() const { return *at_; }
    const FlatJsonValue* operator->() const { return at_; }
    Iterator& operator++() {
      at_ += at_->span_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }

   private:
    const FlatJsonValue* at_ = nullptr;
  };
  Iterator begin() const { return Iterator(this + 1); }
  Iterator end() const { return Iterator(this + (is_structured() ? span_ : 1)); }

  // The name of a member of an object.
  std::string_view key() const { return std::string_view(key_, keySize_); }
  // An object whose keys are strictly ascending in the text: its members are in the map's order already,
  // none repeated.
  bool keysInOrder() const { return is_object() && keysInOrder_; }

  // An object's member under `key`, the last one when the key is repeated (the library keeps the last);
  // null when there is none or this is no object.
  const FlatJsonValue* find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  // The member under `key`, or a null value.
  const FlatJsonValue& operator[](std::string_view key) const;

  // An object's members as the library's map holds them: in the order of their keys (byte by byte), a
  // repeated key once, with its last value. Without allocating when the text has them so already.
  template <class Visit>
  void forEachMemberInKeyOrder(Visit&& visit) const {
    if (!is_object()) return;
    if (keysInOrder_) {
      for (const auto& value : *this) visit(value.key(), value);
      return;
    }
    for (const FlatJsonValue* value : membersInKeyOrder()) visit(value->key(), *value);
  }
  struct Member {
    std::string_view key;
    const FlatJsonValue& value;
  };
  // The same as a list, for readers written against the library's `items()`.
  std::vector<Member> items() const;

 private:
  friend class FlatJsonBuilder;
  std::vector<const FlatJsonValue*> membersInKeyOrder() const;

  Type type_ = Type::Null;
  bool keysInOrder_ = true;   // an object's keys strictly ascending in the text: no repeat, no sort needed
  std::uint32_t count_ = 0;   // elements or members
  std::uint32_t span_ = 1;    // values from this one to the end of its elements, this one included
  std::uint32_t keySize_ = 0;
  const char* key_ = nullptr;
  union {
    bool boolean_;
    std::int64_t signed_;
    std::uint64_t unsigned_;
    double float_;
    const char* data_ = nullptr;
  };
  std::uint32_t size_ = 0;  // a string's bytes
};

template <>
bool FlatJsonValue::get<bool>() const;
template <>
std::int64_t FlatJsonValue::get<std::int64_t>() const;
template <>
std::uint64_t FlatJsonValue::get<std::uint64_t>() const;
template <>
double FlatJsonValue::get<double>() const;

// A JSON text read into FlatJsonValues in one pass, for a reply that a reader takes values out of once:
// no allocation per value (the document's array and its decoded strings keep their memory from one
// read to the next), and nothing to free value by value. The values refer to the text: it must outlive
// the values read from it. One thread at a time.
class FlatJson {
 public:
  FlatJson() = default;
  FlatJson(const FlatJson&) = delete;
  FlatJson& operator=(const FlatJson&) = delete;

  // Reads `text` in place of what was read before. False, and nothing held, when the text is malformed or
  // nested deeper than `maxDepth`, and for what parseJson leaves to the JSON library (a number out of a
  // double's range, a byte-order mark): parseJson then gives the library's value or its refusal.
  bool read(std::string_view text, std::size_t maxDepth = kMaxJsonDepth);
  // Drops what was read, keeping the memory for the next read up to what a large page needs: a text of
  // many small values takes some 24 bytes a byte of text, which a hostile reply must not leave held.
  void clear();
  bool empty() const { return values_.empty(); }
  // The memory held between reads.
  std::size_t capacityBytes() const { return values_.capacity() * sizeof(FlatJsonValue) + decoded_.capacity(); }
  static constexpr std::size_t kKeptBytes = 256 * 1024;
  // The text's value; only when something was read.
  const FlatJsonValue& root() const { return values_.front(); }

 private:
  std::vector<FlatJsonValue> values_;
  std::string decoded_;  // strings and keys that held an escape, decoded one after the other
};

// The library's value for a read value (kinds, repeated keys and all, as parseJson would give it).
nlohmann::json toLibraryJson(const FlatJsonValue& value);

}  // namespace platform
