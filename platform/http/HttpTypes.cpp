/*
 * Implements the helpers for HTTP values: an ASCII case-insensitive ordering, error construction,
 * the media type of a reply, and short texts for status codes and outcomes. Letters are folded
 * only in A–Z, so results never vary with the locale. outcomeText picks the status phrase when no
 * error is set, and otherwise an error word plus the error's description.
 */
#include "platform/http/HttpTypes.h"

#include <algorithm>

namespace platform::http {

namespace {
// Header names and media types are ASCII: folding them must not depend on the process's locale (and
// costs no library call per character).
unsigned char foldAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c; }
// Counts CR, LF, form feed and vertical tab as space too, not only space and tab.
bool isHttpSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
}  // namespace

// Compares folded bytes up to the shorter length; when those tie, the shorter string orders first,
// so "Accept" sorts before "accept-language".
bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = foldAscii(static_cast<unsigned char>(a[i]));
    const unsigned char y = foldAscii(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

HttpError HttpError::make(int code, std::string description) {
  HttpError error;
  error.code = code;
  error.localizedDescription = std::move(description);
  return error;
}

std::string HttpResponse::mimeType() const {
  auto it = headers.find("Content-Type");
  // An absent Content-Type header yields an empty string.
  if (it == headers.end()) return {};
  std::string_view type(it->second);
  // Keeps what precedes the first ';', trims it and lowercases it: "Text/HTML ; charset=utf-8"
  // gives "text/html". With no ';', find returns npos and substr keeps the whole value.
  type = type.substr(0, type.find(';'));
  while (!type.empty() && isHttpSpace(type.front())) type.remove_prefix(1);
  while (!type.empty() && isHttpSpace(type.back())) type.remove_suffix(1);
  std::string folded(type);
  for (char& c : folded) c = static_cast<char>(foldAscii(static_cast<unsigned char>(c)));
  return folded;
}

// Listed codes map to lowercase phrases; any other code, such as 418, yields an empty string.
std::string localizedStringForStatusCode(int status) {
  switch (status) {
    case 100: return "continue";
    case 101: return "switching protocols";
    case 200: return "no error";
    case 201: return "created";
    case 202: return "accepted";
    case 203: return "non-authoritative information";
    case 204: return "no content";
    case 205: return "reset content";
    case 206: return "partial content";
    case 300: return "multiple choices";
    case 301: return "moved permanently";
    case 302: return "found";
    case 303: return "see other";
    case 304: return "not modified";
    case 307: return "temporarily redirected";
    case 308: return "permanent redirect";
    case 400: return "bad request";
    case 401: return "unauthorized";
    case 402: return "payment required";
    case 403: return "forbidden";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 406: return "unacceptable";
    case 408: return "request timed out";
    case 409: return "conflict";
    case 410: return "no longer exists";
    case 411: return "length required";
    case 412: return "precondition failed";
    case 413: return "request too large";
    case 415: return "unsupported media type";
    case 422: return "unprocessable entity";
    case 429: return "too many requests";
    case 500: return "internal server error";
    case 501: return "unimplemented";
    case 502: return "bad gateway";
    case 503: return "service unavailable";
    case 504: return "gateway timed out";
    case 505: return "unsupported version";
    default: return {};
  }
}

std::string outcomeText(const HttpResponse& response) {
  // With no error the text is the status phrase, which is empty for an unlisted status.
  if (!response.error) return localizedStringForStatusCode(response.status);
  const HttpError& error = *response.error;
  // A timed-out error described as "host down" gives "timed out: host down"; with an empty
  // description only the word remains.
  std::string text = error.code == kHttpErrorTimedOut   ? "timed out"
                     : error.code == kHttpErrorCancelled ? "cancelled"
                                                         : "failed";
  if (!error.localizedDescription.empty()) text += ": " + error.localizedDescription;
  return text;
}

}  // namespace platform::http
