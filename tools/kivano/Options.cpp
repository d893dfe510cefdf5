#include "tools/kivano/Options.h"

#include <cstdlib>

namespace kivano {

const char* usage() {
  return "usage: kivano [--device phone|pad] [--scale N] [--data-dir DIR] [--base-url URL]\n"
         "              [--language CODE] [--config FILE] [--screenshot FILE]\n"
         "Without --base-url the app talks to a back-end stand-in started on 127.0.0.1.\n";
}

std::optional<Options> parseOptions(const std::vector<std::string>& args, const char* deviceEnv, std::string& error) {
  Options o;
  std::string deviceName = deviceEnv && *deviceEnv ? deviceEnv : "phone";
  double scale = 1;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      o.help = true;
      continue;
    }
    const bool takesValue = a == "--device" || a == "--scale" || a == "--data-dir" || a == "--base-url" ||
                            a == "--language" || a == "--screenshot" || a == "--config";
    if (!takesValue) {
      error = "unknown option " + a;
      return std::nullopt;
    }
    if (i + 1 >= args.size()) {
      error = a + " needs a value";
      return std::nullopt;
    }
    const std::string& v = args[++i];
    if (a == "--device") deviceName = v;
    else if (a == "--scale") {
      char* end = nullptr;
      scale = std::strtod(v.c_str(), &end);
      if (!end || *end != '\0' || !(scale >= 1 && scale <= 4)) {
        error = "--scale takes a number from 1 to 4";
        return std::nullopt;
      }
    } else if (a == "--data-dir") o.dataDir = v;
    else if (a == "--base-url") o.baseUrl = v;
    else if (a == "--language") o.language = v;
    else if (a == "--config") o.configFile = v;
    else o.screenshot = v;
  }
  auto device = ui::Device::named(deviceName, scale);
  if (!device) {
    error = "--device takes phone or pad, not " + deviceName;
    return std::nullopt;
  }
  o.device = *device;
  return o;
}

}  // namespace kivano
