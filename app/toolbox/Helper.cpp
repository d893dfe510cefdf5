#include "app/toolbox/Helper.h"

#include <cstdint>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace app {

bool Helper::isEmptyText(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t offset = 0;
  while (offset < length) {
    UChar32 c = 0;
    U8_NEXT(bytes, offset, length, c);
    // A malformed byte is content, not white space.
    if (c < 0 || !u_isUWhiteSpace(c)) return false;
  }
  return true;
}

bool Helper::isEmptyText(const std::optional<std::string>& text) { return !text || isEmptyText(std::string_view(*text)); }

bool Helper::isEmptyText(const nlohmann::json& value) {
  if (value.is_null()) return true;
  if (value.is_string()) return isEmptyText(std::string_view(value.get_ref<const std::string&>()));
  return false;
}

}  // namespace app
