#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "kit/db/DVColumns.h"
#include "velmo/models/base/VLBaseUserDataEntity.h"

namespace platform {
class FlatJsonValue;
}  // namespace platform

namespace velmo {

class VLAttribute;
class VLAttributeEntry;

// One attribute value of an advert: a row of "VLAdvertDetailAttributes" (the row id is the store's).
// Written by the advert reader on the reply queue; edited in memory by the advert manager on the main
// thread. Fields are guarded by the record's mutex.
class VLAdvertDetailAttribute : public VLBaseUserDataEntity<VLAdvertDetailAttribute> {
 public:
  using Ptr = std::shared_ptr<VLAdvertDetailAttribute>;

  // The entry id of a value the reply held but that could not be read (a field of the wrong JSON type):
  // its row says that the advert holds a value of the attribute (0 when even that could not be read)
  // which this client can neither show nor send back. No entry has a negative id.
  static constexpr std::int32_t kUnreadableEntryId = -1;

  struct Fields {
    std::int32_t advertDetailId = 0;
    std::int32_t attributeId = 0;
    std::int32_t attributeEntryId = 0;  // the chosen entry of a selection type; 0 otherwise
    std::optional<std::string> inputText;
    std::optional<double> inputNumber;  // none when the value holds no number (SQL NULL)
    std::optional<kit::DVDate> inputDate;
    bool operator==(const Fields&) const = default;
  };

  static Ptr create() { return std::make_shared<VLAdvertDetailAttribute>(); }
  // A new value, not stored, with every other field empty.
  static Ptr initWithAdvertDetailId(std::int32_t advertDetailId, std::int32_t attributeId);
  // The row of a value the reply held but that could not be read (kUnreadableEntryId).
  static Ptr unreadable(std::int32_t advertDetailId, std::int32_t attributeId);

  Fields fields() const;
  void setFields(Fields fields);
  std::int32_t advertDetailId() const { return field(&Fields::advertDetailId); }
  std::int32_t attributeId() const { return field(&Fields::attributeId); }
  std::int32_t attributeEntryId() const { return field(&Fields::attributeEntryId); }
  std::optional<std::string> inputText() const { return field(&Fields::inputText); }
  std::optional<double> inputNumber() const { return field(&Fields::inputNumber); }
  std::optional<kit::DVDate> inputDate() const { return field(&Fields::inputDate); }
  void setAdvertDetailId(std::int32_t value);
  void setAttributeId(std::int32_t value);
  void setAttributeEntryId(std::int32_t value);
  void setInputText(std::optional<std::string> value);
  void setInputNumber(std::optional<double> value);
  void setInputDate(std::optional<kit::DVDate> value);

  // The master-data records, loaded on first use and kept (changing the ids does not drop them).
  std::shared_ptr<VLAttribute> attribute();
  void setAttribute(std::shared_ptr<VLAttribute> attribute);
  std::shared_ptr<VLAttributeEntry> attributeEntry();
  void setAttributeEntry(std::shared_ptr<VLAttributeEntry> entry);
  // The entry when the catalogue holds it as one of this value's attribute's own; null otherwise (none, an
  // id the catalogue does not hold, another attribute's entry).
  std::shared_ptr<VLAttributeEntry> ownEntry();
  bool isUnreadable() const { return attributeEntryId() == kUnreadableEntryId; }

  // Reads one attribute-value object. False, and nothing changed, when a value has the wrong type or a
  // day is written in a form that names none (it would be read as no day and an edit would delete it).
  bool deserialize(const nlohmann::json& object);
  bool deserialize(const platform::FlatJsonValue& object);
  // deserialize, then insert or update in the given connection; the answer is the write's.
  bool deserializeInDb(const nlohmann::json& object, kit::DVDatabase& db);

  // The pair of the save body's "Attributes", keyed by the attribute id, by the attribute's type:
  // the entry id for 1, 2, 3, 9, 10, 11; the text for 4; for 5 the text (an entry chosen from the list has
  // its id as text), else (no text, or an empty one) the entry id; the number truncated toward zero for
  // 6; six decimals with a "." for 7 (whatever the locale); the API date for 8. None, so that nothing is
  // sent that the back-end would store as something else, for another type, an attribute missing from the
  // master data, a type without its own value (no text, number or date), an unreadable value, and an
  // entry that is not one of the attribute's own in the catalogue (none, unknown, another attribute's):
  // sent as an id the back-end would refuse it or, for type 5, keep it as a text.
  std::optional<std::pair<std::string, std::string>> requestPair();
  // The same as a JSON object with at most that one pair.
  nlohmann::json serialize();
  // The save body's "Attributes" for an advert's values: one pair per attribute, the later value's where
  // two values share an attribute, except the several entries of a multiple choice (type 2), whose ids
  // are joined by "," in the values' order ("3202,3201"); the back-end stores one value per entry.
  static nlohmann::json requestAttributes(const std::vector<Ptr>& values);
  // The pair for a known attribute type (requestPair without the master-data look-ups): none for an
  // unreadable value and for a type without its own value.
  static std::optional<std::string> requestValue(std::int32_t attributeType, const Fields& fields);

  // The value holds nothing at all for its attribute's type: no entry, number, text or date (a JSON null,
  // a missing key, an empty text; a number 0 or an entry where the type takes neither). A save that
  // sends nothing for it leaves the attribute without a value, as it was held. Any other value that
  // gives no request pair (unreadable, an entry that is not the attribute's own, a value held in another
  // type's field, such as a text where a number belongs) cannot go back as it is held: a save deletes it.
  static bool holdsNothing(std::int32_t attributeType, const Fields& fields);
  bool holdsNothing();
  // A save would delete what the back-end holds: no request pair, and not a value that holds nothing.
  bool isLostBySave() { return !requestPair() && !holdsNothing(); }

  // The advert's values in row order (the order of the reply's "Attributes"); cached objects are taken
  // as they are.
  static std::vector<Ptr> attributesWithAdvertDetailId(std::int32_t advertDetailId);
  static std::vector<Ptr> attributesWithAdvertDetailId(std::int32_t advertDetailId, kit::DVDatabase& db);
  // Deletes the advert's value rows in the given connection and drops them from the cache.
  static bool deleteAttributesWithAdvertDetailId(std::int32_t advertDetailId, kit::DVDatabase& db);

  std::string description() const;

  // Entity protocol: the rest is made from the columns.
  static std::string tableName() { return "VLAdvertDetailAttributes"; }
  static const kit::DVColumns<Fields>& columns();

 private:
  template <class T>
  T field(T Fields::*member) const { return lockedField(fields_, member); }

  Fields fields_;
  mutable std::mutex objectsMutex_;
  std::shared_ptr<VLAttribute> attribute_;
  std::shared_ptr<VLAttributeEntry> attributeEntry_;
};

}  // namespace velmo
