#include "platform/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>

namespace platform {

namespace fs = std::filesystem;

namespace {
std::mutex gMutex;
fs::path gDataDir;
fs::path gCanonicalDataDir;  // gDataDir's one spelling, once worked out
fs::path gResourcesDir;

// One spelling per folder ("D", "./D/", its absolute path, a link to it): the data folder's path is
// also a key (installed database versions are recorded under it).
fs::path canonicalFolder(const fs::path& dir) {
  std::error_code ec;
  fs::path out = fs::weakly_canonical(fs::absolute(dir, ec), ec);
  if (ec) out = fs::absolute(dir, ec).lexically_normal();
  if (out.has_relative_path() && out.filename().empty()) out = out.parent_path();
  return out;
}

fs::path defaultDataDir() {
  if (const char* env = std::getenv("KIVANO_DATA_DIR"); env && *env) return env;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "kivano";
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local/share/kivano";
  return fs::temp_directory_path() / "kivano";
}
}  // namespace

fs::path Paths::dataDir() {
  fs::path dir;
  {
    std::lock_guard lock(gMutex);
    if (gDataDir.empty()) gDataDir = defaultDataDir();
    dir = gDataDir;
  }
  ensurePrivateDirectory(dir);
  // The one spelling looks at every part of the path (a link read and a status each): worked out once for
  // the folder set, not at each of the many calls of a start.
  {
    std::lock_guard lock(gMutex);
    if (gDataDir == dir && !gCanonicalDataDir.empty()) return gCanonicalDataDir;
  }
  fs::path canonical = canonicalFolder(dir);
  std::lock_guard lock(gMutex);
  if (gDataDir == dir) gCanonicalDataDir = canonical;
  return canonical;
}

void Paths::setDataDir(const fs::path& dir) {
  std::lock_guard lock(gMutex);
  gDataDir = dir;
  gCanonicalDataDir.clear();
}

fs::path Paths::resourcesDir() {
  std::lock_guard lock(gMutex);
  if (!gResourcesDir.empty()) return gResourcesDir;
  if (const char* env = std::getenv("KIVANO_RESOURCES_DIR"); env && *env) return env;
  return KIVANO_DEFAULT_RESOURCES_DIR;
}

void Paths::setResourcesDir(const fs::path& dir) {
  std::lock_guard lock(gMutex);
  gResourcesDir = dir;
}

bool Paths::ensurePrivateDirectory(const fs::path& dir) {
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return true;
  if (!dir.parent_path().empty() && dir.parent_path() != dir) ensurePrivateDirectory(dir.parent_path());
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return fs::is_directory(dir, ec);
}

bool Paths::writeFileAtomically(const fs::path& file, const std::string& content, unsigned mode, bool synced) {
  if (!file.parent_path().empty() && !ensurePrivateDirectory(file.parent_path())) return false;
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  fs::path tmp = file;
  tmp += ".tmp-" + std::to_string(rng());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return false;
  const char* p = content.data();
  size_t left = content.size();
  bool ok = true;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  ok = ok && (!synced || ::fsync(fd) == 0);
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(tmp.c_str(), file.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

bool Paths::readFile(const fs::path& file, std::string& content, std::size_t maxBytes) {
  content.clear();
  // Opened without waiting: a FIFO nobody writes to would block the open itself for good. Then only a
  // regular file is read (a FIFO, a device or a folder is no file of settings).
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat status {};
  bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  char buffer[64 * 1024];
  while (ok) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    if (static_cast<std::size_t>(got) > maxBytes - content.size()) {
      ok = false;
      break;
    }
    content.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  if (!ok) content.clear();
  return ok;
}

bool Paths::readFile(const fs::path& file, std::string& content) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  content = ss.str();
  return !in.bad();
}

}  // namespace platform
