#pragma once

#include <cstddef>
#include <string>

#include "velmo/models/base/TypedId.h"

namespace velmo {

// Insert keys of inserts whose outcome this device does not know yet, kept in the user database so that
// they outlive the process. An insert whose reply was lost (a dropped connection, the time-out, the
// program ended) may have been stored all the same: sent again for the same thing under the key the first
// one carried, it is answered by a back-end that keeps the key with what it made, and nothing is made
// twice. A key goes once its insert is known to have succeeded.
//
//   const std::string key = KeptInsertKeys::keyFor(member, "searchjob\nGolf\ncategoryId=113");
//   ... the insert carries it as "Idempotency-Key"; on its success:
//   KeptInsertKeys::forget(member, "searchjob\nGolf\ncategoryId=113");
//
// One history per member ("insertkeys_<member id>"), each row the thing's description and its key; at
// most kMaximumPerMember, the oldest going first. Processes sharing the data folder agree on one key.
// Any thread that may wait for the database.
class KeptInsertKeys {
 public:
  static constexpr const char* kHeader = "Idempotency-Key";
  static constexpr std::size_t kMaximumPerMember = 20;

  // The key kept for `what`, or a new one kept now. A new key kept nowhere when the database cannot be
  // written (a retry then cannot find it).
  static std::string keyFor(MemberId member, const std::string& what);
  static void forget(MemberId member, const std::string& what);
  // Whether a key for `what` is kept in the database now (false when it cannot be read).
  static bool isKept(MemberId member, const std::string& what);
};

}  // namespace velmo
