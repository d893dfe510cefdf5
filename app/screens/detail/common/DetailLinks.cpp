/*
 * Builds the report and safety-hint page links for an advert from localized texts chosen by device
 * family, and opens a seller's contact link only after isWebLink accepts it.
 */
#include "app/screens/detail/common/DetailLinks.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "app/shell/ScreenEnvironment.h"
#include "app/toolbox/Helper.h"
#include "kit/localization/DVLocalization.h"
#include "platform/Log.h"

namespace app {
namespace {

// `prefix` ends in "." and takes the device family's ending.
std::string filledLink(const ScreenEnvironment& env, const std::string& prefix, std::int32_t advertId) {
  // Example: the prefix "apps.links.reportfraud." on a tablet reads the text
  // "apps.links.reportfraud.tablet", and the advert's id is substituted into it.
  const std::string format = env.text(prefix + (env.isPad() ? "tablet" : "phone"));
  return kit::DVLocalization::substitute(format, {std::to_string(advertId)});
}

}  // namespace

std::string DetailLinks::reportAbuseLink(const ScreenEnvironment& env, std::int32_t advertId) {
  return filledLink(env, "apps.links.reportfraud.", advertId);
}

std::string DetailLinks::reportSafetyLink(const ScreenEnvironment& env, std::int32_t advertId) {
  return filledLink(env, "apps.links.showsecurityhint.", advertId);
}

void DetailLinks::openReportAbuse(const ScreenEnvironment& env, std::int32_t advertId) {
  Helper::openURL(reportAbuseLink(env, advertId));
}

void DetailLinks::openReportSafety(const ScreenEnvironment& env, std::int32_t advertId) {
  Helper::openURL(reportSafetyLink(env, advertId));
}

bool DetailLinks::isWebLink(const std::string& link) {
  std::string_view rest = link;
  while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front()))) rest.remove_prefix(1);
  const auto colon = rest.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme(rest.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  if (scheme != "http" && scheme != "https") return false;
  rest.remove_prefix(colon + 1);
  if (rest.substr(0, 2) != "//") return false;
  rest.remove_prefix(2);
  const auto host = rest.substr(0, rest.find_first_of("/?#"));
  return !host.empty();
}

bool DetailLinks::openExternalContact(const std::string& link) {
  // A rejected link is only logged, never opened.
  if (!isWebLink(link)) {
    platform::log("External contact link not opened (not a web link): " + link);
    return false;
  }
  Helper::openURL(link);
  return true;
}

}  // namespace app
