#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Device.h"

namespace kivano {

struct Options {
  ui::Device device = ui::Device::phone();
  std::string dataDir;
  std::string baseUrl;
  std::string language;
  std::string configFile;
  std::string screenshot;
  bool help = false;
};

// --device phone|pad (default $KIVANO_DEVICE, else phone), --scale N, --data-dir DIR, --base-url URL,
// --language CODE (the device language), --config FILE, --screenshot FILE, --help. Nothing and a message in error for anything else.
std::optional<Options> parseOptions(const std::vector<std::string>& args, const char* deviceEnv, std::string& error);

const char* usage();

}  // namespace kivano
