#include "tools/standin/StandinFiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/Paths.h"

namespace standin::detail {

namespace {

// Gives the wording for a mode that is not a regular file. Any mode not listed reads "not a file".
const char* kindOfFile(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

std::string named(std::string_view what, const std::filesystem::path& file) {
  return std::string(what) + " " + file.string();
}

}  // namespace

bool isRegularFileOrAbsent(const std::filesystem::path& file, std::string_view what, bool absentIsFine,
                           std::string& error) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) {
    // A missing file passes only when the caller allows it; any other stat failure reports
    // strerror(errno).
    if (errno == ENOENT && absentIsFine) return true;
    error = "cannot use the " + named(what, file) + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISREG(status.st_mode)) return true;
  error = "the " + named(what, file) + " is not a regular file (" + kindOfFile(status.st_mode) + ")";
  return false;
}

bool readRegularFile(const std::filesystem::path& file, std::string_view what, std::size_t maxBytes,
                     std::string& content, std::string& error) {
  if (!isRegularFileOrAbsent(file, what, false, error)) return false;
  // Read by a descriptor that is checked again: a FIFO put in the file's place meanwhile is not waited for.
  if (platform::Paths::readFile(file, content, maxBytes)) return true;
  error = "cannot read the " + named(what, file) + " (not a regular file of at most " + std::to_string(maxBytes) +
          " bytes)";
  return false;
}

}  // namespace standin::detail
