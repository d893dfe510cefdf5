/*
 * Builds HTTP requests for one web API. Each request takes its path resolved against the base URL,
 * a copy of the default headers, and its parameters as either a query string or a compact JSON
 * body. URL resolution splits both URLs into parts, merges them, removes dot segments and joins
 * the result back, following RFC 3986. A fast path skips this when plain concatenation gives the
 * same URL. The mutex guards only the base URL and header map, and requestWithMethod reads them
 * through their locked accessors. The static encoders (query, percent-escape, base64,
 * Accept-Language) share no state.
 */
#include "platform/http/HttpClient.h"

#include <cctype>
#include <cstdio>
#include <vector>
#include <nlohmann/json.hpp>

#include "platform/DeviceInfo.h"

namespace platform::http {
namespace {

struct UrlParts {
  std::string scheme;
  std::optional<std::string> authority;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

// A scheme is a letter, then letters, digits, '+', '-' or '.', up to the first colon. "a/b:c" is
// false because '/' ends the scan, and text with no colon is false. For "x:y" the colon index is
// 1.
bool hasScheme(const std::string& text, std::size_t* colonOut = nullptr) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == ':') {
      if (colonOut) *colonOut = i;
      return true;
    }
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

UrlParts split(std::string text) {
  UrlParts parts;
  if (auto hash = text.find('#'); hash != std::string::npos) {
    parts.fragment = text.substr(hash + 1);
    text.resize(hash);
  }
  if (auto question = text.find('?'); question != std::string::npos) {
    parts.query = text.substr(question + 1);
    text.resize(question);
  }
  std::size_t colon = 0;
  if (hasScheme(text, &colon)) {
    parts.scheme = text.substr(0, colon);
    text = text.substr(colon + 1);
  }
  // The authority runs from after "//" to the next '/'. Without a slash the path is empty ("//h"
  // gives authority "h" and path "").
  if (text.rfind("//", 0) == 0) {
    auto slash = text.find('/', 2);
    parts.authority = text.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
    text = slash == std::string::npos ? std::string() : text.substr(slash);
  }
  parts.path = text;
  return parts;
}

// Walks the path segment by segment: "." is dropped, and ".." removes the previous segment but
// never climbs above the start. For example, "/a/b/../c/./" gives segments a, b, .., c, . and "",
// leaving output a, c, "" and the result "/a/c/".
std::string removeDotSegments(const std::string& path) {
  std::vector<std::string> output;
  std::size_t start = 0;
  const bool absolute = !path.empty() && path[0] == '/';
  if (absolute) start = 1;
  bool trailingSlash = false;
  // "<=" lets the loop read the empty segment after a trailing slash, which keeps the slash in the
  // output.
  while (start <= path.size()) {
    auto slash = path.find('/', start);
    std::string segment = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const bool last = slash == std::string::npos;
    if (segment == ".") {
      trailingSlash = last;
    } else if (segment == "..") {
      if (!output.empty()) output.pop_back();
      trailingSlash = last;
    } else {
      output.push_back(segment);
      trailingSlash = false;
    }
    if (last) break;
    start = slash + 1;
  }
  std::string result = absolute ? "/" : "";
  for (std::size_t i = 0; i < output.size(); ++i) {
    if (i > 0) result += '/';
    result += output[i];
  }
  // A path ending in "." or ".." keeps a trailing slash: "a/b/.." gives "a/", and "/a/.." gives
  // "/" with no second slash.
  if (trailingSlash && (result.empty() || result.back() != '/')) result += '/';
  return result;
}

// Always writes "scheme:", so resolveURL calls it only after checking that the base had a scheme.
std::string join(const UrlParts& parts) {
  std::string out = parts.scheme + ":";
  if (parts.authority) out += "//" + *parts.authority;
  out += parts.path;
  if (parts.query) out += "?" + *parts.query;
  if (parts.fragment) out += "#" + *parts.fragment;
  return out;
}

// The key is empty only at the top level. Nested names are escaped, but the brackets are not. For
// example, {"a":{"b":[1,true]}} gives "a[b][]=1&a[b][]=1": numbers are dumped as JSON and true
// becomes 1.
void appendPairs(std::vector<std::string>& pairs, const std::string& key, const nlohmann::json& value) {
  if (value.is_object()) {
    for (const auto& [name, nested] : value.items()) {
      appendPairs(pairs, key.empty() ? HttpClient::percentEscape(name) : key + "[" + HttpClient::percentEscape(name) + "]",
                  nested);
    }
  } else if (value.is_array()) {
    for (const auto& nested : value) appendPairs(pairs, key + "[]", nested);
  } else if (value.is_null()) {
    pairs.push_back(key);
  } else if (value.is_string()) {
    pairs.push_back(key + "=" + HttpClient::percentEscape(value.get<std::string>()));
  } else if (value.is_boolean()) {
    pairs.push_back(key + "=" + (value.get<bool>() ? "1" : "0"));
  } else {
    pairs.push_back(key + "=" + HttpClient::percentEscape(value.dump()));
  }
}

// No indentation and no ASCII escaping. Invalid UTF-8 becomes U+FFFD instead of throwing.
std::string compactJson(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

HttpClient::HttpClient(std::string baseURL) : baseURL_(std::move(baseURL)) {
  std::string executable = BundleInfo::executableName();
  if (executable.empty()) executable = BundleInfo::identifier();
  char scale[16];
  // The scale is fixed at 1.0, so the agent always ends "Scale/1.00)".
  std::snprintf(scale, sizeof scale, "%0.2f", 1.0);
  defaultHeaders_["User-Agent"] = executable + "/" + BundleInfo::buildNumber() + " (" + DeviceInfo::machineIdentifier() +
                                  "; " + DeviceInfo::systemName() + " " + DeviceInfo::systemVersion() +
                                  "; Scale/" + scale + ")";
  // With no preferred languages the header is left out entirely.
  const std::string languages = acceptLanguageHeader(DeviceInfo::preferredLanguages());
  if (!languages.empty()) defaultHeaders_["Accept-Language"] = languages;
}

HttpClient::~HttpClient() = default;

std::string HttpClient::baseURL() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return baseURL_;
}

void HttpClient::setBaseURL(std::string baseURL) {
  std::lock_guard<std::mutex> lock(mutex_);
  baseURL_ = std::move(baseURL);
}

void HttpClient::setDefaultHeader(const std::string& name, const std::string& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (value.empty()) {
    defaultHeaders_.erase(name);
  } else {
    defaultHeaders_[name] = value;
  }
}

std::optional<std::string> HttpClient::defaultHeader(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = defaultHeaders_.find(name);
  if (it == defaultHeaders_.end()) return std::nullopt;
  return it->second;
}

HeaderMap HttpClient::defaultHeaders() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return defaultHeaders_;
}

void HttpClient::setAuthorizationHeaderWithUsername(const std::string& username, const std::string& password) {
  setDefaultHeader("Authorization", "Basic " + base64(username + ":" + password));
}

void HttpClient::clearAuthorizationHeader() { setDefaultHeader("Authorization", ""); }

std::optional<HttpRequest> HttpClient::requestWithMethod(const std::string& method, const std::string& path,
                                                        const nlohmann::json& parameters) const {
  auto url = resolveURL(baseURL(), path);
  if (!url) return std::nullopt;
  HttpRequest request;
  request.method = method;
  request.url = *url;
  request.headers = defaultHeaders();
  if (!parameters.is_null()) {
    // Every other method, including unknown ones, gets the parameters as a JSON body.
    if (method == "GET" || method == "HEAD" || method == "DELETE") {
      const std::string query = queryStringFromParameters(parameters);
      if (!query.empty()) {
        // Inserted before a fragment, if the path carries one.
        std::string tail;
        if (auto hash = request.url.find('#'); hash != std::string::npos) {
          tail = request.url.substr(hash);
          request.url.resize(hash);
        }
        // The separator depends on whether the caller's path has a '?', not on the resolved URL.
        request.url += (path.find('?') == std::string::npos ? "?" : "&") + query + tail;
      }
    } else {
      request.headers["Content-Type"] = "application/json; charset=utf-8";
      request.body = compactJson(parameters);
    }
  }
  return request;
}

std::optional<HttpRequest> HttpClient::multipartFormRequestWithMethod(
    const std::string& method, const std::string& path, const nlohmann::json& parameters,
    const std::function<void(MultipartFormData&)>& builder) const {
  // Null parameters keep requestWithMethod from adding a query or body; the form's content type
  // and body then replace whatever was set.
  auto request = requestWithMethod(method, path, nullptr);
  if (!request) return std::nullopt;
  MultipartFormData form;
  if (parameters.is_object()) {
    for (const auto& [name, value] : parameters.items()) {
      // Strings go in as they are, and other values as compact JSON (3 becomes "3", true becomes
      // "true"). Parameters that are not an object add no parts.
      form.appendPartWithFormData(value.is_string() ? value.get<std::string>() : compactJson(value), name);
    }
  }
  if (builder) builder(form);
  request->headers["Content-Type"] = form.contentType();
  request->body = form.body();
  return request;
}

namespace {
// True when resolving `relative` against `base` is plain concatenation, as for every call of the API
// client: a base with an authority, ending in "/", with neither query, fragment nor dot segment, and a
// relative path that starts with a segment and has no dot segment before its query.
bool resolvesByAppending(const std::string& base, const std::string& relative) {
  if (relative.empty() || base.empty() || base.back() != '/') return false;
  const char first = relative.front();
  if (first == '/' || first == '?' || first == '#' || first == '.') return false;
  const auto schemeEnd = base.find("://");
  if (schemeEnd == std::string::npos || base.find_first_of("?#") != std::string::npos) return false;
  // Also rejects segments such as "/.well", which then take the full path and resolve the same
  // way.
  if (base.find("/.", schemeEnd + 3) != std::string::npos) return false;
  const std::string_view path = std::string_view(relative).substr(0, relative.find_first_of("?#"));
  return path.find("/.") == std::string_view::npos;
}
}  // namespace

std::optional<std::string> HttpClient::resolveURL(const std::string& base, const std::string& relative) {
  // An absolute relative URL is returned untouched, with no dot-segment removal.
  if (hasScheme(relative)) return relative;
  if (resolvesByAppending(base, relative) && hasScheme(base)) return base + relative;
  UrlParts b = split(base);
  if (b.scheme.empty()) return std::nullopt;
  UrlParts r = split(relative);
  UrlParts out;
  out.scheme = b.scheme;
  out.fragment = r.fragment;
  if (r.authority) {
    out.authority = r.authority;
    out.path = removeDotSegments(r.path);
    out.query = r.query;
  } else {
    out.authority = b.authority;
    if (r.path.empty()) {
      out.path = b.path;
      out.query = r.query ? r.query : b.query;
    } else {
      if (r.path[0] == '/') {
        out.path = removeDotSegments(r.path);
      } else {
        std::string merged;
        if (b.authority && b.path.empty()) {
          merged = "/" + r.path;
        } else {
          auto slash = b.path.rfind('/');
          merged = (slash == std::string::npos ? std::string() : b.path.substr(0, slash + 1)) + r.path;
        }
        out.path = removeDotSegments(merged);
      }
      out.query = r.query;
    }
  }
  return join(out);
}

std::string HttpClient::queryStringFromParameters(const nlohmann::json& parameters) {
  std::vector<std::string> pairs;
  if (parameters.is_object()) appendPairs(pairs, "", parameters);
  std::string out;
  for (const auto& pair : pairs) {
    if (!out.empty()) out += '&';
    out += pair;
  }
  return out;
}

std::string HttpClient::percentEscape(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Works on bytes, so each byte of a multi-byte UTF-8 character is escaped separately, and a
  // space becomes "%20".
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string HttpClient::base64(const std::string& data) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Each full group of 3 bytes gives 4 characters. The 1 or 2 bytes left over are handled below.
  for (; i + 2 < data.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(data[i]) << 16) | (static_cast<unsigned char>(data[i + 1]) << 8) |
                       static_cast<unsigned char>(data[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const std::size_t rest = data.size() - i;
  // One leftover byte gives 2 characters plus "==", two give 3 characters plus "=". So "abcd"
  // encodes to 8 characters ending in "==".
  if (rest > 0) {
    unsigned v = static_cast<unsigned char>(data[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(data[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string HttpClient::acceptLanguageHeader(const std::vector<std::string>& languages) {
  std::string out;
  for (std::size_t i = 0; i < languages.size(); ++i) {
    // Qualities go 1, 0.9, 0.8 and so on. "%0.1g" prints 1 as "1" and 0.9 as "0.9".
    const double quality = 1.0 - 0.1 * static_cast<double>(i);
    char q[16];
    std::snprintf(q, sizeof q, "%0.1g", quality);
    if (!out.empty()) out += ", ";
    out += languages[i] + ";q=" + q;
    // The epsilon allows for rounding in 1 - 0.1*5. The language of quality 0.5 is appended before
    // the loop stops, so at most six languages appear.
    if (quality <= 0.5 + 1e-9) break;
  }
  return out;
}

}  // namespace platform::http
