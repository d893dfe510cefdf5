/*
 * Splits the roles text on commas and compares each piece, trimmed of spaces and tabs, with the
 * role. For example, "member, smsValidated" holds "smsValidated".
 */
#include "velmo/models/base/RoleWords.h"

namespace velmo {

bool rolesHoldWord(const std::optional<std::string>& roles, std::string_view role) {
  // An empty role is refused up front, so empty pieces such as the one in "a,,b" never match.
  if (!roles || role.empty()) return false;
  auto trim = [](std::string_view word) {
    while (!word.empty() && (word.front() == ' ' || word.front() == '\t')) word.remove_prefix(1);
    while (!word.empty() && (word.back() == ' ' || word.back() == '\t')) word.remove_suffix(1);
    return word;
  };
  std::string_view rest = *roles;
  while (true) {
    const auto comma = rest.find(',');
    if (trim(rest.substr(0, comma)) == role) return true;
    if (comma == std::string_view::npos) return false;
    rest.remove_prefix(comma + 1);
  }
}

}  // namespace velmo
