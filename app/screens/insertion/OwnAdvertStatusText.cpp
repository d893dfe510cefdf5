#include "app/screens/insertion/OwnAdvertStatusText.h"

#include <cstdio>
#include <tuple>

#include "app/toolbox/Helper.h"
#include "kit/localization/DVLocalization.h"
#include "velmo/models/adverts/VLAdvertDetail.h"

namespace app {

namespace {

// The day of a date as the app shows it ("dd.MM.yyyy", the device's time zone), as a comparable triple;
// null for a text of another form.
std::optional<std::tuple<int, int, int>> shownDay(const std::string& shown) {
  int day = 0, month = 0, year = 0;
  char tail = 0;
  if (std::sscanf(shown.c_str(), "%2d.%2d.%d%c", &day, &month, &year, &tail) != 3) return std::nullopt;
  return std::make_tuple(year, month, day);
}

// Whether the day shown for `date` lies before the day of `now`, both as the app shows days: the day an
// advert ends is still its last day online.
bool dayHasPassed(const std::string& shownDate, OwnAdvertStatusText::TimePoint now) {
  const auto today = Helper::stringFromDate(kit::DVDateOf(now));
  const auto day = shownDay(shownDate);
  const auto current = today ? shownDay(*today) : std::nullopt;
  return day && current && *day < *current;
}

}  // namespace

std::string OwnAdvertStatusText::rowLine(const velmo::VLAdvertDetail& advert, TimePoint now, const TextLookup& text) {
  switch (advert.state()) {
    case velmo::VLAdvertStateDraft: return text("apps.ownadvert.draft");
    case velmo::VLAdvertStateInactive: return text("apps.ownadvert.paused");
    default: break;
  }
  const auto expiring = advert.expiring();
  const auto date = Helper::stringFromDate(expiring);
  if (!expiring || !date) return {};
  // Compared as dates: the clock's nanoseconds would wrap a date beyond 2262 into the past.
  if (advert.state() == velmo::VLAdvertStateExpired)
    return *expiring > kit::DVDateOf(now) ? std::string()
                                          : kit::DVLocalization::substitute(text("apps.ownadvert.expired"), {*date});
  if (dayHasPassed(*date, now)) return kit::DVLocalization::substitute(text("apps.ownadvert.onlinepastend"), {*date});
  return kit::DVLocalization::substitute(text("#Online bis: %@"), {*date});
}

std::optional<std::string> OwnAdvertStatusText::notice(const velmo::VLAdvertDetail& advert, TimePoint now,
                                                       const TextLookup& text) {
  if (advert.state() != velmo::VLAdvertStateActive) return std::nullopt;
  const auto date = Helper::stringFromDate(advert.expiring()).value_or(std::string());
  // Without an end date there is no "until" to tell.
  if (date.empty()) return text("apps.ownadvert.onlinenotice");
  if (dayHasPassed(date, now))
    return kit::DVLocalization::substitute(text("apps.ownadvert.onlinepastendnotice"), {date});
  return kit::DVLocalization::substitute(text("#Ihr Inserat ist noch bis am %@ online."), {date});
}

}  // namespace app
