#pragma once

#include <curl/curl.h>

#include <string>

namespace platform::http {

// libcurl's functions, looked up once the library is loaded. The library and the many it brings (TLS,
// Kerberos, LDAP, SSH, ...) are loaded on the first transfer, not with the program: a start that sends
// nothing before its first frame pays none of their loading.
struct CurlLibrary {
  decltype(&::curl_global_init) global_init;
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_reset) easy_reset;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
  decltype(&::curl_multi_init) multi_init;
  decltype(&::curl_multi_setopt) multi_setopt;
  decltype(&::curl_multi_add_handle) multi_add_handle;
  decltype(&::curl_multi_remove_handle) multi_remove_handle;
  decltype(&::curl_multi_perform) multi_perform;
  decltype(&::curl_multi_info_read) multi_info_read;
  decltype(&::curl_multi_timeout) multi_timeout;
  decltype(&::curl_multi_poll) multi_poll;
  decltype(&::curl_multi_wakeup) multi_wakeup;
  decltype(&::curl_multi_cleanup) multi_cleanup;
};

enum class CurlSetUp {
  Ready,        // loaded and set up: curlLibrary() may be used
  Ending,       // the process has begun to end (see below)
  Unavailable,  // the library could not be loaded or lacks a function; the reason is in `why`
};

// Loads libcurl and makes its process-wide set-up, once, on whichever thread needs curl first. Refused
// (Ending) once the process has begun to end: a set-up started then would run while the libraries'
// teardown frees what it uses. A failed load is not retried: every later call answers the same.
CurlSetUp curlGlobalInit(std::string* why = nullptr);

// The file loaded: "libcurl.so.4" unless set before the first set-up (a test names a missing one).
void setCurlLibraryName(std::string name);

// The loaded library; only after curlGlobalInit() answered Ready.
const CurlLibrary& curlLibrary();

// Whether libcurl is in the process yet (loaded by us or linked by the program).
bool curlLoaded();

// From an exit handler: waits for a set-up in progress to end and refuses every later one.
void endCurlGlobalInit();

}  // namespace platform::http
