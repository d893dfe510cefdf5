#pragma once

#include <cstdint>

namespace velmo {

// The kinds of attribute; the value of an attribute's `type`. 5 has no name of its own.
enum VLAttributeType : std::int32_t {
  VLAttributeTypeSelectSingle = 1,
  VLAttributeTypeSelectMulti = 2,
  VLAttributeTypeSelectMultiSearchSingle = 3,
  VLAttributeTypeText = 4,
  VLAttributeTypeInteger = 6,
  VLAttributeTypeDecimal = 7,
  VLAttributeTypeDate = 8,
  VLAttributeTypeCheckmark = 9,
  VLAttributeTypeSelectSingleExt = 10,
  VLAttributeTypeSelectSingleSearchMulti = 11,
};

// How the forms and the search filter treat a type. Values outside 1-11 count as select types,
// so an unknown type coming with new data still gets a picker rather than a text field.
constexpr bool isInputType(std::int32_t type) {
  return type == VLAttributeTypeText || type == VLAttributeTypeInteger || type == VLAttributeTypeDecimal ||
         type == VLAttributeTypeDate;
}
constexpr bool isSelectType(std::int32_t type) { return !isInputType(type); }
constexpr bool isNumericInputType(std::int32_t type) {
  return type == VLAttributeTypeInteger || type == VLAttributeTypeDecimal;
}
constexpr bool isSingleSelectionForSearch(std::int32_t type) {
  return type == VLAttributeTypeSelectSingle || type == VLAttributeTypeSelectMultiSearchSingle ||
         type == VLAttributeTypeSelectSingleExt;
}
constexpr bool isMultiSelectionForSearch(std::int32_t type) {
  return type == VLAttributeTypeSelectMulti || type == VLAttributeTypeSelectSingleSearchMulti;
}

}  // namespace velmo
