#pragma once

#include <memory>

#include "app/screens/detail/common/CustomDetailContentView.h"
#include "app/shell/ScreenEnvironment.h"

namespace ui {
class Button;
class Label;
class TextMeasurer;
}  // namespace ui
namespace velmo {
class VLAdvertDetail;
}

namespace app {

class DetailFavoriteView;

// A block with the seller's language, the e-mail button and, on the tablet, the favourite toggle. No page
// shows it: the page's e-mail and favourite functions live in the seller, gallery and header sections.
// Main thread.
class DetailContactEmailView : public CustomDetailContentView {
 public:
  using AdvertPtr = std::shared_ptr<velmo::VLAdvertDetail>;

  DetailContactEmailView(ScreenEnvironmentPtr environment, const ui::Rect& frame);

  // 0 for an advert handled on another site; otherwise the favourite toggle (tablet) and the e-mail
  // button with the seller's language under it (contact bit 1 or 4).
  static double heightOfContactEmailViewInDetail(const AdvertPtr& advert, double parentWidth,
                                                 const ScreenEnvironment& environment,
                                                 const ui::TextMeasurer& measurer);

  // Also hands the host to the favourite toggle.
  void setDetailViewController(std::weak_ptr<DetailActionHost> host);
  void setAdVertDetail(AdvertPtr advert);
  const AdvertPtr& adVertDetail() const { return advert_; }
  ui::Button& buttonEmail() const { return *buttonEmail_; }
  // Null on the phone.
  DetailFavoriteView* detailFavoriteView() const { return favorite_.get(); }

  void buttonEmailTapped();
  void layoutSubviews() override;
  void drawRect(ui::Painter& painter, const ui::Rect& rect) override;

 private:
  void setup();
  void updateButtonEmail();

  ScreenEnvironmentPtr environment_;
  AdvertPtr advert_;
  std::shared_ptr<ui::Button> buttonEmail_;
  std::shared_ptr<DetailFavoriteView> favorite_;
  std::shared_ptr<ui::Label> sellerLanguage_;
};

}  // namespace app
