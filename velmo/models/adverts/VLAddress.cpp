#include "velmo/models/adverts/VLAddress.h"

#include <nlohmann/json.hpp>

#include "velmo/json/JsonReader.h"
#include "velmo/models/adverts/AdvertRowCoding.h"

namespace velmo {

using advertrows::textValue;

VLAddress::Fields VLAddress::fields() const {
  std::lock_guard lock(fieldsMutex());
  return fields_;
}

void VLAddress::setFields(Fields fields) {
  std::lock_guard lock(fieldsMutex());
  fields_ = std::move(fields);
}

bool VLAddress::deserialize(const nlohmann::json& object) {
  JsonReader reader(object);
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
  setFields(std::move(read));
  return true;
}

bool VLAddress::deserializeInDb(const nlohmann::json& object, kit::DVDatabase& db) {
  if (!deserialize(object)) return false;
  return insertOrUpdateInDb(db);
}

nlohmann::json VLAddress::serialize() const {
  const Fields f = fields();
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
  return "\n\nVLAddress\n\tid: " + std::to_string(id()) + "\n\tcity: " + text(f.city) +
         "\n\tcountryCode: " + text(f.countryCode) + "\n\tgender: " + std::to_string(f.gender) + ", (" +
         (f.gender == 1 ? "Male" : "Female") + ")\n\tfirstName: " + text(f.firstname) +
         "\n\tlastName: " + text(f.lastname) + "\n\tphoneMobile: " + text(f.phoneMobile) +
         "\n\tphonePrivate: " + text(f.phonePrivate) + "\n\tstreet: " + text(f.street) + "\n\tzip: " + text(f.zip);
}

std::string VLAddress::sqlFormatStringForInsert() {
  return "(city, countryCode, gender, firstname, lastname, phoneMobile, phonePrivate, street, zip, latitude, "
         "longitude)  VALUES (:city, :countryCode, :gender, :firstname, :lastname, :phoneMobile, :phonePrivate, "
         ":street, :zip, :latitude, :longitude)";
}

std::string VLAddress::sqlFormatStringForUpdate() {
  return "city = ?, countryCode = ?, gender = ?, firstname = ?, lastname = ?, phoneMobile = ?, phonePrivate = ?, "
         "street = ?, zip = ?, latitude = ?, longitude = ? WHERE id = ?";
}

VLAddress::Ptr VLAddress::instanceFromResultSet(kit::DVResultSet& row) {
  auto address = create();
  address->setId(row.intForColumn("id"));
  Fields& f = address->fields_;
  f.city = row.stringForColumn("city");
  f.countryCode = row.stringForColumn("countryCode");
  f.gender = row.intForColumn("gender");
  f.firstname = row.stringForColumn("firstname");
  f.lastname = row.stringForColumn("lastname");
  f.phoneMobile = row.stringForColumn("phoneMobile");
  f.phonePrivate = row.stringForColumn("phonePrivate");
  f.street = row.stringForColumn("street");
  f.zip = row.stringForColumn("zip");
  f.latitude = row.doubleForColumn("latitude");
  f.longitude = row.doubleForColumn("longitude");
  return address;
}

kit::DVSqlParameters VLAddress::parametersForInsertOrUpdate() const {
  const Fields f = fields();
  return kit::DVSqlParameters{
      {"city", textValue(f.city)},
      {"countryCode", textValue(f.countryCode)},
      {"gender", kit::DVSqlValue(f.gender)},
      {"firstname", textValue(f.firstname)},
      {"lastname", textValue(f.lastname)},
      {"phoneMobile", textValue(f.phoneMobile)},
      {"phonePrivate", textValue(f.phonePrivate)},
      {"street", textValue(f.street)},
      {"zip", textValue(f.zip)},
      {"latitude", kit::DVSqlValue(f.latitude)},
      {"longitude", kit::DVSqlValue(f.longitude)},
  };
}

kit::DVSqlArguments VLAddress::argumentsForUpdate() const {
  const Fields f = fields();
  return kit::DVSqlArguments{textValue(f.city),        textValue(f.countryCode), kit::DVSqlValue(f.gender),
                        textValue(f.firstname),   textValue(f.lastname),    textValue(f.phoneMobile),
                        textValue(f.phonePrivate), textValue(f.street),     textValue(f.zip),
                        kit::DVSqlValue(f.latitude),   kit::DVSqlValue(f.longitude),  kit::DVSqlValue(id())};
}

}  // namespace velmo
