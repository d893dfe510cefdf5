#pragma once

#include <string_view>

namespace platform {

// A breach of a contract between parts of this program (not a fault of the user, the network or the
// data). Writes one log line; aborts, with the line on stderr, where such breaches are made fatal: every
// test binary turns that on at start, so no test passes over one. Otherwise the caller's fallback goes on.
void programmingError(std::string_view what);

// Makes every later programmingError abort (test binaries, at start). Off by default.
void setProgrammingErrorsFatal(bool fatal);
bool programmingErrorsAreFatal();

}  // namespace platform
