/*
 * Per-test folders and lookups: TempDir makes and removes a unique temp folder, ScopedDataDir
 * routes the platform data folder and standard preferences into one, and the two folder helpers
 * resolve build and source locations.
 */
#include "tests/support/TestSupport.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <random>

#include "platform/Paths.h"
#include "platform/UserDefaults.h"

namespace testsupport {

namespace fs = std::filesystem;

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  std::random_device rd;
  // Process id, a per-process counter and a random number together keep names apart across
  // parallel test binaries and within one.
  path_ = fs::temp_directory_path() /
          ("kivano-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + std::to_string(rd()));
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of a destructor.
  fs::remove_all(path_, ec);
}

ScopedDataDir::ScopedDataDir() {
  platform::Paths::setDataDir(dir_.path());
  platform::UserDefaults::standard().open(dir_.path() / "preferences.json");
}

ScopedDataDir::~ScopedDataDir() {
  platform::UserDefaults::standard().open(dir_.path() / "preferences.json");
}

fs::path builtResourcesDir() { return platform::Paths::resourcesDir(); }

fs::path sourceDir() {
  // A non-empty environment value wins; otherwise the build-time default is used.
  if (const char* env = std::getenv("KIVANO_SOURCE_DIR"); env && *env) return env;
  return KIVANO_SOURCE_DIR_DEFAULT;
}

}  // namespace testsupport
