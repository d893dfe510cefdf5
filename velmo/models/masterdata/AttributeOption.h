#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace velmo {

// One choice of a general search field that the app makes itself (price steps, radii, cantons ...).
class AttributeOption {
 public:
  AttributeOption() = default;
  AttributeOption(std::optional<std::string> optionId, std::optional<std::string> name, double numericValue = 0);

  std::optional<std::string> optionId() const;
  void setOptionId(std::optional<std::string> optionId);
  double numericValue() const;
  void setNumericValue(double value);
  std::optional<std::string> name() const;
  void setName(std::optional<std::string> name);

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> optionId_;
  double numericValue_ = 0;
  std::optional<std::string> name_;
};

}  // namespace velmo
