#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "kit/db/DVColumns.h"
#include "velmo/models/base/VLBaseUserDataEntity.h"

namespace platform {
class FlatJsonValue;
}  // namespace platform

namespace velmo {

// The contact address of an advert: one row of "VLAddresses" (the row id is the store's). The advert
// reader writes it on the reply queue, screens and the advert manager read and edit it on the main
// thread: fields are guarded by the record's mutex.
class VLAddress : public VLBaseUserDataEntity<VLAddress> {
 public:
  using Ptr = std::shared_ptr<VLAddress>;

  struct Fields {
    std::optional<std::string> city;
    std::optional<std::string> countryCode;
    std::int32_t gender = 0;
    std::optional<std::string> firstname;
    std::optional<std::string> lastname;
    std::optional<std::string> phoneMobile;
    std::optional<std::string> phonePrivate;
    std::optional<std::string> street;
    std::optional<std::string> zip;
    double longitude = 0;
    double latitude = 0;
    bool operator==(const Fields&) const = default;
  };

  static Ptr create() { return std::make_shared<VLAddress>(); }

  Fields fields() const;
  void setFields(Fields fields);
  std::optional<std::string> city() const { return field(&Fields::city); }
  std::optional<std::string> countryCode() const { return field(&Fields::countryCode); }
  std::int32_t gender() const { return field(&Fields::gender); }
  std::optional<std::string> firstname() const { return field(&Fields::firstname); }
  std::optional<std::string> lastname() const { return field(&Fields::lastname); }
  std::optional<std::string> phoneMobile() const { return field(&Fields::phoneMobile); }
  std::optional<std::string> phonePrivate() const { return field(&Fields::phonePrivate); }
  std::optional<std::string> street() const { return field(&Fields::street); }
  std::optional<std::string> zip() const { return field(&Fields::zip); }
  double longitude() const { return field(&Fields::longitude); }
  double latitude() const { return field(&Fields::latitude); }

  // Reads a "ContactAddress" object: texts as they come (null or missing gives null), "Gender" an
  // integer, the coordinates numbers (0 when missing or null). False, and nothing changed, when a value
  // has the wrong type.
  bool deserialize(const nlohmann::json& object);
  bool deserialize(const platform::FlatJsonValue& object);
  // deserialize, then insert or update the row in the given connection; the answer is the write's.
  bool deserializeInDb(const nlohmann::json& object, kit::DVDatabase& db);
  // The request form: every text ("" when unset), "Gender" an integer, the coordinates numbers.
  nlohmann::json serialize() const;

  std::string description() const;

  // Entity protocol: the rest is made from the columns.
  static std::string tableName() { return "VLAddresses"; }
  static const kit::DVColumns<Fields>& columns();

 private:
  // deserialize for either kind of value.
  template <class Json>
  bool read(const Json& object);

  template <class T>
  T field(T Fields::*member) const { return lockedField(fields_, member); }

  Fields fields_;
};

}  // namespace velmo
