#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/detail/common/CustomDetailContentView.h"
#include "app/shell/ScreenEnvironment.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/PaintedText.h"

namespace velmo {
class VLAdvertDetail;
class VLAdvertDetailAttribute;
}  // namespace velmo

namespace app {

struct DetailSectionStyle;

// One fact of the attribute table: label and value; a yes/no attribute that reads yes shows the check
// mark instead of its text.
struct DetailAttributeRow {
  std::string label;
  std::string value;
  bool checkMark = false;
  bool operator==(const DetailAttributeRow&) const = default;
};

// Where the attribute table puts its rows at a width.
struct DetailAttributeLayout {
  struct Row {
    DetailAttributeRow row;
    bool bold = false;
    ui::Rect labelFrame, valueFrame;
    ui::Point checkMarkOrigin;  // where the check mark is drawn (its natural size) when row.checkMark
  };
  double columnWidth = 0;
  std::vector<Row> rows;
  double height = 0;

  // Rows in order from y = 8, each as tall as the taller of label and value at the column width (at most
  // twenty lines, whatever a reply holds); the bold rule decides the font of each.
  static DetailAttributeLayout make(const std::vector<DetailAttributeRow>& rows, double price, double width,
                                    const DetailSectionStyle& style);
};

// The two-column table of facts under the gallery: price, advert type, number, date, region, then every
// attribute group the seller filled in. Drawn in one pass without subviews; the view keeps its rows laid
// out at its width from one setAdvertDetail to the next (its cell's height, each paint and the painted
// texts read them), the static functions compute them from the advert each time. Main thread.
class DetailAttributeView : public CustomDetailContentView, public ui::PaintedTextSource {
 public:
  using AttributePtr = std::shared_ptr<velmo::VLAdvertDetailAttribute>;

  explicit DetailAttributeView(ScreenEnvironmentPtr environment, const ui::Rect& frame = {});

  void setAdvertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert);
  // As setAdvertDetail, with the rows already laid out at `width` for the height of the row that shows
  // them (the page computes that height first): kept instead of laid out again.
  void setAdvertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert, DetailAttributeLayout laidOut, double width);
  const std::shared_ptr<velmo::VLAdvertDetail>& advertDetail() const { return advert_; }

  static double heightOfAttributeViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert, double width,
                                              const DetailSectionStyle& style);
  static DetailAttributeLayout layout(const std::shared_ptr<velmo::VLAdvertDetail>& advert, double width,
                                      const DetailSectionStyle& style);

  // The rows in order: price (above 0.001), type, number (always), posted date, region, then the groups.
  static std::vector<DetailAttributeRow> arrayOfAttributesInfoForAdvertDetail(
      const std::shared_ptr<velmo::VLAdvertDetail>& advert, const DetailSectionStyle& style);
  // The name of attribute 1 when the advert has it, else the first word of the price text.
  static std::optional<std::string> priceLabelInAttributes(const std::vector<AttributePtr>& attributes,
                                                           const DetailSectionStyle& style);
  // The attribute ids in first-occurrence order, without the price attribute.
  static std::vector<std::int32_t> groupDetailAttributes(const std::vector<AttributePtr>& attributes);
  static std::vector<AttributePtr> subAttributesForGroup(std::int32_t group, const std::vector<AttributePtr>& attributes);
  // A row is bold when the one before is not, the advert has a price and its label holds the price word.
  static std::vector<bool> boldRows(const std::vector<DetailAttributeRow>& rows, double price,
                                    const std::string& priceWord);
  // The first piece of the text split at single blanks.
  static std::string firstWord(const std::string& text);

  // The advert's rows laid out at the width (kept for the next call at the same width).
  const DetailAttributeLayout& layoutAt(double width) const;

  void drawRect(ui::Painter& painter, const ui::Rect& rect) override;
  std::vector<ui::PaintedText> paintedTexts() const override;

 private:
  ScreenEnvironmentPtr environment_;
  std::shared_ptr<velmo::VLAdvertDetail> advert_;
  mutable std::optional<DetailAttributeLayout> laidOut_;
  mutable double laidOutWidth_ = 0;
};

}  // namespace app
