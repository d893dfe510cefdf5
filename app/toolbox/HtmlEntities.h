#pragma once

#include <cstdint>
#include <string_view>

namespace app::detail {

// The code point of an HTML 4 named character reference (without "&" and ";"); -1 when unknown.
std::int32_t htmlEntityCodePoint(std::string_view name);

}  // namespace app::detail
