#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace app {

// Class-operation toolbox of the app shell.
class Helper {
 public:
  // True for no text, the JSON null, and a text that is empty once white space and line breaks (Unicode
  // White_Space) are trimmed from both ends. A JSON value that is neither null nor a string is not empty
  // text, so false.
  static bool isEmptyText(std::string_view text);
  static bool isEmptyText(const std::string& text) { return isEmptyText(std::string_view(text)); }
  static bool isEmptyText(const char* text) { return text == nullptr || isEmptyText(std::string_view(text)); }
  static bool isEmptyText(const std::optional<std::string>& text);
  static bool isEmptyText(const nlohmann::json& value);
};

}  // namespace app
