/*
 * Prefix searches over the recorded call strings, in recorded order.
 */
#include "tests/support/fakes/CallLog.h"

namespace app {

long CallLog::indexOf(const std::string& prefix) const {
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i].rfind(prefix, 0) == 0) return static_cast<long>(i);
  return -1;
}

long CallLog::countOf(const std::string& prefix) const {
  long n = 0;
  for (const auto& c : calls) n += c.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

}  // namespace app
