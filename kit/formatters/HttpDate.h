#pragma once

#include <chrono>
#include <string>

namespace kit {

// The HTTP date of an instant, "EEE, dd MMM yyyy HH:mm:ss GMT" with English names (RFC 7231's
// IMF-fixdate), written without ICU: the request signature formats one for every request.
std::string formatHttpDate(std::chrono::system_clock::time_point instant);

}  // namespace kit
