#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/http/HttpTypes.h"
#include "platform/http/MultipartFormData.h"

namespace platform::http {

// A client of one web API: a base URL, default headers copied into every request it builds, and the
// placement of parameters (query for GET, HEAD and DELETE; a compact JSON body for PUT and POST).
// Used from the main thread; its state is nevertheless guarded so a reader elsewhere is safe.
class HttpClient {
 public:
  // Gives the default headers "User-Agent" and "Accept-Language" (from the device's languages).
  explicit HttpClient(std::string baseURL);
  virtual ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Read at every request build; a subclass may take it from elsewhere (e.g. the debug settings).
  virtual std::string baseURL() const;
  void setBaseURL(std::string baseURL);

  // An empty value removes the header.
  void setDefaultHeader(const std::string& name, const std::string& value);
  std::optional<std::string> defaultHeader(const std::string& name) const;
  HeaderMap defaultHeaders() const;

  // "Authorization: Basic base64(user:password)" as a default header, and its removal.
  void setAuthorizationHeaderWithUsername(const std::string& username, const std::string& password);
  void clearAuthorizationHeader();

  // The request for a method ("GET", "POST", ...) and a path relative to the base URL (it may hold its
  // own query). Parameters (a JSON object or null): for GET, HEAD and DELETE a percent-encoded query
  // appended after "?" (or "&" when the path has one); for other methods the compact JSON body with
  // "Content-Type: application/json; charset=utf-8" (an array is accepted as a body too). Null
  // parameters give no query and no body. Nullopt when the URL cannot be resolved.
  virtual std::optional<HttpRequest> requestWithMethod(const std::string& method, const std::string& path,
                                                      const nlohmann::json& parameters) const;

  // A multipart/form-data request whose parts the builder appends. Parameters (object or null) become
  // form parts first, one per key.
  std::optional<HttpRequest> multipartFormRequestWithMethod(
      const std::string& method, const std::string& path, const nlohmann::json& parameters,
      const std::function<void(MultipartFormData&)>& builder) const;

  // "relative" resolved against "base" (RFC 3986); an absolute "relative" is taken as it is.
  // Nullopt when base is not an absolute URL and relative is not either.
  static std::optional<std::string> resolveURL(const std::string& base, const std::string& relative);
  // key=value pairs, percent-encoded, joined by "&"; nested arrays as key[]=v, objects as key[sub]=v;
  // keys in sorted order; true/false as 1/0; null as the bare key.
  static std::string queryStringFromParameters(const nlohmann::json& parameters);
  // Everything but the unreserved characters (A-Z a-z 0-9 - . _ ~) as %XX.
  static std::string percentEscape(const std::string& text);
  // Standard base64, padded, without line breaks.
  static std::string base64(const std::string& data);
  // "de-CH;q=1, fr;q=0.9, ..." up to and including the first language of quality 0.5 or less.
  static std::string acceptLanguageHeader(const std::vector<std::string>& languages);

 private:
  mutable std::mutex mutex_;
  std::string baseURL_;
  HeaderMap defaultHeaders_;
};

}  // namespace platform::http
