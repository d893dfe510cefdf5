/*
 * Reads and writes one contact address record. deserialize accepts a "ContactAddress" object
 * either as the library's JSON tree or as a flat document, and both go through the one template
 * read. deserializeInDb chains that read with the entity's insert-or-update on the caller's
 * connection. serialize builds the request form, and columns maps each stored field to its column
 * of VLAddresses.
 */
#include "velmo/models/adverts/VLAddress.h"

#include <nlohmann/json.hpp>

#include "platform/FlatJson.h"
#include "velmo/json/JsonReader.h"

namespace velmo {

VLAddress::Fields VLAddress::fields() const {
  // Returns a copy taken under the record's mutex, so a caller on another thread never sees fields
  // half replaced by setFields.
  std::lock_guard lock(fieldsMutex());
  return fields_;
}

void VLAddress::setFields(Fields fields) {
  std::lock_guard lock(fieldsMutex());
  fields_ = std::move(fields);
}

bool VLAddress::deserialize(const nlohmann::json& object) { return read(object); }
bool VLAddress::deserialize(const platform::FlatJsonValue& object) { return read(object); }

template <class Json>
bool VLAddress::read(const Json& object) {
  BasicJsonReader<Json> reader(object);
  // Values are gathered into a local Fields and reader.ok() is checked once after every key was
  // read, so one wrong-typed value refuses the whole object and leaves the record's current fields
  // untouched.
  Fields read;
  read.city = reader.text("City");
  read.countryCode = reader.text("CountryCode");
  read.gender = reader.int32("Gender");
  read.firstname = reader.text("FirstName");
  read.lastname = reader.text("LastName");
  read.phoneMobile = reader.text("PhoneMobile");
  read.phonePrivate = reader.text("PhonePrivate");
  read.street = reader.text("Street");
  read.zip = reader.text("ZIP");
  read.longitude = reader.number("Longitude");
  read.latitude = reader.number("Latitude");
  if (!reader.ok()) return false;
  // Swapped in whole under the mutex, so readers see either all the old fields or all the new
  // ones.
  setFields(std::move(read));
  return true;
}

bool VLAddress::deserializeInDb(const nlohmann::json& object, kit::DVDatabase& db) {
  // A refused read returns before any write, so no row is ever written from an object of the wrong
  // shape.
  if (!deserialize(object)) return false;
  return insertOrUpdateInDb(db);
}

nlohmann::json VLAddress::serialize() const {
  const Fields f = fields();
  // Unset texts go as "" rather than null; Gender and the coordinates go as held, 0 when never
  // read.
  auto text = [](const std::optional<std::string>& v) { return v ? *v : std::string(); };
  return nlohmann::json{
      {"FirstName", text(f.firstname)},   {"LastName", text(f.lastname)},
      {"Street", text(f.street)},         {"ZIP", text(f.zip)},
      {"City", text(f.city)},             {"PhoneMobile", text(f.phoneMobile)},
      {"PhonePrivate", text(f.phonePrivate)}, {"CountryCode", text(f.countryCode)},
      {"Gender", f.gender},               {"Longitude", f.longitude},
      {"Latitude", f.latitude},
  };
}

std::string VLAddress::description() const {
  const Fields f = fields();
  auto text = [](const std::optional<std::string>& v) { return v ? *v : std::string("(null)"); };
  // Any gender other than 1, the default 0 included, is shown as "Female".
  return "\n\nVLAddress\n\tid: " + std::to_string(id()) + "\n\tcity: " + text(f.city) +
         "\n\tcountryCode: " + text(f.countryCode) + "\n\tgender: " + std::to_string(f.gender) + ", (" +
         (f.gender == 1 ? "Male" : "Female") + ")\n\tfirstName: " + text(f.firstname) +
         "\n\tlastName: " + text(f.lastname) + "\n\tphoneMobile: " + text(f.phoneMobile) +
         "\n\tphonePrivate: " + text(f.phonePrivate) + "\n\tstreet: " + text(f.street) + "\n\tzip: " + text(f.zip);
}

const kit::DVColumns<VLAddress::Fields>& VLAddress::columns() {
  // Built on first use as a function-local static and shared by every record; each entry pairs a
  // column name with its Fields member.
  static const kit::DVColumns<Fields> columns{
      {"city", &Fields::city},
      {"countryCode", &Fields::countryCode},
      {"gender", &Fields::gender},
      {"firstname", &Fields::firstname},
      {"lastname", &Fields::lastname},
      {"phoneMobile", &Fields::phoneMobile},
      {"phonePrivate", &Fields::phonePrivate},
      {"street", &Fields::street},
      {"zip", &Fields::zip},
      {"latitude", &Fields::latitude},
      {"longitude", &Fields::longitude},
  };
  return columns;
}

}  // namespace velmo
