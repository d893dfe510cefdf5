// A full disk for chosen files of a program run under LD_PRELOAD: every write to a file whose path
// contains one of the texts in KIVANO_FULL_DISK_FILES (separated by ':') fails with ENOSPC, and so does
// creating such a file, as on a disk without room. The other files, standard output and error among
// them, are written as usual. For tests of what a program reports when its data cannot be written.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

bool pathIsFull(const char* path) {
  const char* names = getenv("KIVANO_FULL_DISK_FILES");
  if (!names || !*names || !path) return false;
  const char* start = names;
  while (*start) {
    const char* end = strchr(start, ':');
    const size_t length = end ? static_cast<size_t>(end - start) : strlen(start);
    if (length > 0) {
      for (const char* p = path; *p; ++p)
        if (strncmp(p, start, length) == 0) return true;
    }
    if (!end) break;
    start = end + 1;
  }
  return false;
}

bool fdIsFull(int fd) {
  if (fd <= STDERR_FILENO) return false;
  char link[64], path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = '\0';
  return pathIsFull(path);
}

bool createsFull(const char* path, int flags) {
  if (!(flags & O_CREAT) || !pathIsFull(path)) return false;
  struct stat st;
  return stat(path, &st) != 0;  // a new file: no room for it
}

template <class F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

#define KIVANO_FULL(cond) \
  do {                    \
    if (cond) {           \
      errno = ENOSPC;     \
      return -1;          \
    }                     \
  } while (0)

ssize_t write(int fd, const void* buffer, size_t count) {
  KIVANO_FULL(fdIsFull(fd));
  return real<ssize_t (*)(int, const void*, size_t)>("write")(fd, buffer, count);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  KIVANO_FULL(fdIsFull(fd));
  return real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off64_t offset) {
  KIVANO_FULL(fdIsFull(fd));
  return real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64")(fd, buffer, count, offset);
}

ssize_t writev(int fd, const struct iovec* vector, int count) {
  KIVANO_FULL(fdIsFull(fd));
  return real<ssize_t (*)(int, const struct iovec*, int)>("writev")(fd, vector, count);
}

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = (flags & O_CREAT) ? static_cast<mode_t>(va_arg(args, int)) : 0;
  va_end(args);
  KIVANO_FULL(createsFull(path, flags));
  return real<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = (flags & O_CREAT) ? static_cast<mode_t>(va_arg(args, int)) : 0;
  va_end(args);
  KIVANO_FULL(createsFull(path, flags));
  return real<int (*)(const char*, int, ...)>("open64")(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = (flags & O_CREAT) ? static_cast<mode_t>(va_arg(args, int)) : 0;
  va_end(args);
  KIVANO_FULL(createsFull(path, flags));
  return real<int (*)(int, const char*, int, ...)>("openat")(dir, path, flags, mode);
}

}  // extern "C"
