#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/detail/common/CustomDetailContentView.h"
#include "app/shell/ScreenEnvironment.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/PaintedText.h"

namespace ui {
class Button;
}
namespace velmo {
class VLAdvertDetail;
}

namespace app {

class SharingObject;
class SharingPresenter;
struct DetailSectionStyle;

// Where the sharing section puts its channel buttons: on the phone SMS, WhatsApp and Facebook in a row
// at y = 44, each 10 points after the one before, and Twitter beginning the row at y = 83 (135 high); on
// the tablet Facebook and Twitter in one row (90 high). Each button is 29 high and as wide as its styled
// title. A button that would reach past 10 points from the right edge goes to the next row (on the phone
// a first-row button joins Twitter's row), and a row beyond the device's two (one) grows the section by
// 39 points: titles are never cut off. With the style's texts, long titles (German ones) first get the
// theme's smaller margins so that the buttons keep to the device's rows. A width of 0 or less never wraps.
struct DetailSharingLayout {
  struct Slot {
    std::int32_t channel = 0;
    ui::Rect frame;
  };
  std::vector<Slot> buttons;
  double height = 0;
  int rows = 0;
  // The margin left and right of each title inside its button (the style's layout chooses it).
  double titleMargin = 0;

  static DetailSharingLayout make(bool isPad, double width,
                                  const std::function<double(std::int32_t channel)>& buttonWidth);
  // The buttons' widths from their titles in the style's font and texts.
  static DetailSharingLayout make(double width, const DetailSectionStyle& style);
};

// The buttons that pass the advert on through the app's sharing service, under the title "apps.share".
// Main thread.
class DetailSharingView : public CustomDetailContentView, public ui::PaintedTextSource {
 public:
  explicit DetailSharingView(ScreenEnvironmentPtr environment, const ui::Rect& frame = {});

  // Makes the device's buttons once.
  void setup();
  void setAdVertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert);
  const std::shared_ptr<velmo::VLAdvertDetail>& adVertDetail() const { return advert_; }

  // 135 on the phone, 90 on the tablet, more where the titles need more rows at the width.
  static double heightOfSharingViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert, double width,
                                            const DetailSectionStyle& style);
  // The theme's button type of a channel (16 SMS, 17 WhatsApp, 18 Facebook, 19 Twitter).
  static std::int32_t buttonTypeOfChannel(std::int32_t channel);
  // A styled button's width: its title in the light 14-point font and the big padding on both sides.
  static double buttonWidth(std::int32_t channel, const DetailSectionStyle& style);
  // The channel's title (on the phone its name alone) and its width on one line in the light 14-point
  // font.
  static std::string titleOf(std::int32_t channel, const DetailSectionStyle& style);
  static double titleWidth(std::int32_t channel, const DetailSectionStyle& style);

  // Null for a channel the device does not offer.
  ui::Button* btnSMS() const { return sms_.get(); }
  ui::Button* btnWhatsApp() const { return whatsApp_.get(); }
  ui::Button* btnFacebook() const { return facebook_.get(); }
  ui::Button* btnTwitter() const { return twitter_.get(); }
  // The buttons in the order they were made.
  std::vector<ui::Button*> buttons() const;

  void buttonSharingTapped(const ui::Button& sender);

  void layoutSubviews() override;
  void drawRect(ui::Painter& painter, const ui::Rect& rect) override;
  std::vector<ui::PaintedText> paintedTexts() const override;

 protected:
  // Hands the share to the sharing service (source 0 phone, 1 tablet); it shows progress, the channel's
  // composer and tracks the share.
  virtual void shareWithSourceChannel(std::int32_t source, std::shared_ptr<SharingObject> object,
                                      std::int32_t channel);

 private:
  std::shared_ptr<ui::Button> makeButton(std::int32_t channel);
  std::int32_t channelOf(const ui::Button& sender) const;
  ui::Rect titleFrame() const;

  ScreenEnvironmentPtr environment_;
  std::shared_ptr<velmo::VLAdvertDetail> advert_;
  std::shared_ptr<ui::Button> sms_, whatsApp_, facebook_, twitter_;
  // The sharing service holds its presenter weakly: the section keeps the last one.
  std::shared_ptr<SharingPresenter> presenter_;
};

}  // namespace app
