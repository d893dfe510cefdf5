#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace kit {

// The deployment's configuration: back-end keys and URLs. Read from a JSON file, never compiled in:
// $KIVANO_CONFIG when set, else "config.json" in the resources folder. Never log apiKey or sharedSecret.
struct DVConfiguration {
  std::string apiKey;
  std::string sharedSecret;
  std::string liveBaseUrl;
  std::string testBaseUrl;
  std::string apiVersion = "1.0";
  // The "services" block (hosts, ids and tokens of the third-party services) as compact JSON text;
  // "{}" when the file has none. The app's services read it; never logged.
  std::string services = "{}";

  static std::filesystem::path defaultPath();
  // Null when the file cannot be read, is larger than kMaxConfigurationBytes or is not a JSON object;
  // missing or non-text keys read as empty.
  static constexpr std::size_t kMaxConfigurationBytes = 1024 * 1024;
  static std::optional<DVConfiguration> load(const std::filesystem::path& file);

  // The process-wide configuration, loaded from defaultPath() on first use (empty, with one log line,
  // when it cannot be read). Thread-safe; returns a copy.
  static DVConfiguration current();
  static void setCurrent(DVConfiguration configuration);  // tests and command-line overrides
  static void resetCurrent();                             // the next current() reads the file again

  // The host name of liveBaseUrl ("" when it has none): what isLiveServer looks for.
  std::string liveHost() const;
};

}  // namespace kit
