#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/http/HttpTypes.h"

namespace kit {

// Text dumps of back-end exchanges. Every dump redacts secrets by the one rule of
// platform::http::Redactor (the helpers below forward to it) and shows at most a bounded part of a body.
class HTTPLog {
 public:
  using Request = platform::http::HttpRequest;
  using Response = platform::http::HttpResponse;

  static constexpr const char* kRedacted = "<redacted>";

  // The exchange text: request line, headers and JSON body, then (with a reply) status line, headers
  // and JSON body, then the error's description.
  static std::string debugRequest(const Request& request, const Response* response,
                                  const std::optional<std::string>& errorDescription);
  // The same with a JSON value standing for the reply data.
  static std::string debugRequestJson(const Request& request, const Response* response,
                                      const std::optional<nlohmann::json>& json,
                                      const std::optional<std::string>& errorDescription);
  // The request part alone.
  static std::string debugRequest(const Request& request);

  // Indented JSON of non-empty data that parses as JSON (secrets redacted); null otherwise.
  static std::optional<std::string> jsonStringFromData(std::string_view data);

  // Redaction helpers, also for dumps written elsewhere.
  static bool isSecretHeader(std::string_view name);
  static bool isSecretName(std::string_view name);
  static std::string redactHeaderValue(std::string_view name, const std::string& value);
  static std::string redactUrl(std::string_view url);
  static nlohmann::json redactJson(const nlohmann::json& value);
  // Best effort over free text: header lines, JSON string members and query parameters.
  static std::string redactText(std::string_view text);
};

}  // namespace kit
