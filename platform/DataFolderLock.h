#pragma once

#include <filesystem>

namespace platform {

// Holds the data folder's lock (an exclusive flock on "<data folder>/.data.lock") from construction to
// destruction, so that processes sharing the folder (the app, kivano-cli) do a read-check-write of its
// files one at a time. Waits while another process holds it. Not reentrant: a thread that holds it must
// not take it again. Without a lock file (an unwritable folder) it holds nothing and says so.
class DataFolderLock {
 public:
  DataFolderLock();
  explicit DataFolderLock(const std::filesystem::path& folder);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace platform
