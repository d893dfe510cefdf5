#include "velmo/models/adverts/AdvertReplyReader.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "kit/db/DVDatabase.h"
#include "kit/db/DVResultSet.h"
#include "platform/FlatJson.h"
#include "platform/Log.h"
#include "velmo/json/JsonReader.h"
#include "velmo/models/adverts/AdvertReplyDigest.h"
#include "velmo/models/adverts/AdvertRowCoding.h"
#include "velmo/models/adverts/VLAddress.h"
#include "velmo/models/adverts/VLAdvertDetailAttribute.h"
#include "velmo/models/adverts/VLPicture.h"
#include "velmo/models/adverts/VLUser.h"

namespace velmo {

using nlohmann::json;

namespace {

// "INSERT ... ON CONFLICT(id) DO UPDATE ...": the row as the reply has it, whatever the record's row held
// before (a row may exist even when the record in hand is new).
template <class Record>
const std::string& upsertStatement() {
  static const std::string sql = "INSERT INTO " + Record::tableName() + " " + Record::columns().insertFragment() + " " +
                                 Record::columns().upsertFragment();
  return sql;
}

// The advert's upsert for a page element, which also keeps the digest of the object its rows were made
// from (NULL when some part could not be written). Every other writer of the advert's rows leaves the
// digest to the schema's triggers, which clear it.
const std::string& pageUpsertStatement() {
  static const std::string sql = [] {
    std::string placeholders = VLAdvertDetail::columns().idColumn() == kit::IdColumn::Written ? "?" : "";
    for (std::size_t i = 0; i < VLAdvertDetail::columns().columns().size(); ++i)
      placeholders += placeholders.empty() ? "?" : ", ?";
    std::string names = VLAdvertDetail::columns().idColumn() == kit::IdColumn::Written ? "id" : "";
    for (const auto& column : VLAdvertDetail::columns().columns()) names += (names.empty() ? "" : ", ") + column.name;
    return "INSERT INTO " + VLAdvertDetail::tableName() + " (" + names + ", replyDigest) VALUES (" + placeholders +
           ", ?) " + VLAdvertDetail::columns().upsertFragment() + ", replyDigest = excluded.replyDigest";
  }();
  return sql;
}

// The row ids of an advert's pictures or attribute values, in row order, from the advert's index alone.
template <class Record>
std::vector<std::int32_t> storedChildIds(kit::DVDatabase& db, std::int32_t advertId) {
  static const std::string sql = "SELECT id FROM " + Record::tableName() + " WHERE advertDetailId = ?";
  std::vector<std::int32_t> ids;
  if (auto rows = db.executeQuery(sql, {kit::DVSqlValue(advertId)})) {
    while (rows->next()) ids.push_back(rows->intForColumnIndex(0));
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Every statement of one advert runs inside this savepoint, so a refused advert leaves none of its rows
// while the rest of a page stays.
constexpr const char* kSavepoint = "SAVEPOINT advert_reply";
constexpr const char* kRelease = "RELEASE advert_reply";
constexpr const char* kRollback = "ROLLBACK TO advert_reply";

void setWhy(std::string* why, std::string text) {
  if (why) *why = std::move(text);
}

// "a, b, c": the record's columns in its insert fragment's order, the id first when the record writes it,
// so that a row read with them compares with the record's insert arguments value by value.
template <class Record>
std::string columnList() {
  std::string names = Record::columns().idColumn() == kit::IdColumn::Written ? "id" : "";
  for (const auto& column : Record::columns().columns()) {
    if (!names.empty()) names += ", ";
    names += column.name;
  }
  return names;
}

kit::DVSqlArguments rowValues(const kit::DVResultSet& row, int first, int count) {
  kit::DVSqlArguments values;
  values.reserve(static_cast<std::size_t>(count));
  for (int i = first; i < first + count; ++i) values.push_back(row.valueForColumnIndex(i));
  return values;
}

// Whether the stored row of the record with this id holds exactly `arguments` (the record's insert
// arguments). Compared by SQLite with the columns' own affinities, so a value reads as equal to what
// storing it would have made of it (a date bound as a number into a text column, say).
template <class Record>
bool storedRowMatches(kit::DVDatabase& db, std::int32_t rowId, const kit::DVSqlArguments& arguments) {
  static const bool writesId = Record::columns().idColumn() == kit::IdColumn::Written;
  static const std::string sql = [] {
    std::string text = "SELECT 1 FROM " + Record::tableName() + " WHERE ";
    std::string conditions = Record::columns().idColumn() == kit::IdColumn::Written ? "id IS ?" : "";
    for (const auto& column : Record::columns().columns()) {
      if (!conditions.empty()) conditions += " AND ";
      conditions += column.name + " IS ?";
    }
    if (Record::columns().idColumn() != kit::IdColumn::Written) conditions += " AND id = ?";
    return text + conditions;
  }();
  if (arguments.empty()) return false;
  std::unique_ptr<kit::DVResultSet> rows;
  if (writesId) {
    rows = db.executeQuery(sql, arguments);
  } else {
    auto withId = arguments;
    withId.emplace_back(rowId);
    rows = db.executeQuery(sql, withId);
  }
  return rows && rows->next();
}

// The rows an advert keeps beside its own (pictures, attribute values) in row order: their ids and
// their values as the records' insert arguments give them.
struct ChildRows {
  std::vector<std::int32_t> ids;
  std::vector<kit::DVSqlArguments> values;
};

template <class Record>
ChildRows storedChildRows(kit::DVDatabase& db, std::int32_t advertId) {
  // Put in row order here: SQLite would sort the few rows of each advert in a temporary tree of its own.
  static const std::string sql =
      "SELECT id, " + columnList<Record>() + " FROM " + Record::tableName() + " WHERE advertDetailId = ?";
  static const int count = static_cast<int>(Record::columns().columns().size());
  std::vector<std::pair<std::int32_t, kit::DVSqlArguments>> rows;
  if (auto found = db.executeQuery(sql, {kit::DVSqlValue(advertId)})) {
    while (found->next()) rows.emplace_back(found->intForColumnIndex(0), rowValues(*found, 1, count));
  }
  if (!std::is_sorted(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; }))
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  ChildRows stored;
  stored.ids.reserve(rows.size());
  stored.values.reserve(rows.size());
  for (auto& [id, values] : rows) {
    stored.ids.push_back(id);
    stored.values.push_back(std::move(values));
  }
  return stored;
}

// Whether the stored rows hold exactly the records' values, in the same order.
template <class Record>
bool sameRows(const ChildRows& stored, const std::vector<std::shared_ptr<Record>>& records) {
  if (stored.values.size() != records.size()) return false;
  for (std::size_t i = 0; i < records.size(); ++i)
    if (records[i]->argumentsForInsert() != stored.values[i]) return false;
  return true;
}

// Records of rows that stay as they are: each takes its row's id.
template <class Record>
void keepRows(const ChildRows& stored, const std::vector<std::shared_ptr<Record>>& records) {
  for (std::size_t i = 0; i < records.size(); ++i) {
    records[i]->setId(stored.ids[i]);
    records[i]->setIsFromDb(true);
  }
}

// A row's values, by position where the record gives them so: a page writes some thousand rows, and a
// map of column names for each, looked up name by name, cost more than the inserts themselves.
bool writeRow(kit::DVDatabase& db, const std::string& sql, const kit::DVBaseEntity& entity) {
  const auto positional = entity.argumentsForInsert();
  return positional.empty() ? db.executeUpdate(sql, entity.parametersForInsertOrUpdate()) : db.executeUpdate(sql, positional);
}

template <class Record>
bool insertRow(kit::DVDatabase& db, Record& entity) {
  static const std::string sql = "INSERT INTO " + Record::tableName() + " " + Record::sqlFormatStringForInsert();
  if (!writeRow(db, sql, entity)) return false;
  entity.setId(static_cast<std::int32_t>(db.lastInsertRowId()));
  entity.setIsFromDb(true);
  return true;
}

// The parts of one advert object, all checked before anything is written.
struct Parsed {
  std::int32_t advertId = 0;
  VLAdvertDetail::Fields fields;
  std::vector<VLPicture::Fields> pictures;
  std::shared_ptr<VLUser> user;
  std::shared_ptr<VLAddress> address;
  std::optional<std::vector<std::shared_ptr<VLAdvertDetailAttribute>>> attributes;
};

// The library's value of a reply and a flat document's are read alike, by the same rules.
template <class Json>
std::optional<Parsed> parse(const Json& object, VLAdvertDetail::Fields previous, bool pageElement, std::string* why) {
  using Reader = BasicJsonReader<Json>;
  if (!object.is_object()) {
    setWhy(why, "the advert is not a JSON object");
    return std::nullopt;
  }
  Reader reader(object);
  Parsed parsed;
  VLAdvertDetail::Fields& f = parsed.fields;
  f = previous;
  if (pageElement) f.isFullyPopulated = false;
  if (!f.isFullyPopulated) f.isFullyPopulated = reader.contains("Attributes");
  parsed.advertId = reader.int32("Id");
  f.contactType = reader.int32("ContactType");
  f.hits = reader.int32("Hits");
  f.language = reader.text("Language");
  f.categoryId = reader.int32("CategoryId");
  f.advertDetailLinks.reset();
  if (const Json* links = reader.object("DetailLinks")) {
    std::map<std::string, std::string> map;
    for (const auto& [code, link] : links->items()) {
      if (link.is_null()) continue;
      auto text = Reader::toText(link);
      if (!text) reader.fail("DetailLinks");
      else map.emplace(code, *text);
    }
    f.advertDetailLinks = std::move(map);
  }
  f.externalUrl = reader.text("ExternalUrl");
  f.posted = AdvertRowCoding::parseApiDate(reader.text("Posted"));
  f.expiring = AdvertRowCoding::parseApiDate(reader.text("Expiring"));
  f.modified = AdvertRowCoding::parseApiDate(reader.text("Modified"));
  f.addressId = reader.int32("AddressId");
  if (const Json* groups = reader.array("Pictures")) {
    for (const auto& group : *groups) {
      if (group.is_null()) continue;
      if (!group.is_array()) {
        reader.fail("Pictures");
        break;
      }
      for (const auto& element : group) {
        if (element.is_null()) continue;
        Reader picture(element);
        VLPicture::Fields p;
        p.filePath = picture.text("FilePath");
        p.size = picture.int32("Size");
        p.sortOrder = picture.int32("SortOrder");
        p.pictureId = picture.int32("Id");
        if (!picture.ok()) reader.fail("Pictures");
        parsed.pictures.push_back(std::move(p));
      }
    }
  }
  f.description = reader.text("Description");
  f.location = reader.text("Location");
  f.price = reader.number("Price");
  f.thumbnail = reader.text("Thumbnail");
  f.title = reader.text("Title");
  f.type = reader.int32("Type");
  f.abstractString = reader.text("Abstract");
  f.productIds.reset();
  if (const Json* products = reader.array("ProductIds")) {
    std::vector<std::int32_t> ids;
    for (const auto& product : *products) {
      auto number = Reader::toInt32(product);
      if (!number) reader.fail("ProductIds");
      else ids.push_back(*number);
    }
    f.productIds = std::move(ids);
  }
  f.state = reader.int32("State");
  f.externalCode = reader.text("ExternalCode");
  if (const Json* user = reader.object("User")) {
    parsed.user = VLUser::create();
    if (!parsed.user->deserialize(*user)) reader.fail("User");
    f.userId = parsed.user->id();
  }
  if (const Json* address = reader.object("ContactAddress")) {
    parsed.address = VLAddress::create();
    if (!parsed.address->deserialize(*address)) reader.fail("ContactAddress");
  }
  if (const Json* values = reader.array("Attributes")) {
    parsed.attributes.emplace();
    // One value of the wrong type leaves out that value, not the advert: its row says that the advert
    // holds a value of that attribute which cannot be shown nor sent back, so that an edit names it
    // instead of deleting it unasked.
    std::vector<std::int32_t> unreadable;
    for (const auto& element : *values) {
      if (element.is_null()) continue;
      auto value = VLAdvertDetailAttribute::create();
      value->setAdvertDetailId(parsed.advertId);
      if (!value->deserialize(element)) {
        std::int32_t attributeId = 0;
        if (element.is_object())
          if (auto id = element.contains("AttributeId") ? Reader::toInt32(element["AttributeId"])
                                                        : std::nullopt)
            attributeId = std::max(*id, 0);
        value = VLAdvertDetailAttribute::unreadable(parsed.advertId, attributeId);
        unreadable.push_back(attributeId);
      }
      parsed.attributes->push_back(std::move(value));
    }
    if (!unreadable.empty()) {
      std::string ids;
      for (std::size_t i = 0; i < unreadable.size() && i < 10; ++i)
        ids += (i == 0 ? "" : ", ") + (unreadable[i] > 0 ? std::to_string(unreadable[i]) : std::string("?"));
      if (unreadable.size() > 10) ids += " and " + std::to_string(unreadable.size() - 10) + " more";
      platform::log("Advert " + std::to_string(parsed.advertId) +
                    ": values of the wrong type left out (attributes " + ids + ")");
    }
  } else if (reader.contains("Attributes") && !reader.has("Attributes")) {
    // "Attributes": null says the advert has none.
    parsed.attributes.emplace();
  }
  if (!reader.ok()) {
    setWhy(why, "the value of \"" + reader.failedKey() + "\" has the wrong type");
    return std::nullopt;
  }
  if (parsed.advertId <= 0) {
    setWhy(why, "the advert has no id");
    return std::nullopt;
  }
  return parsed;
}

}  // namespace

std::optional<AdvertReplyReader::Read> AdvertReplyReader::readIntoDb(const json& object,
                                                                     const VLAdvertDetail::Ptr& target, kit::DVDatabase& db,
                                                                     bool pageElement, std::string* why) {
  return readObject(object, target, db, pageElement, why);
}

std::optional<AdvertReplyReader::Read> AdvertReplyReader::readIntoDb(const platform::FlatJsonValue& object,
                                                                     const VLAdvertDetail::Ptr& target, kit::DVDatabase& db,
                                                                     bool pageElement, std::string* why) {
  return readObject(object, target, db, pageElement, why);
}

template <class Json>
std::optional<AdvertReplyReader::Read> AdvertReplyReader::readObject(const Json& object, const VLAdvertDetail::Ptr& target,
                                                                     kit::DVDatabase& db, bool pageElement,
                                                                     std::string* why) {
  VLAdvertDetail::Ptr advert = target;
  // A page element replaces every field of the stored row but the seller, whom it may leave out, so an
  // advert not in memory is not built from its row first: its stored seller is read below when needed.
  bool sellerFromRow = false;
  if (!advert) {
    const Json* idValue = object.is_object() && object.contains("Id") ? &object["Id"] : nullptr;
    const auto advertId = idValue ? BasicJsonReader<Json>::toInt32(*idValue) : std::nullopt;
    if (advertId && *advertId > 0) {
      if (pageElement) {
        advert = VLAdvertDetail::sharedCache().objectForKey(*advertId);
        sellerFromRow = !advert;
      } else {
        advert = VLAdvertDetail::getById(*advertId, db);
      }
      if (!advert) advert = VLAdvertDetail::create();
    }
  }
  const auto previous = advert && !sellerFromRow ? advert->fields() : VLAdvertDetail::Fields{};
  auto parsed = parse(object, previous, pageElement, why);
  if (!parsed || !advert) {
    if (!advert && why && why->empty()) *why = "the advert has no id";
    return std::nullopt;
  }

  Read read;
  read.advert = advert;
  read.advertId = parsed->advertId;
  // A list's summary of the very version already held whole (no later "Modified") says nothing new: the
  // whole record, its pictures and attribute values stay, and a screen showing it need not fetch it again.
  if (pageElement && previous.isFullyPopulated && previous.modified && parsed->fields.modified &&
      *parsed->fields.modified <= *previous.modified) {
    read.keptWhole = true;
    read.fields = previous;
    return read;
  }
  read.fields = std::move(parsed->fields);
  const std::int32_t advertId = read.advertId;

  // A reply mostly repeats what is stored (the same adverts paged again, an advert opened twice): each
  // part is compared with its rows first and written only when it differs, so an unchanged advert costs
  // a few reads and no write. The savepoint opens before the first write.
  bool savepoint = false;
  auto beginWrites = [&] {
    if (savepoint) return true;
    savepoint = db.executeUpdate(kSavepoint);
    if (!savepoint) setWhy(why, db.lastErrorMessage());
    return savepoint;
  };
  auto refuse = [&](std::string reason) -> std::optional<Read> {
    if (savepoint) {
      db.executeUpdate(kRollback);
      db.executeUpdate(kRelease);
    }
    platform::log("Error: " + reason);
    setWhy(why, std::move(reason));
    return std::nullopt;
  };

  // The address row the stored advert points at now, replaced below when the reply carries a different one.
  std::int32_t previousAddressId = 0;
  std::optional<kit::DVBlob> storedDigest;
  bool advertRowThere = false, addressRowThere = false, sellerRowThere = false;
  if (auto rows = db.executeQuery("SELECT d.addressId, d.userId, d.replyDigest, a.id IS NOT NULL, u.id IS NOT NULL "
                                  "FROM VLAdvertDetails d LEFT JOIN VLAddresses a ON a.id = d.addressId "
                                  "LEFT JOIN VLUsers u ON u.id = d.userId WHERE d.id = ?",
                                  {kit::DVSqlValue(advertId)})) {
    if (rows->next()) {
      advertRowThere = true;
      previousAddressId = rows->intForColumnIndex(0);
      if (sellerFromRow && !parsed->user) read.fields.userId = rows->intForColumnIndex(1);
      if (pageElement) storedDigest = rows->dataForColumnIndex(2);
      addressRowThere = rows->intForColumnIndex(3) != 0;
      sellerRowThere = rows->intForColumnIndex(4) != 0;
    }
  }

  // Pictures: the advert's rows become the reply's (none when it has none).
  std::vector<VLPicture::Ptr> pictures;
  for (auto& fields : parsed->pictures) {
    fields.advertDetailId = advertId;
    pictures.push_back(VLPicture::create(std::move(fields)));
  }
  if (parsed->attributes)
    for (auto& value : *parsed->attributes) value->setAdvertDetailId(advertId);

  // A page element's rows are made from the object alone, but for a seller the object leaves out (taken
  // from the record in hand or the row) and the row ids its pictures and values took: the digest covers the
  // three. The schema's triggers clear it when another writer changes the advert's row, a picture or value
  // row, the seller or the address in place; an added or deleted picture or value shows in the ids (a new
  // row takes a new id, as a new address row does), and the seller's and address's rows are looked for
  // above (the app deletes them only when no advert points at them). A trigger on every insert and delete
  // would cost as much as the reader's own rows, and a purge's. So a digest that still matches, with those
  // rows there, says the rows are what this object would write: none of them is read back.
  std::optional<AdvertReplyDigest> digesting;
  if (pageElement) {
    digesting.emplace(object);
    digesting->add(read.fields.userId);
  }
  auto digestWith = [&](const std::vector<std::int32_t>& pictureIds, const std::vector<std::int32_t>* valueIds) {
    std::vector<std::int64_t> ids{static_cast<std::int64_t>(pictureIds.size())};
    ids.insert(ids.end(), pictureIds.begin(), pictureIds.end());
    if (valueIds) {
      ids.push_back(static_cast<std::int64_t>(valueIds->size()));
      ids.insert(ids.end(), valueIds->begin(), valueIds->end());
    }
    return digesting->finish(ids);
  };
  if (digesting && storedDigest && !storedDigest->empty() && (!parsed->address || addressRowThere) &&
      (!parsed->user || sellerRowThere)) {
    auto pictureIds = storedChildIds<VLPicture>(db, advertId);
    std::optional<std::vector<std::int32_t>> valueIds;
    if (parsed->attributes) valueIds = storedChildIds<VLAdvertDetailAttribute>(db, advertId);
    if (pictureIds.size() == pictures.size() && (!valueIds || valueIds->size() == parsed->attributes->size()) &&
        digestWith(pictureIds, valueIds ? &*valueIds : nullptr) == *storedDigest) {
      auto keep = [](const std::vector<std::int32_t>& ids, const auto& records) {
        for (std::size_t i = 0; i < records.size(); ++i) {
          records[i]->setId(ids[i]);
          records[i]->setIsFromDb(true);
        }
      };
      keep(pictureIds, pictures);
      read.pictures = std::move(pictures);
      if (valueIds) {
        keep(*valueIds, *parsed->attributes);
        read.attributes = std::move(*parsed->attributes);
      }
      if (parsed->user) {
        parsed->user->setIsFromDb(true);
        read.user = parsed->user;
      }
      if (parsed->address) {
        parsed->address->setId(previousAddressId);
        parsed->address->setIsFromDb(true);
        read.fields.addressId = previousAddressId;
        read.address = parsed->address;
      }
      return read;
    }
  }
  // Set while every part of the object is in its rows; a part that could not be written leaves no digest,
  // so the next page tries it again.
  bool complete = true;
  const auto storedPictures = storedChildRows<VLPicture>(db, advertId);
  if (sameRows(storedPictures, pictures)) {
    keepRows(storedPictures, pictures);
    read.pictures = std::move(pictures);
  } else {
    if (!beginWrites()) return std::nullopt;
    read.removedPictureRows = storedPictures.ids;
    if (!db.executeUpdate("DELETE FROM VLPictures WHERE advertDetailId = ?", {kit::DVSqlValue(advertId)})) {
      return refuse(db.lastErrorMessage());
    }
    for (auto& picture : pictures) {
      if (!insertRow(db, *picture)) {
        platform::log("Error: " + db.lastErrorMessage());
        complete = false;
        continue;
      }
      read.pictures.push_back(std::move(picture));
    }
  }

  // Seller: inserted or updated; a failed write keeps the seller the record holds.
  if (parsed->user) {
    const auto arguments = parsed->user->argumentsForInsert();
    if (storedRowMatches<VLUser>(db, parsed->user->id(), arguments)) {
      parsed->user->setIsFromDb(true);
      read.user = parsed->user;
    } else if (!beginWrites()) {
      return std::nullopt;
    } else if (writeRow(db, upsertStatement<VLUser>(), *parsed->user)) {
      parsed->user->setIsFromDb(true);
      read.user = parsed->user;
    } else {
      platform::log("Error: " + db.lastErrorMessage());
      complete = false;
    }
  }

  // Contact address: the advert keeps its row when the reply's address is the same; otherwise a new row
  // takes the place of the previous one.
  if (parsed->address) {
    const auto arguments = parsed->address->argumentsForInsert();
    if (previousAddressId > 0 && storedRowMatches<VLAddress>(db, previousAddressId, arguments)) {
      parsed->address->setId(previousAddressId);
      parsed->address->setIsFromDb(true);
      read.fields.addressId = previousAddressId;
      read.address = parsed->address;
    } else if (!beginWrites()) {
      return std::nullopt;
    } else if (insertRow(db, *parsed->address)) {
      read.fields.addressId = parsed->address->id();
      read.address = parsed->address;
      if (previousAddressId > 0 && previousAddressId != read.fields.addressId) {
        auto others = db.executeQuery("SELECT count(*) FROM VLAdvertDetails WHERE addressId = ? AND id <> ?",
                                      kit::DVSqlArguments{kit::DVSqlValue(previousAddressId), kit::DVSqlValue(advertId)});
        const bool shared = others && others->next() && others->longForColumnIndex(0) > 0;
        if (others) others->close();
        if (!shared && db.executeUpdate("DELETE FROM VLAddresses WHERE id = ?", {kit::DVSqlValue(previousAddressId)})) {
          read.removedAddressRow = previousAddressId;
        }
      }
    } else {
      platform::log("Error: " + db.lastErrorMessage());
      complete = false;
    }
  }

  // Attribute values: replaced only when the reply carries them; a reply without the key (a page, or a
  // short reply) says nothing about them.
  if (parsed->attributes) {
    const auto storedValues = storedChildRows<VLAdvertDetailAttribute>(db, advertId);
    if (sameRows(storedValues, *parsed->attributes)) {
      keepRows(storedValues, *parsed->attributes);
      read.attributes = std::move(*parsed->attributes);
    } else {
      if (!beginWrites()) return std::nullopt;
      read.removedAttributeRows = storedValues.ids;
      if (!db.executeUpdate("DELETE FROM VLAdvertDetailAttributes WHERE advertDetailId = ?", {kit::DVSqlValue(advertId)})) {
        return refuse(db.lastErrorMessage());
      }
      read.attributes.emplace();
      for (auto& value : *parsed->attributes) {
        if (!insertRow(db, *value)) {
          platform::log("Error creating VLAdvertDetailAttribute: " + db.lastErrorMessage());
          complete = false;
          continue;
        }
        read.attributes->push_back(value);
      }
    }
  }

  // The advert's own row last: its failure takes every row of this advert back. None of the writes above
  // makes that row, so one not there at the start (a new advert) is written without comparing.
  auto advertArguments = VLAdvertDetail::columns().insertArguments(read.fields, advertId);
  const auto advertRowMatches = [&] {
    return advertRowThere && storedRowMatches<VLAdvertDetail>(db, advertId, advertArguments);
  };
  if (!pageElement) {
    if (!advertRowMatches()) {
      if (!beginWrites()) return std::nullopt;
      if (!db.executeUpdate(upsertStatement<VLAdvertDetail>(), advertArguments)) {
        return refuse("the advert row could not be written: " + db.lastErrorMessage());
      }
    }
  } else {
    std::optional<kit::DVBlob> keptDigest;
    if (complete && digesting) {
      auto idsOf = [](const auto& records) {
        std::vector<std::int32_t> ids;
        for (const auto& record : records) ids.push_back(record->id());
        std::sort(ids.begin(), ids.end());
        return ids;
      };
      const auto valueIds = parsed->attributes && read.attributes ? std::optional(idsOf(*read.attributes)) : std::nullopt;
      keptDigest = digestWith(idsOf(read.pictures), valueIds ? &*valueIds : nullptr);
      if (keptDigest->empty()) keptDigest.reset();
    }
    // A row still equal to the object's only needs its digest: written alone, the update leaves the
    // row's other columns and the rows beside it as they are.
    if (!advertRowMatches()) {
      if (!beginWrites()) return std::nullopt;
      advertArguments.emplace_back(keptDigest);
      if (!db.executeUpdate(pageUpsertStatement(), advertArguments)) {
        return refuse("the advert row could not be written: " + db.lastErrorMessage());
      }
    } else if (savepoint || keptDigest != storedDigest) {
      // (After a write beside it, a trigger may have cleared the digest read above.)
      if (!db.executeUpdate("UPDATE VLAdvertDetails SET replyDigest = ? WHERE id = ?",
                            kit::DVSqlArguments{kit::DVSqlValue(keptDigest), kit::DVSqlValue(advertId)})) {
        platform::log("Error: " + db.lastErrorMessage());
      }
    }
  }
  if (savepoint && !db.executeUpdate(kRelease)) return refuse(db.lastErrorMessage());
  return read;
}

void AdvertReplyReader::apply(Read& read) {
  auto& advert = read.advert;
  if (read.keptWhole) {
    VLAdvertDetail::sharedCache().addIfAbsent(read.advertId, advert);
    return;
  }
  advert->setId(read.advertId);
  advert->setFields(read.fields);
  advert->setIsFromDb(true);
  // A page element not in memory was read into a record of its own; another record of the advert that
  // someone cached meanwhile takes the same values.
  auto held = VLAdvertDetail::sharedCache().addIfAbsent(read.advertId, advert);
  if (held == advert) held.reset();
  if (held) {
    held->setFields(read.fields);
    held->setIsFromDb(true);
  }

  for (auto rowId : read.removedPictureRows) {
    if (auto cached = VLPicture::sharedCache().objectForKey(rowId)) cached->setIsFromDb(false);
    VLPicture::sharedCache().removeObjectForKey(rowId);
  }
  for (auto rowId : read.removedAttributeRows) {
    if (auto cached = VLAdvertDetailAttribute::sharedCache().objectForKey(rowId)) cached->setIsFromDb(false);
    VLAdvertDetailAttribute::sharedCache().removeObjectForKey(rowId);
  }
  if (read.removedAddressRow != 0) {
    if (auto cached = VLAddress::sharedCache().objectForKey(read.removedAddressRow)) cached->setIsFromDb(false);
    VLAddress::sharedCache().removeObjectForKey(read.removedAddressRow);
  }
  if (read.user && *read.user) {
    auto fresh = *read.user;
    auto& cache = VLUser::sharedCache();
    if (auto cached = cache.objectForKey(fresh->id())) {
      // Screens hold the cached seller: it takes the new values instead of being replaced.
      cached->setFields(fresh->fields());
      cached->setIsFromDb(true);
      read.user = cached;
    } else {
      read.user = cache.addIfAbsent(fresh->id(), fresh);
    }
  }
  if (read.address && *read.address) VLAddress::sharedCache().setObject((*read.address)->id(), *read.address);
  advert->replaceHeldObjects(read.user, read.address, read.attributes, read.pictures);
  if (held) held->replaceHeldObjects(read.user, read.address, read.attributes, read.pictures);
}

bool AdvertReplyReader::readReply(const json& object, const VLAdvertDetail::Ptr& target, std::string* why) {
  auto queue = VLAdvertDetail::dbQueue();
  if (!queue) {
    setWhy(why, "no user database");
    return false;
  }
  std::optional<Read> read;
  const bool committed = queue->inTransactionWithResult([&](kit::DVDatabase& db, bool& rollback) {
    read = readIntoDb(object, target, db, false, why);
    rollback = !read;
  });
  if (!committed || !read) {
    if (read) setWhy(why, "the reply could not be committed");
    return false;
  }
  apply(*read);
  return true;
}

}  // namespace velmo
