#include "platform/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Log.h"
#include "platform/Paths.h"

namespace platform {

DataFolderLock::DataFolderLock() : DataFolderLock(Paths::dataDir()) {}

DataFolderLock::DataFolderLock(const std::filesystem::path& folder) {
  const auto path = folder / ".data.lock";
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) {
    log("DataFolderLock: no lock file " + path.string());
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
  }
}

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace platform
