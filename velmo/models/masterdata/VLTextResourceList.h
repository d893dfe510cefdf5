#pragma once

#include <cstdint>
#include <memory>

#include <nlohmann/json_fwd.hpp>

#include "kit/db/DVDatabaseQueue.h"

namespace velmo {

// Stores a back-end list of interface texts into the text database. The app ships its texts
// prebuilt and never calls the reader.
class VLTextResourceList {
 public:
  // A new queue on the text database; null before the database set-up.
  static std::shared_ptr<kit::DVDatabaseQueue> dbQueue();

  // The reply: an array of {"ResourceId", "Key", "Section", "Language", "Text", "IsHtml"}. Writes
  // all of it in one transaction; a malformed element or a failed save rolls everything back
  // (no resource of the reply stays cached) and gives false.
  static bool deserializeTextResources(std::int32_t status, const nlohmann::json& data);
};

}  // namespace velmo
