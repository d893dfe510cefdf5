#include "velmo/models/adverts/VLUser.h"

#include <nlohmann/json.hpp>

#include "velmo/json/JsonReader.h"
#include "velmo/models/adverts/AdvertRowCoding.h"

namespace velmo {

using advertrows::dateValue;
using advertrows::textValue;

VLUser::Fields VLUser::fields() const {
  std::lock_guard lock(fieldsMutex());
  return fields_;
}

void VLUser::setFields(Fields fields) {
  std::lock_guard lock(fieldsMutex());
  fields_ = std::move(fields);
}

bool VLUser::hasRole(std::string_view role) const {
  const auto text = roles();
  if (!text || role.empty()) return false;
  std::string_view rest = *text;
  auto trim = [](std::string_view word) {
    while (!word.empty() && (word.front() == ' ' || word.front() == '\t')) word.remove_prefix(1);
    while (!word.empty() && (word.back() == ' ' || word.back() == '\t')) word.remove_suffix(1);
    return word;
  };
  while (true) {
    const auto comma = rest.find(',');
    if (trim(rest.substr(0, comma)) == role) return true;
    if (comma == std::string_view::npos) return false;
    rest.remove_prefix(comma + 1);
  }
}

bool VLUser::isSmsValidated() const { return hasRole("smsValidated"); }
bool VLUser::isMember() const { return hasRole("member"); }
bool VLUser::isNonConfirmed() const { return hasRole("nonConfirmed"); }

bool VLUser::deserialize(const nlohmann::json& object) {
  JsonReader reader(object);
  const std::int32_t newId = reader.int32("Id");
  Fields read;
  read.language = reader.text("Language");
  read.lastLogin = advertrows::parseApiDate(reader.text("LastLogin"));
  read.registeredSince = advertrows::parseApiDate(reader.text("RegisteredSince"));
  read.roles = reader.text("Roles");
  read.username = reader.text("Username");
  if (!reader.ok()) return false;
  setId(newId);
  setFields(std::move(read));
  return true;
}

bool VLUser::deserializeInDb(const nlohmann::json& object, kit::DVDatabase& db) {
  if (!deserialize(object)) return false;
  return insertOrUpdateInDb(db);
}

std::string VLUser::description() const {
  const Fields f = fields();
  auto text = [](const std::optional<std::string>& v) { return v ? *v : std::string("(null)"); };
  auto date = [](const std::optional<kit::DVDate>& v) { return v ? advertrows::formatApiDate(*v) : std::string("(null)"); };
  return "\n\nVLUser\n\tid: " + std::to_string(id()) + "\n\tlanguage: " + text(f.language) +
         "\n\tlastLogin: " + date(f.lastLogin) + "\n\tregisteredSince: " + date(f.registeredSince) +
         "\n\troles: " + text(f.roles) + "\n\tusername: " + text(f.username);
}

std::string VLUser::sqlFormatStringForInsert() {
  return "(id, language, lastLogin, registeredSince, roles, username)  VALUES (:id, :language, :lastLogin, "
         ":registeredSince, :roles, :username)";
}

std::string VLUser::sqlFormatStringForUpdate() {
  return "language = ?, lastLogin = ?, registeredSince = ?, roles = ?, username = ? WHERE id = ?";
}

VLUser::Ptr VLUser::instanceFromResultSet(kit::DVResultSet& row) {
  auto user = create();
  user->setId(row.intForColumn("id"));
  Fields& f = user->fields_;
  f.language = row.stringForColumn("language");
  f.lastLogin = row.dateForColumn("lastLogin");
  f.registeredSince = row.dateForColumn("registeredSince");
  f.roles = row.stringForColumn("roles");
  f.username = row.stringForColumn("username");
  return user;
}

kit::DVSqlParameters VLUser::parametersForInsertOrUpdate() const {
  const Fields f = fields();
  return kit::DVSqlParameters{
      {"id", kit::DVSqlValue(id())},
      {"language", textValue(f.language)},
      {"lastLogin", dateValue(f.lastLogin)},
      {"registeredSince", dateValue(f.registeredSince)},
      {"roles", textValue(f.roles)},
      {"username", textValue(f.username)},
  };
}

kit::DVSqlArguments VLUser::argumentsForUpdate() const {
  const Fields f = fields();
  return kit::DVSqlArguments{textValue(f.language), dateValue(f.lastLogin), dateValue(f.registeredSince),
                        textValue(f.roles),    textValue(f.username),  kit::DVSqlValue(id())};
}

}  // namespace velmo
