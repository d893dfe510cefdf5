#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace cli {

// login USER (password on standard input), logout, member, token.
int runLogin(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);
int runLogout(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);
int runMember(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);
int runToken(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

}  // namespace cli
