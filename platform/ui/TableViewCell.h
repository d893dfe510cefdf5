#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace ui {

class ImageView;
class Label;

// The platform's values.
enum class TableViewCellStyle { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
enum class TableViewCellAccessoryType { None = 0, DisclosureIndicator = 1, DetailDisclosureButton = 2, Checkmark = 3, DetailButton = 4 };
enum class TableViewCellSelectionStyle { None = 0, Blue = 1, Gray = 2, Default = 3 };

// A row of a table: a content view for the row's own subviews, and by style a text label, a detail label
// (value1: right-aligned value; subtitle: second line) and an image on the left; an accessory on the
// right (a standard glyph or a view of the caller's); a background and a selected background; and the
// separator line the table asks for. Cells are made by the factories registered with the table and reused
// by identifier: prepareForReuse runs before a cell comes back from the queue.
class TableViewCell : public View {
 public:
  explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default, std::string reuseIdentifier = {});
  ~TableViewCell() override;

  TableViewCellStyle style() const { return style_; }
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }

  View& contentView() { return *contentView_; }
  // Made on first use; the detail label exists only in the value1, value2 and subtitle styles (null else).
  Label* textLabel();
  Label* detailTextLabel();
  ImageView* imageView();

  TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
  void setAccessoryType(TableViewCellAccessoryType type);
  // Shown in place of the standard accessory while set.
  const std::shared_ptr<View>& accessoryView() const { return accessoryView_; }
  void setAccessoryView(std::shared_ptr<View> view);

  TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(TableViewCellSelectionStyle style) { selectionStyle_ = style; }
  const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> view);
  // Defaults to a light grey fill (made on first selection) unless the style is None.
  void setSelectedBackgroundView(std::shared_ptr<View> view);

  bool isSelected() const { return selected_; }
  bool isHighlighted() const { return highlighted_; }
  void setSelected(bool selected) { setSelected(selected, false); }
  virtual void setSelected(bool selected, bool animated);
  void setHighlighted(bool highlighted) { setHighlighted(highlighted, false); }
  virtual void setHighlighted(bool highlighted, bool animated);

  // Insets of the separator's left and right ends (the table's, unless a cell sets its own).
  EdgeInsets separatorInset() const { return separatorInset_; }
  void setSeparatorInset(const EdgeInsets& inset);
  // Left margin of the standard labels and image.
  static constexpr double kMargin = 15;

  // Runs before a reused cell is handed out again: highlight and selection are cleared here; subclasses
  // drop what belongs to the previous row (and cancel its image loads).
  virtual void prepareForReuse();

  void layoutSubviews() override;

  // Where the accessory sits (cell coordinates), or an empty rectangle without one.
  Rect accessoryFrame() const;

  // Set by the table.
  struct SeparatorLook {
    bool visible = false;
    bool top = false;  // the first row of a grouped section also draws the line above it
    Color color;
    EdgeInsets inset;
    bool fullWidth = false;  // the last row of a grouped section
  };
  void setSeparatorLook(const SeparatorLook& look);

 private:
  class Glyph;
  void updateSelectionLook(bool animated);
  Size accessorySize() const;

  TableViewCellStyle style_;
  std::string reuseIdentifier_;
  std::shared_ptr<View> contentView_;
  std::shared_ptr<Label> textLabel_;
  std::shared_ptr<Label> detailTextLabel_;
  std::shared_ptr<ImageView> imageView_;
  TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::None;
  std::shared_ptr<View> accessoryView_;
  std::shared_ptr<Glyph> glyph_;
  TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Default;
  std::shared_ptr<View> backgroundView_;
  std::shared_ptr<View> selectedBackgroundView_;
  std::shared_ptr<View> separator_, topSeparator_;
  SeparatorLook separatorLook_;
  EdgeInsets separatorInset_{0, kMargin, 0, 0};
  bool ownSeparatorInset_ = false;
  bool selected_ = false;
  bool highlighted_ = false;
};

using TableViewCellPtr = std::shared_ptr<TableViewCell>;

}  // namespace ui
