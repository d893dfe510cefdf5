#include "platform/UserDefaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <nlohmann/json.hpp>

#include "platform/DataFolderLock.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/SafeJson.h"

namespace platform {

namespace {
// Data values are stored in the file as {"$data": "<base64>"} since JSON text has no byte strings.
constexpr const char* kDataTag = "$data";
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string encode64(const UserDefaults::Data& in) {
  std::string out;
  size_t i = 0;
  while (i + 2 < in.size()) {
    uint32_t v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
    i += 3;
  }
  if (i + 1 == in.size()) {
    uint32_t v = in[i] << 16;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == in.size()) {
    uint32_t v = (in[i] << 16) | (in[i + 1] << 8);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

UserDefaults::Data decode64(const std::string& in) {
  UserDefaults::Data out;
  uint32_t buffer = 0;
  int bits = 0;
  for (char c : in) {
    const char* p = std::char_traits<char>::find(kAlphabet, 64, c);
    if (!p) continue;
    buffer = (buffer << 6) | static_cast<uint32_t>(p - kAlphabet);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>((buffer >> bits) & 0xff));
    }
  }
  return out;
}

nlohmann::json toFile(const nlohmann::json& v) {
  if (v.is_binary()) return nlohmann::json{{kDataTag, encode64(v.get_binary())}};
  if (v.is_object()) {
    nlohmann::json out = nlohmann::json::object();
    for (auto it = v.begin(); it != v.end(); ++it) out[it.key()] = toFile(it.value());
    return out;
  }
  if (v.is_array()) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& e : v) out.push_back(toFile(e));
    return out;
  }
  return v;
}

nlohmann::json fromFile(const nlohmann::json& v) {
  if (v.is_object()) {
    if (v.size() == 1 && v.contains(kDataTag) && v[kDataTag].is_string())
      return nlohmann::json::binary(decode64(v[kDataTag].get<std::string>()));
    nlohmann::json out = nlohmann::json::object();
    for (auto it = v.begin(); it != v.end(); ++it) out[it.key()] = fromFile(it.value());
    return out;
  }
  if (v.is_array()) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& e : v) out.push_back(fromFile(e));
    return out;
  }
  return v;
}

std::int64_t nanoseconds(const struct timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

bool sameFile(const struct stat& st, std::uint64_t device, std::uint64_t inode, std::int64_t size,
              std::int64_t modifiedNs, std::int64_t changedNs) {
  return st.st_dev == device && st.st_ino == inode && st.st_size == size && nanoseconds(st.st_mtim) == modifiedNs &&
         nanoseconds(st.st_ctim) == changedNs;
}

// Opens the file and reads it whole through that one descriptor, which stays open in `fd` with the
// identity it had (a file replaced meanwhile is never mistaken for the one read). False when the file
// cannot be opened or read; nothing is held then.
bool readPinned(const std::filesystem::path& file, std::string& text, int& fd, struct stat& st) {
  text.clear();
  fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fstat(fd, &st) == 0;
  // Straight into the text, one byte more than the size to see the end (or a file that grew since).
  std::size_t got = 0;
  if (ok) text.resize(static_cast<std::size_t>(st.st_size) + 1);
  while (ok) {
    if (got == text.size()) text.resize(text.size() * 2);
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    else got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  if (!ok) {
    ::close(fd);
    fd = -1;
    text.clear();
  }
  return ok;
}

}  // namespace

UserDefaults& UserDefaults::standard() {
  static UserDefaults defaults(Paths::dataDir() / "preferences.json");
  return defaults;
}

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) { load(); }

UserDefaults::~UserDefaults() {
  writes_.wait();
  if (pin_.fd >= 0) ::close(pin_.fd);
}

void UserDefaults::open(std::filesystem::path file) {
  writes_.wait();
  std::lock_guard lock(mutex_);
  registered_ = Value::object();
  // The start opens the file the instance was made on: what it holds is what a reload would give.
  if (file == file_ && changed_.empty() && fileUnchangedLocked()) return;
  file_ = std::move(file);
  app_ = Value::object();
  changed_.clear();
  load();
}

