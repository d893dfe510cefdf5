#pragma once

#include <string>
#include <vector>

namespace app {

// One list of calls that recording fakes share, in the order they were made ("service.call args").
struct CallLog {
  std::vector<std::string> calls;
  void add(std::string call) { calls.push_back(std::move(call)); }
  // Position of the first call that starts with the prefix, or -1.
  long indexOf(const std::string& prefix) const;
  bool contains(const std::string& prefix) const { return indexOf(prefix) >= 0; }
  long countOf(const std::string& prefix) const;
};

}  // namespace app
