#pragma once

#include <string>

namespace platform::http {

// Builds a multipart/form-data body (RFC 7578) part by part.
class MultipartFormData {
 public:
  MultipartFormData();
  explicit MultipartFormData(std::string boundary);

  // A file part: Content-Disposition with name and filename, and the part's content type.
  void appendPartWithFileData(const std::string& data, const std::string& name, const std::string& fileName,
                              const std::string& mimeType);
  // A plain form part: Content-Disposition with its name only.
  void appendPartWithFormData(const std::string& data, const std::string& name);

  const std::string& boundary() const { return boundary_; }
  // "multipart/form-data; boundary=..."
  std::string contentType() const;
  // The whole body with the closing boundary.
  std::string body() const;
  int partCount() const { return parts_; }

 private:
  std::string boundary_;
  std::string content_;
  int parts_ = 0;
};

}  // namespace platform::http
