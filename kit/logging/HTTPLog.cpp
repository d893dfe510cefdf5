/*
 * Builds the text dumps of HTTP exchanges. debugRequest and debugRequestJson differ only in how
 * the reply data becomes text. Both hand it to exchange, which writes, in order: the request lines
 * and body, the status line and headers, the reply text and the error. Every URL, header value,
 * body and free text passes through the platform Redactor before it is appended.
 */
#include "kit/logging/HTTPLog.h"

#include <nlohmann/json.hpp>

#include "platform/SafeJson.h"
#include "platform/http/Redactor.h"

namespace kit {

namespace {

using platform::http::Redactor;

// Redacts the value first, then dumps it with an indent of two spaces.
std::string indented(const nlohmann::json& value) { return platform::dumpJson(Redactor::json(value), 2); }

void appendRequestLines(std::string& out, const HTTPLog::Request& request) {
  out += "\n> " + request.method + " " + HTTPLog::redactUrl(request.url);
  for (const auto& [name, value] : request.headers) {
    out += "\n+ " + name + ": " + HTTPLog::redactHeaderValue(name, value);
  }
}

void appendResponseLines(std::string& out, const HTTPLog::Response& response) {
  // A transfer cut short by its deadline or the network says so, not the status text of the head that came.
  out += "\n< " + std::to_string(response.status) + " " + HTTPLog::redactText(platform::http::outcomeText(response));
  for (const auto& [name, value] : response.headers) {
    out += "\n+ " + name + ": " + HTTPLog::redactHeaderValue(name, value);
  }
}

std::string exchange(const HTTPLog::Request& request, const HTTPLog::Response* response,
                     const std::optional<std::string>& replyJson, const std::optional<std::string>& error) {
  std::string out = "\n";
  appendRequestLines(out, request);
  // When jsonStringFromData gives null, nothing is added, so the request block ends right after
  // its headers.
  if (const auto body = HTTPLog::jsonStringFromData(request.body)) out += "\n\n" + *body;
  out += "\n";
  if (response) appendResponseLines(out, *response);
  if (replyJson) out += "\n\n" + *replyJson;
  // Said once: the status line already names the transfer's own failure.
  if (error && !(response && response->error && response->error->localizedDescription == *error))
    out += "\n\n" + HTTPLog::redactText(*error);
  // Ends with a blank line so that consecutive dumps in the log stay apart.
  out += "\n\n";
  return out;
}

}  // namespace

bool HTTPLog::isSecretHeader(std::string_view name) { return Redactor::isSecretHeader(name); }
bool HTTPLog::isSecretName(std::string_view name) { return Redactor::isSecretName(name); }
std::string HTTPLog::redactHeaderValue(std::string_view name, const std::string& value) {
  return Redactor::headerValue(name, value);
}
std::string HTTPLog::redactUrl(std::string_view url) { return Redactor::url(url); }
nlohmann::json HTTPLog::redactJson(const nlohmann::json& value) { return Redactor::json(value); }
std::string HTTPLog::redactText(std::string_view text) { return Redactor::text(text); }

std::optional<std::string> HTTPLog::jsonStringFromData(std::string_view data) {
  // Empty data yields null rather than an empty string, so callers add no section for it.
  if (data.empty()) return std::nullopt;
  // A body too large for a log line is shown cut, whatever it holds.
  if (data.size() > Redactor::kMaxDumpedBodyBytes) return Redactor::body(data);
  std::string pretty = Redactor::jsonBody(data);
  // An empty result from Redactor::jsonBody is taken as no JSON and also yields null.
  if (pretty.empty()) return std::nullopt;
  return pretty;
}

std::string HTTPLog::debugRequest(const Request& request, const Response* response,
                                  const std::optional<std::string>& errorDescription) {
  std::optional<std::string> replyJson;
  // Without a response there is no reply text; the body is read only when a response is given.
  if (response) replyJson = jsonStringFromData(response->body);
  return exchange(request, response, replyJson, errorDescription);
}

std::string HTTPLog::debugRequestJson(const Request& request, const Response* response,
                                      const std::optional<nlohmann::json>& json,
                                      const std::optional<std::string>& errorDescription) {
  std::optional<std::string> replyJson;
  // The JSON value stands in for the reply data; the response body is not read here.
  if (json) replyJson = indented(*json);
  return exchange(request, response, replyJson, errorDescription);
}

std::string HTTPLog::debugRequest(const Request& request) {
  std::string out = "\n";
  appendRequestLines(out, request);
  // Unlike exchange, this always writes the blank lines, so a request with no JSON body ends in an
  // empty section.
  out += "\n\n" + jsonStringFromData(request.body).value_or(std::string());
  out += "\n";
  return out;
}

}  // namespace kit
