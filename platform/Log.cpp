#include "platform/Log.h"

#include <cstdio>
#include <mutex>

namespace platform {

namespace {
std::mutex gMutex;
int gCaptureDepth = 0;
std::vector<std::string> gCaptured;
std::function<void(std::string_view)> gSink;
bool gDiscard = false;
}  // namespace

void log(std::string_view line) {
  std::function<void(std::string_view)> sink;
  {
    std::lock_guard lock(gMutex);
    if (gCaptureDepth > 0) {
      gCaptured.emplace_back(line);
      return;
    }
    if (gDiscard) return;
    sink = gSink;
  }
  if (sink) {
    sink(line);
    return;
  }
  std::lock_guard lock(gMutex);
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

void setLogSink(std::function<void(std::string_view)> sink) {
  std::lock_guard lock(gMutex);
  gSink = std::move(sink);
  gDiscard = false;
}

void discardLog() {
  std::lock_guard lock(gMutex);
  gSink = nullptr;
  gDiscard = true;
}

bool isLogKept() {
  std::lock_guard lock(gMutex);
  return gCaptureDepth > 0 || !gDiscard;
}

LogCapture::LogCapture() {
  std::lock_guard lock(gMutex);
  if (gCaptureDepth++ == 0) gCaptured.clear();
}

LogCapture::~LogCapture() {
  std::lock_guard lock(gMutex);
  if (--gCaptureDepth == 0) gCaptured.clear();
}

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard lock(gMutex);
  return gCaptured;
}

bool LogCapture::contains(std::string_view fragment) const {
  std::lock_guard lock(gMutex);
  for (const auto& l : gCaptured)
    if (l.find(fragment) != std::string::npos) return true;
  return false;
}

std::string LogCapture::joined() const {
  std::lock_guard lock(gMutex);
  std::string out;
  for (const auto& l : gCaptured) {
    out += l;
    out += '\n';
  }
  return out;
}

}  // namespace platform
