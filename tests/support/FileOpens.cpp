#include "tests/support/FileOpens.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace testsupport {

FileOpens::FileOpens() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FileOpens::~FileOpens() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileOpens::watch(const std::filesystem::path& path) {
  if (fd_ < 0) return false;
  const int wd = ::inotify_add_watch(fd_, path.c_str(), IN_OPEN);
  if (wd < 0) return false;
  byWatch_[wd] = path;
  counts_[path] = 0;
  return true;
}

// The kernel queues an event as the open happens, so what an open that returned caused is here to read.
void FileOpens::drain() {
  alignas(inotify_event) char buffer[16 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    for (ssize_t at = 0; at < n;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      // A name: one of the folder's files, not the folder itself.
      if ((event.mask & IN_OPEN) && event.len == 0)
        if (auto it = byWatch_.find(event.wd); it != byWatch_.end()) ++counts_[it->second];
      at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
    }
  }
}

int FileOpens::opens(const std::filesystem::path& path) {
  drain();
  auto it = counts_.find(path);
  return it == counts_.end() ? 0 : it->second;
}

void FileOpens::reset() {
  drain();
  for (auto& [path, count] : counts_) count = 0;
}

}  // namespace testsupport
