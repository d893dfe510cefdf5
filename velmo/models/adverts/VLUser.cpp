/*
 * Keeps a seller's profile fields behind the record's mutex, reads them from either JSON
 * representation through one template, and stores them as a "VLUsers" row. Role questions go
 * through rolesHoldWord on a copy of the roles text. A read builds a complete Fields value before
 * touching the object, so a rejected reply leaves the old id and fields in place.
 */
#include "velmo/models/adverts/VLUser.h"

#include <nlohmann/json.hpp>

#include "platform/FlatJson.h"
#include "velmo/json/JsonReader.h"
#include "velmo/models/adverts/AdvertRowCoding.h"
#include "velmo/models/base/RoleWords.h"

namespace velmo {

VLUser::Fields VLUser::fields() const {
  std::lock_guard lock(fieldsMutex());
  return fields_;
}

void VLUser::setFields(Fields fields) {
  std::lock_guard lock(fieldsMutex());
  fields_ = std::move(fields);
}

// roles() copies the text under the lock; the word test then runs on that copy without holding the
// lock.
bool VLUser::hasRole(std::string_view role) const { return rolesHoldWord(roles(), role); }

bool VLUser::isSmsValidated() const { return hasRole("smsValidated"); }
bool VLUser::isMember() const { return hasRole("member"); }
bool VLUser::isNonConfirmed() const { return hasRole("nonConfirmed"); }

bool VLUser::deserialize(const nlohmann::json& object) { return read(object); }
bool VLUser::deserialize(const platform::FlatJsonValue& object) { return read(object); }

template <class Json>
bool VLUser::read(const Json& object) {
  // reader.ok() is checked only after every key has been read, so a wrong type in any of them
  // rejects the whole object.
  BasicJsonReader<Json> reader(object);
  const std::int32_t newId = reader.int32("Id");
  Fields read;
  read.language = reader.text("Language");
  read.lastLogin = AdvertRowCoding::parseApiDate(reader.text("LastLogin"));
  read.registeredSince = AdvertRowCoding::parseApiDate(reader.text("RegisteredSince"));
  read.roles = reader.text("Roles");
  read.username = reader.text("Username");
  if (!reader.ok()) return false;
  // The id and fields are committed only after the check above. A missing "Id" sets the id to 0.
  setId(newId);
  setFields(std::move(read));
  return true;
}

bool VLUser::deserializeInDb(const nlohmann::json& object, kit::DVDatabase& db) {
  // A failed read returns false before any database call, so no row is written from a rejected
  // object.
  if (!deserialize(object)) return false;
  return insertOrUpdateInDb(db);
}

std::string VLUser::description() const {
  const Fields f = fields();
  auto text = [](const std::optional<std::string>& v) { return v ? *v : std::string("(null)"); };
  auto date = [](const std::optional<kit::DVDate>& v) { return v ? AdvertRowCoding::formatApiDate(*v) : std::string("(null)"); };
  return "\n\nVLUser\n\tid: " + std::to_string(id()) + "\n\tlanguage: " + text(f.language) +
         "\n\tlastLogin: " + date(f.lastLogin) + "\n\tregisteredSince: " + date(f.registeredSince) +
         "\n\troles: " + text(f.roles) + "\n\tusername: " + text(f.username);
}

// IdColumn::Written stores the id with the row; that id is the value read from "Id".
const kit::DVColumns<VLUser::Fields>& VLUser::columns() {
  static const kit::DVColumns<Fields> columns{
      kit::IdColumn::Written,
      {
          {"language", &Fields::language},
          {"lastLogin", &Fields::lastLogin},
          {"registeredSince", &Fields::registeredSince},
          {"roles", &Fields::roles},
          {"username", &Fields::username},
      }};
  return columns;
}

}  // namespace velmo
