#pragma once

#include <filesystem>
#include <string>

namespace platform {

// Holds the data folder's lock (an exclusive flock on "<data folder>/.data.lock") from construction to
// destruction, so that processes sharing the folder (the app, kivano-cli) do a read-check-write of its
// files one at a time. Waits while another process (or another thread) holds it. A thread that holds it
// may take it again (the settings are written under it by callers that hold it already); the inner one
// then only counts. Without a lock file (an unwritable folder) it holds nothing and says so.
class DataFolderLock {
 public:
  DataFolderLock();
  explicit DataFolderLock(const std::filesystem::path& folder);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  bool held() const { return fd_ >= 0 || nested_; }

 private:
  int fd_ = -1;
  bool nested_ = false;
  std::string path_;
};

}  // namespace platform
