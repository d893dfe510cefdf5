#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "velmo/models/adverts/VLAdvertDetail.h"


namespace kit {
class DVDatabase;
}  // namespace kit

namespace platform {
class FlatJsonValue;
}  // namespace platform

namespace velmo {

// Reads one advert object of a back-end reply into the user database (the advert row, its pictures,
// attribute values, seller and contact address) and then into the record. Reply queue.
//
// Two steps, so that nobody reads half of a reply: readIntoDb writes the rows inside the caller's
// transaction and changes no object anyone holds; after the commit, apply swaps the values into the
// records in one step each. A page reader calls readIntoDb per advert and applies them all after its
// one commit.
class AdvertReplyReader {
 public:
  // What one advert object gave, ready to be applied.
  struct Read {
    VLAdvertDetail::Ptr advert;
    std::int32_t advertId = 0;
    VLAdvertDetail::Fields fields;
    std::optional<std::shared_ptr<VLUser>> user;        // set when "User" was read and stored
    std::optional<std::shared_ptr<VLAddress>> address;  // set when "ContactAddress" was read and stored
    std::optional<VLAdvertDetail::AttributeList> attributes;  // set when the reply carried "Attributes"
    VLAdvertDetail::PictureList pictures;
    std::vector<std::int32_t> removedPictureRows;
    std::vector<std::int32_t> removedAttributeRows;
    std::int32_t removedAddressRow = 0;
    // A page element of a version held whole: nothing was written and the record stays as it is.
    bool keptWhole = false;
  };

  // Reads the object into rows of `db` (inside the caller's transaction). `target` is the record the
  // reply belongs to; null finds the record by the object's "Id" (the cached one, the stored one or a
  // new one). A page element (`pageElement`) starts not fully populated, except that one whose "Modified"
  // is not later than that of a record held whole leaves that record as it is. Nullopt, and no row of this
  // object left, when the object is refused: not an object, a value of the wrong type, no positive
  // "Id", or an advert row that cannot be written. `why` receives the reason. An attribute value of the
  // wrong type refuses only itself: it is kept as an unreadable value (logged once per object).
  static std::optional<Read> readIntoDb(const nlohmann::json& object, const VLAdvertDetail::Ptr& target,
                                        kit::DVDatabase& db, bool pageElement, std::string* why = nullptr);
  // The same for an object of a reply read into a flat document (a page read without the library's
  // tree): the same rows, record and digest as the library's value of the same text gives.
  static std::optional<Read> readIntoDb(const platform::FlatJsonValue& object, const VLAdvertDetail::Ptr& target,
                                        kit::DVDatabase& db, bool pageElement, std::string* why = nullptr);
  // After the commit: the record (and the cached seller, address, picture and value records) take
  // the values read.
  static void apply(Read& read);

  // One reply for one record: one transaction on the user database, then apply. False, and nothing
  // stored or changed, when refused or when the transaction fails.
  static bool readReply(const nlohmann::json& object, const VLAdvertDetail::Ptr& target, std::string* why = nullptr);

 private:
  template <class Json>
  static std::optional<Read> readObject(const Json& object, const VLAdvertDetail::Ptr& target, kit::DVDatabase& db,
                                        bool pageElement, std::string* why);
};

}  // namespace velmo
