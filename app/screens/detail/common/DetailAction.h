#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/screens/detail/common/DetailNotifications.h"
#include "platform/NotificationCenter.h"

namespace velmo {
class VLAdvertDetail;
}

namespace app {

// What a section of an advert page asks its host to do. Sections never open screens or call models:
// they name the action and hand one argument; the host performs only the actions it answers.
enum class DetailAction {
  ButtonFavoriteTapped,         // advert
  OpenGalleryWithImageIndex,    // index: the picture
  ButtonContactTapped,          // advert
  ButtonEmailTapped,            // advert
  ButtonMoreListingsTapped,     // advert (ignored)
  ButtonExternalContactTapped,  // text: the advert's external link
  ButtonReportAbuseTapped,      // advert (ignored)
  ButtonReportSafetyTapped,     // advert (ignored)
};

// The one argument of an action; each action reads the field its comment above names.
struct DetailActionArgument {
  std::shared_ptr<velmo::VLAdvertDetail> advert;
  int index = 0;
  std::string text;
};

// A screen that performs the actions of advert sections: the phone pager, the tablet pane, the contact
// card. Held weakly by the sections. Main thread.
class DetailActionHost {
 public:
  virtual ~DetailActionHost() = default;
  virtual bool answers(DetailAction action) const = 0;
  virtual void perform(DetailAction action, const DetailActionArgument& argument) = 0;
  // The contact card: the sections it hosts start at x 0 and the seller block draws the top background piece.
  virtual bool isContactCard() const { return false; }

  // What the host announces to the sections it shows, until the token goes: the end of a favourite add or
  // remove, and the picture the full-screen gallery closed on. A host that announces neither gives none.
  [[nodiscard]] virtual platform::Subscription observeFavoriteState(
      std::function<void(const DetailSetActiveFavoriteButtonForIPhone&)>) {
    return {};
  }
  [[nodiscard]] virtual platform::Subscription observeGalleryIndex(
      std::function<void(const DetailSetCurrentIndexForGalleryNotification&)>) {
    return {};
  }
};

}  // namespace app
