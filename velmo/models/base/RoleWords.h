#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmo {

// The role test of the member and of a seller: `roles` (the back-end's comma-separated text) holds
// `role` as a whole word, compared exactly, case included, blanks around a word ignored. "nonmember"
// and "memberships" do not hold "member".
bool rolesHoldWord(const std::optional<std::string>& roles, std::string_view role);

}  // namespace velmo
