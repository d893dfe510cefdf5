#include "platform/http/CurlGlobal.h"

#include <curl/curl.h>

#include <mutex>

namespace platform::http {
namespace {
// curl's global set-up loads the TLS library's configuration and error tables. It usually runs on a
// session's network thread, early, so that it overlaps with the rest of the program's start; but when
// that thread is slow to get a CPU, the thread that wants to send does it rather than wait. A set-up in
// progress holds the lock, so waiting on it is waiting for the set-up to end.
std::mutex gMutex;
bool gDone = false;
bool gEnded = false;
}  // namespace

bool curlGlobalInit() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (gDone) return true;
  if (gEnded) return false;
  curl_global_init(CURL_GLOBAL_DEFAULT);
  gDone = true;
  return true;
}

void endCurlGlobalInit() {
  std::lock_guard<std::mutex> lock(gMutex);
  gEnded = true;
}

}  // namespace platform::http
