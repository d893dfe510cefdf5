/*
 * Reads key-value settings from the VLSettings table of the master database on demand, building a
 * fresh object from each row. Lookups lower-case the module and key with ICU root-locale rules
 * before comparing them with the stored id or module column. integerValue turns a setting's text
 * into a number. After construction only the id can change; key, module and value stay fixed.
 */
#include "velmo/models/masterdata/VLSettings.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <charconv>

#include "velmo/models/base/VLBaseMasterDataEntity.h"
#include "velmo/models/masterdata/MasterDataSupport.h"

namespace velmo {

namespace {

std::string lowerCased(const std::string& text) {
  std::string lowered;
  // Root-locale rules give the same result whatever the device language is, so "Search" and
  // "SEARCH" both become "search".
  icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getRoot()).toUTF8String(lowered);
  return lowered;
}

VLSettings::Ptr settingFromRow(kit::DVResultSet& row) {
  return std::make_shared<VLSettings>(row.stringForColumn("id"), row.stringForColumn("key"),
                                      row.stringForColumn("module"), row.stringForColumn("value"));
}

}  // namespace

VLSettings::VLSettings(std::optional<std::string> id, std::optional<std::string> key, std::optional<std::string> module,
                       std::optional<std::string> value)
    : id_(std::move(id)), key_(std::move(key)), module_(std::move(module)), value_(std::move(value)) {}

std::shared_ptr<kit::DVDatabaseQueue> VLSettings::dbQueue() { return velmo::masterDataDatabaseQueue(); }

VLSettings::Ptr VLSettings::settingForKey(const std::string& key, const std::string& module) {
  auto queue = dbQueue();
  if (!queue) return nullptr;
  // For example, key "MaxPrice" in module "Search" looks up the id "search.maxprice".
  const std::string id = lowerCased(module) + "." + lowerCased(key);
  return queue->withDatabase([&id](kit::DVDatabase& db) -> Ptr {
    auto rows = db.executeQuery("SELECT * FROM VLSettings WHERE id = ? LIMIT 1", {id});
    if (!rows) {
      detail::logLastError(db);
      return nullptr;
    }
    return rows->next() ? settingFromRow(*rows) : nullptr;
  });
}

std::map<std::string, VLSettings::Ptr> VLSettings::settingsInModule(const std::string& module) {
  std::map<std::string, Ptr> settings;
  auto queue = dbQueue();
  if (!queue) return settings;
  queue->inDatabase([&](kit::DVDatabase& db) {
    auto rows = db.executeQuery("SELECT * FROM VLSettings WHERE module = ?", {lowerCased(module)});
    if (!rows) {
      detail::logLastError(db);
      return;
    }
    while (rows->next()) {
      auto setting = settingFromRow(*rows);
      // A row without a key cannot be looked up by key; it is left out.
      if (setting->key()) settings[*setting->key()] = setting;
    }
  });
  return settings;
}

std::int32_t VLSettings::integerValue(const Ptr& setting) {
  if (!setting || !setting->value()) return 0;
  const std::string& text = *setting->value();
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
  if (begin < end && *begin == '+') ++begin;
  std::int32_t value = 0;
  const auto [ptr, error] = std::from_chars(begin, end, value);
  // Text without leading digits, such as "abc", and values outside the 32-bit range both give 0.
  return error == std::errc() ? value : 0;
}

std::optional<std::string> VLSettings::id() const {
  std::lock_guard lock(mutex_);
  return id_;
}

void VLSettings::setId(std::optional<std::string> id) {
  std::lock_guard lock(mutex_);
  id_ = std::move(id);
}

}  // namespace velmo
