/*
 * Toggles an advert's favourite state for a detail screen and follows each toggle until its
 * outcome is known. A member's tap starts an add or remove on the context's favourites list. A
 * visitor's tap stores the advert in pending_ and asks the host to open the log-in;
 * accountDidLogInOrLogOut re-registers the observers and resumes that advert. idsUpdating_ holds
 * the ids with a request in flight, and operationEnded, reached through the add and remove
 * observations, clears them and reports to the host. After a failure whose reply was lost, the
 * advert waits in rereading_, and its end is reported only when rereadEnded sees the favourites
 * fetched again.
 */
#include "app/screens/detail/common/DetailFavoriteToggle.h"

#include <map>
#include <utility>

#include "app/screens/detail/common/DetailNotifications.h"
#include "app/shell/ErrorMessages.h"
#include "platform/Log.h"
#include "platform/ThreadCheck.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/favorites/VLAdvertDetailFavoriteList.h"
#include "velmo/models/member/VLMember.h"

namespace app {

// Hands the toggle out in a shared_ptr because addObservers and rereadFavorites call
// shared_from_this to bind their callbacks, which needs the object to be owned that way.
std::shared_ptr<DetailFavoriteToggle> DetailFavoriteToggle::make(std::shared_ptr<velmo::VLContext> context, Host host) {
  return std::make_shared<DetailFavoriteToggle>(std::move(context), std::move(host));
}

DetailFavoriteToggle::DetailFavoriteToggle(std::shared_ptr<velmo::VLContext> context, Host host)
    : context_(std::move(context)), host_(std::move(host)) {}

DetailFavoriteToggle::~DetailFavoriteToggle() = default;

bool DetailFavoriteToggle::isLoggedIn() const {
  // A missing context counts as a visitor.
  auto member = context_ ? context_->currentMember() : nullptr;
  return member && member->isLoggedIn();
}

bool DetailFavoriteToggle::isFavorite(const AdvertPtr& advert) const {
  // A visitor never has favourites, so the list is not even asked.
  if (!advert || !isLoggedIn()) return false;
  auto favorites = context_->advertDetailFavoriteList();
  return favorites && favorites->contains(velmo::AdvertId(advert->id()));
}

// Two sources count: an advert waiting in rereading_ while the list still runs its fetch, and an
// id in idsUpdating_ whose add or remove the list still runs. Example: if id 7 is in idsUpdating_
// but the list runs no add or remove for 7, this returns false, so a new tap goes through and
// re-inserts 7.
bool DetailFavoriteToggle::isUpdating(std::int32_t advertId) const {
  auto favorites = context_ ? context_->advertDetailFavoriteList() : nullptr;
  for (const auto& advert : rereading_)
    if (advert->id() == advertId && favorites && favorites->getAdvertDetailFavoritesOperation()) return true;
  if (!idsUpdating_.count(advertId)) return false;
  // An end that came while the screen was not listening (covered by another screen) leaves the id
  // behind: only a request the list still runs counts.
  return favorites && (favorites->addAdvertDetailFavoriteOperation(velmo::AdvertId(advertId)) ||
                       favorites->removeAdvertDetailFavoriteOperation(velmo::AdvertId(advertId)));
}

bool DetailFavoriteToggle::buttonFavoriteTapped(const AdvertPtr& advert) {
  KIVANO_ASSERT_MAIN_THREAD();
  if (!advert) return false;
  // A repeat tap while the first one's request runs would be answered with that request and leave an id
  // behind that no completion clears.
  if (isUpdating(advert->id())) return false;
  // The attempt is tracked before the log-in check, so a visitor's tap is counted too; a tap that
  // would remove sends no attempt event.
  if (!isFavorite(advert) && host_.track) host_.track("Try_Add_Favourite", advert);
  if (isLoggedIn()) return addOrRemoveFavoriteForAdvertDetail(advert);
  // A later visitor tap replaces the advert already waiting; only the last one is resumed after
  // the log-in.
  pending_ = advert;
  if (host_.openLogIn) host_.openLogIn();
  return true;
}

// isUpdating is checked again here because accountDidLogInOrLogOut calls this directly, without
// going through the tap.
bool DetailFavoriteToggle::addOrRemoveFavoriteForAdvertDetail(const AdvertPtr& advert) {
  KIVANO_ASSERT_MAIN_THREAD();
  if (!advert || !context_) return false;
  const auto id = advert->id();
  if (isUpdating(id)) return false;
  auto favorites = context_->advertDetailFavoriteList();
  if (!favorites) return false;
  // The id goes in before the request starts, so a second toggle is refused while it runs;
  // operationEnded erases it.
  idsUpdating_.insert(id);
  // The advert itself is the operation's target, which is how operationEnded gets the advert back
  // from the list's callbacks.
  std::shared_ptr<kit::DVOperationTarget> target = advert;
  if (favorites->contains(velmo::AdvertId(id)))
    favorites->asyncRemoveFromFavorites(velmo::AdvertId(id), target);
  else
    favorites->asyncAddToFavorites(velmo::AdvertId(id), target);
  return true;
}

void DetailFavoriteToggle::accountDidLogInOrLogOut() {
  KIVANO_ASSERT_MAIN_THREAD();
  // The list is replaced when the member changes, so the observers move to the current one before
  // anything is sent.
  addObservers();
  // pending_ is taken out first so the waiting tap is dropped on every return path below.
  auto waiting = std::move(pending_);
  pending_.reset();
  if (!waiting || !isLoggedIn()) return;
  if (isFavorite(waiting)) {
    // The member already keeps it: nothing to send, the buttons only show it.
    reloadButtonFavoriteForAdvertDetail(waiting);
    return;
  }
  addOrRemoveFavoriteForAdvertDetail(waiting);
}

void DetailFavoriteToggle::addObservers() {
  removeObservers();
  auto favorites = context_ ? context_->advertDetailFavoriteList() : nullptr;
  if (!favorites) return;
  using List = velmo::VLAdvertDetailFavoriteList;
  // Builds the callbacks for one observation; `added` tells operationEnded whether the ending
  // request was an add or a remove, which picks the tracking event.
  auto callbacks = [this](bool added) {
    return kit::Observation::bind(
        shared_from_this(),
        kit::OwnerCallbacks<DetailFavoriteToggle>{
            .success =
                [added](DetailFavoriteToggle& self, const std::shared_ptr<kit::DVOperationTarget>& target,
                        std::int32_t status) { self.operationEnded(target, added, true, status, std::nullopt); },
            .failure = [added](DetailFavoriteToggle& self, const std::shared_ptr<kit::DVOperationTarget>& target,
                               std::int32_t status,
                               const kit::DVOptionalError& error) { self.operationEnded(target, added, false, status, error); }});
  };
  addObservation_ = kit::Observation::observe(favorites, &List::addObserverForAddAdvertDetailFavoriteOperation,
                                              &List::removeObserverForAddAdvertDetailFavoriteOperation, callbacks(true));
  removeObservation_ = kit::Observation::observe(favorites, &List::addObserverForRemoveAdvertDetailFavoriteOperation,
                                                 &List::removeObserverForRemoveAdvertDetailFavoriteOperation,
                                                 callbacks(false));
}

void DetailFavoriteToggle::removeObservers() {
  addObservation_.reset();
  removeObservation_.reset();
}

void DetailFavoriteToggle::operationEnded(const std::shared_ptr<kit::DVOperationTarget>& target, bool added,
                                          bool succeeded, std::int32_t status, const kit::DVOptionalError& error) {
  auto advert = std::dynamic_pointer_cast<velmo::VLAdvertDetail>(target);
  if (!advert) return;  // a change of the whole list, not of one advert
  // The id is cleared on failure as well, so the buttons can be used again whatever the outcome.
  idsUpdating_.erase(advert->id());
  if (succeeded) {
    if (host_.track) host_.track(added ? "Add_Favourite" : "Delete_Favourite", advert);
  } else {
    if (host_.showError) host_.showError(error, status);
    // The request went and its reply was lost or never came: the back-end may hold the change. The star
    // shows what it holds once the favourites were read again.
    const bool replyLost = error && (error->code == ErrorMessages::kReplyLost ||
                                     error->code == ErrorMessages::kTimedOutErrorCode);
    // When the fetch cannot start, the advert is not kept waiting and its end is reported right
    // away below.
    if (replyLost && rereadFavorites(advert)) return;
  }
  if (host_.ended) host_.ended(advert);
}

bool DetailFavoriteToggle::rereadFavorites(const AdvertPtr& advert) {
  auto favorites = context_ ? context_->advertDetailFavoriteList() : nullptr;
  if (!favorites || !isLoggedIn()) return false;
  // One observation serves all adverts waiting on the same fetch; it is registered only for the
  // first of them.
  if (rereading_.empty()) {  // observed while adverts wait for the reading again
    using List = velmo::VLAdvertDetailFavoriteList;
    rereadObservation_ = kit::Observation::observe(
        favorites, &List::addObserverForGetAdvertDetailFavoritesOperation,
        &List::removeObserverForGetAdvertDetailFavoritesOperation,
        kit::Observation::bind(shared_from_this(),
                               kit::OwnerCallbacks<DetailFavoriteToggle>{
                                   .success = [](DetailFavoriteToggle& self, const auto&, std::int32_t) { self.rereadEnded(); },
                                   .failure = [](DetailFavoriteToggle& self, const auto&, std::int32_t,
                                                 const kit::DVOptionalError&) { self.rereadEnded(); },
                                   .cancellation = [](DetailFavoriteToggle& self) { self.rereadEnded(); }}));
  }
  rereading_.push_back(advert);
  // Answers the fetch that runs, if one does.
  if (!favorites->asyncUpdateFavorites() && !favorites->getAdvertDetailFavoritesOperation()) {
    // Undo the push, and drop the observation if this advert was the only one waiting.
    rereading_.pop_back();
    if (rereading_.empty()) rereadObservation_.reset();
    return false;
  }
  return true;
}

void DetailFavoriteToggle::rereadEnded() {
  rereadObservation_.reset();
  // The vector is emptied before the host callbacks run, so a callback that starts another reread
  // finds it empty and registers a fresh observation.
  auto adverts = std::exchange(rereading_, {});
  for (const auto& advert : adverts)
    if (host_.ended) host_.ended(advert);
}

void DetailFavoriteToggle::reloadButtonFavoriteForAdvertDetail(const AdvertPtr& advert) const {
  if (!advert || !host_.announce) return;
  // The buttons are enabled only when neither an add or remove nor a refetch for this advert is
  // still running.
  host_.announce(DetailSetActiveFavoriteButtonForIPhone{.advert = advert, .enabled = !isUpdating(advert->id())});
}

}  // namespace app
