/*
 * Builds the readable log text of one tag-manager push: each pushed key and value numbered in
 * order and, for an event, a heading plus every data-layer key read back from the tag manager.
 * "userId" is skipped in both lists but still uses up its number.
 */
#include "app/services/AnalyticsTrackerLog.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "app/services/GTMDataLayer.h"
#include "app/services/TagManager.h"

namespace app {
namespace {

constexpr const char* kLeftOut = "userId";

// Strings print bare, null as "(null)", and anything else as its JSON dump, so 12 prints "12" and
// true prints "true".
std::string valueText(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "(null)";
  return value.dump();
}

}  // namespace

std::string AnalyticsTrackerLog::debugTAGManager(const TagManager& tagManager, const nlohmann::json& update,
                                                 bool isEvent) {
  std::string text;
  if (isEvent) text += "\n> Google Tag Manager Configurations";
  text += "\n\n* Event Info:";
  int number = 1;
  for (const auto& [key, value] : update.items()) {
    // The number is taken before the skip check, so a left-out key leaves a gap: if "userId" is
    // the third pair, the list runs 01, 02, 04.
    const int n = number++;
    if (key == kLeftOut) continue;
    text += fmt::format("\n   {:02d}. {}: {}", n, key, valueText(value));
  }
  if (isEvent) {
    text += "\n\n* Data Layer:";
    number = 1;
    // Keys come in the fixed order of keys(), but their values are read from the tag-manager
    // client.
    for (const auto& key : GTMDataLayer::keys()) {
      const int n = number++;
      if (key == kLeftOut) continue;
      text += fmt::format("\n   {:02d}. {}: {}", n, key, valueText(tagManager.get(key)));
    }
  }
  text += "\n\n";
  return text;
}

}  // namespace app
