#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace platform {
class FlatJsonValue;
}  // namespace platform

namespace velmo {

// Type-checked reads of the fields of one JSON object of a back-end reply, the one reading rule of
// every model reader. A missing key or JSON null gives the empty value (0, false, null); a value of
// another type gives the empty value too and marks the reader failed, so that the caller refuses the
// whole reply (status 1000) instead of storing half of it. The failure is sticky: read every field,
// then look at ok() once.
//
// Variants are explicit, for the places where the back-end really writes a value in two forms:
//   kNumericText  a number may come as decimal text ("42", "2.5"); a text field may come as a number
//   (integers are read as integers: 7 gives "7", 2.5 gives "2.5").
// Booleans always accept true/false and the integers 0/1 (the back-end writes flags both ways).
//
// The same rules read the JSON library's values (JsonReader) and a FlatJson document's
// (FlatJsonReader, for a reply read without the library's tree), so that a reader written once as a
// template over the value reads both alike.
struct JsonReadVariants {
  enum Variant : unsigned { kStrict = 0, kNumericText = 1 };
};

template <class Json>
class BasicJsonReader : public JsonReadVariants {
 public:
  // Reads fields of `object`; when it is not a JSON object the reader starts failed.
  explicit BasicJsonReader(const Json& object);

  bool ok() const { return ok_; }
  // Marks the reader failed (a rule of the caller's own was broken) and remembers the first key.
  void fail(std::string_view key);
  // The first key whose value had the wrong type; empty while ok().
  const std::string& failedKey() const { return failedKey_; }

  // The key is in the object (null counts as present).
  bool contains(std::string_view key) const;
  // The key is in the object with a value other than null.
  bool has(std::string_view key) const;

  std::int32_t int32(std::string_view key, unsigned variant = kStrict);
  std::optional<std::int32_t> optionalInt32(std::string_view key, unsigned variant = kStrict);
  std::int64_t int64(std::string_view key, unsigned variant = kStrict);
  double number(std::string_view key, unsigned variant = kStrict);
  std::optional<double> optionalNumber(std::string_view key, unsigned variant = kStrict);
  bool boolean(std::string_view key);
  std::optional<std::string> text(std::string_view key, unsigned variant = kStrict);

  // The nested value when it has the expected kind; null when missing or JSON null; a value of another
  // kind fails the reader and gives null.
  const Json* array(std::string_view key);
  const Json* object(std::string_view key);
  // Any non-null value, unchecked.
  const Json* value(std::string_view key) const;

  // The same rules for a single value (an element of an array, a whole reply). nullopt for a wrong type;
  // null and missing are the caller's business.
  static std::optional<std::int32_t> toInt32(const Json& value, unsigned variant = kStrict);
  static std::optional<std::int64_t> toInt64(const Json& value, unsigned variant = kStrict);
  static std::optional<double> toNumber(const Json& value, unsigned variant = kStrict);
  static std::optional<bool> toBoolean(const Json& value);
  static std::optional<std::string> toText(const Json& value, unsigned variant = kStrict);

  // JSON text for logs and stored blobs that never throws: invalid UTF-8 is replaced by U+FFFD.
  static std::string dump(const Json& value, int indent = -1);

 private:
  const Json& object_;
  bool ok_ = true;
  std::string failedKey_;
};

extern template class BasicJsonReader<nlohmann::json>;
extern template class BasicJsonReader<platform::FlatJsonValue>;

using JsonReader = BasicJsonReader<nlohmann::json>;
using FlatJsonReader = BasicJsonReader<platform::FlatJsonValue>;

}  // namespace velmo
