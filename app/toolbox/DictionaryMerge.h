#pragma once

#include <nlohmann/json_fwd.hpp>

namespace app {

// Merging event parameters: one JSON object over another.
class DictionaryMerge {
 public:
  // The receiver when `other` is not an object or is empty; otherwise the receiver's members with
  // `other`'s added, `other` winning for a key present in both. A receiver that is not an object counts
  // as empty.
  static nlohmann::json dictionaryByMergingWithDictionary(const nlohmann::json& receiver, const nlohmann::json& other);
};

}  // namespace app