bool UserDefaults::fileUnchangedLocked() const {
  if (pin_.fd < 0 || synced_.empty()) return false;
  struct stat st {};
  return ::stat(file_.c_str(), &st) == 0 &&
         sameFile(st, pin_.device, pin_.inode, pin_.size, pin_.modifiedNs, pin_.changedNs);
}

void UserDefaults::pinLocked(int fd, const struct stat* st) {
  if (pin_.fd >= 0 && pin_.fd != fd) ::close(pin_.fd);
  pin_ = {};
  if (fd < 0) return;
  if (!st) {
    ::close(fd);
    return;
  }
  pin_ = {.fd = fd,
          .device = static_cast<std::uint64_t>(st->st_dev),
          .inode = static_cast<std::uint64_t>(st->st_ino),
          .size = static_cast<std::int64_t>(st->st_size),
          .modifiedNs = nanoseconds(st->st_mtim),
          .changedNs = nanoseconds(st->st_ctim)};
}

std::filesystem::path UserDefaults::file() const {
  std::lock_guard lock(mutex_);
  return file_;
}

// Caller holds the lock (or is the constructor).
void UserDefaults::load() {
  app_ = Value::object();
  synced_.clear();
  pinLocked(-1, nullptr);
  std::string text;
  int fd = -1;
  struct stat st {};
  if (!readPinned(file_, text, fd, st)) return;
  pinLocked(fd, &st);
  if (text.empty()) return;
  synced_ = text;
  Value parsed = Value::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    log("UserDefaults: ignoring unreadable file " + file_.string());
    return;
  }
  app_ = fromFile(parsed);
}

void UserDefaults::registerDefaults(const Value& map) {
  if (!map.is_object()) return;
  std::lock_guard lock(mutex_);
  for (auto it = map.begin(); it != map.end(); ++it) registered_[it.key()] = it.value();
}

UserDefaults::Value UserDefaults::objectForKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  if (auto it = app_.find(key); it != app_.end()) return *it;
  if (auto it = registered_.find(key); it != registered_.end()) return *it;
  return nullptr;
}

UserDefaults::Value UserDefaults::storedObjectForKey(const std::string& key) const {
  {
    // The file as this instance read or wrote it, and the key not changed here since: its value here.
    std::lock_guard lock(mutex_);
    if (!changed_.count(key) && fileUnchangedLocked()) {
      auto it = app_.find(key);
      return it == app_.end() ? Value(nullptr) : *it;
    }
  }
  std::string text;
  if (!Paths::readFile(file(), text) || text.empty()) return nullptr;
  const Value parsed = Value::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return nullptr;
  auto it = parsed.find(key);
  return it == parsed.end() ? Value(nullptr) : fromFile(*it);
}

bool UserDefaults::hasAppValue(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return app_.contains(key);
}

std::string UserDefaults::stringForKey(const std::string& key) const {
  return optionalStringForKey(key).value_or("");
}

std::optional<std::string> UserDefaults::optionalStringForKey(const std::string& key) const {
  Value v = objectForKey(key);
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
  return std::nullopt;
}

bool UserDefaults::boolForKey(const std::string& key) const {
  Value v = objectForKey(key);
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0;
  if (v.is_string()) {
    auto s = v.get<std::string>();
    return s == "YES" || s == "yes" || s == "true" || s == "TRUE" ||
           (!s.empty() && s[0] >= '1' && s[0] <= '9');
  }
  return false;
}

std::int64_t UserDefaults::integerForKey(const std::string& key) const {
  Value v = objectForKey(key);
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (v.is_number()) return static_cast<std::int64_t>(v.get<double>());
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (v.is_string()) return std::strtoll(v.get<std::string>().c_str(), nullptr, 10);
  return 0;
}

double UserDefaults::doubleForKey(const std::string& key) const {
  Value v = objectForKey(key);
  if (v.is_number()) return v.get<double>();
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (v.is_string()) return std::strtod(v.get<std::string>().c_str(), nullptr);
  return 0;
}

