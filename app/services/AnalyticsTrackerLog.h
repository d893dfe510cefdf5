#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace app {

class TagManager;

// The tracking log's text of one tag-manager push.
class AnalyticsTrackerLog {
 public:
  // The pushed pairs, numbered; for an event also a heading and the client's whole data layer. The
  // member's id is never written (logs travel further than the device).
  static std::string debugTAGManager(const TagManager& tagManager, const nlohmann::json& update, bool isEvent = true);
};

}  // namespace app
