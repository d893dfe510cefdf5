/*
 * Each append writes a "--boundary" line, the part's headers, a blank line, the data and a CRLF
 * into content_, and counts the part. body() adds the closing "--boundary--" line to a copy, so
 * parts can still be appended afterwards.
 */
#include "platform/http/MultipartFormData.h"

#include <random>

namespace platform::http {
namespace {

std::string randomBoundary() {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::random_device device;
  std::mt19937_64 engine(device());
  std::string boundary = "Boundary+";
  // Each of the 24 characters is engine() % 16 looked up in kDigits, so every boundary is
  // "Boundary+" followed by 24 lowercase hex digits, 33 characters in all.
  for (int i = 0; i < 24; ++i) boundary += kDigits[engine() % 16];
  return boundary;
}

// Quotes in names would end the header's quoted text; line breaks would start a new header.
std::string quoted(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"') {
      out += "%22";
    } else if (c == '\r') {
      out += "%0D";
    } else if (c == '\n') {
      out += "%0A";
    } else {
      // Only '"', CR and LF are encoded, so a name a"b becomes a%22b and other bytes pass as they
      // are.
      out += c;
    }
  }
  return out;
}

}  // namespace

MultipartFormData::MultipartFormData() : boundary_(randomBoundary()) {}
MultipartFormData::MultipartFormData(std::string boundary) : boundary_(std::move(boundary)) {}

void MultipartFormData::appendPartWithFileData(const std::string& data, const std::string& name,
                                               const std::string& fileName, const std::string& mimeType) {
  content_ += "--" + boundary_ + "\r\n";
  content_ += "Content-Disposition: form-data; name=\"" + quoted(name) + "\"; filename=\"" + quoted(fileName) + "\"\r\n";
  // The content type goes through quoted() too, though it is not in quotes: a line break in it
  // would otherwise start a new header.
  content_ += "Content-Type: " + quoted(mimeType) + "\r\n\r\n";
  content_ += data;
  content_ += "\r\n";
  ++parts_;
}

void MultipartFormData::appendPartWithFormData(const std::string& data, const std::string& name) {
  content_ += "--" + boundary_ + "\r\n";
  content_ += "Content-Disposition: form-data; name=\"" + quoted(name) + "\"\r\n\r\n";
  content_ += data;
  content_ += "\r\n";
  ++parts_;
}

std::string MultipartFormData::contentType() const { return "multipart/form-data; boundary=" + boundary_; }

// With no parts appended, the body is only the closing line "--" + boundary + "--\r\n".
std::string MultipartFormData::body() const { return content_ + "--" + boundary_ + "--\r\n"; }

}  // namespace platform::http
