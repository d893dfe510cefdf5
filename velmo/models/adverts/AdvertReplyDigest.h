#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "kit/db/DVSqlValue.h"

namespace velmo {

// A digest of an advert object as a page reply carries it, kept with the advert's row, so that the next
// page carrying the very same object needs no read-back of the rows it would only find equal. Any thread.
//
// The object is walked into a canonical byte form (a tag per JSON type, lengths before strings, keys and
// containers; keys in their sorted order) and hashed with SHA-256, cut to 128 bits: texts come from
// sellers, and a hash anyone can collide on purpose would let an edited advert keep its old rows.
class AdvertReplyDigest {
 public:
  // Starts a digest of `object`; `add` then mixes in a value the stored rows depend on beside the object.
  explicit AdvertReplyDigest(const nlohmann::json& object);
  void add(std::int64_t value);
  // The 16 bytes to store: the digest of what was given so far and then of `more`, which is not kept (so
  // that one walk of the object serves digests with different row ids).
  kit::DVBlob finish(const std::vector<std::int64_t>& more = {}) const;

 private:
  std::string bytes_;
};

}  // namespace velmo
