#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace cli {

struct DemoLogin {
  std::string username;
  std::string password;
};

// A whole session as a user would have it: the home screen's counts, a keyword search with its first page
// of adverts, one advert's detail, then (with a login) log-in, a favourite, a saved search, a mail to a
// seller and log-out. Each step prints a line or a few.
int runSessionDemo(const std::optional<DemoLogin>& login, std::ostream& out, std::ostream& err);

}  // namespace cli
