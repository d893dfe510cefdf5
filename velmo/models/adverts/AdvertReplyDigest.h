#pragma once

#include <cstdint>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "kit/db/DVSqlValue.h"

namespace platform {
class FlatJsonValue;
}  // namespace platform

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
  // The same object gives the same digest whether it was read into the library's value or a flat
  // document (repeated keys and key order as the library's map has them).
  explicit AdvertReplyDigest(const nlohmann::json& object);
  explicit AdvertReplyDigest(const platform::FlatJsonValue& object);
  void add(std::int64_t value);
  // The 16 bytes to store: the digest of what was given so far and then of `more`, which is not kept (so
  // that one walk of the object serves digests with different row ids).
  kit::DVBlob finish(const std::vector<std::int64_t>& more = {}) const;

  // The canonical bytes go straight into the hash through a small buffer: no heap copy of the object.
  void put(const void* data, std::size_t size) {
    if (size <= sizeof buffer_ - used_) {
      std::memcpy(buffer_ + used_, data, size);
      used_ += size;
    } else {
      putBeyondBuffer(data, size);
    }
  }
  void put(char byte) {
    if (used_ == sizeof buffer_) flush();
    buffer_[used_++] = static_cast<unsigned char>(byte);
  }

 private:
  void start();
  void flush();
  void putBeyondBuffer(const void* data, std::size_t size);

  alignas(8) unsigned char context_[112];  // the SHA-256 state (size checked where the type is known)
  unsigned char buffer_[512];
  std::size_t used_ = 0;
};

}  // namespace velmo
