#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace kit {
class DVDatabaseQueue;
}
namespace velmo {
class VLAdvertManager;
class VLSearchParameters;
}  // namespace velmo

namespace app {

// Insertion forms kept in the user database, one per member, so that they outlive the process: a
// publication cut short (the app killed, the disk full) is continued at the next start instead of
// sending the advert a second time, and a form its member left at log-out waits for that member. Each
// holds the advert's fields with the back-end's id once a save gave one, the form's values (row 16) and
// the new pictures' local files. Stored in the history "insertionunfinished". Main thread.
class KeptInsertion {
 public:
  enum class Result { Kept, DiskFull, Failed };
  // A field added here is written and read in KeptInsertion.cpp (contentToJson, contentFromJson) only;
  // a record written before it reads with the field's default.
  struct Content {
    std::int32_t memberId = 0;
    std::int32_t advertId = 0;
    std::string advert;  // JSON text: the advert's fields as the save sends them, and its address
    std::string search;  // the form's values as a query text
    std::vector<std::string> pictures;  // the new pictures' local files, in slot order
    // Left unsent at the member's log-out (not cut short while being published): given back without a
    // question when the member returns.
    bool leftAtLogout = false;
    // The key every insert of the advert carries (VLAdvertDetail::insertKey): an insert whose reply the
    // killed run never read, sent again, lands on the advert it made. Empty once the advert has an id.
    std::string insertKey;
    // An advert taken over for editing: its values as the back-end held them and what row 16 made of
    // them (JSON text, NewAdForm's), so that what the member leaves as it was is published as stored.
    // Empty for a new advert.
    std::string storedValues;
  };

  explicit KeptInsertion(std::shared_ptr<kit::DVDatabaseQueue> queue) : queue_(std::move(queue)) {}

  // Replaces what was kept for the content's member. DiskFull when the database could not grow.
  Result keep(const Content& content);
  std::optional<Content> read(std::int32_t memberId) const;
  std::vector<Content> readAll() const;
  // Every local picture file a kept form of any member still needs.
  std::set<std::string> keptPictures() const;
  void forget(std::int32_t memberId);
  // The back-end no longer holds the advert: every kept form that names it forgets the id, so that its
  // next publication inserts a new advert. True when one did.
  bool releaseAdvert(std::int32_t advertId);

  // What a form holds now, for its member.
  static Content contentOf(velmo::VLAdvertManager& manager, velmo::VLSearchParameters& search,
                           std::int32_t memberId);
  // A manager holding the kept advert (the back-end's id, fields, address, new pictures) and the form's
  // values put back into `search`.
  static std::shared_ptr<velmo::VLAdvertManager> restore(const Content& content, velmo::VLSearchParameters& search);

  static constexpr const char* kHistoryId = "insertionunfinished";

 private:
  static nlohmann::json contentToJson(const Content& content);
  static std::optional<Content> contentFromJson(const std::string& text);
  struct Row {
    std::int64_t rowId = 0;
    Content content;
  };
  std::vector<Row> rows() const;

  std::shared_ptr<kit::DVDatabaseQueue> queue_;
};

}  // namespace app
