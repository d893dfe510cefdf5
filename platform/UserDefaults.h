#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/CoalescedWrite.h"

struct stat;

namespace platform {

class SerialQueue;

// Key-value preferences: an app domain that synchronize() writes to a JSON file, over a registration
// domain that is read but never written. Values are JSON values; data is a JSON binary value.
// Thread-safe.
class UserDefaults {
 public:
  using Value = nlohmann::json;
  using Data = std::vector<std::uint8_t>;

  // The app's defaults, kept in "preferences.json" in the data folder.
  static UserDefaults& standard();

  explicit UserDefaults(std::filesystem::path file);
  ~UserDefaults();
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  // Points this instance at another file: reloads the app domain and drops the registration domain.
  // The same file, unchanged on disk and here since it was read or written, is not read again. A write
  // asked for with synchronizeSoon() is done first, into the file it was asked for.
  void open(std::filesystem::path file);
  std::filesystem::path file() const;

  // Adds values to the registration domain (a map of key to value).
  void registerDefaults(const Value& map);

  // Absent keys read as null; an app-domain value (even an explicit null) hides the registered one.
  Value objectForKey(const std::string& key) const;
  // The app-domain value the file holds now (another process may have written it since it was read);
  // null when the file or the key is missing. Leaves this instance's values alone.
  Value storedObjectForKey(const std::string& key) const;
  bool hasAppValue(const std::string& key) const;
  std::string stringForKey(const std::string& key) const;  // "" unless a string
  std::optional<std::string> optionalStringForKey(const std::string& key) const;
  bool boolForKey(const std::string& key) const;  // numbers and "YES"/"true" texts count too
  std::int64_t integerForKey(const std::string& key) const;
  double doubleForKey(const std::string& key) const;
  std::optional<Data> dataForKey(const std::string& key) const;

  void setObject(const std::string& key, const Value& value);
  void setString(const std::string& key, const std::string& value) { setObject(key, Value(value)); }
  void setBool(const std::string& key, bool value) { setObject(key, Value(value)); }
  void setInteger(const std::string& key, std::int64_t value) { setObject(key, Value(value)); }
  void setDouble(const std::string& key, double value) { setObject(key, Value(value)); }
  void setData(const std::string& key, const Data& value);
  void setNull(const std::string& key) { setObject(key, Value(nullptr)); }
  void removeObject(const std::string& key);

  // Writes the keys changed since the last synchronize() into the file as it is now, under the data
  // folder's lock (the folder of the file), so that another instance or process writing other keys
  // meanwhile loses nothing; then takes the file's other keys as its own. A file that is gone or
  // unreadable gets the whole app domain. False when the file could not be written. A file nobody
  // replaced or changed since this instance read or wrote it is not read again (see Pin).
  bool synchronize();

  // The same write without waiting for it, on the write queue when one is set (setWriteQueue); calls
  // made while that write waits join it. Without a write queue it is synchronize(). For writes whose
  // outcome nobody waits on (the launch's count, the settings of the start): the main thread then never
  // syncs the disk for them. Whoever needs the file written, or to know it was, calls synchronize().
  void synchronizeSoon();
  // Where synchronizeSoon() writes (the program's background queue); null: at once, on the caller's
  // thread (the default, and the command-line program's). A queued write is done before the change.
  void setWriteQueue(SerialQueue* queue);
  // Returns once no write asked for with synchronizeSoon() waits or runs (at the latest the queue's stop,
  // or this instance's end, writes it).
  void waitForWrites();

  // Snapshot of the app domain (tests and the settings screen).
  Value appDomain() const;

 private:
  // The file as this instance last read or wrote it, kept open so that no other file can take its
  // identity (device and inode) while it is held: as long as the path still leads to it, unchanged in
  // size and times, the file holds `synced_`, and the app domain is the file's keys plus `changed_`.
  struct Pin {
    int fd = -1;
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0, modifiedNs = 0, changedNs = 0;
  };

  void load();
  // Caller holds the lock.
  bool fileUnchangedLocked() const;
  // Holds `fd` (closing the one held before) with the identity `st` gave; -1 holds nothing.
  void pinLocked(int fd, const struct stat* st);


  mutable std::mutex mutex_;
  std::filesystem::path file_;
  Value app_ = Value::object();
  Value registered_ = Value::object();
  // The file's text as last read or written: a synchronize() that would write the same again is skipped.
  std::string synced_;
  // Keys set or removed since the last synchronize().
  std::set<std::string> changed_;
  Pin pin_;
  // synchronize() on the write queue; last, so that it goes first and nothing of it outlives the rest.
  CoalescedWrite writes_{[this] { synchronize(); }};
};

}  // namespace platform