std::optional<UserDefaults::Data> UserDefaults::dataForKey(const std::string& key) const {
  Value v = objectForKey(key);
  if (v.is_binary()) return Data(v.get_binary().begin(), v.get_binary().end());
  return std::nullopt;
}

void UserDefaults::setObject(const std::string& key, const Value& value) {
  std::lock_guard lock(mutex_);
  app_[key] = value;
  changed_.insert(key);
}

void UserDefaults::setData(const std::string& key, const Data& value) {
  setObject(key, Value::binary(value));
}

void UserDefaults::removeObject(const std::string& key) {
  std::lock_guard lock(mutex_);
  app_.erase(key);
  changed_.insert(key);
}

bool UserDefaults::synchronize() {
  std::filesystem::path file;
  {
    std::lock_guard lock(mutex_);
    file = file_;
    // Nothing changed since the file was read or written: no rewrite and no disk sync.
    std::error_code ec;
    if (changed_.empty() && !synced_.empty() && std::filesystem::exists(file, ec)) return true;
  }
  // Each process writes the whole file: without the re-read under the lock, the last writer's old copy
  // of a key another process changed (the member's log-in) would win.
  DataFolderLock folder(file.parent_path());
  std::string onDisk;
  Value merged;
  // Under the folder's lock no other instance or process replaces the file until this one is done.
  bool unchanged = false;
  {
    std::lock_guard lock(mutex_);
    unchanged = file == file_ && fileUnchangedLocked();
    if (unchanged) onDisk = synced_;
  }
  int readFd = -1;
  struct stat readStat {};
  if (!unchanged && readPinned(file, onDisk, readFd, readStat) && !onDisk.empty()) {
    const Value parsed = Value::parse(onDisk, nullptr, false);
    if (!parsed.is_discarded() && parsed.is_object()) merged = fromFile(parsed);
  }
  std::string text;
  std::set<std::string> written;
  {
    std::lock_guard lock(mutex_);
    // Unchanged: the app domain is already the file's keys with the changes made here.
    if (!unchanged && merged.is_object()) {
      for (const auto& key : changed_) {
        if (auto it = app_.find(key); it != app_.end())
          merged[key] = *it;
        else
          merged.erase(key);
      }
      app_ = std::move(merged);
    }
    written.swap(changed_);
    text = dumpJson(toFile(app_), 2);
  }
  if (text == onDisk) {
    std::lock_guard lock(mutex_);
    if (file == file_) {
      synced_ = std::move(text);
      if (readFd >= 0) pinLocked(std::exchange(readFd, -1), &readStat);
    }
    if (readFd >= 0) ::close(readFd);
    return true;
  }
  if (readFd >= 0) ::close(readFd);
  if (!Paths::writeFileAtomically(file, text, 0600)) {
    log("UserDefaults: could not write " + file.string());
    std::lock_guard lock(mutex_);
    // Still to be written by the next synchronize().
    changed_.insert(written.begin(), written.end());
    return false;
  }
  // The file just written, still under the folder's lock: nobody else has replaced it yet.
  int writtenFd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat writtenStat {};
  const bool known = writtenFd >= 0 && ::fstat(writtenFd, &writtenStat) == 0;
  std::lock_guard lock(mutex_);
  if (file == file_) {
    synced_ = std::move(text);
    pinLocked(std::exchange(writtenFd, -1), known ? &writtenStat : nullptr);
  }
  if (writtenFd >= 0) ::close(writtenFd);
  return true;
}

void UserDefaults::synchronizeSoon() { writes_.ask(); }

void UserDefaults::setWriteQueue(SerialQueue* queue) { writes_.setQueue(queue); }

void UserDefaults::waitForWrites() { writes_.wait(); }

UserDefaults::Value UserDefaults::appDomain() const {
  std::lock_guard lock(mutex_);
  return app_;
}

}  // namespace platform
