#include "platform/ProgrammingError.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Log.h"

namespace platform {

namespace {
std::atomic<bool> gFatal{false};
}  // namespace

void programmingError(std::string_view what) {
  const std::string line = "Programming error: " + std::string(what);
  log(line);
  if (!gFatal.load()) return;
  // A log capture of the test may have taken the line: stderr always gets it before the abort.
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  std::abort();
}

void setProgrammingErrorsFatal(bool fatal) { gFatal.store(fatal); }

bool programmingErrorsAreFatal() { return gFatal.load(); }

}  // namespace platform
