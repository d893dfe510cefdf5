#pragma once

// The latest requests a stand-in received, kept for the tests that read them. Each request is packed
// into one run of bytes before the lock is taken, instead of the dozens of separate strings of an entry
// last touched thousands of requests ago, and the lock is held only to swap it into the ring. Unpacked
// when read.

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "tools/standin/BackendStandin.h"

namespace httplib {
struct Request;
}

namespace standin {

class StandinRequestRing {
 public:
  // Keeps the latest `capacity` requests (0 only counts them), each with at most `maxBodyBytes` of its body
  // and parts' contents (and 64 KiB of its headers), all of them packed within `maxBytes`: past that the
  // oldest are let go before their turn.
  StandinRequestRing(std::size_t capacity, std::size_t maxBodyBytes, std::size_t maxBytes)
      : capacity_(capacity), maxBodyBytes_(maxBodyBytes), maxBytes_(maxBytes) {}

  void record(const httplib::Request& req);

  // The kept requests in arrival order.
  std::vector<RecordedRequest> requests() const;
  // Every request since the start or the last clear(), also those no longer kept.
  std::size_t count() const;
  void clear();

 private:
  const std::size_t capacity_;
  const std::size_t maxBodyBytes_;
  const std::size_t maxBytes_;
  mutable std::mutex mutex_;
  std::vector<std::string> ring_;  // packed requests; ring_[oldest_] is the oldest
  std::size_t oldest_ = 0;
  std::size_t dropped_ = 0;  // the oldest entries let go for the byte budget (emptied)
  std::size_t bytes_ = 0;    // the packed entries' sizes together
  std::size_t total_ = 0;
};

}  // namespace standin
