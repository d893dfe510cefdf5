#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "kit/db/DVDatabaseQueue.h"

namespace velmo {

// One key-value setting of the master database (table "VLSettings"), grouped by module. Read fresh
// on every lookup; nothing is cached here.
class VLSettings {
 public:
  using Ptr = std::shared_ptr<VLSettings>;

  VLSettings() = default;
  VLSettings(std::optional<std::string> id, std::optional<std::string> key, std::optional<std::string> module,
             std::optional<std::string> value);

  // The row whose id is "<module>.<key>", both in lower case, so the lookup ignores letter case.
  // Null when there is none (or no database).
  static Ptr settingForKey(const std::string& key, const std::string& module);
  // Every row whose module column equals the lower-cased module, by key (a later row replaces an
  // earlier one with the same key).
  static std::map<std::string, Ptr> settingsInModule(const std::string& module);
  // A new queue on the master database; null before the database set-up.
  static std::shared_ptr<kit::DVDatabaseQueue> dbQueue();

  // The integer value of a setting (0 when the setting is missing or its value is not a number).
  static std::int32_t integerValue(const Ptr& setting);

  std::optional<std::string> id() const;
  void setId(std::optional<std::string> id);
  const std::optional<std::string>& key() const { return key_; }
  const std::optional<std::string>& module() const { return module_; }
  const std::optional<std::string>& value() const { return value_; }

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> id_;
  const std::optional<std::string> key_;
  const std::optional<std::string> module_;
  const std::optional<std::string> value_;
};

}  // namespace velmo
