#include "velmo/models/masterdata/VLAttribute.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "velmo/models/masterdata/MasterDataSupport.h"
#include "velmo/models/masterdata/VLAttributeEntry.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"
#include "velmo/models/masterdata/VLNumericRange.h"

namespace velmo {

namespace {

std::string orNull(const std::optional<std::string>& text) { return text ? *text : "(null)"; }

template <class T>
std::vector<std::weak_ptr<T>> weakCopy(const std::vector<std::shared_ptr<T>>& items) {
  return {items.begin(), items.end()};
}

}  // namespace

std::string VLAttribute::sqlFormatStringForInsert() {
  return "(id, defaultSelectItemId, numericRangeId, nameDe, nameEn, nameFr, nameIt, parentId, type, unitDe, unitEn, "
         "unitFr, unitIt) VALUES (:id, :defaultSelectItemId, :numericRangeId, :nameDe, :nameEn, :nameFr, :nameIt, "
         ":parentId, :type, :unitDe, :unitEn, :unitFr, :unitIt)";
}

std::string VLAttribute::sqlFormatStringForUpdate() {
  return "defaultSelectItemId = ?, numericRangeId = ?, nameDe = ?, nameEn = ?, nameFr = ?, nameIt = ?, parentId = ?, "
         "type = ?, unitDe = ?, unitEn = ?, unitFr = ?, unitIt = ? WHERE id = ?";
}

VLAttribute::Ptr VLAttribute::instanceFromResultSet(kit::DVResultSet& row) {
  auto attribute = std::make_shared<VLAttribute>();
  attribute->setId(row.intForColumn("id"));
  attribute->defaultSelectItemId_ = row.intForColumn("defaultSelectItemId");
  attribute->numericRangeId_ = row.intForColumn("numericRangeId");
  attribute->parentId_ = row.intForColumn("parentId");
  attribute->type_ = row.intForColumn("type");
  attribute->nameDe_ = row.stringForColumn("nameDe");
  attribute->nameEn_ = row.stringForColumn("nameEn");
  attribute->nameFr_ = row.stringForColumn("nameFr");
  attribute->nameIt_ = row.stringForColumn("nameIt");
  attribute->unitDe_ = row.stringForColumn("unitDe");
  attribute->unitEn_ = row.stringForColumn("unitEn");
  attribute->unitFr_ = row.stringForColumn("unitFr");
  attribute->unitIt_ = row.stringForColumn("unitIt");
  return attribute;
}

kit::DVSqlParameters VLAttribute::parametersForInsertOrUpdate() const {
  std::lock_guard lock(fieldsMutex());
  return {{"id", id()},
          {"defaultSelectItemId", defaultSelectItemId_},
          {"numericRangeId", numericRangeId_},
          {"nameDe", nameDe_},
          {"nameEn", nameEn_},
          {"nameFr", nameFr_},
          {"nameIt", nameIt_},
          {"parentId", detail::parentIdValue(parentId_)},
          {"type", type_},
          {"unitDe", unitDe_},
          {"unitEn", unitEn_},
          {"unitFr", unitFr_},
          {"unitIt", unitIt_}};
}

kit::DVSqlArguments VLAttribute::argumentsForUpdate() const {
  std::lock_guard lock(fieldsMutex());
  return {defaultSelectItemId_, numericRangeId_, nameDe_, nameEn_, nameFr_, nameIt_, detail::parentIdValue(parentId_),
          type_,                unitDe_,         unitEn_, unitFr_, unitIt_, id()};
}

std::string VLAttribute::description() const {
  std::lock_guard lock(fieldsMutex());
  return fmt::format(
      "\n\nVLAttribute\n\tid: {}\n\tdefaultSelectItemId: {}\n\tnameDe: {}\n\tnameEn: {}\n\tnameFr: {}\n\tnameIt: "
      "{}\n\tnumericRangeId: {}\n\ttype: {}\n\tunitDe: {}\n\tunitEn: {}\n\tunitFr: {}\n\tunitIt: {}",
      id(), defaultSelectItemId_, orNull(nameDe_), orNull(nameEn_), orNull(nameFr_), orNull(nameIt_), numericRangeId_,
      type_, orNull(unitDe_), orNull(unitEn_), orNull(unitFr_), orNull(unitIt_));
}

std::vector<VLAttribute::Ptr> VLAttribute::attributesWithParentId(std::int32_t parentId) {
  auto queue = dbQueue();
  if (!queue) return {};
  return queue->withDatabase([parentId](kit::DVDatabase& db) {
    if (parentId == 0) {
      return detail::recordsForQuery<VLAttribute>(db, "SELECT * FROM VLAttributes WHERE parentId IS NULL", {},
                                                      /*cacheNew=*/false);
    }
    return detail::recordsForQuery<VLAttribute>(db, "SELECT * FROM VLAttributes WHERE parentId = ?", {parentId},
                                                    /*cacheNew=*/false);
  });
}

// MARK: reply reader

bool VLAttribute::deserializeAttributes(std::int32_t status, const nlohmann::json& data,
                                        const ProgressBlock& progressBlock) {
  if (!data.is_array()) return false;
  auto queue = dbQueue();
  if (!queue) return false;
  detail::TouchedIds<VLAttribute> touchedAttributes;
  std::vector<std::int32_t> touchedEntries, touchedRanges;
  const bool committed = queue->inTransactionWithResult([&](kit::DVDatabase& db, bool& rollback) {
    detail::ProgressReporter progress(data.size(), progressBlock);
    for (const auto& element : data) {
      if (element.is_null()) continue;
      std::int32_t id = 0, defaultSelectItemId = 0, numericRangeId = 0, parentId = 0, type = 0;
      std::optional<std::string> language, name, unit;
      Ptr attribute;
      bool ok = element.is_object() && detail::readInt(element, "Id", id) &&
                detail::readString(element, "Language", language) &&
                detail::readString(element, "Name", name) &&
                detail::readInt(element, "DefaultSelectItemId", defaultSelectItemId) &&
                detail::readInt(element, "NumericRangeId", numericRangeId) &&
                detail::readInt(element, "ParentId", parentId) && detail::readInt(element, "Type", type) &&
                detail::readString(element, "Unit", unit);
      if (ok) {
        attribute = getById(id, db);
        if (!attribute) attribute = std::make_shared<VLAttribute>();
        attribute->setId(id);
        touchedAttributes.add(id);
        {
          std::lock_guard lock(attribute->fieldsMutex());
          const int slot = detail::languageSlot(language);
          std::optional<std::string>* names[] = {&attribute->nameDe_, &attribute->nameEn_, &attribute->nameFr_,
                                                 &attribute->nameIt_};
          std::optional<std::string>* units[] = {&attribute->unitDe_, &attribute->unitEn_, &attribute->unitFr_,
                                                 &attribute->unitIt_};
          if (slot >= 0) {
            *names[slot] = name;
            *units[slot] = unit;
          }
          attribute->defaultSelectItemId_ = defaultSelectItemId;
          attribute->numericRangeId_ = numericRangeId;
          attribute->parentId_ = parentId;
          attribute->type_ = type;
        }
        auto entries = element.find("Entries");
        ok = VLAttributeEntry::deserializeAttributeEntries(status, db, language, id,
                                                           entries == element.end() ? nlohmann::json() : *entries,
                                                           &touchedEntries, &touchedRanges) &&
             attribute->insertOrUpdateInDb(db);
      }
      if (!ok) {
        platform::log("Couldn't save attribute: " +
                      (attribute ? attribute->description() : detail::dumpJson(element)));
        rollback = true;
        return;
      }
      progress.done();
    }
  });
  if (!committed) {
    touchedAttributes.evict();
    for (std::int32_t id : touchedEntries) VLAttributeEntry::sharedCache().removeObjectForKey(id);
    for (std::int32_t id : touchedRanges) VLNumericRange::sharedCache().removeObjectForKey(id);
  }
  return committed;
}

// MARK: fields

#define VL_ATTRIBUTE_FIELD(Type, getter, setter, member) \
  Type VLAttribute::getter() const {                     \
    std::lock_guard lock(fieldsMutex());                 \
    return member;                                       \
  }                                                      \
  void VLAttribute::setter(Type value) {                 \
    std::lock_guard lock(fieldsMutex());                 \
    member = std::move(value);                           \
  }

VL_ATTRIBUTE_FIELD(std::int32_t, defaultSelectItemId, setDefaultSelectItemId, defaultSelectItemId_)
VL_ATTRIBUTE_FIELD(std::int32_t, parentId, setParentId, parentId_)
VL_ATTRIBUTE_FIELD(std::int32_t, type, setType, type_)
VL_ATTRIBUTE_FIELD(std::int32_t, numericRangeId, setNumericRangeId, numericRangeId_)
VL_ATTRIBUTE_FIELD(std::optional<std::string>, nameDe, setNameDe, nameDe_)
VL_ATTRIBUTE_FIELD(std::optional<std::string>, nameEn, setNameEn, nameEn_)
VL_ATTRIBUTE_FIELD(std::optional<std::string>, nameFr, setNameFr, nameFr_)
VL_ATTRIBUTE_FIELD(std::optional<std::string>, nameIt, setNameIt, nameIt_)
VL_ATTRIBUTE_FIELD(std::optional<std::string>, unitDe, setUnitDe, unitDe_)
VL_ATTRIBUTE_FIELD(std::optional<std::string>, unitEn, setUnitEn, unitEn_)
VL_ATTRIBUTE_FIELD(std::optional<std::string>, unitFr, setUnitFr, unitFr_)
VL_ATTRIBUTE_FIELD(std::optional<std::string>, unitIt, setUnitIt, unitIt_)

#undef VL_ATTRIBUTE_FIELD

std::optional<std::string> VLAttribute::name() const {
  const std::int32_t language = detail::currentLanguage();
  std::lock_guard lock(fieldsMutex());
  return detail::textForLanguage(language, nameDe_, nameEn_, nameFr_, nameIt_);
}

std::optional<std::string> VLAttribute::unit() const {
  const std::int32_t language = detail::currentLanguage();
  std::lock_guard lock(fieldsMutex());
  return detail::textForLanguage(language, unitDe_, unitEn_, unitFr_, unitIt_);
}

// MARK: relations

std::vector<std::shared_ptr<VLAttributeEntry>> VLAttribute::entries() {
  auto queue = dbQueue();
  if (!queue) {
    setEntries({});
    return {};
  }
  return queue->withDatabase([this](kit::DVDatabase& db) { return entries(db); });
}

std::vector<std::shared_ptr<VLAttributeEntry>> VLAttribute::entries(kit::DVDatabase& db) {
  auto entries = detail::recordsForQuery<VLAttributeEntry>(
      db, "SELECT * FROM VLAttributeEntries WHERE attributeId = ? ORDER BY sortOrder ASC", {id()}, /*cacheNew=*/false);
  setEntries(entries);
  return entries;
}

void VLAttribute::setEntries(std::vector<std::shared_ptr<VLAttributeEntry>> entries) {
  std::lock_guard lock(fieldsMutex());
  entries_ = weakCopy(entries);
}

std::vector<VLAttribute::Ptr> VLAttribute::children() {
  auto children = attributesWithParentId(id());
  setChildren(children);
  return children;
}

void VLAttribute::setChildren(std::vector<Ptr> children) {
  std::lock_guard lock(fieldsMutex());
  children_ = weakCopy(children);
}

std::vector<std::shared_ptr<VLCategoryAttribute>> VLAttribute::categoryAttributes() {
  auto links = VLCategoryAttribute::getByAttributeId(id());
  setCategoryAttributes(links);
  return links;
}

void VLAttribute::setCategoryAttributes(std::vector<std::shared_ptr<VLCategoryAttribute>> links) {
  std::lock_guard lock(fieldsMutex());
  categoryAttributes_ = weakCopy(links);
}

VLAttribute::Ptr VLAttribute::parent() {
  return detail::weakRelated(fieldsMutex(), parent_, parentId_, [](std::int32_t id) { return getById(id); });
}

void VLAttribute::setParent(const Ptr& parent) {
  std::lock_guard lock(fieldsMutex());
  parent_ = parent;
}

std::shared_ptr<VLNumericRange> VLAttribute::numericRange() {
  return detail::keptRelated(fieldsMutex(), numericRange_, numericRangeId_,
                                 [](std::int32_t id) { return VLNumericRange::getById(id); });
}

void VLAttribute::setNumericRange(std::shared_ptr<VLNumericRange> range) {
  std::lock_guard lock(fieldsMutex());
  numericRange_ = std::move(range);
}

}  // namespace velmo
