#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace velmo {
class VLAdvertDetail;
}

namespace app {

// What an own advert's texts say about where it stands. The state the back-end gives decides, as it does
// the state badge, so that no line contradicts the badge: an online advert is online (until its end date,
// or past it: the back-end keeps an advert online on the day it ends, before its expiry run), an expired
// one expired on it, a draft was never published and a paused advert is hidden from buyers whatever their
// dates say. No text says "until" or "still" of a day that has passed by `now` (the model's clock).
class OwnAdvertStatusText {
 public:
  using TimePoint = std::chrono::system_clock::time_point;
  using TextLookup = std::function<std::string(const std::string& key)>;

  // The line under an own advert's title: "Online bis: …" (its end date today or to come), "Online,
  // Laufzeit endete am …" (passed), "Abgelaufen am …", the draft's or the paused advert's line; empty
  // when there is nothing to tell: no date, or an expired advert whose date is still to come by `now` (a
  // day it expired on that has not come would be false).
  static std::string rowLine(const velmo::VLAdvertDetail& advert, TimePoint now, const TextLookup& text);
  // The notice over an online advert: online until its date, online with its run ended on a date passed
  // by `now`, or only online without a date; none for any other state.
  static std::optional<std::string> notice(const velmo::VLAdvertDetail& advert, TimePoint now,
                                           const TextLookup& text);
};

}  // namespace app
