#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "kit/operations/DVOperationTypes.h"

namespace velmo {

// {"language": the app's ISO code}, or {"language": null} before a language is chosen: the parameter
// almost every back-end call carries.
nlohmann::json languageParameters();

// The failure a reader reports for a reply it will not take (status 1000), with one log line naming the
// model and the reason.
kit::DVError refusal(const std::string& domain, const std::string& reason);
// A refusal of a reply that was read but could not be kept on this device (code
// kDVErrorCodeStorageNotWritten), with its log line: the screens and the command line tell a full or
// unwritable storage from a reply they could not read.
kit::DVError storageRefusal(const std::string& domain, const std::string& reason);
// The same failure without a log line, for the readers whose refusals the log never carried.
kit::DVError quietRefusal(const std::string& domain, const std::string& description);

// The stale-reply rule of models whose fetch can be cancelled and restarted, or whose owner (the member)
// can change while a request runs. A fetch takes a ticket at its start; its callbacks act only while
// the ticket is current. What a stale callback may still do (notify observers, nothing else) is the
// caller's policy.
class ReplyGeneration {
 public:
  using Ticket = std::uint64_t;
  // Starts a new generation and returns its ticket; every older ticket becomes stale.
  Ticket next() { return ++current_; }
  // Makes every ticket handed out so far stale (cancellation, log-out).
  void invalidate() { ++current_; }
  bool isCurrent(Ticket ticket) const { return ticket == current_.load(); }

 private:
  std::atomic<Ticket> current_{0};
};

}  // namespace velmo
