#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace app {

// A program's log file in the data folder, kept within a size: when a line would take the file past
// `maxBytes`, the file becomes "NAME.1" (replacing the older one) and a new file begins, so the log and
// its predecessor never hold much more than twice that. A file already past the size at the start is
// moved aside first. Lines are written as text a terminal or editor shows safely: replies may put NUL,
// other control bytes and invalid UTF-8 into a line, and those become "\xNN" escapes (the C1 controls
// "\u00NN"); tabs and line breaks stay. Any thread.
class LogFile {
 public:
  static constexpr std::uintmax_t kDefaultMaxBytes = 1024 * 1024;

  explicit LogFile(std::filesystem::path file, std::uintmax_t maxBytes = kDefaultMaxBytes);
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // False when the file cannot be opened for appending.
  bool ok() const;
  void write(std::string_view line);

  // The line as it is written: see above.
  static std::string escaped(std::string_view line);
  // The older file's path: "NAME.1" beside the file.
  static std::filesystem::path previousPath(const std::filesystem::path& file);

 private:
  void rotateLocked();
  void openLocked();

  const std::filesystem::path file_;
  const std::uintmax_t maxBytes_;
  mutable std::mutex mutex_;
  // Opened for appending: each line and its line break go out in one write, so lines of two processes
  // on one data folder never interleave.
  int fd_ = -1;
  std::uintmax_t size_ = 0;
};

}  // namespace app
