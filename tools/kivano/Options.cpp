/*
 * Turns the kivano command line into an Options value and supplies its usage text. parseOptions
 * walks the arguments once: the two flags set booleans, each option that takes a value consumes
 * the next argument, and any other word fails at once. After the loop the device is built from its
 * name and scale, and the rules that span several options are checked. Every failure returns
 * nullopt with a message in error.
 */
#include "tools/kivano/Options.h"

#include <cstdlib>

namespace kivano {

const char* usage() {
  return "usage: kivano [--device phone|pad] [--scale N] [--data-dir DIR] [--base-url URL]\n"
         "              [--language CODE] [--config FILE] [--no-animations] [--standin-log FILE]\n"
         "              [--screenshot FILE | --script FILE|- [--script-timeout SECONDS] | --tour DIR]\n"
         "Without --base-url (and no other back-end chosen in the settings) the app talks to the embedded\n"
         "back-end stand-in on 127.0.0.1, whose data lives in the data folder.\n"
         "--screenshot FILE  the window as PNG once the app has settled, then exit\n"
         "--script FILE      runs the steps of FILE (- for standard input), then exits: 0 when every step\n"
         "                   held, 1 when one did not (what showed instead on standard error), 2 for a bad\n"
         "                   script or option. Without a display the window is offscreen.\n"
         "--tour DIR         runs the built-in tour on the phone, then on the tablet, writing a numbered\n"
         "                   picture per step into DIR; in the language of --language (de, fr or it),\n"
         "                   else the device's when the app offers it, else German\n"
         "Environment: KIVANO_PHOTO_LIBRARY, the image picker's photo library folder (default ~/Pictures);\n"
         "KIVANO_CAMERA, a folder whose newest picture stands for the camera's (no camera without it).\n"
         "Script steps:\n";
}

std::optional<Options> parseOptions(const std::vector<std::string>& args, const char* deviceEnv, std::string& error) {
  Options o;
  // The environment value is only a default, used when non-null and non-empty; a later --device
  // replaces it.
  std::string deviceName = deviceEnv && *deviceEnv ? deviceEnv : "phone";
  // Scale is applied only after the loop, so --scale works whether it comes before or after
  // --device.
  double scale = 1;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // --help does not stop parsing, so a later bad option still produces an error.
    if (a == "--help" || a == "-h") {
      o.help = true;
      continue;
    }
    if (a == "--no-animations") {
      o.noAnimations = true;
      continue;
    }
    const bool takesValue = a == "--device" || a == "--scale" || a == "--data-dir" || a == "--base-url" ||
                            a == "--language" || a == "--screenshot" || a == "--config" || a == "--script" ||
                            a == "--script-timeout" || a == "--standin-log" || a == "--tour" || a == "--tour-pass" ||
                            a == "--tour-language";
    if (!takesValue) {
      error = "unknown option " + a;
      return std::nullopt;
    }
    // The next argument is taken as the value whatever it looks like, so "--data-dir --help" sets
    // dataDir to "--help".
    if (i + 1 >= args.size()) {
      error = a + " needs a value";
      return std::nullopt;
    }
    const std::string& v = args[++i];
    if (a == "--device") {
      deviceName = v;
      o.deviceGiven = true;
    } else if (a == "--scale") {
      char* end = nullptr;
      scale = std::strtod(v.c_str(), &end);
      // end must reach the terminator, so "2x" is rejected; the negated range test also rejects
      // NaN, and an empty value parses as 0, which is out of range.
      if (!end || *end != '\0' || !(scale >= 1 && scale <= 4)) {
        error = "--scale takes a number from 1 to 4";
        return std::nullopt;
      }
    } else if (a == "--script-timeout") {
      char* end = nullptr;
      o.scriptTimeoutSeconds = std::strtod(v.c_str(), &end);
      // Accepts values in (0, 3600]: "0" fails, "0.5" and "3600" pass.
      if (!end || *end != '\0' || !(o.scriptTimeoutSeconds > 0 && o.scriptTimeoutSeconds <= 3600)) {
        error = "--script-timeout takes seconds, more than 0 and at most 3600";
        return std::nullopt;
      }
    } else if (a == "--data-dir") o.dataDir = v;
    else if (a == "--base-url") o.baseUrl = v;
    else if (a == "--language") o.language = v;
    else if (a == "--config") o.configFile = v;
    else if (a == "--script") o.script = v;
    else if (a == "--standin-log") o.standinLog = v;
    else if (a == "--tour") o.tour = v;
    else if (a == "--tour-pass") o.tourPass = v;
    else if (a == "--tour-language") o.tourLanguage = v;
    else o.screenshot = v;
  }
  auto device = ui::Device::named(deviceName, scale);
  if (!device) {
    error = "--device takes phone or pad, not " + deviceName;
    return std::nullopt;
  }
  o.device = *device;
  // Each non-empty job option counts 1 through bool-to-int conversion; "--screenshot a --tour b"
  // gives 2 and fails.
  const int jobs = !o.screenshot.empty() + !o.script.empty() + !o.tour.empty() + !o.tourPass.empty();
  if (jobs > 1) {
    error = "--screenshot, --script and --tour go one at a time";
    return std::nullopt;
  }
  // Repeated options keep their last value, so this check sees the final --standin-log and
  // --base-url.
  if (!o.standinLog.empty() && !o.baseUrl.empty()) {
    error = "--standin-log is for the embedded stand-in, not a back-end named by --base-url";
    return std::nullopt;
  }
  return o;
}

}  // namespace kivano
