/*
 * Defines the special members where nlohmann::json is complete, so the unique_ptr can destroy it;
 * copies duplicate the value.
 */
#include "platform/BoxedJson.h"

#include <nlohmann/json.hpp>

namespace platform {

BoxedJson::BoxedJson() : value_(std::make_unique<nlohmann::json>(nlohmann::json::object())) {}
BoxedJson::BoxedJson(const nlohmann::json& value) : value_(std::make_unique<nlohmann::json>(value)) {}
BoxedJson::BoxedJson(const BoxedJson& other) : value_(std::make_unique<nlohmann::json>(*other.value_)) {}
// A moved-from box holds an empty object again, so it stays usable.
BoxedJson::BoxedJson(BoxedJson&& other) : value_(std::move(other.value_)) {
  other.value_ = std::make_unique<nlohmann::json>(nlohmann::json::object());
}
BoxedJson& BoxedJson::operator=(const BoxedJson& other) {
  // Assigns into the existing value, keeping this box's allocation.
  if (this != &other) *value_ = *other.value_;
  return *this;
}
BoxedJson& BoxedJson::operator=(BoxedJson&& other) noexcept {
  // Swapping leaves the source holding this box's former value, never a null pointer.
  if (this != &other) std::swap(value_, other.value_);
  return *this;
}
BoxedJson::~BoxedJson() = default;

}  // namespace platform
