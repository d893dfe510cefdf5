#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/detail/common/CustomDetailContentView.h"
#include "app/shell/ScreenEnvironment.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/PaintedText.h"

namespace ui {
class TextMeasurer;
}
namespace velmo {
class VLAdvertDetail;
}

namespace app {

class DetailDescriptionViewDelegate;
class KivClearTextButton;
struct DetailSectionStyle;

// Where the description section puts title, text and the more / less button at a width.
struct DetailDescriptionLayout {
  std::optional<std::string> text;   // the prepared text; null: the section shows nothing
  std::optional<std::string> title;  // null on a clear background on the phone
  ui::Rect titleFrame, textFrame;
  double fullTextHeight = 0;  // the whole text's height at the text width
  bool buttonShown = false;
  double buttonY = 0;

  static DetailDescriptionLayout make(const std::optional<std::string>& description, double width, bool full,
                                      bool clearBackground, const DetailSectionStyle& style);
};

// The advert's free text under a bold title. A text taller than 216 points shows collapsed to 216 with a
// button that asks the host to expand it (the host decides and gives the state back); on the tablet the
// view expands itself and tells the host how much it grew. Main thread.
class DetailDescriptionView : public CustomDetailContentView, public ui::PaintedTextSource {
 public:
  static constexpr double kCollapsedHeight = 216;

  explicit DetailDescriptionView(ScreenEnvironmentPtr environment, const ui::Rect& frame = {});

  // The tablet's: starts collapsed; the button hides while the view is less than 10 points tall.
  void setAdVertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert);
  // The phone's: the host's expanded state.
  void setAdVertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert, bool isFull);
  const std::shared_ptr<velmo::VLAdvertDetail>& advertDetail() const { return advert_; }
  bool showAllDescription() const { return showAllDescription_; }

  void setDelegate(std::weak_ptr<DetailDescriptionViewDelegate> delegate) { delegate_ = std::move(delegate); }
  // Null once a clear background on the phone removed it.
  KivClearTextButton* buttonMoreDesciption() const { return button_.get(); }

  void buttonMoreDesciptionTapped();
  void updateView();
  void displayTitleForButtonMoreOrLessDescription();

  // Escaped line breaks become line breaks, escaped tabs and tabs vanish, tags are stripped and entities
  // decoded; null for blank text.
  static std::optional<std::string> trimDescription(const std::optional<std::string>& text);
  // The text's own height at the width, limited to 216 unless full; 0 for no text.
  static double heightOfDescription(const std::optional<std::string>& text, double width, bool full,
                                    const DetailSectionStyle& style);
  // The whole section's height for a view of that width; 0 for an advert without text.
  static double heightOfDescriptionViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert, double width,
                                                bool full, const DetailSectionStyle& style);
  // The insets left and right of the text: 10 / 10 on the phone, 9 / 20 on the tablet.
  static double leftInset(bool isPad) { return isPad ? 9 : 10; }
  static double rightInset(bool isPad) { return isPad ? 20 : 10; }

  // The measurer of the texts' sizes (the loaded fonts' unless set; it must outlive the view).
  void setTextMeasurer(const ui::TextMeasurer& measurer) { measurer_ = &measurer; }

  DetailDescriptionLayout currentLayout() const;
  void layoutSubviews() override;
  void drawRect(ui::Painter& painter, const ui::Rect& rect) override;
  std::vector<ui::PaintedText> paintedTexts() const override;

 private:
  void applyClearBackgroundRule();
  DetailSectionStyle style() const;

  ScreenEnvironmentPtr environment_;
  std::shared_ptr<velmo::VLAdvertDetail> advert_;
  bool showAllDescription_ = false;
  std::shared_ptr<KivClearTextButton> button_;
  std::weak_ptr<DetailDescriptionViewDelegate> delegate_;
  const ui::TextMeasurer* measurer_ = nullptr;
};

}  // namespace app
