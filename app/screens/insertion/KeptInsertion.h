#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit {
class DVDatabaseQueue;
}
namespace velmo {
class VLAdvertManager;
class VLSearchParameters;
}  // namespace velmo

namespace app {

// The insertion form's advert kept in the user database while it is being published, so that a run cut
// short (the app killed, the disk full) can be continued at the next start instead of sending the advert
// a second time: its fields with the back-end's id once the save gave one, the form's values (row 16)
// and the new pictures' local files. One per data folder, in the history "insertionunfinished". Main
// thread.
class KeptInsertion {
 public:
  enum class Result { Kept, DiskFull, Failed };
  struct Content {
    std::int32_t memberId = 0;
    std::int32_t advertId = 0;
    std::string advert;  // JSON text: the advert's fields as the save sends them, and its address
    std::string search;  // the form's values as a query text
    std::vector<std::string> pictures;  // the new pictures' local files, in slot order
  };

  explicit KeptInsertion(std::shared_ptr<kit::DVDatabaseQueue> queue) : queue_(std::move(queue)) {}

  // Replaces what was kept. DiskFull when the database could not grow.
  Result keep(velmo::VLAdvertManager& manager, velmo::VLSearchParameters& search, std::int32_t memberId);
  std::optional<Content> read() const;
  void forget();

  // A manager holding the kept advert (the back-end's id, fields, address, new pictures) and the form's
  // values put back into `search`.
  static std::shared_ptr<velmo::VLAdvertManager> restore(const Content& content, velmo::VLSearchParameters& search);

  static constexpr const char* kHistoryId = "insertionunfinished";

 private:
  std::shared_ptr<kit::DVDatabaseQueue> queue_;
};

}  // namespace app
