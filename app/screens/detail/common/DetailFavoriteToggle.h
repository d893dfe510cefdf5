#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/screens/detail/common/DetailNotifications.h"
#include "kit/operations/DVOperationTypes.h"
#include "kit/operations/Observation.h"

namespace velmo {
class VLAdvertDetail;
class VLContext;
}  // namespace velmo

namespace app {

// The favourite toggle of an advert detail screen (the phone pager, the tablet pane): adds or removes the
// advert from the member's favourites, or, for a visitor, opens the log-in and adds the advert once the
// member has logged in. It keeps the adverts whose add or remove is in flight, refuses a second toggle of
// such an advert, and has the screen announce each end with "DetailSetActiveFavoriteButtonForIPhone" so
// that the advert's favourite buttons show the favourites as they now stand. An add or remove whose reply was
// lost (the back-end may have done it) ends once the favourites were read again, so that the buttons show
// what the back-end holds. The favourites list is asked of the
// context at each use: it is replaced when the member changes. Main thread.
class DetailFavoriteToggle : public std::enable_shared_from_this<DetailFavoriteToggle> {
 public:
  using AdvertPtr = std::shared_ptr<velmo::VLAdvertDetail>;

  // What the screen that owns the toggle does for it.
  struct Host {
    // The tap needs a member: open the log-in (the screen's route to the account).
    std::function<void()> openLogIn;
    // "Try_Add_Favourite", "Add_Favourite", "Delete_Favourite": sent with the screen's tracking identity
    // and the advert the tap or the finished operation was for (the screen may show another one by then).
    std::function<void(const std::string& action, const AdvertPtr& advert)> track;
    // A failed add or remove: the screen's failure message for the status.
    std::function<void(const kit::DVOptionalError& error, std::int32_t status)> showError;
    // An add or remove of this advert ended, well or not (after the tracking or the failure message).
    std::function<void(const AdvertPtr& advert)> ended;
    // Tells the screen's favourite buttons how the advert stands (the screen's announcement).
    std::function<void(const DetailSetActiveFavoriteButtonForIPhone& state)> announce;
  };

  static constexpr const char* kCategory = "app_Interaction_PI-Detail";

  static std::shared_ptr<DetailFavoriteToggle> make(std::shared_ptr<velmo::VLContext> context, Host host);
  DetailFavoriteToggle(std::shared_ptr<velmo::VLContext> context, Host host);
  ~DetailFavoriteToggle();
  DetailFavoriteToggle(const DetailFavoriteToggle&) = delete;
  DetailFavoriteToggle& operator=(const DetailFavoriteToggle&) = delete;

  // The favourite button of the advert was tapped. A visitor's tap waits for the log-in; a member's tap
  // starts the add or remove. Returns false when nothing started or waits (a toggle of that advert runs).
  bool buttonFavoriteTapped(const AdvertPtr& advert);
  // Removes the advert when it is a favourite, else adds it; false (and nothing sent) while an add or
  // remove of that advert runs.
  bool addOrRemoveFavoriteForAdvertDetail(const AdvertPtr& advert);

  // The member who is logged in has the advert among the favourites (a visitor has none).
  bool isFavorite(const AdvertPtr& advert) const;
  bool isLoggedIn() const;
  // An add or remove of the advert runs, or the reading again of the favourites after its reply was lost.
  bool isUpdating(std::int32_t advertId) const;
  const std::set<std::int32_t>& idsUpdating() const { return idsUpdating_; }

  // The advert a visitor's tap left waiting for the log-in; null when none waits.
  const AdvertPtr& pendingAdvert() const { return pending_; }
  // The log-in closed without a log-in: the waiting tap is dropped, so that a later (silent) log-in
  // changes nothing the visitor did not ask for.
  void loginClosed() { pending_.reset(); }
  // "AccountDidLogInOrLogOutNotification": the observers move to the favourites of the member now
  // current; a member now logged in gets the waiting advert added (never removed: the visitor asked to
  // add it). The waiting tap is dropped in every case.
  void accountDidLogInOrLogOut();

  // Observe the add and remove of the current favourites list (again: the earlier registration ends).
  void addObservers();
  void removeObservers();

  // Announces "DetailSetActiveFavoriteButtonForIPhone" for the advert through the host: its buttons may be
  // used again unless an add or remove of it runs.
  void reloadButtonFavoriteForAdvertDetail(const AdvertPtr& advert) const;

 private:
  void operationEnded(const std::shared_ptr<kit::DVOperationTarget>& target, bool added, bool succeeded,
                      std::int32_t status, const kit::DVOptionalError& error);
  // Reads the favourites again for an advert whose add or remove lost its reply; false when they cannot be.
  bool rereadFavorites(const AdvertPtr& advert);
  void rereadEnded();

  std::shared_ptr<velmo::VLContext> context_;
  Host host_;
  std::set<std::int32_t> idsUpdating_;
  AdvertPtr pending_;
  kit::Observation addObservation_, removeObservation_;
  // The adverts whose add or remove ends with the reading again that runs, and its observation.
  std::vector<AdvertPtr> rereading_;
  kit::Observation rereadObservation_;
};

}  // namespace app
