#include "platform/ThreadCheck.h"

#include <cstdlib>

namespace platform::detail {

void threadCheckAbort() { std::abort(); }

}  // namespace platform::detail
