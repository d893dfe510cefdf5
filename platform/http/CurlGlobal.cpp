#include "platform/http/CurlGlobal.h"

#include <dlfcn.h>

#include <mutex>

namespace platform::http {
namespace {
// curl's global set-up loads the TLS library's configuration and error tables. It usually runs on a
// session's network thread, at its first transfer; but when that thread is slow to get a CPU, the thread
// that wants to send does it rather than wait. A set-up in progress holds the lock, so waiting on it is
// waiting for the set-up to end.
std::mutex gMutex;
CurlLibrary gLibrary{};
bool gDone = false;
bool gEnded = false;
bool gFailed = false;
std::string gWhy;

std::string gLibraryName = "libcurl.so.4";

template <typename Function>
bool lookUp(void* handle, Function& into, const char* name) {
  into = reinterpret_cast<Function>(dlsym(handle, name));
  if (!into) gWhy = gLibraryName + " has no " + name;
  return into != nullptr;
}

bool load() {
  // Kept loaded until the process ends: handles and threads may use it until then. Lazily bound, as
  // a program linked to libcurl has it: the libraries curl brings in without binding at load (Kerberos,
  // GMP, RTMP and others, some 1,800 calls) are then bound only where they are called, which in most
  // runs is nowhere, instead of each call being looked up across all of them at every start. The
  // functions used here are looked up below either way.
  void* handle = dlopen(gLibraryName.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!handle) {
    const char* error = dlerror();
    gWhy = error ? error : "cannot load " + gLibraryName;
    return false;
  }
  CurlLibrary& l = gLibrary;
  return lookUp(handle, l.global_init, "curl_global_init") && lookUp(handle, l.easy_init, "curl_easy_init") &&
         lookUp(handle, l.easy_setopt, "curl_easy_setopt") && lookUp(handle, l.easy_getinfo, "curl_easy_getinfo") &&
         lookUp(handle, l.easy_reset, "curl_easy_reset") && lookUp(handle, l.easy_cleanup, "curl_easy_cleanup") &&
         lookUp(handle, l.easy_strerror, "curl_easy_strerror") &&
         lookUp(handle, l.slist_append, "curl_slist_append") &&
         lookUp(handle, l.slist_free_all, "curl_slist_free_all") && lookUp(handle, l.multi_init, "curl_multi_init") &&
         lookUp(handle, l.multi_setopt, "curl_multi_setopt") &&
         lookUp(handle, l.multi_add_handle, "curl_multi_add_handle") &&
         lookUp(handle, l.multi_remove_handle, "curl_multi_remove_handle") &&
         lookUp(handle, l.multi_perform, "curl_multi_perform") &&
         lookUp(handle, l.multi_info_read, "curl_multi_info_read") &&
         lookUp(handle, l.multi_timeout, "curl_multi_timeout") && lookUp(handle, l.multi_poll, "curl_multi_poll") &&
         lookUp(handle, l.multi_wakeup, "curl_multi_wakeup") && lookUp(handle, l.multi_cleanup, "curl_multi_cleanup");
}
}  // namespace

CurlSetUp curlGlobalInit(std::string* why) {
  std::lock_guard<std::mutex> lock(gMutex);
  if (gDone) return CurlSetUp::Ready;
  if (gEnded) return CurlSetUp::Ending;
  if (gFailed || !load()) {
    gFailed = true;
    if (why) *why = gWhy;
    return CurlSetUp::Unavailable;
  }
  if (const CURLcode code = gLibrary.global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
    gFailed = true;
    gWhy = std::string("curl's set-up failed: ") + gLibrary.easy_strerror(code);
    if (why) *why = gWhy;
    return CurlSetUp::Unavailable;
  }
  gDone = true;
  return CurlSetUp::Ready;
}

void setCurlLibraryName(std::string name) {
  std::lock_guard<std::mutex> lock(gMutex);
  gLibraryName = std::move(name);
}

const CurlLibrary& curlLibrary() { return gLibrary; }

bool curlLoaded() {
  std::lock_guard<std::mutex> lock(gMutex);
  void* handle = dlopen(gLibraryName.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

void endCurlGlobalInit() {
  std::lock_guard<std::mutex> lock(gMutex);
  gEnded = true;
}

}  // namespace platform::http
