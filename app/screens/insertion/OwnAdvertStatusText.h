#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace velmo {
class VLAdvertDetail;
}

namespace app {

// What an own advert's texts say about where it stands, so that no line contradicts its state badge: a
// draft was never published, a paused advert is hidden from buyers whatever its date says, and a date
// that has passed is told as the day the advert expired, not as a day it is online until.
class OwnAdvertStatusText {
 public:
  using TimePoint = std::chrono::system_clock::time_point;
  using TextLookup = std::function<std::string(const std::string& key)>;

  // The line under an own advert's title: "Online bis: …", "Abgelaufen am …", the draft's or the paused
  // advert's line; empty when there is nothing to tell (no date, or an expired state with a date to come).
  static std::string rowLine(const velmo::VLAdvertDetail& advert, TimePoint now, const TextLookup& text);
  // The notice over an online advert: online until its date, or expired on it once it has passed; none
  // for any other state.
  static std::optional<std::string> notice(const velmo::VLAdvertDetail& advert, TimePoint now, const TextLookup& text);
};

}  // namespace app
