#pragma once

#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace velmo {
class VLCategoryAttribute;
class VLSearchParameters;
}  // namespace velmo

namespace app {

// What the insertion form hands a value picker of the search form before it pushes it: the insertion
// search (row 16) to write into, the attribute, and the optional switches of the range and text pickers.
struct PickerHandOver {
  std::shared_ptr<velmo::VLSearchParameters> searchParameters;
  std::shared_ptr<velmo::VLCategoryAttribute> categoryAttribute;
  std::optional<bool> isAnyEnabled;
  std::optional<bool> isFrom;
  std::optional<std::string> advertNumber;
};

template <class>
inline constexpr bool kPickerTakesNoAttribute = false;

// Hands the values to a picker through its setters (setCategoryAttribute, ...) or, where it has none, its
// public fields of the same names. A picker that takes no search parameters keeps writing where it
// always does; the form then moves the value itself.
template <class Picker>
void handOver(Picker& picker, const PickerHandOver& values) {
  if constexpr (requires { picker.setSearchParameters(values.searchParameters); })
    picker.setSearchParameters(values.searchParameters);
  else if constexpr (requires { picker.searchParameters = values.searchParameters; })
    picker.searchParameters = values.searchParameters;

  if constexpr (requires { picker.setCategoryAttribute(values.categoryAttribute); })
    picker.setCategoryAttribute(values.categoryAttribute);
  else if constexpr (requires { picker.categoryAttribute = values.categoryAttribute; })
    picker.categoryAttribute = values.categoryAttribute;
  else
    static_assert(kPickerTakesNoAttribute<Picker>, "a value picker is handed the attribute it edits");

  if (values.isAnyEnabled) {
    if constexpr (requires { picker.setIsAnyEnabled(*values.isAnyEnabled); })
      picker.setIsAnyEnabled(*values.isAnyEnabled);
    else if constexpr (requires { picker.isAnyEnabled = *values.isAnyEnabled; })
      picker.isAnyEnabled = *values.isAnyEnabled;
  }
  if (values.isFrom) {
    if constexpr (requires { picker.setIsFrom(*values.isFrom); })
      picker.setIsFrom(*values.isFrom);
    else if constexpr (requires { picker.isFrom = *values.isFrom; })
      picker.isFrom = *values.isFrom;
  }
  if (values.advertNumber) {
    if constexpr (requires { picker.setAdvertNumber(*values.advertNumber); })
      picker.setAdvertNumber(*values.advertNumber);
    else if constexpr (requires { picker.advertNumber = *values.advertNumber; })
      picker.advertNumber = *values.advertNumber;
  }
}

}  // namespace app
