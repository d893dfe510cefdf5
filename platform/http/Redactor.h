#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/http/HttpTypes.h"

namespace platform::http {

// The one rule for what a dump of a request or reply may show. Secret headers ("Authorization",
// "Proxy-Authorization", "X-Token", "Cookie", "Set-Cookie" and every header naming an API key) and
// every JSON key, query parameter or header whose name contains "password", "passwd", "secret",
// "token" or "apikey"/"api-key"/"api_key" (any case) show "<redacted>"; credentials in a URL's authority
// too. Bodies are shown up to kMaxDumpedBodyBytes.
class Redactor {
 public:
  static constexpr const char* kRedacted = "<redacted>";
  // What a log line shows of any body at most; a larger one is cut with a note of its size.
  static constexpr std::size_t kMaxDumpedBodyBytes = 16 * 1024;

  static bool isSecretHeader(std::string_view name);
  static bool isSecretName(std::string_view name);
  static std::string headerValue(std::string_view name, const std::string& value);
  static std::string url(std::string_view url);
  // Secret members replaced at every depth (values nested deeper than platform::kMaxJsonDepth are cut).
  static nlohmann::json json(const nlohmann::json& value);
  // Best effort over free text: header lines, JSON string members and query parameters.
  static std::string text(std::string_view text);
  // The same, appended to `out` (a dump built in one string).
  static void appendText(std::string& out, std::string_view text);

  // "\n+ Name: value" per header, values redacted.
  static std::string headerLines(const HeaderMap& headers);
  // A body for a log line: indented redacted JSON when it parses (within the size and depth limits),
  // otherwise its redacted text cut to kMaxDumpedBodyBytes; empty for an empty body.
  static std::string body(std::string_view body);
  static void appendBody(std::string& out, std::string_view body);
  // Indented redacted JSON of a body that parses within the limits; empty otherwise.
  static std::string jsonBody(std::string_view body);
};

}  // namespace platform::http
