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

// The seller of an advert as the device keeps it: one row of "VLUsers" per seller, keyed by the seller's
// member id. Written by the advert reply reader on the reply queue, read by screens on the main thread:
// the fields are guarded by the record's mutex and a read replaces them in one step.
class VLUser : public VLBaseUserDataEntity<VLUser> {
 public:
  using Ptr = std::shared_ptr<VLUser>;

  struct Fields {
    std::optional<std::string> language;
    std::optional<kit::DVDate> lastLogin;
    std::optional<kit::DVDate> registeredSince;
    std::optional<std::string> roles;
    std::optional<std::string> username;
    bool operator==(const Fields&) const = default;
  };

  static Ptr create() { return std::make_shared<VLUser>(); }

  Fields fields() const;
  void setFields(Fields fields);
  std::optional<std::string> language() const { return field(&Fields::language); }
  std::optional<kit::DVDate> lastLogin() const { return field(&Fields::lastLogin); }
  std::optional<kit::DVDate> registeredSince() const { return field(&Fields::registeredSince); }
  std::optional<std::string> roles() const { return field(&Fields::roles); }
  std::optional<std::string> username() const { return field(&Fields::username); }

  // Whole comma-separated words of roles, compared exactly ("nonmember" is not "member"), by the rule
  // the member record uses too (rolesHoldWord).
  bool isSmsValidated() const;
  bool isMember() const;
  bool isNonConfirmed() const;
  bool hasRole(std::string_view role) const;

  // Reads a seller object: every field is replaced (a missing key or JSON null clears it, "Id" 0 when
  // missing). False when a value has the wrong type; nothing is changed then.
  bool deserialize(const nlohmann::json& object);
  bool deserialize(const platform::FlatJsonValue& object);
  // deserialize, then insert or update the row in the given connection; the answer is the write's.
  bool deserializeInDb(const nlohmann::json& object, kit::DVDatabase& db);

  std::string description() const;

  // Entity protocol: the rest is made from the columns.
  static std::string tableName() { return "VLUsers"; }
  // Keyed by the seller's member id, written with the row.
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
