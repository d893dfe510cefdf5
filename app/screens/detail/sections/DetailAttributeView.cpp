/*
 * Turns an advert into label and value rows and draws them in two columns. The fixed rows come
 * first (price, type, id, last update, region), then one row per attribute group. The static path
 * (arrayOfAttributesInfoForAdvertDetail, then DetailAttributeLayout::make through layout) lets a
 * table measure a row without a view. The instance keeps one layout and the width it was made for,
 * which drawRect and paintedTexts share through layoutAt. A new advert drops the kept layout
 * unless one is handed in with it.
 */
#include "app/screens/detail/sections/DetailAttributeView.h"

#include <algorithm>

#include "app/screens/detail/common/DetailSectionSupport.h"
#include "app/screens/detail/sections/DetailSectionStyle.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/AdvertDetailHelper.h"
#include "app/toolbox/Helper.h"
#include "platform/ui/Painter.h"
#include "platform/ui/TextMeasurer.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/adverts/VLAdvertDetailAttribute.h"
#include "velmo/models/masterdata/VLAttribute.h"

namespace app {
namespace {

constexpr std::int32_t kPriceAttribute = 1;
constexpr std::int32_t kPriceTypeAttribute = 207;
// The listing type: the type row above says it already.
constexpr std::int32_t kListingTypeAttribute = 208;
constexpr std::int32_t kYesNoType = 9;
constexpr std::int32_t kCheckMarkImage = 12;
constexpr double kHeightWithoutRows = 17;
constexpr double kTop = 8;
constexpr double kBottom = 9;
constexpr double kRowGap = 4;

// A price of 0.001 or less counts as none: no price row and no bold row.
bool hasPrice(double price) { return price > 0.001; }

// The separator goes only between entries; an empty list gives an empty string.
std::string joined(const std::vector<std::string>& texts, const char* separator) {
  std::string out;
  for (const auto& text : texts) {
    if (!out.empty()) out += separator;
    out += text;
  }
  return out;
}

}  // namespace

DetailAttributeView::DetailAttributeView(ScreenEnvironmentPtr environment, const ui::Rect& frame)
    : CustomDetailContentView(frame), environment_(std::move(environment)) {
  setBackgroundColor(ui::Color::clear());
  setAccessibilityIdentifier("DetailAttributeView");
}

void DetailAttributeView::setAdvertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) {
  advert_ = std::move(advert);
  // Set again when the record's content changed too (the full advert arrived): laid out anew.
  laidOut_.reset();
  setNeedsDisplay();
}

void DetailAttributeView::setAdvertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert, DetailAttributeLayout laidOut,
                                          double width) {
  setAdvertDetail(std::move(advert));
  // Set after the reset in the other overload, so the handed-in layout survives it.
  laidOut_ = std::move(laidOut);
  laidOutWidth_ = width;
}

const DetailAttributeLayout& DetailAttributeView::layoutAt(double width) const {
  // Remade whenever the width differs. Without an environment the layout is empty, with height 0,
  // unlike the 17 that make gives for no rows.
  if (!laidOut_ || laidOutWidth_ != width) {
    laidOut_ = environment_ ? layout(advert_, width, DetailSectionStyle::of(*environment_)) : DetailAttributeLayout{};
    laidOutWidth_ = width;
  }
  return *laidOut_;
}

std::string DetailAttributeView::firstWord(const std::string& text) {
  // Takes the text up to the first space, or the whole text when there is none: "Price incl. VAT"
  // gives "Price".
  return text.substr(0, text.find(' '));
}

std::optional<std::string> DetailAttributeView::priceLabelInAttributes(const std::vector<AttributePtr>& attributes,
                                                                       const DetailSectionStyle& style) {
  // When the price attribute is present, its master-data name is the label and a null name means
  // no price row. Otherwise the localised price word is used.
  if (auto price = AdvertDetailHelper::advertDetailAttributeById(velmo::AttributeId(kPriceAttribute), attributes)) {
    auto attribute = price->attribute();
    return attribute ? attribute->name() : std::nullopt;
  }
  return firstWord(style.localized("apps.price"));
}

std::vector<std::int32_t> DetailAttributeView::groupDetailAttributes(const std::vector<AttributePtr>& attributes) {
  std::vector<std::int32_t> groups;
  for (const auto& value : attributes) {
    if (!value) continue;
    const auto id = value->attributeId();
    // Keeps distinct ids in first-seen order and leaves the price out: ids 5, 1, 5, 9 give 5, 9.
    if (id == kPriceAttribute || std::find(groups.begin(), groups.end(), id) != groups.end()) continue;
    groups.push_back(id);
  }
  return groups;
}

