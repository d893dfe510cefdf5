#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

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
class JsonReader {
 public:
  enum Variant : unsigned { kStrict = 0, kNumericText = 1 };

  // Reads fields of `object`; when it is not a JSON object the reader starts failed.
  explicit JsonReader(const nlohmann::json& object);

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
  const nlohmann::json* array(std::string_view key);
  const nlohmann::json* object(std::string_view key);
  // Any non-null value, unchecked.
  const nlohmann::json* value(std::string_view key) const;

  // The same rules for a single value (an element of an array, a whole reply). nullopt for a wrong type;
  // null and missing are the caller's business.
  static std::optional<std::int32_t> toInt32(const nlohmann::json& value, unsigned variant = kStrict);
  static std::optional<std::int64_t> toInt64(const nlohmann::json& value, unsigned variant = kStrict);
  static std::optional<double> toNumber(const nlohmann::json& value, unsigned variant = kStrict);
  static std::optional<bool> toBoolean(const nlohmann::json& value);
  static std::optional<std::string> toText(const nlohmann::json& value, unsigned variant = kStrict);

  // JSON text for logs and stored blobs that never throws: invalid UTF-8 is replaced by U+FFFD.
  static std::string dump(const nlohmann::json& value, int indent = -1);

 private:
  const nlohmann::json& object_;
  bool ok_ = true;
  std::string failedKey_;
};

}  // namespace velmo
