#include "app/screens/insertion/OwnAdvertStatusText.h"

#include "app/toolbox/Helper.h"
#include "kit/localization/DVLocalization.h"
#include "velmo/models/adverts/VLAdvertDetail.h"

namespace app {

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
  return kit::DVLocalization::substitute(text("#Online bis: %@"), {*date});
}

std::optional<std::string> OwnAdvertStatusText::notice(const velmo::VLAdvertDetail& advert,
                                                       const TextLookup& text) {
  if (advert.state() != velmo::VLAdvertStateActive) return std::nullopt;
  const auto date = Helper::stringFromDate(advert.expiring()).value_or(std::string());
  return kit::DVLocalization::substitute(text("#Ihr Inserat ist noch bis am %@ online."), {date});
}

}  // namespace app
