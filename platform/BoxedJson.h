#pragma once

#include <memory>

#include <nlohmann/json_fwd.hpp>

namespace platform {

// A JSON value held by pointer, with value semantics, so that a header can carry one as a member
// while its includers need only the JSON forward declarations. Starts as an empty object.
class BoxedJson {
 public:
  BoxedJson();
  BoxedJson(const nlohmann::json& value);  // NOLINT: converts like the value it boxes
  BoxedJson(const BoxedJson& other);
  BoxedJson(BoxedJson&& other);
  BoxedJson& operator=(const BoxedJson& other);
  BoxedJson& operator=(BoxedJson&& other) noexcept;
  ~BoxedJson();

  nlohmann::json& operator*() { return *value_; }
  const nlohmann::json& operator*() const { return *value_; }
  nlohmann::json* operator->() { return value_.get(); }
  const nlohmann::json* operator->() const { return value_.get(); }

 private:
  std::unique_ptr<nlohmann::json> value_;
};

}  // namespace platform
