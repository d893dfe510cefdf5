/*
 * Each line is routed through one process-wide State behind one mutex. While any LogCapture is
 * alive, the line goes into the shared capture buffer. Otherwise it is dropped after discardLog,
 * or handed to the sink, or printed to stderr. Captures nest through a depth counter: the buffer
 * is emptied when the outermost capture begins and again when it ends, so an inner capture also
 * sees lines collected before it began.
 */
#include "platform/Log.h"

#include <cstdio>
#include <mutex>

namespace platform {

namespace {
// Never destroyed: a line logged while the statics are torn down still finds its sink (the log file).
struct State {
  std::mutex mutex;
  int captureDepth = 0;
  std::vector<std::string> captured;
  std::function<void(std::string_view)> sink;
  bool discard = false;
};
State& state() {
  static auto* state = new State();
  return *state;
}
}  // namespace

void log(std::string_view line) {
  auto& s = state();
  // The sink is copied under the lock and called after the lock is released. A sink that logs or
  // calls setLogSink therefore does not block on this non-recursive mutex.
  std::function<void(std::string_view)> sink;
  {
    std::lock_guard lock(s.mutex);
    if (s.captureDepth > 0) {
      s.captured.emplace_back(line);
      return;
    }
    if (s.discard) return;
    sink = s.sink;
  }
  if (sink) {
    sink(line);
    return;
  }
  // The stderr write runs under the mutex, so lines written by this function from several threads
  // are not interleaved.
  std::lock_guard lock(s.mutex);
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

void setLogSink(std::function<void(std::string_view)> sink) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.sink = std::move(sink);
  s.discard = false;
}

void discardLog() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.sink = nullptr;
  s.discard = true;
}

bool isLogKept() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  // Capture outranks discard, so text built for the log is still wanted while a test is capturing.
  return s.captureDepth > 0 || !s.discard;
}

LogCapture::LogCapture() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  // Only the outermost capture clears the buffer, so a nested capture does not erase its parent's
  // lines.
  if (s.captureDepth++ == 0) s.captured.clear();
}

LogCapture::~LogCapture() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  if (--s.captureDepth == 0) s.captured.clear();
}

std::vector<std::string> LogCapture::lines() const {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return s.captured;
}

bool LogCapture::contains(std::string_view fragment) const {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  for (const auto& l : s.captured)
    if (l.find(fragment) != std::string::npos) return true;
  return false;
}

std::string LogCapture::joined() const {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  std::string out;
  for (const auto& l : s.captured) {
    out += l;
    out += '\n';
  }
  return out;
}

}  // namespace platform
