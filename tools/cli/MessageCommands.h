#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace cli {

// mail owner|us|abuse ..., feedback --rating N --message M [--email E].
int runMail(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);
int runFeedback(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

}  // namespace cli
