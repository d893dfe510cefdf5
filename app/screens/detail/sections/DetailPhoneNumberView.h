#pragma once

#include <memory>
#include <string>

#include "app/screens/detail/common/CustomDetailContentView.h"
#include "app/shell/ScreenEnvironment.h"

namespace ui {
class Button;
}
namespace velmo {
class VLAdvertDetail;
}

namespace app {

class ApplicationThemeDelegate;

// The seller's phone number as a link with a phone icon, one row tall, for adverts that offer the phone
// and carry a number. On the phone a tap asks for confirmation, then hands "tel:" with the number's digits
// to the system and, when that opened, reports a phone contact. On the tablet the number only shows.
// Main thread.
class DetailPhoneNumberView : public CustomDetailContentView {
 public:
  using AdvertPtr = std::shared_ptr<velmo::VLAdvertDetail>;

  DetailPhoneNumberView(ScreenEnvironmentPtr environment, const ui::Rect& frame);

  // The theme's row height when the advert is answered in the app, offers the phone (bit 2) and its
  // number has digits; 0 otherwise.
  static double heightOfPhoneNumberViewInDetail(const AdvertPtr& advert, ApplicationThemeDelegate& theme);
  // The digits of the number, with its leading "+" kept when it has one.
  static std::string toPhoneNumberString(const std::string& number);

  void setAdVertDetail(AdvertPtr advert);
  const AdvertPtr& adVertDetail() const { return advert_; }
  ui::Button& buttonCall() const { return *buttonCall_; }

  void buttonCallTapped();
  void showConfirmDialogWithPhoneNumber(const std::string& number);
  // Opens the call; true when the system took it (only then is the contact reported).
  bool openPhoneAppWithPhoneNumber(const std::string& number);

  void drawRect(ui::Painter& painter, const ui::Rect& rect) override;

 private:
  void setup();
  void updatePosition();

  ScreenEnvironmentPtr environment_;
  AdvertPtr advert_;
  std::shared_ptr<ui::Button> buttonCall_;
};

}  // namespace app
