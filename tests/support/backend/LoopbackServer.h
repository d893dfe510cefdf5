#pragma once

#include <httplib.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace clienttest {

// A part of a multipart body, in the order of the body.
struct RecordedPart {
  std::string name;
  std::string fileName;  // empty for a plain form part
  std::string contentType;
  std::string content;
};

// One request as the server saw it, with the verdict of its own signature check.
struct RecordedRequest {
  std::string method;
  std::string path;
  std::multimap<std::string, std::string> params;
  std::multimap<std::string, std::string> headers;  // names lower-cased
  std::string body;               // empty for a multipart body
  std::vector<RecordedPart> parts;  // the parts of a multipart body
  bool signedHeadersPresent = false;
  bool tokenValid = false;

  std::string header(const std::string& name) const;  // "" when absent
  bool hasHeader(const std::string& name) const;
};

// The token the back-end expects, computed independently of the client's code.
std::string expectedToken(const std::string& udid, const std::string& apiKey, const std::string& secret,
                          const std::string& date);

// An HTTP server on 127.0.0.1 (free port) that records every request, recomputes "X-Token" from the
// received headers and the secret it was given, and answers JSON.
class LoopbackServer {
 public:
  explicit LoopbackServer(std::string sharedSecret);
  ~LoopbackServer();

  std::string baseUrl() const;  // "http://127.0.0.1:PORT/v1/"
  std::vector<RecordedRequest> requests() const;
  RecordedRequest last() const;
  size_t count() const;

 private:
  void record(const httplib::Request& req, const std::string& body, std::vector<RecordedPart> parts);

  std::string secret_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
};

}  // namespace clienttest
