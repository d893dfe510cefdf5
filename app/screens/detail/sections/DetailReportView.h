#pragma once

#include <memory>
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

struct DetailSectionStyle;

// Where the report section puts its title and its two links at a width.
struct DetailReportLayout {
  ui::Rect titleFrame;
  double reportY = 0;  // the report link's top: 8 points under the title
  double height = 0;

  static DetailReportLayout make(double width, const DetailSectionStyle& style);
};

// The last section of an advert page: under the title "apps.supiciouslisting" the links that report the
// advert and open the safety hints. A tap hands the advert to the host (which opens the page) and is
// tracked, answered by the host or not. Main thread.
class DetailReportView : public CustomDetailContentView, public ui::PaintedTextSource {
 public:
  static constexpr const char* kTrackingCategory = "app_Interaction_PI-Detail";

  explicit DetailReportView(ScreenEnvironmentPtr environment, const ui::Rect& frame = {});

  // A different advert object is stored and drawn; the same one changes nothing.
  void setAdVertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert);
  const std::shared_ptr<velmo::VLAdvertDetail>& adVertDetail() const { return advert_; }

  // The title's height at the width less the insets (20 on the phone, 29 on the tablet) + 80.
  static double heightOfReportViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert, double width,
                                           const DetailSectionStyle& style);

  ui::Button* buttonReportAbuse() const { return reportAbuse_.get(); }
  ui::Button* buttonReportSafety() const { return reportSafety_.get(); }
  void buttonReportTapped(const ui::Button& sender);

  void layoutSubviews() override;
  void drawRect(ui::Painter& painter, const ui::Rect& rect) override;
  std::vector<ui::PaintedText> paintedTexts() const override;

 private:
  void setup();
  std::shared_ptr<ui::Button> makeLink(const char* key);
  DetailReportLayout currentLayout() const;

  ScreenEnvironmentPtr environment_;
  std::shared_ptr<velmo::VLAdvertDetail> advert_;
  std::shared_ptr<ui::Button> reportAbuse_, reportSafety_;
};

}  // namespace app
