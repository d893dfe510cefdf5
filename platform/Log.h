#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The console log. Every line goes to stderr unless a capture is active; tests capture lines to assert on
// them.
void log(std::string_view line);

// While alive, collects every logged line (from any thread) instead of printing it.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const;
  bool contains(std::string_view fragment) const;
  std::string joined() const;
};

// Routes console lines to a sink of the caller's (used to mirror the console elsewhere); empty to reset.
void setLogSink(std::function<void(std::string_view)> sink);

// Drops every line until the next setLogSink (a capture still collects them).
void discardLog();
// False while lines are dropped: text built only to be logged (request and reply dumps) is then not built.
bool isLogKept();

}  // namespace platform
