#pragma once

#include <memory>

#include "app/screens/detail/common/DetailAction.h"
#include "platform/ui/View.h"

namespace app {

// The base of every section view of the advert detail screens: the host that performs the section's
// actions (held weakly) and the two drawing flags a host may set.
class CustomDetailContentView : public ui::View {
 public:
  using ui::View::View;

  std::shared_ptr<DetailActionHost> detailViewController() const { return host_.lock(); }
  void setDetailViewController(std::weak_ptr<DetailActionHost> host) {
    const bool same = !host_.owner_before(host) && !host.owner_before(host_);
    host_ = std::move(host);
    if (!same) hostChanged();
  }

  // The section stands on its host's background and draws none of its own.
  bool isClearBackground = false;
  // The section draws no separator line under itself.
  bool notNeedToDrawLine = false;

  // Performs the action on the host when there is one and it answers the action; otherwise nothing.
  // Returns whether it was performed.
  bool executeMethod(DetailAction action, const DetailActionArgument& argument = {});

 protected:
  // The host was set or replaced: a section that follows the host's announcements subscribes anew.
  virtual void hostChanged() {}

 private:
  std::weak_ptr<DetailActionHost> host_;
};

}  // namespace app