std::vector<DetailAttributeView::AttributePtr> DetailAttributeView::subAttributesForGroup(
    std::int32_t group, const std::vector<AttributePtr>& attributes) {
  std::vector<AttributePtr> members;
  // Every value of the group, in the advert's order.
  for (const auto& value : attributes)
    if (value && value->attributeId() == group) members.push_back(value);
  return members;
}

std::vector<DetailAttributeRow> DetailAttributeView::arrayOfAttributesInfoForAdvertDetail(
    const std::shared_ptr<velmo::VLAdvertDetail>& advert, const DetailSectionStyle& style) {
  std::vector<DetailAttributeRow> rows;
  // The fixed rows come first; for a non-null advert the id row is the only one always present.
  if (!advert) return rows;
  const auto attributes = advert->attributes();
  if (hasPrice(advert->price())) {
    const auto label = priceLabelInAttributes(attributes, style);
    // No price row when the label is null.
    if (label) rows.push_back({*label, Helper::formattedPrice(advert->price())});
  }
  const auto typeTitle = AdvertDetailHelper::getAdvertTypeTitle(advert->type());
  // The type row appears only with a type title, and its presence also hides the listing-type
  // group below.
  if (!typeTitle.empty()) rows.push_back({style.localized("apps.adverttype"), typeTitle});
  rows.push_back({style.localized("apps.advertid"), std::to_string(advert->id())});
  if (const auto posted = Helper::stringFromDate(advert->posted()))
    rows.push_back({style.localized("apps.lastupdated"), *posted});
  // The region and a value written as a text come from the reply: whole up to the page's bounds.
  if (const auto region = detail::boundedPageText(Helper::removeEndSpaceAndNewLineFrom(advert->location()),
                                                  detail::kPagePlaceLength))
    rows.push_back({style.localized("apps.region"), *region});

  for (const auto group : groupDetailAttributes(attributes)) {
    // The price type never gets a row; the listing type gets one only when no type row was shown.
    if (group == kPriceTypeAttribute || (group == kListingTypeAttribute && !typeTitle.empty())) continue;
    const auto members = subAttributesForGroup(group, attributes);
    if (members.empty()) continue;
    std::vector<std::string> values;
    std::size_t length = 0;
    bool allYes = true;
    // Members are read in order until the length bound. allYes covers only the members read,
    // including those whose text was empty.
    for (const auto& member : members) {
      // Values past the row's bound would be cut away below: a reply's thousands are not looked up.
      if (length > detail::kPageTextLength) break;
      const auto text = AdvertDetailHelper::valueOfAdvertDetailAttribute(member);
      if (!Helper::isEmptyText(text)) {
        length += text->size() + 1;
        values.push_back(*text);
      }
      // A yes/no value says yes by its chosen entry (the master data's "yes") or by a number.
      allYes = allYes && (member->attributeEntryId() != 0 || member->inputNumber().value_or(0) != 0);
    }
    const auto attribute = members.front()->attribute();
    const auto label = attribute ? attribute->name() : std::nullopt;
    // A non-empty label implies a non-null attribute, which the type check below relies on.
    if (Helper::isEmptyText(label) || values.empty()) continue;
    // Only a yes/no attribute shows the check mark: a text attribute that happens to read "YES" is text.
    const bool checkMark = attribute->type() == kYesNoType && allYes;
    // The check mark's row keeps the yes text, which gives it the height of one line.
    rows.push_back({*label,
                    checkMark ? style.localized("apps.action.yes")
                              : *detail::boundedPageText(joined(values, "\n"), detail::kPageTextLength),
                    checkMark});
  }
  return rows;
}

std::vector<bool> DetailAttributeView::boldRows(const std::vector<DetailAttributeRow>& rows, double price,
                                                const std::string& priceWord) {
  std::vector<bool> bold(rows.size(), false);
  // No row is bold without a shown price or with an empty price word.
  if (!hasPrice(price) || priceWord.empty()) return bold;
  bool previous = false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // A label containing the price word is bold unless the row above is bold. Labels Price, Price
    // per m², Advert type give bold, plain, plain.
    bold[i] = !previous && rows[i].label.find(priceWord) != std::string::npos;
    previous = bold[i];
  }
  return bold;
}

