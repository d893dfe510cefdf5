#include "kit/logging/HTTPLog.h"

#include <algorithm>
#include <cctype>

namespace kit {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'; }

std::string indented(const nlohmann::json& value) {
  return HTTPLog::redactJson(value).dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

void appendRequestLines(std::string& out, const HTTPLog::Request& request) {
  out += "\n> " + request.method + " " + HTTPLog::redactUrl(request.url);
  for (const auto& [name, value] : request.headers) {
    out += "\n+ " + name + ": " + HTTPLog::redactHeaderValue(name, value);
  }
}

void appendResponseLines(std::string& out, const HTTPLog::Response& response) {
  out += "\n< " + std::to_string(response.status) + " " + platform::http::localizedStringForStatusCode(response.status);
  for (const auto& [name, value] : response.headers) {
    out += "\n+ " + name + ": " + HTTPLog::redactHeaderValue(name, value);
  }
}

std::string exchange(const HTTPLog::Request& request, const HTTPLog::Response* response,
                     const std::optional<std::string>& replyJson, const std::optional<std::string>& error) {
  std::string out = "\n";
  appendRequestLines(out, request);
  if (const auto body = HTTPLog::jsonStringFromData(request.body)) out += "\n\n" + *body;
  out += "\n";
  if (response) appendResponseLines(out, *response);
  if (replyJson) out += "\n\n" + *replyJson;
  if (error) out += "\n\n" + HTTPLog::redactText(*error);
  out += "\n\n";
  return out;
}

}  // namespace

bool HTTPLog::isSecretHeader(std::string_view name) {
  const std::string n = lower(name);
  return n == "authorization" || n == "proxy-authorization" || n == "x-token" || n == "cookie" || n == "set-cookie";
}

bool HTTPLog::isSecretName(std::string_view name) {
  const std::string n = lower(name);
  for (const char* word : {"password", "passwd", "secret", "token"}) {
    if (n.find(word) != std::string::npos) return true;
  }
  return false;
}

std::string HTTPLog::redactHeaderValue(std::string_view name, const std::string& value) {
  return isSecretHeader(name) || isSecretName(name) ? std::string(kRedacted) : redactText(value);
}

std::string HTTPLog::redactUrl(std::string_view url) {
  // Credentials in the authority ("user:pass@host") and secret query parameters.
  std::string out(url);
  const auto scheme = out.find("://");
  if (scheme != std::string::npos) {
    const auto authorityStart = scheme + 3;
    const auto authorityEnd = out.find_first_of("/?#", authorityStart);
    const auto at = out.rfind('@', authorityEnd == std::string::npos ? std::string::npos : authorityEnd);
    if (at != std::string::npos && at >= authorityStart && (authorityEnd == std::string::npos || at < authorityEnd)) {
      out.replace(authorityStart, at - authorityStart, kRedacted);
    }
  }
  return redactText(out);
}

nlohmann::json HTTPLog::redactJson(const nlohmann::json& value) {
  if (value.is_object()) {
    nlohmann::json out = nlohmann::json::object();
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (isSecretName(it.key()) && !it.value().is_null()) {
        out[it.key()] = kRedacted;
      } else {
        out[it.key()] = redactJson(it.value());
      }
    }
    return out;
  }
  if (value.is_array()) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& element : value) out.push_back(redactJson(element));
    return out;
  }
  return value;
}

std::string HTTPLog::redactText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  bool lineStart = true;
  while (i < text.size()) {
    const char c = text[i];
    if (lineStart) {
      lineStart = false;
      // "[+ ]Name: value" where Name is a secret header: keep the name, drop the rest of the line.
      std::size_t j = i;
      while (j < text.size() && (text[j] == ' ' || text[j] == '\t' || text[j] == '+' || text[j] == '<' || text[j] == '>')) ++j;
      std::size_t k = j;
      while (k < text.size() && isNameChar(text[k])) ++k;
      if (k < text.size() && text[k] == ':' && k > j && isSecretHeader(text.substr(j, k - j))) {
        out.append(text.substr(i, k + 1 - i));
        out += ' ';
        out += kRedacted;
        std::size_t end = text.find('\n', k);
        i = end == std::string_view::npos ? text.size() : end;
        continue;
      }
    }
    if (c == '\n') {
      out += c;
      ++i;
      lineStart = true;
      continue;
    }
    if (c == '"') {
      // A JSON member "secretName" : "value" -> the value becomes the marker.
      const std::size_t close = text.find('"', i + 1);
      if (close == std::string_view::npos) {
        out.append(text.substr(i));
        break;
      }
      const std::string_view name = text.substr(i + 1, close - i - 1);
      out.append(text.substr(i, close + 1 - i));
      i = close + 1;
      if (isSecretName(name)) {
        std::size_t j = i;
        while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
        if (j < text.size() && text[j] == ':') {
          ++j;
          while (j < text.size() && (text[j] == ' ' || text[j] == '\t' || text[j] == '\n' || text[j] == '\r')) ++j;
          if (j < text.size() && text[j] == '"') {
            std::size_t end = j + 1;
            while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
            out.append(text.substr(i, j - i));
            out += '"';
            out += kRedacted;
            out += '"';
            i = std::min(end + 1, text.size());
          }
        }
      }
      continue;
    }
    if (isNameChar(c) && (i == 0 || !isNameChar(text[i - 1]))) {
      // A query parameter secretName=value -> the value becomes the marker.
      std::size_t k = i;
      while (k < text.size() && isNameChar(text[k])) ++k;
      if (k < text.size() && text[k] == '=' && isSecretName(text.substr(i, k - i))) {
        out.append(text.substr(i, k + 1 - i));
        out += kRedacted;
        std::size_t end = k + 1;
        while (end < text.size() && text[end] != '&' && text[end] != '#' && text[end] != '"' &&
               !std::isspace(static_cast<unsigned char>(text[end]))) {
          ++end;
        }
        i = end;
        continue;
      }
      out.append(text.substr(i, k - i));
      i = k;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

std::optional<std::string> HTTPLog::jsonStringFromData(std::string_view data) {
  if (data.empty()) return std::nullopt;
  nlohmann::json value = nlohmann::json::parse(data.begin(), data.end(), nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return indented(value);
}

std::string HTTPLog::debugRequest(const Request& request, const Response* response,
                                  const std::optional<std::string>& errorDescription) {
  std::optional<std::string> replyJson;
  if (response) replyJson = jsonStringFromData(response->body);
  return exchange(request, response, replyJson, errorDescription);
}

std::string HTTPLog::debugRequestJson(const Request& request, const Response* response,
                                      const std::optional<nlohmann::json>& json,
                                      const std::optional<std::string>& errorDescription) {
  std::optional<std::string> replyJson;
  if (json) replyJson = indented(*json);
  return exchange(request, response, replyJson, errorDescription);
}

std::string HTTPLog::debugRequest(const Request& request) {
  std::string out = "\n";
  appendRequestLines(out, request);
  out += "\n\n" + jsonStringFromData(request.body).value_or(std::string());
  out += "\n";
  return out;
}

}  // namespace kit
