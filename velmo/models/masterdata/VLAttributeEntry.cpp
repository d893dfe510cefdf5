/*
 * Moves one selectable value of an attribute between the VLAttributeEntries table, a reply's
 * "Entries" array and the identity cache. deserializeAttributeEntries writes on the connection
 * passed in, which in VLAttribute's reader is inside that reader's transaction. It hands any
 * "NumericRange" to VLNumericRange and reports touched ids so the caller can evict them after a
 * rollback. Fields share the inherited fieldsMutex, and the attribute and parent relations are
 * loaded once by id and then kept strongly.
 */
#include "velmo/models/masterdata/VLAttributeEntry.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "velmo/json/JsonReader.h"
#include "velmo/models/masterdata/MasterDataSupport.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLNumericRange.h"

namespace velmo {

std::string VLAttributeEntry::sqlFormatStringForInsert() {
  // Named placeholders, matched by key in parametersForInsertOrUpdate.
  return "(id, parentId, attributeId, nameDe, nameEn, nameFr, nameIt) VALUES (:id, :parentId, :attributeId, :nameDe, "
         ":nameEn, :nameFr, :nameIt)";
}

std::string VLAttributeEntry::sqlFormatStringForUpdate() {
  // Six column values, then id. argumentsForUpdate must keep exactly this order.
  return "parentId = ?, attributeId = ?, nameDe = ?, nameEn = ?, nameFr = ?, nameIt = ? WHERE id = ?";
}

VLAttributeEntry::Ptr VLAttributeEntry::instanceFromResultSet(kit::DVResultSet& row) {
  auto entry = std::make_shared<VLAttributeEntry>();
  entry->setId(row.intForColumn("id"));
  entry->parentId_ = row.intForColumn("parentId");
  entry->attributeId_ = row.intForColumn("attributeId");
  entry->names_.de = row.stringForColumn("nameDe");
  entry->names_.en = row.stringForColumn("nameEn");
  entry->names_.fr = row.stringForColumn("nameFr");
  entry->names_.it = row.stringForColumn("nameIt");
  return entry;
}

kit::DVSqlParameters VLAttributeEntry::parametersForInsertOrUpdate() const {
  std::lock_guard lock(fieldsMutex());
  return {{"id", id()},
          {"parentId", detail::parentIdValue(parentId_)},
          {"attributeId", attributeId_},
          {"nameDe", names_.de},
          {"nameEn", names_.en},
          {"nameFr", names_.fr},
          {"nameIt", names_.it}};
}

kit::DVSqlArguments VLAttributeEntry::argumentsForUpdate() const {
  std::lock_guard lock(fieldsMutex());
  // parentId 0 is bound as NULL through parentIdValue, just as in the insert parameters.
  return {detail::parentIdValue(parentId_), attributeId_, names_.de, names_.en, names_.fr, names_.it, id()};
}

std::string VLAttributeEntry::description() const {
  std::lock_guard lock(fieldsMutex());
  auto text = [](const std::optional<std::string>& value) { return value ? *value : std::string("(null)"); };
  return fmt::format("\n\nVLAttributeEntry\n\tid: {}\n\tparentId: {}\n\tattributeId: {}\n\tnameDe: {}\n\tnameEn: "
                     "{}\n\tnameFr: {}\n\tnameIt: {}",
                     id(), parentId_, attributeId_, text(names_.de), text(names_.en), text(names_.fr), text(names_.it));
}

bool VLAttributeEntry::deserializeAttributeEntries(std::int32_t status, kit::DVDatabase& db,
                                                   const std::optional<std::string>& language, std::int32_t attributeId,
                                                   const nlohmann::json& data, std::vector<std::int32_t>* touchedEntryIds,
                                                   std::vector<std::int32_t>* touchedRangeIds) {
  if (data.is_null()) return true;  // an attribute without "Entries"
  // Any value that is neither null nor an array makes the whole attribute fail.
  if (!data.is_array()) return false;
  for (const auto& element : data) {
    // Null elements are skipped without failing the reply.
    if (element.is_null()) continue;
    JsonReader reader(element);
    const std::int32_t id = reader.int32("Id");
    const std::int32_t parentId = reader.int32("ParentId");
    const auto name = reader.text("Name");
    // A bad element ends the loop with false. Rows written for earlier entries stay in the
    // connection until the caller rolls back.
    if (!reader.ok()) return false;
    Ptr entry = getById(id, db);
    if (!entry) entry = std::make_shared<VLAttributeEntry>();
    entry->setId(id);
    // A null vector is allowed, and the ids are then not reported. The id is pushed before saving,
    // so a failed save is still evicted. One id may be pushed once for each language element of
    // its attribute.
    if (touchedEntryIds) touchedEntryIds->push_back(id);
    {
      std::lock_guard lock(entry->fieldsMutex());
      entry->parentId_ = parentId;
      // attributeId is taken from the enclosing attribute, not from the element.
      entry->attributeId_ = attributeId;
      // Only the element's language is replaced. For example, "it" sets names_.it and leaves the
      // other names as loaded.
      if (auto* field = detail::textForLanguageCode(entry->names_, language)) *field = name;
    }
    // A lost entry would leave the attribute incomplete while the reply reports success.
    if (!entry->insertOrUpdateInDb(db)) return false;
    // A missing or null "NumericRange" is skipped, so only a range that is present can fail the
    // entry.
    auto range = element.find("NumericRange");
    if (range != element.end() && !range->is_null() &&
        !VLNumericRange::deserializeNumericRange(status, db, *range, touchedRangeIds)) {
      return false;
    }
  }
  return true;
}

// MARK: fields

kit::LocalizedText VLAttributeEntry::names() const {
  std::lock_guard lock(fieldsMutex());
  return names_;
}
std::optional<std::string> VLAttributeEntry::nameDe() const {
  std::lock_guard lock(fieldsMutex());
  return names_.de;
}
std::optional<std::string> VLAttributeEntry::nameEn() const {
  std::lock_guard lock(fieldsMutex());
  return names_.en;
}
std::optional<std::string> VLAttributeEntry::nameFr() const {
  std::lock_guard lock(fieldsMutex());
  return names_.fr;
}
std::optional<std::string> VLAttributeEntry::nameIt() const {
  std::lock_guard lock(fieldsMutex());
  return names_.it;
}
void VLAttributeEntry::setNameDe(std::optional<std::string> value) {
  std::lock_guard lock(fieldsMutex());
  names_.de = std::move(value);
}
void VLAttributeEntry::setNameEn(std::optional<std::string> value) {
  std::lock_guard lock(fieldsMutex());
  names_.en = std::move(value);
}
void VLAttributeEntry::setNameFr(std::optional<std::string> value) {
  std::lock_guard lock(fieldsMutex());
  names_.fr = std::move(value);
}
void VLAttributeEntry::setNameIt(std::optional<std::string> value) {
  std::lock_guard lock(fieldsMutex());
  names_.it = std::move(value);
}
std::optional<std::string> VLAttributeEntry::name() const {
  // The language is read before the lock is taken, so the model context is not asked while this
  // entry's mutex is held.
  const std::int32_t language = detail::currentLanguage();
  std::lock_guard lock(fieldsMutex());
  return detail::textForLanguage(language, names_);
}

std::int32_t VLAttributeEntry::attributeId() const {
  std::lock_guard lock(fieldsMutex());
  return attributeId_;
}
void VLAttributeEntry::setAttributeId(std::int32_t value) {
  std::lock_guard lock(fieldsMutex());
  attributeId_ = value;
}
std::int32_t VLAttributeEntry::parentId() const {
  std::lock_guard lock(fieldsMutex());
  return parentId_;
}
void VLAttributeEntry::setParentId(std::int32_t value) {
  std::lock_guard lock(fieldsMutex());
  parentId_ = value;
}

std::shared_ptr<VLAttribute> VLAttributeEntry::attribute() {
  // The attribute is held strongly and kept after the first successful load, and attributeId_ is
  // read under the lock. A null load is not kept, so the next call looks it up again.
  return detail::keptRelated(fieldsMutex(), attribute_, attributeId_,
                                 [](std::int32_t id) { return VLAttribute::getById(id); });
}
void VLAttributeEntry::setAttribute(std::shared_ptr<VLAttribute> attribute) {
  std::lock_guard lock(fieldsMutex());
  attribute_ = std::move(attribute);
}

std::shared_ptr<VLAttribute> VLAttributeEntry::parent() {
  // The parent is looked up through VLAttribute::getById, so parentId_ is read as an attribute id,
  // not as the id of another entry.
  return detail::keptRelated(fieldsMutex(), parent_, parentId_,
                                 [](std::int32_t id) { return VLAttribute::getById(id); });
}
void VLAttributeEntry::setParent(std::shared_ptr<VLAttribute> parent) {
  std::lock_guard lock(fieldsMutex());
  parent_ = std::move(parent);
}

}  // namespace velmo
