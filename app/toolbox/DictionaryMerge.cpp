/*
 * Shallow-merges the top-level members of one JSON object over another's into a new value; a
 * nested object is replaced whole, not merged member by member.
 */
#include "app/toolbox/DictionaryMerge.h"

#include <nlohmann/json.hpp>

namespace app {

nlohmann::json DictionaryMerge::dictionaryByMergingWithDictionary(const nlohmann::json& receiver,
                                                                  const nlohmann::json& other) {
  if (!other.is_object() || other.empty()) return receiver;
  // A receiver that is an array or a string is dropped, and the result is built on an empty
  // object.
  nlohmann::json merged = receiver.is_object() ? receiver : nlohmann::json::object();
  for (const auto& [key, value] : other.items()) merged[key] = value;
  return merged;
}

}  // namespace app
