#pragma once

#include <filesystem>
#include <map>

namespace testsupport {

// Counts the opens of files and folders a test planted, by whatever path and thread of this process (or
// any other) opened them (inotify): a test shows that nothing read a file, and how often a folder was
// listed. For a folder, only the opens of the folder itself count (a listing), not those of its files.
class FileOpens {
 public:
  FileOpens();
  ~FileOpens();
  FileOpens(const FileOpens&) = delete;
  FileOpens& operator=(const FileOpens&) = delete;

  // Starts counting the path's opens; false when the system refuses to watch it.
  bool watch(const std::filesystem::path& path);
  // The opens of a watched path since watch() or the last reset().
  int opens(const std::filesystem::path& path);
  void reset();

 private:
  void drain();

  int fd_ = -1;
  std::map<int, std::filesystem::path> byWatch_;
  std::map<std::filesystem::path, int> counts_;
};

}  // namespace testsupport
