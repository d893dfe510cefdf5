/*
 * Keeps one option as an id, a display name and a number. Each getter and setter takes the
 * object's own mutex, so a reader on another thread sees a whole value. Getters return copies and
 * never references into the object.
 */
#include "velmo/models/masterdata/AttributeOption.h"

namespace velmo {

AttributeOption::AttributeOption(std::optional<std::string> optionId, std::optional<std::string> name,
                                 double numericValue)
    : optionId_(std::move(optionId)), numericValue_(numericValue), name_(std::move(name)) {}

std::optional<std::string> AttributeOption::optionId() const {
  std::lock_guard lock(mutex_);
  return optionId_;
}
void AttributeOption::setOptionId(std::optional<std::string> optionId) {
  std::lock_guard lock(mutex_);
  optionId_ = std::move(optionId);
}
double AttributeOption::numericValue() const {
  std::lock_guard lock(mutex_);
  return numericValue_;
}
void AttributeOption::setNumericValue(double value) {
  std::lock_guard lock(mutex_);
  numericValue_ = value;
}
std::optional<std::string> AttributeOption::name() const {
  std::lock_guard lock(mutex_);
  return name_;
}
void AttributeOption::setName(std::optional<std::string> name) {
  std::lock_guard lock(mutex_);
  name_ = std::move(name);
}

}  // namespace velmo
