#pragma once

namespace platform::http {

// curl's process-wide set-up, made once, by whichever thread needs curl first. False once the process
// has begun to end: a set-up started then would run while the libraries' teardown frees what it uses.
bool curlGlobalInit();

// From an exit handler: waits for a set-up in progress to end and refuses every later one.
void endCurlGlobalInit();

}  // namespace platform::http