DetailAttributeLayout DetailAttributeLayout::make(const std::vector<DetailAttributeRow>& rows, double price,
                                                  double width, const DetailSectionStyle& style) {
  DetailAttributeLayout layout;
  // Each column is half the width less 20: width 304 gives 132, with values at x 162 and labels at
  // x 10.
  layout.columnWidth = width * 0.5 - 20;
  if (rows.empty()) {
    layout.height = kHeightWithoutRows;
    return layout;
  }
  // The bold word is the localised price word, even when the price row's label came from the
  // attribute's name.
  const auto bold =
      DetailAttributeView::boldRows(rows, price, DetailAttributeView::firstWord(style.localized("apps.price")));
  const double column = layout.columnWidth;
  const double valueX = column + 30;
  double y = kTop;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto font = bold[i] ? style.theme.boldFont14() : style.theme.lightFont14();
    // A row is as tall as its whole texts (bounded in length when the rows were made).
    const double labelHeight = style.heightForText(rows[i].label, column, font);
    const double valueHeight = style.heightForText(rows[i].value, column, font);
    Row row;
    row.row = rows[i];
    row.bold = bold[i];
    row.labelFrame = ui::Rect{10, y, column, labelHeight}.integral();
    row.valueFrame = ui::Rect{valueX, y, column, valueHeight}.integral();
    // The check mark sits 2 points below the row's top, in the value column.
    row.checkMarkOrigin = {valueX, y + 2};
    layout.rows.push_back(std::move(row));
    // Example: two one-line rows of 17 points give 8 + 21 + 21, plus 9 at the bottom, for a height
    // of 59.
    y += std::max(labelHeight, valueHeight) + kRowGap;
  }
  layout.height = y + kBottom;
  return layout;
}

DetailAttributeLayout DetailAttributeView::layout(const std::shared_ptr<velmo::VLAdvertDetail>& advert, double width,
                                                  const DetailSectionStyle& style) {
  // A null advert gives no rows and a price of 0, hence a height of 17.
  return DetailAttributeLayout::make(arrayOfAttributesInfoForAdvertDetail(advert, style), advert ? advert->price() : 0,
                                     width, style);
}

double DetailAttributeView::heightOfAttributeViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert,
                                                          double width, const DetailSectionStyle& style) {
  // Builds the whole layout on each call; nothing is kept.
  return layout(advert, width, style).height;
}

void DetailAttributeView::drawRect(ui::Painter& painter, const ui::Rect&) {
  if (!environment_) return;
  auto& theme = environment_->theme();
  const auto style = DetailSectionStyle::of(*environment_);
  const auto b = bounds();
  if (auto background = theme.detailBackgroundImageWithType(1)) painter.drawImage(*background, b);
  // The line's insets are 9 left and 20 right on the tablet, and 10 on both sides on the phone.
  const double left = style.isPad ? 9 : 10;
  const double right = style.isPad ? 20 : 10;
  if (auto line = theme.detailLine())
    painter.drawImage(*line, ui::Rect{left, b.height() - 2, b.width() - left - right, 1}.integral());
  // Laid out at the bounds' width. The cell sets that to the width its handed-in layout was made
  // for, so that layout is reused.
  const auto& laidOut = layoutAt(b.width());
  const auto color = theme.mainTextColor();
  for (const auto& row : laidOut.rows) {
    const auto font = row.bold ? theme.boldFont14() : theme.lightFont14();
    Helper::drawText(painter, row.row.label, row.labelFrame, font, color);
    auto check = row.row.checkMark ? theme.image(kCheckMarkImage) : nullptr;
    // Without the check-mark image, the row's yes text is drawn instead.
    if (check)
      painter.drawImage(*check, ui::Rect{row.checkMarkOrigin, check->size()}.integral());
    else
      Helper::drawText(painter, row.row.value, row.valueFrame, font, color);
  }
}

std::vector<ui::PaintedText> DetailAttributeView::paintedTexts() const {
  std::vector<ui::PaintedText> texts;
  if (!environment_ || !advert_) return texts;
  const auto& laidOut = layoutAt(bounds().width());
  for (const auto& row : laidOut.rows) {
    texts.push_back({row.labelFrame, row.row.label});
    // A check-mark row reports only its label.
    if (!row.row.checkMark) texts.push_back({row.valueFrame, row.row.value});
  }
  return texts;
}

}  // namespace app
