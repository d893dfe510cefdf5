// Records the disk syncs a program under LD_PRELOAD makes on its main thread: each fsync, fdatasync,
// sync_file_range, syncfs and synchronous msync called on the process's first thread appends a line
// "CALL PATH" to the file named by KIVANO_MAIN_THREAD_SYNCS (the path of the file synced, as the
// descriptor names it). Syncs on other threads are made as usual and not recorded. Whatever library
// makes the call (the program's own code, SQLite, Qt) goes through here.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool onMainThread() { return syscall(SYS_gettid) == getpid(); }

void record(const char* call, int fd) {
  const char* log = getenv("KIVANO_MAIN_THREAD_SYNCS");
  if (!log || !*log || !onMainThread()) return;
  char path[4096] = "?";
  if (fd >= 0) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    path[n > 0 ? n : 0] = '\0';
  }
  char line[4200];
  const int length = snprintf(line, sizeof line, "%s %s\n", call, path);
  const int out = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (out < 0) return;
  if (length > 0) {
    const ssize_t ignored = write(out, line, static_cast<size_t>(length) < sizeof line ? length : sizeof line - 1);
    (void)ignored;
  }
  close(out);
}

template <class F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int fsync(int fd) {
  record("fsync", fd);
  return real<int (*)(int)>("fsync")(fd);
}

int fdatasync(int fd) {
  record("fdatasync", fd);
  return real<int (*)(int)>("fdatasync")(fd);
}

int sync_file_range(int fd, off64_t offset, off64_t count, unsigned int flags) {
  record("sync_file_range", fd);
  return real<int (*)(int, off64_t, off64_t, unsigned int)>("sync_file_range")(fd, offset, count, flags);
}

int syncfs(int fd) {
  record("syncfs", fd);
  return real<int (*)(int)>("syncfs")(fd);
}

int msync(void* address, size_t length, int flags) {
  if (flags & MS_SYNC) record("msync", -1);
  return real<int (*)(void*, size_t, int)>("msync")(address, length, flags);
}

}  // extern "C"
