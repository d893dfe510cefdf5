/*
 * Times two steps of request signing with the benchmark library: the token call on a fixed key and
 * date string, and addEncryptionHeaders on a client set up in a throwaway data folder, which paths
 * and preferences must point at before setup.
 */
#include <benchmark/benchmark.h>

#include "kit/security/DVEncryptionHMACMD5.h"
#include <cstdlib>
#include <filesystem>

#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "velmo/client/VLApiClient.h"

// The signature is computed on the main thread before every request: it must stay far below a
// millisecond.

static void BM_Token(benchmark::State& state) {
  const std::string key = "6F9619FF-8B86-D011-B42D-00C04FC964FF-test-key-test-secret";
  const std::string date = "Sun, 01 Mar 2015 09:05:00 GMT";
  for (auto _ : state) benchmark::DoNotOptimize(kit::DVEncryptionHMACMD5::encrypt(key, date));
}
BENCHMARK(BM_Token);

static void BM_AddEncryptionHeaders(benchmark::State& state) {
  char folder[] = "/tmp/kivano-bench-XXXXXX";
  // mkdtemp fills in the six X's in place, so folder holds the created path afterwards; if it
  // fails, the benchmark is reported as skipped instead of timed.
  if (!::mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  platform::Paths::setDataDir(folder);
  platform::UserDefaults::standard().open(std::filesystem::path(folder) / "preferences.json");
  auto client = velmo::VLApiClient::setupWithBaseUrl("http://127.0.0.1:9/v1/", true, "1.0", "key", "secret", false);
  for (auto _ : state) client->addEncryptionHeaders();
  velmo::VLApiClient::resetForTesting();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_AddEncryptionHeaders);
