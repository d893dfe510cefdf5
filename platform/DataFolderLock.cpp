#include "platform/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/Log.h"
#include "platform/Paths.h"

namespace platform {

namespace {

// The lock files this thread holds, one entry per holder: a second holder of the same file only counts
// (a second flock on another descriptor of the file would wait for the first for ever).
std::vector<std::string>& heldHere() {
  thread_local std::vector<std::string> held;
  return held;
}

}  // namespace

DataFolderLock::DataFolderLock() : DataFolderLock(Paths::dataDir()) {}

DataFolderLock::DataFolderLock(const std::filesystem::path& folder)
    : path_((folder / ".data.lock").lexically_normal().string()) {
  auto& held = heldHere();
  if (std::find(held.begin(), held.end(), path_) != held.end()) {
    nested_ = true;
    held.push_back(path_);
    return;
  }
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) {
    log("DataFolderLock: no lock file " + path_);
    return;
  }
  int result = 0;
  do {
    result = ::flock(fd_, LOCK_EX);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    ::close(fd_);
    fd_ = -1;
    log("DataFolderLock: the lock was not taken");
    return;
  }
  held.push_back(path_);
}

DataFolderLock::~DataFolderLock() {
  if (fd_ < 0 && !nested_) return;
  auto& held = heldHere();
  if (auto it = std::find(held.rbegin(), held.rend(), path_); it != held.rend()) held.erase(std::next(it).base());
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace platform
