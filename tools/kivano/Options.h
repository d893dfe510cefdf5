#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Device.h"

namespace kivano {

struct Options {
  ui::Device device = ui::Device::phone();
  bool deviceGiven = false;  // --device was on the command line
  std::string dataDir;
  std::string baseUrl;
  std::string language;
  std::string configFile;
  std::string screenshot;
  std::string script;             // --script FILE ("-": standard input)
  double scriptTimeoutSeconds = 20;  // --script-timeout: the bound of every wait
  bool noAnimations = false;
  std::string standinLog;         // --standin-log FILE: the embedded stand-in's request log
  std::string tour;               // --tour DIR
  std::string tourPass;           // the tour on one device, run by --tour in a child process
  std::string tourLanguage;       // that pass's language (de, fr, it): the one it chooses and names texts in
  bool help = false;
};

// --device phone|pad (default $KIVANO_DEVICE, else phone), --scale N, --data-dir DIR, --base-url URL,
// --language CODE (the device language), --config FILE, --screenshot FILE, --script FILE, --script-timeout
// SECONDS, --no-animations, --standin-log FILE, --tour DIR, --help. Nothing and a message in error for
// anything else.
std::optional<Options> parseOptions(const std::vector<std::string>& args, const char* deviceEnv, std::string& error);

const char* usage();

}  // namespace kivano
